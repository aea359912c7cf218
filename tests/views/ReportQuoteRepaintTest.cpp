// A pushed quote draws only the cells of the quote list whose look it changed, and the grid's
// image afterwards is the one a whole repaint gives: read back pixel for pixel after the quote,
// then after a full repaint, for quotes that change one cell, several, the sort column, the
// current row, a cut cell, rows moved by scrolling, and for the highlight running out; an
// arriving ex-rights file draws its row's 换手率% alone.
#include "ReportDrawFixture.h"
#include "core/PackedTime.h"
#include "data/TradableShares.h"
#include "platform/kernel/Paths.h"
#include "platform/kernel/Profile.h"
#include "platform/windows/WinUser.h"
#include "views/ReportCells.h"
#include "views/Reptform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace zuvo::views;
using zuvo::platform::ProcessPendingMessages;

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  bool operator==(const Picture&) const = default;
  bool SameIn(const Picture& other, const TRect& r) const {
    for (int y = std::max(0, r.top); y < std::min(height, r.bottom); ++y)
      for (int x = std::max(0, r.left); x < std::min(width, r.right); ++x)
        if (pixels[static_cast<std::size_t>(y) * width + x] != other.pixels[static_cast<std::size_t>(y) * width + x])
          return false;
    return true;
  }
};

class ReportQuoteRepaintTest : public viewstest::ReportDrawFixture {
 protected:
  void SetUp() override {
    ReportDrawFixture::SetUp();
    for (int i = 0; i < 6; ++i) {
      QuoteRecord& q = sh->quotes[i];
      q.open = 1000;
      q.high = q.last + 30;
      q.low = 990;
      q.volume = 120000.0f + 1000.0f * static_cast<float>(i);
      q.amount = q.volume * 10.5f;
      q.lastVolume = 300;
      q.bids[0] = {q.last - 1, 500};
      q.asks[0] = {q.last + 1, 700};
    }
  }

