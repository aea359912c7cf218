#include "views/ServerSortFile.h"

#include "data/MarketData.h"
#include "platform/kernel/Files.h"
#include "views/ViewsShared.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace zuvo::views {
namespace {

constexpr double kLargestPlaceholder = 1e15;
constexpr std::size_t kMaxAnswerBytes = 7168 * 15 + 15;   // the most a request can be answered with

float ReadFloat(const std::uint8_t* p) {
  float value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

using zuvo::views::NonZeroWhole;

using zuvo::views::Identity;

double Divisor(const InstrumentRecord* instrument) {
  return instrument != nullptr && instrument->priceDivisor != 0 ? instrument->priceDivisor : 1.0;
}

}  // namespace

bool SortKindUsesFile(int kind) {
  switch (kind) {
    case 0: case 1: case 9: case 22: case 23: case 30: case 31: case 32: case 33: return false;
    default: return true;
  }
}

int SortRecordSize(int kind) {
  if (!SortKindUsesFile(kind)) return 0;
  switch (kind) {
    case 12: return 15;
    case 10: case 11: case 13: case 14: case 20: case 21: return 11;
    default: return 8;
  }
}

double SortPlaceholder(int directionFlag) { return directionFlag == 0 ? kLargestPlaceholder : 0.0; }

std::vector<SortRecord> ParseSortRecords(int kind, const std::uint8_t* bytes, std::size_t size) {
  std::vector<SortRecord> records;
  const int recordSize = SortRecordSize(kind);
  if (recordSize == 0 || bytes == nullptr) return records;
  std::size_t at = kind == 14 ? static_cast<std::size_t>(recordSize) : 0;   // the leading record is not a row's
  for (; at + recordSize <= size; at += recordSize) {   // a partial tail is a cut answer: ignored
    const std::uint8_t* p = bytes + at;
    SortRecord r;
    r.market = p[0];
    r.index = static_cast<std::uint16_t>(p[1] | (p[2] << 8));
    r.a = ReadFloat(p + 3);
    if (recordSize >= 11) r.b = ReadFloat(p + 7);
    if (recordSize >= 15) r.c = ReadFloat(p + 11);
    records.push_back(r);
  }
  return records;
}

bool ReadServerSortFile(const std::string& path, int kind, std::vector<SortRecord>& records) {
  records.clear();
  platform::files::ScopedHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                                 FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.ok()) return false;
  // More than the largest answer is never needed: the rest is ignored anyway.
  std::vector<std::uint8_t> bytes(kMaxAnswerBytes);
  DWORD read = 0;
  if (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) return false;
  records = ParseSortRecords(kind, bytes.data(), read);
  return true;
}

double MarketStrengthBase(int market) {
  const TMarketData* table = GetMarketTable(market);
  if (table == nullptr || table->quotes == nullptr || table->count <= 0) return std::numeric_limits<double>::quiet_NaN();
  const QuoteRecord& q = table->quotes[0];
  if (q.last == 0) return 0.0;
  if (q.prevClose == 0) return std::numeric_limits<double>::quiet_NaN();
  return (static_cast<double>(q.last) - q.prevClose) * 100.0 / q.prevClose;
}

double SortKeyForRecord(int kind, const SortRecord* record, double strengthBase, int directionFlag) {
  const double placeholder = SortPlaceholder(directionFlag);
  double fallback = placeholder;
  if (kind == 12 || kind == 20 || kind == 21) fallback = 0.0;
  if (kind == 13) fallback = 1.0;
  if (record == nullptr) return fallback;
  const double a = record->a, b = record->b, c = record->c;
  const InstrumentRecord* instrument = GetInstrumentRecord(STKPTR(record->market, 0, record->index));
  double key = fallback;
  switch (kind) {
    case 10: key = (a - b) / Divisor(instrument); break;
    case 11: case 21:
      if (NonZeroWhole(b)) key = (a - b) * 100.0 / b;
      break;
    case 12:
      if (NonZeroWhole(c)) key = (a - b) * 100.0 / c;
      break;
    case 13:
      if (b > 0.01 && b < 1e8 && instrument != nullptr) {
        const TMarketData* table = GetMarketTable(record->market);
        const CategoryRecord& category = table->record.categories[instrument->category % kMaxCategories];
        key = category.minutesPerDay * a / b / (category.minuteIndex + 1.0);
      }
      break;
    case 14:
      if (NonZeroWhole(b) && !std::isnan(strengthBase)) key = (a - b) * 100.0 / b - strengthBase;
      break;
    case 20:
      if (a + b > 0) key = (a - b) * 100.0 / (a + b);
      break;
    default: key = a / Divisor(instrument); break;
  }
  // A NaN key would make the order depend on where it sits: it sorts as a missing value.
  return std::isnan(key) ? fallback : key;
}

void ComputeSortKeys(int kind, const std::vector<SortRecord>& records, const STKPTR* rows, int rowCount,
                     int directionFlag, double* keys) {
  if (rowCount <= 0 || rows == nullptr || keys == nullptr) return;
  std::unordered_map<std::uint32_t, std::size_t> byInstrument;
  byInstrument.reserve(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) byInstrument.emplace(Identity(records[i].market, records[i].index), i);
  const double strengthBase = kind == 14 ? MarketStrengthBase(rows[0].market) : 0.0;
  for (int row = 0; row < rowCount; ++row) {
    const auto found = byInstrument.find(Identity(rows[row].market, rows[row].index));
    keys[row] = SortKeyForRecord(kind, found != byInstrument.end() ? &records[found->second] : nullptr, strengthBase,
                                 directionFlag);
  }
  if (kind != 21) return;
  for (const SortRecord& record : records) {
    TMarketData* table = GetMarketTable(record.market);
    if (table == nullptr || table->quotes == nullptr || record.index >= table->count) continue;
    table->quotes[record.index].fastChange =
        static_cast<float>(SortKeyForRecord(kind, &record, 0.0, directionFlag));
  }
}

}  // namespace zuvo::views
