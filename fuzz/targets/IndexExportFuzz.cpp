// Fuzz target "indexexport": an indicator export file (deciphered) as the manager's import reads it.
// Input: the plain export bytes, imported into a manager that already holds a few definitions
// (K, which is never overwritten, and one with a password), with the overwrite questions
// answered Yes, No and Yes again in turn and the password questions answered right, then
// cancelled, in turn.
// Property: reading never goes past the input (the sanitizers watch); every definition kept has
// a name of 1 to 15 bytes, a password of at most 31, a description of at most 511, at most 16
// parameters and distinct names (case ignored); groups count their chains; and an export of
// everything the manager then holds, imported into an empty manager, gives the same groups and
// definitions byte for byte without a question or a failed record.
#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "formula/IndexExport.h"
#include "formula/IndexManagerActions.h"
#include "platform/text/Text.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

class AnsweringQuestions : public IIndexManagerQuestions {
 public:
  int Message(const std::string& text, const std::string&, UINT type) override {
    shown.push_back(text);
    if ((type & 0xF) == MB_OK) return IDOK;
    ++questions;
    return questions % 3 == 2 ? IDNO : IDYES;
  }
  bool InputText(const IndexTextQuestion&, std::string* text, bool* checked) override {
    ++inputs;
    if (inputs % 2 == 0) return false;
    *text = "pw";
    *checked = false;
    return true;
  }
  bool OpenExportFile(std::string*) override { return false; }
  bool SaveExportFile(std::string*) override { return false; }
  bool EditIndicator(const CZvIndex*, CZvIndex*) override { return false; }
  void PostReattach(const char*) override {}
  void SendReattach(const char*) override {}

  std::vector<std::string> shown;
  int questions = 0;
  int inputs = 0;
};

void Seed(CZvIndexManager& manager) {
  auto* group = new CZvIndexGroup("主图");
  const struct {
    const char* name;
    const char* formula;
    const char* password;
    std::uint32_t flags;
  } seeds[] = {{"K", "K:C;", "", kIndexSystem | 2}, {"LOCKED", "L:C;", "pw", kIndexHasPassword},
               {"MA", "M:MA(C,5);", "", kIndexSystem | 2}};
  for (const auto& seed : seeds) {
    auto* index = new CZvIndex;
    std::strcpy(index->name, seed.name);
    std::strcpy(index->password, seed.password);
    index->flags = seed.flags;
    index->SetFormulaText(seed.formula);
    group->AddIndex(index);
  }
  manager.AddGroup(group);
}

std::string Field(const char* field, std::size_t size) { return {field, strnlen(field, size)}; }

// Everything a definition carries, group by group.
std::string Listing(const CZvIndexManager& manager) {
  std::string text;
  for (const CZvIndexGroup* group = manager.groups; group; group = group->next) {
    text.append(Field(group->name, sizeof group->name)).append(":");
    for (const CZvIndex* index = group->indexes; index; index = index->next) {
      text.append(" ").append(Field(index->name, sizeof index->name));
      text.append("/").append(Field(index->password, sizeof index->password));
      text.append("/").append(Field(index->description, sizeof index->description));
      text.append("/").append(std::to_string(index->flags)).append("/").append(std::to_string(index->paramCount));
      text.append(reinterpret_cast<const char*>(index->params), index->paramCount * sizeof(CZvIndexParam));
      text.append("/").append(index->GetFormulaText()).append("/").append(index->GetUsageText());
    }
    text.append("|");
  }
  return text;
}

void CheckDefinitions(const CZvIndexManager& manager) {
  std::vector<std::string> names;
  for (const CZvIndexGroup* group = manager.groups; group; group = group->next) {
    FUZZ_CHECK(strnlen(group->name, sizeof group->name) < sizeof group->name, "group names end inside their field");
    std::uint32_t count = 0;
    for (const CZvIndex* index = group->indexes; index; index = index->next) {
      ++count;
      const std::size_t length = strnlen(index->name, sizeof index->name);
      FUZZ_CHECK(length >= 1 && length <= 15, "names of 1 to 15 bytes");
      FUZZ_CHECK(strnlen(index->password, sizeof index->password) <= 31, "passwords of at most 31 bytes");
      FUZZ_CHECK(strnlen(index->description, sizeof index->description) <= 511, "descriptions of at most 511 bytes");
      FUZZ_CHECK(index->paramCount <= kMaxIndexParams, "at most 16 parameters");
      for (const std::string& seen : names) {
        FUZZ_CHECK(!zuvo::platform::gbk::EqualsNoCase(seen, std::string_view(index->name, length)),
                   "definition names are distinct");
      }
      names.emplace_back(index->name, length);
    }
    FUZZ_CHECK(count == group->count, "a group counts its chain");
  }
}

}  // namespace

int FuzzIndexExport(const std::uint8_t* data, std::size_t size) {
  CZvIndexManager manager;
  Seed(manager);
  AnsweringQuestions questions;
  IndexManagerActions(manager, questions).ImportPlain(data, size);
  CheckDefinitions(manager);
  FUZZ_CHECK(std::strcmp(manager.FindIndex("K")->GetFormulaText(), "K:C;") == 0, "K is never overwritten");

  // Everything exported, imported into an empty manager.
  std::vector<std::uint8_t> plain;
  CreateExportFile(plain);
  int written = 0;
  for (const CZvIndexGroup* group = manager.groups; group; group = group->next) {
    WriteExportGroup(plain, *group);
    for (const CZvIndex* index = group->indexes; index; index = index->next, ++written) {
      WriteExportIndicator(plain, *index);
    }
  }
  CZvIndexManager again;
  AnsweringQuestions quiet;
  IndexManagerActions(again, quiet).ImportPlain(plain.data(), plain.size());
  FUZZ_CHECK(quiet.questions == 0 && quiet.inputs == 0, "an export of distinct names asks nothing");
  FUZZ_CHECK(quiet.shown.size() == 1 && quiet.shown[0] == "共导入 " + std::to_string(written) + " 个指标。  ",
             "every exported definition is imported again");
  FUZZ_CHECK(Listing(again) == Listing(manager), "exported and imported, the same definitions");
  WipeExportBytes(plain);
  return 0;
}
