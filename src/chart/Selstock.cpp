#include "chart/Selstock.h"

#include "data/BlockGroup.h"
#include "data/MarketData.h"
#include "platform/forms/Panel.h"
#include "shell/ModalDialog.h"
#include "widgets/Xpbutton.h"
#include "widgets/Xplistbox.h"
#include "widgets/Xpradiobutton.h"

#include <algorithm>
#include <cstring>
#include <string>

using zuvo::widgets::TXPButton;
using zuvo::widgets::TXPRadioButton;

namespace {

constexpr int kClientWidth = 462;
constexpr int kClientHeight = 358;
constexpr int kListTop = 10;
constexpr int kListHeight = 243;
constexpr int kRowLeft = 8;
constexpr int kRowWidth = 443;
constexpr int kRowHeight = 22;
constexpr int kCoordinateRowTop = 260;
constexpr int kDataItemRowTop = 282;
constexpr int kTypeRowTop = 304;
constexpr int kRowCaptionWidth = 50;
constexpr int kRadioTop = 2;
constexpr int kRadioHeight = 17;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kButtonGap = 8;
constexpr int kPickerBottomMargin = 40;

// A row of radio buttons: a borderless panel with its caption at the left.
TPanel* MakeRow(TSelStockDlg* form, const char* name, int top, TLabel*& caption, const char* captionName,
                const char* text) {
  auto* row = PlaceControl<TPanel>(form, form, name, kRowLeft, top, kRowWidth, kRowHeight);
  row->SetBevelOuter(bvNone);
  row->SetCaption("");
  caption = PlaceControl<TLabel>(row, form, captionName, 2, 4, kRowCaptionWidth, 17);
  caption->SetCaption(text);
  return row;
}

TXPRadioButton* MakeRadio(TPanel* row, TSelStockDlg* form, const char* name, const char* text, int left,
                          int width, bool checked) {
  auto* radio = PlaceControl<TXPRadioButton>(row, form, name, left, kRadioTop, width, kRadioHeight);
  radio->SetCaption(text);
  radio->SetChecked(checked);
  return radio;
}

std::string FixedText(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }

}  // namespace

// ---- The form --------------------------------------------------------------------------------

TSelStockDlg::TSelStockDlg(TComponent* owner, int mode, int group) : TSelStockSurface(owner), mode_(mode) {
  SetName("SelStockDlg");
  SetCaption("选择商品");
  SetBorderStyle(bsDialog);
  SetPosition(poDesktopCenter);
  Font()->SetName("Tahoma");
  Font()->SetHeight(-12);
  SetClientWidth(kClientWidth);
  SetClientHeight(kClientHeight);
  BuildControls();
  LayOut();
  FillGroupList(group);
}

TSelStockDlg::~TSelStockDlg() {
  if (SelStockDlg == this) SelStockDlg = nullptr;
}

void TSelStockDlg::BuildControls() {
  ListBox2 = PlaceControl<TXPListBox>(this, this, "ListBox2", 8, kListTop, 113, kListHeight);
  ListBox2->OnClick = Handler(this, &TSelStockDlg::ListBox2Click);
  ListBox1 = PlaceControl<TXPListBox>(this, this, "ListBox1", 124, kListTop, 327, kListHeight);
  ListBox1->SetColumns(4);
  ListBox1->SetStyle(lbOwnerDrawFixed);
  ListBox1->SetItemHeight(18);
  ListBox1->OnClick = Handler(this, &TSelStockDlg::ListBox1Click);
  ListBox1->OnDblClick = Handler(this, &TSelStockDlg::Button1Click);

  Panel3 = MakeRow(this, "Panel3", kCoordinateRowTop, Label2, "Label2", "坐标:");
  RadioButton1 = MakeRadio(Panel3, this, "RadioButton1", "绝对坐标", 56, 90, false);
  RadioButton2 = MakeRadio(Panel3, this, "RadioButton2", "相对坐标", 156, 90, true);
  Panel2 = MakeRow(this, "Panel2", kDataItemRowTop, Label3, "Label3", "数据项:");
  RadioButton8 = MakeRadio(Panel2, this, "RadioButton8", "开盘价", 56, 76, false);
  RadioButton9 = MakeRadio(Panel2, this, "RadioButton9", "最高价", 136, 76, false);
  RadioButton10 = MakeRadio(Panel2, this, "RadioButton10", "最低价", 216, 76, false);
  RadioButton7 = MakeRadio(Panel2, this, "RadioButton7", "收盘价", 296, 76, true);
  Panel1 = MakeRow(this, "Panel1", kTypeRowTop, Label4, "Label4", "类型:");
  RadioButton3 = MakeRadio(Panel1, this, "RadioButton3", "差价（D1 - D2）", 56, 130, true);
  RadioButton4 = MakeRadio(Panel1, this, "RadioButton4", "比价（D1 / D2）", 190, 130, false);
  XPRadioButton1 = MakeRadio(Panel1, this, "XPRadioButton1", "差价及比价", 324, 110, false);

  Label1 = PlaceControl<TLabel>(this, this, "Label1", kRowLeft, 0, 200, 17);
  Label1->SetCaption("提示: 可以使用智能键盘");
  const int button2Left = kRowLeft + kRowWidth - kButtonWidth;
  Button1 = PlaceControl<TXPButton>(this, this, "Button1", button2Left - kButtonGap - kButtonWidth, 0, kButtonWidth,
                                    kButtonHeight);
  Button1->SetCaption("确定");
  Button1->SetDefault(true);
  Button1->SetModalResult(mrOk);
  // The button sets OK first; Button1Click turns it into a cancel when nothing is chosen.
  Button1->OnClick = Handler(this, &TSelStockDlg::Button1Click);
  Button2 = PlaceControl<TXPButton>(this, this, "Button2", button2Left, 0, kButtonWidth, kButtonHeight);
  Button2->SetCaption("取消");
  Button2->SetCancel(true);
  Button2->SetModalResult(mrCancel);
  SetActiveControl(ListBox1);
}

