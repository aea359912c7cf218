#include "trading/Smartdealtriggered.h"

#include "trading/DialogFrame.h"

#include "platform/forms/Button.h"
#include "platform/kernel/Kernel.h"
#include "platform/forms/Panel.h"
#include "platform/windows/WinUser.h"
#include "trading/DealPlacement.h"
#include "trading/DealTexts.h"
#include "widgets/Xpstringgrid.h"

#include <string>
#include <vector>

namespace zuvo::trading {

namespace {

constexpr int kTriggeredClientWidth = 602;
constexpr int kTriggeredClientHeight = 352;
constexpr int kMargin = 8;
constexpr int kTriggeredGridTop = 48;
constexpr int kTriggeredGridHeight = 256;
constexpr int kButtonGap = 8;

bool IsListed(const DealData& deal) { return deal.state == kDealTriggered || deal.state == kDealHandingOff; }

// The order wizard edits a copy of the entry and puts it back in place on 确定: placing or
// deleting it meanwhile would be undone or lost by that.
bool RefusedWhileHeld(HWND owner, std::uint32_t id) {
  const int index = Alarm != nullptr ? Alarm->FindDeal(id) : -1;
  if (index < 0 || Alarm->deals[index].held == 0) return false;
  MessageBoxA(owner, kDealHeldText, "下单精灵", MB_OK | MB_ICONWARNING | MB_TOPMOST);
  return true;
}

}  // namespace

TSmartDealTriggeredDlg::TSmartDealTriggeredDlg(TComponent* owner) : ::TSmartDealTriggeredDlg(owner) {
  SetName("SmartDealTriggeredDlg");
  SetCaption("下单精灵");
  SetFormStyle(fsStayOnTop);
  // Its 下单 is the default button: a Return typed for another window must never press it.
  SetWaitsForAClick(true);
  SetUpDialogFrame(*this);
  SetClientWidth(kTriggeredClientWidth);
  SetClientHeight(kTriggeredClientHeight);
  BuildControls();
  OnClose = Handler(this, &TSmartDealTriggeredDlg::FormClose);
  FillTriggeredGrid();
}

TSmartDealTriggeredDlg::~TSmartDealTriggeredDlg() { *alive_ = false; }

void TSmartDealTriggeredDlg::BuildControls() {
  Label1 = PlaceControl<TLabel>(this, this, "Label1", kMargin, 10, kTriggeredClientWidth - 2 * kMargin, 16);
  Label1->SetCaption("下列条件已触发，用鼠标左键双击其中的条目（或点击\"下单\"按钮）即可完成下单。");
  Label2 = PlaceControl<TLabel>(this, this, "Label2", kMargin, 28, kTriggeredClientWidth - 2 * kMargin, 16);
  Label2->SetCaption("提示: 下单程序必须预先启动。");

  StringGrid1 = PlaceControl<TXPStringGrid>(this, this, "StringGrid1", kMargin, kTriggeredGridTop, kTriggeredClientWidth - 2 * kMargin,
                                            kTriggeredGridHeight);
  StringGrid1->SetColCount(kDealGridColumns);
  StringGrid1->SetRowCount(2);
  StringGrid1->SetFixedCols(0);
  StringGrid1->SetFixedRows(1);
  StringGrid1->SetOptions(StringGrid1->Options() | goRowSelect);
  for (int c = 0; c < kDealGridColumns; ++c) StringGrid1->SetCells(c, 0, kDealGridHeaders[c]);
  LayOutDealGrid(StringGrid1);
  StringGrid1->OnDblClick = Handler(this, &TSmartDealTriggeredDlg::StringGrid1DblClick);

  const int buttonTop = kTriggeredGridTop + kTriggeredGridHeight + 12;
  auto button = [this, buttonTop](const char* name, const char* caption, int slot,
                                  void (TSmartDealTriggeredDlg::*click)(TObject*)) {
    const int left = kTriggeredClientWidth - kMargin - (3 - slot) * kButtonWidth - (2 - slot) * kButtonGap;
    auto* b = PlaceControl<TButton>(this, this, name, left, buttonTop, kButtonWidth, kButtonHeight);
    b->SetCaption(caption);
    b->OnClick = Handler(this, click);
    return b;
  };
  Button1 = button("Button1", "下单", 0, &TSmartDealTriggeredDlg::Button1Click);
  Button1->SetDefault(true);
  Button2 = button("Button2", "删除", 1, &TSmartDealTriggeredDlg::Button2Click);
  Button3 = button("Button3", "关闭", 2, &TSmartDealTriggeredDlg::Button3Click);
  Button3->SetCancel(true);

  // The class library's default: 1000 ms, enabled; it runs while the dialog is hidden.
  Timer1 = new TTimer(this);
  Timer1->SetName("Timer1");
  Timer1->OnTimer = Handler(this, &TSmartDealTriggeredDlg::Timer1Timer);
  Timer1->UpdateTimer();
}

std::vector<TSmartDealTriggeredDlg::Listed> TSmartDealTriggeredDlg::ListedEntries() {
  std::vector<Listed> listed;
  if (Alarm == nullptr) return listed;
  for (int i = 0; i < Alarm->deals.GetSize(); ++i) {
    const DealData& deal = Alarm->deals[i];
    if (IsListed(deal)) listed.push_back({deal.entryId, i, deal.state, deal.lots1, deal.lots2});
  }
  return listed;
}

void TSmartDealTriggeredDlg::FillTriggeredGrid() {
  const std::uint32_t selected = SelectedEntryId();
  listedShown_ = ListedEntries();
  rowIds_.clear();
  StringGrid1->SetRowCount(1 + std::max<int>(1, static_cast<int>(listedShown_.size())));
  for (int c = 0; c < kDealGridColumns; ++c) StringGrid1->SetCells(c, 1, "");
  int selectRow = 1;
  // Each condition shows whole, as the order wizard lists it: the column takes the width of the
  // widest listed, the order column beside it giving up what its texts leave spare.
  std::vector<std::array<std::string, kDealGridColumns>> rows;
  std::vector<std::string> conditions, orders;
  for (const Listed& entry : listedShown_) {
    rows.push_back(DealRowTexts(Alarm->deals[entry.index]));
    conditions.push_back(rows.back()[2]);
    orders.push_back(rows.back()[4]);
  }
  LayOutDealGrid(StringGrid1);
  WidenDealConditionColumn(StringGrid1, conditions, orders);
  for (std::size_t i = 0; i < listedShown_.size(); ++i) {
    const Listed& entry = listedShown_[i];
    const int row = static_cast<int>(rowIds_.size()) + 1;
    std::array<std::string, kDealGridColumns> cells = rows[i];
    cells[0] = std::to_string(entry.index + 1);
    SetDealGridRow(StringGrid1, row, Alarm->deals[entry.index], cells);
    rowIds_.push_back(entry.id);
    if (entry.id == selected && selected != 0) selectRow = row;
  }
  StringGrid1->SetFixedRows(1);
  StringGrid1->SetRow(selectRow);
  // The blank row of an empty list is no entry: it is not shown as selected.
  StringGrid1->SetCurrentShown(!listedShown_.empty());
  StringGrid1->Invalidate();
}

std::uint32_t TSmartDealTriggeredDlg::RowEntryId(int row) const {
  if (row < 1 || row > static_cast<int>(rowIds_.size())) return 0;
  return rowIds_[static_cast<std::size_t>(row - 1)];
}

std::uint32_t TSmartDealTriggeredDlg::SelectedEntryId() const {
  if (StringGrid1 == nullptr || StringGrid1->RowCount() < 2) return 0;
  return RowEntryId(StringGrid1->Row());
}

void TSmartDealTriggeredDlg::PlaceTriggeredOrder() {
  if (PlacementRunning()) return;
  const std::uint32_t id = SelectedEntryId();
  if (id == 0 || Alarm == nullptr) return;
  const std::shared_ptr<bool> alive = alive_;
  if (RefusedWhileHeld(Handle(), id)) {
    if (*alive) FillTriggeredGrid();
    return;
  }
  const int index = Alarm->FindDeal(id);
  bool placed = false;
  // The entry went (a last batch, the wizard, a delete) or changed state since the refill: the
  // row is stale, and only the refill below happens.
  if (index >= 0) {
    const int state = Alarm->deals[index].state;
    if (state == kDealTriggered) {
      PlaceDeal(id);
      placed = true;
    } else if (state == kDealHandingOff) {
      // It may have reached the trading program already: only the user can say it did not.
      const int answer =
          MessageBoxA(Handle(), kPlaceAgainQuestion, "下单精灵", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TOPMOST);
      if (!*alive) return;
      if (answer == IDYES) {
        PlaceDeal(id);
        placed = true;
      }
    }
  }
  // The engine may have refilled the grid meanwhile; refilling again is harmless.
  if (!*alive) return;
  FillTriggeredGrid();
  // The last listed order went out: nothing is left to place here, and an empty dialog staying
  // on top would only hide what lies under it. An order that did not go out stays listed (the
  // hand-off said why), and so does the dialog.
  if (placed && listedShown_.empty()) Hide();
}

void TSmartDealTriggeredDlg::StringGrid1DblClick(TObject*) { PlaceTriggeredOrder(); }

void TSmartDealTriggeredDlg::Button1Click(TObject*) { PlaceTriggeredOrder(); }

void TSmartDealTriggeredDlg::Button2Click(TObject*) {
  if (PlacementRunning()) return;
  const std::uint32_t id = SelectedEntryId();
  if (id == 0) return;
  const std::shared_ptr<bool> alive = alive_;
  if (!RefusedWhileHeld(Handle(), id)) DeleteDeal(id);   // a failed save shows a box
  if (*alive) FillTriggeredGrid();
}

void TSmartDealTriggeredDlg::Button3Click(TObject*) { Hide(); }

void TSmartDealTriggeredDlg::FormClose(TObject*, TCloseAction& action) { action = caHide; }

void TSmartDealTriggeredDlg::Timer1Timer(TObject*) {
  if (PlacementRunning()) return;
  const std::shared_ptr<bool> alive = alive_;
  SendDueBatches(GetTickCount());
  if (*alive && ListedEntries() != listedShown_) FillTriggeredGrid();
}

::TSmartDealTriggeredDlg* NewTriggeredOrderDialog(TComponent* owner) { return NewForm<TSmartDealTriggeredDlg>(owner); }

}  // namespace zuvo::trading
