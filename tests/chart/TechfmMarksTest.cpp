// The K-line chart's information records (loading, sorting, search), the texts of its
// information and ex-rights tips, and the hover reaction, on real charts of daily bars from
// Friday 2024-03-01 (weekdays only) with the price band hidden, so column c spans x from
// c x (width + gap) at every zoom (6 pixels at the default zoom 16).
#include "chart/KLineFixture.h"
#include "shell/CommandsTestFixture.h"

#include "chart/ChartLineHost.h"
#include "chart/Drawline.h"
#include "chart/Weights.h"
#include "core/GuardedAlloc.h"
#include "shell/MainFrame.h"
#include "shell/SmallWindows.h"
#include "views/InfoMineFile.h"
#include "views/InfoRequests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using klinetest::KLineFixture;
using klinetest::PageRecord;
using zuvo::chart::TTechFormView;

// The information requests a chart makes.
class RecordingInfoRequests final : public zuvo::views::IInfoRequests {
 public:
  struct Request {
    int market, index, kind;
    std::uint32_t requester;
  };
  bool Connected() override { return connected; }
  bool RequestInfoMineIndex(int market, int index, int kind, std::uint32_t requester) override {
    requests.push_back({market, index, kind, requester});
    return true;
  }
  void RequestInfoMineText(int, int, int, const char*, std::uint32_t, std::uint32_t, std::uint32_t) override {}

  bool connected = true;
  std::vector<Request> requests;
};

// A main window that grants every market but one.
class RightsHost final : public charttest::RecordingHost {
 public:
  bool HasMarketRight(int market, int) override { return market != denied; }
  int denied = -1;
};

InfoMineRecord Info(std::uint32_t date, const std::string& title) {
  InfoMineRecord record{};
  record.date = date;
  std::memcpy(record.title, title.data(), std::min(title.size(), sizeof record.title));
  return record;
}

std::string Bytes(const std::vector<InfoMineRecord>& records) {
  std::string bytes(records.size() * sizeof(InfoMineRecord), '\0');
  if (!records.empty()) std::memcpy(bytes.data(), records.data(), bytes.size());
  return bytes;
}

const std::string kHeading = "历史信息地雷（双击标记查看）\r\n\r\n";

class MarksTest : public KLineFixture {
 protected:
  void TearDown() override {
    requests_.reset();
    KLineFixture::TearDown();
  }

  // A chart of `count` daily bars of 600000 (no bar file for 0), its information index written
  // first when given.
  TTechFormView* Chart(int count, int cycle = 8) {
    if (count > 0) WriteBars("day", "600000.day", klinetest::DailyBars(count));
    return MakeKLine(Sh(0), PageRecord({"K", "VOL"}), cycle);
  }

  void WriteIndexBytes(const std::string& bytes, STKPTR instrument = Sh(0)) {
    std::string path;
    ASSERT_TRUE(zuvo::views::InfoMinePaths(instrument, 2, &path, nullptr));
    std::replace(path.begin(), path.end(), '\\', '/');
    testsupport::WriteBytes(install.bin() / path, bytes);
  }
  void WriteIndex(const std::vector<InfoMineRecord>& records) { WriteIndexBytes(Bytes(records)); }

  static std::string Tip(const TTechFormView* view, std::uint32_t from, std::uint32_t to) {
    std::string text = "untouched";
    const bool made = view->InfoMineTipText(text, from, to);
    EXPECT_EQ(made, !text.empty());
    return text;
  }

  // The hover reaction at a client point; the tip text it built.
  static std::string Hover(TTechFormView* view, int x, int y) {
    view->OnMouseHover(POINT{x, y});
    return view->lastTipText;
  }
  static int InfoBandY(const TTechFormView* view) { return view->paneRects[0].top + 17; }
  static int WeightBandY(const TTechFormView* view) { return view->paneRects[0].bottom - 5; }

  void InstallRequests() {
    requests_ = std::make_unique<RecordingInfoRequests>();
    scoped_ = std::make_unique<zuvo::views::ScopedInfoRequests>(requests_.get());
  }

  std::unique_ptr<RecordingInfoRequests> requests_;
  std::unique_ptr<zuvo::views::ScopedInfoRequests> scoped_;
};

// ---- Loading and searching -------------------------------------------------------------------

