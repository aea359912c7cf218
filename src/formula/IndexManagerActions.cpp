// The indicator manager dialog's actions on the definitions, headless: every question goes
// through IIndexManagerQuestions.
#include "formula/IndexManagerActions.h"

#include "core/CoreUtil.h"

#include "formula/IndexExport.h"
#include "platform/kernel/Files.h"
#include "platform/text/Text.h"
#include "platform/windows/WinUser.h"

#include <cstring>
#include <set>
#include <string_view>

using zuvo::platform::gbk::CutLength;
using zuvo::platform::gbk::EqualsNoCase;
namespace texts = index_manager_texts;

namespace {

std::string IndexNameOf(const CZvIndex& index) { return {index.name, strnlen(index.name, sizeof index.name)}; }
std::string_view PasswordOf(const CZvIndex& index) {
  return {index.password, strnlen(index.password, sizeof index.password)};
}

bool IsUnmodifiable(const CZvIndex& index) { return IsUnmodifiableIndicator(IndexNameOf(index)); }

bool IsUndeletable(const CZvIndex& index) {
  return EqualsNoCase(IndexNameOf(index), "K") || EqualsNoCase(IndexNameOf(index), "VOL");
}

// Whether an edit of a definition changes what a chart showing it draws.
bool ChangeMatters(const CZvIndex& before, const CZvIndex& after) {
  if (!EqualsNoCase(before.GetFormulaText(), after.GetFormulaText())) return true;
  if (before.paramCount != after.paramCount) return true;
  const std::uint32_t count = std::min<std::uint32_t>(before.paramCount, kMaxIndexParams);
  if (count && std::memcmp(before.params, after.params, count * sizeof(CZvIndexParam)) != 0) return true;
  if ((before.flags & kIndexGraphTypeMask) != (after.flags & kIndexGraphTypeMask)) return true;
  return (before.flags & kIndexGraphTypeMask) == 1 &&
         (before.flags & kIndexRelativeOverlay) != (after.flags & kIndexRelativeOverlay);
}

CZvIndexGroup* GroupHolding(const CZvIndexManager& manager, const CZvIndex* index) {
  for (CZvIndexGroup* group = manager.groups; group; group = group->next)
    for (const CZvIndex* each = group->indexes; each; each = each->next)
      if (each == index) return group;
  return nullptr;
}

// The group "其它", appended when missing.
CZvIndexGroup* OtherGroup(CZvIndexManager& manager) {
  if (CZvIndexGroup* found = manager.FindGroup(texts::kOtherGroup)) return found;
  auto* group = new CZvIndexGroup(texts::kOtherGroup);
  manager.AddGroup(group);
  return group;
}

bool EndsWithExportExtension(std::string_view path) {
  const std::string_view extension(texts::kExportExtension);
  return path.size() >= extension.size() && EqualsNoCase(path.substr(path.size() - extension.size()), extension);
}

}  // namespace

bool IsUnmodifiableIndicator(std::string_view name) {
  for (const char* fixed : {"K", "TWR", "BAR", "OX"}) {
    if (EqualsNoCase(name, fixed)) return true;
  }
  return false;
}

IndexManagerActions::IndexManagerActions(CZvIndexManager& manager, IIndexManagerQuestions& questions)
    : manager_(manager), questions_(questions) {}

// ---- Groups -----------------------------------------------------------------------------------------

IndexManagerChange IndexManagerActions::NewGroup() {
  IndexManagerChange change;
  change.switchToGroups = true;
  IndexTextQuestion question;
  question.caption = texts::kNewGroupCaption;
  question.prompt = texts::kNewGroupPrompt;
  question.maxLength = kIndexGroupNameSize - 1;
  for (;;) {
    std::string typed;
    bool checked = false;
    if (!questions_.InputText(question, &typed, &checked)) return change;
    typed.resize(CutLength(typed, kIndexGroupNameSize - 1));
    if (!manager_.FindGroup(typed.c_str())) {
      auto* group = new CZvIndexGroup(typed.c_str());
      manager_.AddGroup(group);
      change.changed = true;
      change.selectGroup = group;
      return change;
    }
    questions_.Message(texts::kGroupExists, texts::kErrorCaption, MB_OK | MB_ICONWARNING);
  }
}

