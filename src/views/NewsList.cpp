#include "views/NewsList.h"

#include "platform/text/Text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace zuvo::views {

const char kNewsMoreText[] = "◇ 查看更多新闻...";
const char kNewsCatchUpText[] = "◇ 正在补全新闻，请稍候...";
const char kNewsReadMark[] = "★";

static_assert(sizeof(kNewsReadMark) == 3, "the read mark replaces exactly two bytes");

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

std::string NewsRowText(const NewsRecord& record, const StampTime& time) {
  char head[64];
  const int n = std::snprintf(head, sizeof head, "  %2d/%02d %2d:%02d ", time.month, time.day, time.hour, time.minute);
  std::string text(head, static_cast<std::size_t>(std::max(0, n)));
  text.append(NewsTitle(record));
  if ((record.categoryAndRead & 1u) != 0) text.replace(0, 2, kNewsReadMark);
  return text;
}

std::string NewsSeparatorText(const StampTime& time) {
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
    const StampTime time = ShiftStampTime(SplitStamp(record.stamp), query.zoneOffset);
    if (!first && time.day != previousDay) rows->push_back({NewsSeparatorText(time), kNewsSeparatorTag, NewsRowKind::kSeparator});
    first = false;
    previousDay = time.day;
    rows->push_back({NewsRowText(record, time), static_cast<std::int32_t>(record.id), NewsRowKind::kItem});
  }
  if (!query.searching) rows->push_back({kNewsMoreText, kNewsMoreTag, NewsRowKind::kMore});
}

}  // namespace zuvo::views
