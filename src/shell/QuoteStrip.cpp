// The quote strip's arithmetic (see QuoteStrip.h).
#include "shell/QuoteStrip.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace zuvo::shell {

namespace {

constexpr double kLineFactor = 1.4;
constexpr int kLowHighGap = 12;   // between the two halves of the low/high line
// No grid is wider than this, whatever the column count asks for.
constexpr long long kMaxGridWidth = 1 << 20;

// snprintf's result as the length actually held in the buffer.
int Held(int written, std::size_t size) {
  if (written < 0 || size == 0) return 0;
  return std::min(written, static_cast<int>(size) - 1);
}

}  // namespace

int QuoteLineHeight(int textHeight) { return static_cast<int>(textHeight * kLineFactor + 0.5); }

QuoteStripMetrics MeasureQuoteStripFrom(const QuoteStripSamples& s) {
  QuoteStripMetrics metrics;
  const int textHeights = std::max<int>(s.lead.cy, s.tail.cy) + s.name.cy + s.time.cy + s.lowHigh.cy;
  metrics.rowHeight = QuoteLineHeight(textHeights);
  const int width = std::max({static_cast<int>(s.lead.cx + s.tail.cx), static_cast<int>(s.name.cx),
                              static_cast<int>(s.time.cx), static_cast<int>(2 * s.lowHigh.cx + kLowHighGap)});
  metrics.colWidth = std::max(width, metrics.rowHeight);
  return metrics;
}

QuoteStripLayout LayoutQuoteStripFrom(bool keepColumns, int columns, int gridWidth, int gridHeight,
                                      const QuoteStripMetrics& metrics, int memberCount) {
  QuoteStripLayout layout;
  const int colWidth = std::max(1, metrics.colWidth);
  if (keepColumns) {
    layout.columns = std::max(1, columns);
    layout.gridWidth = static_cast<int>(std::min<long long>(static_cast<long long>(colWidth) * layout.columns, kMaxGridWidth));
  } else {
    layout.columns = std::min(gridWidth / colWidth, kMaxQuoteStripColumns);
    layout.gridWidth = gridWidth;
    if (layout.columns <= 0) {
      layout.columns = 1;
      layout.gridWidth = colWidth;
    }
  }
  if (memberCount < 0) {
    layout.rows = 1;
  } else {
    const int needed = (memberCount + layout.columns - 1) / layout.columns;
    const int fitting = metrics.rowHeight > 0 ? gridHeight / metrics.rowHeight : needed;
    layout.rows = std::max(1, std::min(needed, fitting));
  }
  return layout;
}

int FindQuoteTile(const BlockRecord& block, int tiles, std::uint8_t market, std::uint16_t index) {
  if (block.members == nullptr) return -1;
  const int last = std::min({tiles, static_cast<int>(block.memberCount), kMaxBlockMembers});
  for (int k = 0; k < last; ++k) {
    const BlockMember& member = block.members[k];
    if (member.market == market && member.index == index) return k;
  }
  return -1;
}

int CheckedColumnItem(int columns) { return columns == 2 || columns == 3 ? columns : 1; }

bool ColumnCountFits(int columns, int colWidth, int windowWidth) {
  return static_cast<long long>(columns) * colWidth < static_cast<long long>(windowWidth) - kQuoteStripWindowMargin;
}

int ClampQuoteDecimals(int decimals) { return std::clamp(decimals, 0, kMaxQuoteDecimals); }

int FormatQuotePrice(char* out, std::size_t size, std::uint32_t stored, std::uint32_t divisor, int decimals) {
  if (out == nullptr || size == 0) return 0;
  const double value = static_cast<double>(stored) / static_cast<double>(divisor == 0 ? 1 : divisor);
  return Held(std::snprintf(out, size, "%.*f", ClampQuoteDecimals(decimals), value), size);
}

int FormatQuoteBound(char* out, std::size_t size, char letter, std::uint32_t stored, std::uint32_t divisor,
                     int decimals) {
  if (out == nullptr || size == 0) return 0;
  const double value = static_cast<double>(stored) / static_cast<double>(divisor == 0 ? 1 : divisor);
  return Held(std::snprintf(out, size, "%c:%.*f", letter, ClampQuoteDecimals(decimals), value), size);
}

int FormatQuoteTime(char* out, std::size_t size, std::uint32_t updateTime, int shiftedHour) {
  if (out == nullptr || size == 0) return 0;
  const unsigned minute = (updateTime >> 6) & 0x3F;
  const unsigned second = updateTime & 0x3F;
  return Held(std::snprintf(out, size, "%02d:%02u:%02u", shiftedHour, minute, second), size);
}

QuotePriceParts SplitQuotePrice(const char* text, int decimals) {
  QuotePriceParts parts;
  if (text == nullptr) return parts;
  const std::string all(text);
  if (all.size() <= 2) {
    parts.tail = all;
    return parts;
  }
  const std::size_t tail = std::min<std::size_t>(decimals == 1 ? 3 : 2, all.size());
  parts.lead = all.substr(0, all.size() - tail);
  parts.tail = all.substr(all.size() - tail);
  return parts;
}

}  // namespace zuvo::shell
