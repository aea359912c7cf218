#include "SampleBlocks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using zuvo::model::MarketModel;

struct Member {
  int market;
  int index;
};

std::string CodeOf(const MarketModel& model, const Member& member) {
  return std::string(model.Market(member.market)->record.code) + " " + model.Instrument(member.market, member.index)->code;
}

void AppendSection(std::string* text, const char* name, const MarketModel& model, const std::vector<Member>& members) {
  *text += "\r\n[";
  *text += name;
  *text += "]\r\n";
  for (std::size_t i = 0; i < members.size(); ++i) {
    *text += 'I';
    *text += std::to_string(i + 1);
    *text += '=';
    *text += CodeOf(model, members[i]);
    *text += "\r\n";
  }
}

int FindMarket(const MarketModel& model, const char* code) {
  for (int m = 0; m < model.MarketCount(); ++m) {
    if (std::strcmp(model.Market(m)->record.code, code) == 0) return m;
  }
  return -1;
}

bool EndsWith(const char* text, const char* tail) {
  const std::size_t n = std::strlen(text);
  const std::size_t t = std::strlen(tail);
  return n > t && std::memcmp(text + n - t, tail, t) == 0;
}

// The composite indices of Shanghai and Shenzhen the quote list opens with.
std::vector<Member> Indices(const MarketModel& model) {
  std::vector<Member> members;
  const std::pair<const char*, const char*> codes[] = {{"SH", "000001"}, {"SH", "000016"}, {"SH", "000300"},
                                                       {"SZ", "399001"}, {"SZ", "399006"}};
  for (const auto& [market, code] : codes) {
    const int m = FindMarket(model, market);
    const int index = m < 0 ? -1 : model.FindInstrument(m, code);
    if (index >= 0) members.push_back({m, index});
  }
  return members;
}

// Shanghai and Shenzhen companies of the financial and property trades, by their names' trade.
std::vector<Member> FinanceAndProperty(const MarketModel& model) {
  constexpr std::size_t kMostPerMarket = 20;
  const char* const trades[] = {"证券", "保险", "信托", "地产", "置业", "物业"};
  std::vector<Member> members;
  for (const char* market : {"SH", "SZ"}) {
    const int m = FindMarket(model, market);
    if (m < 0) continue;
    std::size_t taken = 0;
    for (int i = 0; i < model.InstrumentCount(m) && taken < kMostPerMarket; ++i) {
      const InstrumentRecord* record = model.Instrument(m, i);
      char name[sizeof record->name + 1] = {};
      std::memcpy(name, record->name, sizeof record->name);
      const bool company = std::strchr("036", record->code[0]) != nullptr;   // not a fund, bond or index
      if (!company) continue;
      for (const char* trade : trades) {
        if (EndsWith(name, trade)) {
          members.push_back({m, i});
          ++taken;
          break;
        }
      }
    }
  }
  return members;
}

// Each futures product's main contract: the listed month with the largest open interest now.
std::vector<Member> MainContracts(const MarketModel& model, std::int64_t now) {
  std::vector<Member> members;
  const int m = FindMarket(model, "QH");
  if (m < 0) return members;
  std::map<std::string, std::pair<double, int>> best;   // product letters -> (open interest, index)
  std::vector<std::string> order;
  for (int i = 0; i < model.InstrumentCount(m); ++i) {
    const char* code = model.Instrument(m, i)->code;
    std::size_t letters = 0;
    while (code[letters] >= 'A' && code[letters] <= 'Z') ++letters;
    const std::string product(code, letters);
    const double interest = model.Quote(m, i, now).amount;
    auto found = best.find(product);
    if (found == best.end()) {
      order.push_back(product);
      best[product] = {interest, i};
    } else if (interest > found->second.first) {
      found->second = {interest, i};
    }
  }
  for (const std::string& product : order) members.push_back({m, best[product].second});
  return members;
}

}  // namespace

std::string FullBlocksText(const MarketModel& model, std::int64_t now) {
  std::string text = "[FileInfo]\r\nVersion=1\r\n";
  AppendSection(&text, "沪深指数", model, Indices(model));
  AppendSection(&text, "银行地产", model, FinanceAndProperty(model));
  AppendSection(&text, "期货主力", model, MainContracts(model, now));
  return text;
}

bool WriteFullBlocks(const std::filesystem::path& root, const MarketModel& model, std::int64_t now) {
  const std::string text = FullBlocksText(model, now);
  const std::filesystem::path target = root / "cfg" / "blocks.ini";
  const std::filesystem::path temporary = root / "cfg" / "blocks.ini.tmp";
  std::FILE* out = std::fopen(temporary.c_str(), "wb");
  if (out == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  if (std::fclose(out) != 0 || !written) return false;
  std::error_code code;
  std::filesystem::rename(temporary, target, code);
  return !code;
}
