// News types: the [NEWSTYPE] section of ..\CFG\NewsType.INI, the process-wide list of the chosen
// types with their branches (a branch is a tab title and the keywords a headline must contain
// one of), and the picker in which the user chooses the types that get tabs.
//
// The file ([NEWSTYPE]):
//   Filter=%d,%d,%d,%d      four 32-bit masks; type n (1..128) is chosen when bit (n-1)%32 of
//                           mask (n-1)/32 is set. Missing numbers are 0.
//   ID<n>=name              the type's tab title; empty or absent = no type n.
//   ID<n>_BRANCH<k>=name,keyword,keyword...   k = 1, 2, ... without gaps; the first branch with
//                           an empty name or without keywords ends the type's branches; an empty
//                           keyword (",,") ends the keywords.
// Values are cut at their byte limit on a character boundary.
//
// How a view uses the list (UI thread only):
// - It keeps a type by its id and a branch by its number (1-based; 0 = no branch), never a
//   pointer or reference into the list: LoadNewsTypes replaces the list, and every pointer
//   FindNewsType / FindNewsBranch / NewsTypes handed out is void from then on. Resolve again
//   at each use (a build of the list, a tab title).
// - It learns of a reload through a NewsTypesSubscription (called after the new list is in
//   place), or by comparing NewsTypesGeneration() with the value it saw last. A branch number
//   that FindNewsBranch no longer resolves is gone: fall back to no branch (" 全部 ").
//
// The file name is written NewsType.INI by the readers and NEWSTYPE.INI by the writer; both
// reach the same file since the profile layer resolves names without regard to case.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/Form.h"

class TLabel;
class TXPListBox;
namespace zuvo::widgets {
class TXPButton;
}  // namespace zuvo::widgets

namespace zuvo::views {

constexpr const char kNewsTypeFile[] = "..\\CFG\\NewsType.INI";
constexpr const char kNewsTypeSection[] = "NEWSTYPE";
constexpr int kNewsTypeCount = 128;              // type ids 1..128
constexpr std::size_t kNewsTypeNameBytes = 254;  // ID<n> as the list reads it
constexpr std::size_t kNewsBranchBytes = 254;    // ID<n>_BRANCH<k>
constexpr std::size_t kNewsFilterBytes = 255;    // Filter
constexpr std::size_t kNewsPickerNameBytes = 255;  // ID<n> as the picker reads it

// Where the keys of [NEWSTYPE] come from: the value of `key` (blanks around it trimmed, one pair
// of quotes stripped), at most maxBytes bytes cut on a character boundary; "" when absent.
using NewsTypeKeyReader = std::function<std::string(const char* key, std::size_t maxBytes)>;
// The section in kNewsTypeFile (or another INI file) through the profile layer.
NewsTypeKeyReader NewsTypeFileReader(const char* fileName = kNewsTypeFile);
// The same reading rules over an INI text held in memory (tests, fuzzing): section and key
// names without regard to ASCII case, the first of a repeated section or key wins, lines
// starting with ';' are comments.
NewsTypeKeyReader NewsTypeTextReader(std::string iniText);

// The four masks of `Filter`.
struct NewsTypeFilter {
  std::array<std::int32_t, 4> masks{};

  bool Chosen(int id) const;   // false outside 1..128
  void Choose(int id);         // ignored outside 1..128
  // "%d,%d,%d,%d".
  std::string Format() const;
  // sscanf "%d,%d,%d,%d": the numbers read before the first mismatch, the rest 0; a number
  // beyond the 32-bit range keeps its low 32 bits.
  static NewsTypeFilter Parse(std::string_view text);
};
// `Filter` read (default "0,0,0,0", at most 255 bytes) and parsed.
NewsTypeFilter ReadNewsTypeFilter(const NewsTypeKeyReader& reader);

// ---- the type list (real record names) ----
struct cls_msg_branch {
  std::string name;                   // the tab title: one blank, the branch name, one blank
  std::vector<std::string> keywords;  // in the order written, none empty
};
struct cls_msg_search {
  std::uint8_t id = 0;                   // 1..128
  std::string name;                      // ID<n> as read
  std::vector<cls_msg_branch> branches;  // branch k is branches[k - 1]
};

// The text up to the first ',' (or the end) into `out`; returns the bytes consumed, the comma
// included when one follows.
std::size_t SplitNewsToken(std::string& out, std::string_view text);
// Branch k of type id; false when absent or invalid (empty name or no keyword).
bool LoadNewsBranch(cls_msg_branch& record, int id, int k, const NewsTypeKeyReader& reader);
// Type id with its branches; false when ID<id> is empty.
bool LoadNewsType(cls_msg_search& record, int id, const NewsTypeKeyReader& reader);
// The whole list from a reader: the chosen types with a name, ascending id (no globals).
std::vector<cls_msg_search> ReadNewsTypes(const NewsTypeKeyReader& reader);

// An id and name of a type that has one (ID<n> not empty), ascending id.
struct NewsTypeName {
  int id = 0;
  std::string name;
  bool chosen = false;   // its Filter bit is set
};
// Every named type (chosenOnly: only the chosen ones), names read with at most maxBytes bytes.
// The news view's type tabs are the chosen ones; the picker lists all of them.
std::vector<NewsTypeName> ReadNewsTypeNames(const NewsTypeKeyReader& reader, bool chosenOnly,
                                            std::size_t maxBytes = kNewsTypeNameBytes);

// ---- the process-wide list ----
// Program start: an empty list, then LoadNewsTypes. Safe to call again (reloads).
void InitNewsTypes();
// Program end: the list emptied; subscribers are told as for a reload.
void FreeNewsTypes();
// Re-reads the list from kNewsTypeFile, then tells every subscriber.
void LoadNewsTypes();
// The same from another reader (tests).
void LoadNewsTypesFrom(const NewsTypeKeyReader& reader);

// The current list, ascending id. Valid until the next Load/Free: do not keep it.
const std::vector<cls_msg_search>& NewsTypes();
// The record of type id, or null when that type is not in the list. Valid until the next
// Load/Free.
const cls_msg_search* FindNewsType(int id);
// Branch number `branch` (1-based) of type id, or null (no such type or branch; 0 is no branch
// and also gives null). Valid until the next Load/Free.
const cls_msg_branch* FindNewsBranch(int id, int branch);
// The number of branches of type id (0 when it is not in the list).
int NewsBranchCount(int id);
// 0 until the list is first read (InitNewsTypes, or the first use of the list, which reads
// the file once); then grows by one at every Load/Free: a view that saw another value must
// re-resolve.
std::uint32_t NewsTypesGeneration();

// Called after each Load/Free while it lives. A subscriber may free other subscriptions (or
// its own) from inside the call; one freed before its turn is not called.
class NewsTypesSubscription {
 public:
  NewsTypesSubscription() = default;
  explicit NewsTypesSubscription(std::function<void()> onReload);
  ~NewsTypesSubscription();
  NewsTypesSubscription(NewsTypesSubscription&& other) noexcept;
  NewsTypesSubscription& operator=(NewsTypesSubscription&& other) noexcept;
  NewsTypesSubscription(const NewsTypesSubscription&) = delete;
  NewsTypesSubscription& operator=(const NewsTypesSubscription&) = delete;

