// The indicator manager: groups, lookups, the definition-file reader and writer, loading at
// start-up and the save worker.
#include "formula/IndexManager.h"

#include "data/UtilData.h"
#include "formula/Cipher.h"
#include "formula/FormulaCompiler.h"
#include "platform/kernel/Files.h"
#include "platform/windows/Message.h"
#include "platform/text/Text.h"
#include "platform/windows/WinUser.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

using zuvo::platform::gbk::CutLength;
using zuvo::platform::gbk::EqualsNoCase;
namespace messages = index_manager_messages;

namespace {

CZvIndexManager* manager = nullptr;

// Copies `length` bytes of text into a fixed field, cut on a character boundary to at most
// N - 1 bytes and NUL-padded.
template <std::size_t N>
void CopyNameField(char (&field)[N], const char* text, std::size_t length) {
  std::memset(field, 0, N);
  if (!text) return;
  length = strnlen(text, length);
  std::memcpy(field, text, CutLength(std::string_view(text, length), N - 1));
}

std::string_view NameFieldText(const char* field, std::size_t size) { return {field, strnlen(field, size)}; }

void ShowError(const char* text) {
  MessageBoxA(nullptr, text, messages::kErrorCaption, MB_OK | MB_ICONERROR | MB_TOPMOST);
}

// Overwrites plain definition text before its memory goes back.
void Wipe(std::vector<std::uint8_t>& bytes) {
  volatile std::uint8_t* p = bytes.data();
  for (std::size_t i = 0; i < bytes.size(); ++i) p[i] = 0;
  bytes.clear();
}

void PutBytes(std::vector<std::uint8_t>& out, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out.insert(out.end(), bytes, bytes + size);
}

void PutInt32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                 static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  PutBytes(out, bytes, 4);
}

void PutText(std::vector<std::uint8_t>& out, const char* text, std::size_t length) {
  PutInt32(out, static_cast<std::uint32_t>(length));
  PutBytes(out, text, length);
}

// Reads a plain definition file from memory; every read fails cleanly past the end.
class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), left_(data ? size : 0) {}

  std::size_t Left() const { return left_; }
  const std::uint8_t* Here() const { return data_; }
  bool Take(void* out, std::size_t size) {
    if (size > left_) return false;
    if (size) std::memcpy(out, data_, size);
    Skip(size);
    return true;
  }
  bool Skip(std::size_t size) {
    if (size > left_) return false;
    data_ += size;
    left_ -= size;
    return true;
  }
  bool Int32(std::int32_t& value) {
    std::uint8_t bytes[4];
    if (!Take(bytes, 4)) return false;
    value = static_cast<std::int32_t>(bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
                                      (static_cast<std::uint32_t>(bytes[3]) << 24));
    return true;
  }
  // A length field that must lie in 0..limit and within the bytes left.
  bool Length(std::int32_t& value, std::int32_t limit, std::size_t unit = 1) {
    if (!Int32(value)) return false;
    return value >= 0 && value <= limit && static_cast<std::size_t>(value) * unit <= left_;
  }
  bool Text(std::string& text, std::int32_t limit) {
    std::int32_t length = 0;
    if (!Length(length, limit)) return false;
    text.assign(reinterpret_cast<const char*>(data_), static_cast<std::size_t>(length));
    return Skip(static_cast<std::size_t>(length));
  }

 private:
  const std::uint8_t* data_;
  std::size_t left_;
};

