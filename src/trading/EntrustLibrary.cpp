#include "trading/EntrustLibrary.h"

namespace zuvo::trading {

EntrustRecord BuildEntrustRecord(const char*, const char*, double, int, int, int, bool) { return EntrustRecord{}; }
bool LoadEntrustDll(int, std::string*) { return false; }
OrderHandOff EntrustHandOff(const HandOffOwner&, int, STKPTR, int, int, int, double, bool) {
  return OrderHandOff::kNotSent;
}
void SetEntrustTimeoutForTest(unsigned) {}
bool EntrustCallPending() { return false; }
HWND FindConsignWindow() { return nullptr; }
HWND FindTradingWindow() { return nullptr; }
HWND FindOrderWindow(HWND) { return nullptr; }
void ResetEntrustLibraryForTest() {}

}  // namespace zuvo::trading
