#include "views/ReportModel.h"

#include "core/GuardedAlloc.h"
#include "data/BlockGroup.h"
#include "data/MarketData.h"
#include "net/DispatchInfo.h"
#include "net/NormalClnt.h"
#include "net/RequestQueue.h"
#include "platform/kernel/Files.h"
#include "platform/windows/WinUser.h"
#include "shell/ModalDialog.h"
#include "shell/ShellDialogs.h"
#include "shell/ShellHost.h"
#include "shell/ViewHelpers.h"
#include "views/HiddenCodes.h"
#include "views/ServerSortFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zuvo::views {
namespace {

constexpr const char* kTabLimitText = "最多只能同时显示 64 个板块。要添加板块，请先移除一些不使用的板块。  ";
constexpr const char* kTabLimitCaption = "提示";
constexpr std::size_t kMarketSuffixBytes = 4;   // "市场"

class NormalClntSortClient final : public IServerSortClient {
 public:
  bool Connected() const override { return NormalClnt != nullptr; }
  void RequestServerSort(std::uint32_t sequence, int column, std::uint32_t countOrBlock, const STKMS* keys,
                         std::uint32_t requester, int form) override {
    if (NormalClnt == nullptr) return;
    STKMS* copy = nullptr;
    if (keys != nullptr) {
      // The queue owns the list it is handed; the caller keeps its own.
      copy = static_cast<STKMS*>(GuardedAlloc(static_cast<std::uint32_t>(sizeof(STKMS) * std::max(1u, countOrBlock))));
      if (copy == nullptr) return;
      std::memcpy(copy, keys, sizeof(STKMS) * countOrBlock);
    }
    NormalClnt->RequestServerSort(sequence, column, countOrBlock, copy, requester, form);
  }
};

bool IsSystemBlock(const BlockRecord* block) { return block != nullptr && block->kind <= kBlockPreset; }
bool IsNotSortable(int column) { return column == 22 || column == 23 || (column >= 30 && column <= 33); }

}  // namespace

IServerSortClient& DefaultServerSortClient() {
  static NormalClntSortClient client;
  return client;
}

int TopRowForRow(int r, int n, int visible) {
  if (visible >= n) return 1;
  int top = r - visible / 3;
  if (top < 1) top = 1;
  else if (n < visible + top) top = n - visible + 1;
  return top;
}

std::string BlockTabText(const BlockRecord* block) {
  if (block == nullptr) return {};
  std::string name(block->name, strnlen(block->name, sizeof block->name));
  static const std::string suffix = "市场";
  if (name.size() >= kMarketSuffixBytes && name.compare(name.size() - kMarketSuffixBytes, kMarketSuffixBytes, suffix) == 0)
    name.resize(name.size() - kMarketSuffixBytes);
  return name;
}

