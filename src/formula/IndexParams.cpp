// The parameter file: the values a chart's user chose for an indicator's parameters, per chart
// period, kept from one run to the next in "<UserDir>iparam.dat" (plain, little-endian):
//   version int32 1, then records of 2064 bytes in the order they were first written:
//   name (16 bytes, NUL-padded), then 16 x 16 doubles, parameter i for period slot j at
//   16 + (i x 16 + j) x 8.
// Names compare without regard to case; the first matching record counts. Values without a
// record come from the manager's definition of the same name, or stay the indicator's own when
// the manager has none. Saving rewrites the whole file atomically (temporary file and rename),
// so a crash leaves the old or the new file.
#include "data/UtilData.h"
#include "formula/IndexManager.h"
#include "formula/IndexModel.h"
#include "platform/kernel/Files.h"
#include "platform/text/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::int32_t kParamFileVersion = 1;
constexpr int kParamSlots = 16;
constexpr std::size_t kNameBytes = kIndexNameSize;
constexpr std::size_t kRecordSize = kNameBytes + kMaxIndexParams * kParamSlots * sizeof(double);
static_assert(kRecordSize == 2064);
// Records read at a time while looking for a name.
constexpr std::size_t kRecordsPerRead = 16;

std::string ParamFilePath() {
  char path[MAX_PATH + 32];
  std::snprintf(path, sizeof path, "%siparam.dat", UserDir);
  return path;
}

std::size_t ValueOffset(int param, int slot) {
  return kNameBytes + (static_cast<std::size_t>(param) * kParamSlots + static_cast<std::size_t>(slot)) * sizeof(double);
}

double GetValue(const std::uint8_t* record, int param, int slot) {
  double value;
  std::memcpy(&value, record + ValueOffset(param, slot), sizeof value);
  return value;
}

void PutValue(std::uint8_t* record, int param, int slot, double value) {
  std::memcpy(record + ValueOffset(param, slot), &value, sizeof value);
}

std::string_view ParamNameOf(const char* field) { return {field, strnlen(field, kNameBytes)}; }

bool RecordMatches(const std::uint8_t* record, std::string_view name) {
  return zuvo::platform::gbk::EqualsNoCase(ParamNameOf(reinterpret_cast<const char*>(record)), name);
}

// The manager's definition of the indicator's name, or null.
const CZvIndex* DefinitionOf(const CZvIndex& index) {
  const CZvIndexManager* manager = IndexManager();
  if (!manager) return nullptr;
  const char* nameText = index.name;
  char name[kNameBytes + 1] = {};
  std::memcpy(name, nameText, kNameBytes);
  return manager->FindIndex(name);
}

// The definition's current value of parameter i, or the indicator's own when there is none.
double DefinitionValue(const CZvIndex& index, const CZvIndex* definition, int i) {
  if (definition && static_cast<std::uint32_t>(i) < definition->paramCount) return definition->params[i].value;
  return index.params[i].value;
}

bool HasParamsToKeep(const CZvIndex& index) { return index.name[0] != 0 && index.paramCount > 0; }

int ParamCountOf(const CZvIndex& index) {
  return static_cast<int>(index.paramCount < kMaxIndexParams ? index.paramCount : kMaxIndexParams);
}

std::int32_t ReadVersion(const std::uint8_t* bytes) {
  return static_cast<std::int32_t>(bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
                                   (static_cast<std::uint32_t>(bytes[3]) << 24));
}

// Reads the whole parameter file; false when it cannot be opened.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  zuvo::platform::files::ScopedHandle file(
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.ok()) return false;
  std::uint8_t buffer[64 * 1024];
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr)) return false;
    if (read == 0) return true;
    bytes.insert(bytes.end(), buffer, buffer + read);
  }
}

// Sets the indicator's values from a record, each clamped to its parameter's range.
void ApplyRecord(CZvIndex& index, const std::uint8_t* record, int slot) {
  const int count = ParamCountOf(index);
  for (int i = 0; i < count; ++i) {
    CZvIndexParam& param = index.params[i];
    const double value = GetValue(record, i, slot);
    if (value > param.maximum) {
      param.value = param.maximum;
    } else if (!(value >= param.minimum)) {   // below the minimum, or not a number
      param.value = param.minimum;
    } else {
      param.value = value;
    }
  }
}