TEST_F(MarksTest, LoadKeepsTheNewest128WholeRecordsSortedByDate) {
  TTechFormView* view = Chart(20);
  std::vector<InfoMineRecord> three_hundred;
  for (int i = 0; i < 300; ++i) three_hundred.push_back(Info(20200000u + static_cast<std::uint32_t>(i), "t" + std::to_string(i)));
  struct Case {
    const char* what;
    std::string bytes;
    int count;
    std::uint32_t firstDate, lastDate;
  };
  const Case cases[] = {
      {"300 records: 172 to 299", Bytes(three_hundred), 128, 20200172, 20200299},
      {"a partial last record is left out", Bytes(three_hundred) + std::string(100, 'x'), 128, 20200172, 20200299},
      {"fewer than a record", std::string(255, 'x'), 0, 0, 0},
      {"empty", "", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteIndexBytes(c.bytes);
    EXPECT_TRUE(view->LoadInfoMines(false));
    ASSERT_EQ(view->infoMineCount, c.count);
    if (c.count == 0) {
      EXPECT_EQ(view->FindInfoMineInRange(0, 0xFFFFFFFFu), -1);
      EXPECT_EQ(Tip(view, 0, 0xFFFFFFFFu), "");
      continue;
    }
    EXPECT_EQ(view->infoMineDates[0], c.firstDate);
    EXPECT_EQ(view->infoMineDates[static_cast<std::size_t>(c.count - 1)], c.lastDate);
    EXPECT_STREQ(view->infoMines.get()[0].title, "t172");
    // The newest is the last of the dialog's 128 rows.
    EXPECT_EQ(view->FindInfoMineInRange(c.lastDate, c.lastDate), 127);
  }
  // A missing file leaves none either.
  view->attr.instrument = Sh(1);
  view->LoadInfoMines(false);
  EXPECT_EQ(view->infoMineCount, 0);
  view->attr.instrument = Sh(0);
}

TEST_F(MarksTest, AnUnsortedIndexIsSortedAndTheSearchGivesTheDialogsPosition) {
  TTechFormView* view = Chart(20);
  // File order: positions 0..4; two records share 2024-03-05 (file order kept among them).
  WriteIndex({Info(20240308, "p0"), Info(20240305, "p1"), Info(20240301, "p2"), Info(20240305, "p3"),
              Info(20240312, "p4")});
  view->LoadInfoMines(false);
  ASSERT_EQ(view->infoMineCount, 5);
  const char* sorted[] = {"p2", "p1", "p3", "p0", "p4"};
  for (int i = 0; i < 5; ++i) EXPECT_STREQ(view->infoMines.get()[i].title, sorted[i]) << i;

  struct Case {
    std::uint32_t from, to;
    int position;
  };
  const Case cases[] = {
      {20240305, 20240305, 3},   // equal dates: the last of the run
      {20240301, 20240311, 0},   // the newest on or before the end
      {20240306, 20240307, -1},  // a gap between records
      {20240220, 20240229, -1},  // before the first
      {20240313, 20240320, -1},  // after the last
      {20240312, 20240301, -1},  // an inverted window
      {20240312, 20240312, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << ".." << c.to);
    EXPECT_EQ(view->FindInfoMineInRange(c.from, c.to), c.position);
  }
  // Equal dates list both titles, the later of the file first.
  EXPECT_EQ(Tip(view, 20240305, 20240305), kHeading + "p3\r\np1");
}

TEST_F(MarksTest, TitlesAreCutAt63BytesOnACharacterBoundary) {
  TTechFormView* view = Chart(20);
  std::string chinese;
  for (int i = 0; i < 32; ++i) chinese += "信";   // 64 bytes, no terminator
  const std::string ascii(64, 'a');
  const std::string odd = "a" + chinese.substr(0, 62) + "b";   // a character across byte 63
  WriteIndex({Info(20240301, chinese), Info(20240304, ascii), Info(20240305, odd)});
  view->LoadInfoMines(false);
  ASSERT_EQ(view->infoMineCount, 3);
  EXPECT_EQ(Tip(view, 20240301, 20240301), kHeading + chinese.substr(0, 62));
  EXPECT_EQ(Tip(view, 20240304, 20240304), kHeading + std::string(63, 'a'));
  EXPECT_EQ(Tip(view, 20240305, 20240305), kHeading + odd.substr(0, 63));
}

TEST_F(MarksTest, TheIndexIsAskedForOnlyWithTheRightForMarketsZeroAndOne) {
  RightsHost rights;
  IShellHost* previous = SetShellHost(&rights);
  InstallRequests();
  TTechFormView* view = Chart(20);
  ASSERT_EQ(requests_->requests.size(), 1u) << "the first load asks";
  EXPECT_EQ(requests_->requests[0].market, 0);
  EXPECT_EQ(requests_->requests[0].index, 0);
  EXPECT_EQ(requests_->requests[0].kind, 2);
  EXPECT_EQ(requests_->requests[0].requester, static_cast<std::uint32_t>(view->requesterId));

  struct Case {
    const char* what;
    STKPTR instrument;
    bool request, connected;
    int denied;
    std::size_t asked;
  };
  const Case cases[] = {
      {"asked", Sh(0), true, true, -1, 1},     {"market 1", Shf(0), true, true, -1, 1},
      {"not asked for", Sh(0), false, true, -1, 0}, {"offline", Sh(0), true, false, -1, 0},
      {"no right", Sh(0), true, true, 0, 0},   {"market 2", Hk(0), true, true, -1, 0},
  };
  WriteIndex({Info(20240301, "a")});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    requests_->requests.clear();
    requests_->connected = c.connected;
    rights.denied = c.denied;
    view->attr.instrument = c.instrument;
    EXPECT_TRUE(view->LoadInfoMines(c.request));
    EXPECT_EQ(requests_->requests.size(), c.asked);
    // The local file is read either way.
    EXPECT_EQ(view->infoMineCount, c.instrument == Sh(0) ? 1 : 0);
  }
  view->attr.instrument = Sh(0);
  SetShellHost(previous);
}

