#include "views/Modifybk.h"

#include "data/MarketData.h"
#include "platform/text/Text.h"
#include "platform/windows/WinUser.h"
#include "shell/ViewHelpers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_set>

namespace gbk = zuvo::platform::gbk;

namespace zuvo::views {
namespace {

constexpr const char* kNewBlockName = "新板块";

const InstrumentRecord* RecordOf(const BlockMember& member) {
  return GetInstrumentRecord(STKPTR(member.market, member.category, member.index));
}

std::uint32_t MemberKey(const BlockMember& member) {
  return static_cast<std::uint32_t>(member.market) << 16 | member.index;
}

std::string FieldText(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

}  // namespace

std::string CutBlockName(const std::string& text) {
  return text.substr(0, gbk::CutLength(text, kBlockNameBytes));
}

ModiBkModel::ModiBkModel() {
  level2_.Load();
  members_.reserve(kMaxBlockMembers);
  for (int slot = 0; slot < MarketCount && slot < BlockSlotCount; ++slot) {
    const BlockRecord& block = BlockTable[slot];
    if (block.used != 0 && block.kind == kBlockPerMarket && block.members != nullptr) sources_.push_back(slot);
  }
  LoadBlock(-1);
  SetSource(0);
}

void ModiBkModel::LoadBlock(int blockIndex) {
  members_.clear();
  confirmed_ = false;
  edited_ = -1;
  name_ = kNewBlockName;
  kind_ = kBlockUser;
  if (blockIndex < 0 || blockIndex >= BlockSlotCount || blockIndex >= kMaxBlocks) return;
  const BlockRecord& block = BlockTable[blockIndex];
  if (block.used == 0) return;
  edited_ = blockIndex;
  name_ = FieldText(block.name, sizeof block.name);
  kind_ = block.kind;
  if (block.members != nullptr) {
    const int count = std::min<int>(block.memberCount, kMaxBlockMembers);
    members_.assign(block.members, block.members + count);
  }
}

std::string ModiBkModel::SourceName(int source) const {
  if (source < 0 || source >= SourceCount()) return {};
  const BlockRecord& block = BlockTable[sources_[static_cast<std::size_t>(source)]];
  return FieldText(block.name, sizeof block.name);
}

void ModiBkModel::SetSource(int source) {
  source_ = source >= 0 && source < SourceCount() ? source : -1;
  SetFilter(std::string());
}

void ModiBkModel::SetFilter(const std::string& text) {
  candidates_.clear();
  candidateRecords_.clear();
  if (source_ < 0) return;
  const BlockRecord& block = BlockTable[sources_[static_cast<std::size_t>(source_)]];
  const int count = std::min<int>(block.memberCount, kMaxBlockMembers);
  const int length = static_cast<int>(std::min<std::size_t>(text.size(), 7));
  const std::string typed = text.substr(0, static_cast<std::size_t>(length));
  for (int i = 0; i < count && static_cast<int>(candidates_.size()) < kModiBkMaxCandidates; ++i) {
    const BlockMember& member = block.members[i];
    const InstrumentRecord* record = RecordOf(member);
    if (record == nullptr) continue;
    if (length > 0) {
      char name[sizeof record->name + 1] = {};
      std::memcpy(name, record->name, sizeof record->name);
      char code[sizeof record->code + 1] = {};
      std::memcpy(code, record->code, sizeof record->code);
      const bool matches = StartsWithNoCase(typed.c_str(), code) || StartsWithNoCase(typed.c_str(), name) ||
                           PinyinMatch(name, typed.c_str(), length, level2_);
      if (!matches) continue;
    }
    candidates_.push_back(member);
    candidateRecords_.push_back(*record);
  }
}

std::vector<int> ModiBkModel::ListedMembers() const {
  std::vector<int> rows;
  rows.reserve(members_.size());
  for (std::size_t i = 0; i < members_.size(); ++i) {
    if (RecordOf(members_[i]) != nullptr) rows.push_back(static_cast<int>(i));
  }
  return rows;
}

int ModiBkModel::AddCandidates(const std::vector<int>& rows) {
  std::unordered_set<std::uint32_t> held;
  held.reserve(members_.size() * 2 + rows.size());
  for (const BlockMember& m : members_) held.insert(MemberKey(m));
  int added = 0;
  for (int row : rows) {
    if (row < 0 || row >= static_cast<int>(candidates_.size())) continue;
    if (static_cast<int>(members_.size()) >= kMaxBlockMembers) break;
    BlockMember member = candidates_[static_cast<std::size_t>(row)];
    if (held.count(MemberKey(member)) != 0 || RecordOf(member) == nullptr) continue;
    member.changeTick = 0;
    member.changeFlags = 0;
    members_.push_back(member);
    held.insert(MemberKey(member));
    ++added;
  }
  return added;
}

int ModiBkModel::AddAllCandidates() {
  std::vector<int> rows(candidates_.size());
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<int>(i);
  return AddCandidates(rows);
}

void ModiBkModel::RemoveMembers(const std::vector<bool>& selected) {
  const std::size_t n = std::min(selected.size(), members_.size());
  for (std::size_t i = n; i-- > 0;) {
    if (selected[i]) members_.erase(members_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

void ModiBkModel::MoveUp(std::vector<bool>& selected) {
  selected.resize(members_.size(), false);
  for (std::size_t i = 1; i < members_.size(); ++i) {
    if (!selected[i] || selected[i - 1]) continue;
    std::swap(members_[i], members_[i - 1]);
    selected[i] = false;
    selected[i - 1] = true;
  }
}

void ModiBkModel::MoveDown(std::vector<bool>& selected) {
  selected.resize(members_.size(), false);
  for (std::size_t i = members_.size() >= 2 ? members_.size() - 1 : 0; i-- > 0;) {
    if (!selected[i] || selected[i + 1]) continue;
    std::swap(members_[i], members_[i + 1]);
    selected[i] = false;
    selected[i + 1] = true;
  }
}

ModiBkConfirm ModiBkModel::Confirm(const std::string& nameText) {
  confirmed_ = false;
  if (members_.empty()) return ModiBkConfirm::kNoMembers;
  const std::string name = CutBlockName(nameText);
  const BlockRecord* self = edited_ >= 0 ? &BlockTable[edited_] : nullptr;
  // The name must read back as its own section of the user's file.
  const int check = CheckBlockName(name.c_str(), self);
  if (check == kBlockNameTaken) return ModiBkConfirm::kNameTaken;
  if (check != 0) return ModiBkConfirm::kNameInvalid;
  // Nor may any other used block, of any kind, have it.
  for (int slot = 0; slot < BlockSlotCount && slot < kMaxBlocks; ++slot) {
    const BlockRecord& other = BlockTable[slot];
    if (&other == self || other.used == 0) continue;
    if (gbk::EqualsNoCase(FieldText(other.name, sizeof other.name), name)) return ModiBkConfirm::kNameTaken;
  }
  name_ = name;
  for (std::size_t i = 0; i < members_.size(); ++i) members_[i].position = static_cast<std::uint16_t>(i);
  confirmed_ = true;
  return ModiBkConfirm::kOk;
}

}  // namespace zuvo::views

// ---- the form ----------------------------------------------------------------------------------

namespace {

using zuvo::views::ModiBkConfirm;

constexpr const char* kNoMembersText = "请先选择商品。  ";
constexpr const char* kNameTakenFormat = "板块“%s”已存在，请使用其它的板块名称。  ";
constexpr const char* kNameInvalidText = "板块名称不能为空，不能含有“]”或换行，首尾不能是空格。  ";
constexpr const char* kWarningCaption = "警告";

TButton* MakeModifyButton(TForm* form, const char* name, const char* caption, int left, int top) {
  return PlaceCaptioned<TButton>(form, name, caption, left, top, 75, 25);
}

TListBox* MakeMemberList(TForm* form, const char* name, const char* hint, int columns, int left) {
  auto* list = new TListBox(form);
  list->SetName(name);
  list->SetParent(form);
  list->SetBounds(left, 64, 180, 260);
  list->SetColumns(columns);
  list->SetMultiSelect(true);
  list->SetExtendedSelect(true);
  list->SetHint(hint);
  list->SetShowHint(true);
  return list;
}

void Warn(TForm* form, const std::string& text) {
  MessageBoxA(form->HandleAllocated() ? form->Handle() : nullptr, text.c_str(), kWarningCaption,
              MB_OK | MB_ICONWARNING | MB_TOPMOST);
}

std::string NameOf(const InstrumentRecord& record) {
  return std::string(record.name, strnlen(record.name, sizeof record.name));
}

}  // namespace

TModiBk::TModiBk(TComponent* owner) : TForm(owner) {
  SetName("ModiBk");
  SetCaption("编辑板块股");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(480);
  SetClientHeight(372);

  Edit1 = new TEdit(this);
  Edit1->SetName("Edit1");
  Edit1->SetParent(this);
  Edit1->SetBounds(8, 8, 180, 21);
  Edit1->SetMaxLength(zuvo::views::kBlockNameBytes);

  Edit2 = new TEdit(this);
  Edit2->SetName("Edit2");
  Edit2->SetParent(this);
  Edit2->SetBounds(292, 8, 100, 21);
  Edit2->SetMaxLength(zuvo::views::kModiBkCodeChars);
  Edit2->SetHint("键入代码");
  Edit2->SetShowHint(true);
  Edit2->OnChange = [this](TObject* s) { Edit2Change(s); };
  Edit2->OnKeyDown = [this](TObject* s, WORD& key, TShiftState shift) { Edit2KeyDown(s, key, shift); };

  ComboBox1 = new TComboBox(this);
  ComboBox1->SetName("ComboBox1");
  ComboBox1->SetParent(this);
  ComboBox1->SetBounds(292, 36, 180, 21);
  ComboBox1->SetStyle(csDropDownList);
  ComboBox1->OnChange = [this](TObject* s) { ComboBox1Change(s); };

  ListBox1 = MakeMemberList(this, "ListBox1", "已选商品", 2, 8);
  ListBox1->OnDblClick = [this](TObject* s) { RemoveClick(s); };
  ListBox2 = MakeMemberList(this, "ListBox2", "待选商品", 3, 292);
  ListBox2->OnDblClick = [this](TObject* s) { AddClick(s); };

  SelectAllButton = MakeModifyButton(this, "SelectAllButton", "全选 <-", 200, 70);
  SelectAllButton->OnClick = [this](TObject* s) { SelectAllClick(s); };
  AddButton = MakeModifyButton(this, "AddButton", "添加 <-", 200, 102);
  AddButton->OnClick = [this](TObject* s) { AddClick(s); };
  RemoveButton = MakeModifyButton(this, "RemoveButton", "删除 ->", 200, 134);
  RemoveButton->OnClick = [this](TObject* s) { RemoveClick(s); };
  ClearButton = MakeModifyButton(this, "ClearButton", "全清 ->", 200, 166);
  ClearButton->OnClick = [this](TObject* s) { ClearClick(s); };
  UpButton = MakeModifyButton(this, "UpButton", "上移", 200, 214);
  UpButton->OnClick = [this](TObject* s) { UpClick(s); };
  DownButton = MakeModifyButton(this, "DownButton", "下移", 200, 246);
  DownButton->OnClick = [this](TObject* s) { DownClick(s); };
  OkButton = MakeModifyButton(this, "OkButton", "确定", 310, 338);
  OkButton->SetDefault(true);
  OkButton->OnClick = [this](TObject* s) { OkClick(s); };
  CancelButton = MakeModifyButton(this, "CancelButton", "取消", 397, 338);
  CancelButton->SetCancel(true);
  CancelButton->SetModalResult(mrCancel);

  for (int s = 0; s < model_.SourceCount(); ++s) ComboBox1->Items()->Add(model_.SourceName(s));
  if (model_.SourceCount() > 0) ComboBox1->SetItemIndex(0);
  LoadBlock(-1);
}

void TModiBk::LoadBlock(int blockIndex) {
  model_.LoadBlock(blockIndex);
  Edit1->SetText(model_.Name());
  FillMembers({});
  FillCandidates();
}

std::vector<bool> TModiBk::SelectedMembers() const {
  const std::vector<int> listed = model_.ListedMembers();
  std::vector<bool> selected(model_.Members().size(), false);
  for (std::size_t r = 0; r < listed.size() && static_cast<int>(r) < ListBox1->Items()->Count(); ++r) {
    if (ListBox1->Selected(static_cast<int>(r))) selected[static_cast<std::size_t>(listed[r])] = true;
  }
  return selected;
}

void TModiBk::FillMembers(const std::vector<bool>& selectedMembers) {
  const std::vector<int> listed = model_.ListedMembers();
  ListBox1->Items()->BeginUpdate();
  ListBox1->Items()->Clear();
  for (int m : listed) {
    const BlockMember& member = model_.Members()[static_cast<std::size_t>(m)];
    const InstrumentRecord* record = GetInstrumentRecord(STKPTR(member.market, member.category, member.index));
    ListBox1->Items()->Add(record != nullptr ? NameOf(*record) : std::string());
  }
  ListBox1->Items()->EndUpdate();
  bool caret = false;
  for (std::size_t r = 0; r < listed.size(); ++r) {
    const auto m = static_cast<std::size_t>(listed[r]);
    if (m >= selectedMembers.size() || !selectedMembers[m]) continue;
    if (!caret) ListBox1->SetItemIndex(static_cast<int>(r));
    ListBox1->SetSelected(static_cast<int>(r), true);
    caret = true;
  }
}

void TModiBk::FillCandidates() {
  ListBox2->Items()->BeginUpdate();
  ListBox2->Items()->Clear();
  for (const InstrumentRecord& record : model_.CandidateRecords()) ListBox2->Items()->Add(NameOf(record));
  ListBox2->Items()->EndUpdate();
  if (ListBox2->Items()->Count() > 0) {
    ListBox2->SetItemIndex(0);
    ListBox2->SetSelected(0, true);
  }
}

void TModiBk::ComboBox1Change(TObject*) {
  model_.SetSource(ComboBox1->ItemIndex());
  FillCandidates();
}

void TModiBk::Edit2Change(TObject*) {
  model_.SetFilter(Edit2->Text());
  FillCandidates();
  // Nothing matched: the field keeps the focus for the next character.
  if (model_.Candidates().empty() && Edit2->CanFocus()) Edit2->SetFocus();
}

void TModiBk::Edit2KeyDown(TObject*, WORD& key, TShiftState) {
  if (key != VK_RETURN) return;
  key = 0;
  if (model_.Candidates().size() != 1) return;
  model_.AddCandidates({0});
  std::vector<bool> last(model_.Members().size(), false);
  if (!last.empty()) last.back() = true;
  FillMembers(last);
  Edit2->SetText(std::string());
  Edit2Change(Edit2);   // the source again, also where the field raises no change of its own
}

void TModiBk::SelectAllClick(TObject*) {
  model_.AddAllCandidates();
  std::vector<bool> last(model_.Members().size(), false);
  if (!last.empty()) last.back() = true;
  FillMembers(last);
}

void TModiBk::AddClick(TObject*) {
  std::vector<int> rows;
  for (int i = 0; i < ListBox2->Items()->Count(); ++i) {
    if (!ListBox2->Selected(i)) continue;
    rows.push_back(i);
    ListBox2->SetSelected(i, false);
  }
  if (rows.empty()) return;
  model_.AddCandidates(rows);
  std::vector<bool> last(model_.Members().size(), false);
  if (!last.empty()) last.back() = true;
  FillMembers(last);
}

void TModiBk::RemoveClick(TObject*) {
  const std::vector<bool> selected = SelectedMembers();
  const auto first = std::find(selected.begin(), selected.end(), true);
  if (first == selected.end()) return;
  const std::size_t at = static_cast<std::size_t>(first - selected.begin());
  model_.RemoveMembers(selected);
  std::vector<bool> next(model_.Members().size(), false);
  if (!next.empty()) next[std::min(at, next.size() - 1)] = true;
  FillMembers(next);
}

void TModiBk::ClearClick(TObject*) {
  model_.ClearMembers();
  FillMembers({});
}

void TModiBk::UpClick(TObject*) {
  std::vector<bool> selected = SelectedMembers();
  model_.MoveUp(selected);
  FillMembers(selected);
}

void TModiBk::DownClick(TObject*) {
  std::vector<bool> selected = SelectedMembers();
  model_.MoveDown(selected);
  FillMembers(selected);
}

void TModiBk::OkClick(TObject*) {
  switch (model_.Confirm(Edit1->Text())) {
    case ModiBkConfirm::kOk:
      SetModalResult(mrOk);
      return;
    case ModiBkConfirm::kNoMembers:
      Warn(this, kNoMembersText);
      return;
    case ModiBkConfirm::kNameTaken: {
      const std::string name = zuvo::views::CutBlockName(Edit1->Text());
      char text[160];
      std::snprintf(text, sizeof text, kNameTakenFormat, name.c_str());
      Warn(this, text);
      return;
    }
    case ModiBkConfirm::kNameInvalid:
      Warn(this, kNameInvalidText);
      return;
  }
}
