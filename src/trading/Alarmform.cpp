#include "trading/Alarmform.h"

#include "chart/Selstock.h"
#include "core/CoreUtil.h"
#include "data/MarketData.h"
#include "platform/drawing/Gdi.h"
#include "platform/forms/Menu.h"
#include "platform/forms/Panel.h"
#include "platform/forms/ToolBar.h"
#include "platform/windows/WinUser.h"
#include "shell/ShellHost.h"
#include "trading/Alarmodi.h"
#include "widgets/Xpcheckbox.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

using zuvo::widgets::TXPCheckBox;

namespace zuvo::trading {

namespace {

constexpr int kAlarmColumns = 8;
constexpr int kStateColumn = 7;
constexpr int kToolBarHeight = 26;
constexpr int kAlarmGridHeight = 260;
constexpr int kBottomStrip = 30;
constexpr int kEscape = 27;
// The picker opens on the preset blocks' first group.
constexpr int kPickerGroup = 3;

constexpr const char* kHeaders[kAlarmColumns] = {"代码",       "名称",       "价格上限", "价格下限",
                                            "现手上限",   "成交量上限", "持仓（金额）上限", "状态"};

// The designed width of column c for a "商" of w pixels: the narrowest it is ever drawn.
int DesignedColumnWidth(int c, int w) {
  if (c == kStateColumn) return 28;
  if (c == 5) return 5 * w + 10;
  if (c == 6) return 8 * w + 10;
  return 4 * w + 10;
}

// A threshold's cell: empty when unset (NaN), else as the editor shows it.
std::string ThresholdCell(float value, bool price, int decimals) {
  if (std::isnan(value)) return {};
  return ThresholdText(value, price, decimals);
}

// The two state images side by side, 16 x 16 each: a red disc for a fired alarm (0), a green
// one for an armed alarm (1), on a transparent ground.
void AddStateImages(TImageList* images) {
  constexpr int kSize = 16;
  constexpr std::uint32_t kGround = 0xFF00FF;
  constexpr std::uint32_t kInk[2] = {0xD02020, 0x20A020};
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(2 * kSize * kSize), kGround);
  for (int image = 0; image < 2; ++image) {
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const int dx = 2 * x - 15;
        const int dy = 2 * y - 15;
        if (dx * dx + dy * dy <= 121) pixels[static_cast<std::size_t>(y * 2 * kSize + image * kSize + x)] = kInk[image];
      }
    }
  }
  HBITMAP sheet = CreateBitmap(2 * kSize, kSize, 1, 32, pixels.data());
  images->AddMasked(sheet, clFuchsia);
  DeleteObject(sheet);
}

}  // namespace

TAlartfm::TAlartfm(TComponent* owner) : ::TAlartfm(owner) {
  SetName("Alartfm");
  SetCaption("预警设置");
  SetFormStyle(fsStayOnTop);
  SetPosition(poScreenCenter);
  Font()->SetName("Tahoma");
  Font()->SetHeight(-12);
  BuildControls();
  // The menu bar above the tool bar, the grid keeping its room.
  SetClientHeight(MenuBarHeight() + kToolBarHeight + kAlarmGridHeight + kBottomStrip);
  OnCreate = Handler(this, &TAlartfm::FormCreate);
  OnClose = Handler(this, &TAlartfm::FormClose);
}