ReportModel::ReportModel(const VIEW_ATTR_12* source, const MVCDATA_12* viewData, IServerSortClient* client,
                         VIEW_ATTR_12* attrStorage)
    : attr(attrStorage != nullptr ? *attrStorage : ownAttr_),
      client_(client != nullptr ? client : &DefaultServerSortClient()) {
  if (source != nullptr) {
    std::memcpy(static_cast<void*>(&attr), source, sizeof attr);
    attr.instrument = source->instrument;   // the copy derives the category again
    attr.kind = VIEW_REPORT;                 // the source may be another view's record
  } else {
    DefaultViewAttr(VIEW_REPORT, &attr);
  }
  if (viewData != nullptr) {
    // Counts from a page file are clamped before anything is indexed with them.
    const std::uint32_t tabs = std::min<std::uint32_t>(viewData->blockTabCount, kMaxBlockTabs);
    if (tabs > 0) {
      attr.blockTabCount = tabs;
      bool holdsCurrent = false;
      for (std::uint32_t t = 0; t < tabs; ++t) {
        attr.blockTabs[t] = static_cast<std::uint16_t>(viewData->blockTabs[t]);
        holdsCurrent = holdsCurrent || attr.blockTabs[t] == viewData->currentBlock;
      }
      attr.currentBlock = holdsCurrent ? viewData->currentBlock : attr.blockTabs[0];
    }
    const std::uint32_t columns = std::min<std::uint32_t>(viewData->columnCount, kMaxColumns);
    if (columns > 0) {
      attr.columnCount = columns;
      std::memcpy(attr.columnIds, viewData->columnIds, columns);
      attr.sortColumn = viewData->sortColumn;
      attr.fixedColumns = std::clamp<std::int32_t>(viewData->fixedColumns, 0, static_cast<std::int32_t>(columns) - 1);
    }
  }
  attr.blockTabCount = std::min<std::uint32_t>(attr.blockTabCount, kMaxBlockTabs);
  attr.columnCount = std::min<std::uint32_t>(attr.columnCount, kMaxColumns);

  // The current block must hold the current instrument: another tab's block that does, else a
  // tab for the instrument's market.
  if (GetInstrumentRecord(attr.instrument) != nullptr) {
    auto holds = [&](std::uint32_t blockId) {
      const BlockRecord* block = FindBlockById(static_cast<std::uint16_t>(blockId));
      if (block == nullptr || block->members == nullptr) return false;
      for (int m = 0; m < block->memberCount; ++m)
        if (block->members[m].market == attr.instrument.market && block->members[m].index == attr.instrument.index)
          return true;
      return false;
    };
    if (!holds(attr.currentBlock)) {
      bool found = false;
      for (std::uint32_t t = 0; t < attr.blockTabCount && !found; ++t) {
        if (holds(attr.blockTabs[t])) {
          attr.currentBlock = attr.blockTabs[t];
          found = true;
        }
      }
      if (!found) {
        const std::uint32_t tab = std::min<std::uint32_t>(attr.blockTabCount, kMaxBlockTabs - 1);
        attr.blockTabs[tab] = attr.instrument.market;
        attr.blockTabCount = tab + 1;
        attr.currentBlock = attr.instrument.market;
      }
    }
  }

  LoadTableDefs(viewData);
  rows_ = static_cast<ReportRow*>(GuardedAlloc(sizeof(ReportRow) * kReportRows));
  keys_ = static_cast<double*>(GuardedAlloc(sizeof(double) * kReportRows));
  if (rows_ == nullptr || keys_ == nullptr) {
    // Without both buffers the list behaves as one of an empty block.
    GuardedFree(rows_);
    GuardedFree(keys_);
    rows_ = nullptr;
    keys_ = nullptr;
  }
  grid.colCount = static_cast<int>(attr.columnCount);
  grid.fixedCols = attr.fixedColumns;
}

ReportModel::~ReportModel() {
  GuardedFree(rows_);
  GuardedFree(keys_);
}

STKPTR ReportModel::RowInstrument(int index) const {
  if (index < 0 || index >= rowCount_) return STKPTR();
  return rows_[index].Instrument();
}

void ReportModel::Resubscribe() {
  if (IShellHost* host = ShellHost()) host->PostResubscribe();
}

void ReportModel::AppendTab(std::uint16_t blockId) {
  tabIds_.push_back(blockId);
  tabTexts_.push_back(BlockTabText(FindBlockById(blockId)));
}

void ReportModel::EraseTab(int tab) {
  tabIds_.erase(tabIds_.begin() + tab);
  tabTexts_.erase(tabTexts_.begin() + tab);
  SyncAttributeTabs();
}

void ReportModel::SyncAttributeTabs() {
  attr.blockTabCount = static_cast<std::uint32_t>(tabIds_.size());
  std::fill(std::begin(attr.blockTabs), std::end(attr.blockTabs), 0);
  std::copy(tabIds_.begin(), tabIds_.end(), attr.blockTabs);
}