  // The list made and painted, every cell drawn from then on recorded.
  void MakeView(int width, int height) {
    ReportDrawFixture::MakeView(width, height);
    auto original = view->DrawGrid1->OnDrawCell;
    view->DrawGrid1->OnDrawCell = [this, original](TObject* s, int c, int r, TRect rect, TGridDrawState st) {
      drawn.insert({c, r});
      original(s, c, r, rect, st);
    };
  }
  // The grid's cells area as it is shown.
  Picture Capture() const {
    const int width = view->DrawGrid1->GridWidth();
    const int height = view->DrawGrid1->GridHeight();
    HDC window = GetDC(view->DrawGrid1->Handle());
    HDC memory = CreateCompatibleDC(window);
    HBITMAP copy = CreateCompatibleBitmap(window, width, height);
    HGDIOBJ old = SelectObject(memory, copy);
    BitBlt(memory, 0, 0, width, height, window, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    Picture picture{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    GetDIBits(window, copy, 0, static_cast<UINT>(height), picture.pixels.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(view->DrawGrid1->Handle(), window);
    DeleteObject(copy);
    for (std::uint32_t& pixel : picture.pixels) pixel &= 0xFFFFFF;
    return picture;
  }
  // The cell with its lines, where its drawing may reach.
  TRect Area(int column, int row) const {
    TRect r = view->DrawGrid1->CellRect(column, row);
    r.right += view->DrawGrid1->GridLineWidth();
    r.bottom += view->DrawGrid1->GridLineWidth();
    return r;
  }
  // The cells whose pixels differ between the two pictures.
  std::set<std::pair<int, int>> DifferingCells(const Picture& before, const Picture& after) const {
    std::set<std::pair<int, int>> cells;
    for (int r = 0; r < view->DrawGrid1->RowCount(); ++r)
      for (int c = 0; c < view->DrawGrid1->ColCount(); ++c) {
        const TRect area = Area(c, r);
        if (area.right > area.left && area.bottom > area.top && !before.SameIn(after, area)) cells.insert({c, r});
      }
    return cells;
  }
  void Quote(int index, std::uint32_t flags) {
    view->ViewNotify(VN_QUOTE, STKPTR(0, 0, static_cast<std::uint16_t>(index)), 0, static_cast<std::intptr_t>(flags));
  }
  // The quote drew the cells that look different (exactly those unless rows moved since the
  // last paint), and a full repaint changes nothing.
  void ExpectSameAsFullRepaint(const Picture& before, bool exactly = true) {
    const Picture partial = Capture();
    const std::set<std::pair<int, int>> changed = DifferingCells(before, partial);
    if (exactly) {
      EXPECT_EQ(drawn, changed);
    } else {
      EXPECT_TRUE(std::includes(drawn.begin(), drawn.end(), changed.begin(), changed.end()));
    }
    Paint();
    const Picture full = Capture();
    EXPECT_TRUE(partial == full) << DifferingCells(partial, full).size() << " cells differ from a full repaint";
  }

  std::set<std::pair<int, int>> drawn;
};

TEST_F(ReportQuoteRepaintTest, AQuoteDrawsOnlyTheCellsItChangedAsAFullRepaintWould) {
  struct Case {
    const char* name;
    std::function<void()> prepare;                             // before the list's image is taken
    int index;                                               // the quoted share
    std::function<void(QuoteRecord&)> change;
    std::uint32_t flags;
    int minCells, maxCells;                                  // how many cells it may draw
  };
  const std::vector<Case> cases = {
      {"the volume alone", nullptr, 2, [](QuoteRecord& q) { q.volume += 500.0f; }, 0, 1, 1},
      {"nothing new, no flags", nullptr, 2, [](QuoteRecord&) {}, 0, 0, 0},
      {"the last price, lit", nullptr, 3, [](QuoteRecord& q) { q.last += 7; }, kChangedLast, 2, 16},
      {"a trade, lit", nullptr, 1,
       [](QuoteRecord& q) {
         q.last += 5;
         q.volume += 800.0f;
         q.amount += 8000.0f;
         q.lastVolume = 800.0f;
       },
       kChangedLast | kChangedLastVolume | kChangedVolume, 5, 16},
      {"bid and ask, not shown", nullptr, 1,
       [](QuoteRecord& q) {
         q.bids[0] = {q.last - 2, 900};
         q.asks[0] = {q.last + 3, 100};
       },
       kChangedBid | kChangedAsk | kChangedBidVolume | kChangedAskVolume, 0, 0},
      {"the sort column",
       [this] {
         view->attr.sortColumn = 6;
         Paint();
       },
       4, [](QuoteRecord& q) { q.last -= 12; }, kChangedLast, 2, 16},
      {"the current row", nullptr, 0, [](QuoteRecord& q) { q.last += 1; }, kChangedLast, 2, 16},
      {"grid lines on",
       [this] {
         view->gridLines = true;
         Paint();
       },
       5, [](QuoteRecord& q) { q.volume += 1.0e6f; }, kChangedVolume, 1, 16},
      {"a cut cell showing stars",
       [this] {
         view->DrawGrid1->SetColWidths(ColumnOf(6), 14);
         Paint();
       },
       2, [](QuoteRecord& q) { q.last += 3; }, kChangedLast, 1, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeView(1600, 300);
    if (c.prepare) c.prepare();
    ProcessPendingMessages();
    const Picture before = Capture();
    drawn.clear();
    c.change(sh->quotes[c.index]);
    Quote(c.index, c.flags);
    EXPECT_GE(static_cast<int>(drawn.size()), c.minCells);
    EXPECT_LE(static_cast<int>(drawn.size()), c.maxCells);
    for (const auto& cell : drawn) EXPECT_EQ(cell.second, view->Model().FindRowOf(STKPTR(0, 0, c.index)) + 1);
    ExpectSameAsFullRepaint(before);
    TComponent::Free(view);
    view = nullptr;
    ProcessPendingMessages();
  }
}

TEST_F(ReportQuoteRepaintTest, TheHighlightRunningOutDrawsOnlyTheLitCells) {
  MakeView(1600, 300);
  sh->quotes[3].last += 4;
  Quote(3, kChangedLast | kChangedVolume);
  Paint();
  const Picture lit = Capture();
  drawn.clear();
  clock.FastForward(1600);   // 16 ticks
  EXPECT_EQ(drawn.size(), 2u);   // 最新 and 成交量 lose their highlight; nothing else changes
  ExpectSameAsFullRepaint(lit);
}

TEST_F(ReportQuoteRepaintTest, RowsMovedByScrollingAreDrawnWhereTheyAreNow) {
  MakeView(1600, 110);   // the header and about three rows: the list scrolls
  ASSERT_LT(view->DrawGrid1->TopRow() + view->DrawGrid1->VisibleRowCount(), 6);
  const int row = view->Model().FindRowOf(STKPTR(0, 0, 4)) + 1;
  for (int top : {2, 3, 1, 2}) {
    SCOPED_TRACE(top);
    view->DrawGrid1->SetTopRow(top);   // the image moves with the rows
    view->MirrorControlToGrid();
    UpdateWindow(view->DrawGrid1->Handle());   // the strip the move uncovered
    const Picture before = Capture();
    drawn.clear();
    sh->quotes[4].volume += 100.0f;    // the same row each time, somewhere else on screen
    Quote(4, kChangedVolume);
    if (row >= view->DrawGrid1->TopRow() && row <= view->DrawGrid1->TopRow() + view->DrawGrid1->VisibleRowCount())
      EXPECT_FALSE(drawn.empty());
    else
      EXPECT_TRUE(drawn.empty());
    ExpectSameAsFullRepaint(before, false);
  }
}

TEST_F(ReportQuoteRepaintTest, AnArrivingExRightsFileDrawsOnlyItsRowsTurnover) {
  // The stock market's scheme shows 换手率%.
  const std::string settings = std::string(UserDir) + "SETTING.INI";
  WritePrivateProfileStringA("TableDef2", "Count", "5", settings.c_str());
  WritePrivateProfileStringA("TableDef2", "FixedCol", "2", settings.c_str());
  WritePrivateProfileStringA("TableDef2", "Id", "0,9,1,7,22", settings.c_str());
  WritePrivateProfileStringA("TableDef2", "ColWidth", "6,8,10,10,8", settings.c_str());
  ForgetAllTradableShares();
  MakeView(1600, 300);
  const int column = ColumnOf(22);
  ASSERT_GE(column, 0);
  const STKPTR share(0, 0, 2);
  const int row = view->Model().FindRowOf(share) + 1;
  CellQuery query;
  query.id = 22;
  query.instrument = share;
  query.gridRow = row;
  ASSERT_EQ(ReportCell(query).text, "---") << "no file yet";
  ProcessPendingMessages();
  const Picture before = Capture();
  drawn.clear();

  // 600002's file arrives (100 000 000 tradable shares) and the main window tells the list.
  const std::uint32_t event[9] = {MakePackedTime(2024, 6, 3), 0, 0, 0, 0, 0, 20000, 10000, 0};
  testsupport::WriteBytes(install.data() / "SH" / "weight" / "600002.wgt",
                          std::string(reinterpret_cast<const char*>(event), sizeof event));
  zuvo::platform::paths::InvalidateCache();
  ForgetTradableShares(share);
  view->ViewNotify(VN_WEIGHTS, share, 0, 0);
  EXPECT_EQ(drawn, (std::set<std::pair<int, int>>{{column, row}}));
  EXPECT_EQ(ReportCell(query).text, "0.12") << "122 000 of 100 000 000 shares";
  ExpectSameAsFullRepaint(before);

  // A reply that brought no file changes no cell and draws none.
  drawn.clear();
  view->ViewNotify(VN_WEIGHTS, STKPTR(0, 0, 4), 0, 0);
  EXPECT_TRUE(drawn.empty());
  ForgetAllTradableShares();
}

}  // namespace
