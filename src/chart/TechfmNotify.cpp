// The K-line chart's window procedure, its reaction to the view notifications and its colour
// settings.
#include "chart/Techfm.h"

#include "chart/ChartShared.h"
#include "data/MarketData.h"
#include "data/Messages.h"
#include "data/UtilData.h"
#include "dialogs/Quoteoption.h"
#include "formula/IndexModel.h"
#include "platform/kernel/Profile.h"
#include "platform/windows/WinUser.h"
#include "shell/InfoLinkSurface.h"
#include "shell/MainFrame.h"
#include "shell/ModalDialog.h"
#include "shell/NavList.h"
#include "shell/ShellHost.h"
#include "shell/SmallWindows.h"
#include "shell/ViewTypes.h"
#include "views/Infolink.h"

#include <cstring>
#include <new>
#include <string>

namespace zuvo::chart {

namespace {

constexpr int kCursorCount = static_cast<int>(sizeof(TTechFormView::cursors) / sizeof(HCURSOR));
// ViewNotify's timer sub-codes: a page-cycling step, and the once-a-second tick.
constexpr int kTimerPageCycle = 0;
constexpr int kTimerSecond = 3;
using zuvo::chart::kInfoMineKind;

// True when a record of the overlay list (an overlaid instrument or the partner) shows `instrument`.
bool HoldsOverlay(const zuvo::chart::COverlappedStock* record, STKPTR instrument) {
  for (; record != nullptr; record = record->next)
    if (record->instrument == instrument) return true;
  return false;
}

// A key press as the keyboard would give it, handled after the current broadcast returns.
void PostKeyPress(TWinControl* window, WPARAM key) {
  if (!window->HandleAllocated()) return;
  PostMessageA(window->Handle(), WM_KEYDOWN, key, 0);
  PostMessageA(window->Handle(), WM_KEYUP, key, 0);
}

}  // namespace

// ---- Window procedure -------------------------------------------------------------------------

void TTechFormView::WndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_SETCURSOR:
      // A child (the side list, the data window) keeps the cursor the base gives it.
      if (HandleAllocated() && reinterpret_cast<HWND>(message.WParam) == Handle()) {
        if (cursorNumber >= 0 && cursorNumber < kCursorCount && cursors[cursorNumber] != nullptr)
          ::SetCursor(cursors[cursorNumber]);
        message.Result = 1;
        return;
      }
      break;
    case WM_LBUTTONDBLCLK:
      ChartDoubleClick(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
      message.Result = 0;
      return;
    case WM_MOUSEHOVER:
      // One hover message per arming: the next mouse move asks for another.
      if (hoverArmed) {
        hoverArmed = false;
        OnMouseHover(POINT{GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)});
      }
      message.Result = 0;
      return;
    case WM_MOUSELEAVE:
      if (hoverTracking) OnMouseLeave();
      message.Result = 0;
      return;
    case WM_KILLFOCUS:
      // A page-key step whose key-up will now go elsewhere completes at once.
      if (instrumentChangePending) CompleteInstrumentChange();
      break;
    case MsgAgentData:
      OnAgentData(static_cast<int>(message.WParam), static_cast<int>(message.LParam));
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
      return;
    }
    case MsgIndicatorParamsChanged:
      OnIndicatorParamsChanged(static_cast<int>(message.LParam));
      return;
    default: break;
  }
  DrawView<TTechForm>::WndProc(message);
}

void TTechFormView::OnMouseLeave() {
  if (tipPoint.x != -1 || tipPoint.y != -1) {
    tipPoint = POINT{-1, -1};
    if (MFrame != nullptr && MFrame->ToolTip != nullptr) MFrame->ToolTip->Hide();
  }
  hoverTracking = false;
  hoverPoint = POINT{-1, -1};
  // The cross-hair stays whole while the pointer is still over the view (on the cell's own
  // buttons), and when a key put it on a close: the pointer, warped there with it, is reported
  // gone before the windowing system has seen it arrive.
  if (crossShown && (crossOnClose || PointerOverView())) return;
  // Otherwise it goes whole with its data window, not the lines alone (the window would stay
  // reading a bar no line marks).
  HideDataWindow();
  DrawCrosshairLabels(true);
  // The hover labels read the value at this point too: a repaint after the leave must not draw
  // them again where the pointer was.
  crosshair = POINT{-1, -1};
}