void TAlartfm::BuildControls() {
  ImageList1 = new TImageList(this, 16, 16);
  ImageList1->SetName("ImageList1");
  AddStateImages(ImageList1);

  ToolBar1 = PlaceControl<TToolBar>(this, this, "ToolBar1", 0, 0, ClientWidth(), kToolBarHeight);
  ToolBar1->SetAlign(alTop);
  ToolBar1->SetFlat(true);
  ToolBar1->SetShowCaptions(true);
  ToolBar1->SetButtonWidth(64);
  auto button = [this](const char* name, const char* caption, void (TAlartfm::*click)(TObject*)) {
    auto* b = new TToolButton(this);
    b->SetName(name);
    b->SetCaption(caption);
    b->SetParent(ToolBar1);
    b->OnClick = Handler(this, click);
    return b;
  };
  BAdd = button("BAdd", "添加", &TAlartfm::BAddClick);
  BModify = button("BModify", "修改", &TAlartfm::BModifyClick);
  BEraise = button("BEraise", "删除", &TAlartfm::BEraiseClick);
  BRemoveAll = button("BRemoveAll", "清空列表", &TAlartfm::BRemoveAllClick);
  tbToolBar1 = button("tbToolBar1", "报警记录", &TAlartfm::tbToolBar1Click);

  // The check boxes along the bottom, the grid taking the rest (and the tool bar's room when
  // the tool bar is hidden).
  Panel1 = PlaceControl<TPanel>(this, this, "Panel1", 0, kToolBarHeight + kAlarmGridHeight, ClientWidth(), kBottomStrip);
  Panel1->SetAlign(alBottom);
  Panel1->SetBevelOuter(bvNone);
  Panel1->SetCaption("");
  CBSound = PlaceControl<TXPCheckBox>(Panel1, this, "CBSound", 8, 7, 160, 17);
  CBSound->SetCaption("预警时播放声音");
  CBSound->OnKeyDown = Handler(this, &TAlartfm::BaseGridKeyDown);
  CBSound->OnClick = Handler(this, &TAlartfm::CBSoundClick);
  CBPopWin = PlaceControl<TXPCheckBox>(Panel1, this, "CBPopWin", 176, 7, 180, 17);
  CBPopWin->SetCaption("预警时弹出提示窗口");
  // Hidden: the popup switch keeps its default or what the file says.
  CBPopWin->SetVisible(false);
  CBPopWin->OnKeyDown = Handler(this, &TAlartfm::BaseGridKeyDown);
  CBPopWin->OnClick = Handler(this, &TAlartfm::CBPopWinClick);

  BaseGrid = PlaceControl<TStringGrid>(this, this, "BaseGrid", 0, kToolBarHeight, ClientWidth(), kAlarmGridHeight);
  BaseGrid->SetAlign(alClient);
  BaseGrid->SetColCount(kAlarmColumns);
  BaseGrid->SetRowCount(2);
  BaseGrid->SetFixedCols(0);
  BaseGrid->SetFixedRows(1);
  BaseGrid->SetOptions(BaseGrid->Options() | goColSizing | goRowSelect);
  BaseGrid->OnDrawCell = Handler(this, &TAlartfm::BaseGridDrawCell);
  BaseGrid->OnDblClick = Handler(this, &TAlartfm::BModifyClick);
  BaseGrid->OnKeyDown = Handler(this, &TAlartfm::BaseGridKeyDown);

  MainMenu1 = new TMainMenu(this);
  MainMenu1->SetName("MainMenu1");
  auto item = [this](TMenuItem* parent, const char* name, const char* caption, void (TAlartfm::*click)(TObject*)) {
    auto* i = new TMenuItem(this);
    i->SetName(name);
    i->SetCaption(caption);
    if (click != nullptr) i->OnClick = Handler(this, click);
    parent->Add(i);
    return i;
  };
  N1 = item(MainMenu1->Items(), "N1", "控制(&C)", nullptr);
  N2 = item(N1, "N2", "报警记录(&W)", &TAlartfm::tbToolBar1Click);
  N3 = item(N1, "N3", "添加行(&A)", &TAlartfm::BAddClick);
  N4 = item(N1, "N4", "删除行(&D)", &TAlartfm::BEraiseClick);
  N5 = item(N1, "N5", "清空列表(&E)", &TAlartfm::BRemoveAllClick);
  N6 = item(N1, "N6", "关闭(&C)", &TAlartfm::ExitAction1Execute);
  N7 = item(MainMenu1->Items(), "N7", "显示(&V)", nullptr);
  N8 = item(N7, "N8", "工具栏(&T)", &TAlartfm::N8Click);
  N8->SetChecked(true);
  SetMenu(MainMenu1);
}

void TAlartfm::FormCreate(TObject*) {
  for (int c = 0; c < kAlarmColumns; ++c) BaseGrid->SetCells(c, 0, kHeaders[c]);
  TCanvas* canvas = BaseGrid->Canvas();
  canvas->Font()->Assign(*BaseGrid->Font());
  const int w = canvas->TextWidth("商");
  for (int c = 0; c < kAlarmColumns; ++c) BaseGrid->SetColWidths(c, DesignedColumnWidth(c, w));
  BaseGrid->SetDefaultRowHeight(canvas->TextHeight("商") + 4);
  SetWidth(33 * w + 118);
  if (Alarm != nullptr) {
    CBSound->SetChecked(Alarm->soundSwitch != 0);
    CBPopWin->SetChecked(Alarm->popupSwitch != 0);
  }
  FillAlarmGrid();
}

