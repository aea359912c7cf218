#include "views/Selnews.h"

#include "platform/forms/Panel.h"
#include "platform/kernel/Profile.h"
#include "platform/text/Text.h"
#include "platform/windows/WinUser.h"
#include "shell/ModalDialog.h"
#include "shell/ViewHelpers.h"
#include "widgets/Xpbutton.h"
#include "widgets/Xplistbox.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>

using zuvo::widgets::TXPButton;
namespace gbk = zuvo::platform::gbk;

namespace zuvo::views {

namespace {

// The file the picker writes; the same file as kNewsTypeFile to the case-blind profile layer.
constexpr const char kNewsTypeWriteFile[] = "..\\CFG\\NEWSTYPE.INI";

// A value ends at its first zero byte, as the program's readers take it, and at maxBytes on a
// character boundary.
std::string Cut(std::string_view text, std::size_t maxBytes) {
  text = text.substr(0, text.find('\0'));
  return std::string(text.substr(0, gbk::CutLength(text, maxBytes)));
}

std::string TypeKey(int id) {
  char key[24];
  std::snprintf(key, sizeof key, "ID%d", id);
  return key;
}

std::string BranchKey(int id, int k) {
  char key[40];
  std::snprintf(key, sizeof key, "ID%d_BRANCH%d", id, k);
  return key;
}

// ---- the INI text reader: the profile layer's reading rules over text in memory ----
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// A ']' that is the second byte of a double-byte character does not close a section name.
std::size_t FindClose(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ']') return i;
    if (gbk::IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) ++i;
  }
  return std::string_view::npos;
}

// A section or key name ends at a NUL byte, as the profile layer reads it (a C string cannot
// hold one): "ID1\0x" names ID1.
std::string_view NameBeforeNul(std::string_view text) { return Trim(text.substr(0, text.find('\0'))); }

// The keys of the first [NEWSTYPE] section, by upper-cased name; the first of a repeated key.
std::unordered_map<std::string, std::string> SectionKeys(std::string_view bytes) {
  std::unordered_map<std::string, std::string> keys;
  enum { Before, Inside, After } state = Before;
  while (!bytes.empty() && state != After) {
    const std::size_t end = bytes.find_first_of("\r\n");
    const std::string_view text = Trim(bytes.substr(0, end));
    if (end == std::string_view::npos) {
      bytes = {};
    } else {
      const bool crlf = bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n';
      bytes.remove_prefix(end + (crlf ? 2 : 1));
    }
    if (text.empty() || text.front() == ';') continue;
    if (text.front() == '[') {
      const std::size_t close = FindClose(text);
      const std::string_view name =
          NameBeforeNul(text.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
      if (state == Inside) state = After;
      else if (gbk::EqualsNoCase(name, kNewsTypeSection)) state = Inside;
      continue;
    }
    if (state != Inside) continue;
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view name = NameBeforeNul(text.substr(0, equals));
    if (name.empty()) continue;
    keys.emplace(gbk::Upper(name), std::string(Unquote(Trim(text.substr(equals + 1)))));
  }
  return keys;
}

// ---- the process-wide list ----
struct NewsTypesState {
  std::vector<cls_msg_search> list;
  bool loaded = false;
  std::uint32_t generation = 0;
  std::map<int, std::function<void()>> subscribers;   // by token, in subscription order
  int nextToken = 1;
};

NewsTypesState& State() {
  static NewsTypesState state;
  return state;
}

// The list as first used: read once when nothing loaded it yet.
std::vector<cls_msg_search>& List() {
  NewsTypesState& state = State();
  if (!state.loaded) {
    state.loaded = true;
    state.list = ReadNewsTypes(NewsTypeFileReader());
    ++state.generation;   // nobody saw a list before: nobody to tell
  }
  return state.list;
}

void Replace(std::vector<cls_msg_search> list) {
  NewsTypesState& state = State();
  state.list = std::move(list);
  state.loaded = true;
  ++state.generation;
  std::vector<int> tokens;
  tokens.reserve(state.subscribers.size());
  for (const auto& [token, call] : state.subscribers) tokens.push_back(token);
  for (int token : tokens) {
    auto it = state.subscribers.find(token);
    if (it == state.subscribers.end()) continue;   // freed by an earlier subscriber
    const std::function<void()> call = it->second;   // a copy: the subscriber may free itself
    if (call) call();
  }
}

}  // namespace