TEST_F(MarksTest, AFailedAllocationLeavesNoRecords) {
  TTechFormView* view = Chart(20);
  WriteIndex({Info(20240301, "a")});
  view->infoMines.reset();   // as before the first load that found records
  {
    ScopedGuardedAllocLimit limit(1000);
    view->LoadInfoMines(false);
    EXPECT_EQ(view->infoMineCount, 0);
    EXPECT_EQ(view->FindInfoMineInRange(20240301, 20240301), -1);
  }
  view->LoadInfoMines(false);
  EXPECT_EQ(view->infoMineCount, 1);
}

// ---- Tip texts ---------------------------------------------------------------------------------

TEST_F(MarksTest, InformationTipListsTheNewestSixNewestFirst) {
  TTechFormView* view = Chart(20);
  std::vector<InfoMineRecord> records;
  for (int i = 1; i <= 8; ++i) records.push_back(Info(20240300u + static_cast<std::uint32_t>(i), "item" + std::to_string(i)));
  WriteIndex(records);
  view->LoadInfoMines(false);
  EXPECT_EQ(Tip(view, 20240301, 20240308),
            kHeading + "item8\r\nitem7\r\nitem6\r\nitem5\r\nitem4\r\nitem3\r\n\r\n更多内容请双击标记查看。");
  EXPECT_EQ(Tip(view, 20240303, 20240308), kHeading + "item8\r\nitem7\r\nitem6\r\nitem5\r\nitem4\r\nitem3");
  EXPECT_EQ(Tip(view, 20240309, 20240331), "");
}

class WeightTipTest : public MarksTest {
 protected:
  static WeightRecord Event(PackedTime date) {
    WeightRecord event{};
    event.date = date;
    return event;
  }
  // The chart's instrument quoted in thousandths with the given decimals.
  TTechFormView* ChartWith(const std::vector<WeightRecord>& events, int decimals = 2, std::uint32_t divisor = 1000) {
    testsupport::WriteBytes(install.data() / "SH" / "weight" / "600000.wgt",
                            std::string(reinterpret_cast<const char*>(events.data()), events.size() * sizeof(WeightRecord)));
    InstrumentRecord* record = GetInstrumentRecord(Sh(0));
    record->decimals = static_cast<std::uint8_t>(decimals);
    record->priceDivisor = divisor;
    return Chart(20);
  }
  static std::string Text(const TTechFormView* view, PackedTime from, PackedTime to, std::size_t capacity = 1024) {
    std::string text = "untouched";
    const bool made = view->WeightTipText(text, capacity, from, to);
    EXPECT_EQ(made, !text.empty());
    EXPECT_LT(text.size(), std::max<std::size_t>(capacity, 1));
    return text;
  }
};

