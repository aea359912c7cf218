// The indicator file cipher in triple mode (the program's keys are 16 characters): MB/s of
// EncryptBuffer and DecryptBuffer over 64 KB, and the time to decipher a 200 KB definition
// file into memory and into a plain file (a start-up cost; target under 20 ms).
#include "formula/Cipher.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr const char* kKey = "QW3RTZ8KLM2NBV5X";

std::vector<std::uint8_t> RandomBytes(std::size_t n) {
  std::mt19937 rng(1);
  std::vector<std::uint8_t> out(n);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng());
  return out;
}

void BM_EncryptBufferTriple(benchmark::State& state) {
  const CDesEnc cipher(kKey);
  std::vector<std::uint8_t> buffer = RandomBytes(64 * 1024);
  for (auto _ : state) {
    cipher.EncryptBuffer(buffer.data(), buffer.data(), buffer.size());
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(buffer.size()));
}
BENCHMARK(BM_EncryptBufferTriple);

void BM_DecryptBufferTriple(benchmark::State& state) {
  const CDesEnc cipher(kKey);
  std::vector<std::uint8_t> buffer = RandomBytes(64 * 1024);
  for (auto _ : state) {
    cipher.DecryptBuffer(buffer.data(), buffer.data(), buffer.size());
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(buffer.size()));
}
BENCHMARK(BM_DecryptBufferTriple);

class DefinitionFile {
 public:
  DefinitionFile() {
    char pattern[] = "/tmp/zuvo-cipherbench-XXXXXX";
    if (mkdtemp(pattern) != nullptr) dir_ = pattern;
    const std::vector<std::uint8_t> plain = RandomBytes(200 * 1024);
    const CDesEnc cipher(kKey);
    ok_ = !dir_.empty() && cipher.EncryptBufferToFile(plain.data(), plain.size(), Enciphered().c_str()) == 1;
  }
  ~DefinitionFile() {
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }
  bool ok() const { return ok_; }
  std::string Enciphered() const { return dir_ + "/index.dat"; }
  std::string Plain() const { return dir_ + "/index.txt"; }

 private:
  std::string dir_;
  bool ok_ = false;
};

void BM_Decipher200KFileToBuffer(benchmark::State& state) {
  DefinitionFile file;
  if (!file.ok()) {
    state.SkipWithError("cannot write the enciphered file");
    return;
  }
  const CDesEnc cipher(kKey);
  std::vector<std::uint8_t> plain;
  for (auto _ : state) {
    if (!cipher.DecryptFileToBuffer(file.Enciphered().c_str(), plain)) state.SkipWithError("refused");
    benchmark::DoNotOptimize(plain.data());
  }
}
BENCHMARK(BM_Decipher200KFileToBuffer)->Unit(benchmark::kMillisecond);

void BM_Decipher200KFileToFile(benchmark::State& state) {
  DefinitionFile file;
  if (!file.ok()) {
    state.SkipWithError("cannot write the enciphered file");
    return;
  }
  const CDesEnc cipher(kKey);
  for (auto _ : state) {
    if (!cipher.DecryptFile(file.Enciphered().c_str(), file.Plain().c_str())) state.SkipWithError("refused");
  }
}
BENCHMARK(BM_Decipher200KFileToFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
