// The market loader: mkinfo.cfg, the per-market name and quote files, the online name-table
// download, and the progress messages to the login dialog.
#include "data/DataIO.h"

#include "core/CoreUtil.h"
#include "core/DataFile.h"
#include "data/IRequestClient.h"
#include "data/Messages.h"
#include "data/TimeZones.h"
#include "data/TradableShares.h"
#include "platform/kernel/Files.h"
#include "platform/windows/WinUser.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <vector>

const char* const kOutOfMemoryText = "内存不足，初始化失败。  ";
const char* const kDownloadFailedText = "网络故障，下载市场信息失败。  ";
const char* const kNoMarketFilesText = "市场信息不存在，不能脱机浏览。请连接服务器查看。  ";
const char* const kLoadErrorCaption = "错误";
const char* const kNamesNotSavedText = "市场信息未能保存到磁盘（磁盘已满或没有写入权限），脱机浏览时将缺少本次下载的代码。  ";

MarketRecord MarketConfigRecords[kMaxMarkets] = {};
int MarketConfigCount = 0;

namespace {

constexpr const char* kMarketConfigPath = "..\\cfg\\mkinfo.cfg";

class PlatformNotifier final : public ILoadNotifier {
 public:
  void Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    SendMessageA(window, message, wParam, lParam);
  }
  void ShowError(const char* text, const char* caption) override {
    MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONERROR | MB_TOPMOST);
  }
};

// Reads the file's first whole records (at most maxRecords of recordSize bytes) into buffer;
// returns the bytes read, or -1 when the file does not open.
long ReadFileStart(char* path, void* buffer, std::uint32_t recordSize, std::uint32_t maxRecords) {
  const int file = OpenDataFile(path, "rb");
  if (file <= 0) return -1;
  const std::uint32_t records = std::min(GetDataFileSize(file) / recordSize, maxRecords);
  const std::uint32_t read = records > 0 ? ReadDataFile(file, buffer, recordSize, records) : 0;
  CloseDataFile(file);
  return static_cast<long>(read);
}

}  // namespace

ILoadNotifier* PlatformLoadNotifier() {
  static PlatformNotifier notifier;
  return &notifier;
}

void DeleteMarketTables() {
  for (TMarketData*& table : MarketTables) {
    delete table;
    table = nullptr;
  }
  MarketCount = 0;
}

int ReadMarketConfig() {
  MarketConfigCount = 0;
  std::memset(MarketConfigRecords, 0, sizeof MarketConfigRecords);
  char path[MAX_PATH];
  std::strcpy(path, kMarketConfigPath);
  // Records beyond 48 are ignored: the tables hold 48 markets.
  const long read = ReadFileStart(path, MarketConfigRecords, sizeof(MarketRecord), kMaxMarkets);
  if (read < 0) return 0;
  MarketConfigCount = static_cast<int>(read / static_cast<long>(sizeof(MarketRecord)));
  for (int i = 0; i < MarketConfigCount; ++i) SanitizeMarketRecord(&MarketConfigRecords[i]);
  return 1;
}

namespace {

// nametbs.<ext>: the stamp that ties the order codes to their name table. Both files keep the
// layout other readers know (records by position); the stamp records what was written.
constexpr char kStampMagic[4] = {'N', 'T', 'S', '1'};
constexpr std::size_t kStampBytes = 24;   // magic, count, digest of nametbl, digest of nametble

std::atomic<int> saveFailures{0};

// FNV-1a over the bytes: a change anywhere in either file gives another digest.
std::uint64_t Digest(const void* data, std::size_t size) {
  std::uint64_t hash = 14695981039346656037ull;
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= bytes[i];
    hash *= 1099511628211ull;
  }
  return hash;
}

