// Fuzz target "indexfile": the indicator definition files (system and user) read into the manager.
// Input: one or two parts, the plain (deciphered) system file and the plain user file, read as
// LoadIndicatorFiles reads them: the system file into an empty manager, the user file merged
// into its groups.
// Property: a file whose first 11 bytes are not "ZvIndex" and version 1 adds nothing; reading
// never goes past the input (the sanitizers watch); every definition kept has a name of at most
// 15 bytes, a description of at most 511, at most 16 parameters with distinct names (case
// ignored) and a compiled formula; the count of definitions only grows with the user file; and
// the manager written out and read back again gives the same groups and definitions, read to
// the end with none failing.
#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "formula/IndexManager.h"
#include "platform/Text.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool GoodHeader(std::string_view file) {
  if (file.size() < 11 || file.substr(0, 7) != "ZvIndex") return false;
  std::int32_t version;
  std::memcpy(&version, file.data() + 7, 4);
  return version == 1;
}

IndexFileRead Read(CZvIndexManager& manager, std::string_view file, bool merge, int* failed) {
  return ReadIndexDefinitions(manager, reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), merge, failed);
}

std::string Listing(const CZvIndexManager& manager) {
  std::string text;
  for (const CZvIndexGroup* group = manager.groups; group; group = group->next) {
    text.append(group->name, strnlen(group->name, sizeof group->name)).append(":");
    for (const CZvIndex* index = group->indexes; index; index = index->next) {
      text.append(" ").append(index->name, strnlen(index->name, sizeof index->name));
      text.append("/").append(std::to_string(index->paramCount)).append("/").append(std::to_string(index->flags));
    }
    text.append("|");
  }
  return text;
}

void CheckDefinitions(const CZvIndexManager& manager) {
  for (const CZvIndexGroup* group = manager.groups; group; group = group->next) {
    FUZZ_CHECK(strnlen(group->name, sizeof group->name) < sizeof group->name, "group names end inside their field");
    std::uint32_t count = 0;
    for (const CZvIndex* index = group->indexes; index; index = index->next) {
      ++count;
      FUZZ_CHECK(strnlen(index->name, sizeof index->name) <= 15, "names of at most 15 bytes");
      FUZZ_CHECK(strnlen(index->description, sizeof index->description) <= 511, "descriptions of at most 511 bytes");
      FUZZ_CHECK(index->paramCount <= kMaxIndexParams, "at most 16 parameters");
      for (std::uint32_t i = 0; i < index->paramCount; ++i) {
        for (std::uint32_t j = 0; j < i; ++j) {
          FUZZ_CHECK(!zuvo::platform::gbk::EqualsNoCase(index->params[i].name, index->params[j].name),
                     "parameter names are distinct");
        }
      }
      FUZZ_CHECK(index->GetVariable(0) != nullptr || index->drawCalls != nullptr, "every definition kept is compiled");
    }
    FUZZ_CHECK(count == group->count, "a group counts its chain");
  }
}

}  // namespace

int FuzzIndexFile(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string_view> parts = fuzz::SplitParts(input, 2);

  CZvIndexManager manager;
  int failed = 0;
  const IndexFileRead system = Read(manager, parts[0], false, &failed);
  FUZZ_CHECK((system == IndexFileRead::BadHeader) == !GoodHeader(parts[0]), "the header alone decides refusal");
  if (system == IndexFileRead::BadHeader) FUZZ_CHECK(manager.groups == nullptr, "a refused file adds nothing");
  CheckDefinitions(manager);
  const int systemCount = manager.IndexCount();
  if (parts.size() > 1) {
    const IndexFileRead user = Read(manager, parts[1], true, &failed);
    FUZZ_CHECK((user == IndexFileRead::BadHeader) == !GoodHeader(parts[1]), "the header alone decides refusal");
    CheckDefinitions(manager);
    FUZZ_CHECK(manager.IndexCount() >= systemCount, "the user file only adds");
  }

  // What was kept writes out and reads back the same.
  const std::vector<std::uint8_t> written = WriteIndexDefinitions(manager.groups, IndexFilePart::All);
  CZvIndexManager again;
  int failedAgain = 0;
  const IndexFileRead reread =
      ReadIndexDefinitions(again, written.data(), written.size(), false, &failedAgain);
  FUZZ_CHECK(reread == IndexFileRead::Complete, "a written file reads to its end");
  FUZZ_CHECK(failedAgain == 0, "every written definition compiles again");
  FUZZ_CHECK(Listing(again) == Listing(manager), "written and read back, the same definitions");
  return 0;
}