IndexManagerChange IndexManagerActions::DeleteGroup(const IndexManagerSelection& selection) {
  IndexManagerChange change;
  CZvIndexGroup* group = selection.tab == 0 ? selection.group : nullptr;
  if (!group) {
    questions_.Message(texts::kSelectGroupToDelete, texts::kNoticeCaption, MB_OK | MB_ICONINFORMATION);
    return change;
  }
  const std::string name(group->name, strnlen(group->name, sizeof group->name));
  if (name == texts::kOtherGroup) {
    questions_.Message(texts::kOtherNotDeletable, texts::kErrorCaption, MB_OK | MB_ICONERROR);
    return change;
  }
  if (questions_.Message(FormatText(texts::kDeleteGroupFormat, name.c_str()), texts::kConfirmCaption,
                         MB_YESNO | MB_ICONQUESTION) != IDYES) {
    return change;
  }
  if (group->indexes || !group->unreadRecords.empty()) {
    CZvIndexGroup* other = OtherGroup(manager_);
    // Records this version could not compile go with the indicators, so that no save drops them.
    for (auto& record : group->unreadRecords) other->unreadRecords.push_back(std::move(record));
    group->unreadRecords.clear();
    CZvIndex** link = &other->indexes;
    while (*link) link = &(*link)->next;
    *link = group->indexes;
    std::uint32_t moved = 0;
    for (const CZvIndex* index = group->indexes; index; index = index->next) ++moved;
    other->count += moved;
    group->indexes = nullptr;
    group->count = 0;
    change.selectGroup = other;
  }
  for (CZvIndexGroup** link = &manager_.groups; *link; link = &(*link)->next) {
    if (*link == group) {
      *link = group->next;
      break;
    }
  }
  group->next = nullptr;   // a group destroys the groups chained behind it
  change.removed.push_back(group);
  delete group;
  change.changed = true;
  return change;
}

// ---- Definitions ------------------------------------------------------------------------------------

bool IndexManagerActions::AskPassword(const CZvIndex& index, const std::string& prompt, const char* checkCaption,
                                      std::string* typedPassword, bool* checked) {
  IndexTextQuestion question;
  question.caption = texts::kPasswordCaption;
  question.prompt = prompt;
  if (checkCaption != nullptr) question.checkCaption = checkCaption;
  question.password = true;
  question.maxLength = kIndexPasswordSize - 1;
  for (;;) {
    std::string typed;
    bool box = false;
    if (!questions_.InputText(question, &typed, &box)) return false;
    if (EqualsNoCase(typed, PasswordOf(index))) {
      if (typedPassword != nullptr) *typedPassword = typed;
      if (checked != nullptr) *checked = box;
      return true;
    }
  }
}

bool IndexManagerActions::AskFormulaPassword(const CZvIndex& index) {
  return AskPassword(index, texts::kFormulaPasswordPrompt, nullptr, nullptr, nullptr);
}

IndexManagerChange IndexManagerActions::NewIndicator(const IndexManagerSelection& selection) {
  IndexManagerChange change;
  CZvIndex edited;
  if (!questions_.EditIndicator(nullptr, &edited)) return change;
  CZvIndexGroup* group = selection.tab == 0 && selection.group ? selection.group : OtherGroup(manager_);
  auto* index = new CZvIndex;
  index->Assign(edited);
  group->AddIndex(index);
  change.changed = true;
  change.selectGroup = group;
  change.selectIndex = index;
  return change;
}

IndexManagerChange IndexManagerActions::ModifyIndicator(const IndexManagerSelection& selection) {
  IndexManagerChange change;
  CZvIndex* index = selection.index;
  if (!index) return change;
  if (IsUnmodifiable(*index)) {
    questions_.Message(FormatText(texts::kNotModifiableFormat, IndexNameOf(*index).c_str()), texts::kNoticeCaption,
                       MB_OK | MB_ICONWARNING);
    return change;
  }
  if ((index->flags & kIndexSystem) &&
      questions_.Message(texts::kModifySystem, texts::kConfirmCaption, MB_YESNO | MB_ICONQUESTION) != IDYES) {
    return change;
  }
  if ((index->flags & kIndexHasPassword) && !AskFormulaPassword(*index)) return change;
  CZvIndex edited;
  if (!questions_.EditIndicator(index, &edited)) return change;
  const bool matters = ChangeMatters(*index, edited);
  index->Assign(edited);   // keeps its next link: its place in the chain
  if (matters) {
    char name[kIndexNameSize + 1] = {};
    std::memcpy(name, index->name, kIndexNameSize);
    questions_.PostReattach(name);
  }
  change.changed = true;
  change.selectGroup = GroupHolding(manager_, index);
  change.selectIndex = index;
  return change;
}

