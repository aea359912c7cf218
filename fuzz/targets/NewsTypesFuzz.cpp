// Fuzz target "newstypes": the news-type list read from NewsType.INI.
// Input: the file's bytes; after the part separator, an optional control part of picker moves
// (each byte: bit 0 chooses add or remove, the rest the row to select first).
// Property: the file read through the profile layer and the same bytes read as text give the
// same list; the list holds only chosen types with a name, ascending and once each; every
// name and keyword fits its limit without a split double-byte character; every branch title
// is a name between two blanks, has at least one keyword and no keyword is empty or holds a
// comma; the branch after the last is invalid; the Filter text formats and parses back to the
// same masks; the process-wide list after a reload equals the one read, with its subscribers
// told once. The picker lists every named type once, in one of its two lists, split by the
// filter; any moves keep every type once, and its filter chooses exactly the chosen list.
#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "platform/text/Text.h"
#include "views/Selnews.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using namespace zuvo::views;
namespace gbk = zuvo::platform::gbk;

namespace {

bool FitsWhole(const std::string& text, std::size_t maxBytes) {
  return text.size() <= maxBytes && gbk::CutLength(text, maxBytes) == text.size() &&
         text.find('\0') == std::string::npos;
}

bool SameBranches(const std::vector<cls_msg_branch>& a, const std::vector<cls_msg_branch>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].name != b[i].name || a[i].keywords != b[i].keywords) return false;
  return true;
}

bool SameLists(const std::vector<cls_msg_search>& a, const std::vector<cls_msg_search>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].id != b[i].id || a[i].name != b[i].name || !SameBranches(a[i].branches, b[i].branches))
      return false;
  return true;
}

void CheckList(const std::vector<cls_msg_search>& list, const NewsTypeFilter& filter,
               const NewsTypeKeyReader& reader) {
  int previous = 0;
  for (const cls_msg_search& type : list) {
    FUZZ_CHECK(type.id > previous && type.id <= kNewsTypeCount, "types ascend once each within 1..128");
    previous = type.id;
    FUZZ_CHECK(filter.Chosen(type.id), "only chosen types are listed");
    FUZZ_CHECK(!type.name.empty() && FitsWhole(type.name, kNewsTypeNameBytes), "a type name fits whole");
    for (const cls_msg_branch& branch : type.branches) {
      FUZZ_CHECK(branch.name.size() > 2 && branch.name.front() == ' ' && branch.name.back() == ' ',
                 "a branch title is a name between two blanks");
      FUZZ_CHECK(FitsWhole(branch.name.substr(1, branch.name.size() - 2), kNewsBranchBytes),
                 "a branch name fits whole");
      FUZZ_CHECK(!branch.keywords.empty(), "a branch has a keyword");
      for (const std::string& keyword : branch.keywords)
        FUZZ_CHECK(!keyword.empty() && keyword.find(',') == std::string::npos && FitsWhole(keyword, kNewsBranchBytes),
                   "keywords are non-empty tokens");
    }
    cls_msg_branch after;
    FUZZ_CHECK(!LoadNewsBranch(after, type.id, static_cast<int>(type.branches.size()) + 1, reader),
               "the branch after the last is invalid");
  }
}

void CheckPicker(const NewsTypeKeyReader& reader, const NewsTypeFilter& filter, std::string_view moves) {
  const std::vector<NewsTypeName> named = ReadNewsTypeNames(reader, false, kNewsPickerNameBytes);
  NewsTypePicker picker;
  picker.Fill(reader);
  FUZZ_CHECK(picker.Chosen().size() + picker.Available().size() == named.size(), "every named type is listed once");
  for (const auto& entry : picker.Chosen()) FUZZ_CHECK(filter.Chosen(entry.id), "the chosen list is the filter's");
  for (const auto& entry : picker.Available()) FUZZ_CHECK(!filter.Chosen(entry.id), "the available list is not");
  FUZZ_CHECK(!picker.Changed(), "a filled picker is unchanged");

  for (unsigned char move : moves.substr(0, 512)) {
    const int row = move >> 1;
    if (move & 1) {
      picker.SelectChosen(row);
      picker.Remove();
    } else {
      picker.SelectAvailable(row);
      picker.Add();
    }
    FUZZ_CHECK(picker.ChosenSelected() < static_cast<int>(picker.Chosen().size()) &&
                   picker.AvailableSelected() < static_cast<int>(picker.Available().size()),
               "selections stay inside their lists");
  }
  std::set<int> ids;
  for (const auto& entry : picker.Chosen()) ids.insert(entry.id);
  for (const auto& entry : picker.Available()) ids.insert(entry.id);
  FUZZ_CHECK(ids.size() == named.size(), "moves keep every type once");
  const NewsTypeFilter chosen = picker.Filter();
  std::set<int> chosenIds;
  for (const auto& entry : picker.Chosen()) chosenIds.insert(entry.id);
  for (int id = 1; id <= kNewsTypeCount; ++id)
    FUZZ_CHECK(chosen.Chosen(id) == (chosenIds.count(id) == 1), "the picker's filter is its chosen list");
}

}  // namespace

int FuzzNewsTypes(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string_view> parts = fuzz::SplitParts(input, 2);
  const std::string_view file = parts.empty() ? std::string_view() : parts[0];
  const std::string_view moves = parts.size() > 1 ? parts[1] : std::string_view();

  fuzz::Sandbox::Write("cfg/NewsType.INI", file);
  const NewsTypeKeyReader fromFile = NewsTypeFileReader();
  const NewsTypeKeyReader fromText = NewsTypeTextReader(std::string(file));

  const NewsTypeFilter filter = ReadNewsTypeFilter(fromText);
  FUZZ_CHECK(NewsTypeFilter::Parse(filter.Format()).masks == filter.masks, "the filter formats back");
  FUZZ_CHECK(ReadNewsTypeFilter(fromFile).masks == filter.masks, "file and text give one filter");

  const std::vector<cls_msg_search> list = ReadNewsTypes(fromText);
  FUZZ_CHECK(SameLists(list, ReadNewsTypes(fromFile)), "file and text give one list");
  CheckList(list, filter, fromText);

  int told = 0;
  {
    NewsTypesSubscription subscription([&told] { ++told; });
    LoadNewsTypes();
  }
  FUZZ_CHECK(told == 1, "a reload tells its subscriber once");
  FUZZ_CHECK(SameLists(NewsTypes(), list), "the process-wide list is the one read");
  for (const cls_msg_search& type : list) {
    FUZZ_CHECK(FindNewsType(type.id) != nullptr && NewsBranchCount(type.id) == static_cast<int>(type.branches.size()),
               "types resolve by id");
    FUZZ_CHECK(FindNewsBranch(type.id, static_cast<int>(type.branches.size()) + 1) == nullptr &&
                   FindNewsBranch(type.id, 0) == nullptr,
               "branches resolve by number only inside the list");
  }

  CheckPicker(fromText, filter, moves);
  FreeNewsTypes();
  return 0;
}
