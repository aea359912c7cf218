// The K-line chart's information marks and its hover tips: the newest records of the
// instrument's information index, their search by day, the tip texts of information items and
// ex-rights events, and the reaction to a hover message.
#include "chart/Techfm.h"

#include "chart/ColumnSpanTimes.h"
#include "chart/Drawline.h"
#include "core/CoreUtil.h"
#include "core/GuardedAlloc.h"
#include "data/MarketData.h"
#include "formula/IndexScale.h"
#include "platform/text/Text.h"
#include "platform/windows/WinUser.h"
#include "shell/MainFrame.h"
#include "shell/SmallWindows.h"
#include "views/InfoMineFile.h"
#include "views/InfoRequests.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string_view>

namespace zuvo::chart {
namespace {

// The chart's information kind in the index file names.
constexpr unsigned kChartInfoKind = 2;
// Where the date word lies in a record, and how many title bytes a tip shows.
constexpr std::size_t kInfoDateOffset = 3;
constexpr std::size_t kTitleShown = 63;
// Tip buffers of both kinds.
constexpr std::size_t kTipCapacity = 1024;
// The tip appears this far below the pointer; flipped above it, this much more above.
constexpr int kTipDrop = 21;
constexpr int kTipLift = 22;
// A hover looks at the columns within this many pixels of the pointer's.
constexpr double kHoverReach = 3.0;
// The ex-rights band: rows bottom - 8 to bottom - 3 of pane 0; the information band: rows from
// 2 above to 5 below the end of pane 0's title.
constexpr int kWeightBandTop = 9;
constexpr int kWeightBandBottom = 3;
constexpr int kInfoBandAbove = 2;
constexpr int kInfoBandBelow = 6;
// The drawn-line tip maps y over the plot, which ends this far above the pane's bottom.
constexpr int kLinePlotInset = 3;
constexpr int kMaxTipDecimals = 4;

constexpr char kInfoTipHeading[] = "历史信息地雷（双击标记查看）\r\n\r\n";
constexpr char kInfoTipMore[] = "\r\n更多内容请双击标记查看。";
constexpr int kInfoTipTitles = 6;
constexpr int kWeightTipEvents = 3;

// Names of the drawn-line kinds 1 to 27 as the tip gives them (18 and 19 make no line).
constexpr char kLineKindNames[28][16] = {
    "",
    "两点直线", "两点线段", "平行线", "正弦线", "黄金分割线", "百分比线", "圆弧", "股票箱", "甘氏线",
    "费波拉契周期线", "周期线", "速阻线", "线性回归带", "线性回归通道", "文字", "上箭头", "下箭头",
    "", "",
    "右下箭头", "左下箭头", "右上箭头", "左上箭头", "横线", "竖线", "上45度", "下45度",
};

std::uint32_t DateOf(const InfoMineRecord& record) {
  std::uint32_t date = 0;
  std::memcpy(&date, reinterpret_cast<const unsigned char*>(&record) + kInfoDateOffset, sizeof date);
  return date;
}

// The title field cut to at most 63 bytes without splitting a double-byte character, the rest
// of the field zeroed (so the field always ends in a zero).
void CutTitle(InfoMineRecord& record) {
  const std::size_t length = strnlen(record.title, sizeof record.title);
  const std::size_t kept = zuvo::platform::gbk::CutLength(std::string_view(record.title, length), kTitleShown);
  std::memset(record.title + kept, 0, sizeof record.title - kept);
}

// Appends pieces while the text stays below its capacity; the first piece that would reach it
// closes the text.
class TipWriter {
 public:
  TipWriter(std::string& text, std::size_t capacity) : text_(text), capacity_(capacity) {}
  void Add(const char* piece, int length) {
    if (closed_ || length < 0) return;
    if (text_.size() + static_cast<std::size_t>(length) >= capacity_) {
      closed_ = true;
      return;
    }
    text_.append(piece, static_cast<std::size_t>(length));
  }
  void Add(const char* piece) { Add(piece, static_cast<int>(std::strlen(piece))); }
  template <class... Args>
  void Format(const char* format, Args... args) {
    char piece[128];
    const int length = std::snprintf(piece, sizeof piece, format, args...);
    Add(piece, std::min(length, static_cast<int>(sizeof piece) - 1));
  }
  bool closed() const { return closed_; }

