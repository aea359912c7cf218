#include "formula/Cipher.h"

#include "formula/DesTables.h"
#include "platform/kernel/Files.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace des = zuvo::formula::des;
namespace files = zuvo::platform::files;

namespace {

// Lookup tables built once from the standard tables with the cipher's bit numbering folded in.
// Words hold bit n of a block (numbered from 1) at position 64 - n (32 - n for a half).
struct RoundTables {
  std::uint64_t initial[8][256];  // input byte j -> its bits after the initial permutation
  std::uint64_t final[8][256];    // byte j of the word before the final permutation -> output bytes (LE)
  std::uint32_t sp[8][64];        // S-box group g's 6 input bits -> its output after P

  RoundTables() {
    for (int j = 0; j < 8; ++j) {
      for (int b = 0; b < 256; ++b) {
        std::uint64_t in = 0;  // bit n of the block at position 64 - n
        for (int k = 0; k < 8; ++k) {
          if ((b >> k) & 1) in |= std::uint64_t{1} << (63 - (8 * j + k));  // bit 8j+k+1: bit k of byte j
        }
        std::uint64_t out = 0;
        for (int i = 0; i < 64; ++i) {
          if ((in >> (64 - des::kInitialPermutation[i])) & 1) out |= std::uint64_t{1} << (63 - i);
        }
        initial[j][b] = out;

        const std::uint64_t pre = static_cast<std::uint64_t>(b) << (56 - 8 * j);
        std::uint64_t packed = 0;  // output bit i+1 is bit i%8 of byte i/8, i.e. position i
        for (int i = 0; i < 64; ++i) {
          if ((pre >> (64 - des::kFinalPermutation[i])) & 1) packed |= std::uint64_t{1} << i;
        }
        final[j][b] = packed;
      }
    }
    for (int g = 0; g < 8; ++g) {
      for (int x = 0; x < 64; ++x) {
        const int row = ((x >> 4) & 2) | (x & 1);
        const int column = (x >> 1) & 0xF;
        const int value = des::kSBoxes[g][row][column];
        std::uint32_t sOut = 0;
        for (int t = 0; t < 4; ++t) {  // entry written least significant bit first
          if ((value >> t) & 1) sOut |= std::uint32_t{1} << (31 - (4 * g + t));
        }
        std::uint32_t out = 0;
        for (int i = 0; i < 32; ++i) {
          if ((sOut >> (32 - des::kPermutation[i])) & 1) out |= std::uint32_t{1} << (31 - i);
        }
        sp[g][x] = out;
      }
    }
  }
};

const RoundTables& Tables() {
  static const RoundTables tables;
  return tables;
}

inline std::uint32_t Feistel(const RoundTables& t, std::uint32_t r, const std::uint8_t* k) {
  // Group g of the expansion is bits 4g .. 4g+5 of the half (bit 0 meaning bit 32).
  return t.sp[0][(std::rotl(r, 5) & 0x3F) ^ k[0]] | t.sp[1][(std::rotl(r, 9) & 0x3F) ^ k[1]] |
         t.sp[2][(std::rotl(r, 13) & 0x3F) ^ k[2]] | t.sp[3][(std::rotl(r, 17) & 0x3F) ^ k[3]] |
         t.sp[4][(std::rotl(r, 21) & 0x3F) ^ k[4]] | t.sp[5][(std::rotl(r, 25) & 0x3F) ^ k[5]] |
         t.sp[6][(std::rotl(r, 29) & 0x3F) ^ k[6]] | t.sp[7][(std::rotl(r, 1) & 0x3F) ^ k[7]];
}

void PutLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t GetLe32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::size_t RoundUp8(std::size_t n) { return (n + 7) & ~static_cast<std::size_t>(7); }

// Reads exactly bytes bytes; false on a read error or an early end.
bool ReadExactly(HANDLE file, std::uint8_t* buffer, std::size_t bytes) {
  std::size_t done = 0;
  while (done < bytes) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes - done, 1u << 20));
    DWORD got = 0;
    if (!ReadFile(file, buffer + done, want, &got, nullptr) || got == 0) return false;
    done += got;
  }
  return true;
}

}  // namespace

CDesEnc::CDesEnc(const char* key) { SetKey(key); }

CDesEnc::~CDesEnc() {
  // Key material does not outlive the object.
  volatile std::uint8_t* p = key_;
  for (std::size_t i = 0; i < sizeof key_; ++i) p[i] = 0;
}