// Reads one record after its more byte. Returns false when the file ends or is damaged inside
// it (nothing of it is kept); otherwise the definition, compiled, or null when it has no name or
// did not compile.
bool ReadRecord(ByteReader& reader, CZvIndex*& result) {
  result = nullptr;
  char name[kIndexNameSize];
  char password[kIndexPasswordSize];
  if (!reader.Take(name, sizeof name) || !reader.Take(password, sizeof password)) return false;
  std::string description;
  if (!reader.Text(description, kIndexDescriptionReadLimit)) return false;
  std::int32_t paramCount = 0;
  if (!reader.Length(paramCount, kIndexParamReadLimit, sizeof(CZvIndexParam))) return false;

  auto* index = new CZvIndex;
  CopyNameField(index->name, name, sizeof name);
  CopyNameField(index->password, password, sizeof password);
  CopyNameField(index->description, description.data(), description.size());
  for (std::int32_t i = 0; i < paramCount; ++i) {
    CZvIndexParam param;
    reader.Take(&param, sizeof param);   // within the bytes the count was checked against
    char paramName[sizeof param.name];
    std::memcpy(paramName, param.name, sizeof paramName);
    CopyNameField(param.name, paramName, sizeof paramName);
    index->AddParam(param);   // drops a repeated name and a 17th parameter
  }

  std::string formula;
  std::string usage;
  std::int32_t storedFlags = 0;
  if (!reader.Text(formula, kIndexTextReadLimit) || !reader.Text(usage, kIndexTextReadLimit) ||
      !reader.Int32(storedFlags)) {
    delete index;
    return false;
  }
  // A definition is found by its name alone: one without a name (a damaged or hand-edited file;
  // the editor never writes one) is no definition here, and is kept as it stood like one that
  // does not compile.
  if (index->name[0] == '\0' || !CompileFormula(index, formula.c_str(), true)) {
    delete index;
    return true;
  }
  index->SetUsageText(usage.c_str());
  // The compiler's future flag stays: a formula that looks ahead is never calculated
  // incrementally, whatever the file says.
  index->flags |= static_cast<std::uint32_t>(storedFlags);
  result = index;
  return true;
}

// Reads records into the group until its end mark; false when the file ended or is damaged.
// A record that does not compile is kept as it stood, for the writer.
bool ReadRecords(ByteReader& reader, CZvIndexGroup& group, int& failed) {
  for (;;) {
    const std::uint8_t* start = reader.Here();
    std::uint8_t more = 0;
    if (!reader.Take(&more, 1)) return false;
    if (more == 0) return true;
    CZvIndex* index = nullptr;
    if (!ReadRecord(reader, index)) return false;
    if (index) {
      group.AddIndex(index);
    } else {
      ++failed;
      group.unreadRecords.emplace_back(start, reader.Here());
    }
  }
}

// The flags of an unread record: its last four bytes.
bool IsSystemRecord(const std::vector<std::uint8_t>& record) {
  if (record.size() < 4) return false;
  const std::uint8_t* flags = record.data() + record.size() - 4;
  const std::uint32_t value = flags[0] | (flags[1] << 8) | (flags[2] << 16) | (static_cast<std::uint32_t>(flags[3]) << 24);
  return (value & kIndexSystem) != 0;
}

}  // namespace

// ---- Groups ---------------------------------------------------------------------------------------

CZvIndexGroup::CZvIndexGroup(const char* groupName) { SetName(groupName); }

CZvIndexGroup::~CZvIndexGroup() {
  delete indexes;   // the definition destroys its chain
  CZvIndexGroup* rest = next;
  next = nullptr;
  while (rest) {
    CZvIndexGroup* after = rest->next;
    rest->next = nullptr;
    delete rest;
    rest = after;
  }
}

void CZvIndexGroup::SetName(const char* groupName) {
  CopyNameField(name, groupName, groupName ? std::strlen(groupName) : 0);
}

void CZvIndexGroup::AddIndex(CZvIndex* index) {
  if (!index) return;
  index->next = nullptr;
  CZvIndex** link = &indexes;
  while (*link) link = &(*link)->next;
  *link = index;
  ++count;
}

void CZvIndexGroup::SetIndexList(CZvIndex* head) {
  indexes = head;
  count = 0;
  for (CZvIndex* index = head; index; index = index->next) ++count;
}

// ---- Definition file layout -------------------------------------------------------------------------

