#include "ReportFixture.h"

#include "platform/windows/Sound.h"
#include "views/Adjtt.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace zuvo::views;
using viewstest::ReportFixture;

namespace {

class AdjTitle : public ReportFixture {
 protected:
  void SetUp() override {
    ReportFixture::SetUp();
    LoadTableDefs(nullptr);   // sixteen default columns in every scheme
  }
  static std::vector<int> Ids(const WorkingScheme& w) { return std::vector<int>(w.ids, w.ids + w.count); }
};

TEST_F(AdjTitle, AvailableColumnsAreTheMissingIdsInIdOrder) {
  AdjTitleModel editor;
  editor.ShowScheme(2);
  // 市盈率 (23) is not offered: nothing fills it.
  ASSERT_EQ(editor.Available().size(), 39u - 16u - 1u);
  EXPECT_EQ(editor.Available()[0], 14);
  EXPECT_EQ(editor.Available()[1], 15);
  EXPECT_EQ(std::count(editor.Available().begin(), editor.Available().end(), 23), 0);
  EXPECT_EQ(editor.Scheme(2).name, "未命名");
}

TEST_F(AdjTitle, AStoredSchemeWithThePriceEarningsColumnKeepsItUntilRemovedAndDoesNotOfferItAgain) {
  TableDefs().Id[0][TableDefs().Count[0]++] = 23;
  AdjTitleModel editor;
  EXPECT_EQ(editor.Scheme(0).ids[16], 23);
  EXPECT_TRUE(editor.RemoveColumns({16}));
  EXPECT_EQ(editor.Scheme(0).count, 16);
  EXPECT_EQ(std::count(editor.Available().begin(), editor.Available().end(), 23), 0);
}

TEST_F(AdjTitle, AddingStopsAtSixtyFourWithABeep) {
  zuvo::platform::ScopedRecordedBeeps beeps;
  AdjTitleModel editor;
  std::vector<int> all;
  for (int i = 0; i < 22; ++i) all.push_back(i);
  EXPECT_TRUE(editor.AddColumns(all));
  EXPECT_EQ(editor.Scheme(0).count, 38);
  EXPECT_TRUE(editor.Available().empty());
  EXPECT_EQ(editor.Scheme(0).widths[37], 8);
  EXPECT_TRUE(beeps->Beeps().empty());
  // Removing and adding back past 64 is impossible with 39 ids; fill by hand through the table.
  TableDefs().Count[1] = 64;
  for (int i = 0; i < 64; ++i) TableDefs().Id[1][i] = i % 38;
  AdjTitleModel full;
  full.ShowScheme(1);
  ASSERT_FALSE(full.Available().empty());
  EXPECT_FALSE(full.AddColumns({0}));
  EXPECT_EQ(full.Scheme(1).count, 64);
  EXPECT_EQ(beeps->Beeps().size(), 1u);
}

TEST_F(AdjTitle, TheLastColumnCannotBeRemoved) {
  zuvo::platform::ScopedRecordedBeeps beeps;
  AdjTitleModel editor;
  std::vector<int> all;
  for (int c = 0; c < 16; ++c) all.push_back(c);
  EXPECT_FALSE(editor.RemoveColumns(all));
  EXPECT_EQ(editor.Scheme(0).count, 16);
  EXPECT_EQ(beeps->Beeps().size(), 1u);

  EXPECT_TRUE(editor.RemoveColumns({0, 2}));   // 序 and 名称
  EXPECT_EQ(Ids(editor.Scheme(0)), (std::vector<int>{9, 3, 6, 10, 11, 7, 24, 8, 4, 5, 12, 13, 21, 2}));
  EXPECT_EQ(editor.Scheme(0).ids[14], -1);
  EXPECT_EQ(editor.Available().back(), 1);
  EXPECT_EQ(editor.Available()[editor.Available().size() - 2], 0);
}

TEST_F(AdjTitle, MovingSelectedColumnsUpAndDown) {
  AdjTitleModel editor;
  std::vector<bool> selected(16, false);
  selected[0] = selected[2] = selected[3] = true;   // ids 0, 1, 3
  editor.MoveUp(selected);   // the first stays, 1 and 3 move up one place each
  EXPECT_EQ((std::vector<int>(editor.Scheme(0).ids, editor.Scheme(0).ids + 5)), (std::vector<int>{0, 1, 3, 9, 6}));
  EXPECT_TRUE(selected[0] && selected[1] && selected[2] && !selected[3]);
  std::vector<bool> last(16, false);
  last[14] = last[15] = true;
  editor.MoveDown(last);   // already at the bottom
  EXPECT_EQ(editor.Scheme(0).ids[15], 2);
  last.assign(16, false);
  last[13] = true;
  editor.MoveDown(last);
  EXPECT_EQ(editor.Scheme(0).ids[14], 13);
  EXPECT_TRUE(last[14]);
}

TEST_F(AdjTitle, FieldsAndOkAgainstCancel) {
  {
    AdjTitleModel cancelled;
    cancelled.ShowScheme(3);
    cancelled.RemoveColumns({0});
    cancelled.SetName("丢弃");
  }
  EXPECT_EQ(TableDefs().Count[3], 16);
  EXPECT_EQ(ReadSchemeName(3), "未命名");

  AdjTitleModel editor;
  editor.ShowScheme(3);
  // A field is read whole as a number in its range, or leaves the value as it was: never a
  // leading part of it, a value near it, or a stand-in.
  const int width0 = editor.Scheme(3).widths[0];
  const int width1 = editor.Scheme(3).widths[1];
  for (const char* text : {"abc", "12.5", "1e1", "0", "-5", "12abc"}) {
    SCOPED_TRACE(text);
    editor.SetWidth(0, text);
    EXPECT_EQ(editor.Scheme(3).widths[0], width0);
  }
  editor.SetWidth(1, "55");
  EXPECT_EQ(editor.Scheme(3).widths[1], width1);
  editor.SetWidth(0, " 9 ");
  EXPECT_EQ(editor.Scheme(3).widths[0], 9);
  editor.SetWidth(1, "20");
  EXPECT_EQ(editor.Scheme(3).widths[1], 20);
  editor.SetFixed("x");
  EXPECT_EQ(editor.Scheme(3).fixed, 0);
  editor.SetFixed("9");
  EXPECT_EQ(editor.Scheme(3).fixed, 0);
  editor.SetFixed("5");
  EXPECT_EQ(editor.Scheme(3).fixed, 5);
  editor.SetFixed("2.5");
  EXPECT_EQ(editor.Scheme(3).fixed, 5);
  editor.SetName("股票方案一二");
  EXPECT_EQ(editor.Scheme(3).name, "股票方案");
  editor.RemoveColumns({15});
  editor.Commit();
  EXPECT_EQ(TableDefs().Count[3], 15);
  EXPECT_EQ(TableDefs().ColWidth[3][0], 9);
  EXPECT_EQ(TableDefs().FixedCol[3], 5);
  zuvo::platform::profile::ClearCache();
  EXPECT_EQ(ReadSchemeName(3), "股票方案");
  EXPECT_EQ(TableDefs().Count[2], 16);   // other schemes as they were
}

}  // namespace
