// The F10 view's header strip and its navigation: the geometry, the painted pixels offscreen,
// clicks on tabs and neighbour cells, and the previous / next instrument with and without a
// navigation list.
#include "F10Fixture.h"

#include "core/CoreUtil.h"
#include "platform/drawing/Gdi.h"
#include "platform/windows/WinUser.h"

#include <gtest/gtest.h>

#include <optional>

namespace f10test {
namespace {

using zuvo::platform::ProcessPendingMessages;
using zuvo::views::F10Hit;

// ---- Geometry ----------------------------------------------------------------------------------

TEST(F10HeaderGeometry, ColumnsPaneAndLineFollowTheWidth) {
  struct Case {
    int width;
    int columns;
    int lineY;
    int paneHeight;   // of a view 300 high
  };
  const Case cases[] = {
      {60, 0, 80, 212},     // (60 - 210) / 75 is negative: no columns, not a negative count
      {135, 0, 80, 212},
      {200, 0, 80, 212},
      {285, 1, 80, 212},
      {600, 5, 80, 212},
      {809, 7, 80, 212},
      {810, 8, 56, 236},
      {3000, 8, 56, 236},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(zuvo::views::F10TabColumns(c.width), c.columns);
    EXPECT_EQ(zuvo::views::F10HeaderLineY(c.width), c.lineY);
    EXPECT_EQ(zuvo::views::F10PaneHeight(c.width, 300), c.paneHeight);
  }
  EXPECT_EQ(zuvo::views::F10PaneHeight(600, 50), 0);
}

TEST(F10HeaderGeometry, HitTestsFindTabsAndNeighbourCells) {
  struct Case {
    int width, x, y;
    F10Hit::Kind kind;
    int section;
  };
  const Case cases[] = {
      {900, 95, 2, F10Hit::kTab, 0},
      {900, 169, 25, F10Hit::kTab, 0},
      {900, 170, 10, F10Hit::kTab, 1},         // the next column starts where the text cell ends
      {900, 95 + 75 * 7 + 74, 10, F10Hit::kTab, 7},
      {900, 95, 26, F10Hit::kTab, 8},          // second row: k = j + 8
      {900, 95 + 75 * 3, 49, F10Hit::kTab, 11},
      {900, 95, 50, F10Hit::kNone, -1},
      {900, 95, 1, F10Hit::kNone, -1},
      {600, 95 + 75 * 4, 30, F10Hit::kTab, 9},   // five columns: k = j + 5
      {600, 95 + 75 * 5, 10, F10Hit::kNone, -1},  // no sixth column
      {600, 105 + 375, 2, F10Hit::kPrevious, -1},
      {600, 189 + 375, 25, F10Hit::kPrevious, -1},
      {600, 105 + 375, 26, F10Hit::kNext, -1},
      {600, 190 + 375, 30, F10Hit::kNone, -1},
      {900, 105 + 600, 10, F10Hit::kPrevious, -1},
      {200, 105, 10, F10Hit::kPrevious, -1},   // no columns: the neighbour box in their place
      {200, 150, 40, F10Hit::kNext, -1},
      {200, 95, 10, F10Hit::kNone, -1},
      {60, 105, 10, F10Hit::kPrevious, -1},
      {900, 20, 10, F10Hit::kNone, -1},         // the instrument box
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " " << c.x << "," << c.y);
    const F10Hit hit = zuvo::views::F10HitTest(c.width, c.x, c.y);
    EXPECT_EQ(hit.kind, c.kind);
    if (c.kind == F10Hit::kTab) {
      EXPECT_EQ(hit.section, c.section);
    }
  }
}

TEST(F10HeaderGeometry, TabTitlesAreCutToEightBytesOnACharacterBoundary) {
  const std::pair<std::string, std::string> cases[] = {
      {"概况", "概况"},
      {"公司概况介绍", "公司概况"},
      {"A公司概况", "A公司概"},        // the last character would end at byte 9
      {"AB公司概况", "AB公司概"},
      {"ABCDEFGHIJ", "ABCDEFGH"},
      {std::string(64, 'T'), "TTTTTTTT"},   // no terminator in the field
  };
  for (const auto& [title, shown] : cases) {
    SCOPED_TRACE(title);
    EXPECT_EQ(zuvo::views::F10TabTitle(Rec(title)), shown);
  }
  EXPECT_EQ(zuvo::views::InfoMineTitle(Rec(std::string(64, 'T'), "KEY")), std::string(64, 'T'))
      << "an unterminated title must not run into the key";
}

TEST(F10HeaderGeometry, ListPositionsWrapAndAreHeldIntoTheList) {
  struct Case {
    int position, count;
    bool next;
    int result;
  };
  const Case cases[] = {
      {0, 5, false, 4}, {4, 5, true, 0}, {2, 5, true, 3}, {2, 5, false, 1},
      {9, 5, true, 0},  {9, 5, false, 3}, {-3, 5, false, 4}, {-3, 5, true, 1},
      {0, 1, true, 0},  {0, 1, false, 0}, {7, 0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.position << "/" << c.count << (c.next ? " next" : " previous"));
    EXPECT_EQ(zuvo::views::StepListPosition(c.position, c.count, c.next), c.result);
  }
}

// ---- Painting ----------------------------------------------------------------------------------

class F10HeaderTest : public F10Fixture {
 protected:
  // Pixels of the view as painted.
  struct Pixels {
    explicit Pixels(TF10View* v) : view(v), dc(GetDC(v->Handle())) {}
    ~Pixels() { ReleaseDC(view->Handle(), dc); }
    COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
    // Whether any pixel of the rectangle has the colour.
    bool Any(int left, int top, int right, int bottom, COLORREF colour) const {
      for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
          if (GetPixel(dc, x, y) == colour) return true;
      return false;
    }
    TF10View* view;
    HDC dc;
  };

