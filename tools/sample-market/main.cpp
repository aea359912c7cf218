// sample-market <root> [--seed N] [--size small|full] [--now UTC] [--served-days]: writes the
// install tree of the local market under <root>. The small tree (the default) is the tests' fixture, written for
// kSampleNow with its whole history; the full one holds the full-size universe, listed and
// quoted at --now (default: the present moment), without history, with the preset blocks of
// its own instruments (cfg/blocks.ini), and says so in cfg/market-size ("full").
// --served-days writes nothing and prints the trading day each market shows at --now, one
// line a market: what the full tree's listings and blocks depend on besides the program, so
// that the install assembly knows when a tree it made earlier is still the one it would make.
#include "MarketModel.h"
#include "ModelUniverse.h"
#include "SampleBlocks.h"
#include "SampleHistory.h"
#include "SampleMarket.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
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
  std::fprintf(stderr, "usage: sample-market <root> [--seed N] [--size small|full] [--now UTC-SECONDS] [--served-days]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') return Usage();
  std::uint32_t seed = zuvo::model::kSampleSeed;
  zuvo::model::MarketSize size = zuvo::model::MarketSize::kSmall;
  std::int64_t now = 0;
  bool servedDays = false;
  for (int i = 2; i < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--served-days") {
      servedDays = true;
      --i;
      continue;
    }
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
  if (servedDays) {
    // The small tree is always written for the same moment.
    if (!full) return std::printf("small %lld\n", static_cast<long long>(now)) < 0 ? 1 : 0;
    for (const zuvo::model::ModelMarket& market : zuvo::model::FullMarkets(0)) {
      const PackedTime day = zuvo::model::ShownTradingDay(market.record, now);
      if (std::printf("%.*s %04d%02d%02d\n", static_cast<int>(strnlen(market.record.code, sizeof market.record.code)),
                      market.record.code, PackedYear(day), PackedMonth(day), PackedDay(day)) < 0) {
        return 1;
      }
    }
    return 0;
  }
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