void PutLittle(unsigned char* at, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::uint64_t GetLittle(const unsigned char* at, int bytes) {
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | at[i];
  return value;
}

// A whole small file, at most `limit` bytes plus one (so a longer file shows as too long);
// false when it does not open.
bool ReadSmallFile(char* path, std::string* bytes, std::size_t limit) {
  const int file = OpenDataFile(path, "rb");
  if (file <= 0) return false;
  const std::uint32_t size = std::min<std::uint32_t>(GetDataFileSize(file), static_cast<std::uint32_t>(limit + 1));
  bytes->assign(size, '\0');
  const std::uint32_t read = size > 0 ? ReadDataFile(file, bytes->data(), 1, size) : 0;
  bytes->resize(read);
  CloseDataFile(file);
  return true;
}

// The order codes for the table's `count` instruments whose names were read as `names` (their
// bytes as on disk), or false to drop them all.
bool ReadTiedCodes(TMarketData* table, const std::string& names) {
  char path[MAX_PATH];
  const std::size_t count = static_cast<std::size_t>(table->count);
  const std::size_t codesSize = count * sizeof(InstrumentExtRecord);
  std::string codes;
  if (!table->MarketFilePath("nametble", path, sizeof path) || !ReadSmallFile(path, &codes, codesSize)) return false;
  std::string stamp;
  if (table->MarketFilePath("nametbs", path, sizeof path) && ReadSmallFile(path, &stamp, kStampBytes)) {
    // A stamp that is not one of ours, or that records another table or other codes: the pair
    // was cut apart by a save that did not finish.
    const auto* at = reinterpret_cast<const unsigned char*>(stamp.data());
    if (stamp.size() != kStampBytes || std::memcmp(at, kStampMagic, sizeof kStampMagic) != 0) return false;
    if (GetLittle(at + 4, 4) != count || GetLittle(at + 8, 8) != Digest(names.data(), names.size()) ||
        codes.size() != codesSize || GetLittle(at + 16, 8) != Digest(codes.data(), codes.size())) {
      return false;
    }
  } else if (codes.size() != codesSize) {
    // Saved before the stamp: only a file of exactly one code per instrument was written with
    // this table.
    return false;
  }
  std::memcpy(table->altCodes, codes.data(), codesSize);
  return true;
}

}  // namespace

void LoadNameTable(TMarketData* table) {
  if (table == nullptr || table->names == nullptr) return;
  table->count = 0;
  char path[MAX_PATH];
  std::string names;
  if (table->MarketFilePath("nametbl", path, sizeof path)) {
    const long read = ReadFileStart(path, table->names, sizeof(InstrumentRecord),
                                    static_cast<std::uint32_t>(table->capacity));
    if (read > 0) table->count = static_cast<int>(read / static_cast<long>(sizeof(InstrumentRecord)));
    names.assign(reinterpret_cast<const char*>(table->names),
                 static_cast<std::size_t>(table->count) * sizeof(InstrumentRecord));
  }
  if (table->altCodes != nullptr) {
    std::memset(table->altCodes, 0, static_cast<std::size_t>(table->capacity) * sizeof(InstrumentExtRecord));
    if (table->count > 0) ReadTiedCodes(table, names);
  }
  table->FinishNameTable();
}

bool SaveNameTable(const TMarketData* table) {
  if (table == nullptr || table->names == nullptr) return false;
  char folder[MAX_PATH];
  char path[MAX_PATH];
  const std::size_t count = static_cast<std::size_t>(std::max(table->count, 0));
  const std::size_t namesSize = count * sizeof(InstrumentRecord);
  const std::size_t codesSize = count * sizeof(InstrumentExtRecord);
  bool ok = table->MarketFolderPath(folder, sizeof folder);
  if (ok) {
    CreateDirectoryPath(folder);
    if (table->altCodes != nullptr) {
      unsigned char stamp[kStampBytes];
      std::memcpy(stamp, kStampMagic, sizeof kStampMagic);
      PutLittle(stamp + 4, count, 4);
      PutLittle(stamp + 8, Digest(table->names, namesSize), 8);
      PutLittle(stamp + 16, Digest(table->altCodes, codesSize), 8);
      ok = table->MarketFilePath("nametbs", path, sizeof path) &&
           zuvo::platform::files::AtomicReplace(path, stamp, sizeof stamp);
    }
    ok = ok && table->MarketFilePath("nametbl", path, sizeof path) &&
         zuvo::platform::files::AtomicReplace(path, table->names, namesSize);
    if (table->altCodes != nullptr) {
      ok = ok && table->MarketFilePath("nametble", path, sizeof path) &&
           zuvo::platform::files::AtomicReplace(path, table->altCodes, codesSize);
    }
  }
  if (!ok) saveFailures.fetch_add(1);
  return ok;
}

int NameTableSaveFailures() { return saveFailures.load(); }

namespace {
// One report per load of a name table the disk did not take.
bool namesNotSavedShown = false;
}  // namespace

