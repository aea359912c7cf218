// Indicator export files: the plain layout built and read in memory, and its encipherment.
#include "formula/IndexExport.h"

#include "formula/Cipher.h"
#include "platform/text/Text.h"

#include <cstring>
#include <string_view>

using zuvo::platform::gbk::CutLength;

void WipeExportBytes(std::vector<std::uint8_t>& plain) {
  volatile std::uint8_t* p = plain.data();
  for (std::size_t i = 0; i < plain.size(); ++i) p[i] = 0;
  plain.clear();
}

void CreateExportFile(std::vector<std::uint8_t>& plain) {
  WipeExportBytes(plain);
  plain.reserve(4096);
  // Sized, then copied: GCC 12 at -O2 takes a range insert into the vector just cleared for a
  // write past its end (-Wstringop-overflow).
  plain.resize(kIndexExportMagicSize);
  std::memcpy(plain.data(), kIndexExportMagic, kIndexExportMagicSize);
  const auto version = static_cast<std::uint32_t>(kIndexExportVersion);
  for (int i = 0; i < 4; ++i) plain.push_back(static_cast<std::uint8_t>(version >> (8 * i)));
}

void WriteExportGroup(std::vector<std::uint8_t>& plain, const CZvIndexGroup& group) {
  plain.push_back(kIndexExportGroupTag);
  char name[kIndexGroupNameSize] = {};
  const std::size_t length = strnlen(group.name, sizeof group.name);
  std::memcpy(name, group.name, CutLength(std::string_view(group.name, length), sizeof name - 1));
  plain.insert(plain.end(), name, name + sizeof name);
}

void WriteExportIndicator(std::vector<std::uint8_t>& plain, const CZvIndex& index) {
  // A definition-file record begins with its more byte 1, which is the indicator tag.
  static_assert(kIndexExportIndicatorTag == 1);
  WriteIndexRecord(plain, index);
}

int EncipherExportFile(std::vector<std::uint8_t>& plain, const char* path) {
  const CDesEnc cipher(kIndexExportKey);
  const int written = cipher.EncryptBufferToFile(plain.data(), plain.size(), path);
  WipeExportBytes(plain);
  return written;
}

int DecipherExportFile(const char* path, std::vector<std::uint8_t>& plain) {
  const CDesEnc cipher(kIndexExportKey);
  return cipher.DecryptFileToBuffer(path, plain);
}

IndexExportReader::Header IndexExportReader::ReadHeader() {
  offset_ = 0;
  if (size_ < kIndexExportMagicSize || std::memcmp(data_, kIndexExportMagic, kIndexExportMagicSize) != 0)
    return Header::BadMagic;
  offset_ = kIndexExportMagicSize;
  if (size_ - offset_ < 4) return Header::BadVersion;
  const std::uint8_t* v = data_ + offset_;
  const auto version = static_cast<std::int32_t>(v[0] | (v[1] << 8) | (v[2] << 16) |
                                                 (static_cast<std::uint32_t>(v[3]) << 24));
  offset_ += 4;
  return version == kIndexExportVersion ? Header::Good : Header::BadVersion;
}

IndexExportReader::Item IndexExportReader::Next() {
  indicator_.reset();
  if (offset_ >= size_) return Item::End;
  const std::uint8_t tag = data_[offset_];
  if (tag == kIndexExportGroupTag) {
    if (size_ - offset_ - 1 < kIndexGroupNameSize) {
      offset_ = size_;
      return Item::CutShort;
    }
    const char* name = reinterpret_cast<const char*>(data_ + offset_ + 1);
    const std::size_t length = strnlen(name, kIndexGroupNameSize);
    std::memset(groupName_, 0, sizeof groupName_);
    std::memcpy(groupName_, name, CutLength(std::string_view(name, length), sizeof groupName_ - 1));
    offset_ += 1 + kIndexGroupNameSize;
    return Item::Group;
  }
  if (tag != kIndexExportIndicatorTag) return Item::CutShort;
  std::size_t at = offset_ + 1;
  CZvIndex* read = nullptr;
  const IndexRecordRead result = ReadIndexRecord(data_, size_, &at, &read);
  offset_ = at;
  switch (result) {
    case IndexRecordRead::Compiled:
      indicator_.reset(read);
      return Item::Indicator;
    case IndexRecordRead::Failed: return Item::Failed;
    case IndexRecordRead::CutShort: break;
  }
  return Item::CutShort;
}
