// The kind of an instrument as the market's tables name it, and the market a 板块 sub-menu
// stands for: for the sweeps that check the rows a list shows against what its command names.
#pragma once

#include "data/MarketData.h"
#include "support/CommandKinds.h"

#include <cstring>
#include <string>

namespace testsupport {

inline std::string FieldText(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

// The instrument's market code and its category's name in the market's tables.
inline NamedKind KindOf(STKPTR instrument) {
  const TMarketData* table = GetMarketTable(instrument.market);
  if (table == nullptr || instrument.index >= table->count) return {};
  const int category = table->GetCategory(instrument.index);
  return {FieldText(table->record.code, sizeof table->record.code),
          FieldText(table->record.categories[category].name, sizeof table->record.categories[category].name)};
}

// The market whose table's name the sub-menu's caption begins; null for none (or no caption).
inline const TMarketData* MarketOfMenuCaption(const std::string& caption) {
  for (int n = 0; n < MarketCount && !caption.empty(); ++n) {
    const TMarketData* table = GetMarketTable(n);
    if (table != nullptr && FieldText(table->record.name, sizeof table->record.name).rfind(caption, 0) == 0) return table;
  }
  return nullptr;
}

}  // namespace testsupport
