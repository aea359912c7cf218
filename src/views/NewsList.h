// The rows of the news view's list, built from news records as a pure function: the records of
// one type (oldest first, as the news index hands them out), a branch's keywords or a search
// text, the user's news rights and the hour offset of market 0 give the texts and tags of the
// rows, newest first, with a separator before each change of day, a star on read items and the
// more-news row at the end. The view only copies the rows into its list box.
//
// Titles and search texts are GBK. Matching is case-sensitive and byte-exact, but a keyword is
// only found where it starts at a character of the title, never across the second byte of one
// character and the first of the next. Titles are read within their 80 bytes whatever the
// record holds. Pure; any thread.
#pragma once

#include "data/TimeZones.h"
#include "data/NewsIndex.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zuvo::views {

// Tags of the rows that are no news item.
constexpr std::int32_t kNewsSeparatorTag = -3;   // "--- m/d ---"
constexpr std::int32_t kNewsMoreTag = -2;        // the more-news row, or the catch-up row

// Records a list build copies at most (the news index keeps as many).
constexpr int kNewsListRecords = 5000;
// Bytes of the search text that are matched; the text is cut at a character boundary.
constexpr std::size_t kNewsSearchBytes = 127;
// Bytes of one search string kept in the MRU.
constexpr std::size_t kNewsMruBytes = 63;

// The fixed rows' texts (GBK).
extern const char kNewsMoreText[];      // "◇ 查看更多新闻..."
extern const char kNewsCatchUpText[];   // "◇ 正在补全新闻，请稍候..."
extern const char kNewsReadMark[];      // "★", two bytes that replace a row's leading blanks

// What a row is. The kind, not the tag, tells them apart: an item's id may be any 32-bit value,
// those that read as -2 or -3 included.
enum class NewsRowKind : std::uint8_t { kItem, kSeparator, kMore };

struct NewsRow {
  std::string text;
  std::int32_t tag = 0;   // the news id (as stored), or one of the tags above
  NewsRowKind kind = NewsRowKind::kItem;
};

// True when `needle` occurs in `text` starting at the first byte of one of its characters (GBK
// split as platform/text/Text.h splits it). An empty needle is found.
bool ContainsAtCharStart(std::string_view text, std::string_view needle);
// The title of a record, up to its terminator and never past its 80 bytes.
std::string_view NewsTitle(const NewsRecord& record);
// `text` cut to at most `maxBytes` without splitting a character.
std::string CutGbk(std::string_view text, std::size_t maxBytes);

// The user's news right of a category (1..128).
using NewsRightTest = bool (*)(int category);

struct NewsListQuery {
  // Branch keywords: a record is listed when its title holds any one of them. Empty: no branch.
  std::vector<std::string> keywords;
  // Search mode: the title must hold `search` (callers cut it to kNewsSearchBytes), and no
  // more-news row ends the list.
  bool searching = false;
  std::string search;
  // Null: every category passes (no request client, offline browsing).
  NewsRightTest hasRight = nullptr;
  // Hour offset of market 0, category 0 (+/-23).
  int zoneOffset = 0;
  // The request client is catching up: the list is the single catch-up row.
  bool catchingUp = false;
};

// One listed record's row as the list shows it: "  %2d/%02d %2d:%02d %s", with "★" in place
// of the two leading blanks when the record is read. `time` is the shifted time.
std::string NewsRowText(const NewsRecord& record, const StampTime& time);
// The separator before a record of another day: "               --- %d/%d ---".
std::string NewsSeparatorText(const StampTime& time);

// Builds the rows of `count` records (oldest first; walked newest first) into `rows`, which is
// cleared first. `count` is held to 0..kNewsListRecords. A null `records` lists nothing.
void BuildNewsRows(const NewsRecord* records, int count, const NewsListQuery& query, std::vector<NewsRow>* rows);

}  // namespace zuvo::views
