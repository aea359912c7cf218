#include "trading/DealTexts.h"

#include "core/CoreUtil.h"
#include "core/TypedNumber.h"
#include "data/MarketData.h"
#include "platform/forms/Grid.h"
#include "platform/drawing/Gdi.h"
#include "trading/AlarmFiles.h"
#include "widgets/Xpstringgrid.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace zuvo::trading {

namespace {

// Decimals come from the market tables (a byte of a downloaded file): a wild value must not make
// a format that prints hundreds of digits.
constexpr int kMaxDecimals = 10;

struct TextLeg {
  std::string name;
  int decimals = 0;
};

TextLeg TextLegOf(STKPTR stk) {
  TextLeg leg;
  if (const InstrumentRecord* record = GetInstrumentRecord(stk)) {
    leg.name.assign(record->name, strnlen(record->name, sizeof record->name));
    leg.decimals = std::clamp(static_cast<int>(record->decimals), 0, kMaxDecimals);
  }
  return leg;
}

// The first stage: one of the fixed patterns below printed with the number of decimals. The
// pattern is ours and the decimals a clamped integer, so the result holds no conversion that
// data chose; names and prices are only ever arguments of the second stage.
std::string NumberFormat(const char* pattern, int decimals) {
  char format[32];
  std::snprintf(format, sizeof format, pattern, std::clamp(decimals, 0, kMaxDecimals));
  return format;
}

// The second stage, sized to fit (a damaged trigger such as 1e30 prints long).
template <class... Args>
std::string Print(const std::string& format, Args... args) {
  const int size = std::snprintf(nullptr, 0, format.c_str(), args...);
  if (size <= 0) return {};
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  std::snprintf(text.data(), text.size(), format.c_str(), args...);
  text.resize(static_cast<std::size_t>(size));
  return text;
}

// A stored price as the engine compares it and the hand-off sends it: rounded half away from
// zero at the instrument's decimals before printf sees it, which would round a float lying
// exactly between two ticks to even (131072.125 at 2 decimals as .12 where .13 is sent).
double Listed(double value, int decimals) {
  return PrintableNumber(core::RoundedToDecimals(value, decimals), decimals);
}

const char* WatchedPriceText(int watchPrice) {
  switch (watchPrice) {
    case 0: return "最新价";
    case 1: return "买入价";
    case 2: return "卖出价";
    default: return "";
  }
}

const char* CompareText(int compare) {
  switch (compare) {
    case 0: return ">=";
    case 1: return "<=";
    default: return "";
  }
}

const char* OpenCloseText(int openClose) {
  switch (openClose) {
    case 0: return "开仓";
    case 1: return "平仓";
    default: return "平今";
  }
}

// Where each character of a GBK text starts (a lead byte 0x81..0xFE takes the next byte with it).
std::vector<std::size_t> CharacterStarts(const std::string& text) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size();) {
    starts.push_back(i);
    const auto byte = static_cast<unsigned char>(text[i]);
    i += byte >= 0x81 && byte <= 0xFE && i + 1 < text.size() ? 2 : 1;
  }
  return starts;
}

// The characters of a name before its contract code: the code is the run of single-byte ASCII
// letters and digits that ends the name ("沪铜2702": two characters, then "2702"). A name
// without one is all name. Counted by characters, so a double-byte character whose second
// byte reads as a letter stays whole.
std::size_t NameCharacters(const std::string& name, const std::vector<std::size_t>& starts) {
  std::size_t count = starts.size();
  while (count > 0) {
    const std::size_t at = starts[count - 1];
    const std::size_t end = count < starts.size() ? starts[count] : name.size();
    if (end - at != 1 || !std::isalnum(static_cast<unsigned char>(name[at]))) break;
    --count;
  }
  return count;
}

std::size_t NameCharacters(const std::string& name) { return NameCharacters(name, CharacterStarts(name)); }

// A leg's name with the part before its contract code kept to its first `kept` characters,
// ".." marking the cut; the code stays whole, so two contracts of one product stay apart.
std::string CutName(const std::string& name, std::size_t kept) {
  const std::vector<std::size_t> starts = CharacterStarts(name);
  const std::size_t nameCharacters = NameCharacters(name, starts);
  if (kept >= nameCharacters) return name;
  const std::size_t code = nameCharacters < starts.size() ? starts[nameCharacters] : name.size();
  return name.substr(0, starts[kept]) + ".." + name.substr(code);
}

std::string LegOrderText(const TextLeg& leg, int direction, int openClose, int lots) {
  return Print(std::string("%s%s%s%i"), leg.name.c_str(), direction == 0 ? "买" : "卖", OpenCloseText(openClose), lots);
}

}  // namespace