// ---- readers ----
NewsTypeKeyReader NewsTypeFileReader(const char* fileName) {
  std::string file = fileName ? fileName : kNewsTypeFile;
  return [file](const char* key, std::size_t maxBytes) {
    return Cut(platform::profile::ReadText(kNewsTypeSection, key, "", file.c_str(), maxBytes), maxBytes);
  };
}

NewsTypeKeyReader NewsTypeTextReader(std::string iniText) {
  auto keys = std::make_shared<const std::unordered_map<std::string, std::string>>(SectionKeys(iniText));
  return [keys](const char* key, std::size_t maxBytes) {
    auto it = keys->find(gbk::Upper(Trim(key ? key : "")));
    return it == keys->end() ? std::string() : Cut(it->second, maxBytes);
  };
}

// ---- the filter ----
bool NewsTypeFilter::Chosen(int id) const {
  if (id < 1 || id > kNewsTypeCount) return false;
  const auto mask = static_cast<std::uint32_t>(masks[(id - 1) / 32]);
  return (mask >> ((id - 1) % 32)) & 1u;
}

void NewsTypeFilter::Choose(int id) {
  if (id < 1 || id > kNewsTypeCount) return;
  auto mask = static_cast<std::uint32_t>(masks[(id - 1) / 32]);
  mask |= 1u << ((id - 1) % 32);
  masks[(id - 1) / 32] = static_cast<std::int32_t>(mask);
}

std::string NewsTypeFilter::Format() const {
  char text[64];
  std::snprintf(text, sizeof text, "%d,%d,%d,%d", masks[0], masks[1], masks[2], masks[3]);
  return text;
}

NewsTypeFilter NewsTypeFilter::Parse(std::string_view text) {
  NewsTypeFilter filter;
  std::size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (at >= text.size() || text[at] != ',') break;
      ++at;
    }
    while (at < text.size() && IsBlank(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    if (at >= text.size() || text[at] < '0' || text[at] > '9') break;
    std::uint32_t value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9')
      value = value * 10u + static_cast<std::uint32_t>(text[at++] - '0');
    if (negative) value = 0u - value;
    filter.masks[i] = static_cast<std::int32_t>(value);
  }
  return filter;
}

NewsTypeFilter ReadNewsTypeFilter(const NewsTypeKeyReader& reader) {
  std::string text = reader("Filter", kNewsFilterBytes);
  if (text.empty()) text = "0,0,0,0";
  return NewsTypeFilter::Parse(text);
}

// ---- types and branches ----
std::size_t SplitNewsToken(std::string& out, std::string_view text) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) {
    out.assign(text);
    return text.size();
  }
  out.assign(text.substr(0, comma));
  return comma + 1;
}

bool LoadNewsBranch(cls_msg_branch& record, int id, int k, const NewsTypeKeyReader& reader) {
  const std::string value = reader(BranchKey(id, k).c_str(), kNewsBranchBytes);
  record.keywords.clear();
  std::string token;
  std::size_t consumed = SplitNewsToken(token, value);
  std::size_t at = consumed;
  record.name = " " + token + " ";
  while (consumed > 1 && at < value.size()) {
    consumed = SplitNewsToken(token, std::string_view(value).substr(at));
    at += consumed;
    if (!token.empty()) record.keywords.push_back(token);
  }
  return record.name.size() > 2 && !record.keywords.empty();
}

bool LoadNewsType(cls_msg_search& record, int id, const NewsTypeKeyReader& reader) {
  record.id = static_cast<std::uint8_t>(id);
  record.branches.clear();
  record.name = reader(TypeKey(id).c_str(), kNewsTypeNameBytes);
  if (record.name.empty()) return false;
  for (int k = 1;; ++k) {
    cls_msg_branch branch;
    if (!LoadNewsBranch(branch, id, k, reader)) break;
    record.branches.push_back(std::move(branch));
  }
  return true;
}

std::vector<cls_msg_search> ReadNewsTypes(const NewsTypeKeyReader& reader) {
  std::vector<cls_msg_search> list;
  const NewsTypeFilter filter = ReadNewsTypeFilter(reader);
  for (int id = 1; id <= kNewsTypeCount; ++id) {
    if (!filter.Chosen(id)) continue;
    cls_msg_search record;
    if (LoadNewsType(record, id, reader)) list.push_back(std::move(record));
  }
  return list;
}

