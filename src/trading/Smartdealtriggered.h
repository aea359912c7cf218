// The triggered conditional-order dialog "下单精灵": the orders whose condition held, for the
// user to place (double click or "下单") or delete; its one-second timer sends due batches.
//
// - One non-modal, top-most instance from the main window's creation to its close: closing it
//   ("关闭", the close box) only hides it, and its timer runs on while it is hidden. Placing the
//   last listed entry hides it too: it comes up again when an order fires.
// - The grid lists the triggered entries (state 1) and the entries handed off without a definite
//   answer (state 3, shown as "下单结果未知，请在交易程序中核对" with their lots), in list order;
//   column 0 shows the entry's list index + 1 as it was at the refill. Each row is bound to its
//   entry's id, so a row whose entry was removed or replaced since the refill places or deletes
//   nothing else: the click only refills the grid.
// - Placing goes through trading/DealPlacement.h by id. A state-3 entry is placed again only
//   after the user answers Yes to "下单结果未知，请先在交易程序中核对。是否重新下单？".
// - An entry the order wizard holds for editing is neither placed nor deleted: the user is told.
// - While a placing runs (its hand-off shows boxes with nested loops) the grid handlers, the
//   buttons and the timer do nothing.
// UI thread only.
#pragma once

#include "shell/Alarms.h"

#include <cstdint>
#include <memory>
#include <vector>

class TButton;
class TLabel;
class TTimer;
class TXPStringGrid;

namespace zuvo::trading {

constexpr const char* kPlaceAgainQuestion = "下单结果未知，请先在交易程序中核对。是否重新下单？";
// An entry the order wizard is editing is neither placed nor deleted.
constexpr const char* kDealHeldText = "此条件单正在修改，请先完成修改。";

class TSmartDealTriggeredDlg final : public ::TSmartDealTriggeredDlg {
 public:
  // Builds the form (602 x 352 client), the header row and the column widths, fills the grid
  // and starts the timer.
  explicit TSmartDealTriggeredDlg(TComponent* owner);
  ~TSmartDealTriggeredDlg() override;

  // Rebuilds the rows from the engine's order list (one empty row when nothing is listed or
  // there is no engine). The row that was selected stays selected when its entry is still
  // listed.
  void FillTriggeredGrid() override;
  // Places the selected row's entry (see above), then refills; hides the dialog when that placed
  // the last listed entry. Nothing for the header, an empty row or while a placing runs.
  void PlaceTriggeredOrder();
  void StringGrid1DblClick(TObject* sender);   // PlaceTriggeredOrder
  void Button1Click(TObject* sender);          // 下单: PlaceTriggeredOrder
  // 删除: removes the selected row's entry (state 1 or 3) without asking, then refills.
  void Button2Click(TObject* sender);
  void Button3Click(TObject* sender);          // 关闭: hides
  void FormClose(TObject* sender, TCloseAction& action);   // hides
  // Sends the batches due now; refills when that changed what the grid lists (a batch that was
  // not sent goes back to the list, one without an answer is listed as unknown).
  void Timer1Timer(TObject* sender);

  // The id of the entry a data row (1..) is bound to; 0 for the header, the empty row or a row
  // outside the grid.
  std::uint32_t RowEntryId(int row) const;

  TLabel* Label1 = nullptr;
  TLabel* Label2 = nullptr;
  TXPStringGrid* StringGrid1 = nullptr;
  TButton* Button1 = nullptr;   // 下单 (default)
  TButton* Button2 = nullptr;   // 删除
  TButton* Button3 = nullptr;   // 关闭 (cancel)
  TTimer* Timer1 = nullptr;

 private:
  void BuildControls();
  // The id of the selected data row's entry, 0 when none.
  std::uint32_t SelectedEntryId() const;
  // What a row shows of its entry, to tell whether a refill would change the grid.
  struct Listed {
    std::uint32_t id;
    int index;
    int state;
    int lots1;
    int lots2;
    bool operator==(const Listed&) const = default;
  };
  // The entries the grid would list now, in order.
  static std::vector<Listed> ListedEntries();

  // False once the dialog is freed: a hand-off's boxes run nested loops in which the main
  // window may close and free it, so handlers check it after every such call.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::vector<std::uint32_t> rowIds_;   // data row r holds the entry rowIds_[r - 1]
  std::vector<Listed> listedShown_;     // ListedEntries() at the last refill
};

// The shell's maker of the dialog (registered by RegisterTrading).
::TSmartDealTriggeredDlg* NewTriggeredOrderDialog(TComponent* owner);

}  // namespace zuvo::trading