bool TTechFormView::PointerOverView() {
  if (!HandleAllocated()) return false;
  HWND top = ::GetAncestor(Handle(), GA_ROOT);
  if (top != nullptr && !::IsWindowEnabled(top)) return false;
  POINT at{0, 0};
  if (!::GetCursorPos(&at)) return false;
  HWND under = ::WindowFromPoint(at);
  return under != nullptr && (under == Handle() || ::IsChild(Handle(), under));
}

void TTechFormView::LeaveIfPointerGone() {
  const bool following = hoverTracking || crosshair.x != -1 || crosshair.y != -1 || hoverPoint.x != -1 ||
                         hoverPoint.y != -1;
  if (following && !PointerOverView()) OnMouseLeave();
}

// ---- Notifications ----------------------------------------------------------------------------

int TTechFormView::ViewNotify(int code, STKPTR instrument, int arg, std::intptr_t extra) {
  const bool shown = instrument == attr.instrument;
  switch (code) {
    case VN_QUOTE: DrawView<TTechForm>::ViewNotify(code, instrument, arg, extra); break;
    case VN_SHOWINSTRUMENT:
      ShowInstrument(instrument, arg, reinterpret_cast<const VIEW_ATTR_12*>(extra));
      break;
    case VN_TIMER:
      // A page-cycle step moves to the next instrument as PgDn pressed and released does (not
      // behind a dialog, nor in the bar table), but moves no keys: the trader may be typing
      // into a field or working in another cell.
      if (arg == kTimerPageCycle && !ModalDialogOpen() && !keyQuestionOpen && (attr.modeFlags & kBarTableMode) == 0) {
        StepInstrument(true);
        CompleteInstrumentChange();
      } else if (arg == kTimerSecond) {
        RunDeferredRecalculation();
      }
      break;
    case VN_INFOLINKS:
      if (shown) {
        LoadInfoMines(false);
        PaintChart();
        PresentChart(true);
        // The marks keep rows clear at the top of the price pane, which rescales it.
        SettleCrosshair(true);
      }
      break;
    case VN_FONTSTEP: PostKeyPress(this, arg == 1 ? VK_UP : VK_DOWN); break;
    case VN_ADVICE:
      if (shown) {
        PaintChart();
        PresentChart(true);
      }
      break;
    case VN_LISTDATA: {
      if (extraQuoteSeen) break;
      const TMarketData* table = Market();
      const STKPTR own = attr.instrument;
      if (table == nullptr || table->extras == nullptr || own.index >= table->count) break;
      if (table->extras[own.index].filled == 0) break;
      extraQuoteSeen = true;
      if (Panel1 != nullptr && Panel1->Visible()) {
        PaintQuoteBoard();
        StringGrid1->Invalidate();
        StringGrid1->Update();
      }
      break;
    }
    case VN_WEIGHTS:
      // The chart's own events, or those of an overlaid instrument or the arbitrage partner,
      // which are adjusted as the chart is.
      if (shown || HoldsOverlay(overlayList, instrument)) {
        LoadWeights();
        CopyBars(false, false, kRequestNothing);
        RecalculateIndicators(nullptr, false);
        PaintChart();
        PresentChart(true);
        SettleCrosshair(true);
      }
      break;
    case VN_OPENINFOLINK: OpenInfoLinkDialog(); break;
    default: break;
  }
  return 0;
}

