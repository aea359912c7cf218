// The quote list's model, independent of any window: the rows of the shown block, the block tabs,
// hidden codes, the column layout of the shown block's scheme, local and server-side sorting and
// the placement of the current row. The grid's scroll state lives in a plain GridState that the
// view mirrors to its draw grid, so every rule here runs without a window. UI thread only.
//
// Rows are copies of the shown block's members (change tick and flags 0). Grid row 0 is the
// header; data row i is grid row i + 1; the grid always has at least two rows.
#pragma once

#include "shell/ViewHelpers.h"
#include "shell/ViewTypes.h"
#include "views/ColumnSchemes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class TWinControl;

namespace zuvo::views {

constexpr int kReportRows = 7168;
constexpr int kSortListLimit = 256;   // instruments a listed server sort may name

struct GridState {
  int rowCount = 2;
  int colCount = 0;
  int fixedRows = 1;
  int fixedCols = 0;
  int row = 1;            // current row
  int col = 0;            // current column
  int topRow = 1;
  int leftCol = 0;
  int visibleRows = 20;   // data rows that fit
  int defaultRowHeight = 20;
  std::vector<int> colWidths;
};

// The server-side sort request. The list (null when sorting a whole block) is copied by the
// call; the caller owns nothing of the request afterwards.
class IServerSortClient {
 public:
  virtual ~IServerSortClient() = default;
  virtual bool Connected() const = 0;
  virtual void RequestServerSort(std::uint32_t sequence, int column, std::uint32_t countOrBlock, const STKMS* keys,
                                 std::uint32_t requester, int form) = 0;
};
// The process-wide request client behind the interface (not connected while it is null).
IServerSortClient& DefaultServerSortClient();

// The first row r (1-based grid row) of n rows shown V at a time puts about a third of a page
// down: 1 when everything fits; never below 1 nor past the last page.
int TopRowForRow(int r, int n, int visible);

// The tab text of a block: its name without a trailing "市场".
std::string BlockTabText(const BlockRecord* block);

class ReportModel {
 public:
  // Steps of construction that need no window: the attributes from `source` (else the
  // defaults), overridden by the view data's tabs and columns (counts clamped to 0..64), the
  // current block made to hold the current instrument, the column schemes loaded.
  // `attrStorage` (the view's own record) holds the attributes when given, so that the shell
  // reads what the model keeps; else the model holds them.
  ReportModel(const VIEW_ATTR_12* source, const MVCDATA_12* viewData, IServerSortClient* client = nullptr,
              VIEW_ATTR_12* attrStorage = nullptr);
  ~ReportModel();
  ReportModel(const ReportModel&) = delete;
  ReportModel& operator=(const ReportModel&) = delete;

  // What the window supplies: text sizes for the layout, repaint, the owner of dialogs, the
  // request tag. The tag is asked for at every request, never kept: the page gives a view that
  // replaces another in a cell the cell's tag after the view was made, and the answer goes to
  // the cell whose tag the request carried. None: tag 0.
  ColumnMetrics metrics{8, 16, 8, 14, 16, 16};
  std::function<void()> repaint;
  TWinControl* dialogOwner = nullptr;
  std::function<std::uint32_t()> requester;

  // First activation: tabs of the blocks that exist, the current block shown, the current row
  // placed (the saved top row kept when it still shows the row), sorted, resubscribed.
  void InitView();
  // Shows the block of tab `tab`. Nothing but the bookkeeping when the block is gone.
  void TabsChange(int tab);
  void ApplyColumnScheme();
  // The shown block's scheme was edited: its columns are laid out again, while the rows, the
  // selected row and the scroll position stay, unless the scheme now sorts by another column
  // (the rows are sorted again then, as for a new sort).
  void ColumnsEdited();
  void ColumnMoved(int from, int to);

  void N1Click();                     // 添加板块
  void N3Click();                     // 关闭板块
  void RemoveBlockTab(int blockId);
  void AddSelectedToBlock(int blockId);
  void N9Click();                     // 删除 from a user block
  void H1Click();                     // 隐藏
  void W1Click();                     // 取消隐藏

