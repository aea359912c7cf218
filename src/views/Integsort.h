// The nine-way ranking view (view kind 8192): for the members of one per-category block, nine
// best-of lists in a 3 x 3 grid of panes (today's rise and fall, five-minute rise and fall, order
// ratio from both ends, amplitude, volume ratio, traded amount). The lists come from six server
// sort answers asked for in a chain (1, 6, 2, 3, 4, 5), each filling one or two panes. Arrow keys
// move a selection between panes; Enter or a double click opens a chart of the selected row.
//
// The arithmetic (layout, key moves, the chain, the values of each answer, the rows) is a set of
// plain functions below so that tests and the view share it. Every pane is a small native window
// (InteSortChild); the nine share one font and one back buffer (RankingDrawInfo).
//
// Answers are untrusted and may be late: each chain carries a sequence (in the request serial)
// and the block it was asked for; an answer of another chain, another block or another step is
// deleted unread. Records are matched to members by instrument, never by place, and the quote
// records of the members are written only for instruments the real-time subscription does not
// carry (its prices are newer). UI thread only.
#pragma once

#include "core/EWnd.h"
#include "platform/drawing/Gdi.h"
#include "platform/forms/Menu.h"
#include "shell/ViewSurfaces.h"
#include "views/ServerSortFile.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zuvo::views {

class IServerSortClient;

// Makes the ranking view of a cell (the view factory's maker for kind 8192).
TChildView* MakeInteSortView(TMultiViewMain* owner, const VIEW_ATTR_12* source, MVCDATA_12* data,
                             EArray<VIEW_ATTR_12>* history, PageNode* node);

// ---- The panes and the chain ------------------------------------------------------------------

constexpr int kRankingResults = 6;          // answers 1..6
constexpr int kRankingMinRows = 20;         // rows a pane holds at least (when the block has them)
constexpr int kRankingTitleSize = 20;
constexpr int kRankingMinFont = 15;
constexpr int kRankingMaxFont = 25;

// Row flags: the price against the previous close, and the colour of the value.
constexpr std::uint32_t kRowPriceUp = 32;
constexpr std::uint32_t kRowPriceFlat = 128;
constexpr std::uint32_t kRowPriceNone = 64;
constexpr std::uint32_t kRowValueUp = 2;
constexpr std::uint32_t kRowValueFlat = 8;
constexpr std::uint32_t kRowValueNeutral = 4;

struct RankingPaneInfo {
  const char* title;   // GBK, under 20 bytes
  bool descending;     // largest first
  int result;          // the answer that fills it
};
// Pane 0..8 (row-major); pane i sits in column i % 3, row i / 3. Out of range: pane 0.
const RankingPaneInfo& RankingPane(int pane);

// The sort kind asked for each answer (11, 20, 12, 13, 8, 21 for 1..6), 0 for other numbers.
int RankingSortKind(int result);
// The answer asked after `result` in the chain 1, 6, 2, 3, 4, 5; 0 after 5 and for others.
int NextRankingResult(int result);

// The request serial of a chain step: the chain's sequence above three bits of answer number.
std::uint32_t RankingSerial(std::uint32_t sequence, int result);
int RankingSerialResult(std::uint32_t serial);
std::uint32_t RankingSerialSequence(std::uint32_t serial);

// The six ranking blocks: categories 1, 2 and 5 of markets 0 and 1, found by market and
// category (FindCategoryBlock). True when `blockId` is one of them; `market` and `category`
// (either may be null) receive its place.
bool IsRankingBlock(std::uint16_t blockId, int* market, int* category);

// ---- Layout -----------------------------------------------------------------------------------

// (client width / 3 - 4) / 13, truncated, within 15..25.
int RankingFontHeight(int clientWidth);
// (client height - 3 row heights) / (3 row heights); 0 for a row height below 1 or a negative
// result.
int RankingRowsPerPane(int clientHeight, int rowHeight);
// The pane's rectangle in the view: a third of the client size in each direction.
RECT RankingPaneRect(int pane, int clientWidth, int clientHeight);
// The row under pane y: 0 above the second row height, else the row i with h(i+1) <= y < h(i+2),
// at most rowsPerPane - 1 (-1 when no row fits).
int RankingRowAt(int y, int rowHeight, int rowsPerPane);

