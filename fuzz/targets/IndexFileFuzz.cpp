// Fuzz target "indexfile": the indicator definition files (system and user) read into the manager.
// Input: one or two parts, the plain (deciphered) system file and the plain user file, read as
// LoadIndicatorFiles reads them: the system file into an empty manager, the user file merged
// into its groups.
// Property: a file whose first 11 bytes are not "ZvIndex" and version 1 adds nothing; reading
// never goes past the input (the sanitizers watch); every definition kept has a name of 1 to 15
// bytes, a description of at most 511, at most 16 parameters with distinct names (case
// ignored) and a compiled formula; the count of definitions only grows with the user file; the
// manager written out and read back again gives the same groups and definitions, read to the
// end with none failing (records that do not compile come back as they were).
// Then the same two files, enciphered into the install tree (an empty part: no file), go
// through LoadIndicatorFiles and SaveIndicatorFiles: a file not read whole (it does not read to
// its end, or is no definition file at all) is never written over; a user file read whole
// keeps every record without the system flag; and load, save, load, save gives the same two
// files both times (when no two groups share a name).
#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "data/UtilData.h"
#include "formula/Cipher.h"
#include "formula/IndexManager.h"
#include "platform/windows/MessageBox.h"
#include "platform/text/Text.h"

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
      FUZZ_CHECK(index->name[0] != '\0' && strnlen(index->name, sizeof index->name) <= 15,
                 "names of 1 to 15 bytes: a definition is found by its name");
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

constexpr const char* kSystemFile = "cfg/ZvIndexS.dat";
constexpr const char* kUserFile = "user/zvindexu.dat";

// Records without the system flag: definitions and records kept unread.
int UserRecords(const CZvIndexManager& manager) {
  int count = 0;
  for (const CZvIndexGroup* group = manager.groups; group; group = group->next) {
    for (const CZvIndex* index = group->indexes; index; index = index->next) count += (index->flags & kIndexSystem) == 0;
    for (const auto& record : group->unreadRecords) {
      std::uint32_t flags = 0;
      std::memcpy(&flags, record.data() + record.size() - 4, 4);
      count += (flags & kIndexSystem) == 0;
    }
  }
  return count;
}

// The plain file as the program would read it alone, and what that came to.
IndexFileRead ReadAlone(std::string_view plain, int* userRecords) {
  CZvIndexManager alone;
  const IndexFileRead result = Read(alone, plain, false, nullptr);
  if (userRecords) *userRecords = UserRecords(alone);
  return result;
}

std::string Decipher(const std::string& enciphered) {
  fuzz::Sandbox::Write("bin/check.dat", enciphered);
  const CDesEnc cipher(kIndexFileKey);
  std::vector<std::uint8_t> plain;
  if (!cipher.DecryptFileToBuffer("check.dat", plain)) return "<not enciphered>";
  return std::string(plain.begin(), plain.end());
}

// Loading and saving through the files, as the program does at start-up and after a change.
void CheckFiles(std::string_view systemPlain, std::string_view userPlain) {
  const CDesEnc cipher(kIndexFileKey);
  auto put = [&](const std::string& path, std::string_view plain) {
    if (!plain.empty()) cipher.EncryptBufferToFile(plain.data(), plain.size(), path.c_str());
  };
  put(kSystemIndexFile, systemPlain);
  put(std::string(UserDir) + "zvindexu.dat", userPlain);
  const std::string systemBefore = fuzz::Sandbox::Read(kSystemFile);
  const std::string userBefore = fuzz::Sandbox::Read(kUserFile);
  int userRecordsBefore = 0;
  const bool systemWhole = !systemPlain.empty() && ReadAlone(systemPlain, nullptr) == IndexFileRead::Complete;
  const bool userWhole = !userPlain.empty() && ReadAlone(userPlain, &userRecordsBefore) == IndexFileRead::Complete;

  zuvo::platform::ScopedScriptedMessageBoxes boxes;
  CZvIndexManager loaded;
  LoadIndicatorFiles(&loaded);
  const int saved = SaveIndicatorFiles(&loaded);
  FUZZ_CHECK((saved == 1) == (userWhole || userPlain.empty()), "a save fails exactly when the user file is withheld");
  if (!systemWhole) FUZZ_CHECK(fuzz::Sandbox::Read(kSystemFile) == systemBefore, "a system file not read whole is kept");
  if (!userWhole && !userPlain.empty()) {
    FUZZ_CHECK(fuzz::Sandbox::Read(kUserFile) == userBefore, "a user file not read whole is never written over");
    return;
  }
  int userRecordsAfter = 0;
  const std::string userSaved = Decipher(fuzz::Sandbox::Read(kUserFile));
  FUZZ_CHECK(ReadAlone(userSaved, &userRecordsAfter) == IndexFileRead::Complete, "the saved user file reads whole");
  FUZZ_CHECK(userRecordsAfter >= userRecordsBefore, "every user record is saved");
  if (!systemWhole) return;   // the next load would not write the system file either
  // The user file's groups join the first group of their name (case ignored): groups of one
  // name in the system file pass their user records to the first on the next load. Nothing
  // is lost, but the files differ; the shipped file never names two groups alike.
  for (const CZvIndexGroup* group = loaded.groups; group; group = group->next) {
    if (loaded.FindGroup(group->name) != group) return;
  }

  const std::string systemSaved = Decipher(fuzz::Sandbox::Read(kSystemFile));
  CZvIndexManager again;
  LoadIndicatorFiles(&again);
  FUZZ_CHECK(SaveIndicatorFiles(&again) == 1, "saved files save again");
  FUZZ_CHECK(Decipher(fuzz::Sandbox::Read(kSystemFile)) == systemSaved, "load, save, load, save: the same system file");
  FUZZ_CHECK(Decipher(fuzz::Sandbox::Read(kUserFile)) == userSaved, "load, save, load, save: the same user file");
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
  FUZZ_CHECK(failedAgain == failed, "every written definition compiles again, every record kept unread comes back");
  FUZZ_CHECK(Listing(again) == Listing(manager), "written and read back, the same definitions");

  CheckFiles(parts[0], parts.size() > 1 ? parts[1] : std::string_view());
  return 0;
}
