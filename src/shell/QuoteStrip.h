// The quote strip's arithmetic, apart from any window: the tile size from the measured texts,
// how many columns and rows the grid gets, which tile shows an instrument, and the texts of a
// tile (time, price split into lead and tail, low and high). The main window's strip
// (MainFrameQuoteStrip.cpp) draws with these; tests and the benchmark call them directly.
// Pure functions, any thread.
#pragma once

#include "data/BlockGroup.h"
#include "data/Records.h"
#include "platform/kernel/WinBase.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace zuvo::shell {

constexpr int kMaxQuoteStripColumns = 3;
// Decimals come from the name tables (untrusted): anything outside 0..8 is held to it, so a
// damaged record can never widen a price past its buffer.
constexpr int kMaxQuoteDecimals = 8;
// The window keeps this many pixels beside the strip when a column count is chosen.
constexpr int kQuoteStripWindowMargin = 30;
// Every text buffer of a tile; the widest text ("L:" and a 10-digit price with 8 decimals) is
// well inside it.
constexpr std::size_t kQuoteTextSize = 40;

// The sample texts measured, each in its font: A name (FONT01), B time (FONT08), C price lead
// (FONT09), D price tail (FONT11), E low/high (FONT15).
inline constexpr char kQuoteSampleName[] = "欧元美元";
inline constexpr char kQuoteSampleTime[] = "00:00:00";
inline constexpr char kQuoteSampleLead[] = "00.00";
inline constexpr char kQuoteSampleTail[] = "00";
inline constexpr char kQuoteSampleLowHigh[] = "L:00.0000";

struct QuoteStripSamples {
  SIZE name{}, time{}, lead{}, tail{}, lowHigh{};
};

struct QuoteStripMetrics {
  int rowHeight = 0;
  int colWidth = 0;
};

// A text line of a tile: 1.4 times the text's height, plus 0.5, cut to whole pixels.
int QuoteLineHeight(int textHeight);
// Row height = (max(C, D) + A + B + E) heights x 1.4 + 0.5, cut; column width = the largest of
// C + D, A, B and 2 E + 12 widths, at least the row height (tiles are never taller than wide).
QuoteStripMetrics MeasureQuoteStripFrom(const QuoteStripSamples& samples);

struct QuoteStripLayout {
  int columns = 1;
  int rows = 1;
  int gridWidth = 0;
};
// Fits the grid. keepColumns: the width follows the columns (at least 1; the main window cuts
// a count wider than itself before, see RebuildQuoteStrip). Otherwise (the
// splitter moved) the columns follow the width: width div column width, at most 3; none fit
// gives 1 column and a width of one column. Rows: 1 without a block (memberCount < 0), else
// ceil(members / columns) but no more than the whole rows that fit in gridHeight; never below
// 1, because a grid has at least one row (an empty block still shows its hint in tile 0).
QuoteStripLayout LayoutQuoteStripFrom(bool keepColumns, int columns, int gridWidth, int gridHeight,
                                      const QuoteStripMetrics& metrics, int memberCount);

// The tile showing block member `(market, index)` among the first `tiles` members, or -1.
int FindQuoteTile(const BlockRecord& block, int tiles, std::uint8_t market, std::uint16_t index);

// The column-count item to check when the strip's menu opens: 2 and 3 as they are, 1 otherwise.
int CheckedColumnItem(int columns);
// Whether `columns` tiles of `colWidth` leave the window at least its margin.
bool ColumnCountFits(int columns, int colWidth, int windowWidth);

// Decimals held to 0..kMaxQuoteDecimals.
int ClampQuoteDecimals(int decimals);
// A stored price divided by the divisor (0 read as 1), printed with the held decimals into
// out (size bytes, always terminated); the length written (cut to the buffer).
int FormatQuotePrice(char* out, std::size_t size, std::uint32_t stored, std::uint32_t divisor, int decimals);
// "L:" / "H:" followed by the price as above.
int FormatQuoteBound(char* out, std::size_t size, char letter, std::uint32_t stored, std::uint32_t divisor,
                     int decimals);
// "hh:mm:ss" of a quote's update time (bits 12-16 hour, 6-11 minute, 0-5 second) with the hour
// given already shifted into the instrument's zone.
int FormatQuoteTime(char* out, std::size_t size, std::uint32_t updateTime, int shiftedHour);

// The price text split for its two fonts: above 2 characters the tail is the last 3 characters
// with 1 decimal (digit, point, digit) and the last 2 otherwise, the lead the rest; 1 or 2
// characters are all tail.
struct QuotePriceParts {
  std::string lead;
  std::string tail;
};
QuotePriceParts SplitQuotePrice(const char* text, int decimals);

}  // namespace zuvo::shell