 private:
  int token_ = 0;
};

// ---- the picker ----
// Two lists of (id, name) in list order, each with its selected row, and the changed flag.
class NewsTypePicker {
 public:
  struct Entry {
    int id = 0;
    std::string name;
  };
  // Chosen and available lists from the file: every named type, by its Filter bit; the first
  // row of each selected.
  void Fill(const NewsTypeKeyReader& reader);

  const std::vector<Entry>& Chosen() const { return chosen_; }
  const std::vector<Entry>& Available() const { return available_; }
  int ChosenSelected() const { return chosenSelected_; }        // -1 when the list is empty
  int AvailableSelected() const { return availableSelected_; }  // -1 when the list is empty
  void SelectChosen(int row);       // out of range: ignored
  void SelectAvailable(int row);
  bool Changed() const { return changed_; }

  // 添加 <-: the selected available type to the end of the chosen list. False when nothing
  // moved (empty list).
  bool Add();
  // 删除 ->: the selected chosen type to the end of the available list.
  bool Remove();
  // The filter of the chosen list.
  NewsTypeFilter Filter() const;

 private:
  static bool Move(std::vector<Entry>& from, int& fromSelected, std::vector<Entry>& to,
                   int& toSelected);
  std::vector<Entry> chosen_;
  std::vector<Entry> available_;
  int chosenSelected_ = -1;
  int availableSelected_ = -1;
  bool changed_ = false;
};

// The picker's form "选择新闻类型": a thin form over a NewsTypePicker; the list boxes mirror it.
class TSelNewsTypes : public TForm {
 public:
  // Fills the picker from `reader` (default: kNewsTypeFile) and the two lists from it.
  explicit TSelNewsTypes(TComponent* owner, const NewsTypeKeyReader& reader = {});
  const char* ClassName() const override { return "TSelNewsTypes"; }

  NewsTypePicker& Picker() { return picker_; }
  const NewsTypePicker& Picker() const { return picker_; }

  void ListBox1DblClick(TObject* sender);   // the selected chosen type back (删除 ->)
  void ListBox2DblClick(TObject* sender);   // the selected available type over (添加 <-)

  TLabel* Label1 = nullptr;                         // "已选择的类型:"
  TLabel* Label2 = nullptr;                         // "可供选择的类型:"
  TXPListBox* ListBox1 = nullptr;    // chosen
  TXPListBox* ListBox2 = nullptr;    // available
  zuvo::widgets::TXPButton* Button1 = nullptr;      // "添加 <-"
  zuvo::widgets::TXPButton* Button2 = nullptr;      // "删除 ->"
  zuvo::widgets::TXPButton* Button3 = nullptr;      // "确定" (default, modal result OK)
  zuvo::widgets::TXPButton* Button4 = nullptr;      // "取消"

 private:
  void ShowLists();   // the list boxes from the picker
  void TakeSelection();   // the list boxes' selected rows into the picker
  NewsTypePicker picker_;
};

// Writes `Filter` into [NEWSTYPE] of ..\CFG\NEWSTYPE.INI, keeping the file's other lines; the
// file is replaced whole or left as it was. False when it could not be written.
bool SaveNewsTypeFilter(const NewsTypeFilter& filter);

// The whole selection flow behind the news view's "新闻类型(&T)": runs the picker modally (one
// ModalDialogScope held while it runs) with `owner` as its owner; on OK with a change writes
// the new Filter into [NEWSTYPE] of ..\CFG\NEWSTYPE.INI and calls LoadNewsTypes (every
// subscriber hears of it). Returns true when the new filter was written: the caller then
// rebuilds its type tabs. False for cancel, OK without a change, or a write that failed (the
// file and the list stay as they were).
bool RunNewsTypePicker(TComponent* owner);

}  // namespace zuvo::views
