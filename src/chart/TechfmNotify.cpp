// The K-line chart's window procedure, its reaction to the view notifications and its colour
// settings.
#include "chart/Techfm.h"

#include "data/Messages.h"
#include "shell/ViewTypes.h"

#include <cstring>

namespace zuvo::chart {

void TTechFormView::WndProc(TMessage& message) {
  switch (message.Msg) {
    case MsgAgentData:
      OnAgentData(static_cast<int>(message.WParam), static_cast<int>(message.LParam));
      message.Result = 0;
      return;
    case MsgReattachIndicator: {
      // The name belongs to the sender: copied here (15 bytes at most), the pointer not kept.
      char name[kPaneNameSize] = {};
      if (const char* sent = reinterpret_cast<const char*>(message.WParam)) {
        std::size_t n = 0;
        while (n < kPaneNameSize - 1 && sent[n] != 0) ++n;
        std::memcpy(name, sent, n);
      }
      if (name[0] != 0) ReattachIndicator(name);
      message.Result = 0;
      return;
    }
    case MsgIndicatorParamsChanged:
      OnIndicatorParamsChanged(static_cast<int>(message.LParam));
      message.Result = 0;
      return;
    default: break;
  }
  DrawView<TTechForm>::WndProc(message);
}

int TTechFormView::ViewNotify(int code, STKPTR instrument, int arg, std::intptr_t extra) {
  // The once-a-second timer catches up on what live updates deferred.
  if (code == VN_TIMER && arg == 3) {
    RunDeferredRecalculation();
    return 0;
  }
  return DrawView<TTechForm>::ViewNotify(code, instrument, arg, extra);
}

void TTechFormView::ViewApplyColors() { DrawView<TTechForm>::ViewApplyColors(); }


void TTechFormView::ShowInstrument(STKPTR, const VIEW_ATTR_12*) {}

}  // namespace zuvo::chart