bool IndexManagerActions::DeleteOne(CZvIndex* index, IndexManagerChange& change) {
  if (IsUndeletable(*index)) {
    questions_.Message(FormatText(texts::kNotDeletableFormat, IndexNameOf(*index).c_str()), texts::kNoticeCaption,
                       MB_OK | MB_ICONWARNING);
    return false;
  }
  CZvIndexGroup* group = GroupHolding(manager_, index);
  if (!group) return false;
  change.changed = true;
  char name[kIndexNameSize + 1] = {};
  std::memcpy(name, index->name, kIndexNameSize);
  questions_.SendReattach(name);
  for (CZvIndex** link = &group->indexes; *link; link = &(*link)->next) {
    if (*link == index) {
      *link = index->next;
      break;
    }
  }
  if (group->count) --group->count;
  index->next = nullptr;   // a definition destroys the chain behind it
  change.removed.push_back(index);
  delete index;
  return true;
}

IndexManagerChange IndexManagerActions::DeleteIndicators(const IndexManagerSelection& selection) {
  IndexManagerChange change;
  if (selection.tab == 0) {
    if (!selection.index) {
      questions_.Message(texts::kSelectToDelete, texts::kNoticeCaption, MB_OK | MB_ICONINFORMATION);
      return change;
    }
    if (questions_.Message(FormatText(texts::kDeleteOneFormat, IndexNameOf(*selection.index).c_str()), texts::kConfirmCaption,
                           MB_YESNO | MB_ICONQUESTION) == IDYES) {
      DeleteOne(selection.index, change);
    }
    return change;
  }
  if (selection.selected.empty()) {
    questions_.Message(texts::kSelectToDelete, texts::kNoticeCaption, MB_OK | MB_ICONINFORMATION);
    return change;
  }
  if (questions_.Message(texts::kDeleteSelected, texts::kConfirmCaption, MB_YESNO | MB_ICONQUESTION) != IDYES)
    return change;
  for (CZvIndex* index : selection.selected) {
    if (index) DeleteOne(index, change);
  }
  return change;
}

// ---- Import -----------------------------------------------------------------------------------------

IndexManagerChange IndexManagerActions::Import() {
  IndexManagerChange change;
  std::string path;
  if (!questions_.OpenExportFile(&path)) return change;
  std::vector<std::uint8_t> plain;
  if (!DecipherExportFile(path.c_str(), plain)) {
    questions_.Message(texts::kImportBadFile, texts::kErrorCaption, MB_OK | MB_ICONERROR);
    return change;
  }
  change = ImportPlain(plain.data(), plain.size());
  WipeExportBytes(plain);
  return change;
}

IndexManagerChange IndexManagerActions::ImportPlain(const std::uint8_t* data, std::size_t size) {
  IndexManagerChange change;
  IndexExportReader reader(data, size);
  switch (reader.ReadHeader()) {
    case IndexExportReader::Header::BadMagic:
      questions_.Message(texts::kImportBadMagic, texts::kErrorCaption, MB_OK | MB_ICONERROR);
      return change;
    case IndexExportReader::Header::BadVersion:
      questions_.Message(texts::kImportBadVersion, texts::kErrorCaption, MB_OK | MB_ICONERROR);
      return change;
    case IndexExportReader::Header::Good: break;
  }
  int imported = 0;
  int failed = 0;
  IndexExportReader::Item item = reader.Next();
  if (item != IndexExportReader::Item::Group) {
    questions_.Message(FormatText(texts::kImportedFormat, 0), texts::kImportDoneCaption,
                       MB_OK | MB_ICONINFORMATION);
    return change;
  }
  CZvIndexGroup* group = nullptr;
  for (bool reading = true; reading; item = reader.Next()) {
    switch (item) {
      case IndexExportReader::Item::Group:
        group = manager_.FindGroup(reader.GroupName());
        if (!group) {
          group = new CZvIndexGroup(reader.GroupName());
          manager_.AddGroup(group);
        }
        break;
      case IndexExportReader::Item::Failed: ++failed; break;
      case IndexExportReader::Item::Indicator: {
        std::unique_ptr<CZvIndex> working = reader.TakeIndicator();
        // A nameless definition could never be found again: it is no definition.
        if (IndexNameOf(*working).empty()) {
          ++failed;
          break;
        }
        CZvIndex* existing = manager_.FindIndex(IndexNameOf(*working).c_str());
        if (!existing) {
          group->AddIndex(working.release());
          ++imported;
          break;
        }
        if (IsUnmodifiable(*existing)) break;
        const int answer = questions_.Message(FormatText(texts::kOverwriteFormat, IndexNameOf(*working).c_str()),
                                              texts::kConfirmCaption, MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL) {
          reading = false;
          break;
        }
        if (answer != IDYES) break;
        if ((existing->flags & kIndexHasPassword) && !AskFormulaPassword(*existing)) break;
        existing->Assign(*working);
        ++imported;
        break;
      }
      case IndexExportReader::Item::End:
      case IndexExportReader::Item::CutShort: reading = false; break;
    }
    if (!reading) break;
  }
  change.changed = true;
  questions_.Message(FormatText(texts::kImportedFormat, imported), texts::kImportDoneCaption,
                     MB_OK | MB_ICONINFORMATION);
  if (failed > 0) questions_.Message(texts::kSomeNotImported, texts::kNoticeCaption, MB_OK | MB_ICONWARNING);
  return change;
}

