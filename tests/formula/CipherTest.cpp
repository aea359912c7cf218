// The indicator file cipher: the block function against a bit-by-bit model written from its
// definition (checked itself against the standard DES vector with the three changes switched
// off), known answers, key lengths, buffer round trips, and the enciphered file format with its
// refusals of damaged files.
#include "formula/Cipher.h"

#include "formula/DesTables.h"
#include "platform/kernel/FileFaults.h"
#include "platform/kernel/Files.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace ciphertest {

namespace des = zuvo::formula::des;
namespace files = zuvo::platform::files;

using Bytes = std::vector<std::uint8_t>;

// ---- Bit-by-bit model -------------------------------------------------------------------------
// Bits one per byte, numbered as the block function numbers them. With changed = false it is
// standard DES (most significant bit first, S-box entries most significant bit first, halves
// swapped before the final permutation).

struct ModelSchedule {
  std::uint8_t k[16][48];
};

void ToBits(const std::uint8_t* bytes, std::uint8_t* bits, bool changed) {
  for (int n = 0; n < 64; ++n) bits[n] = (bytes[n / 8] >> (changed ? n % 8 : 7 - n % 8)) & 1;
}

void FromBits(const std::uint8_t* bits, std::uint8_t* bytes, bool changed) {
  for (int j = 0; j < 8; ++j) bytes[j] = 0;
  for (int n = 0; n < 64; ++n) bytes[n / 8] |= static_cast<std::uint8_t>(bits[n] << (changed ? n % 8 : 7 - n % 8));
}

ModelSchedule ModelSubkeys(const std::uint8_t* key, bool changed) {
  std::uint8_t bits[64];
  ToBits(key, bits, changed);
  std::uint8_t c[28], d[28];
  for (int i = 0; i < 28; ++i) {
    c[i] = bits[des::kPermutedChoice1[i] - 1];
    d[i] = bits[des::kPermutedChoice1[28 + i] - 1];
  }
  ModelSchedule s{};
  for (int round = 0; round < 16; ++round) {
    for (int shift = 0; shift < des::kShifts[round]; ++shift) {
      const std::uint8_t c0 = c[0], d0 = d[0];
      for (int i = 0; i < 27; ++i) {
        c[i] = c[i + 1];
        d[i] = d[i + 1];
      }
      c[27] = c0;
      d[27] = d0;
    }
    for (int i = 0; i < 48; ++i) {
      const int n = des::kPermutedChoice2[i] - 1;
      s.k[round][i] = n < 28 ? c[n] : d[n - 28];
    }
  }
  return s;
}

void ModelF(const std::uint8_t* r, const std::uint8_t* k, std::uint8_t* out, bool changed) {
  std::uint8_t e[48];
  for (int i = 0; i < 48; ++i) e[i] = r[des::kExpansion[i] - 1] ^ k[i];
  std::uint8_t s[32];
  for (int g = 0; g < 8; ++g) {
    const std::uint8_t* b = e + 6 * g;
    const int value = des::kSBoxes[g][2 * b[0] + b[5]][8 * b[1] + 4 * b[2] + 2 * b[3] + b[4]];
    for (int t = 0; t < 4; ++t) s[4 * g + t] = (value >> (changed ? t : 3 - t)) & 1;
  }
  for (int i = 0; i < 32; ++i) out[i] = s[des::kPermutation[i] - 1];
}

