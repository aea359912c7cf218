// Fuzz target "cipher": deciphering an enciphered indicator file (CDesEnc::DecryptFile and
// CDesEnc::DecryptFileToBuffer).
// Input: the file's bytes, deciphered with the indicator key; or two parts, a key text (cut to
// 20 characters, so it may be refused) and the file's bytes.
// Property: both readers agree; a file is accepted exactly when the key was accepted, the
// header is whole, its version is 1, its key field deciphers to the key and the body holds the
// stored size padded to 8; the plain bytes are then the body deciphered and cut to the stored
// size, and they encipher and decipher back to themselves; a refused file leaves no plain file.
#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "formula/Cipher.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

int FuzzCipherFile(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string_view> parts = fuzz::SplitParts(input, 2);
  std::string key = "QW3RTZ8KLM2NBV5X";
  std::string_view fileBytes = parts[0];
  if (parts.size() > 1) {
    key = std::string(parts[0].substr(0, 20));
    key = key.substr(0, std::strlen(key.c_str()));
    fileBytes = parts[1];
  }
  fuzz::Sandbox::Write("user/file.enc", fileBytes);
  const std::string encPath = fuzz::Sandbox::Root() + "/user/file.enc";
  const std::string plainPath = fuzz::Sandbox::Root() + "/user/file.txt";

  CDesEnc cipher(key.c_str());
  std::vector<std::uint8_t> plain{1};
  const int toBuffer = cipher.DecryptFileToBuffer(encPath.c_str(), plain);
  const int toFile = cipher.DecryptFile(encPath.c_str(), plainPath.c_str());
  FUZZ_CHECK(toBuffer == toFile, "both readers agree");

  const auto* bytes = reinterpret_cast<const std::uint8_t*>(fileBytes.data());
  bool acceptable = cipher.HasKey() && fileBytes.size() >= CDesEnc::kHeaderSize;
  std::uint32_t stored = 0;
  std::size_t padded = 0;
  if (acceptable) {
    std::int32_t version;
    std::memcpy(&version, bytes, 4);
    std::memcpy(&stored, bytes + 4, 4);
    padded = (static_cast<std::size_t>(stored) + 7) / 8 * 8;
    std::uint8_t keyField[16] = {};
    std::memcpy(keyField, key.data(), key.size());
    std::uint8_t deciphered[16];
    cipher.DecryptBuffer(deciphered, bytes + 8, 16);
    acceptable = version == 1 && std::memcmp(deciphered, keyField, 16) == 0 &&
                 fileBytes.size() - CDesEnc::kHeaderSize >= padded;
  }
  FUZZ_CHECK((toBuffer == 1) == acceptable, "a file is accepted exactly when its header and body check");
  if (!toBuffer) {
    FUZZ_CHECK(plain.empty(), "a refused file gives no bytes");
    FUZZ_CHECK(!fuzz::Sandbox::ExistsAbsolute(plainPath), "a refused file leaves no plain file");
    return 0;
  }
  std::vector<std::uint8_t> expected(bytes + CDesEnc::kHeaderSize, bytes + CDesEnc::kHeaderSize + padded);
  cipher.DecryptBuffer(expected.data(), expected.data(), expected.size());
  expected.resize(stored);
  FUZZ_CHECK(plain == expected, "the plain bytes are the body deciphered and cut to the stored size");
  const std::string written = fuzz::Sandbox::ReadAbsolute(plainPath);
  FUZZ_CHECK(written.size() == plain.size() && (plain.empty() || std::memcmp(written.data(), plain.data(), plain.size()) == 0),
             "the plain file holds the same bytes");

  const std::string againPath = fuzz::Sandbox::Root() + "/user/again.enc";
  FUZZ_CHECK(cipher.EncryptBufferToFile(plain.data(), plain.size(), againPath.c_str()) == 1, "the bytes encipher");
  std::vector<std::uint8_t> back;
  FUZZ_CHECK(cipher.DecryptFileToBuffer(againPath.c_str(), back) == 1 && back == plain, "and decipher back");
  return 0;
}
