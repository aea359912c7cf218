// The indicator manager: every indicator definition of the system, as CZvIndex objects in
// named groups, read at start-up from the enciphered system file (..\cfg\ZvIndexS.dat) and the
// user's file (<UserDir>zvindexu.dat) and written back together by a worker thread after the
// user changed definitions. One lock guards the whole set.
//
// Definition file, plain form (little-endian; texts GBK without a terminating NUL):
//   magic "ZvIndex" (7 bytes), version int32 1, then groups until the end of the file:
//   group:  name (32 bytes, NUL-padded), records, end mark (one byte 0)
//   record: more (one byte 1), name (16, NUL-padded), password (32, NUL-padded),
//           description length int32 n + n bytes, parameter count int32 p + p x 72 bytes
//           (CZvIndexParam), formula length int32 + bytes, usage length int32 + bytes,
//           flags uint32.
// On disk it is wrapped by the enciphered file format of CDesEnc (formula/Cipher.h) with the key
// kIndexFileKey, for both files. Plain text never touches the disk: it is deciphered into and
// enciphered from memory, and the enciphered files are replaced atomically.
//
// Threads: definitions are read and changed on the user-interface thread, by the manager
// dialog and the formula editor while their callers hold the lock; the save worker holds the
// lock for the whole of SaveIndicatorFiles. Lookups take no lock. LoadIndicatorFiles runs before
// any other thread exists.
#pragma once

#include "formula/IndexModel.h"
#include "platform/kernel/Kernel.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

constexpr char kIndexFileKey[] = "H4JD9SXC2VFG7BNP";
constexpr char kIndexFileMagic[] = "ZvIndex";          // 7 bytes on file, no NUL
constexpr std::size_t kIndexFileMagicSize = 7;
constexpr std::int32_t kIndexFileVersion = 1;
constexpr int kIndexGroupNameSize = 32;
// Readers take a description of at most this many bytes (the writer writes at most 511).
constexpr std::int32_t kIndexDescriptionReadLimit = 1023;
constexpr std::int32_t kIndexTextReadLimit = 16 * 1024 * 1024;   // formula and usage texts
constexpr std::int32_t kIndexParamReadLimit = 1024;   // records beyond the 16th are dropped

constexpr char kSystemIndexFile[] = "..\\cfg\\ZvIndexS.dat";
constexpr char kUserIndexFileFormat[] = "%szvindexu.dat";      // with UserDir

// One named group of definitions. A group owns its chain of definitions (linked through
// CZvIndex::next) and the groups after it: deleting the first group deletes every group and
// every definition.
class CZvIndexGroup {
 public:
  CZvIndexGroup() = default;
  // The name is cut at 31 bytes (on a character boundary).
  explicit CZvIndexGroup(const char* groupName);
  ~CZvIndexGroup();
  CZvIndexGroup(const CZvIndexGroup&) = delete;
  CZvIndexGroup& operator=(const CZvIndexGroup&) = delete;

  void SetName(const char* groupName);
  // Appends the definition (taken over; its own next link is cleared first) at the end of the
  // chain and counts it.
  void AddIndex(CZvIndex* index);
  // Replaces the chain (the old one is not destroyed: the caller passes its new order) and
  // recounts it by walking it.
  void SetIndexList(CZvIndex* head);

  char name[kIndexGroupNameSize] = {};
  CZvIndex* indexes = nullptr;       // head of the chain
  std::uint32_t count = 0;
  CZvIndexGroup* next = nullptr;
  // Records read whole whose formula this version does not compile (written by a newer one),
  // byte for byte from their more byte to their flags. They are no definitions here, but the
  // writer puts them back into the file of their flags, so that a save does not lose them.
  std::vector<std::vector<std::uint8_t>> unreadRecords;
};

// Which definitions a definition file holds of each group.
enum class IndexFilePart {
  System,   // only definitions with kIndexSystem (flag bit 3)
  User,     // only definitions without it
  All,      // every definition (export and tests)
};

// Writes the plain definition-file layout of the group chain starting at `groups`: the magic,
// the version and every group in chain order (a group may be written with no records), each
// group's definitions followed by its unread records. The description is written up to its
// NUL, at most 511 bytes; formula and usage texts whole.
std::vector<std::uint8_t> WriteIndexDefinitions(const CZvIndexGroup* groups, IndexFilePart part);
// Appends one group (name, records, end mark) as WriteIndexDefinitions does.
void WriteIndexGroup(std::vector<std::uint8_t>& out, const CZvIndexGroup& group, IndexFilePart part);
// Appends one record (more byte 1 and the fields).
void WriteIndexRecord(std::vector<std::uint8_t>& out, const CZvIndex& index);

class CZvIndexManager;

// What reading one record came to.
enum class IndexRecordRead {
  CutShort,   // the fields end early or a length is out of bounds: nothing is kept
  Compiled,   // read whole and compiled
  Failed,     // read whole, but without a name or a formula that compiles: nothing is kept
};
// Reads the fields of one record after its more byte (the export file's indicator record too)
// from data[*offset, size), as ReadIndexDefinitions reads them, and moves *offset past what was
// read. On Compiled *index is the new definition, which the caller owns; otherwise null.
IndexRecordRead ReadIndexRecord(const std::uint8_t* data, std::size_t size, std::size_t* offset, CZvIndex** index);

// What reading a plain definition file came to.
enum class IndexFileRead {
  BadHeader,   // magic or version wrong (or the header cut short): nothing was read
  Complete,    // every group read to the end of the file
  CutShort,    // a record or group ended early, or a length was out of bounds: what came
               // before stays
};