  // Sorts by the sort column: position, name and code here; a column of values at once by the
  // quotes the terminal holds, then by the server's answer to the request made (when
  // connected), which replaces that order. 22, 23 and 30..33 do not sort.
  void SortReport();
  // Reads an answer and orders the rows; false when it could not be read.
  bool ApplyServerSort(const std::string& path);
  // MsgServerSortReady: applies the answer numbered `fileNumber` when `sequence` is the current
  // one; the file is deleted in every case.
  void ServerSortReady(int fileNumber, std::uint32_t sequence);
  // MsgSortReportByColumn.
  void SortByColumn(int column);
  // Header double click on grid column `gridColumn`.
  void HeaderDoubleClick(int gridColumn);

  // ---- for the view's notifications (ReportNotify.cpp) ----
  // Shows the block in a tab: selects its tab when one is open, else appends a tab for it (to
  // the attribute's tabs too) and shows that. False, with nothing changed, when 64 tabs are open.
  // Before the first showing only the attributes change (the last of 64 tabs giving way).
  bool ShowBlockTab(std::uint16_t blockId);
  // The first tab of the block takes the block's current name; that tab's index, -1 when none.
  int RefreshBlockTabText(std::uint16_t blockId);
  // Voids a server sort answer still on its way.
  void AdvanceSortSequence() { ++sortSequence_; }
  // ---- end of notifications ----

  // State.
 private:
  VIEW_ATTR_12 ownAttr_;

 public:
  VIEW_ATTR_12& attr;
  GridState grid;
  int RowCount() const { return rowCount_; }
  const ReportRow* Rows() const { return rows_; }
  const double* Keys() const { return keys_; }
  STKPTR RowInstrument(int index) const;
  // 0-based row of an instrument (market and index; the first such row), -1 when absent. Backed
  // by a map from instrument to row, rebuilt after the rows changed.
  int FindRowOf(STKPTR instrument) const;
  // For code that reorders or edits the rows in place from outside the model.
  void RowsChanged() { rowMapStale_ = true; }
  int TabCount() const { return static_cast<int>(tabIds_.size()); }
  std::uint16_t TabBlock(int tab) const { return tabIds_[static_cast<std::size_t>(tab)]; }
  const std::string& TabText(int tab) const { return tabTexts_[static_cast<std::size_t>(tab)]; }
  int ShownTab() const { return shownTab_; }
  const BlockRecord* ShownBlock() const { return shownBlock_; }
  std::uint32_t SortSequence() const { return sortSequence_; }
  std::uint8_t directionFlag = 1;
  bool resetToTop = false;
  bool initialised = false;

 private:
  void CopyMembers(const BlockRecord* block);
  void RemoveHiddenRows();
  void RemoveRow(int index);
  int FindRow(STKPTR instrument) const { return FindRowOf(instrument); }
  void PlaceCurrentRow(bool useSavedTop);
  // The rows ordered by the column's values in the quotes held (as the cells show them), the
  // current row placed as an answer of the server places it.
  void OrderByHeldQuotes(int column);
  void TakeCurrentInstrument();
  void AppendTab(std::uint16_t blockId);
  void EraseTab(int tab);
  void SyncAttributeTabs();
  void Repaint() { if (repaint) repaint(); }
  void Resubscribe();

  IServerSortClient* client_;
  ReportRow* rows_ = nullptr;
  double* keys_ = nullptr;
  int rowCount_ = 0;
  std::vector<std::uint16_t> tabIds_;
  std::vector<std::string> tabTexts_;
  int shownTab_ = 0;
  const BlockRecord* shownBlock_ = nullptr;
  std::uint32_t sortSequence_ = 0;
  mutable std::unordered_map<std::uint32_t, int> rowMap_;   // (market << 16 | index) -> row
  mutable bool rowMapStale_ = true;
};

}  // namespace zuvo::views
