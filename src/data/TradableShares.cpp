#include "data/TradableShares.h"

#include "core/DataFile.h"
#include "data/CacheFiles.h"
#include "data/IRequestClient.h"
#include "data/MarketData.h"
#include "data/TradingDay.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr std::size_t kRecordSize = 36;
constexpr std::size_t kDateOffset = 0;
constexpr std::size_t kTradableOffset = 28;
constexpr double kShareUnit = 10000.0;

std::uint32_t Word(const unsigned char* at) {
  return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
         static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

// The kept answers by market number and code: the shares, or a negative value for none.
std::unordered_map<std::string, double>& Kept() {
  static std::unordered_map<std::string, double> kept;
  return kept;
}

// The trading day each instrument's file was last asked for on, by market number and code.
std::unordered_map<std::string, PackedTime>& Asked() {
  static std::unordered_map<std::string, PackedTime> asked;
  return asked;
}

// The key of an instrument and, through `record`, its record; empty when it does not resolve.
std::string KeyOf(STKPTR instrument, const InstrumentRecord** record) {
  *record = GetInstrumentRecord(instrument);
  if (*record == nullptr) return {};
  std::string key;
  key.push_back(static_cast<char>(instrument.market));
  key.append((*record)->code, strnlen((*record)->code, sizeof (*record)->code));
  return key;
}

// The file's answer: its bytes, whole records only, read through the file layer.
double ReadShares(STKPTR instrument, const InstrumentRecord& record) {
  const TMarketData* table = GetMarketTable(instrument.market);
  const std::string code(record.code, strnlen(record.code, sizeof record.code));
  std::string path;
  if (table == nullptr || code.empty() || !CacheFilePath(CacheFile::Weights, table, code.c_str(), path)) return -1;
  const int file = OpenDataFile(path.c_str(), "rb");
  // No file: the instrument has no events, or none was fetched.
  if (file <= 0) return -1;
  const std::uint32_t records = GetDataFileSize(file) / kRecordSize;
  std::vector<unsigned char> bytes;
  if (records > 0 && records <= kMostTradableShareRecords) {
    bytes.resize(static_cast<std::size_t>(records) * kRecordSize);
    bytes.resize(ReadDataFile(file, bytes.data(), kRecordSize, records));
  }
  CloseDataFile(file);
  double shares = 0;
  return LatestTradableShares(bytes.data(), bytes.size(), &shares) ? shares : -1;
}

}  // namespace

bool LatestTradableShares(const void* bytes, std::size_t size, double* shares) {
  if (bytes == nullptr || shares == nullptr) return false;
  const auto* at = static_cast<const unsigned char*>(bytes);
  bool found = false;
  std::uint32_t latest = 0;
  std::uint32_t tradable = 0;
  // A partial last record is a download cut short: ignored.
  for (std::size_t offset = 0; offset + kRecordSize <= size; offset += kRecordSize) {
    const std::uint32_t date = Word(at + offset + kDateOffset);
    const std::uint32_t count = Word(at + offset + kTradableOffset);
    if (count == 0 || (found && date < latest)) continue;
    found = true;
    latest = date;
    tradable = count;
  }
  if (found) *shares = tradable * kShareUnit;
  return found;
}

bool TradableShares(STKPTR instrument, double* shares) {
  const InstrumentRecord* record = nullptr;
  const std::string key = KeyOf(instrument, &record);
  if (key.empty() || shares == nullptr) return false;
  auto found = Kept().find(key);
  if (found == Kept().end()) found = Kept().emplace(key, ReadShares(instrument, *record)).first;
  if (found->second <= 0) return false;
  *shares = found->second;
  return true;
}

bool AskTradableShares(STKPTR instrument) {
  const TMarketData* table = GetMarketTable(instrument.market);
  if (table == nullptr || table->record.kind != kTradableShareMarketKind) return false;
  const InstrumentRecord* record = nullptr;
  const std::string key = KeyOf(instrument, &record);
  IRequestClient* client = RequestClient();
  if (key.empty() || client == nullptr) return false;
  const PackedTime day = LatestTradingDay(table, record->category);
  const auto [asked, first] = Asked().try_emplace(key, day);
  if (!first && asked->second == day) return false;
  asked->second = day;
  const std::uint32_t requester = kTradableShareRequesters | static_cast<std::uint32_t>(instrument.market) << 16 |
                                  static_cast<std::uint32_t>(instrument.index);
  client->RequestWeights(instrument.market, instrument.index, requester);
  return true;
}

void ForgetTradableShares(STKPTR instrument) {
  const InstrumentRecord* record = nullptr;
  const std::string key = KeyOf(instrument, &record);
  if (!key.empty()) Kept().erase(key);
}

void ForgetAllTradableShares() {
  Kept().clear();
  Asked().clear();
}