std::vector<NewsTypeName> ReadNewsTypeNames(const NewsTypeKeyReader& reader, bool chosenOnly,
                                            std::size_t maxBytes) {
  std::vector<NewsTypeName> names;
  const NewsTypeFilter filter = ReadNewsTypeFilter(reader);
  for (int id = 1; id <= kNewsTypeCount; ++id) {
    const bool chosen = filter.Chosen(id);
    if (chosenOnly && !chosen) continue;
    std::string name = reader(TypeKey(id).c_str(), maxBytes);
    if (name.empty()) continue;
    names.push_back(NewsTypeName{id, std::move(name), chosen});
  }
  return names;
}

// ---- the process-wide list ----
void InitNewsTypes() { LoadNewsTypes(); }

void FreeNewsTypes() { Replace({}); }

void LoadNewsTypes() { LoadNewsTypesFrom(NewsTypeFileReader()); }

void LoadNewsTypesFrom(const NewsTypeKeyReader& reader) { Replace(ReadNewsTypes(reader)); }

const std::vector<cls_msg_search>& NewsTypes() { return List(); }

const cls_msg_search* FindNewsType(int id) {
  for (const cls_msg_search& record : List())
    if (record.id == id) return &record;
  return nullptr;
}

const cls_msg_branch* FindNewsBranch(int id, int branch) {
  const cls_msg_search* type = FindNewsType(id);
  if (!type || branch < 1 || static_cast<std::size_t>(branch) > type->branches.size()) return nullptr;
  return &type->branches[static_cast<std::size_t>(branch) - 1];
}

int NewsBranchCount(int id) {
  const cls_msg_search* type = FindNewsType(id);
  return type ? static_cast<int>(type->branches.size()) : 0;
}

std::uint32_t NewsTypesGeneration() { return State().generation; }

NewsTypesSubscription::NewsTypesSubscription(std::function<void()> onReload) {
  NewsTypesState& state = State();
  token_ = state.nextToken++;
  state.subscribers.emplace(token_, std::move(onReload));
}

NewsTypesSubscription::~NewsTypesSubscription() {
  if (token_ != 0) State().subscribers.erase(token_);
}

NewsTypesSubscription::NewsTypesSubscription(NewsTypesSubscription&& other) noexcept
    : token_(std::exchange(other.token_, 0)) {}

NewsTypesSubscription& NewsTypesSubscription::operator=(NewsTypesSubscription&& other) noexcept {
  if (this != &other) {
    if (token_ != 0) State().subscribers.erase(token_);
    token_ = std::exchange(other.token_, 0);
  }
  return *this;
}

// ---- the picker ----
void NewsTypePicker::Fill(const NewsTypeKeyReader& reader) {
  chosen_.clear();
  available_.clear();
  changed_ = false;
  for (NewsTypeName& type : ReadNewsTypeNames(reader, false, kNewsPickerNameBytes))
    (type.chosen ? chosen_ : available_).push_back(Entry{type.id, std::move(type.name)});
  chosenSelected_ = chosen_.empty() ? -1 : 0;
  availableSelected_ = available_.empty() ? -1 : 0;
}

void NewsTypePicker::SelectChosen(int row) {
  if (row >= 0 && static_cast<std::size_t>(row) < chosen_.size()) chosenSelected_ = row;
}

void NewsTypePicker::SelectAvailable(int row) {
  if (row >= 0 && static_cast<std::size_t>(row) < available_.size()) availableSelected_ = row;
}

bool NewsTypePicker::Move(std::vector<Entry>& from, int& fromSelected, std::vector<Entry>& to,
                          int& toSelected) {
  if (from.empty() || fromSelected < 0 || static_cast<std::size_t>(fromSelected) >= from.size())
    return false;
  const auto row = static_cast<std::size_t>(fromSelected);
  to.push_back(std::move(from[row]));
  from.erase(from.begin() + static_cast<std::ptrdiff_t>(row));
  fromSelected = from.empty() ? -1 : std::max(fromSelected - 1, 0);
  if (toSelected < 0) toSelected = 0;   // a list that was empty gets a selection to move back
  return true;
}

bool NewsTypePicker::Add() {
  if (!Move(available_, availableSelected_, chosen_, chosenSelected_)) return false;
  changed_ = true;
  return true;
}

bool NewsTypePicker::Remove() {
  if (!Move(chosen_, chosenSelected_, available_, availableSelected_)) return false;
  changed_ = true;
  return true;
}

NewsTypeFilter NewsTypePicker::Filter() const {
  NewsTypeFilter filter;
  for (const Entry& entry : chosen_) filter.Choose(entry.id);
  return filter;
}