void TTechFormView::ShowInstrument(STKPTR instrument, int block, const VIEW_ATTR_12* sender) {
  const bool same = instrument == attr.instrument;
  // The sender counted a reference for this view whatever it shows: a list that came with the
  // instrument already shown is still taken, so that reference is given back some day.
  if (same && sender == nullptr) return;
  const std::uint32_t previous = navListId;
  navListId = 0;
  navPosition = 0;
  if (sender != nullptr && navlist::Resolve(sender->NavListId()) != nullptr) {
    navListId = sender->NavListId();
    navPosition = sender->NavPosition();
  }
  // Released after the new one is taken: the same list handed again keeps the sender's count.
  navlist::Release(previous);
  if (same) return;
  // A page-key step still waiting for its reload is overtaken by this one.
  instrumentChangePending = false;

  attr.instrument = instrument;
  attr.currentBlock = static_cast<std::uint32_t>(block);
  extraQuoteSeen = false;

  LoadWeights();
  SubscribeData(0, true);
  // The new instrument's drawn lines replace the old ones: nothing may keep holding one.
  ResetLineHolding();
  CopyBars(true, true, kRequestLaterOverlays);
  LoadInfoMines(true);
  RecalculateIndicators(GetInstrumentRecord(instrument), false);

  PaintChart();
  PresentChart(true);
  SettleCrosshair(true);
  ScrollSideListToNewest();
  MsgPagePaint(nullptr);

  IShellHost* host = ShellHost();
  if (HWND main = host != nullptr ? host->MainWindowHandle() : nullptr; main != nullptr)
    SendMessageA(main, MsgLinkInstrument, 0, reinterpret_cast<LPARAM>(static_cast<TMultiViewChild*>(this)));
  if (host != nullptr) host->PostResubscribe();
}

void TTechFormView::OpenInfoLinkDialog() {
  if (InfoLinkDlg == nullptr) {
    try {
      new TInfoLinkDlg(kInfoMineKind, MFrame, -1, attr.instrument);
    } catch (const std::bad_alloc&) {
      return;   // nothing to show
    }
    if (InfoLinkDlg == nullptr) return;
  } else if (auto* dialog = dynamic_cast<TInfoLinkDlg*>(InfoLinkDlg)) {
    dialog->ShowInstrument(kInfoMineKind, -1, attr.instrument);
  }
  InfoLinkDlg->Show();
  InfoLinkDlg->SetFocus();
}

// ---- Colour settings --------------------------------------------------------------------------

void TTechFormView::ViewApplyColors() {
  // The keys a settings dialog may have changed; the pane order and the zoom stay as they are.
  KLineSettings& settings = KLineChartSettings();
  const std::string path = std::string(UserDir) + "SETTING.INI";
  const auto read = [&path](const char* key, int fallback) {
    return static_cast<int>(GetPrivateProfileIntA("PARAMETER", key, fallback, path.c_str()));
  };
  settings.klineMode = read("KLineMode", TQuoteOptionDlg::kDefaultKLineMode) == 1 ? 1 : 0;
  settings.maOnK = read("MaOnK", 1) != 0;
  settings.antiAlias = read("AntiAlias", TQuoteOptionDlg::kDefaultAntiAlias) != 0;

  DrawView<TTechForm>::ViewApplyColors();
  ApplyDataWindowColors();
  ApplyBarTableColors();

  for (int p = 0; p < paneCount && p < kMaxPanes; ++p) {
    int colour = kFirstLineColour;
    for (CZvIndex* index = panes[p]; index != nullptr; index = index->next) colour = index->AssignLineColours(colour);
  }
  if (!InArbitrage()) {
    int colour = kFirstOverlayColour;
    for (COverlappedStock* record = overlayList; record != nullptr; record = record->next) {
      GiveOverlayColour(record->indicator, colour);
      colour = NextOverlayColour(colour);
    }
  }

  // Before the first load the chart has no layout to redo.
  if (OnResize) FormResize(this);
  PresentChart(true);
}

}  // namespace zuvo::chart