void TAlartfm::FillAlarmGrid() {
  const int count = Alarm != nullptr ? Alarm->alarms.GetSize() : 0;
  BaseGrid->SetRowCount(1 + std::max(count, 1));
  for (int c = 0; c < kAlarmColumns; ++c) BaseGrid->SetCells(c, 1, "");
  for (int i = 0; i < count; ++i) {
    const AlarmData& alarm = Alarm->alarms[i];
    const int row = i + 1;
    const InstrumentRecord* record = GetInstrumentRecord(alarm.stk);
    const int priceDecimals = ThresholdLimitsOf(0, alarm.stk).decimals;
    BaseGrid->SetCells(0, row, record != nullptr ? std::string(record->code, strnlen(record->code, sizeof record->code)) : "");
    BaseGrid->SetCells(1, row, record != nullptr ? std::string(record->name, strnlen(record->name, sizeof record->name)) : "");
    BaseGrid->SetCells(2, row, ThresholdCell(alarm.priceUpper, true, priceDecimals));
    BaseGrid->SetCells(3, row, ThresholdCell(alarm.priceLower, true, priceDecimals));
    BaseGrid->SetCells(4, row, ThresholdCell(alarm.tradeVolUpper, false, 0));
    BaseGrid->SetCells(5, row, ThresholdCell(alarm.volumeUpper, false, 0));
    BaseGrid->SetCells(6, row, ThresholdCell(alarm.amountUpper, false, 0));
    BaseGrid->SetCells(kStateColumn, row, alarm.reasons == 0 ? kArmedText : kFiredText);
  }
  // No column cuts a number: one wider than its design widens the column (the grid scrolls).
  TCanvas* canvas = BaseGrid->Canvas();
  canvas->Font()->Assign(*BaseGrid->Font());
  const int w = canvas->TextWidth("商");
  for (int c = 0; c < kStateColumn; ++c) {
    int width = DesignedColumnWidth(c, w);
    for (int r = 0; r < BaseGrid->RowCount(); ++r) width = std::max(width, canvas->TextWidth(BaseGrid->Cells(c, r)) + 10);
    BaseGrid->SetColWidths(c, width);
  }
  BaseGrid->SetFixedRows(1);
  BaseGrid->Invalidate();
}

void TAlartfm::BaseGridDrawCell(TObject*, int col, int row, TRect rect, TGridDrawState state) {
  if (row >= 1 && (Alarm == nullptr || Alarm->alarms.GetSize() == 0)) {
    // An empty list keeps one blank row for the grid's sake; it is no item, so it is not drawn
    // selected: the highlight is painted over and the focus frame, drawn by inversion after
    // this handler, drawn once here so that it cancels out.
    TCanvas* canvas = BaseGrid->Canvas();
    canvas->Brush()->SetColor(BaseGrid->Color());
    canvas->Brush()->SetStyle(bsSolid);
    canvas->FillRect(rect);
    if (state & gdFocused) canvas->DrawFocusRect(rect);
    return;
  }
  if (col != kStateColumn || row < 1) return;
  const std::string text = BaseGrid->Cells(col, row);
  if (text.empty()) return;
  ImageList1->Draw(BaseGrid->Canvas(), rect.left + 5, rect.top + 1, text == kArmedText ? 1 : 0, true);
}

void TAlartfm::SelectRow(int row) {
  if (row >= 1 && row < BaseGrid->RowCount()) BaseGrid->SetRow(row);
}

void TAlartfm::ListChanged(bool resubscribe) {
  FillAlarmGrid();
  if (Alarm != nullptr) Alarm->SaveFiles();
  if (resubscribe) {
    if (IShellHost* host = ShellHost()) host->PostResubscribe();
  }
}