void TakeDefinitionValues(CZvIndex& index) {
  const CZvIndex* definition = DefinitionOf(index);
  const int count = ParamCountOf(index);
  for (int i = 0; i < count; ++i) index.params[i].value = DefinitionValue(index, definition, i);
}

// Loads the values of the indicators in the order given, as if each opened the file in turn,
// with one pass over the file: a missing file gives every one its definition's values; a
// damaged header is deleted by the first, so the others find no file; otherwise each takes its
// first matching record, and one without a record keeps its values.
void LoadInOrder(const std::vector<CZvIndex*>& order, int slot) {
  const std::string path = ParamFilePath();
  zuvo::platform::files::ScopedHandle file(
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.ok()) {
    for (CZvIndex* index : order) TakeDefinitionValues(*index);
    return;
  }
  std::uint8_t header[4];
  DWORD read = 0;
  if (!ReadFile(file.get(), header, sizeof header, &read, nullptr) || read != sizeof header ||
      ReadVersion(header) != kParamFileVersion) {
    file.Close();
    DeleteFileA(path.c_str());
    for (std::size_t i = 1; i < order.size(); ++i) TakeDefinitionValues(*order[i]);
    return;
  }
  std::vector<CZvIndex*> pending = order;
  std::vector<std::uint8_t> chunk(kRecordSize * kRecordsPerRead);
  while (!pending.empty()) {
    // Whole records only: a read that ends inside one is the end of the file.
    DWORD got = 0;
    if (!ReadFile(file.get(), chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr)) return;
    const std::size_t records = got / kRecordSize;
    for (std::size_t r = 0; r < records && !pending.empty(); ++r) {
      const std::uint8_t* record = chunk.data() + r * kRecordSize;
      for (auto it = pending.begin(); it != pending.end();) {
        if (RecordMatches(record, ParamNameOf((*it)->name))) {
          ApplyRecord(**it, record, slot);
          it = pending.erase(it);
        } else {
          ++it;
        }
      }
    }
    if (got < chunk.size()) return;
  }
}

}  // namespace

void CZvIndex::LoadParams(int slot) {
  if (slot < 0 || slot >= kParamSlots) return;
  // The chained indicators first, the last one first.
  std::vector<CZvIndex*> order;
  for (CZvIndex* chained = next; chained; chained = chained->next) order.push_back(chained);
  std::reverse(order.begin(), order.end());
  order.push_back(this);
  std::erase_if(order, [](const CZvIndex* index) { return !HasParamsToKeep(*index); });
  if (!order.empty()) LoadInOrder(order, slot);
}

void CZvIndex::SaveParams(int slot) {
  if (slot < 0 || slot >= kParamSlots || !HasParamsToKeep(*this)) return;
  const int count = ParamCountOf(*this);
  const CZvIndex* definition = DefinitionOf(*this);

  std::uint8_t record[kRecordSize] = {};
  std::memcpy(record, name, strnlen(name, kNameBytes));
  for (int i = 0; i < count; ++i) {
    for (int j = 0; j < kParamSlots; ++j) {
      PutValue(record, i, j, slot == 0 || j == slot ? params[i].value : DefinitionValue(*this, definition, i));
    }
  }

  const std::string path = ParamFilePath();
  std::vector<std::uint8_t> bytes;
  const bool opened = ReadWholeFile(path, bytes);
  if (!opened || bytes.size() < 4 || ReadVersion(bytes.data()) != kParamFileVersion) {
    // A new or damaged file: this record alone.
    bytes.assign(4, 0);
    bytes[0] = kParamFileVersion;
    bytes.insert(bytes.end(), record, record + kRecordSize);
  } else {
    const std::string_view wanted = ParamNameOf(name);
    const std::size_t records = (bytes.size() - 4) / kRecordSize;
    std::size_t r = 0;
    for (; r < records; ++r) {
      if (RecordMatches(bytes.data() + 4 + r * kRecordSize, wanted)) break;
    }
    std::uint8_t* stored = bytes.data() + 4 + r * kRecordSize;
    if (r < records && slot != 0) {
      for (int i = 0; i < count; ++i) PutValue(stored, i, slot, params[i].value);
    } else if (r < records) {
      std::memcpy(stored, record, kRecordSize);
    } else {
      // Appended, over a partial record at the end.
      bytes.resize(4 + records * kRecordSize);
      bytes.insert(bytes.end(), record, record + kRecordSize);
    }
  }
  zuvo::platform::files::AtomicReplace(path, bytes.data(), bytes.size());
}