int CDesEnc::SetKey(const char* key) {
  if (key == nullptr) return 0;
  const std::size_t length = strnlen(key, kKeyFieldSize + 1);
  if (length == 0 || length > kKeyFieldSize) return 0;
  std::memset(key_, 0, sizeof key_);
  std::memcpy(key_, key, length);
  MakeSubkeys(key_, first_);
  if (length > 8) {
    triple_ = 1;
    MakeSubkeys(key_ + 8, second_);
  } else {
    triple_ = 0;
    second_ = Schedule{};
  }
  keyed_ = true;
  return 1;
}

void CDesEnc::MakeSubkeys(const std::uint8_t* key, Schedule& schedule) {
  std::uint8_t cd[56];  // C then D, one bit per byte
  for (int i = 0; i < 56; ++i) {
    const int n = des::kPermutedChoice1[i] - 1;
    cd[i] = (key[n / 8] >> (n % 8)) & 1;
  }
  for (int round = 0; round < 16; ++round) {
    for (int half = 0; half < 2; ++half) {
      std::uint8_t* h = cd + 28 * half;
      std::rotate(h, h + des::kShifts[round], h + 28);
    }
    for (int g = 0; g < 8; ++g) {
      std::uint8_t group = 0;
      for (int b = 0; b < 6; ++b) group = static_cast<std::uint8_t>((group << 1) | cd[des::kPermutedChoice2[6 * g + b] - 1]);
      schedule.subkeys[round][g] = group;
    }
  }
}

void CDesEnc::CryptBlock(std::uint8_t* destination, const std::uint8_t* source, const Schedule& schedule,
                         bool decipher) {
  const RoundTables& t = Tables();
  std::uint64_t w = 0;
  for (int j = 0; j < 8; ++j) w |= t.initial[j][source[j]];
  std::uint32_t first = static_cast<std::uint32_t>(w >> 32);
  std::uint32_t second = static_cast<std::uint32_t>(w);
  std::uint64_t pre;
  if (!decipher) {
    // L is the first half, R the second; they keep their places, so no swap at the end.
    std::uint32_t l = first, r = second;
    for (int i = 0; i < 16; ++i) {
      const std::uint32_t next = l ^ Feistel(t, r, schedule.subkeys[i]);
      l = r;
      r = next;
    }
    pre = static_cast<std::uint64_t>(l) << 32 | r;
  } else {
    // R is the first half and L the second.
    std::uint32_t r = first, l = second;
    for (int i = 15; i >= 0; --i) {
      const std::uint32_t next = l ^ Feistel(t, r, schedule.subkeys[i]);
      l = r;
      r = next;
    }
    pre = static_cast<std::uint64_t>(r) << 32 | l;
  }
  std::uint64_t out = 0;
  for (int j = 0; j < 8; ++j) out |= t.final[j][(pre >> (56 - 8 * j)) & 0xFF];
  for (int j = 0; j < 8; ++j) destination[j] = static_cast<std::uint8_t>(out >> (8 * j));
}

void CDesEnc::CryptBlocks(std::uint8_t* destination, const std::uint8_t* source, std::size_t length,
                          bool decipher) const {
  for (std::size_t at = 0; at + 8 <= length; at += 8) {
    std::uint8_t block[8];
    CryptBlock(block, source + at, first_, decipher);
    if (triple_) {
      CryptBlock(block, block, second_, !decipher);
      CryptBlock(block, block, first_, decipher);
    }
    std::memcpy(destination + at, block, 8);
  }
}

int CDesEnc::EncryptBuffer(void* destination, const void* source, std::size_t length) const {
  if (!keyed_ || (length >= 8 && (destination == nullptr || source == nullptr))) return 0;
  CryptBlocks(static_cast<std::uint8_t*>(destination), static_cast<const std::uint8_t*>(source), length, false);
  return 1;
}

int CDesEnc::DecryptBuffer(void* destination, const void* source, std::size_t length) const {
  if (!keyed_ || (length >= 8 && (destination == nullptr || source == nullptr))) return 0;
  CryptBlocks(static_cast<std::uint8_t*>(destination), static_cast<const std::uint8_t*>(source), length, true);
  return 1;
}

