// Fuzz target "newslist": the news view's rows built from news records (BuildNewsRows).
// Input: a control part (zone offset byte, flags byte: 1 searching, 2 catching up, 4 rights
// filter of the even categories; then the search text or the comma-separated branch keywords
// up to the first NUL), then after the part separator the records as the index holds them,
// 92 bytes each (a partial tail is ignored, at most 5000 taken). A single part is all records.
// Property: the rows follow a simple model: catching up gives the one catch-up row; otherwise
// exactly the records that pass the rights and the text filter (a needle found at a character
// start by a plain walk) are listed newest first, each as an item row carrying its id whose
// text starts with two blanks or the read mark, with a separator row between two listed
// records of different shown days and nowhere else, and the more-news row last unless
// searching. No title byte beyond a record's 80 is ever shown.
#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "views/NewsList.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace zuvo::views;

bool EvenCategory(int category) { return category % 2 == 0; }

// A plain walk over GBK characters (lead 0x81..0xFE with a trail 0x40..0xFE but not 0x7F).
bool ModelContains(std::string_view text, std::string_view needle) {
  if (needle.empty()) return true;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text.size() - at >= needle.size() && text.compare(at, needle.size(), needle) == 0) return true;
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t step = 1;
    if (lead >= 0x81 && lead <= 0xFE && at + 1 < text.size()) {
      const auto trail = static_cast<unsigned char>(text[at + 1]);
      if (trail >= 0x40 && trail <= 0xFE && trail != 0x7F) step = 2;
    }
    at += step;
  }
  return false;
}

}  // namespace

int FuzzNewsList(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const fuzz::ControlledInput split = fuzz::SplitControlAndParts(input, 2);
  fuzz::ControlReader control(split.control);
  const std::string_view file = split.parts.empty() ? std::string_view() : split.parts[0];

  NewsListQuery query;
  query.zoneOffset = static_cast<std::int8_t>(control.U8());
  const std::uint8_t flags = control.U8();
  query.searching = (flags & 1) != 0;
  query.catchingUp = (flags & 2) != 0;
  if ((flags & 4) != 0) query.hasRight = &EvenCategory;
  std::string text(control.Bytes(200));
  text = text.substr(0, text.find('\0'));
  if (query.searching) {
    query.search = CutGbk(text, kNewsSearchBytes);
  } else {
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t comma = std::min(text.find(',', at), text.size());
      if (comma > at) query.keywords.push_back(text.substr(at, comma - at));
      at = comma + 1;
    }
  }

  const std::size_t count = std::min<std::size_t>(file.size() / sizeof(NewsRecord), kNewsListRecords);
  std::vector<NewsRecord> records(count);
  if (count > 0) std::memcpy(records.data(), file.data(), count * sizeof(NewsRecord));

  std::vector<NewsRow> rows;
  BuildNewsRows(records.data(), static_cast<int>(count), query, &rows);

  if (query.catchingUp) {
    FUZZ_CHECK(rows.size() == 1 && rows[0].kind == NewsRowKind::kMore && rows[0].tag == kNewsMoreTag,
               "catching up lists the single catch-up row");
    return 0;
  }

  std::size_t at = 0;
  bool first = true;
  int previousDay = 0;
  for (std::size_t i = count; i-- > 0;) {
    const NewsRecord& record = records[i];
    if (query.hasRight != nullptr && !query.hasRight(static_cast<int>(record.categoryAndRead >> 1))) continue;
    const std::string_view title(record.title, strnlen(record.title, sizeof record.title));
    bool listed = true;
    if (query.searching) {
      listed = ModelContains(title, query.search);
    } else if (!query.keywords.empty()) {
      listed = std::any_of(query.keywords.begin(), query.keywords.end(),
                           [&](const std::string& keyword) { return ModelContains(title, keyword); });
    }
    if (!listed) continue;
    const StampTime time = ShiftStampTime(SplitStamp(record.stamp), query.zoneOffset);
    if (!first && time.day != previousDay) {
      FUZZ_CHECK(at < rows.size() && rows[at].kind == NewsRowKind::kSeparator && rows[at].tag == kNewsSeparatorTag,
                 "a change of day is separated");
      ++at;
    }
    first = false;
    previousDay = time.day;
    FUZZ_CHECK(at < rows.size() && rows[at].kind == NewsRowKind::kItem, "every listed record has its row");
    const NewsRow& row = rows[at++];
    FUZZ_CHECK(row.tag == static_cast<std::int32_t>(record.id), "an item row carries its id");
    const bool read = (record.categoryAndRead & 1u) != 0;
    FUZZ_CHECK(row.text.compare(0, 2, read ? kNewsReadMark : "  ") == 0, "a row starts with its read mark");
    FUZZ_CHECK(row.text.size() >= title.size() && row.text.compare(row.text.size() - title.size(), title.size(), title) == 0,
               "a row ends with its bounded title");
    FUZZ_CHECK(time.month >= 0 && time.day >= 0 && time.hour >= 0 && time.minute >= 0, "times stay as stored or shifted");
  }
  if (!query.searching) {
    FUZZ_CHECK(at < rows.size() && rows[at].kind == NewsRowKind::kMore, "the list ends with the more-news row");
    ++at;
  }
  FUZZ_CHECK(at == rows.size(), "no row beyond the model's");
  return 0;
}
