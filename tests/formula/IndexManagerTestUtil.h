// Helpers of the indicator manager tests: a writer of plain definition files of their own (so
// that the reader is not checked against the program's writer only), enciphering into the
// install tree, and a listing of a manager as text.
#pragma once

#include "formula/Cipher.h"
#include "formula/IndexManager.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace indexfiletest {

struct ParamSpec {
  std::string name;
  double minimum = 0;
  double maximum = 100;
  double defaultValue = 1;
  double value = 1;
};

struct RecordSpec {
  std::string name;
  std::string formula;
  std::vector<ParamSpec> params;
  std::uint32_t flags = kIndexSystem;
  std::string description;
  std::string usage;
  std::string password;
  // Stored lengths written in place of the true ones (damaged files).
  std::optional<std::int32_t> descriptionLength;
  std::optional<std::int32_t> paramCount;
  std::optional<std::int32_t> formulaLength;
  std::optional<std::int32_t> usageLength;
};

inline RecordSpec Record(std::string name, std::string formula, std::vector<ParamSpec> params = {},
                         std::uint32_t flags = kIndexSystem, std::string description = {}, std::string usage = {}) {
  RecordSpec record;
  record.name = std::move(name);
  record.formula = std::move(formula);
  record.params = std::move(params);
  record.flags = flags;
  record.description = std::move(description);
  record.usage = std::move(usage);
  return record;
}

struct GroupSpec {
  std::string name;
  std::vector<RecordSpec> records;
};

inline std::string Int32(std::int32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xFF);
  return bytes;
}

inline std::string Double(double value) {
  std::string bytes(8, '\0');
  std::memcpy(bytes.data(), &value, 8);
  return bytes;
}

inline std::string Fixed(const std::string& text, std::size_t size) {
  std::string field = text.substr(0, size);
  field.resize(size, '\0');
  return field;
}

inline std::string RecordBytes(const RecordSpec& r) {
  std::string bytes = "\x01";
  bytes += Fixed(r.name, 16);
  bytes += Fixed(r.password, 32);
  bytes += Int32(r.descriptionLength.value_or(static_cast<std::int32_t>(r.description.size()))) + r.description;
  bytes += Int32(r.paramCount.value_or(static_cast<std::int32_t>(r.params.size())));
  for (const ParamSpec& p : r.params) {
    bytes += Fixed(p.name, 32) + Double(p.minimum) + Double(p.maximum) + Double(p.defaultValue) + Double(1.0) +
             Double(p.value);
  }
  bytes += Int32(r.formulaLength.value_or(static_cast<std::int32_t>(r.formula.size()))) + r.formula;
  bytes += Int32(r.usageLength.value_or(static_cast<std::int32_t>(r.usage.size()))) + r.usage;
  bytes += Int32(static_cast<std::int32_t>(r.flags));
  return bytes;
}

inline std::string FileBytes(const std::vector<GroupSpec>& groups, const std::string& magic = "ZvIndex",
                             std::int32_t version = 1) {
  std::string bytes = magic + Int32(version);
  for (const GroupSpec& g : groups) {
    bytes += Fixed(g.name, 32);
    for (const RecordSpec& r : g.records) bytes += RecordBytes(r);
    bytes += std::string(1, '\0');
  }
  return bytes;
}

// Enciphers plain bytes into a definition file at a Windows-form path.
inline bool WriteEnciphered(const std::string& plain, const char* path) {
  const CDesEnc cipher(kIndexFileKey);
  return cipher.EncryptBufferToFile(plain.data(), plain.size(), path) == 1;
}

// Deciphers a definition file; nullopt when it does not decipher.
inline std::optional<std::string> ReadDeciphered(const char* path) {
  const CDesEnc cipher(kIndexFileKey);
  std::vector<std::uint8_t> plain;
  if (!cipher.DecryptFileToBuffer(path, plain)) return std::nullopt;
  return std::string(plain.begin(), plain.end());
}

// "group: A B | group2: | ..." in list order.
inline std::string Listing(const CZvIndexManager& manager) {
  std::string text;
  for (const CZvIndexGroup* g = manager.groups; g; g = g->next) {
    if (!text.empty()) text += " | ";
    text += std::string(g->name) + ":";
    for (const CZvIndex* i = g->indexes; i; i = i->next) text.append(" ").append(i->name, strnlen(i->name, 16));
  }
  return text;
}

inline IndexFileRead ReadPlain(CZvIndexManager& manager, const std::string& plain, bool merge, int* failed = nullptr) {
  return ReadIndexDefinitions(manager, reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size(), merge,
                              failed);
}

}  // namespace indexfiletest