  TF10View* Painted(STKPTR instrument, int width, int height = 300) {
    TF10View* view = Make(instrument, width, height);
    view->InitView();
    view->Invalidate();
    ProcessPendingMessages();
    return view;
  }

  void WriteSections(STKPTR instrument, int count) {
    std::vector<InfoMineRecord> records;
    for (int k = 0; k < count; ++k) records.push_back(Rec(FormatText("节%d", k), FormatText("k%d", k), k, 1));
    WriteIndex(instrument, records);
    WriteText(instrument, std::string(64, 'x'));
  }
};

TEST_F(F10HeaderTest, FramesTheColumnsThatFitAndDrawsTheLineAndHint) {
  WriteSections(Sh(1), 16);
  struct Case {
    int width;
    int columns;
  };
  for (const Case c : {Case{200, 0}, Case{600, 5}, Case{810, 8}}) {
    SCOPED_TRACE(c.width);
    TF10View* view = Painted(Sh(1), c.width);
    {
    const Pixels pixels(view);
    // Instrument box frame.
    EXPECT_EQ(pixels.At(10, 2), kInk);
    EXPECT_EQ(pixels.At(84, 49), kInk);
    for (int j = 0; j < 8; ++j) {
      SCOPED_TRACE(j);
      const int left = 95 + 75 * j;
      if (left >= c.width) break;
      // Column j's top edge (its left edge is the previous column's right one) and its
      // bottom-right corner; nothing where a column does not fit and the neighbour box is not.
      if (j < c.columns) {
        EXPECT_EQ(pixels.At(left + 2, 2), kInk);
        EXPECT_EQ(pixels.At(left + 75, 49), kInk);
      } else if (left + 2 < 105 + 75 * c.columns) {
        EXPECT_EQ(pixels.At(left + 2, 2), kBackground);
      }
    }
    // Neighbour box at its place for this column count.
    const int neighbour = 105 + 75 * c.columns;
    EXPECT_EQ(pixels.At(neighbour, 2), kInk);
    EXPECT_EQ(pixels.At(neighbour, 49), kInk);
    // The line, and the hint above it when not every column fits.
    const int lineY = c.width < 810 ? 80 : 56;
    EXPECT_EQ(pixels.At(0, lineY), kLine);
    EXPECT_EQ(pixels.At(c.width - 1, lineY), kLine);
    EXPECT_NE(pixels.At(0, lineY - 1), kLine);
    EXPECT_EQ(pixels.Any(10, 51, std::min(c.width - 10, 200), 73, kInk), c.width < 810) << "hint";
    // The pane sits below: 64 pixels of header, 24 more with the hint.
    EXPECT_EQ(view->RichEdit1->Top(), c.width < 810 ? 88 : 64);
    EXPECT_EQ(view->RichEdit1->Height(), 300 - view->RichEdit1->Top());
    }
    Free(view);
  }
}

TEST_F(F10HeaderTest, TheCurrentTabIsInColourSixtyAndOnlyIt) {
  WriteSections(Sh(1), 10);
  TF10View* view = Painted(Sh(1), 600);   // five columns, sections 0-9 on two rows
  {
    const Pixels pixels(view);
    EXPECT_TRUE(pixels.Any(96, 3, 170, 25, kCurrent)) << "section 0";
    EXPECT_FALSE(pixels.Any(171, 3, 470, 49, kCurrent));
    EXPECT_FALSE(pixels.Any(96, 27, 170, 49, kCurrent));
    // Section 1's title is drawn (smoothed ink on the background) without the current colour.
    bool drawn = false;
    for (int y = 8; y < 20 && !drawn; ++y)
      for (int x = 180; x < 236 && !drawn; ++x) drawn = pixels.At(x, y) != kBackground;
    EXPECT_TRUE(drawn) << "section 1's title";
    // Titles are drawn on the form's colour: the frames' brush leaves no box behind the text.
    EXPECT_TRUE(pixels.Any(200, 10, 216, 18, kBackground)) << "section 1's title on the background";
    EXPECT_TRUE(pixels.Any(30, 8, 65, 20, kBackground)) << "the name on the background";
  }
  // Section 7: column 2 of the second row.
  view->FormMouseDown(view, mbLeft, TShiftState(), 95 + 150 + 10, 30);
  ASSERT_EQ(view->CurrentSection(), 7);
  ProcessPendingMessages();
  const Pixels pixels(view);
  EXPECT_TRUE(pixels.Any(246, 27, 320, 49, kCurrent));
  EXPECT_FALSE(pixels.Any(96, 3, 170, 25, kCurrent));
}

TEST_F(F10HeaderTest, AnInstrumentWithoutARecordLeavesTheInstrumentCellsEmpty) {
  TF10View* view = Painted(STKPTR(static_cast<unsigned char>(sh), 0, 40), 900);
  const Pixels pixels(view);
  EXPECT_EQ(pixels.At(10, 2), kInk) << "the frames are drawn";
  EXPECT_FALSE(pixels.Any(11, 3, 84, 25, kInk));
  EXPECT_FALSE(pixels.Any(11, 27, 84, 49, kInk));
  // With a record the same cells hold its name and code.
  TF10View* shown = Painted(Sh(0), 900);
  const Pixels named(shown);
  EXPECT_TRUE(named.Any(11, 3, 84, 25, kInk));
  EXPECT_TRUE(named.Any(11, 27, 84, 49, kInk));
}

TEST_F(F10HeaderTest, AViewNarrowerThanItsBoxesPaintsWithoutColumns) {
  TF10View* view = Painted(Sh(0), 60, 40);
  EXPECT_EQ(view->RichEdit1->Height(), 0);
  const Pixels pixels(view);
  EXPECT_EQ(pixels.At(10, 2), kInk);
}

// ---- Tab clicks --------------------------------------------------------------------------------

TEST_F(F10HeaderTest, ClickingTheCurrentOrAnEmptyTabChangesNothing) {
  WriteIndex(Sh(0), {Rec("甲", "a", 0, 1), Rec("", "b", 1, 1), Rec("丙", "c", 2, 1)});
  WriteText(Sh(0), "ABC");
  TF10View* view = Make(Sh(0), 900);
  view->InitView();
  ASSERT_EQ(PaneText(view), "A");
  requests.calls.clear();
  view->FormMouseDown(view, mbLeft, TShiftState(), 100, 10);        // current
  view->FormMouseDown(view, mbLeft, TShiftState(), 100 + 75, 10);   // empty title
  view->FormMouseDown(view, mbLeft, TShiftState(), 100 + 300, 10);  // past the records
  view->FormMouseDown(view, mbRight, TShiftState(), 100 + 150, 10); // right button
  EXPECT_EQ(view->CurrentSection(), 0);
  EXPECT_EQ(PaneText(view), "A");
  view->FormMouseDown(view, mbLeft, TShiftState(), 100 + 150, 10);
  EXPECT_EQ(view->CurrentSection(), 2);
  EXPECT_EQ(PaneText(view), "C");
  EXPECT_TRUE(requests.calls.empty());
}

TEST_F(F10HeaderTest, OnlyTheSectionsOfTheColumnsThatFitAreReachable) {
  std::vector<InfoMineRecord> records;
  for (int k = 0; k < 16; ++k) records.push_back(Rec("节" + std::to_string(k), "k", k, 1));
  WriteIndex(Sh(0), records);
  WriteText(Sh(0), "0123456789abcdef");
  const std::pair<int, int> cases[] = {{200, 1}, {600, 10}, {810, 16}, {1200, 16}};
  for (const auto& [width, reachable] : cases) {
    SCOPED_TRACE(width);
    TF10View* view = Make(Sh(0), width);
    view->InitView();
    std::set<int> reached;
    for (int y = 0; y < 60; y += 3)
      for (int x = 0; x < width; x += 5) {
        const F10Hit hit = zuvo::views::F10HitTest(width, x, y);
        if (hit.kind == F10Hit::kTab) view->FormMouseDown(view, mbLeft, TShiftState(), x, y);
        reached.insert(view->CurrentSection());
      }
    std::set<int> expected;
    for (int k = 0; k < reachable; ++k) expected.insert(k);
    EXPECT_EQ(reached, expected);
    Free(view);
  }
}

TEST_F(F10HeaderTest, TheViewHoldsAtMostSixteenWholeRecords) {
  std::vector<InfoMineRecord> twenty;
  for (int k = 0; k < 20; ++k) twenty.push_back(Rec("节" + std::to_string(k), "k", 0, 1));
  std::string bytes(twenty.size() * sizeof(InfoMineRecord), '\0');
  std::memcpy(bytes.data(), twenty.data(), bytes.size());
  struct Case {
    const char* name;
    std::optional<std::string> index;   // none: no file
    int held;
  };
  const Case cases[] = {
      {"no file", std::nullopt, 0},
      {"100 bytes", bytes.substr(0, 100), 0},
      {"one and a half records", bytes.substr(0, 384), 1},
      {"twenty records", bytes, 16},
  };
  WriteText(Sh(0), "x");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.index) {
      testsupport::WriteBytes(FileOf(Sh(0), true), *c.index);
    } else {
      std::filesystem::remove(FileOf(Sh(0), true));
    }
    TF10View* view = Make(Sh(0), 900);
    view->InitView();
    EXPECT_EQ(view->SectionCount(), c.held);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(zuvo::views::InfoMineHasSection(view->SectionRecord(k)), k < c.held) << k;
    EXPECT_FALSE(zuvo::views::InfoMineHasSection(view->SectionRecord(16)));
    EXPECT_EQ(PaneText(view), c.held > 0 ? "x" : "");
    Free(view);
  }
}