bool CDesEnc::BuildEnciphered(const std::uint8_t* plain, std::size_t size, std::vector<std::uint8_t>& out) const {
  if (!keyed_ || size > std::numeric_limits<std::uint32_t>::max() || (size > 0 && plain == nullptr)) return false;
  out.assign(kHeaderSize + RoundUp8(size), 0);
  PutLe32(out.data(), static_cast<std::uint32_t>(kFileVersion));
  PutLe32(out.data() + 4, static_cast<std::uint32_t>(size));
  CryptBlocks(out.data() + 8, key_, kKeyFieldSize, false);
  if (size > 0) std::memcpy(out.data() + kHeaderSize, plain, size);
  // The padding is zeros; the body is the file enciphered block by block, which is what the
  // 10240-byte chunks (a multiple of 8) give too.
  CryptBlocks(out.data() + kHeaderSize, out.data() + kHeaderSize, out.size() - kHeaderSize, false);
  return true;
}

int CDesEnc::EncryptBufferToFile(const void* plain, std::size_t size, const char* encipheredPath) const {
  if (encipheredPath == nullptr) return 0;
  std::vector<std::uint8_t> out;
  if (!BuildEnciphered(static_cast<const std::uint8_t*>(plain), size, out)) return 0;
  return files::AtomicReplace(encipheredPath, out.data(), out.size()) ? 1 : 0;
}

int CDesEnc::EncryptFile(const char* plainPath, const char* encipheredPath) const {
  if (!keyed_ || plainPath == nullptr || encipheredPath == nullptr) return 0;
  std::vector<std::uint8_t> plain;
  {
    files::ScopedHandle in(CreateFileA(plainPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!in.ok()) return 0;
    for (;;) {
      const std::size_t at = plain.size();
      if (at > std::numeric_limits<std::uint32_t>::max()) return 0;
      plain.resize(at + kChunkSize);
      DWORD got = 0;
      if (!ReadFile(in.get(), plain.data() + at, static_cast<DWORD>(kChunkSize), &got, nullptr)) return 0;
      plain.resize(at + got);
      if (got == 0) break;
    }
  }
  const int result = EncryptBufferToFile(plain.data(), plain.size(), encipheredPath);
  std::fill(plain.begin(), plain.end(), std::uint8_t{0});
  return result;
}

int CDesEnc::DecryptFileToBuffer(const char* encipheredPath, std::vector<std::uint8_t>& plain) const {
  plain.clear();
  if (!keyed_ || encipheredPath == nullptr) return 0;
  files::ScopedHandle in(CreateFileA(encipheredPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!in.ok()) return 0;
  std::uint8_t header[kHeaderSize];
  if (!ReadExactly(in.get(), header, sizeof header)) return 0;
  // A wrong key, a foreign file and another version are refused alike.
  std::uint8_t keyField[kKeyFieldSize];
  CryptBlocks(keyField, header + 8, kKeyFieldSize, true);
  const bool keyMatches = std::memcmp(keyField, key_, kKeyFieldSize) == 0;
  std::memset(keyField, 0, sizeof keyField);
  if (static_cast<std::int32_t>(GetLe32(header)) != kFileVersion || !keyMatches) return 0;
  const std::size_t size = GetLe32(header + 4);
  const std::size_t body = RoundUp8(size);
  // The stored size is checked against the file before anything is allocated for it: a body
  // shorter than the size padded to 8 was cut short (even inside the padding).
  DWORD high = 0;
  const DWORD low = GetFileSize(in.get(), &high);
  if (low == INVALID_FILE_SIZE && high == 0) return 0;
  const std::uint64_t fileSize = static_cast<std::uint64_t>(high) << 32 | low;
  if (fileSize < kHeaderSize + static_cast<std::uint64_t>(body)) return 0;
  std::vector<std::uint8_t> buffer(body);
  if (!ReadExactly(in.get(), buffer.data(), body)) return 0;
  CryptBlocks(buffer.data(), buffer.data(), body, true);
  buffer.resize(size);
  plain.swap(buffer);
  return 1;
}

int CDesEnc::DecryptFile(const char* encipheredPath, const char* plainPath) const {
  if (plainPath == nullptr) return 0;
  std::vector<std::uint8_t> plain;
  if (!DecryptFileToBuffer(encipheredPath, plain)) return 0;
  const bool written = files::AtomicReplace(plainPath, plain.data(), plain.size());
  std::fill(plain.begin(), plain.end(), std::uint8_t{0});
  return written ? 1 : 0;
}