void WriteIndexRecord(std::vector<std::uint8_t>& out, const CZvIndex& index) {
  out.push_back(1);
  PutBytes(out, index.name, sizeof index.name);
  PutBytes(out, index.password, sizeof index.password);
  const std::string_view description = NameFieldText(index.description, sizeof index.description);
  PutText(out, description.data(), CutLength(description, kIndexDescriptionSize - 1));
  const std::uint32_t paramCount = std::min<std::uint32_t>(index.paramCount, kMaxIndexParams);
  PutInt32(out, paramCount);
  PutBytes(out, index.params, paramCount * sizeof(CZvIndexParam));
  const char* formula = index.GetFormulaText();
  PutText(out, formula, std::strlen(formula));
  const char* usage = index.GetUsageText();
  PutText(out, usage, std::strlen(usage));
  PutInt32(out, index.flags);
}

void WriteIndexGroup(std::vector<std::uint8_t>& out, const CZvIndexGroup& group, IndexFilePart part) {
  PutBytes(out, group.name, sizeof group.name);
  auto wanted = [part](bool system) { return part == IndexFilePart::All || (part == IndexFilePart::System) == system; };
  for (const CZvIndex* index = group.indexes; index; index = index->next) {
    if (wanted((index->flags & kIndexSystem) != 0)) WriteIndexRecord(out, *index);
  }
  for (const std::vector<std::uint8_t>& record : group.unreadRecords) {
    if (wanted(IsSystemRecord(record))) PutBytes(out, record.data(), record.size());
  }
  out.push_back(0);
}

std::vector<std::uint8_t> WriteIndexDefinitions(const CZvIndexGroup* groups, IndexFilePart part) {
  std::vector<std::uint8_t> out;
  out.reserve(4096);
  PutBytes(out, kIndexFileMagic, kIndexFileMagicSize);
  PutInt32(out, static_cast<std::uint32_t>(kIndexFileVersion));
  for (const CZvIndexGroup* group = groups; group; group = group->next) WriteIndexGroup(out, *group, part);
  return out;
}

IndexRecordRead ReadIndexRecord(const std::uint8_t* data, std::size_t size, std::size_t* offset, CZvIndex** index) {
  *index = nullptr;
  if (!data || *offset > size) return IndexRecordRead::CutShort;
  ByteReader reader(data + *offset, size - *offset);
  CZvIndex* read = nullptr;
  const bool whole = ReadRecord(reader, read);
  *offset = size - reader.Left();
  if (!whole) return IndexRecordRead::CutShort;
  *index = read;
  return read ? IndexRecordRead::Compiled : IndexRecordRead::Failed;
}

IndexFileRead ReadIndexDefinitions(CZvIndexManager& target, const std::uint8_t* data, std::size_t size,
                                   bool mergeGroups, int* failed) {
  ByteReader reader(data, size);
  char magic[kIndexFileMagicSize];
  std::int32_t version = 0;
  if (!reader.Take(magic, sizeof magic) || std::memcmp(magic, kIndexFileMagic, sizeof magic) != 0 ||
      !reader.Int32(version) || version != kIndexFileVersion) {
    return IndexFileRead::BadHeader;
  }
  int failedHere = 0;
  IndexFileRead result = IndexFileRead::Complete;
  for (;;) {
    char name[kIndexGroupNameSize];
    if (!reader.Take(name, sizeof name)) {
      if (reader.Left() != 0) result = IndexFileRead::CutShort;
      break;
    }
    CZvIndexGroup* group = nullptr;
    if (mergeGroups) {
      char cut[kIndexGroupNameSize];
      CopyNameField(cut, name, sizeof name);
      group = target.FindGroup(cut);
    }
    const bool fresh = group == nullptr;
    if (fresh) {
      group = new CZvIndexGroup;
      CopyNameField(group->name, name, sizeof name);
    }
    const bool whole = ReadRecords(reader, *group, failedHere);
    if (fresh) target.AddGroup(group);
    if (!whole) {
      result = IndexFileRead::CutShort;
      break;
    }
  }
  if (failed) *failed += failedHere;
  return result;
}

