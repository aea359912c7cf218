#include "trading/Alarmwindow.h"

#include "trading/DialogFrame.h"

#include "data/MarketData.h"
#include "data/TimeZones.h"
#include "platform/forms/Panel.h"
#include "shell/Cell.h"
#include "shell/Commands.h"
#include "shell/MainFrame.h"
#include "shell/PageWindow.h"
#include "shell/ViewTypes.h"
#include "widgets/Xpbutton.h"
#include "widgets/Xpstringgrid.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

using zuvo::widgets::TXPButton;

namespace zuvo::trading {

namespace {

constexpr int kWindowColumns = 4;
constexpr int kWindowGridTop = 8;
constexpr int kWindowGridHeight = 200;
constexpr int kHintSlack = 4;   // the hint's width past its first sentence: less than a space run

struct Reason {
  std::uint32_t bit;
  const char* text;
};
constexpr Reason kReasons[] = {
    {0x01, "超过价格上限"}, {0x02, "低于价格下限"}, {0x10, "高出单笔上限"}, {0x20, "成交量上限"}, {0x40, "金额/持仓上限"},
};

}  // namespace

const char* AlarmReasonText(std::uint32_t reasons) {
  for (const Reason& r : kReasons)
    if ((reasons & r.bit) != 0) return r.text;
  return nullptr;
}

TAlarmWin::TAlarmWin(TComponent* owner) : ::TAlarmWin(owner) {
  SetName("AlarmWin");
  SetCaption("预警系统");
  SetFormStyle(fsStayOnTop);
  SetUpDialogFrame(*this);
  SetClientHeight(kWindowGridTop + kWindowGridHeight + 80);
  BuildControls();
  OnClose = Handler(this, &TAlarmWin::FormClose);
  FillTriggeredGrid();
}

void TAlarmWin::BuildControls() {
  AlarmGrid = PlaceControl<TXPStringGrid>(this, this, "AlarmGrid", 8, kWindowGridTop, 400, kWindowGridHeight);
  AlarmGrid->SetColCount(kWindowColumns);
  AlarmGrid->SetRowCount(2);
  AlarmGrid->SetFixedCols(0);
  AlarmGrid->SetFixedRows(1);
  AlarmGrid->SetOptions(AlarmGrid->Options() | goRowSelect);
  constexpr const char* kHeaders[kWindowColumns] = {"商品名称", "报警时间", "当前价格", "报警原因"};
  for (int c = 0; c < kWindowColumns; ++c) AlarmGrid->SetCells(c, 0, kHeaders[c]);
  TCanvas* canvas = AlarmGrid->Canvas();
  canvas->Font()->Assign(*AlarmGrid->Font());
  const int widths[kWindowColumns] = {canvas->TextWidth("商品代码") + 10, canvas->TextWidth("0000-00-00 00:00") + 30,
                                canvas->TextWidth("00000.00") + 20, canvas->TextWidth("超过价格上限") + 10};
  int total = 0;
  for (int c = 0; c < kWindowColumns; ++c) {
    AlarmGrid->SetColWidths(c, widths[c]);
    total += widths[c];
  }
  AlarmGrid->SetDefaultRowHeight(canvas->TextHeight("商") + 4);
  SetWidth(total + 30);
  AlarmGrid->SetWidth(ClientWidth() - 16);

  // The hint takes two lines, one sentence each: the run of spaces marks the break. The label
  // is as wide as the first sentence, so that the second begins the next line whole.
  const std::string hint = "提示: 已经报警过的项目，不会继续报警。          除非再次对其进行设置。";
  Label1 = PlaceControl<TLabel>(this, this, "Label1", 8, kWindowGridTop + kWindowGridHeight + 6, ClientWidth() - 16, 34);
  Label1->SetAutoSize(false);
  Label1->SetWordWrap(true);
  canvas->Font()->Assign(*Label1->Font());
  const int firstSentence = canvas->TextWidth(hint.substr(0, hint.find("  ")));
  Label1->SetWidth(std::min(Label1->Width(), firstSentence + kHintSlack));
  Label1->SetCaption(hint);
  const int buttonTop = kWindowGridTop + kWindowGridHeight + 44;
  auto button = [this, buttonTop](const char* name, const char* caption, int slot, void (TAlarmWin::*click)(TObject*)) {
    auto* b = PlaceControl<TXPButton>(this, this, name, 8 + slot * (kButtonWidth + 6), buttonTop, kButtonWidth, kButtonHeight);
    b->SetCaption(caption);
    b->OnClick = Handler(this, click);
    return b;
  };
  XPButton4 = button("XPButton4", "中止声音", 0, &TAlarmWin::XPButton4Click);
  XPButton1 = button("XPButton1", "查看走势", 1, &TAlarmWin::XPButton1Click);
  XPButton2 = button("XPButton2", "设置", 2, &TAlarmWin::XPButton2Click);
  XPButton3 = button("XPButton3", "关闭", 3, &TAlarmWin::XPButton3Click);
  // Esc from the grid or any button closes the window as 关闭 does.
  XPButton3->SetCancel(true);
}

STKPTR TAlarmWin::RowInstrument(int index) const {
  STKPTR instrument;
  rowInstruments_.GetAt(index, instrument);
  return instrument;
}

void TAlarmWin::FillTriggeredGrid() {
  AlarmGrid->SetRowCount(2);
  for (int c = 0; c < kWindowColumns; ++c) AlarmGrid->SetCells(c, 1, "");
  rowInstruments_.SetSize(0);
  if (Alarm != nullptr) {
    // Newest first: entries are appended as they are added.
    for (int i = Alarm->alarms.GetSize() - 1; i >= 0; --i) {
      const AlarmData& alarm = Alarm->alarms[i];
      if (alarm.reasons == 0) continue;
      const char* reason = AlarmReasonText(alarm.reasons);
      AddTriggeredRow(alarm, reason != nullptr ? reason : "");
    }
  }
  AlarmGrid->SetFixedRows(1);
  // The blank row of an empty list is no alarm: it is not shown as selected.
  AlarmGrid->SetCurrentShown(rowInstruments_.GetSize() > 0);
  AlarmGrid->Invalidate();
}

void TAlarmWin::AddTriggeredRow(const AlarmData& alarm, const char* reason) {
  const int row = rowInstruments_.GetSize() + 1;
  if (rowInstruments_.Add(alarm.stk) < 0) return;
  if (row >= AlarmGrid->RowCount()) AlarmGrid->SetRowCount(row + 1);
  AlarmGrid->SetCurrentShown(true);
  const InstrumentRecord* record = GetInstrumentRecord(alarm.stk);
  const TMarketData* table = GetMarketTable(alarm.stk.market);
  const int category = table != nullptr ? table->GetCategory(alarm.stk.index) : 0;

  SYSTEMTIME fired{};
  fired.wYear = alarm.triggerTime[0];
  fired.wMonth = alarm.triggerTime[1];
  fired.wDayOfWeek = alarm.triggerTime[2];
  fired.wDay = alarm.triggerTime[3];
  fired.wHour = alarm.triggerTime[4];
  fired.wMinute = alarm.triggerTime[5];
  fired.wSecond = alarm.triggerTime[6];
  fired.wMilliseconds = alarm.triggerTime[7];
  const PackedTime shifted = ShiftSystemTimeToZone(alarm.stk.market, category, fired);
  char time[32];
  std::snprintf(time, sizeof time, "%04d-%02d-%02d %02d:%02d", PackedYear(shifted), PackedMonth(shifted),
                PackedDay(shifted), PackedHour(shifted), PackedMinute(shifted));

  // The price now, not the one that fired the alarm.
  std::string price;
  if (record != nullptr && table != nullptr && table->quotes != nullptr && alarm.stk.index < table->count) {
    char format[16];
    std::snprintf(format, sizeof format, "%%.%df", record->decimals);
    const double divisor = record->priceDivisor != 0 ? record->priceDivisor : 1;
    char text[32];
    std::snprintf(text, sizeof text, format, table->quotes[alarm.stk.index].last / divisor);
    price = text;
  }
  AlarmGrid->SetCells(0, row, record != nullptr ? std::string(record->name, strnlen(record->name, sizeof record->name)) : "");
  AlarmGrid->SetCells(1, row, time);
  AlarmGrid->SetCells(2, row, price);
  AlarmGrid->SetCells(3, row, reason != nullptr ? reason : "");
}

void TAlarmWin::XPButton1Click(TObject*) {
  const int index = AlarmGrid->Row() - 1;
  if (index < 0 || index >= rowInstruments_.GetSize()) return;
  VIEW_ATTR_12 attr;
  DefaultViewAttr(VIEW_TREND, &attr);
  attr.instrument = rowInstruments_[index];
  if (GetInstrumentRecord(attr.instrument) == nullptr) return;
  TMultiViewMain* page = MFrame != nullptr ? MFrame->PageWindow() : nullptr;
  if (page == nullptr) return;
  page->ShowInLinkedViews(&attr, page->zoomedCell != nullptr);
  // The page's trend view, linked or not, is activated (and zoomed to when another cell is
  // zoomed), so that the cell the user works in keeps its view; one that does not follow the
  // linked views is told the instrument first. Only a page without a trend view gets one, in
  // its active cell. Either way in the mode 闪电图优先 asks for.
  ShowViewVariant variant;
  variant.anyView = true;
  int step = 0;
  const TMultiViewChild* existing = page->FindViewByKind(VIEW_TREND, true);
  if (existing != nullptr && !existing->linkFlag) variant.steps[step++] = ShowStep::kNotify;
  variant.steps[step++] = ShowStep::kActivate;
  variant.steps[step++] = ShowStep::kZoom;
  variant.flashPreference = true;
  MFrame->ShowViewOfKind(attr, variant);
  Hide();
}

void TAlarmWin::XPButton2Click(TObject*) {
  // The list is shown (and made active) before this window hides: hidden while still active,
  // this window would hand the keyboard to the main window, which a windowing system that
  // activates late leaves with it.
  if (MFrame != nullptr) MFrame->S1Click(nullptr);
  Hide();
}

void TAlarmWin::XPButton3Click(TObject*) { Hide(); }

void TAlarmWin::XPButton4Click(TObject*) {
  if (Alarm != nullptr) Alarm->StopSounds();
}

void TAlarmWin::FormClose(TObject*, TCloseAction& action) { action = caHide; }

::TAlarmWin* NewTriggeredAlarmWindow(TComponent* owner) { return NewForm<TAlarmWin>(owner); }

}  // namespace zuvo::trading