void ReportModel::InitView() {
  initialised = true;
  tabIds_.clear();
  tabTexts_.clear();
  for (std::uint32_t t = 0; t < std::min<std::uint32_t>(attr.blockTabCount, kMaxBlockTabs); ++t)
    if (FindBlockById(attr.blockTabs[t]) != nullptr) AppendTab(attr.blockTabs[t]);
  const std::uint32_t savedSort = attr.sortColumn;
  SyncAttributeTabs();
  grid.colCount = static_cast<int>(attr.columnCount);
  grid.fixedCols = attr.fixedColumns;
  const auto current = std::find(tabIds_.begin(), tabIds_.end(), attr.currentBlock);
  // The first showing sorts once, below, not in TabsChange.
  initialised = false;
  if (current != tabIds_.end()) TabsChange(static_cast<int>(current - tabIds_.begin()));
  else if (!tabIds_.empty()) TabsChange(0);
  initialised = true;
  ApplyColumnScheme();
  if (savedSort != 0 && std::find(attr.columnIds, attr.columnIds + attr.columnCount, savedSort) != attr.columnIds + attr.columnCount)
    attr.sortColumn = savedSort;
  const int index = FindRow(attr.instrument);
  if (index >= 0) {
    const int r = index + 1;
    int top = TopRowForRow(r, rowCount_, grid.visibleRows);
    if (attr.topRowOrN >= std::max(1, r - grid.visibleRows) && attr.topRowOrN <= top) top = attr.topRowOrN;
    grid.topRow = top;
    grid.row = r;
  } else {
    grid.row = grid.topRow = grid.fixedRows;
  }
  TakeCurrentInstrument();
  ++sortSequence_;
  SortReport();
  Repaint();
  Resubscribe();
}

void ReportModel::CopyMembers(const BlockRecord* block) {
  rowMapStale_ = true;
  rowCount_ = 0;
  if (rows_ == nullptr || block == nullptr || block->members == nullptr) return;
  rowCount_ = std::clamp<int>(block->memberCount, 0, kReportRows);
  for (int i = 0; i < rowCount_; ++i) {
    std::memcpy(&rows_[i], &block->members[i], sizeof(ReportRow));
    rows_[i].changeTick = 0;
    rows_[i].changeFlags = 0;
  }
}

void ReportModel::RemoveRow(int index) {
  if (index < 0 || index >= rowCount_) return;
  rowMapStale_ = true;
  std::memmove(rows_ + index, rows_ + index + 1, sizeof(ReportRow) * (rowCount_ - index - 1));
  std::memmove(keys_ + index, keys_ + index + 1, sizeof(double) * (rowCount_ - index - 1));
  --rowCount_;
}

void ReportModel::RemoveHiddenRows() {
  if (!IsSystemBlock(shownBlock_)) return;
  // The list is parsed once for all rows.
  const HiddenCodeSet hidden(ReadHiddenCodes(shownBlock_->name));
  if (hidden.empty()) return;
  for (int i = rowCount_ - 1; i >= 0; --i) {
    const InstrumentRecord* record = GetInstrumentRecord(rows_[i].Instrument());
    if (record != nullptr && hidden.Contains(record->code)) RemoveRow(i);
  }
}

namespace {
std::uint32_t RowKey(std::uint8_t market, std::uint16_t index) {
  return static_cast<std::uint32_t>(market) << 16 | index;
}
}  // namespace

int ReportModel::FindRowOf(STKPTR instrument) const {
  if (rowMapStale_) {
    rowMap_.clear();
    rowMap_.reserve(static_cast<std::size_t>(rowCount_));
    // The first row of an instrument wins, as a walk from the top would find it.
    for (int i = 0; i < rowCount_; ++i) rowMap_.emplace(RowKey(rows_[i].market, rows_[i].index), i);
    rowMapStale_ = false;
  }
  const auto found = rowMap_.find(RowKey(instrument.market, instrument.index));
  return found != rowMap_.end() ? found->second : -1;
}

void ReportModel::TakeCurrentInstrument() {
  const int index = grid.row - grid.fixedRows;
  if (index >= 0 && index < rowCount_) attr.instrument = rows_[index].Instrument();
}

void ReportModel::ApplyColumnScheme() {
  const int s = SchemeForBlock(shownBlock_);
  const ColumnSchemeTable& t = TableDefs();
  const int count = std::clamp(t.Count[s], 0, kSchemeColumns);
  attr.columnCount = static_cast<std::uint32_t>(count);
  grid.colCount = count;
  grid.colWidths.assign(static_cast<std::size_t>(count), 0);
  for (int i = 0; i < count; ++i) {
    attr.columnIds[i] = static_cast<std::uint8_t>(t.Id[s][i] & 0xFF);
    grid.colWidths[static_cast<std::size_t>(i)] = ColumnPixelWidth(s, attr.columnIds[i], t.ColWidth[s][i], metrics);
  }
  attr.sortColumn = static_cast<std::uint32_t>(std::max(0, t.SortCol[s]));
  attr.fixedColumns = std::clamp(t.FixedCol[s], 0, std::max(0, count - 1));
  grid.fixedCols = attr.fixedColumns;
  grid.defaultRowHeight = SchemeRowHeight(metrics);
}