// ---- Previous and next -------------------------------------------------------------------------

TEST_F(F10HeaderTest, AListOfFiveWrapsAtBothEnds) {
  const STKPTR items[5] = {Sh(4), Sh(3), Sh(2), Sh(1), Sh(0)};
  const std::uint32_t id = navlist::Create(items, 5);
  navlist::AddRef(id);   // the page window's reference for the new view
  VIEW_ATTR_12 source;
  DefaultViewAttr(VIEW_F10, &source);
  source.instrument = Sh(4);
  source.SetNavListId(id);
  source.SetNavPosition(0);
  TF10View* view = Make(Sh(4), 900, 300, &source);
  ASSERT_EQ(view->navListId, id);

  WORD key = VK_PRIOR;
  view->FormKeyDown(view, key, TShiftState());
  EXPECT_EQ(key, 0);
  EXPECT_EQ(view->navPosition, 4);
  EXPECT_EQ(view->attr.instrument, Sh(0));
  key = VK_NEXT;
  view->FormKeyDown(view, key, TShiftState());
  EXPECT_EQ(view->navPosition, 0);
  EXPECT_EQ(view->attr.instrument, Sh(4));
  // Each move reloads: the index is asked for the new instrument.
  EXPECT_EQ(requests.Count(false), 2);
  EXPECT_EQ(requests.calls.back().index, 4);
}