void ModelBlock(std::uint8_t* out, const std::uint8_t* in, const ModelSchedule& s, bool decipher, bool changed) {
  std::uint8_t bits[64], buffer[64];
  ToBits(in, bits, changed);
  for (int i = 0; i < 64; ++i) buffer[i] = bits[des::kInitialPermutation[i] - 1];
  // The halves keep their places in the buffer; deciphering (changed) swaps their roles.
  std::uint8_t* l = buffer;
  std::uint8_t* r = buffer + 32;
  if (decipher && changed) std::swap(l, r);
  for (int round = 0; round < 16; ++round) {
    std::uint8_t f[32], next[32];
    ModelF(r, s.k[decipher ? 15 - round : round], f, changed);
    for (int i = 0; i < 32; ++i) next[i] = l[i] ^ f[i];
    std::memcpy(l, r, 32);
    std::memcpy(r, next, 32);
  }
  std::uint8_t pre[64];
  if (changed) {
    std::memcpy(pre, buffer, 64);
  } else {
    std::memcpy(pre, r, 32);
    std::memcpy(pre + 32, l, 32);
  }
  for (int i = 0; i < 64; ++i) bits[i] = pre[des::kFinalPermutation[i] - 1];
  FromBits(bits, out, changed);
}

// The model's buffer encipherment in single or triple mode (key text zero-padded to 16 bytes).
Bytes ModelEncrypt(const std::string& keyText, const Bytes& plain) {
  std::uint8_t key[16] = {};
  std::memcpy(key, keyText.data(), keyText.size());
  const ModelSchedule k1 = ModelSubkeys(key, true);
  const ModelSchedule k2 = ModelSubkeys(key + 8, true);
  Bytes out = plain;
  for (std::size_t at = 0; at + 8 <= out.size(); at += 8) {
    ModelBlock(&out[at], &out[at], k1, false, true);
    if (keyText.size() > 8) {
      ModelBlock(&out[at], &out[at], k2, true, true);
      ModelBlock(&out[at], &out[at], k1, false, true);
    }
  }
  return out;
}

Bytes FromHex(const std::string& hex) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

std::string ToHex(const Bytes& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

Bytes RandomBytes(std::mt19937& rng, std::size_t n) {
  Bytes out(n);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng());
  return out;
}

std::string RandomKey(std::mt19937& rng, std::size_t length) {
  std::string key;
  for (std::size_t i = 0; i < length; ++i) key.push_back(static_cast<char>(1 + rng() % 255));
  return key;
}

const Bytes kBlock = {0, 1, 2, 3, 4, 5, 6, 7};

// ---- Block function ---------------------------------------------------------------------------

TEST(CipherModelTest, WithoutTheChangesTheModelIsStandardDes) {
  const Bytes key = FromHex("133457799BBCDFF1");
  const Bytes plain = FromHex("0123456789ABCDEF");
  const ModelSchedule s = ModelSubkeys(key.data(), false);
  Bytes out(8), back(8);
  ModelBlock(out.data(), plain.data(), s, false, false);
  EXPECT_EQ(ToHex(out), "85e813540f0ab405");
  ModelBlock(back.data(), out.data(), s, true, false);
  EXPECT_EQ(back, plain);

  // With the changes the same key and block give another block.
  const ModelSchedule changed = ModelSubkeys(key.data(), true);
  ModelBlock(out.data(), plain.data(), changed, false, true);
  EXPECT_NE(ToHex(out), "85e813540f0ab405");
  CDesEnc::Schedule schedule;
  CDesEnc::MakeSubkeys(key.data(), schedule);
  Bytes fast(8);
  CDesEnc::CryptBlock(fast.data(), plain.data(), schedule, false);
  EXPECT_EQ(fast, out);
}

TEST(CipherModelTest, TableRoundsGiveTheModelsBlocksAndSchedules) {
  std::mt19937 rng(48);
  for (int trial = 0; trial < 300; ++trial) {
    const Bytes key = RandomBytes(rng, 8);
    const Bytes plain = RandomBytes(rng, 8);
    const ModelSchedule model = ModelSubkeys(key.data(), true);
    CDesEnc::Schedule schedule;
    CDesEnc::MakeSubkeys(key.data(), schedule);
    for (int round = 0; round < 16; ++round) {
      for (int g = 0; g < 8; ++g) {
        int group = 0;
        for (int b = 0; b < 6; ++b) group = group << 1 | model.k[round][6 * g + b];
        ASSERT_EQ(schedule.subkeys[round][g], group) << "round " << round << " group " << g;
      }
    }
    for (const bool decipher : {false, true}) {
      Bytes expected(8), got(8), back(8);
      ModelBlock(expected.data(), plain.data(), model, decipher, true);
      CDesEnc::CryptBlock(got.data(), plain.data(), schedule, decipher);
      ASSERT_EQ(got, expected) << "trial " << trial << " decipher " << decipher;
      CDesEnc::CryptBlock(back.data(), got.data(), schedule, !decipher);
      ASSERT_EQ(back, plain);
    }
  }
}

