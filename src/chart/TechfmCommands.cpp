// The K-line chart's hook-up to its data series, its refreshes and zoom, the context menu choice,
// the hot-key captions, the indicator and axis-reversal commands and the view properties dialog.
#include "chart/Techfm.h"

#include "chart/ChartShared.h"
#include "data/DataAgent.h"
#include "data/HotKeys.h"
#include "data/Messages.h"
#include "data/UtilData.h"
#include "dialogs/Quoteoption.h"
#include "formula/DibBitmap.h"
#include "formula/IndexModel.h"
#include "platform/forms/Form.h"
#include "platform/forms/ListBox.h"
#include "platform/windows/MessageBox.h"
#include "platform/forms/Panel.h"
#include "platform/kernel/Profile.h"
#include "platform/text/Text.h"
#include "shell/IndicatorCatalog.h"
#include "shell/ModalDialog.h"
#include "shell/ShellDialogs.h"
#include "shell/ShellHost.h"
#include "widgets/Xpbutton.h"
#include "widgets/Xpcheckbox.h"
#include "widgets/Xpchecklistbox.h"
#include "widgets/Xpcombobox.h"
#include "widgets/Xpedit.h"
#include "widgets/Xplistbox.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

namespace zuvo::chart {

namespace {

constexpr std::size_t kIndicatorCaptionBytes = 15;
constexpr int kItemListBytes = 26;         // the board items the dialog can hold (the full set)

constexpr char kEnableReversalQuestion[] = "坐标反转尚未启用。是否现在启用？  ";

std::uint32_t WithBit(std::uint32_t flags, std::uint32_t bit, bool on) { return on ? (flags | bit) : (flags & ~bit); }

// The indicator manager's lock for a scope: the one the main window's 指标管理 takes, so the
// dialog never runs while the save worker writes the definition files (the section is
// recursive, so a nested holder on this thread does not deadlock).
class IndicatorLockScope {
 public:
  IndicatorLockScope() : catalog_(IndicatorCatalog()) { catalog_.Lock(); }
  ~IndicatorLockScope() { catalog_.Unlock(); }
  IndicatorLockScope(const IndicatorLockScope&) = delete;
  IndicatorLockScope& operator=(const IndicatorLockScope&) = delete;