void TSelStockDlg::LayOut() {
  TControl* reference = ListBox2;
  int gap = 14;
  if (mode_ == kModeOverlay) {
    Panel1->SetVisible(false);
    Panel2->SetVisible(false);
    reference = Panel3;
  } else if (mode_ == kModeArbitrage) {
    Panel3->SetVisible(false);
    Panel2->SetTop(Panel3->Top());
    Panel1->SetTop(Panel2->Top() + Panel2->Height() + 5);
    reference = Panel1;
    gap = 16;
  } else {
    Panel1->SetVisible(false);
    Panel2->SetVisible(false);
    Panel3->SetVisible(false);
  }
  Label1->SetTop(reference->Top() + reference->Height() + gap);
  Button1->SetTop(Label1->Top() - 4);
  Button2->SetTop(Button1->Top());
  SetHeight(Button1->Top() + Button1->Height() + kPickerBottomMargin);
}

// ---- Groups and instruments ------------------------------------------------------------------

BlockRecord* TSelStockDlg::Group(int index) const {
  if (index < 0 || index >= groupCount_) return nullptr;
  return groups_[static_cast<std::size_t>(index)];
}

STKPTR TSelStockDlg::RowInstrument(int row) const {
  if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return STKPTR();
  return rows_[static_cast<std::size_t>(row)];
}

BlockRecord* TSelStockDlg::SelectedGroup() const {
  BlockRecord* group = Group(ListBox2->ItemIndex());
  return group != nullptr && group->used ? group : nullptr;
}

void TSelStockDlg::FillGroupList(int group) {
  groups_.fill(nullptr);
  groupCount_ = ListChooserGroups(groups_.data(), kMaxGroups);
  chosen = STKPTR();
  TStrings* items = ListBox2->Items();
  items->BeginUpdate();
  items->Clear();
  for (int i = 0; i < groupCount_; ++i) {
    const BlockRecord* block = groups_[static_cast<std::size_t>(i)];
    items->Add(FixedText(block->name, sizeof block->name));
  }
  items->EndUpdate();
  if (group < 0 || group >= groupCount_) group = 0;
  ListBox2->SetItemIndex(groupCount_ > 0 ? group : -1);
  ListBox2Click(ListBox2);
}

void TSelStockDlg::ListBox2Click(TObject*) {
  TStrings* items = ListBox1->Items();
  items->BeginUpdate();
  items->Clear();
  rows_.clear();
  if (const BlockRecord* group = SelectedGroup(); group != nullptr && group->members != nullptr) {
    const int count = std::min<int>(group->memberCount, kMaxBlockMembers);
    rows_.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      const BlockMember& member = group->members[i];
      const STKPTR instrument(member.market, member.category, member.index);
      // A block file older than the market's name table may name instruments no longer listed.
      const InstrumentRecord* record = GetInstrumentRecord(instrument);
      if (record == nullptr) continue;
      items->Add(FixedText(record->name, sizeof record->name));
      rows_.push_back(instrument);
    }
  }
  items->EndUpdate();
  ListBox1->SetItemIndex(rows_.empty() ? -1 : 0);
  ListBox1Click(ListBox1);
}

void TSelStockDlg::ListBox1Click(TObject*) {
  if (SelectedGroup() == nullptr) return;
  const int row = ListBox1->ItemIndex();
  if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return;
  chosen = rows_[static_cast<std::size_t>(row)];
}

void TSelStockDlg::Button1Click(TObject*) {
  SetModalResult(GetInstrumentRecord(chosen) != nullptr ? mrOk : mrCancel);
}

// ---- Runs ------------------------------------------------------------------------------------

InstrumentPickerRun::InstrumentPickerRun(TComponent* owner, int mode, int group)
    : picker_(NewForm<TSelStockDlg>(owner, mode, group)), life_(picker_->life_) {}

InstrumentPickerRun::~InstrumentPickerRun() { TComponent::Free(Picker()); }

TSelStockDlg* InstrumentPickerRun::Picker() const { return life_.expired() ? nullptr : picker_; }

TModalResult InstrumentPickerRun::Run() {
  TSelStockDlg* picker = Picker();
  if (picker == nullptr) return mrCancel;
  // Clears the shell's pointer however the run ends.
  struct OpenPicker {
    explicit OpenPicker(TSelStockDlg* open) { SelStockDlg = open; }
    ~OpenPicker() { SelStockDlg = nullptr; }
    OpenPicker(const OpenPicker&) = delete;
    OpenPicker& operator=(const OpenPicker&) = delete;
  };
  ModalDialogPause typedCodesReachThePicker;
  OpenPicker open(picker);
  const TModalResult result = picker->ShowModal();
  if (Picker() == nullptr || result != mrOk || GetInstrumentRecord(picker->chosen) == nullptr) return mrCancel;
  return mrOk;
}

TModalResult RunInstrumentPicker(TComponent* owner, int mode, int group, STKPTR& out) {
  InstrumentPickerRun run(owner, mode, group);
  const TModalResult result = run.Run();
  if (result == mrOk) out = run.Picker()->chosen;
  return result;
}