void ReportModel::ColumnsEdited() {
  if (shownBlock_ == nullptr) return;
  const std::uint32_t sortedBy = attr.sortColumn;
  ApplyColumnScheme();
  // The current and the first scrolled column stay inside the columns the scheme has now.
  const int lastColumn = std::max(grid.fixedCols, grid.colCount - 1);
  grid.col = std::clamp(grid.col, grid.fixedCols, lastColumn);
  grid.leftCol = std::clamp(grid.leftCol, grid.fixedCols, lastColumn);
  if (attr.sortColumn != sortedBy) {
    ++sortSequence_;
    SortReport();
  }
  Repaint();
}

void ReportModel::ColumnMoved(int from, int to) {
  const int count = static_cast<int>(attr.columnCount);
  if (from < 0 || from >= count || to < 0 || to >= count || from == to) return;
  MoveSchemeColumn(SchemeForBlock(shownBlock_), from, to);
  const std::uint8_t moved = attr.columnIds[from];
  if (from < to) std::memmove(attr.columnIds + from, attr.columnIds + from + 1, static_cast<std::size_t>(to - from));
  else std::memmove(attr.columnIds + to + 1, attr.columnIds + to, static_cast<std::size_t>(from - to));
  attr.columnIds[to] = moved;
  if (static_cast<std::size_t>(std::max(from, to)) < grid.colWidths.size()) {
    const int width = grid.colWidths[static_cast<std::size_t>(from)];
    grid.colWidths.erase(grid.colWidths.begin() + from);
    grid.colWidths.insert(grid.colWidths.begin() + to, width);
  }
  Repaint();
}

void ReportModel::TabsChange(int tab) {
  if (tab < 0 || tab >= TabCount()) return;
  ++sortSequence_;
  shownTab_ = tab;
  attr.currentBlock = tabIds_[static_cast<std::size_t>(tab)];
  const BlockRecord* block = FindBlockById(tabIds_[static_cast<std::size_t>(tab)]);
  if (block == nullptr || block->members == nullptr) return;
  shownBlock_ = block;
  ApplyColumnScheme();
  CopyMembers(block);
  RemoveHiddenRows();
  const int index = std::max(0, FindRow(attr.instrument));
  grid.rowCount = std::max(2, rowCount_ + 1);
  grid.col = grid.fixedCols;
  grid.row = grid.fixedRows + index;
  if (rowCount_ > grid.visibleRows) {
    grid.topRow = std::max(grid.fixedRows, grid.row - grid.visibleRows / 3);
    if (rowCount_ < grid.visibleRows + grid.topRow) grid.topRow = rowCount_ + grid.fixedRows - grid.visibleRows;
  } else {
    grid.topRow = grid.fixedRows;
  }
  TakeCurrentInstrument();
  if (initialised) {
    SortReport();
    Resubscribe();
  }
  Repaint();
}

void ReportModel::PlaceCurrentRow(bool useSavedTop) {
  const int index = FindRow(attr.instrument);
  if (index < 0) {
    grid.row = grid.topRow = 1;
    return;
  }
  const int r = index + 1;
  int top = TopRowForRow(r, rowCount_, grid.visibleRows);
  if (useSavedTop && attr.topRowOrN >= std::max(1, r - grid.visibleRows) && attr.topRowOrN <= top) top = attr.topRowOrN;
  grid.topRow = top;
  grid.row = r;
}