// ---- The manager ------------------------------------------------------------------------------------

CZvIndexManager::CZvIndexManager() { InitializeCriticalSection(&lock); }

CZvIndexManager::~CZvIndexManager() {
  WaitForSaves();
  DestroyGroups();
  DeleteCriticalSection(&lock);
}

CZvIndex* CZvIndexManager::FindIndex(const char* indexName) const {
  if (!indexName) return nullptr;
  const std::string_view wanted(indexName);
  for (const CZvIndexGroup* group = groups; group; group = group->next) {
    for (CZvIndex* index = group->indexes; index; index = index->next) {
      if (EqualsNoCase(NameFieldText(index->name, sizeof index->name), wanted)) return index;
    }
  }
  return nullptr;
}

CZvIndex* CZvIndexManager::GetIndexAt(int n) const {
  if (n < 0) return nullptr;
  for (const CZvIndexGroup* group = groups; group; group = group->next) {
    for (CZvIndex* index = group->indexes; index; index = index->next) {
      if (n-- == 0) return index;
    }
  }
  return nullptr;
}

int CZvIndexManager::IndexCount() const {
  int total = 0;
  for (const CZvIndexGroup* group = groups; group; group = group->next) {
    for (const CZvIndex* index = group->indexes; index; index = index->next) ++total;
  }
  return total;
}

int CZvIndexManager::CopyIndexByName(const char* indexName, CZvIndex* target) const {
  if (!target) return 0;
  const CZvIndex* definition = FindIndex(indexName);
  if (!definition) {
    target->SetError(messages::kUndefined, 0, 0);
    return 0;
  }
  target->AssignDefinition(*definition);
  return 1;
}

CZvIndexGroup* CZvIndexManager::FindGroup(const char* groupName) const {
  if (!groupName) return nullptr;
  const std::string_view wanted(groupName);
  for (CZvIndexGroup* group = groups; group; group = group->next) {
    if (EqualsNoCase(NameFieldText(group->name, sizeof group->name), wanted)) return group;
  }
  return nullptr;
}

void CZvIndexManager::AddGroup(CZvIndexGroup* group) {
  if (!group) return;
  CZvIndexGroup** link = &groups;
  while (*link) link = &(*link)->next;
  *link = group;
}

void CZvIndexManager::DestroyGroups() {
  delete groups;
  groups = nullptr;
}

void CZvIndexManager::PruneSaves() {
  for (auto it = saveThreads_.begin(); it != saveThreads_.end();) {
    DWORD code = 0;
    if (GetExitCodeThread(*it, &code) && code != STILL_ACTIVE) {
      CloseHandle(*it);
      it = saveThreads_.erase(it);
    } else {
      ++it;
    }
  }
}

int CZvIndexManager::SaveInBackground() {
  std::lock_guard<std::mutex> hold(saveMutex_);
  PruneSaves();
  const UINT_PTR thread = _beginthreadex(nullptr, 0, &SaveIndicatorsThreadProc, this, 0, nullptr);
  if (!thread) return 0;
  saveThreads_.push_back(reinterpret_cast<HANDLE>(thread));
  return 1;
}

void CZvIndexManager::WaitForSaves() {
  for (;;) {
    HANDLE thread = nullptr;
    {
      std::lock_guard<std::mutex> hold(saveMutex_);
      if (saveThreads_.empty()) return;
      thread = saveThreads_.front();
      saveThreads_.erase(saveThreads_.begin());
    }
    // A worker's message box is handed to the user-interface thread: keep handling it.
    zuvo::platform::WaitHandlingSentMessages(thread, INFINITE);
    CloseHandle(thread);
  }
}

