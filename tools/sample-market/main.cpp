// sample-market <root> [--seed N] [--size small|full] [--now UTC]: writes the install tree of
// the local market under <root>. The small tree (the default) is the tests' fixture, written for
// kSampleNow with its whole history; the full one holds the full-size universe, listed and
// quoted at --now (default: the present moment), without history, with the preset blocks of
// its own instruments (cfg/blocks.ini), and says so in cfg/market-size ("full").
#include "MarketModel.h"
#include "ModelUniverse.h"
#include "SampleBlocks.h"
#include "SampleHistory.h"
#include "SampleMarket.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

namespace {

bool ParseNumber(const char* text, unsigned long long limit, unsigned long long* value) {
  char* end = nullptr;
  *value = std::strtoull(text, &end, 10);
  return end != text && *end == '\0' && text[0] != '-' && *value <= limit;
}

int Usage() {
  std::fprintf(stderr, "usage: sample-market <root> [--seed N] [--size small|full] [--now UTC-SECONDS]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') return Usage();
  std::uint32_t seed = zuvo::model::kSampleSeed;
  zuvo::model::MarketSize size = zuvo::model::MarketSize::kSmall;
  std::int64_t now = 0;
  for (int i = 2; i < argc; i += 2) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return Usage();
    const char* value = argv[i + 1];
    unsigned long long number = 0;
    if (option == "--seed") {
      if (!ParseNumber(value, 0xFFFFFFFFull, &number)) {
        std::fprintf(stderr, "sample-market: bad seed %s\n", value);
        return 2;
      }
      seed = static_cast<std::uint32_t>(number);
    } else if (option == "--size") {
      if (!zuvo::model::ParseMarketSize(value, &size)) {
        std::fprintf(stderr, "sample-market: bad size %s (small or full)\n", value);
        return 2;
      }
    } else if (option == "--now") {
      if (!ParseNumber(value, 7000000000ull, &number)) {
        std::fprintf(stderr, "sample-market: bad moment %s\n", value);
        return 2;
      }
      now = static_cast<std::int64_t>(number);
    } else {
      return Usage();
    }
  }
  const std::filesystem::path root = argv[1];
  const bool full = size == zuvo::model::MarketSize::kFull;
  if (now == 0) now = full ? static_cast<std::int64_t>(std::time(nullptr)) : zuvo::model::kSampleNow;
  bool written;
  if (full) {
    std::vector<zuvo::model::ModelMarket> markets = zuvo::model::FullMarkets(0);
    for (zuvo::model::ModelMarket& market : markets) {
      std::vector<InstrumentRecord> listed =
          zuvo::model::ListedContracts(market.record, zuvo::model::ShownTradingDay(market.record, now));
      if (!listed.empty()) market.instruments = std::move(listed);
    }
    written = WriteModelMarkets(root, markets);
  } else {
    written = WriteSampleMarkets(root);
  }
  if (!written) {
    std::fprintf(stderr, "sample-market: cannot write the markets under %s\n", argv[1]);
    return 1;
  }
  std::string error;
  const auto model = zuvo::model::MarketModel::Load(root, seed, &error, size, full ? now : 0);
  if (model == nullptr) {
    std::fprintf(stderr, "sample-market: %s\n", error.c_str());
    return 1;
  }
  if (!(full ? WriteQuotes(root, *model, now) : WriteSampleHistory(root, *model, now))) {
    std::fprintf(stderr, "sample-market: cannot write the history under %s\n", argv[1]);
    return 1;
  }
  if (full && !WriteFullBlocks(root, *model, now)) {
    std::fprintf(stderr, "sample-market: cannot write %s\n", (root / "cfg" / "blocks.ini").c_str());
    return 1;
  }
  if (full) {
    // The tree says its size, so that the scripts start the quote server at the same size.
    std::FILE* marker = std::fopen((root / "cfg" / "market-size").c_str(), "wb");
    if (marker == nullptr || std::fputs("full\n", marker) < 0 || std::fclose(marker) != 0) {
      std::fprintf(stderr, "sample-market: cannot write %s\n", (root / "cfg" / "market-size").c_str());
      return 1;
    }
  }
  return 0;
}
