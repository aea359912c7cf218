// The shell's indicator catalog over the formula engine's manager: the list in group order,
// lookups, the groups for the menu and the manager's lock.
#include "shell/IndexManagerCatalog.h"

#include "formula/FormulaCompiler.h"
#include "formula/IndexManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace {

CZvIndex* Definition(const char* name, const char* description, std::uint32_t placement, const char* formula) {
  auto* index = new CZvIndex;
  std::strcpy(index->name, name);
  std::strcpy(index->description, description);
  EXPECT_TRUE(CompileFormula(index, formula, true)) << index->errorText;
  index->flags |= placement | kIndexSystem;
  return index;
}

class IndexManagerCatalogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateIndexManager();
    auto* main = new CZvIndexGroup("主图");
    main->AddIndex(Definition("K", "K线", 2, "KLINE:CLOSE;"));
    auto* sub = new CZvIndexGroup("副图");
    sub->AddIndex(Definition("VOL", "成交量", 0, "V:VOL,VOLSTICK;"));
    sub->AddIndex(Definition("MA", "均线", 1, "M:MA(C,5);"));
    IndexManager()->AddGroup(main);
    IndexManager()->AddGroup(new CZvIndexGroup("其它"));
    IndexManager()->AddGroup(sub);
  }
  void TearDown() override { DestroyIndexManager(); }

  IIndicatorCatalog& catalog = IndexManagerCatalog();
};

TEST_F(IndexManagerCatalogTest, ServesTheManagersDefinitionsInGroupOrder) {
  const char* names[] = {"K", "VOL", "MA"};
  for (int i = 0; i < 3; ++i) {
    const IndicatorDef* def = catalog.GetIndexAt(i);
    ASSERT_NE(def, nullptr);
    EXPECT_STREQ(def->name, names[i]);
    EXPECT_EQ(catalog.FindIndex(names[i]), def) << "one record per definition";
  }
  EXPECT_EQ(catalog.GetIndexAt(3), nullptr);
  EXPECT_EQ(catalog.FindIndex("vol")->Placement(), 0);
  EXPECT_EQ(catalog.FindIndex("k")->Placement(), 2);
  EXPECT_EQ(catalog.FindIndex("ma")->Placement(), 1);
  EXPECT_EQ(catalog.FindIndex("Ma")->description, "均线");
  EXPECT_EQ(catalog.FindIndex("NONE"), nullptr);
  EXPECT_EQ(catalog.FindIndex(""), nullptr);

  EXPECT_EQ(catalog.GroupCount(), 3);
  EXPECT_EQ(catalog.GroupName(0), "主图");
  EXPECT_EQ(catalog.GroupName(1), "其它");
  EXPECT_EQ(catalog.GroupSize(0), 1);
  EXPECT_EQ(catalog.GroupSize(1), 0);
  EXPECT_EQ(catalog.GroupSize(2), 2);
  EXPECT_EQ(catalog.GroupName(3), "");

  // A definition changed in the manager shows changed.
  std::strcpy(IndexManager()->FindIndex("MA")->description, "移动平均");
  EXPECT_EQ(catalog.FindIndex("MA")->description, "移动平均");
}

TEST_F(IndexManagerCatalogTest, TheLockIsTheManagers) {
  catalog.Lock();
  bool entered = true;
  std::thread other([&] {
    entered = TryEnterCriticalSection(&IndexManager()->lock) != 0;
    if (entered) LeaveCriticalSection(&IndexManager()->lock);
  });
  other.join();
  catalog.Unlock();
  EXPECT_FALSE(entered);
}

TEST_F(IndexManagerCatalogTest, WithoutAManagerTheCatalogIsEmpty) {
  DestroyIndexManager();
  EXPECT_EQ(catalog.GetIndexAt(0), nullptr);
  EXPECT_EQ(catalog.FindIndex("K"), nullptr);
  EXPECT_EQ(catalog.GroupCount(), 0);
  catalog.Lock();
  catalog.Unlock();
}

}  // namespace
