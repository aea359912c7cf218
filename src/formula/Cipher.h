// The block cipher of the indicator definition and export files, and the enciphered file format
// that wraps them.
//
// The cipher is DES with three fixed changes, so files written by it are read only by it: the
// bits of a byte are numbered least significant first (key, input and output), each S-box entry
// is written into its four output bits least significant first, and the halves are not swapped
// before the final permutation. The tables are the standard ones. A key of 1 to 8 characters
// runs single DES, 9 to 16 two-key triple DES E(K1) D(K2) E(K1).
//
// Enciphered file: a 24-byte header (version 1 as int32 LE, the plain size as uint32 LE, the
// 16-byte key field enciphered with itself), then the plain bytes padded to a multiple of 8 and
// enciphered block by block (ECB). The padding carries no meaning; the reader cuts it off by the
// stored size.
//
// Every operation works in its own buffers, so objects may be used on several threads at once
// (one object is not to be changed by SetKey while another thread uses it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CDesEnc {
 public:
  // 16 subkeys, each held as its eight 6-bit groups (bit 5 of a group is its first bit).
  struct Schedule {
    std::uint8_t subkeys[16][8];
  };

  static constexpr int kFileVersion = 1;
  static constexpr std::size_t kHeaderSize = 24;
  static constexpr std::size_t kChunkSize = 10240;
  static constexpr std::size_t kKeyFieldSize = 16;

  // Sets the key with SetKey; a refused key leaves the object without a key, and then every
  // operation fails (0) without touching its output.
  explicit CDesEnc(const char* key);
  virtual ~CDesEnc();

  // 1 on success; 0 when the text is null, empty or longer than 16 characters, and then the
  // object is left as it was.
  int SetKey(const char* key);
  bool HasKey() const { return keyed_; }
  bool IsTriple() const { return triple_ != 0; }

  // Enciphers length / 8 whole blocks from source to destination (they may be the same
  // buffer); bytes past the last whole block are left alone. 0 (nothing written) without a key.
  int EncryptBuffer(void* destination, const void* source, std::size_t length) const;
  int DecryptBuffer(void* destination, const void* source, std::size_t length) const;

  // One 8-byte block with one schedule; decipher takes the subkeys 16 down to 1.
  static void CryptBlock(std::uint8_t* destination, const std::uint8_t* source, const Schedule& schedule,
                         bool decipher);
  // The schedule of 8 key bytes (the most significant bit of each byte is not used).
  static void MakeSubkeys(const std::uint8_t* key, Schedule& schedule);

  // Reads the plain file and writes the enciphered file in place of any old one through a
  // temporary file (a failure or a crash leaves the old file). 1 on success, 0 on failure.
  int EncryptFile(const char* plainPath, const char* encipheredPath) const;
  // Same from bytes in memory, so plain text never touches the disk. More than 4 GB fails.
  int EncryptBufferToFile(const void* plain, std::size_t size, const char* encipheredPath) const;
  // Checks and deciphers the enciphered file into the plain path, put in place only when the
  // whole file deciphered (a failure leaves no file and any old one as it was). 1 or 0.
  int DecryptFile(const char* encipheredPath, const char* plainPath) const;
  // Same into memory: plain holds the bytes on success, is emptied on failure.
  int DecryptFileToBuffer(const char* encipheredPath, std::vector<std::uint8_t>& plain) const;

 private:
  void CryptBlocks(std::uint8_t* destination, const std::uint8_t* source, std::size_t length, bool decipher) const;
  bool BuildEnciphered(const std::uint8_t* plain, std::size_t size, std::vector<std::uint8_t>& out) const;

  std::int32_t triple_ = 0;
  std::uint8_t key_[kKeyFieldSize] = {};
  Schedule first_{};
  Schedule second_{};
  bool keyed_ = false;
};
