#include "trading/Consign.h"

#include "shell/MainFrame.h"

namespace zuvo::trading {

OrderHandOff SendSmartOrder(const HandOffOwner&, STKPTR, int, int, int, double, bool) { return OrderHandOff::kNotSent; }
OrderHandOff SendSmartOrder(TMFrame* mainWindow, STKPTR instrument, int direction, int openClose, int lots,
                            double price, bool confirm) {
  HandOffOwner owner;
  owner.keptProfile = mainWindow != nullptr ? &mainWindow->Company : nullptr;
  return SendSmartOrder(owner, instrument, direction, openClose, lots, price, confirm);
}
void RegisterOrderHandOff() {}
void ResetHandOffForTest() {}

}  // namespace zuvo::trading
