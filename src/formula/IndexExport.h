// Indicator export files (".pio"), which carry definitions from one installation to another.
//
// Plain form (little-endian): magic "PiOutprt" (8 bytes), version int32 1, then tagged records
// to the end of the file:
//   tag 0: a group, its name (32 bytes, NUL-padded)
//   tag 1: an indicator of the group before it: the fields of a definition-file record after its
//          more byte (formula/IndexManager.h), so the tag takes the more byte's place
// The first record of a valid file is a group. On disk the plain bytes are wrapped by the
// enciphered file format of CDesEnc (formula/Cipher.h) with kIndexExportKey. Plain text never
// touches the disk: it is built and read in memory, and the chosen file is replaced atomically.
#pragma once

#include "formula/IndexManager.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr char kIndexExportKey[] = "QW3RTZ8KLM2NBV5X";
constexpr char kIndexExportMagic[] = "PiOutprt";   // 8 bytes on file, no NUL
constexpr std::size_t kIndexExportMagicSize = 8;
constexpr std::int32_t kIndexExportVersion = 1;
constexpr std::uint8_t kIndexExportGroupTag = 0;
constexpr std::uint8_t kIndexExportIndicatorTag = 1;

// Starts the plain bytes of an export: emptied (wiped), then the magic and the version.
void CreateExportFile(std::vector<std::uint8_t>& plain);
// Appends a group record.
void WriteExportGroup(std::vector<std::uint8_t>& plain, const CZvIndexGroup& group);
// Appends an indicator record.
void WriteExportIndicator(std::vector<std::uint8_t>& plain, const CZvIndex& index);
// Enciphers the plain bytes into the file at the (Windows-form) path, in place of any old file
// through a temporary file beside it, then wipes the plain bytes. 1 on success; 0 leaves any old
// file as it was.
int EncipherExportFile(std::vector<std::uint8_t>& plain, const char* path);
// Deciphers an export file into memory; 0 (plain empty) when it is no export file or unreadable.
int DecipherExportFile(const char* path, std::vector<std::uint8_t>& plain);
// Overwrites plain bytes (formulas and passwords) before their memory goes back, and empties them.
void WipeExportBytes(std::vector<std::uint8_t>& plain);

// Walks the records of plain export bytes. Reads never go past the bytes given.
class IndexExportReader {
 public:
  enum class Header { Good, BadMagic, BadVersion };
  enum class Item {
    End,         // no bytes left
    CutShort,    // a record ends early, carries a length out of bounds or an unknown tag
    Group,       // a group record: GroupName()
    Indicator,   // an indicator record, compiled: TakeIndicator()
    Failed,      // an indicator record read whole that does not compile
  };

  IndexExportReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(data ? size : 0) {}

  // Reads the magic and the version (a version that cannot be read is a bad version).
  Header ReadHeader();
  // The next record.
  Item Next();
  // The name of the last group record, cut to 31 bytes on a character boundary.
  const char* GroupName() const { return groupName_; }
  // The last indicator record's definition (once; null afterwards).
  std::unique_ptr<CZvIndex> TakeIndicator() { return std::move(indicator_); }
  std::size_t Offset() const { return offset_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t offset_ = 0;
  char groupName_[kIndexGroupNameSize] = {};
  std::unique_ptr<CZvIndex> indicator_;
};