// ---- Export -----------------------------------------------------------------------------------------

int IndexManagerActions::BuildExport(const IndexManagerSelection& selection, std::vector<std::uint8_t>& plain) {
  CreateExportFile(plain);
  std::string remembered;
  bool haveRemembered = false;
  // Whether the indicator may be written: its password is known, asked or remembered.
  auto passwordKnown = [&](const CZvIndex& index) -> bool {
    if (!(index.flags & kIndexHasPassword)) return true;
    if (haveRemembered && EqualsNoCase(remembered, PasswordOf(index))) return true;
    std::string typed;
    bool checked = false;
    if (!AskPassword(index, FormatText(texts::kExportPasswordFormat, IndexNameOf(index).c_str()), texts::kSamePasswordForAll, &typed,
                     &checked)) {
      return false;
    }
    if (checked) {
      remembered = typed;
      haveRemembered = true;
    }
    return true;
  };

  int count = 0;
  if (selection.tab == 0) {
    if (!selection.group) return -1;
    WriteExportGroup(plain, *selection.group);
    if (selection.index) {
      if (!passwordKnown(*selection.index)) return -1;
      WriteExportIndicator(plain, *selection.index);
      return 1;
    }
    for (const CZvIndex* index = selection.group->indexes; index; index = index->next) {
      if (!passwordKnown(*index)) continue;
      WriteExportIndicator(plain, *index);
      ++count;
    }
    return count;
  }
  const std::set<const CZvIndex*> chosen(selection.selected.begin(), selection.selected.end());
  for (const CZvIndexGroup* group = manager_.groups; group; group = group->next) {
    bool written = false;
    for (const CZvIndex* index = group->indexes; index; index = index->next) {
      if (!chosen.count(index)) continue;
      if (!written) {
        WriteExportGroup(plain, *group);
        written = true;
      }
      if (!passwordKnown(*index)) continue;
      WriteExportIndicator(plain, *index);
      ++count;
    }
  }
  return count;
}

IndexManagerChange IndexManagerActions::Export(const IndexManagerSelection& selection) {
  IndexManagerChange change;
  if (selection.tab == 0 ? !selection.group : selection.selected.empty()) {
    questions_.Message(selection.tab == 0 ? texts::kSelectGroupOrIndicatorToExport : texts::kSelectIndicatorsToExport,
                       texts::kNoticeCaption, MB_OK | MB_ICONINFORMATION);
    return change;
  }
  std::string path;
  for (;;) {
    if (!questions_.SaveExportFile(&path)) return change;
    if (!EndsWithExportExtension(path)) path += texts::kExportExtension;
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) break;
    const std::string question = FormatText(texts::kFileExistsFormat, path.c_str());
    if (questions_.Message(question, texts::kConfirmCaption, MB_YESNO | MB_ICONQUESTION) == IDYES) break;
  }
  std::vector<std::uint8_t> plain;
  const int count = BuildExport(selection, plain);
  if (count < 0) {
    WipeExportBytes(plain);
    return change;
  }
  if (count == 0) {
    WipeExportBytes(plain);
    DeleteFileA(path.c_str());
    questions_.Message(texts::kNothingExported, texts::kNoticeCaption, MB_OK | MB_ICONINFORMATION);
    return change;
  }
  if (!EncipherExportFile(plain, path.c_str())) {
    questions_.Message(texts::kExportFileFailed, texts::kErrorCaption, MB_OK | MB_ICONERROR);
    return change;
  }
  questions_.Message(FormatText(texts::kExportedFormat, count), texts::kNoticeCaption, MB_OK | MB_ICONINFORMATION);
  return change;
}
