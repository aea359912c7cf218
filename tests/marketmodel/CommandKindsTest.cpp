// The full-size local market against the keyboard wizard's command table: every command of the
// table that opens a quote list or a ranking of one category (上证Ａ股, 沪Ｂ综合排名, 深债券综合排名
// ...) opens the block of the category its name says, on the exchange its name says, and every
// instrument of that block is of that category by the market's own category names. The markets
// are the full universe's tables in memory and the blocks the automatic ones built over them;
// the views that show these blocks are swept end to end over the small market
// (tests/views/KindListsEndToEndTest.cpp).
#include "MarketModel.h"
#include "ModelUniverse.h"

#include "data/BlockGroup.h"
#include "data/HotKeys.h"
#include "data/MarketData.h"
#include "data/MarketTestUtil.h"
#include "shell/Commands.h"
#include "support/CommandKinds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using testsupport::KindOfCommandName;
using testsupport::NamedKind;

std::string CategoryName(const TMarketData& table, int category) {
  const char* name = table.record.categories[category].name;
  return std::string(name, strnlen(name, sizeof table.record.categories[category].name));
}

TEST(CommandKindsTest, EveryListAndRankingCommandOpensTheBlockOfTheKindItsNameSaysInTheFullMarket) {
  markettest::ScopedMarkets markets;
  const std::vector<zuvo::model::ModelMarket> universe = zuvo::model::FullMarkets(MakePackedTime(2024, 6, 28));
  for (std::size_t m = 0; m < universe.size(); ++m) markets.Add(static_cast<int>(m), universe[m].record, universe[m].instruments);
  struct BlocksBuilt {
    BlocksBuilt() {
      ClearBlocks();
      BuildCategoryBlocks();
    }
    ~BlocksBuilt() { ClearBlocks(); }
  } blocks;

  int kindCommands = 0;
  for (int id = 1; id <= kHotKeyCount; ++id) {
    const std::string name = HotKeyCommandName(id);
    SCOPED_TRACE(std::to_string(id) + " " + name);
    const int blockId = CommandBlockId(id);
    const NamedKind kind = KindOfCommandName(name);
    if (blockId < 0) {
      EXPECT_TRUE(kind.market.empty()) << "a command named for a kind opens no list of it";
      continue;
    }
    ++kindCommands;
    ASSERT_FALSE(kind.market.empty()) << "a list of one category under a name that names none";
    const BlockRecord* block = FindBlockById(static_cast<std::uint16_t>(blockId));
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->kind, kBlockPerCategory);
    const TMarketData* table = GetMarketTable(block->market);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(std::string(table->record.code), kind.market);
    ASSERT_GT(block->memberCount, 0) << "the full market lists instruments of every kind";
    for (int i = 0; i < block->memberCount; ++i) {
      const InstrumentRecord& member = table->names[block->members[i].index];
      ASSERT_EQ(CategoryName(*table, table->GetCategory(block->members[i].index)), kind.category)
          << member.code << " " << member.name;
    }
  }
  EXPECT_EQ(kindCommands, 18) << "16-27 and 52-57";
}

}  // namespace