 private:
  std::string& text_;
  std::size_t capacity_;
  bool closed_ = false;
};

void DropFinalLineBreak(std::string& text) {
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
}

}  // namespace

void TTechFormView::InfoMineBufferFree::operator()(InfoMineRecord* buffer) const { GuardedFree(buffer); }

// ---- Records ----------------------------------------------------------------------------------

bool TTechFormView::LoadInfoMines(bool request) {
  infoMineCount = 0;
  std::string indexPath;
  if (views::InfoMinePaths(attr.instrument, kChartInfoKind, &indexPath, nullptr)) {
    views::InfoMineWindow window = views::ReadInfoMineWindow(indexPath, kInfoMineCapacity);
    const int held = static_cast<int>(std::min<std::size_t>(window.records.size(), kInfoMineCapacity));
    if (held > 0 && !infoMines) {
      infoMines.reset(static_cast<InfoMineRecord*>(GuardedAlloc(kInfoMineCapacity * sizeof(InfoMineRecord))));
    }
    if (held > 0 && infoMines) {
      // The window is in file order; its index is the dialog's position of the record.
      std::array<std::uint8_t, kInfoMineCapacity> order{};
      std::array<std::uint32_t, kInfoMineCapacity> dates{};
      for (int i = 0; i < held; ++i) dates[static_cast<std::size_t>(i)] = DateOf(window.records[static_cast<std::size_t>(i)]);
      std::iota(order.begin(), order.begin() + held, std::uint8_t{0});
      std::stable_sort(order.begin(), order.begin() + held,
                       [&dates](std::uint8_t a, std::uint8_t b) { return dates[a] < dates[b]; });
      for (int i = 0; i < held; ++i) {
        const std::uint8_t from = order[static_cast<std::size_t>(i)];
        InfoMineRecord& record = infoMines.get()[i];
        record = window.records[from];
        CutTitle(record);
        infoMineDates[static_cast<std::size_t>(i)] = dates[from];
        infoMinePositions[static_cast<std::size_t>(i)] = from;
      }
      infoMineCount = held;
    }
  }

  if (request) {
    views::RequestChartInfoIndex(attr.instrument, static_cast<int>(kChartInfoKind), static_cast<std::uint32_t>(requesterId));
  }
  return true;
}

int TTechFormView::FindInfoMineInRange(std::uint32_t fromDay, std::uint32_t toDay) const {
  const int count = infoMines ? std::clamp(infoMineCount, 0, kInfoMineCapacity) : 0;
  if (toDay < fromDay || count == 0) return -1;
  const std::uint32_t* dates = infoMineDates.data();
  if (toDay < dates[0] || dates[count - 1] < fromDay) return -1;
  // dates[0] <= toDay, so the bound lies past the first record.
  const std::uint32_t* after = std::upper_bound(dates, dates + count, toDay);
  const std::ptrdiff_t last = after - dates - 1;
  return dates[last] >= fromDay ? infoMinePositions[static_cast<std::size_t>(last)] : -1;
}

// ---- Tip texts --------------------------------------------------------------------------------

bool TTechFormView::InfoMineTipText(std::string& text, std::uint32_t fromDay, std::uint32_t toDay) const {
  text.clear();
  const int count = infoMines ? std::clamp(infoMineCount, 0, kInfoMineCapacity) : 0;
  if (toDay < fromDay || count == 0) return false;
  const std::uint32_t* dates = infoMineDates.data();
  if (toDay < dates[0] || dates[count - 1] < fromDay) return false;
  const int first = static_cast<int>(std::lower_bound(dates, dates + count, fromDay) - dates);
  const int last = static_cast<int>(std::upper_bound(dates, dates + count, toDay) - dates) - 1;
  if (last < first) return false;

  TipWriter writer(text, kTipCapacity);
  writer.Add(kInfoTipHeading);
  const InfoMineRecord* records = infoMines.get();
  for (int i = last; i >= first && i > last - kInfoTipTitles; --i) {
    const char* title = records[i].title;
    writer.Add(title, static_cast<int>(strnlen(title, kTitleShown)));
    writer.Add("\r\n");
  }
  if (last - first + 1 > kInfoTipTitles)
    writer.Add(kInfoTipMore);
  else
    DropFinalLineBreak(text);
  return true;
}

bool TTechFormView::WeightTipText(std::string& text, std::size_t capacity, PackedTime from, PackedTime to) const {
  text.clear();
  const WeightRecord* records = weights.records();
  const int count = weights.count();
  if (records == nullptr || count <= 0 || to < records[0].date || records[count - 1].date < from) return false;
  const auto before = [](const WeightRecord& record, PackedTime t) { return record.date < t; };
  const auto after = [](PackedTime t, const WeightRecord& record) { return t < record.date; };
  const int first = static_cast<int>(std::lower_bound(records, records + count, from, before) - records);
  const int last = static_cast<int>(std::upper_bound(records, records + count, to, after) - records) - 1;

  const InstrumentRecord* instrument = GetInstrumentRecord(attr.instrument);
  const int decimals = instrument != nullptr ? std::min<int>(instrument->decimals, 10) : 2;
  const double divisor = instrument != nullptr && instrument->priceDivisor != 0 ? instrument->priceDivisor : 1.0;

  TipWriter writer(text, capacity);
  for (int i = first; i <= last && i < first + kWeightTipEvents && !writer.closed(); ++i) {
    const WeightRecord& event = records[i];
    if (i > first) writer.Add("\r\n");
    writer.Format("除权日 %04d-%02d-%02d\r\n", PackedYear(event.date), PackedMonth(event.date), PackedDay(event.date));
    if (event.bonusShares != 0) writer.Format("每10股送%.3f股\r\n", event.bonusShares / 10000.0);
    if (event.rightsShares != 0) writer.Format("每10股配%.3f股\r\n", event.rightsShares / 10000.0);
    if (event.rightsPrice != 0) writer.Format("配股价%-.*f元\r\n", decimals, event.rightsPrice / divisor);
    if (event.dividend != 0) writer.Format("每10股送红利%-.*f元\r\n", decimals, event.dividend / divisor);
    if (event.conversionShares != 0) writer.Format("每10股转增%.3f股\r\n", event.conversionShares / 10000.0);
    // A listing record carries only the share counts after it.
    if (event.bonusShares == 0 && event.rightsShares == 0 && event.rightsPrice == 0 && event.dividend == 0 &&
        event.conversionShares == 0) {
      if (event.tradableShares != 0) writer.Format("上市后流通股本%u万股\r\n", static_cast<unsigned>(event.tradableShares));
      if (event.totalShares != 0) writer.Format("上市后总股本%u万股\r\n", static_cast<unsigned>(event.totalShares));
    }
  }
  DropFinalLineBreak(text);
  return !text.empty();
}

// ---- Hover ------------------------------------------------------------------------------------

void TTechFormView::OnMouseHover(POINT point) {
  lastTipText.clear();
  const int x = point.x;
  const int y = point.y;
  bool shown = false;

  // The marks' bands: the bars of the columns within reach of the pointer's.
  const std::size_t columns = timeAxis.size();
  if (columns != 0 && paneCount > 0) {
    const ZoomStep& zoom = ZoomOf(zoomLevel);
    const double step = zoom.width + zoom.gap;
    const int x0 = chartRect.left + BandLeft();
    const std::size_t offset = x < x0 ? 0 : static_cast<std::size_t>((x - x0) / step);
    const std::size_t c = FirstVisibleBar() + offset;
    if (c < columns) {
      const std::size_t reach = static_cast<std::size_t>(kHoverReach / step);
      const std::size_t s = reach < c ? c - reach : 0;
      const std::size_t e = std::min(c + reach, columns - 1);
      const int period = SanitizePeriod(attr.cycle);
      const auto [start, end] = ColumnSpanTimes(timeAxis.data(), static_cast<int>(s), static_cast<int>(e),
                                                period >= kDailyPeriod && period <= kAnyDaysPeriod);
      const RECT& pane0 = paneRects[0];
      std::string text;
      if (y > pane0.bottom - kWeightBandTop && y <= pane0.bottom - kWeightBandBottom) {
        WeightTipText(text, kTipCapacity, start, end);
      } else if (y >= pane0.top + kPaneTitleHeight - kInfoBandAbove && y < pane0.top + kPaneTitleHeight + kInfoBandBelow) {
        InfoMineTipText(text, DayNumber(start), DayNumber(end));
      }
      if (!text.empty()) {
        ShowHoverTip(point, text.c_str());
        shown = true;
      }
    }
  }

  // A drawn line under the pointer, while none is being placed or held.
  if (!shown && lineHost.lineUnderConstruction >= lineHost.lineCount) {
    const int hit = HitTestDrawnLines(lineHost, point, nullptr);
    const TLine* line = hit >= 0 && hit < lineHost.lineCount ? lineHost.lines[hit] : nullptr;
    const int pane = line != nullptr ? line->context.pane : -1;
    if (line != nullptr && line->kind >= 1 && line->kind <= 27 && pane >= 0 && pane < paneCount) {
      // The price on the scale of the line's own pane.
      const double low = paneMin[pane];
      const double high = paneMax[pane];
      const int decimals = std::clamp(CountDecimals(high), 0, kMaxTipDecimals);
      const int bottom = paneRects[pane].bottom - kLinePlotInset;
      const int span = bottom - paneRects[pane].top - kPaneTitleHeight;
      const double price = span > 0 ? low + (bottom - y) * (high - low) / span : low;
      char text[kTipCapacity];
      std::snprintf(text, sizeof text, "%s（点击右键修改属性）\r\n%.*f", kLineKindNames[line->kind], decimals,
                    PrintableNumber(price, decimals));
      ShowHoverTip(point, text);
      shown = true;
    }
  }

  if (!shown && (tipPoint.x != -1 || tipPoint.y != -1)) {
    tipPoint = POINT{-1, -1};
    if (MFrame != nullptr && MFrame->ToolTip != nullptr) MFrame->ToolTip->Hide();
  }
}

void TTechFormView::ShowHoverTip(POINT point, const char* text) {
  lastTipText = text;
  if (MFrame == nullptr || !MFrame->HandleAllocated() || !HandleAllocated()) return;
  HWND frame = MFrame->Handle();
  if (MFrame->ToolTip == nullptr) MFrame->ToolTip = new EToolTip(frame);
  const SIZE size = MFrame->ToolTip->SetText(text);
  tipPoint = point;
  POINT below{point.x, point.y + kTipDrop};
  ::ClientToScreen(Handle(), &below);
  RECT frameRect{};
  GetWindowRect(frame, &frameRect);
  POINT at = PlaceHoverTip(below, size, frameRect);
  ::ScreenToClient(frame, &at);
  MFrame->ToolTip->ShowAt(at, text, frame);
}

POINT TTechFormView::PlaceHoverTip(POINT below, SIZE tip, const RECT& frame) {
  POINT at = below;
  if (at.y + tip.cy > frame.bottom) at.y = std::max<LONG>(0, at.y - tip.cy - kTipLift);
  if (at.x + tip.cx > frame.right) at.x = std::max<LONG>(0, at.x - tip.cx);
  return at;
}

int TTechFormView::InfoMinePosition(std::uint32_t startDay, std::uint32_t endDay) const {
  return FindInfoMineInRange(startDay, endDay);
}

}  // namespace zuvo::chart
