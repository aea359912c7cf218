#include "views/NewsList.h"

#include "platform/Text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace zuvo::views {

const char kNewsMoreText[] = "◇ 查看更多新闻...";
const char kNewsCatchUpText[] = "◇ 正在补全新闻，请稍候...";
const char kNewsReadMark[] = "★";

static_assert(sizeof(kNewsReadMark) == 3, "the read mark replaces exactly two bytes");

namespace {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool IsRealTime(const NewsTime& time) {
  return time.month >= 1 && time.month <= 12 && time.day >= 1 && time.day <= NewsDaysInMonth(time.year, time.month) &&
         time.hour >= 0 && time.hour <= 23 && time.minute >= 0 && time.minute <= 59;
}

}  // namespace

int NewsDaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

NewsTime NewsStampTime(std::uint32_t stamp) {
  const std::uint32_t date = stamp & 0xFFFFFu;
  const std::uint32_t hhmm = stamp >> 20;
  NewsTime time;
  // YYMMDD fits 20 bits up to 1048575: a "year" above 99 is kept as it stands in the number.
  time.year = 2000 + static_cast<int>(date / 10000);
  time.month = static_cast<int>(date % 10000 / 100);
  time.day = static_cast<int>(date % 100);
  time.hour = static_cast<int>(hhmm / 100);
  time.minute = static_cast<int>(hhmm % 100);
  return time;
}

NewsTime ShiftNewsTime(const NewsTime& time, int offsetHours) {
  if (offsetHours == 0 || !IsRealTime(time)) return time;
  offsetHours = std::clamp(offsetHours, -23, 23);
  NewsTime out = time;
  out.hour += offsetHours;
  if (out.hour >= 24) {
    out.hour -= 24;
    if (++out.day > NewsDaysInMonth(out.year, out.month)) {
      out.day = 1;
      if (++out.month > 12) {
        out.month = 1;
        ++out.year;
      }
    }
  } else if (out.hour < 0) {
    out.hour += 24;
    if (--out.day < 1) {
      if (--out.month < 1) {
        out.month = 12;
        --out.year;
      }
      out.day = NewsDaysInMonth(out.year, out.month);
    }
  }
  return out;
}

bool ContainsAtCharStart(std::string_view text, std::string_view needle) {
  if (needle.empty()) return true;
  if (needle.size() > text.size()) return false;
  const std::size_t last = text.size() - needle.size();
  const char first = needle.front();
  for (std::size_t at = 0; at <= last; at += platform::gbk::CharLength(text, at)) {
    if (text[at] == first && std::memcmp(text.data() + at, needle.data(), needle.size()) == 0) return true;
  }
  return false;
}

std::string_view NewsTitle(const NewsRecord& record) {
  return std::string_view(record.title, strnlen(record.title, sizeof record.title));
}

std::string CutGbk(std::string_view text, std::size_t maxBytes) {
  return std::string(text.substr(0, platform::gbk::CutLength(text, maxBytes)));
}

std::string NewsRowText(const NewsRecord& record, const NewsTime& time) {
  char head[64];
  const int n = std::snprintf(head, sizeof head, "  %2d/%02d %2d:%02d ", time.month, time.day, time.hour, time.minute);
  std::string text(head, static_cast<std::size_t>(std::max(0, n)));
  text.append(NewsTitle(record));
  if ((record.categoryAndRead & 1u) != 0) text.replace(0, 2, kNewsReadMark);
  return text;
}

std::string NewsSeparatorText(const NewsTime& time) {
  char text[64];
  std::snprintf(text, sizeof text, "               --- %d/%d ---", time.month, time.day);
  return text;
}

void BuildNewsRows(const NewsRecord* records, int count, const NewsListQuery& query, std::vector<NewsRow>* rows) {
  rows->clear();
  if (query.catchingUp) {
    rows->push_back({kNewsCatchUpText, kNewsMoreTag, NewsRowKind::kMore});
    return;
  }
  if (records == nullptr) count = 0;
  count = std::clamp(count, 0, kNewsListRecords);
  bool first = true;
  int previousDay = 0;
  for (int i = count; i-- > 0;) {
    const NewsRecord& record = records[i];
    const int category = static_cast<int>(record.categoryAndRead >> 1);
    if (query.hasRight != nullptr && !query.hasRight(category)) continue;
    const std::string_view title = NewsTitle(record);
    if (query.searching) {
      if (!ContainsAtCharStart(title, query.search)) continue;
    } else if (!query.keywords.empty()) {
      const bool any = std::any_of(query.keywords.begin(), query.keywords.end(),
                                   [&](const std::string& keyword) { return ContainsAtCharStart(title, keyword); });
      if (!any) continue;
    }
    const NewsTime time = ShiftNewsTime(NewsStampTime(record.stamp), query.zoneOffset);
    if (!first && time.day != previousDay) rows->push_back({NewsSeparatorText(time), kNewsSeparatorTag, NewsRowKind::kSeparator});
    first = false;
    previousDay = time.day;
    rows->push_back({NewsRowText(record, time), static_cast<std::int32_t>(record.id), NewsRowKind::kItem});
  }
  if (!query.searching) rows->push_back({kNewsMoreText, kNewsMoreTag, NewsRowKind::kMore});
}

}  // namespace zuvo::views
