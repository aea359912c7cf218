// GBK to UTF-16 for shown text, 1 MB at a time: the table-driven decoder beside the converter
// it was built from. Texts: mostly Chinese lines as the information views show them, plain
// ASCII, and random bytes (strays and broken characters everywhere).
#include "platform/text/Text.h"
#include "platform/text/internal/TextCodec.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

namespace {

constexpr std::size_t kBytes = 1 << 20;

std::string ChineseText() {
  std::string text;
  text.reserve(kBytes + 256);
  for (int line = 0; text.size() < kBytes; ++line) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "第%06d行 公司概况 主营业务 经营范围及历史沿革第%d 股本结构 董事会\r\n", line, line);
    text += buffer;
  }
  text.resize(kBytes);
  return text;
}

std::string AsciiText() {
  std::string text;
  while (text.size() < kBytes) text += "600000 SH 10.52 +0.35% http://www.example.com/f10/600000.html\r\n";
  text.resize(kBytes);
  return text;
}

std::string RandomBytes() {
  std::mt19937 random(7);
  std::string text(kBytes, '\0');
  for (char& c : text) c = static_cast<char>(random() & 0xFF);
  return text;
}

const std::string& Text(int kind) {
  static const std::string texts[] = {ChineseText(), AsciiText(), RandomBytes()};
  return texts[kind];
}

// Arguments: the text (0 Chinese, 1 ASCII, 2 random bytes); the decoder (0 converter, 1 table).
void BM_GbkToUtf16(benchmark::State& state) {
  const std::string& text = Text(static_cast<int>(state.range(0)));
  const bool table = state.range(1) != 0;
  state.SetLabel(std::string(state.range(0) == 0 ? "chinese" : state.range(0) == 1 ? "ascii" : "random") +
                 (table ? "/table" : "/converter"));
  for (auto _ : state) {
    std::u16string out = table ? zuvo::platform::gbk::ToUtf16(text) : zuvo::platform::gbk::internal::ToUtf16ByConverter(text);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_GbkToUtf16)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