int DownloadMarketNames(TMarketData* table) {
  IRequestClient* client = RequestClient();
  if (table == nullptr || client == nullptr) return 0;
  const int result = client->DownloadNameTable(table->market);
  // Whatever arrived (all, or part on a failure) is made consistent before anyone reads it.
  table->FinishNameTable();
  return result >= 0 ? 1 : 0;
}

int LoadMarketFiles(TMarketData* table, bool loadNames, ILoadNotifier* notifier) {
  if (table == nullptr || table->quotes == nullptr) return 0;
  if (notifier == nullptr) notifier = PlatformLoadNotifier();
  char path[MAX_PATH];
  if (loadNames) {
    if (RequestClient() != nullptr) {
      const int saveFailuresBefore = NameTableSaveFailures();
      if (!DownloadMarketNames(table)) {
        DropRequestClient();   // offline from here on
        notifier->ShowError(kDownloadFailedText, kLoadErrorCaption);
        return 0;
      }
      // The market is loaded and usable; only its files for an offline start were not kept.
      if (NameTableSaveFailures() != saveFailuresBefore && !namesNotSavedShown) {
        namesNotSavedShown = true;
        notifier->ShowError(kNamesNotSavedText, kLoadErrorCaption);
      }
    } else {
      if (!table->MarketFilePath("nametbl", path, sizeof path) ||
          GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
        notifier->ShowError(kNoMarketFilesText, kLoadErrorCaption);
        return 0;
      }
      LoadNameTable(table);
    }
  }

  std::memset(table->quotes, 0, static_cast<std::size_t>(table->capacity) * sizeof(QuoteRecord));
  if (table->count > 0 && table->MarketFilePath("real", path, sizeof path)) {
    // Only the instruments loaded get quotes; a longer file's tail is ignored.
    ReadFileStart(path, table->quotes, sizeof(QuoteRecord), static_cast<std::uint32_t>(table->count));
  }
  table->quotesLoaded = true;
  std::memset(table->lastTrades, 0, static_cast<std::size_t>(table->capacity) * sizeof(LastTradePrices));
  table->ClearAllExtras();
  return 1;
}

std::atomic<bool> MarketLoadStopRequested{false};

int LoadMarkets(bool deleteOld, HWND notifyWindow, ILoadNotifier* notifier) {
  if (notifier == nullptr) notifier = PlatformLoadNotifier();
  auto send = [&](UINT message, WPARAM wParam, LPARAM lParam) {
    if (notifyWindow != nullptr) notifier->Send(notifyWindow, message, wParam, lParam);
  };
  if (deleteOld) DeleteMarketTables();
  // What was read of the old tables' files is read again for the new ones.
  ForgetAllTradableShares();
  namesNotSavedShown = false;
  LoadTimeZoneTable(&TimeZones);
  if (!ReadMarketConfig()) return 0;

  const int total = MarketConfigCount;
  MarketCount = 0;
  for (int i = 0; i < total; ++i) {
    // A cancelled login: the tables loaded so far stay, as after any failure.
    if (MarketLoadStopRequested.load()) return 0;
    delete MarketTables[i];
    MarketTables[i] = nullptr;
    TMarketData* table = new (std::nothrow) TMarketData(i, MarketConfigRecords[i]);
    if (table == nullptr || table->status == kStatusOutOfMemory) {
      // A table without its arrays cannot hold the market: stop as if it could not be made.
      delete table;
      send(MsgLoginError, 0, 0);
      notifier->ShowError(kOutOfMemoryText, kLoadErrorCaption);
      return 0;
    }
    MarketTables[i] = table;
    MarketCount = i + 1;
    send(MsgLoginSyncMarket, static_cast<WPARAM>(total), static_cast<LPARAM>(i));
    if (!LoadMarketFiles(table, true, notifier)) {
      send(MsgLoginError, 0, 0);
      // The failed market is not loaded: it leaves the tables, so MarketCount stays exact.
      MarketTables[i] = nullptr;
      MarketCount = i;
      delete table;
      return 0;
    }
  }
  // Tables of an earlier load beyond the new market count are no longer reachable.
  for (int i = total; i < kMaxMarkets; ++i) {
    delete MarketTables[i];
    MarketTables[i] = nullptr;
  }
  send(MsgLoginDone, 0, 0);
  return 1;
}

TDataIO::TDataIO(HWND notifyWindow, ILoadNotifier* notifier) {
  DeleteMarketTables();
  status = LoadMarkets(true, notifyWindow, notifier) ? 0 : -1;
}

TDataIO::~TDataIO() { DeleteMarketTables(); }