// ---- the picker's form ----
namespace {

TXPButton* MakeNewsButton(TSelNewsTypes* form, const char* name, const char* caption, int left, int top) {
  return PlaceCaptioned<TXPButton>(form, name, caption, left, top, 75, 25);
}

TLabel* MakeNewsLabel(TSelNewsTypes* form, const char* name, const char* caption, int left, int top) {
  return PlaceCaptioned<TLabel>(form, name, caption, left, top, 150, 14);
}

TXPListBox* MakeNewsList(TSelNewsTypes* form, const char* name, int left, int top) {
  auto* list = new TXPListBox(form);
  list->SetName(name);
  list->SetParent(form);
  list->SetBounds(left, top, 150, 240);
  return list;
}

}  // namespace

TSelNewsTypes::TSelNewsTypes(TComponent* owner, const NewsTypeKeyReader& reader) : TForm(owner) {
  SetName("SelNewsTypes");
  SetCaption("选择新闻类型");
  SetBorderStyle(bsSingle);
  SetBorderIcons(1u << biSystemMenu);
  SetPosition(poDesktopCenter);
  Font()->SetName("宋体");
  SetClientWidth(420);
  SetClientHeight(300);

  Label1 = MakeNewsLabel(this, "Label1", "已选择的类型:", 10, 10);
  ListBox1 = MakeNewsList(this, "ListBox1", 10, 28);
  ListBox1->OnDblClick = Handler(this, &TSelNewsTypes::ListBox1DblClick);
  Label2 = MakeNewsLabel(this, "Label2", "可供选择的类型:", 260, 10);
  ListBox2 = MakeNewsList(this, "ListBox2", 260, 28);
  ListBox2->OnDblClick = Handler(this, &TSelNewsTypes::ListBox2DblClick);

  Button1 = MakeNewsButton(this, "Button1", "添加 <-", 172, 80);
  Button1->OnClick = Handler(this, &TSelNewsTypes::ListBox2DblClick);
  Button2 = MakeNewsButton(this, "Button2", "删除 ->", 172, 115);
  Button2->OnClick = Handler(this, &TSelNewsTypes::ListBox1DblClick);
  Button3 = MakeNewsButton(this, "Button3", "确定", 90, 272);
  Button3->SetDefault(true);
  Button3->SetModalResult(mrOk);
  Button4 = MakeNewsButton(this, "Button4", "取消", 255, 272);
  Button4->SetCancel(true);
  Button4->SetModalResult(mrCancel);

  picker_.Fill(reader ? reader : NewsTypeFileReader());
  ShowLists();
  SetActiveControl(ListBox1);
}

void TSelNewsTypes::ShowLists() {
  const auto fill = [](TXPListBox* box, const std::vector<NewsTypePicker::Entry>& entries, int selected) {
    TStrings* rows = box->Items();
    rows->BeginUpdate();
    rows->Clear();
    for (const auto& entry : entries) rows->Add(entry.name);
    rows->EndUpdate();
    box->SetItemIndex(selected);
  };
  fill(ListBox1, picker_.Chosen(), picker_.ChosenSelected());
  fill(ListBox2, picker_.Available(), picker_.AvailableSelected());
}

void TSelNewsTypes::TakeSelection() {
  picker_.SelectChosen(ListBox1->ItemIndex());
  picker_.SelectAvailable(ListBox2->ItemIndex());
}

void TSelNewsTypes::ListBox1DblClick(TObject*) {
  TakeSelection();
  if (picker_.Remove()) ShowLists();
}

void TSelNewsTypes::ListBox2DblClick(TObject*) {
  TakeSelection();
  if (picker_.Add()) ShowLists();
}

bool RunNewsTypePicker(TComponent* owner) {
  TSelNewsTypes* dialog = NewForm<TSelNewsTypes>(owner);
  TModalResult result;
  {
    ModalDialogScope modal;
    result = dialog->ShowModal();
  }
  const bool changed = result == mrOk && dialog->Picker().Changed();
  const NewsTypeFilter filter = dialog->Picker().Filter();
  TComponent::Free(dialog);
  if (!changed) return false;
  // A filter that did not reach the file is not taken over: tabs and list keep matching it.
  if (!SaveNewsTypeFilter(filter)) return false;
  LoadNewsTypes();
  return true;
}

bool SaveNewsTypeFilter(const NewsTypeFilter& filter) {
  return WritePrivateProfileStringA(kNewsTypeSection, "Filter", zuvo::platform::profile::QuoteValue(filter.Format()).c_str(),
                                    kNewsTypeWriteFile) != FALSE;
}

}  // namespace zuvo::views
