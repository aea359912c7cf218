// What one cell of the quote list shows: its text (two texts for the bid/ask pairs), their colours
// and the background, from the column id, the row's instrument and its quote, the row's change
// flags still in their highlight time and the invert-display setting. The header cell likewise
// from the column id, the shown block and the sort state. No drawing here: the painter fills,
// draws and frames what these functions give. Reads the market tables and the time zones, so
// UI thread only.
//
// Colours are theme entries by their number (20 is COLOR20, ColorTable[19]) so that the
// highlight rules map entries, not values that two entries of a theme may share.
//
// Server values are untrusted: a field that is NaN or infinite is not available ("---"), a
// value too large for the integer colour comparisons is clamped first, a price divisor of 0
// counts as 1 (as the volume divisor does), a time word with an hour of 24..31 or a minute or
// second of 60..63 shows "---", and a row whose instrument has no record shows "---" with an
// empty name and code. Flag bits outside the highlight table are ignored.
#pragma once

#include "data/BlockGroup.h"
#include "data/Records.h"
#include "platform/drawing/Gdi.h"

#include <cstdint>
#include <string>

namespace zuvo::views {

// Theme colour entries of the quote list (the COLORnn number).
enum ReportColour : int {
  kOddRowBack = 17,
  kHeaderBack = 34,
  kEvenRowBack = 63,
  kCurrentRowBack = 64,
  kGridLine = 26,
  kSerialText = 18,       // 序 and 时间
  kDownText = 19,
  kLevelText = 20,
  kUpText = 21,
  kHeaderText = 22,
  kSortHeaderText = 23,
  kChangedDownText = 36,
  kChangedLevelText = 37,
  kChangedUpText = 38,
  kInvertBack = 25,
  kInvertText = 42,
  kNameText = 47,         // 名称, 代码 and the " / " of the pairs
  kVolumeText = 48,
  kAmountText = 49,
  kLastVolumeText = 50,
  kChangedVolumeText = 39,
};
// The RGB value of a theme entry (its number 1..64); black outside.
COLORREF ThemeColour(int entry);

// Change flags of a row: one bit per highlighted column.
enum ReportChangeFlag : std::uint32_t {
  kChangedLast = 0x01,        // 6 最新
  kChangedLastVolume = 0x02,  // 24 现手
  kChangedBid = 0x08,         // 25 买价
  kChangedAsk = 0x10,         // 26 卖价
  kChangedBidVolume = 0x20,   // 28 买量
  kChangedAskVolume = 0x40,   // 29 卖量
  kChangedVolume = 0x80,      // 7 成交量
};
// The bit of a column id; 0 for columns that are never highlighted (32 and 33 use the bits of
// 25/26 and 28/29).
std::uint32_t ChangeBitOfColumn(int id);

// The change tick counts 0..64999 and wraps; a row stays highlighted for this many ticks.
constexpr int kChangeTickPeriod = 65000;
constexpr int kHighlightTicks = 16;
// The tick after `tick` (64999 -> 0; a value out of range restarts at 0 too).
std::uint16_t NextChangeTick(std::uint16_t tick);
// True while (now - rowTick) modulo 65000 is below 16.
bool IsTickRecent(std::uint16_t now, std::uint16_t rowTick);

// What a data cell asks.
struct CellQuery {
  int id = -1;                  // quote column id (from the attribute's column ids)
  int gridRow = 1;              // 1.. for data rows
  bool currentRow = false;      // the grid's current row
  bool fixedColumn = false;     // one of the fixed columns
  bool hasRows = true;          // false: the list is empty (the blank row)
  STKPTR instrument;
  std::uint32_t changed = 0;    // the row's change flags while still recent, else 0
  bool invert = false;          // invert display
};

struct CellContent {
  int background = kOddRowBack;
  std::string text;             // the (first) text
  int colour = kLevelText;
  bool pair = false;            // 32 and 33: text, " / ", text2
  std::string text2;
  int colour2 = kLevelText;
  bool nameFont = false;        // column 1 draws with the name font
  bool blank = false;           // the empty list: three blanks at the top left, no alignment
};

// The content of a data cell (grid row 1 and below).
CellContent ReportCell(const CellQuery& query);

struct HeaderContent {
  int background = kHeaderBack;
  std::string text;
  int colour = kHeaderText;
};
// The header cell of column id `id`: the title (columns 2 and 8 by the shown block, which may
// be null), in the sort colour with "↓" (direction 1) or "↑" (direction 0) appended when `id`
// is the sort column. An id outside 0..38 has an empty title.
HeaderContent ReportHeaderCell(int id, const BlockRecord* shownBlock, std::uint32_t sortColumn,
                               std::uint8_t direction);

// Text of an amount outside futures-like markets: "%.2f万亿", "%.2f亿", "%.2f万" or "%.2f"
// (`places` after the point instead of 2 where a narrow column needs fewer).
std::string FormatAmount(double value, int places = 2);
// Double to int for the colour comparisons: NaN gives 0, the rest is clamped to the int range.
std::int32_t ClampToInt32(double value);

}  // namespace zuvo::views