TEST(CipherTest, KnownAnswers) {
  struct Case {
    const char* key;
    Bytes plain;
    const char* expected;
  };
  Bytes keyField1(16, 0), keyField2(16, 0);
  std::memcpy(keyField1.data(), "H4JD9SXC2VFG7BNP", 16);
  std::memcpy(keyField2.data(), "QW3RTZ8KLM2NBV5X", 16);
  const Case cases[] = {
      {"H4JD9SXC", kBlock, "2d31f6c62ba8056c"},
      {"H4JD9SXC2VFG7BNP", kBlock, "cf5d85ac3e6dcd2a"},
      {"H4JD9SXC2VFG7BNP", keyField1, "133ba78189b53791071ba8b3df852a15"},  // header key fields
      {"QW3RTZ8KLM2NBV5X", keyField2, "9bbea21dedad264b4fb6721d42d88737"},
  };
  for (const Case& c : cases) {
    CDesEnc cipher(c.key);
    Bytes out(c.plain.size());
    ASSERT_EQ(cipher.EncryptBuffer(out.data(), c.plain.data(), out.size()), 1);
    EXPECT_EQ(ToHex(out), c.expected) << c.key;
    EXPECT_EQ(ToHex(ModelEncrypt(c.key, c.plain)), c.expected) << c.key << " (model)";
    Bytes back(out.size());
    ASSERT_EQ(cipher.DecryptBuffer(back.data(), out.data(), out.size()), 1);
    EXPECT_EQ(back, c.plain);
  }
}

TEST(CipherTest, KeyLengthsChooseTheMode) {
  struct Case {
    std::size_t length;
    int accepted;
    bool triple;
  };
  std::mt19937 rng(7);
  const Bytes plain = RandomBytes(rng, 64);
  for (const Case c : {Case{0, 0, false}, Case{1, 1, false}, Case{8, 1, false}, Case{9, 1, true},
                       Case{12, 1, true}, Case{16, 1, true}, Case{17, 0, false}, Case{40, 0, false}}) {
    const std::string key = RandomKey(rng, c.length);
    CDesEnc cipher(key.c_str());
    EXPECT_EQ(cipher.HasKey(), c.accepted == 1) << c.length;
    EXPECT_EQ(cipher.IsTriple(), c.triple) << c.length;
    Bytes out(plain.size(), 0xAB);
    EXPECT_EQ(cipher.EncryptBuffer(out.data(), plain.data(), out.size()), c.accepted);
    if (c.accepted) {
      // Keys of 9 to 15 characters use the zero padding in the second schedule.
      EXPECT_EQ(out, ModelEncrypt(key, plain)) << c.length;
    } else {
      EXPECT_EQ(out, Bytes(plain.size(), 0xAB)) << "a refused key writes nothing";
    }
  }
  // A 12-character key: bytes 8 to 11 and four zeros make the second schedule; a 16-character
  // key with zeros at 12 to 15 cannot be told from it.
  CDesEnc twelve("ABCDEFGHIJKL");
  Bytes a(8), b(8);
  twelve.EncryptBuffer(a.data(), kBlock.data(), 8);
  std::uint8_t key[8] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
  std::uint8_t second[8] = {'I', 'J', 'K', 'L', 0, 0, 0, 0};
  CDesEnc::Schedule k1, k2;
  CDesEnc::MakeSubkeys(key, k1);
  CDesEnc::MakeSubkeys(second, k2);
  CDesEnc::CryptBlock(b.data(), kBlock.data(), k1, false);
  CDesEnc::CryptBlock(b.data(), b.data(), k2, true);
  CDesEnc::CryptBlock(b.data(), b.data(), k1, false);
  EXPECT_EQ(a, b);
  // The most significant bit of each key byte is not used.
  CDesEnc high("\xC8\xB4JD9SXC");
  CDesEnc low("H4JD9SXC");
  high.EncryptBuffer(a.data(), kBlock.data(), 8);
  low.EncryptBuffer(b.data(), kBlock.data(), 8);
  EXPECT_EQ(a, b);
}