void ReportModel::SortReport() {
  const int column = static_cast<int>(attr.sortColumn);
  if (column == 0 || column == 1 || column == 9) {
    // An empty list keeps its instrument: there is no row to take one from.
    if (rowCount_ == 0) return;
    if (column == 0) CocktailSortByKey(nullptr, rows_, rowCount_, directionFlag);
    else if (column == 1) CocktailSortByName(nullptr, rows_, rowCount_, directionFlag);
    else CocktailSortByInstrument(nullptr, rows_, rowCount_, directionFlag);
    rowMapStale_ = true;
    if (resetToTop) {
      grid.row = grid.topRow = 1;
      if (column == 0 || TabCount() > 0) resetToTop = false;
    } else {
      PlaceCurrentRow(column == 0);
    }
    TakeCurrentInstrument();
    return;
  }
  if (IsNotSortable(column)) return;
  // The header names the column at once, and the server's order comes a round trip later (on a
  // busy connection, seconds later): until then the rows stand in that order as the quotes the
  // terminal holds give it.
  OrderByHeldQuotes(column);
  if (!client_->Connected() || shownBlock_ == nullptr || shownBlock_->memberCount <= 0 || shownBlock_->members == nullptr) {
    // No answer will come to go to the top: the rows went there already.
    resetToTop = false;
    return;
  }
  // Every request gets a new number, so that an older answer is never applied.
  ++sortSequence_;
  const std::uint32_t tag = requester ? requester() : 0;
  if (shownBlock_->kind == kBlockPerMarket || shownBlock_->kind == kBlockPerCategory) {
    client_->RequestServerSort(sortSequence_, column, shownBlock_->id, nullptr, tag, 0);
    return;
  }
  const int listed = std::min<int>(shownBlock_->memberCount, kSortListLimit);
  std::vector<STKMS> keys(static_cast<std::size_t>(listed));
  for (int i = 0; i < listed; ++i) keys[static_cast<std::size_t>(i)] = STKMS{shownBlock_->members[i].market, shownBlock_->members[i].index};
  client_->RequestServerSort(sortSequence_, column, static_cast<std::uint32_t>(listed), keys.data(), tag, 0);
}

void ReportModel::OrderByHeldQuotes(int column) {
  if (rowCount_ < 1 || rows_ == nullptr || keys_ == nullptr) return;
  // A row without a value goes where the server's answer puts a row it has no record for.
  const double missing = SortPlaceholder(directionFlag);
  for (int i = 0; i < rowCount_; ++i) {
    double value = 0;
    keys_[i] = GetQuoteField(rows_[i].Instrument(), column, value) && std::isfinite(value) ? value : missing;
  }
  CocktailSortByValue(nullptr, rows_, keys_, rowCount_, directionFlag);
  rowMapStale_ = true;
  // A sort that asked for the top shows it now (its answer does again); another keeps the
  // current row.
  if (resetToTop) grid.row = grid.topRow = 1;
  else PlaceCurrentRow(false);
  TakeCurrentInstrument();
}

bool ReportModel::ApplyServerSort(const std::string& path) {
  if (shownBlock_ == nullptr || shownBlock_->members == nullptr || shownBlock_->memberCount <= 0 || rows_ == nullptr)
    return false;
  const int kind = static_cast<int>(attr.sortColumn);
  if (!SortKindUsesFile(kind)) return false;
  std::vector<SortRecord> records;
  if (!ReadServerSortFile(path, kind, records)) return false;
  CopyMembers(shownBlock_);
  std::vector<STKPTR> instruments(static_cast<std::size_t>(rowCount_));
  for (int i = 0; i < rowCount_; ++i) instruments[static_cast<std::size_t>(i)] = rows_[i].Instrument();
  ComputeSortKeys(kind, records, instruments.data(), rowCount_, directionFlag, keys_);
  ShellSortRows(nullptr, rows_, keys_, rowCount_, directionFlag);
  rowMapStale_ = true;
  RemoveHiddenRows();
  grid.rowCount = std::max(2, rowCount_ + 1);
  // A sort that asked for the top showed the top at once, in the order of the quotes held. The
  // answer shows the top again unless the trader has left it since (Ctrl+End while the answer
  // was on its way): then it keeps the trader's row, as any later sort does.
  if (!(resetToTop && grid.row == 1 && grid.topRow == 1)) PlaceCurrentRow(false);
  resetToTop = false;
  TakeCurrentInstrument();
  Repaint();
  Resubscribe();
  return true;
}