struct RankingSelection {
  int pane = 0;
  int row = 0;
  bool operator==(const RankingSelection& other) const { return pane == other.pane && row == other.row; }
};
// Where an arrow key takes the selection (VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN); other keys and a
// pane without rows (rowsPerPane < 1) leave it. Left and Right wrap within the pane row and
// keep the row; Up from row 0 goes to the last row of the pane above (wrapping to the bottom
// row), Down from the last row to row 0 of the pane below (wrapping to the top row).
RankingSelection MoveRankingSelection(RankingSelection from, unsigned key, int rowsPerPane);

// ---- Values and rows --------------------------------------------------------------------------

// What one answer gives a member: the value is NaN when the record's numbers give none (not a
// number, infinite); it is then shown as not available and sorted after every other member.
// Defaults (no record for the member): -1e15 / +1e15 for answer 1's descending / ascending pane,
// 1.0 for answer 4, 0 for the others.
double RankingDefault(int result, bool descending);

// Writes answer 1's last price and previous close, or answer 3's high, low and previous close,
// into the quote records of the instruments the records name: only an instrument loaded in its
// market (index below the count), not in `subscribed` (null: none is), and a value that is a
// number, clamped to 0..4294967295 before truncation. Other answers write nothing.
void ApplyRankingQuotes(int result, const std::vector<SortRecord>& records, const EArray<STKMS>* subscribed);

// The value of each instrument for one answer and pane direction, matching records by
// (market, index): the first record naming an instrument is its record. Answer 1 reads the
// instrument's quote record (call ApplyRankingQuotes first); answer 4 takes minutes per day and
// the current minute index of the first instrument's category.
void ComputeRankingValues(int result, bool descending, const std::vector<SortRecord>& records,
                          const STKPTR* instruments, int count, double* values);

// The key a value sorts by: NaN becomes the worst end of the pane's direction.
double RankingSortKey(double value, bool descending);

// Rows for the first n instruments (already ranked): name, price and flags from the quote
// record, the value (answer 1: the change in percent of the quote) and its flags. Instruments
// without an instrument record get no row.
void BuildRankingRows(int result, const STKPTR* instruments, const double* values, int n, EArray<ISCI>& rows);

// The text of a pane's value: "%.3f" in panes 2, 5 and 7, the amounts of pane 8 as the quote
// list shows them (FormatAmount: in 万, 亿 or 万亿 from 1e4 on), "%.2f" in the others, "-" when NaN.
std::string RankingValueText(int pane, double value);

}  // namespace zuvo::views

class TInteSortView;

// What the nine panes share: the font, the row geometry and the back buffer.
struct RankingDrawInfo {
  HFONT font = nullptr;          // Arial, height 15..25
  int rowsPerPane = 0;
  int rowHeight = 0;
  int nameWidth = 0;
  HBITMAP backBuffer = nullptr;
  int bufferWidth = 0;
  int bufferHeight = 0;
};

// One pane: a child window of the ranking view. Its rows and its selected row are the view's
// paneRows[number] and selectedRows[number] (the shell reads them there).
class InteSortChild : public EWnd {
 public:
  InteSortChild(TInteSortView* owner, RankingDrawInfo* info, int number, const char* title);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  int RowAt(int y) const;
  // Draws the pane into the shared back buffer, then copies it to `dc`.
  void Paint(HDC dc);
  // The price and value texts row `row` shows, fitted to their columns in the pane's font (a
  // long figure in 万 or 亿, or with fewer decimals; "*" only when nothing fits); empty texts
  // for a row the pane does not hold.
  struct RowTexts {
    std::string price;
    std::string value;
  };
  RowTexts ShownTexts(int row) const;

  int Number() const { return number_; }
  const char* Title() const { return title_; }