int CZvIndexManager::RunningSaves() const {
  std::lock_guard<std::mutex> hold(saveMutex_);
  int running = 0;
  for (HANDLE thread : saveThreads_) {
    DWORD code = 0;
    if (GetExitCodeThread(thread, &code) && code == STILL_ACTIVE) ++running;
  }
  return running;
}

void CreateIndexManager() {
  if (manager) return;
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  manager = new CZvIndexManager;
}

void DestroyIndexManager() {
  if (!manager) return;
  CZvIndexManager* gone = manager;
  gone->WaitForSaves();
  manager = nullptr;
  delete gone;
}

CZvIndexManager* IndexManager() { return manager; }

// ---- Loading and saving ---------------------------------------------------------------------------

namespace {

std::string UserIndexFilePath() {
  char path[MAX_PATH + 32];
  std::snprintf(path, sizeof path, kUserIndexFileFormat, UserDir);
  return path;
}

}  // namespace

namespace {

bool FileExists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

int LoadIndicatorFiles(CZvIndexManager* target) {
  if (!target) return 0;
  const CDesEnc cipher(kIndexFileKey);
  std::vector<std::uint8_t> plain;
  int failed = 0;
  // A missing or damaged system file is told once; the user's file is read all the same, or
  // the next save would put an empty user part over every formula the user wrote.
  bool systemRead = false;
  target->systemFileWritable = false;
  if (!cipher.DecryptFileToBuffer(kSystemIndexFile, plain)) {
    ShowError(messages::kSystemReadFailed);
  } else {
    const IndexFileRead system = ReadIndexDefinitions(*target, plain.data(), plain.size(), false, &failed);
    Wipe(plain);
    if (system == IndexFileRead::BadHeader) {
      ShowError(messages::kSystemDamaged);
    } else {
      systemRead = true;
      target->systemFileWritable = system == IndexFileRead::Complete;
    }
  }

  // A missing or undecipherable user file is normal: nothing more is read, silently. Only a
  // file that was not there, or that was read to its end, may be written over later.
  const std::string userPath = UserIndexFilePath();
  bool userRead = false;
  target->userFileWritable = false;
  if (cipher.DecryptFileToBuffer(userPath.c_str(), plain)) {
    const IndexFileRead user = ReadIndexDefinitions(*target, plain.data(), plain.size(), true, &failed);
    Wipe(plain);
    userRead = user != IndexFileRead::BadHeader;
    target->userFileWritable = user == IndexFileRead::Complete;
  } else {
    target->userFileWritable = !FileExists(userPath.c_str());
  }
  if (failed > 0) {
    MessageBoxA(nullptr, messages::kSomeNotImported, messages::kNoticeCaption, MB_OK | MB_ICONWARNING | MB_TOPMOST);
  }
  return systemRead && userRead ? 1 : 0;
}

int SaveIndicatorFiles(CZvIndexManager* source) {
  if (!source) return 0;
  const CDesEnc cipher(kIndexFileKey);
  std::vector<std::uint8_t> plain;
  int written = 1;
  if (source->systemFileWritable) {
    plain = WriteIndexDefinitions(source->groups, IndexFilePart::System);
    written = cipher.EncryptBufferToFile(plain.data(), plain.size(), kSystemIndexFile);
    Wipe(plain);
  }
  // A user file that was there but not read whole stays as it is; the changes are not stored.
  if (written && !source->userFileWritable) written = 0;
  if (written) {
    plain = WriteIndexDefinitions(source->groups, IndexFilePart::User);
    written = cipher.EncryptBufferToFile(plain.data(), plain.size(), UserIndexFilePath().c_str());
    Wipe(plain);
  }
  if (!written) {
    ShowError(messages::kSaveOpenFailed);
    return 0;
  }
  return 1;
}

unsigned SaveIndicatorsThreadProc(void* argument) {
  auto* source = static_cast<CZvIndexManager*>(argument);
  source->Lock();
  SaveIndicatorFiles(source);
  source->Unlock();
  return 0;
}