void ReportModel::ServerSortReady(int fileNumber, std::uint32_t sequence) {
  const std::string path = zuvo::net::DispatchTempFolder() + std::to_string(fileNumber & 0xFFFF) + ".tmp";
  if (sequence == sortSequence_) ApplyServerSort(path);
  // Read or not, an answer is never left behind in the temporary folder.
  DeleteFileA(path.c_str());
}

void ReportModel::SortByColumn(int column) {
  resetToTop = true;
  directionFlag = 1;
  attr.sortColumn = static_cast<std::uint32_t>(column);
  ++sortSequence_;
  SortReport();
}

void ReportModel::HeaderDoubleClick(int gridColumn) {
  if (gridColumn < 0 || gridColumn >= static_cast<int>(attr.columnCount)) return;
  const int id = attr.columnIds[gridColumn];
  if (id >= 30) return;
  resetToTop = true;
  if (static_cast<std::uint32_t>(id) == attr.sortColumn) directionFlag = directionFlag != 0 ? 0 : 1;
  else attr.sortColumn = static_cast<std::uint32_t>(id);
  ++sortSequence_;
  SortReport();
  if (id == 0 || id == 1 || id == 9 || !client_->Connected()) Repaint();
}

void ReportModel::N1Click() {
  if (TabCount() >= kMaxBlockTabs) {
    IShellHost* host = ShellHost();
    MessageBoxA(host != nullptr ? host->MainWindowHandle() : nullptr, kTabLimitText, kTabLimitCaption, MB_OK | MB_ICONINFORMATION);
    return;
  }
  BlockChooserRequest request;
  request.lowestKind = 0;
  request.highestKind = 3;
  request.hideNewAndModify = false;
  std::optional<std::uint16_t> chosen;
  {
    ModalDialogScope modal;
    chosen = ShellDialogs().ChooseBlock(dialogOwner, request);
  }
  if (!chosen || FindBlockById(*chosen) == nullptr) return;
  const auto existing = std::find(tabIds_.begin(), tabIds_.end(), *chosen);
  if (existing != tabIds_.end()) {
    TabsChange(static_cast<int>(existing - tabIds_.begin()));
    return;
  }
  AppendTab(*chosen);
  SyncAttributeTabs();
  TabsChange(TabCount() - 1);
}

void ReportModel::N3Click() {
  if (TabCount() < 2) return;
  const int closed = shownTab_;
  EraseTab(closed);
  TabsChange(closed == 0 ? 0 : closed - 1);
}

void ReportModel::RemoveBlockTab(int blockId) {
  const auto found = std::find(tabIds_.begin(), tabIds_.end(), static_cast<std::uint16_t>(blockId));
  if (found == tabIds_.end()) return;
  const int tab = static_cast<int>(found - tabIds_.begin());
  if (static_cast<std::uint32_t>(blockId) != attr.currentBlock) {
    EraseTab(tab);
    if (tab < shownTab_) --shownTab_;
    return;
  }
  if (TabCount() > 1) {
    N3Click();
    return;
  }
  // The only tab: the first SysBlocks block, else the first market's block; with neither the
  // list shows no tab rather than a block that does not exist.
  const BlockRecord* replacement = FindFirstSysBlock();
  if (replacement == nullptr || replacement->id == static_cast<std::uint16_t>(blockId)) {
    std::uint16_t ids[1];
    replacement = ListBlocksOfKinds(kBlockPerMarket, kBlockPerMarket, ids, 1) == 1 ? FindBlockById(ids[0]) : nullptr;
  }
  tabIds_.clear();
  tabTexts_.clear();
  shownBlock_ = nullptr;
  if (replacement == nullptr || replacement->id == static_cast<std::uint16_t>(blockId)) {
    rowCount_ = 0;
    rowMapStale_ = true;
    grid.rowCount = 2;
    grid.row = grid.topRow = 1;
    SyncAttributeTabs();
    Repaint();
    return;
  }
  AppendTab(replacement->id);
  SyncAttributeTabs();
  TabsChange(0);
}