 private:
  IIndicatorCatalog& catalog_;
};

using zuvo::chart::InvalidateWithoutErasing;

using zuvo::chart::UpdateControlWindow;

bool IsTrimmedByte(unsigned char c) { return c <= 0x20 || c == 0x7F; }

// What the properties dialog's OK changes, in this order: the side panel, TodayMinOnly, the
// axis, the board items, the side-list order, the Enter key. `todayMinOnly` is the value the
// dialog was opened with (the dialog's own "save as default" may have written the file since).
void ApplyViewProperties(TTechFormView& view, TQuoteOptionDlg& dialog, bool todayMinOnly) {
  std::uint32_t& flags = view.attr.propertyFlags;

  const bool left = dialog.XPCheckBox3->Checked();
  const bool wasLeft = view.Panel1->Align() == alLeft;
  view.Panel1->SetAlign(left ? alLeft : alRight);
  flags = WithBit(flags, TQuoteOptionDlg::kInfoLeft, left);
  if (view.SidePanelShown() != dialog.XPCheckBox2->Checked()) {
    view.N5Click(nullptr);
  } else if (left != wasLeft) {
    view.FormResize(nullptr);
  }

  const bool minOnly = dialog.XPCheckBox1->Checked();
  if (minOnly != todayMinOnly) {
    const std::string defaults = UserFilePath("defui.ini");
    WritePrivateProfileStringA("UI", "TodayMinOnly", minOnly ? "1" : "0", defaults.c_str());
    if (IShellHost* host = ShellHost()) {
      if (HWND main = host->MainWindowHandle()) SendMessageA(main, MsgRefreshKLineViews, 0, 0);
    }
  }

  for (const auto& [box, bit] : {std::pair{dialog.XPCheckBox6, TQuoteOptionDlg::kNoAxis},
                                 std::pair{dialog.XPCheckBox4, TQuoteOptionDlg::kAxisRight}}) {
    const bool on = box->Checked();
    if (on == ((flags & bit) != 0)) continue;
    flags = WithBit(flags, bit, on);
    view.FormResize(nullptr);
  }

  std::uint8_t items[kItemListBytes] = {};
  int count = 0;
  const int rows = dialog.XPCheckListBox1->Items()->Count();
  for (int row = 0; row < rows && count < kItemListBytes; ++row) {
    if (!dialog.XPCheckListBox1->Checked(row)) continue;
    const int id = dialog.DetailItemId(row);
    if (id > 0 && id < 256) items[count++] = static_cast<std::uint8_t>(id);
  }
  if (std::memcmp(items, view.attr.detailItems, kItemListBytes) != 0) {
    std::memcpy(view.attr.detailItems, items, kItemListBytes);
    view.PaintQuoteBoard();
  }

  const bool bottomUp = dialog.XPCheckBox7->Checked();
  if (bottomUp != ((flags & TQuoteOptionDlg::kDetailBottomUp) != 0)) {
    flags = WithBit(flags, TQuoteOptionDlg::kDetailBottomUp, bottomUp);
    view.SetSideListPaused(false);
    view.UpdateSideList(true);
    InvalidateWithoutErasing(view.StringGrid1);
    UpdateControlWindow(view.StringGrid1);
  }

  flags = WithBit(flags, TQuoteOptionDlg::kEnterNoCycle, !dialog.XPCheckBox10->Checked());
}

}  // namespace

TTechFormView::~TTechFormView() {
  delete backBuffer;
  backBuffer = nullptr;
  ReleaseChartState();
}

// ---- Data series ----------------------------------------------------------------------------

void TTechFormView::SubscribeData(int mode, bool withOverlays) {
  if (mode == 0) {
    // A view without a window yet has nothing to be told; its first load subscribes.
    HWND window = Handle();
    if (window == nullptr) return;
    const STKPTR instrument = attr.instrument;
    if (barSeries >= 0) UnsubscribeAgent(barSeries, window);
    barSeries = -1;
    if (minutesSeries >= 0) UnsubscribeAgent(minutesSeries, window);
    minutesSeries = SubscribeAgent(instrument, kAgentMinutes, 0, window);
    if (newestTradesSeries >= 0) UnsubscribeAgent(newestTradesSeries, window);
    newestTradesSeries = SubscribeAgent(instrument, kAgentRecentTrades, 0, window);
    // The side list subscribes every trade again when it shows them.
    if (allTradesSeries >= 0) UnsubscribeAgent(allTradesSeries, window);
    allTradesSeries = -1;

    int kind = 0;
    int period = 0;
    CycleToAgentKind(SanitizePeriod(attr.cycle), SanitizeN(attr.topRowOrN), &kind, &period);
    barSeries = SubscribeAgent(instrument, kind, static_cast<std::uint32_t>(period), window);
    barSeriesInstrument = instrument;

    InvalidateWithoutErasing(StringGrid1);
    UpdateSideList(true);
    UpdateControlWindow(StringGrid1);

    if (withOverlays) {
      for (COverlappedStock* overlay = overlayList; overlay != nullptr; overlay = overlay->next) {
        if (overlay->series >= 0) UnsubscribeAgent(overlay->series, window);
        overlay->series = SubscribeAgent(overlay->instrument, kind, static_cast<std::uint32_t>(period), window);
      }
    }
  } else if (mode == 1) {
    // Reload sends the series' windows their data: the handlers may subscribe further series,
    // so each index is read again after the call before it.
    if (newestTradesSeries >= 0) CDataAgent::Reload(newestTradesSeries);
    if (allTradesSeries >= 0) CDataAgent::Reload(allTradesSeries);
    if (barSeries >= 0) {
      CDataAgent::Reload(barSeries);
    } else if (minutesSeries >= 0) {
      CDataAgent::Reload(minutesSeries);
    }
    if (withOverlays) {
      // Walked by position: a handler may change the list under the walk.
      for (int i = 0; OverlayRecord(i) != nullptr; ++i)
        if (OverlayRecord(i)->series >= 0) CDataAgent::Reload(OverlayRecord(i)->series);
    }
  } else {
    return;
  }
  RequestBrokerQueue();
}

// ---- Refreshes and zoom ---------------------------------------------------------------------

void TTechFormView::RefreshView() {
  SubscribeData(1, true);
  CopyBars(true, true, kRequestLaterOverlays);
  RecalculateIndicators(nullptr, false);
  PaintChart();
  PresentChart();
  MsgPagePaint(nullptr);
  SettleCrosshair(true);
}

void TTechFormView::RefreshBars() {
  SubscribeData(1, true);
  CopyBars(false, true, kRequestNothing);
  RecalculateIndicators(nullptr, false);
  PaintChart();
  PresentChart();
  SettleCrosshair(false);
}

void TTechFormView::SetZoomLevel(int level) {
  if (level < 0 || level > kMaxZoomLevel || level == zoomLevel) return;
  zoomLevel = level;
  PaintChart();
  PresentChart();
  SettleCrosshair(true);
}

// ---- Context menu and hot keys --------------------------------------------------------------

void TTechFormView::ShowContextMenu(int x, int y) {
  // The side panel (quote board and trades) and the bar table show no indicator: a right click
  // there gets the view's menu whatever the chart has selected.
  bool offChart = BarTableShown();
  if (!offChart && Panel1 != nullptr && Panel1->Visible()) {
    const TPoint inPanel = Panel1->ScreenToClient(TPoint(x, y));
    offChart = inPanel.x >= 0 && inPanel.y >= 0 && inPanel.x < Panel1->Width() && inPanel.y < Panel1->Height();
  }
  if (!offChart && SelectedIndicator().found && PopupMenu2 != nullptr) {
    PopupMenu2->Popup(x, y);
  } else {
    PopupMenu1->Popup(x, y);
  }
}

void TTechFormView::ViewUpdateHotKeys() {
  struct Caption {
    TMenuItem* item;
    const char* format;
    int entry;   // h<entry> of HotKey.ini
  };
  const Caption captions[] = {
      {N29, "商品叠加      %s", 67},       {N20, "套利分析      %s", 68},
      {NLine, "画线工具      %s", 69},     {N37, "启用          %s", 73},
      {N30, "指标管理      %s", 72},       {periodItems[8], "日线        %s", 10},
      {periodItems[9], "周线        %s", 11},   {periodItems[10], "月线        %s", 12},
      {periodItems[11], "季线        %s", 13},  {periodItems[12], "任意天      %s", 15},
      {periodItems[1], "1分钟       %s", 2},    {periodItems[2], "3分钟       %s", 3},
      {periodItems[4], "5分钟       %s", 4},    {periodItems[5], "15分钟      %s", 5},
      {periodItems[6], "30分钟      %s", 6},    {periodItems[7], "60分钟      %s", 7},
      {periodItems[13], "120分钟     %s", 8},   {periodItems[14], "240分钟     %s", 9},
      {periodItems[3], "任意分      %s", 14},   {N27, "前复权      %s", 70},
      {N28, "后复权      %s", 71},
  };
  for (const Caption& caption : captions) {
    if (caption.item == nullptr) continue;
    char key[kHotKeyTextSize] = {};
    FormatHotKeyCaption(HotKeyTable[caption.entry - 1], key, sizeof key);
    char text[kHotKeyTextSize + 32];
    std::snprintf(text, sizeof text, caption.format, key);
    // A command without a key shows its name alone, not a run of blanks.
    std::size_t end = std::strlen(text);
    while (end > 0 && text[end - 1] == ' ') --end;
    text[end] = '\0';
    caption.item->SetCaption(text);
  }
  DrawView<TTechForm>::ViewUpdateHotKeys();
}

// ---- Indicator commands ---------------------------------------------------------------------

void TTechFormView::N30Click(TObject*) {
  // Held from before the dialog is made until after it is freed (the save worker waits).
  IndicatorLockScope lock;
  ModalDialogScope modal;
  ShellDialogs().ManageIndicators(this);
}

void TTechFormView::RefreshIndex(TObject* sender) {
  auto* item = dynamic_cast<TMenuItem*>(sender);
  if (item == nullptr) return;
  const std::string& caption = item->Caption();
  std::string name = caption.substr(0, platform::gbk::CutLength(caption, kIndicatorCaptionBytes));
  std::size_t end = name.size();
  while (end > 0 && IsTrimmedByte(static_cast<unsigned char>(name[end - 1]))) --end;
  std::size_t start = 0;
  while (start < end && IsTrimmedByte(static_cast<unsigned char>(name[start]))) ++start;
  name = name.substr(start, end - start);
  if (name.empty()) return;
  AttachIndicator(name.c_str(), 1);
}

// ---- Axis reversal --------------------------------------------------------------------------

void TTechFormView::N37Click(TObject*) {
  if (N37 != nullptr) N37->SetChecked(!N37->Checked());
  PaintChart();
  PresentChart();
}

void TTechFormView::N36Click(TObject*) {
  if (N39 != nullptr) N39->SetChecked(KLineChartSettings().reverseSub);
}

void TTechFormView::N39Click(TObject*) {
  KLineSettings& settings = KLineChartSettings();
  settings.reverseSub = !settings.reverseSub;
  if (N39 != nullptr) N39->SetChecked(settings.reverseSub);
  const std::string path = UserFilePath("SETTING.INI");
  // A failed write is not reported: the setting holds for this run either way.
  WritePrivateProfileStringA("PARAMETER", "ReverseSub", settings.reverseSub ? "1" : "0", path.c_str());

  const bool reversed = N37 != nullptr && N37->Checked();
  if (!reversed && settings.reverseSub) {
    const int answer = MessageBoxA(HandleAllocated() ? Handle() : nullptr, kEnableReversalQuestion, "提示",
                                   MB_ICONQUESTION | MB_YESNO | MB_TOPMOST);
    if (answer == IDYES) N37Click(nullptr);
  } else if (reversed) {
    PaintChart();
    PresentChart();
  }
}

// ---- View properties ------------------------------------------------------------------------

void TTechFormView::NPropertyClick(TObject*) {
  using zuvo::widgets::TXPCheckBox;
  TQuoteOptionDlg* dialog = NewForm<TQuoteOptionDlg>(this);
  // Only the side panel, axis, board-item, side-list and Enter controls of the dialog remain.
  PrepareViewProperties(*dialog);
  dialog->GroupBox2->SetVisible(false);
  // The chart-wide settings (indicators, default period, zoom, hollow bars, smoothing) belong
  // to the options command, not to one view.
  for (TControl* control : std::initializer_list<TControl*>{
           dialog->Label1, dialog->XPEdit1, dialog->Label2, dialog->XPEdit2, dialog->Label3, dialog->XPComboBox1,
           dialog->Label4, dialog->XPComboBox3, dialog->XPCheckBox8, dialog->XPCheckBox9}) {
    if (control != nullptr) control->SetVisible(false);
  }

  const std::string defaults = UserFilePath("defui.ini");
  const bool todayMinOnly = GetPrivateProfileIntA("UI", "TodayMinOnly", 0, defaults.c_str()) != 0;
  const std::uint32_t flags = attr.propertyFlags;
  dialog->XPCheckBox2->SetChecked(SidePanelShown());
  dialog->XPCheckBox3->SetChecked(Panel1->Align() == alLeft);
  dialog->XPCheckBox1->SetChecked(todayMinOnly);
  dialog->XPCheckBox6->SetChecked((flags & TQuoteOptionDlg::kNoAxis) != 0);
  dialog->XPCheckBox4->SetChecked((flags & TQuoteOptionDlg::kAxisRight) != 0);
  dialog->XPCheckBox7->SetChecked((flags & TQuoteOptionDlg::kDetailBottomUp) != 0);
  dialog->XPCheckBox10->SetChecked((flags & TQuoteOptionDlg::kEnterNoCycle) == 0);

  if (dialog->ShowModal() == mrOk) ApplyViewProperties(*this, *dialog, todayMinOnly);
  TComponent::Free(dialog);
}

}  // namespace zuvo::chart