TEST(CipherTest, ARefusedKeyChangesNothingAndAnUnkeyedObjectFailsEverything) {
  CDesEnc cipher("H4JD9SXC");
  EXPECT_EQ(cipher.SetKey("0123456789ABCDEFG"), 0);
  EXPECT_EQ(cipher.SetKey(""), 0);
  EXPECT_EQ(cipher.SetKey(nullptr), 0);
  Bytes out(8);
  cipher.EncryptBuffer(out.data(), kBlock.data(), 8);
  EXPECT_EQ(ToHex(out), "2d31f6c62ba8056c");

  CDesEnc none("");
  CDesEnc tooLong("0123456789ABCDEFG");
  for (const CDesEnc* c : {&none, &tooLong}) {
    Bytes buffer(24, 0x5A);
    EXPECT_EQ(c->EncryptBuffer(buffer.data(), buffer.data(), buffer.size()), 0);
    EXPECT_EQ(c->DecryptBuffer(buffer.data(), buffer.data(), buffer.size()), 0);
    EXPECT_EQ(buffer, Bytes(24, 0x5A));
  }
}

TEST(CipherTest, BuffersRoundTripInBothModes) {
  std::mt19937 rng(11);
  for (const std::size_t keyLength : {5u, 8u, 11u, 16u}) {
    const std::string key = RandomKey(rng, keyLength);
    CDesEnc cipher(key.c_str());
    for (const std::size_t size : {0u, 7u, 8u, 9u, 100u, 4099u}) {
      const Bytes plain = RandomBytes(rng, size);
      Bytes enciphered(size, 0xEE);
      ASSERT_EQ(cipher.EncryptBuffer(enciphered.data(), plain.data(), size), 1);
      const std::size_t whole = size / 8 * 8;
      // Bytes past the last whole block are left as they were.
      for (std::size_t i = whole; i < size; ++i) ASSERT_EQ(enciphered[i], 0xEE);
      if (whole > 0) {
        EXPECT_NE(Bytes(enciphered.begin(), enciphered.begin() + whole), Bytes(plain.begin(), plain.begin() + whole));
      }
      Bytes inPlace = plain;
      cipher.EncryptBuffer(inPlace.data(), inPlace.data(), size);
      ASSERT_TRUE(std::equal(inPlace.begin(), inPlace.begin() + whole, enciphered.begin()));
      cipher.DecryptBuffer(inPlace.data(), inPlace.data(), size);
      EXPECT_EQ(inPlace, plain) << keyLength << " " << size;
    }
  }
}

// ---- Enciphered files -------------------------------------------------------------------------

class CipherFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zuvo-cipher-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Put(const std::string& name, const Bytes& bytes) {
    ASSERT_TRUE(files::AtomicReplace(Path(name), bytes.data(), bytes.size()));
  }
  bool Exists(const std::string& name) const { return GetFileAttributesA(Path(name).c_str()) != INVALID_FILE_ATTRIBUTES; }
  Bytes Get(const std::string& name) const {
    files::ScopedHandle in(CreateFileA(Path(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    Bytes out;
    if (!in.ok()) return out;
    std::uint8_t chunk[4096];
    DWORD got = 0;
    while (ReadFile(in.get(), chunk, sizeof chunk, &got, nullptr) && got > 0) out.insert(out.end(), chunk, chunk + got);
    return out;
  }
  // Leftover temporary files in the folder (a failed write must not leave any).
  int Entries() const {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) n += entry.is_regular_file() ? 1 : 0;
    return n;
  }

  std::string dir_;
};

constexpr const char* kKey = "H4JD9SXC2VFG7BNP";

TEST_F(CipherFileTest, TheFormatRoundTripsAtChunkEdges) {
  std::mt19937 rng(3);
  for (const char* key : {kKey, "H4JD9SXC"}) {
    CDesEnc cipher(key);
    for (const std::size_t size : {0u, 1u, 8u, 10239u, 10240u, 10241u, 30001u}) {
      const Bytes plain = RandomBytes(rng, size);
      Put("plain", plain);
      ASSERT_EQ(cipher.EncryptFile(Path("plain").c_str(), Path("enc").c_str()), 1);
      const Bytes enc = Get("enc");
      const std::size_t body = (size + 7) / 8 * 8;  // 10241 -> 10240 + 8
      ASSERT_EQ(enc.size(), 24 + body) << size;
      EXPECT_EQ(enc[0] | enc[1] << 8 | enc[2] << 16 | enc[3] << 24, 1);
      EXPECT_EQ(static_cast<std::size_t>(enc[4] | enc[5] << 8 | enc[6] << 16 | enc[7] << 24), size);
      Bytes keyField(16, 0);
      std::memcpy(keyField.data(), key, std::strlen(key));
      EXPECT_EQ(Bytes(enc.begin() + 8, enc.begin() + 24), ModelEncrypt(key, keyField));
      // The body is the file enciphered block by block in ECB mode.
      Bytes padded = plain;
      padded.resize(body, 0);
      Bytes expectedBody(body);
      cipher.EncryptBuffer(expectedBody.data(), padded.data(), body);
      EXPECT_EQ(Bytes(enc.begin() + 24, enc.end()), expectedBody);

      // From memory the same bytes are written.
      ASSERT_EQ(cipher.EncryptBufferToFile(plain.data(), plain.size(), Path("enc2").c_str()), 1);
      EXPECT_EQ(Get("enc2"), enc);

      Put("out", Bytes{9, 9, 9});  // replaced whole
      ASSERT_EQ(cipher.DecryptFile(Path("enc").c_str(), Path("out").c_str()), 1);
      EXPECT_EQ(Get("out"), plain) << size;
      Bytes inMemory{1, 2};
      ASSERT_EQ(cipher.DecryptFileToBuffer(Path("enc").c_str(), inMemory), 1);
      EXPECT_EQ(inMemory, plain);
    }
  }
  EXPECT_EQ(Entries(), 4);
}

TEST_F(CipherFileTest, ForeignFilesAreRefusedAndLeaveNothing) {
  CDesEnc cipher(kKey);
  std::mt19937 rng(5);
  const Bytes plain = RandomBytes(rng, 50);
  ASSERT_EQ(cipher.EncryptBufferToFile(plain.data(), plain.size(), Path("good").c_str()), 1);
  const Bytes good = Get("good");
  ASSERT_EQ(good.size(), 24u + 56u);

  auto withSize = [&](std::uint32_t size) {
    Bytes b = good;
    for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    return b;
  };
  Bytes version2 = good;
  version2[0] = 2;
  Bytes damagedKeyField = good;
  damagedKeyField[20] ^= 1;
  struct Case {
    const char* what;
    Bytes bytes;
  };
  std::vector<Case> cases = {
      {"version 2", version2},
      {"damaged key field", damagedKeyField},
      {"size inside the last padding block but past the body", withSize(57)},
      {"size far past the body", withSize(0xFFFFFFFFu)},
      {"size of a chunk more", withSize(50 + 10240)},
  };
  for (std::size_t cut = 0; cut < good.size(); ++cut) {
    cases.push_back({"cut", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut))});
  }
  for (const Case& c : cases) {
    Put("bad", c.bytes);
    EXPECT_EQ(cipher.DecryptFile(Path("bad").c_str(), Path("new").c_str()), 0) << c.what << " " << c.bytes.size();
    EXPECT_FALSE(Exists("new")) << c.what;
    Put("old", Bytes{4, 5, 6});
    EXPECT_EQ(cipher.DecryptFile(Path("bad").c_str(), Path("old").c_str()), 0) << c.what;
    EXPECT_EQ(Get("old"), (Bytes{4, 5, 6})) << "an old plain file is kept";
    Bytes out{7};
    EXPECT_EQ(cipher.DecryptFileToBuffer(Path("bad").c_str(), out), 0) << c.what;
    EXPECT_TRUE(out.empty());
  }

  // A wrong key (single or triple), a missing file, an unkeyed object.
  for (const char* key : {"H4JD9SXC2VFG7BNQ", "H4JD9SXC", "QW3RTZ8KLM2NBV5X"}) {
    CDesEnc wrong(key);
    EXPECT_EQ(wrong.DecryptFile(Path("good").c_str(), Path("new").c_str()), 0) << key;
    EXPECT_FALSE(Exists("new"));
  }
  EXPECT_EQ(cipher.DecryptFile(Path("missing").c_str(), Path("new").c_str()), 0);
  CDesEnc none("");
  EXPECT_EQ(none.DecryptFile(Path("good").c_str(), Path("new").c_str()), 0);
  EXPECT_EQ(none.EncryptFile(Path("good").c_str(), Path("new").c_str()), 0);
  EXPECT_EQ(none.EncryptBufferToFile(plain.data(), plain.size(), Path("new").c_str()), 0);
  EXPECT_FALSE(Exists("new"));
  EXPECT_EQ(cipher.EncryptFile(Path("missing").c_str(), Path("new").c_str()), 0);
  EXPECT_FALSE(Exists("new"));

  // Bytes after the padded body are ignored, as the chunked reader ignores them.
  Bytes longer = good;
  longer.insert(longer.end(), {1, 2, 3});
  Put("longer", longer);
  Bytes out;
  ASSERT_EQ(cipher.DecryptFileToBuffer(Path("longer").c_str(), out), 1);
  EXPECT_EQ(out, plain);
}