 private:
  TInteSortView* owner_;
  RankingDrawInfo* info_;
  // The texts of a row measured with `dc`, which holds the pane's font.
  RowTexts FitRowTexts(HDC dc, const ISCI& row) const;

  int number_;
  char title_[zuvo::views::kRankingTitleSize] = {};
};

class TInteSortView final : public TInteSort {
 public:
  // Copies the source's attributes (or the kind's defaults), the kind always 8192; fills the
  // instrument array from the block of the first tab and creates the nine panes (also for a
  // missing or empty block: they then show their titles only). Asks nothing yet.
  TInteSortView(TMultiViewMain* owner, const VIEW_ATTR_12* source, MVCDATA_12* data,
                EArray<VIEW_ATTR_12>* history, PageNode* node);
  ~TInteSortView() override;
  const char* ClassName() const override { return "TInteSort"; }

  // ---- The view interface ----
  // Code 8 with value 1: the chain again from answer 1. Code 1 with another ranking block:
  // SetBlock. Returns 1.
  int ViewNotify(int code, STKPTR instrument, int arg, std::intptr_t extra) override;
  void InitView() override;
  void ViewApplyColors() override;

  // ---- The rankings ----
  // Starts the chain with answer 1 (voiding a chain still running) when a request client is
  // connected, the block is a ranking block and the user has the right to its category.
  void RequestRankings();
  // Switches to the block (nothing when it is missing or empty): members copied, chain restarted.
  void SetBlock(std::uint16_t blockId);
  // MsgServerSortReady: applies the answer numbered fileNumber (low 16 bits) when the serial
  // names the running chain's expected step, then asks for the next; the file is deleted in
  // every case. An unreadable answer stops the chain until the next refresh.
  void ApplySortResult(int fileNumber, std::uint32_t serial);

  // ---- Form events ----
  void FormResize(TObject* sender);
  void FormPaint(TObject* sender);
  void FormKeyDown(TObject* sender, WORD& key, TShiftState shift);
  void FormClose(TObject* sender, TCloseAction& action);
  void PopupMenu1Popup(TObject* sender);
  void NISS1Click(TObject* sender);
  void WndProc(TMessage& message) override;

  // ---- For the panes ----
  void PaneClicked(int pane, int y);
  void PaneDoubleClicked();
  void AfterPanePainted(int pane);

  // ---- State (tests) ----
  // The request client the chain asks (the process-wide one unless replaced; not owned).
  void SetSortClient(zuvo::views::IServerSortClient* client);
  InteSortChild* Pane(int i) const;
  const RankingDrawInfo& DrawInfo() const { return draw_; }
  int FontHeight() const { return fontHeight_; }
  int InstrumentCount() const { return static_cast<int>(instruments_.size()); }
  STKPTR InstrumentAt(int i) const { return instruments_[static_cast<std::size_t>(i)]; }
  std::uint32_t ChainSequence() const { return chainSequence_; }
  int ExpectedResult() const { return expectedResult_; }

  TPopupMenu* PopupMenu1 = nullptr;
  TMenuItem* NISS1 = nullptr;   // 联动(&S)

 protected:
  void Paint() override;

 private:
  std::uint16_t BlockId() const { return attr.blockTabs[0]; }
  void LoadMembers();
  bool HasRows() const;
  void Layout();
  void OnKey(WORD key);
  void OpenChart();
  void Select(int pane, int row);
  void FillPanes(int result, const std::vector<zuvo::views::SortRecord>& records);
  void RequestStep(int result);
  void ReleaseResources();

  std::vector<STKPTR> instruments_;
  std::vector<double> values_;
  std::array<std::unique_ptr<InteSortChild>, kRankingPanes> panes_;
  RankingDrawInfo draw_;
  int fontHeight_ = 0;
  bool laidOut_ = false;
  VIEW_ATTR_12 chartAttr_;
  zuvo::views::IServerSortClient* sortClient_ = nullptr;
  std::uint32_t chainSequence_ = 0;
  int expectedResult_ = 0;            // the chain's next answer; 0 when no chain runs
  std::uint16_t chainBlock_ = 0;
};