void ReportModel::AddSelectedToBlock(int blockId) {
  const int index = grid.row - grid.fixedRows;
  if (index < 0 || index >= rowCount_) return;
  const BlockRecord* block = FindBlockById(static_cast<std::uint16_t>(blockId));
  if (block == nullptr || block->members == nullptr) return;
  const STKPTR instrument = rows_[index].Instrument();
  AddMemberAndSave(static_cast<std::uint16_t>(blockId), instrument);
  if (IShellHost* host = ShellHost()) host->NotifyViews(VN_BLOCKCHANGED, instrument, blockId, 0);
}

void ReportModel::N9Click() {
  BlockRecord* block = FindBlockById(static_cast<std::uint16_t>(attr.currentBlock));
  if (block == nullptr || block->kind != kBlockUser || block->members == nullptr || block != shownBlock_) return;
  const int i = grid.row - grid.fixedRows;
  if (i < 0 || i >= rowCount_ || i >= block->memberCount) return;
  // The member of the row's instrument, wherever the current sort put the row.
  const ReportRow& row = rows_[i];
  int member = -1;
  for (int m = 0; m < block->memberCount && member < 0; ++m)
    if (block->members[m].market == row.market && block->members[m].index == row.index) member = m;
  if (member < 0) return;
  const int n = block->memberCount - 1;
  std::memmove(block->members + member, block->members + member + 1, sizeof(BlockMember) * (n - member));
  for (int m = 0; m < n; ++m) block->members[m].position = static_cast<std::uint16_t>(m);
  block->memberCount = static_cast<std::uint16_t>(n);
  SaveUserBlocksOrTell(nullptr);
  TabsChange(shownTab_);
  if (rowCount_ > 0) {
    grid.row = std::max(std::min(n, i) - 1, 0) + grid.fixedRows;
    TakeCurrentInstrument();
  }
}

void ReportModel::H1Click() {
  if (!IsSystemBlock(shownBlock_)) return;
  const int index = grid.row - grid.fixedRows;
  if (index < 0 || index >= rowCount_) return;
  const InstrumentRecord* record = GetInstrumentRecord(rows_[index].Instrument());
  // A list that is full keeps what it holds; the row still goes from the view.
  if (record != nullptr) HideCode(shownBlock_->name, record->code);
  RemoveRow(index);
  grid.rowCount = std::max(2, rowCount_ + 1);
  grid.row = std::min(grid.row, grid.rowCount - 1);
  TakeCurrentInstrument();
  Repaint();
}

void ReportModel::W1Click() {
  if (!IsSystemBlock(shownBlock_)) return;
  ClearHiddenCodes(shownBlock_->name);
  TabsChange(shownTab_);
}

// ---- for the view's notifications ----

bool ReportModel::ShowBlockTab(std::uint16_t blockId) {
  if (!initialised) {
    // Not shown yet (a list just made for the block): its first showing builds the tabs from
    // the attributes and shows the current one. A list made to show the block drops its last
    // tab for it when it has 64.
    std::uint32_t tabs = std::min<std::uint32_t>(attr.blockTabCount, kMaxBlockTabs);
    if (std::find(attr.blockTabs, attr.blockTabs + tabs, blockId) == attr.blockTabs + tabs) {
      if (tabs >= static_cast<std::uint32_t>(kMaxBlockTabs)) tabs = kMaxBlockTabs - 1;
      attr.blockTabs[tabs] = blockId;
      attr.blockTabCount = tabs + 1;
    }
    attr.currentBlock = blockId;
    return true;
  }
  const auto existing = std::find(tabIds_.begin(), tabIds_.end(), blockId);
  if (existing != tabIds_.end()) {
    TabsChange(static_cast<int>(existing - tabIds_.begin()));
    return true;
  }
  if (TabCount() >= kMaxBlockTabs) return false;
  AppendTab(blockId);
  SyncAttributeTabs();
  TabsChange(TabCount() - 1);
  return true;
}

int ReportModel::RefreshBlockTabText(std::uint16_t blockId) {
  const auto existing = std::find(tabIds_.begin(), tabIds_.end(), blockId);
  if (existing == tabIds_.end()) return -1;
  const auto tab = static_cast<std::size_t>(existing - tabIds_.begin());
  tabTexts_[tab] = BlockTabText(FindBlockById(blockId));
  return static_cast<int>(tab);
}

}  // namespace zuvo::views