void TAlartfm::BAddClick(TObject*) {
  if (Alarm == nullptr) return;
  if (Alarm->alarms.GetSize() >= TAlarm::kMaxAlarms) {
    MessageBoxA(Handle(), "报警项目个数已达到上限，无法添加。  ", "错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
    return;
  }
  STKPTR chosen;
  if (RunInstrumentPicker(this, 0, kPickerGroup, chosen) != mrOk) return;
  AlarmData alarm = NewAlarmFor(chosen);
  if (!RunAlarmEditor(this, alarm, AlarmTitle(chosen))) return;
  // The engine may have gone while the dialogs ran (the main window closing).
  if (Alarm == nullptr || Alarm->AddAlarm(&alarm) < 0) return;
  ListChanged(true);
  SelectRow(Alarm->alarms.GetSize());
}

void TAlartfm::BModifyClick(TObject*) {
  const int index = BaseGrid->Row() - 1;
  if (Alarm == nullptr || index < 0 || index >= Alarm->alarms.GetSize()) return;
  // The editor works on a copy: the entry stays listed, fired or not, until OK replaces it.
  AlarmData copy = Alarm->alarms[index];
  const STKPTR instrument = copy.stk;
  if (!RunAlarmEditor(this, copy, AlarmTitle(instrument))) return;
  if (Alarm == nullptr) return;
  // An edited alarm is armed again.
  copy.reasons = 0;
  std::memset(copy.triggerTime, 0, sizeof copy.triggerTime);
  int row = index + 1;
  if (index < Alarm->alarms.GetSize() && Alarm->alarms[index].stk == instrument) {
    Alarm->alarms[index] = copy;
  } else {
    // The list was reloaded under the editor: the edit is kept as a new alarm.
    const int added = Alarm->AddAlarm(&copy);
    if (added < 0) {
      FillAlarmGrid();
      return;
    }
    row = added + 1;
  }
  // Re-armed, the alarm needs its instrument's quotes again.
  ListChanged(true);
  SelectRow(row);
}

void TAlartfm::BEraiseClick(TObject*) {
  const int index = BaseGrid->Row() - 1;
  if (Alarm == nullptr || index < 0 || index >= Alarm->alarms.GetSize()) return;
  const InstrumentRecord* record = GetInstrumentRecord(Alarm->alarms[index].stk);
  const std::string name = record != nullptr ? std::string(record->name, strnlen(record->name, sizeof record->name)) : "";
  const std::string question = "删除 " + name + " ？  ";
  if (MessageBoxA(Handle(), question.c_str(), "确认", MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) != IDYES) return;
  if (Alarm == nullptr || !Alarm->RemoveEntry(index, 0)) return;
  ListChanged(true);
}

void TAlartfm::BRemoveAllClick(TObject*) {
  if (Alarm == nullptr || Alarm->alarms.GetSize() == 0) return;
  if (MessageBoxA(Handle(), "删除全部项目？  ", "确认", MB_YESNO) == IDNO) return;
  if (Alarm == nullptr) return;
  Alarm->alarms.SetSize(0);
  ListChanged(true);
}

void TAlartfm::CBSoundClick(TObject*) {
  const std::uint8_t on = CBSound->Checked() ? 1 : 0;
  if (Alarm == nullptr || Alarm->soundSwitch == on) return;
  Alarm->soundSwitch = on;
  Alarm->SaveFiles();
}

void TAlartfm::CBPopWinClick(TObject*) {
  const std::uint8_t on = CBPopWin->Checked() ? 1 : 0;
  if (Alarm == nullptr || Alarm->popupSwitch == on) return;
  Alarm->popupSwitch = on;
  Alarm->SaveFiles();
}

void TAlartfm::tbToolBar1Click(TObject*) {
  if (AlarmWin == nullptr) {
    AlarmWin = ::MakeTriggeredAlarmWindow(nullptr);
  } else {
    AlarmWin->FillTriggeredGrid();
  }
  if (AlarmWin != nullptr) AlarmWin->Show();
}

void TAlartfm::N8Click(TObject*) {
  N8->SetChecked(!N8->Checked());
  ToolBar1->SetVisible(N8->Checked());
}

void TAlartfm::BaseGridKeyDown(TObject*, WORD& key, TShiftState) {
  if (key != kEscape) return;
  key = 0;
  Hide();
}

void TAlartfm::ExitAction1Execute(TObject*) { Hide(); }

void TAlartfm::FormClose(TObject*, TCloseAction& action) { action = caHide; }

::TAlartfm* NewAlarmListForm(TComponent* owner) { return NewForm<TAlartfm>(owner); }

}  // namespace zuvo::trading