TEST_F(F10HeaderTest, APositionOutsideTheListIsHeldIntoIt) {
  const STKPTR items[3] = {Sh(0), Sh(1), Sh(2)};
  const std::uint32_t id = navlist::Create(items, 3);
  navlist::AddRef(id);
  VIEW_ATTR_12 source;
  DefaultViewAttr(VIEW_F10, &source);
  source.instrument = Sh(2);
  source.SetNavListId(id);
  source.SetNavPosition(9);
  TF10View* view = Make(Sh(2), 900, 300, &source);
  WORD key = VK_NEXT;
  view->FormKeyDown(view, key, TShiftState());
  EXPECT_EQ(view->navPosition, 0);
  EXPECT_EQ(view->attr.instrument, Sh(0));
}

TEST_F(F10HeaderTest, AListOfNoInstrumentsIsNoList) {
  const std::uint32_t id = navlist::Create(nullptr, 0);
  ASSERT_NE(navlist::Resolve(id), nullptr);
  navlist::AddRef(id);
  VIEW_ATTR_12 source;
  DefaultViewAttr(VIEW_F10, &source);
  source.instrument = Sh(0);
  source.currentBlock = settings.Block("自选")->id;
  source.SetNavListId(id);
  source.SetNavPosition(3);
  TF10View* view = Make(Sh(0), 900, 300, &source);
  // The block 自选 is 600002, 600000, 600001: after 600000 comes 600001.
  WORD key = VK_NEXT;
  view->FormKeyDown(view, key, TShiftState());
  EXPECT_EQ(view->attr.instrument, Sh(1));
  key = VK_PRIOR;
  view->FormKeyDown(view, key, TShiftState());
  key = VK_PRIOR;
  view->FormKeyDown(view, key, TShiftState());
  EXPECT_EQ(view->attr.instrument, Sh(2));
  // The neighbour box paints from the same rule.
  view->Invalidate();
  ProcessPendingMessages();
}