TEST_F(WeightTipTest, EveryTermOfAnEventAndAListingRecordsShareCounts) {
  WeightRecord all = Event(MakePackedTime(2024, 3, 5));
  all.bonusShares = 30000;       // 3 shares per 10
  all.rightsShares = 15000;
  all.rightsPrice = 8500;        // 8.50
  all.dividend = 1250;           // 1.25
  all.conversionShares = 5000;
  all.totalShares = 99;          // not shown: the event has terms
  WeightRecord listing = Event(MakePackedTime(2024, 3, 7));
  listing.tradableShares = 5000;
  listing.totalShares = 20000;
  TTechFormView* view = ChartWith({all, listing});
  ASSERT_EQ(view->weights.count(), 2);
  const std::string first =
      "除权日 2024-03-05\r\n每10股送3.000股\r\n每10股配1.500股\r\n配股价8.50元\r\n每10股送红利1.25元\r\n"
      "每10股转增0.500股";
  const std::string second = "除权日 2024-03-07\r\n上市后流通股本5000万股\r\n上市后总股本20000万股";
  EXPECT_EQ(Text(view, MakePackedTime(2024, 3, 5), MakePackedTime(2024, 3, 5, 23, 59)), first);
  EXPECT_EQ(Text(view, MakePackedTime(2024, 3, 6), MakePackedTime(2024, 3, 7, 23, 59)), second);
  // Both, separated by an empty line.
  EXPECT_EQ(Text(view, MakePackedTime(2024, 3, 1), MakePackedTime(2024, 3, 31)), first + "\r\n\r\n" + second);
  EXPECT_EQ(Text(view, MakePackedTime(2024, 3, 8), MakePackedTime(2024, 3, 31)), "");
  EXPECT_EQ(Text(view, MakePackedTime(2024, 2, 1), MakePackedTime(2024, 3, 4)), "");
}

TEST_F(WeightTipTest, AtMostThreeEventsAndNoPieceReachesTheCapacity) {
  std::vector<WeightRecord> events;
  for (int day = 4; day <= 7; ++day) {
    WeightRecord event = Event(MakePackedTime(2024, 3, day));
    event.dividend = 1000u * static_cast<std::uint32_t>(day);
    events.push_back(event);
  }
  TTechFormView* view = ChartWith(events, 1);
  const std::string three =
      "除权日 2024-03-04\r\n每10股送红利4.0元\r\n\r\n除权日 2024-03-05\r\n每10股送红利5.0元\r\n\r\n"
      "除权日 2024-03-06\r\n每10股送红利6.0元";
  EXPECT_EQ(Text(view, MakePackedTime(2024, 3, 1), MakePackedTime(2024, 3, 31)), three);
  // A capacity that the second event's dividend line would reach ends the text before it.
  const std::size_t upToSecondDate = std::string("除权日 2024-03-04\r\n每10股送红利4.0元\r\n\r\n除权日 2024-03-05\r\n").size();
  EXPECT_EQ(Text(view, MakePackedTime(2024, 3, 1), MakePackedTime(2024, 3, 31), upToSecondDate + 10),
            "除权日 2024-03-04\r\n每10股送红利4.0元\r\n\r\n除权日 2024-03-05");
  EXPECT_EQ(Text(view, MakePackedTime(2024, 3, 1), MakePackedTime(2024, 3, 31), 5), "");
  // A divisor of 0 counts as 1.
  GetInstrumentRecord(Sh(0))->priceDivisor = 0;
  EXPECT_EQ(Text(view, MakePackedTime(2024, 3, 4), MakePackedTime(2024, 3, 4)), "除权日 2024-03-04\r\n每10股送红利4000.0元");
}

// ---- Hover ---------------------------------------------------------------------------------------