// Reads the groups of a plain definition file into the manager. Every record is compiled
// (cross-instrument codes not looked up); one that does not compile, or has an empty name (no
// lookup could find it), is left out of the definitions, kept in its group's unreadRecords and
// counted in *failed (may be null). mergeGroups: a group whose name the manager has already
// receives the records at the end of its chain (the user file); otherwise every group read is a
// new group (the system file). A group is added to the manager even when reading ended inside it.
IndexFileRead ReadIndexDefinitions(CZvIndexManager& manager, const std::uint8_t* data, std::size_t size,
                                   bool mergeGroups, int* failed);

// The process-wide manager.
class CZvIndexManager {
 public:
  CZvIndexManager();
  // Waits for a running save, destroys every group and definition and the lock.
  ~CZvIndexManager();
  CZvIndexManager(const CZvIndexManager&) = delete;
  CZvIndexManager& operator=(const CZvIndexManager&) = delete;

  // The first definition, group by group in chain order, whose name equals the given one without
  // regard to ASCII case; null for none or a null name. The manager's own object.
  CZvIndex* FindIndex(const char* indexName) const;
  // The n-th definition (from 0) counting through the groups in list order; null past the end
  // or for a negative n.
  CZvIndex* GetIndexAt(int n) const;
  // Copies the definition found as FindIndex does into the target with AssignDefinition and
  // returns 1; when none has the name, the target's error becomes "指标未定义" (0, 0) and 0.
  int CopyIndexByName(const char* indexName, CZvIndex* target) const;
  // The group of that name, case ignored, or null.
  CZvIndexGroup* FindGroup(const char* groupName) const;
  // Appends the group (taken over, with any groups chained behind it) at the end of the list.
  void AddGroup(CZvIndexGroup* group);
  // Destroys every group and definition (waits for no save; callers hold the lock).
  void DestroyGroups();
  // Total number of definitions in all groups.
  int IndexCount() const;

  // Starts the save worker (SaveIndicatorsThreadProc); 1 when the thread started, else 0.
  // The manager keeps the thread's handle so that it can wait for it.
  int SaveInBackground();
  // Blocks until every save worker of this manager has ended (on the user-interface thread
  // handling the calls a worker hands to it meanwhile, its message boxes among them).
  void WaitForSaves();
  // Save workers started and not yet ended.
  int RunningSaves() const;

  void Lock() { EnterCriticalSection(&lock); }
  void Unlock() { LeaveCriticalSection(&lock); }

  CZvIndexGroup* groups = nullptr;   // the group list, in the order groups were read
  CRITICAL_SECTION lock;             // the indicator lock
  // Whether SaveIndicatorFiles may replace each file. LoadIndicatorFiles clears the flag of a
  // file that exists but was not read whole (it does not decipher, its header is wrong or it
  // is cut short): a save must never put the little that was read over the file, least of all
  // over the user's own formulas. A manager filled otherwise may write both.
  bool systemFileWritable = true;
  bool userFileWritable = true;

 private:
  // Closes the handles of workers that have ended (saveMutex_ held).
  void PruneSaves();

  mutable std::mutex saveMutex_;
  std::vector<HANDLE> saveThreads_;
};

// Builds the process-wide manager (an empty list and its lock) and seeds the runtime's random
// numbers with the current time; nothing when it exists.
void CreateIndexManager();
// Waits for a running save, then destroys the manager; nothing when there is none.
void DestroyIndexManager();
// The manager, null outside CreateIndexManager .. DestroyIndexManager.
CZvIndexManager* IndexManager();

// Reads the system file, then the user file, into the manager (see the file comment); shows the
// failure messages. The user file is read whatever became of the system file: a missing or
// damaged system file is told once and leaves the user's definitions in place. Sets the
// manager's writable flags (a missing user file may be written, a damaged one may not).
// 1 when both files were deciphered with a good header (a file cut short inside its groups
// still counts), else 0 (a missing user file included).
int LoadIndicatorFiles(CZvIndexManager* manager);
// Writes the system definitions (flag bit 3) into the system file and the others into the
// user file, every group in both, each file replaced atomically. The caller holds the lock.
// A file whose writable flag is clear is left as it is: a withheld system file is passed over
// silently (the user was told at start-up), a withheld user file fails the save (the user's
// changes are not stored). 1 on success, else 0 after a message box.
int SaveIndicatorFiles(CZvIndexManager* manager);
// The save worker's body: takes the manager's lock, SaveIndicatorFiles, leaves it; 0.
unsigned SaveIndicatorsThreadProc(void* manager);

namespace index_manager_messages {
inline constexpr char kSystemReadFailed[] = "读取系统指标配置文件时出现错误，请重新安装本软件。  ";
inline constexpr char kSystemDamaged[] = "系统指标配置文件出错，请重新安装本软件。  ";
inline constexpr char kUserReadFailed[] = "读取自定义指标配置文件时出现错误。  ";
inline constexpr char kSomeNotImported[] = "部分技术分析指标未能导入，这些指标可能是由较新版本的软件所生成。  ";
inline constexpr char kSaveOpenFailed[] = "保存指标时出现错误：打开文件失败。  ";
inline constexpr char kSaveWriteFailed[] = "保存指标时出现错误：无法写入文件。  ";
inline constexpr char kUndefined[] = "指标未定义";
inline constexpr char kErrorCaption[] = "错误";
inline constexpr char kNoticeCaption[] = "提示";
}  // namespace index_manager_messages