std::array<std::string, kDealGridColumns> DealRowTexts(const DealData& deal) {
  std::array<std::string, kDealGridColumns> cells;
  const TextLeg leg1 = TextLegOf(deal.stk1);
  const double trigger = deal.trigger;
  const double price = deal.price;

  if (!DealIsValid(deal)) {
    cells[1] = "无效";
  } else {
    cells[1] = deal.kind == 1 ? "价格" : deal.kind == 2 ? "价差" : "未知";
  }

  if (deal.kind == 1) {
    cells[2] = Print(NumberFormat("%%s(%%s)%%s%%.%if", leg1.decimals), leg1.name.c_str(),
                     WatchedPriceText(deal.watchPrice), CompareText(deal.compare), Listed(trigger, leg1.decimals));
    switch (deal.priceKind) {
      case 0: cells[3] = "最新价"; break;
      case 1: cells[3] = "买卖价"; break;
      case 2: cells[3] = Print(NumberFormat("%%.%if", leg1.decimals), Listed(price, leg1.decimals)); break;
      default: break;
    }
    cells[4] = LegOrderText(leg1, deal.direction1, deal.openClose1, deal.lots1);
    int batches = 1;
    // A batch size of 0 only comes from a damaged file (the entry is then invalid): one batch.
    if (deal.split == 1 && deal.lotsPerBatch > 0) batches = (deal.lots1 + deal.lotsPerBatch - 1) / deal.lotsPerBatch;
    cells[5] = std::to_string(batches);
  } else if (deal.kind == 2) {
    const TextLeg leg2 = TextLegOf(deal.stk2);
    const int decimals = std::max(leg1.decimals, leg2.decimals);
    cells[2] = Print(NumberFormat("%%s-%%s%%s%%.%if", decimals), leg1.name.c_str(), leg2.name.c_str(),
                     CompareText(deal.compare), Listed(trigger, decimals));
    if (deal.priceKind == 0) {
      cells[3] = "最新价";
    } else if (deal.priceKind == 1) {
      cells[3] = Print(NumberFormat("%%s±%%.%if", decimals), "买卖价", Listed(price, decimals));
    }
    if (deal.lots1 != 0) cells[4] = LegOrderText(leg1, deal.direction1, deal.openClose1, deal.lots1);
    if (deal.lots1 != 0 && deal.lots2 != 0) cells[4] += ",";
    if (deal.lots2 != 0) cells[4] += LegOrderText(leg2, deal.over.leg2.direction2, deal.over.leg2.openClose2, deal.lots2);
    cells[5] = '1';
  } else {
    cells[5] = '1';
  }

  // A hand-off that ended without an answer: the condition no longer matters, what the user
  // must do does; the lots stay in view so they can be checked in the trading program.
  if (deal.state == kDealHandingOff) cells[2] = kDealOutcomeUnknownText;
  return cells;
}

std::string FitDealCondition(const DealData& deal, int width, const std::function<int(const std::string&)>& measure) {
  const std::string whole = DealRowTexts(deal)[2];
  if (deal.state == kDealHandingOff || (deal.kind != 1 && deal.kind != 2) || measure(whole) <= width) return whole;
  const TextLeg leg1 = TextLegOf(deal.stk1);
  const TextLeg leg2 = deal.kind == 2 ? TextLegOf(deal.stk2) : TextLeg{};
  // The text with the names replaced: what follows them is printed exactly as DealRowTexts does.
  const double trigger = deal.trigger;
  auto compose = [&](const std::string& name1, const std::string& name2) {
    if (deal.kind == 1) {
      return Print(NumberFormat("%%s(%%s)%%s%%.%if", leg1.decimals), name1.c_str(), WatchedPriceText(deal.watchPrice),
                   CompareText(deal.compare), Listed(trigger, leg1.decimals));
    }
    const int decimals = std::max(leg1.decimals, leg2.decimals);
    return Print(NumberFormat("%%s-%%s%%s%%.%if", decimals), name1.c_str(), name2.c_str(), CompareText(deal.compare),
                 Listed(trigger, decimals));
  };
  std::size_t kept1 = NameCharacters(leg1.name);
  std::size_t kept2 = NameCharacters(leg2.name);
  std::string text = whole;
  while (kept1 > 0 || kept2 > 0) {
    if (kept1 >= kept2) --kept1;
    else --kept2;
    text = compose(CutName(leg1.name, kept1), deal.kind == 2 ? CutName(leg2.name, kept2) : std::string());
    if (measure(text) <= width) break;
  }
  return text;
}

std::array<int, kDealGridColumns> DealGridWidths(int clientWidth, int scrollBarWidth) {
  std::array<int, kDealGridColumns> widths = kDealGridWidths;
  int others = 0;
  for (int c = 0; c < kDealGridColumns; ++c) {
    if (c != 2) others += widths[static_cast<std::size_t>(c)];
  }
  // One line of a pixel after each column.
  widths[2] = std::max(kDealGridWidths[2], clientWidth - others - kDealGridColumns - scrollBarWidth);
  return widths;
}

void LayOutDealGrid(TStringGrid* grid) {
  if (grid == nullptr) return;
  const std::array<int, kDealGridColumns> widths = DealGridWidths(grid->ClientWidth(), GetSystemMetrics(SM_CXVSCROLL));
  for (int c = 0; c < kDealGridColumns; ++c) grid->SetColWidths(c, widths[static_cast<std::size_t>(c)]);
}

void WidenDealConditionColumn(TStringGrid* grid, const std::vector<std::string>& conditions,
                              const std::vector<std::string>& orders) {
  auto* drawn = dynamic_cast<TXPStringGrid*>(grid);
  if (drawn == nullptr) return;
  int condition = grid->ColWidths(2);
  for (const std::string& text : conditions) condition = std::max(condition, drawn->CellTextWidth(text));
  int orderText = drawn->CellTextWidth(kDealGridHeaders[4]);
  for (const std::string& text : orders) orderText = std::max(orderText, drawn->CellTextWidth(text));
  const int order = grid->ColWidths(4);
  const int taken = std::clamp(condition - grid->ColWidths(2), 0, std::max(0, order - orderText));
  grid->SetColWidths(2, condition);
  grid->SetColWidths(4, order - taken);
}

void SetDealGridRow(TStringGrid* grid, int row, const DealData& deal, std::array<std::string, kDealGridColumns> texts) {
  if (grid == nullptr) return;
  if (auto* drawn = dynamic_cast<TXPStringGrid*>(grid)) {
    texts[2] = FitDealCondition(deal, grid->ColWidths(2), [drawn](const std::string& text) { return drawn->CellTextWidth(text); });
  }
  for (int c = 0; c < kDealGridColumns; ++c) grid->SetCells(c, row, texts[static_cast<std::size_t>(c)]);
}

}  // namespace zuvo::trading