TEST_F(MarksTest, HoverWindowCoversTheDaysSinceThePreviousBar) {
  // Bars: Fri 03-01, Mon 03-04, Tue 03-05, ...
  TTechFormView* view = Chart(20);
  WriteIndex({Info(20240301, "fri"), Info(20240302, "sat"), Info(20240304, "mon"), Info(20240305, "tue")});
  view->LoadInfoMines(false);
  ASSERT_EQ(view->FirstVisibleBar(), 0u);
  struct Case {
    const char* what;
    int zoom, column;
    std::string tip;
  };
  const Case cases[] = {
      {"Friday, the first column", 16, 0, kHeading + "fri"},
      {"Monday takes the weekend", 16, 1, kHeading + "mon\r\nsat"},
      {"Tuesday", 16, 2, kHeading + "tue"},
      {"2-pixel columns reach one column each way", 12, 1, kHeading + "tue\r\nmon\r\nsat\r\nfri"},
      {"a column without items", 16, 3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    view->zoomLevel = c.zoom;
    const double step = zuvo::chart::ZoomOf(c.zoom).width + zuvo::chart::ZoomOf(c.zoom).gap;
    const int x = static_cast<int>(c.column * step + step / 2);
    EXPECT_EQ(Hover(view, x, InfoBandY(view)), c.tip);
  }
}

TEST_F(MarksTest, HoverOverTheExRightsBandAndOnIntradayBars) {
  WeightRecord event{};
  event.date = MakePackedTime(2024, 3, 2);   // a Saturday: the Monday bar carries it
  event.bonusShares = 10000;
  testsupport::WriteBytes(install.data() / "SH" / "weight" / "600000.wgt",
                          std::string(reinterpret_cast<const char*>(&event), sizeof event));
  TTechFormView* view = Chart(20);
  EXPECT_EQ(Hover(view, 6 + 3, WeightBandY(view)), "除权日 2024-03-02\r\n每10股送1.000股");
  EXPECT_EQ(Hover(view, 3, WeightBandY(view)), "");
  EXPECT_EQ(Hover(view, 6 + 3, view->paneRects[0].bottom - 2), "") << "below the band";

  // 5-minute bars of 03-12 and 03-13: a column starts a minute after the one before it.
  WriteBars("min", "600000.min", klinetest::FiveMinuteBarsTwoDays());
  TTechFormView* intraday = MakeKLine(Sh(0), PageRecord({"K"}), 4);
  ASSERT_GT(intraday->timeAxis.size(), 50u);
  WriteIndex({Info(20240311, "before"), Info(20240312, "first"), Info(20240313, "second")});
  intraday->LoadInfoMines(false);
  ASSERT_EQ(intraday->FirstVisibleBar(), 0u);
  EXPECT_EQ(Hover(intraday, 3, InfoBandY(intraday)), kHeading + "first");
  const int firstOfSecondDay = static_cast<int>(intraday->timeAxis.size() / 2);
  EXPECT_EQ(Hover(intraday, firstOfSecondDay * 6 + 3, InfoBandY(intraday)), kHeading + "second\r\nfirst");
}

TEST_F(MarksTest, HoverReachesColumnsPastTheChartsOwnBars) {
  // An overlay's later days lengthen the axis beyond the bars (or a chart whose bars are gone).
  for (std::uint32_t bars : {20u, 0u}) {
    SCOPED_TRACE(bars);
    TTechFormView* view = Chart(20);
    for (int day : {1, 2, 3}) view->timeAxis.push_back(MakePackedTime(2024, 4, day));
    view->barCount = bars;
    WriteIndex({Info(20240403, "last")});
    view->LoadInfoMines(false);
    view->zoomLevel = 12;   // 2-pixel columns: one column each way
    const int last = static_cast<int>(view->timeAxis.size()) - 1;
    ASSERT_EQ(view->FirstVisibleBar(), 0u);
    EXPECT_EQ(Hover(view, last * 2 + 1, InfoBandY(view)), kHeading + "last");
    EXPECT_EQ(Hover(view, (last + 1) * 2 + 1, InfoBandY(view)), "") << "past the axis";
  }
}

TEST_F(MarksTest, HoverWithoutBarsOrOutsideThePanesShowsNothingAndHidesAShownTip) {
  // 600001 has no bars; both have an information item on the first day.
  WriteIndex({Info(20240301, "a")});
  WriteIndexBytes(Bytes({Info(20240301, "a")}), Sh(1));
  TTechFormView* empty = MakeKLine(Sh(1), PageRecord({"K", "VOL"}));
  ASSERT_TRUE(empty->timeAxis.empty());
  ASSERT_EQ(empty->infoMineCount, 1);
  TTechFormView* full = Chart(20);
  for (TTechFormView* view : {empty, full}) {
    for (POINT p : {POINT{3, InfoBandY(view)}, POINT{-40, -40}, POINT{3, 590}, POINT{5000, InfoBandY(view)}}) {
      SCOPED_TRACE(testing::Message() << view->timeAxis.size() << " columns at " << p.x << "," << p.y);
      view->tipPoint = POINT{7, 7};
      const std::string tip = Hover(view, p.x, p.y);
      if (view == full && p.x == 3 && p.y == InfoBandY(view)) {
        EXPECT_EQ(tip, kHeading + "a");
        continue;
      }
      EXPECT_EQ(tip, "");
      EXPECT_EQ(view->tipPoint.x, -1);
      EXPECT_EQ(view->tipPoint.y, -1);
    }
  }
}

TEST_F(MarksTest, ALineTipNamesTheKindAndReadsThePriceOnItsOwnPane) {
  TTechFormView* view = Chart(20);
  // Fixed ranges and rows: pane 0 rows 18-300 over 10..20, pane 1 rows 300-584 over 0..1000.
  view->paneRects[0] = RECT{0, 18, 800, 300};
  view->paneRects[1] = RECT{0, 300, 800, 584};
  view->paneMin[0] = 10;
  view->paneMax[0] = 20;
  view->paneMin[1] = 0;
  view->paneMax[1] = 1000;
  view->FillLineHost();
  auto place = [&](int kind, int pane, int x, int y) {
    TLine* line = CreateDrawLine(kind);
    EXPECT_NE(line, nullptr);
    FillLineContext(view->lineHost, pane, &line->context);
    line->anchors[0] = LinePoint{x, y, view->timeAxis[5], 0.0f, kPointSet};
    line->state = kLinePlaced;
    EXPECT_TRUE(AppendDrawnLine(view->lineHost, line));
    view->lineHost.lineUnderConstruction = view->lineHost.lineCount;
  };
  // Pane 1's plot: rows 317 to 581 (264 rows); 66 rows up is a quarter of the range.
  place(kKindHorizontal, 1, 300, 581 - 66);
  EXPECT_EQ(Hover(view, 301, 581 - 66), "横线（点击右键修改属性）\r\n250");
  // Pane 0 (plot rows 35 to 297): one decimal for a maximum with one, here 131 rows of 262.
  view->paneMax[0] = 20.5;
  place(kKindFibonacciCycle, 0, 400, 297 - 131);
  EXPECT_EQ(Hover(view, 400, 297 - 131), "费波拉契周期线（点击右键修改属性）\r\n15.2");
  place(kKindRegressionChannel, 0, 500, 100);
  EXPECT_EQ(Hover(view, 500, 100).substr(0, 12), "线性回归通道");
  // While a line is being placed, no line tip.
  view->lineHost.lineUnderConstruction = 0;
  EXPECT_EQ(Hover(view, 301, 581 - 66), "");
}

// ---- Placement -----------------------------------------------------------------------------------

TEST(HoverTipPlacementTest, FlipsAtTheMainWindowsRightAndBottomEdges) {
  const RECT frame{100, 50, 900, 650};
  const SIZE tip{120, 40};
  struct Case {
    const char* what;
    POINT below;
    POINT at;
  };
  const Case cases[] = {
      {"inside", {300, 300}, {300, 300}},
      {"past the right edge: left of the pointer", {800, 300}, {680, 300}},
      {"touching the right edge stays", {780, 300}, {780, 300}},
      {"past the bottom: above the pointer", {300, 620}, {300, 620 - 40 - 22}},
      {"both", {850, 640}, {730, 578}},
      {"never negative", {60, 30}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RECT small = c.below.x < 100 ? RECT{0, 0, 100, 40} : frame;
    const POINT at = TTechFormView::PlaceHoverTip(c.below, tip, small);
    EXPECT_EQ(at.x, c.at.x);
    EXPECT_EQ(at.y, c.at.y);
  }
}

// The chart in a main window's page: the tip is the main window's shared tooltip.
class HoverTipFrameTest : public cmdtest::CommandFrameTest {
 protected:
  void SetUp() override {
    CommandFrameTest::SetUp();
    previousMaker = RegisterViewFactory(VIEW_KLINE, &zuvo::chart::MakeKLineView);
    view = dynamic_cast<TTechFormView*>(AddCell("kline", Attr(VIEW_KLINE, cmdtest::kSh600000())));
    ASSERT_NE(view, nullptr);
    // 2,000 days from the left edge on, so that every column of the chart holds a day.
    view->timeAxis.clear();
    PackedTime day = MakePackedTime(2010, 1, 1);
    for (int i = 0; i < 2000; ++i, NextDay(&day)) view->timeAxis.push_back(day);
    view->firstVisible = 0;
  }
  void TearDown() override {
    CommandFrameTest::TearDown();
    RegisterViewFactory(VIEW_KLINE, previousMaker);
  }

  // A title as wide as a tip gets (the chart's side panel keeps it from the window's edge).
  const std::string kTitle = "item" + std::string(59, 'x');

  // An item on the day of the column under x, and the hover there in the information band.
  std::string ItemAndHover(int x) {
    const int column = view->ColumnAt(x);
    EXPECT_TRUE(view->IsValidColumn(column));
    const PackedTime day = view->timeAxis[static_cast<std::size_t>(column)];
    InfoMineRecord record{};
    record.date = static_cast<std::uint32_t>(PackedYear(day) * 10000 + PackedMonth(day) * 100 + PackedDay(day));
    std::memcpy(record.title, kTitle.data(), kTitle.size());
    std::string path;
    EXPECT_TRUE(zuvo::views::InfoMinePaths(view->attr.instrument, 2, &path, nullptr));
    std::replace(path.begin(), path.end(), '\\', '/');
    testsupport::WriteBytes(settings.install().bin() / path, std::string(reinterpret_cast<const char*>(&record), sizeof record));
    view->LoadInfoMines(false);
    view->OnMouseHover(POINT{x, y()});
    return view->lastTipText;
  }
  int y() const { return view->paneRects[0].top + 17; }
  bool TipShown() const { return frame->ToolTip != nullptr && IsWindowVisible(frame->ToolTip->handle); }
  // Where the tooltip stands, in the main window's client coordinates.
  POINT TipAt() const {
    RECT shown{};
    GetWindowRect(frame->ToolTip->handle, &shown);
    POINT at{shown.left, shown.top};
    ScreenToClient(frame->Handle(), &at);
    return at;
  }
  POINT InFrame(int x, int y) const {
    POINT p{x, y};
    ClientToScreen(view->Handle(), &p);
    ScreenToClient(frame->Handle(), &p);
    return p;
  }

  ViewMaker previousMaker = nullptr;
  TTechFormView* view = nullptr;
};

TEST_F(HoverTipFrameTest, TipShowsBelowThePointerFlipsAtTheRightEdgeAndHidesOverNothing) {
  const int left = view->chartRect.left + view->BandLeft() + 20;
  ASSERT_EQ(ItemAndHover(left), kHeading + kTitle);
  ASSERT_TRUE(TipShown());
  EXPECT_STREQ(frame->ToolTip->text, (kHeading + kTitle).c_str());
  const POINT below = InFrame(left, y() + 21);
  EXPECT_EQ(TipAt().x, below.x);
  EXPECT_EQ(TipAt().y, below.y);
  EXPECT_EQ(view->tipPoint.x, left);
  EXPECT_EQ(view->tipPoint.y, y());

  // Near the main window's right edge the tip stands left of the pointer.
  RECT frameRect{};
  GetWindowRect(frame->Handle(), &frameRect);
  POINT edge{frameRect.right - 10, 0};
  ScreenToClient(view->Handle(), &edge);
  const int right = std::min<int>(edge.x, view->chartRect.right - view->BandRight() - 2);
  ASSERT_EQ(ItemAndHover(right), kHeading + kTitle);
  const SIZE size = frame->ToolTip->SetText(frame->ToolTip->text);
  POINT screen{right, y() + 21};
  ClientToScreen(view->Handle(), &screen);
  ASSERT_GT(screen.x + size.cx, frameRect.right) << "the pointer is not near enough to the edge";
  EXPECT_EQ(TipAt().x, InFrame(right, 0).x - size.cx);
  EXPECT_EQ(TipAt().y, InFrame(right, y() + 21).y);

  // Over nothing: hidden and forgotten.
  view->OnMouseHover(POINT{left, y() + 100});
  EXPECT_FALSE(TipShown());
  EXPECT_EQ(view->tipPoint.x, -1);
}

}  // namespace