TEST_F(F10HeaderTest, WithoutAListAnInstrumentOutsideTheBlockStepsThroughTheMarket) {
  TF10View* view = Make(Sh(3), 900);   // 600003 is not in 自选
  WORD key = VK_NEXT;
  view->FormKeyDown(view, key, TShiftState());
  EXPECT_EQ(view->attr.instrument, Sh(4));
  key = VK_NEXT;
  view->FormKeyDown(view, key, TShiftState());
  EXPECT_EQ(view->attr.instrument, Sh(0)) << "wraps to the market's first";
  // 600000 is in the block: its neighbours are the block's.
  std::int32_t position = 0;
  EXPECT_EQ(view->Neighbour(true, &position), Sh(1));
  EXPECT_EQ(view->Neighbour(false, &position), Sh(2));
  key = 'X';
  view->FormKeyDown(view, key, TShiftState());
  EXPECT_EQ(key, 0) << "every key's code is cleared";
  EXPECT_EQ(view->attr.instrument, Sh(0));
}

TEST_F(F10HeaderTest, NeighbourCellsPostTheKeysAndClearThePane) {
  WriteIndex(Sh(3), {Rec("甲", "a", 0, 1)});
  WriteText(Sh(3), "A");
  TF10View* view = Make(Sh(3), 600);
  view->InitView();
  ASSERT_EQ(PaneText(view), "A");
  const int neighbour = 105 + 75 * 5;
  view->FormMouseDown(view, mbLeft, TShiftState(), neighbour + 5, 30);   // next
  EXPECT_EQ(PaneText(view), "");
  EXPECT_EQ(view->attr.instrument, Sh(3)) << "the move comes with the posted key";
  ProcessPendingMessages();
  EXPECT_EQ(view->attr.instrument, Sh(4));
  view->FormMouseDown(view, mbLeft, TShiftState(), neighbour + 5, 10);   // previous
  ProcessPendingMessages();
  EXPECT_EQ(view->attr.instrument, Sh(3));
}

}  // namespace
}  // namespace f10test
