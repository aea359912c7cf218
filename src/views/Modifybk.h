// The block member editor "编辑板块股": one user block's name and members. ModiBkModel holds the
// working copy (members in order, candidates from a source block narrowed by a typed code, name
// prefix or pinyin initials, the moves and the confirm rules); TModiBk is the thin form over
// it. The caller reads the model after the modal run: nothing is written to the block table
// here. UI thread only.
//
// Names are at most 15 bytes, cut on a character boundary, and must be names a block can be
// stored under (CheckBlockName) and no other used block has in any letter case; a refused name
// keeps the dialog open with a message.
#pragma once

#include "data/BlockGroup.h"
#include "platform/forms/Button.h"
#include "platform/forms/ComboBox.h"
#include "platform/forms/Edit.h"
#include "platform/forms/Form.h"
#include "platform/forms/ListBox.h"
#include "shell/SmartKBSearch.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zuvo::views {

constexpr int kModiBkMaxCandidates = 8192;
constexpr int kBlockNameBytes = kBlockNameSize - 1;   // 15
constexpr int kModiBkCodeChars = 6;

// What 确定 found (ModiBkModel::Confirm).
enum class ModiBkConfirm {
  kOk,
  kNoMembers,     // "请先选择商品。  "
  kNameTaken,     // another used block has the name, in any letter case
  kNameInvalid,   // empty, or a name CheckBlockName refuses (']', line breaks, edge blanks)
};

class ModiBkModel {
 public:
  // Reads the level-2 pinyin table of the settings.
  ModiBkModel();

  // -1: a new block ("新板块", kind 3, no members). Otherwise the block in table slot
  // `blockIndex`: its name, kind and members (a member whose instrument has gone stays among
  // them, unlisted). A slot out of range or unused is read as a new block.
  void LoadBlock(int blockIndex);

  // The source blocks: the per-market automatic blocks in the first MarketCount slots.
  int SourceCount() const { return static_cast<int>(sources_.size()); }
  std::string SourceName(int source) const;
  int Source() const { return source_; }
  // The candidates become the source's members (the filter is cleared).
  void SetSource(int source);
  // The code field: empty lists the whole source; otherwise the source's members whose code
  // or name starts with the text (letter case ignored) or whose name matches it by pinyin
  // initials.
  void SetFilter(const std::string& text);
  const std::vector<BlockMember>& Candidates() const { return candidates_; }
  const std::vector<InstrumentRecord>& CandidateRecords() const { return candidateRecords_; }

  // The working members, in order, and the ones 已选商品 lists (those whose instrument
  // exists): row r shows member ListedMembers()[r].
  const std::vector<BlockMember>& Members() const { return members_; }
  std::vector<int> ListedMembers() const;

  // Appends the candidates at `rows` (in that order), skipping a full block, members already
  // held (same market and index) and instruments that have gone. Returns how many were added.
  int AddCandidates(const std::vector<int>& rows);
  int AddAllCandidates();
  // Removes the members flagged in `selected` (by member place), from the last upward.
  void RemoveMembers(const std::vector<bool>& selected);
  void ClearMembers() { members_.clear(); }
  // 上移 / 下移: every selected member whose neighbour is not selected swaps with it; the flags
  // move along.
  void MoveUp(std::vector<bool>& selected);
  void MoveDown(std::vector<bool>& selected);

  // 确定 with the name field's text: kOk sets the confirmed flag, the name (cut to 15 bytes)
  // and numbers the members' positions 0..n-1.
  ModiBkConfirm Confirm(const std::string& nameText);

  bool Confirmed() const { return confirmed_; }
  const std::string& Name() const { return name_; }
  std::uint8_t Kind() const { return kind_; }
  int EditedBlock() const { return edited_; }   // -1 for a new block
  const PinyinLevel2Table& Level2() const { return level2_; }
  PinyinLevel2Table& Level2() { return level2_; }

 private:
  std::vector<BlockMember> members_;
  std::vector<BlockMember> candidates_;
  std::vector<InstrumentRecord> candidateRecords_;
  std::vector<int> sources_;   // block slots
  int source_ = -1;
  std::string name_;
  int edited_ = -1;
  std::uint8_t kind_ = kBlockUser;
  bool confirmed_ = false;
  PinyinLevel2Table level2_;
};

// The name text as stored: at most 15 bytes, cut on a character boundary.
std::string CutBlockName(const std::string& text);

}  // namespace zuvo::views

class TModiBk : public TForm {
 public:
  explicit TModiBk(TComponent* owner);
  const char* ClassName() const override { return "TModiBk"; }

  // Loads the block (-1: new) and fills the fields and lists.
  void LoadBlock(int blockIndex);
  zuvo::views::ModiBkModel& Model() { return model_; }

  TEdit* Edit1 = nullptr;          // name, 15 characters
  TEdit* Edit2 = nullptr;          // code, 6 characters, hint 键入代码
  TComboBox* ComboBox1 = nullptr;  // source block
  TListBox* ListBox1 = nullptr;    // 已选商品
  TListBox* ListBox2 = nullptr;    // 待选商品
  TButton* SelectAllButton = nullptr;   // 全选 <-
  TButton* AddButton = nullptr;         // 添加 <-
  TButton* RemoveButton = nullptr;      // 删除 ->
  TButton* ClearButton = nullptr;       // 全清 ->
  TButton* UpButton = nullptr;          // 上移
  TButton* DownButton = nullptr;        // 下移
  TButton* OkButton = nullptr;          // 确定
  TButton* CancelButton = nullptr;      // 取消

  void ComboBox1Change(TObject* sender);
  void Edit2Change(TObject* sender);
  void Edit2KeyDown(TObject* sender, WORD& key, TShiftState shift);
  void SelectAllClick(TObject* sender);
  void AddClick(TObject* sender);
  void RemoveClick(TObject* sender);
  void ClearClick(TObject* sender);
  void UpClick(TObject* sender);
  void DownClick(TObject* sender);
  void OkClick(TObject* sender);

 private:
  void FillMembers(const std::vector<bool>& selectedMembers);
  void FillCandidates();
  std::vector<bool> SelectedMembers() const;

  zuvo::views::ModiBkModel model_;
};