TEST_F(CipherFileTest, AFailedWriteKeepsTheOldFile) {
  CDesEnc cipher(kKey);
  const Bytes plain(3000, 'p');
  Put("plain", plain);
  ASSERT_EQ(cipher.EncryptFile(Path("plain").c_str(), Path("enc").c_str()), 1);
  const Bytes oldEnc = Get("enc");
  const Bytes otherPlain(5000, 'q');
  Put("plain2", otherPlain);
  Put("out", Bytes{1, 2, 3});
  const int entries = Entries();
  for (const files::FileCall call :
       {files::FileCall::kCreate, files::FileCall::kWrite, files::FileCall::kSync, files::FileCall::kRename}) {
    {
      files::ScopedFileFault fault(call);
      EXPECT_EQ(cipher.EncryptFile(Path("plain2").c_str(), Path("enc").c_str()), 0);
      EXPECT_EQ(fault.Failures(), 1);
    }
    EXPECT_EQ(Get("enc"), oldEnc);
    {
      files::ScopedFileFault fault(call);
      EXPECT_EQ(cipher.DecryptFile(Path("enc").c_str(), Path("out").c_str()), 0);
      EXPECT_EQ(fault.Failures(), 1);
    }
    EXPECT_EQ(Get("out"), (Bytes{1, 2, 3}));
    EXPECT_EQ(Entries(), entries) << "no temporary file is left";
  }
  ASSERT_EQ(cipher.EncryptFile(Path("plain2").c_str(), Path("enc").c_str()), 1);
  ASSERT_EQ(cipher.DecryptFile(Path("enc").c_str(), Path("out").c_str()), 1);
  EXPECT_EQ(Get("out"), otherPlain);
}

}  // namespace ciphertest
