#include "trading/Consign.h"

#include "data/MarketData.h"
#include "shell/MainFrame.h"

#include <cstring>

namespace zuvo::trading {

OrderHandOff SendSmartOrder(const HandOffOwner&, STKPTR, int, int, int, double, bool) { return OrderHandOff::kNotSent; }
OrderHandOff SendSmartOrder(TMFrame* mainWindow, STKPTR instrument, int direction, int openClose, int lots,
                            double price, bool confirm) {
  HandOffOwner owner;
  owner.keptProfile = mainWindow != nullptr ? &mainWindow->Company : nullptr;
  return SendSmartOrder(owner, instrument, direction, openClose, lots, price, confirm);
}
bool MakeOrderCode(STKPTR instrument, char* code, bool keepWhole) {
  const InstrumentExtRecord* ext = GetInstrumentExtRecord(instrument);
  if (code == nullptr || ext == nullptr || ext->code[0] == '\0') return false;
  char whole[8] = {};
  std::memcpy(whole, ext->code, sizeof ext->code);
  std::memcpy(code, whole, sizeof whole);
  const InstrumentRecord* record = GetInstrumentRecord(instrument);
  if (!keepWhole && record != nullptr && record->category == 2) {
    // SR0809 -> SR809: the third and the seventh characters go.
    std::memset(code, 0, 8);
    int out = 0;
    for (int i = 0; i < 6 && whole[i] != '\0'; ++i) {
      if (i != 2) code[out++] = whole[i];
    }
  }
  return true;
}
void RegisterOrderHandOff() {}
void ResetHandOffForTest() {}

}  // namespace zuvo::trading
