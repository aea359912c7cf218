// The trend view's history recall: the 历史回忆 menu, the recall of the last days, one picked or
// asked day, and Up/Down in the minute trend, over the instrument's trend cache and a recording
// request client, with the market clock as the view's clock (Wednesday 2024-03-13 unless a test
// moves it).
#include "trend/Dynform.h"

#include "TrendViewFixture.h"
#include "core/GuardedAlloc.h"
#include "data/FakeRequestClient.h"
#include "data/IRequestClient.h"
#include "dialogs/Datepicker.h"
#include "platform/forms/DateControl.h"
#include "platform/kernel/DateTime.h"
#include "platform/forms/Form.h"
#include "platform/forms/Menu.h"
#include "platform/windows/MessageBox.h"
#include "shell/ModalDialog.h"
#include "widgets/Xpbutton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using trendviewtest::March;
using trendviewtest::TrendViewTest;
using zuvo::trend::TDynForm;

// What a shown day is: its date, live or recalled, and its point count (-1: asked of the server).
struct Shown {
  PackedTime date;
  bool history;
  int count;
  bool operator==(const Shown&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Shown& day) {
  return out << "{" << PackedYear(day.date) << "-" << PackedMonth(day.date) << "-" << PackedDay(day.date)
             << (day.history ? " history " : " live ") << day.count << "}";
}

class HistoryRecallTest : public TrendViewTest {
 protected:
  void SetUp() override {
    TrendViewTest::SetUp();
    client = owner.Install(std::make_unique<FakeRequestClient>());
  }
  void TearDown() override {
    if (view != nullptr) Free(view);
    view = nullptr;
    TrendViewTest::TearDown();
  }

  void Open(STKPTR instrument = Share()) {
    view = Make(instrument);
    ASSERT_EQ(view->multiTrend.DayCount(), 1) << "the live day";
    client->calls.clear();
  }
  void ClearCache() { std::filesystem::remove(markets.install.data() / "SH" / "trend" / "600000.trn"); }
  // Every weekday of March 2024 up to the 12th, and the last days of February.
  static std::vector<PackedTime> AllPastDays() {
    std::vector<PackedTime> dates{MakePackedTime(2024, 2, 28), MakePackedTime(2024, 2, 29)};
    for (int day = 1; day <= 12; ++day) {
      const PackedTime date = March(day);
      if (GetWeekday(date) != 0 && GetWeekday(date) != 6) dates.push_back(date);
    }
    return dates;
  }
  void SetClock(PackedTime day, int hour, PackedTime tradingDate) {
    trendtest::TrendMarkets::SetClock(markets.stock, day, hour, 0, tradingDate);
  }

  std::vector<Shown> Days() const {
    std::vector<Shown> days;
    for (int i = 0; i < view->multiTrend.DayCount(); ++i) {
      const _TickData* day = view->multiTrend.Day(i);
      days.push_back({day->Date(), day->IsHistory(), day->PointCount()});
    }
    return days;
  }
  std::vector<PackedTime> Requested() const {
    std::vector<PackedTime> dates;
    for (const auto& call : client->calls) {
      if (call.op != "RequestTrendDay") continue;
      EXPECT_EQ(call.args[3], static_cast<std::int64_t>(static_cast<std::uint32_t>(view->requesterId)))
          << "asked with the view's own request tag";
      dates.push_back(static_cast<PackedTime>(call.args[2]));
    }
    return dates;
  }
  void Recall(int tag) { view->historyItems[tag]->Click(); }
  // A single recalled day of `date`, read from the cache.
  void ShowOnly(PackedTime date) {
    view->ShowHistoryDay(date);
    ASSERT_EQ(view->multiTrend.DayCount(), 1);
    ASSERT_EQ(view->multiTrend.Day(0)->Date(), date);
    client->calls.clear();
  }
  // Live today (the 13th) and the recalled days given, oldest first, all read.
  void ShowDays(int count) {
    Recall(0);
    Recall(count - 1);
    ASSERT_EQ(view->multiTrend.DayCount(), count);
    client->calls.clear();
  }

  // A live day holds the minute series' minutes (none when the clock names no day).
  Shown Live(PackedTime date) const {
    TodayMinuteRecord* records = nullptr;
    int count = 0;
    if (view->minutesSeries >= 0) CDataAgent::GetRecords(view->minutesSeries, &records, &count);
    return {date, false, std::clamp(count, 0, kShareSlots)};
  }
  static Shown Read(PackedTime date) { return {date, true, kShareSlots}; }
  static Shown Asked(PackedTime date) { return {date, true, -1}; }

  RequestClientOwner owner;
  FakeRequestClient* client = nullptr;
  TDynForm* view = nullptr;
};

// ---- The menu -----------------------------------------------------------------------------------

TEST_F(HistoryRecallTest, TheMenuOffersTodayTheLastDaysAndAPickedDateCheckedForWhatIsShown) {
  Open();
  ASSERT_NE(view->H1, nullptr);
  EXPECT_EQ(view->H1->Caption(), "历史回忆(&H)");
  TMenuItem* items = view->PopupMenu1->Items();
  EXPECT_EQ(items->IndexOf(view->H1), items->IndexOf(view->Changeform) + 1) << "beside 变换画面";
  const char* captions[] = {"当日走势(&1)", "最近2日(&2)", "最近3日(&3)", "最近4日(&4)",  "最近5日(&5)",  "最近6日(&6)",
                            "最近7日(&7)",  "最近8日(&8)", "最近9日(&9)", "最近10日(&0)", "选择日期(&D)"};
  ASSERT_EQ(view->H1->Count(), 11);
  for (int tag = 0; tag < 11; ++tag) {
    SCOPED_TRACE(tag);
    EXPECT_EQ(view->H1->Items(tag), view->historyItems[tag]);
    EXPECT_EQ(view->H1->Items(tag)->Tag(), tag);
    EXPECT_EQ(view->H1->Items(tag)->Caption(), captions[tag]);
  }
  EXPECT_EQ(view->H1->Items(0)->Name(), "C1");
  EXPECT_EQ(view->H1->Items(1)->Name(), "N21");
  EXPECT_EQ(view->H1->Items(9)->Name(), "N101");
  EXPECT_EQ(view->H1->Items(10)->Name(), "D1");

  // Chosen through the view menu; each opening checks the item of what is shown.
  WriteShareHistory(AllPastDays());
  zuvo::platform::ScopedScriptedMenus menus;
  menus->Choose("H1/N31");
  view->PopupMenu1->Popup(10, 10);
  EXPECT_EQ(view->multiTrend.DayCount(), 3);
  EXPECT_TRUE(menus->Misses().empty());

  const auto shown = menus->ShownMenus();
  ASSERT_EQ(shown.size(), 1u);
  auto checkedIn = [&](const zuvo::platform::ScriptedMenus::Shown& menu) {
    std::vector<std::string> names;
    for (const auto& level : menu.levels) {
      if (level.path.size() != 1 || level.items.size() != 11) continue;
      for (const auto& item : level.items)
        if (item.checked) names.push_back(item.name);
    }
    return names;
  };
  EXPECT_EQ(checkedIn(shown[0]), std::vector<std::string>{"C1"}) << "today alone";
  // Opened again (the presenter raises H1's click first) on a picked day, then on five days.
  view->ShowHistoryDay(March(5));
  view->H1->Click();
  std::vector<std::string> checked;
  for (int tag = 0; tag < 11; ++tag)
    if (view->historyItems[tag]->Checked()) checked.push_back(view->historyItems[tag]->Name());
  EXPECT_EQ(checked, std::vector<std::string>{"D1"}) << "a picked day";
  Recall(0);
  Recall(4);
  view->H1->Click();
  EXPECT_TRUE(view->historyItems[4]->Checked());
  EXPECT_FALSE(view->historyItems[10]->Checked());
}

// ---- Recalling the last days --------------------------------------------------------------------

TEST_F(HistoryRecallTest, TheLastDaysSkipWeekendsAndNarrowingKeepsTheNewestWithoutReading) {
  Open();
  WriteShareHistory(AllPastDays());
  Recall(4);   // 最近5日 on a Wednesday
  EXPECT_EQ(Days(), (std::vector<Shown>{Read(March(7)), Read(March(8)), Read(March(11)), Read(March(12)),
                                        Live(March(13))}));
  EXPECT_TRUE(Requested().empty()) << "all cached";
  EXPECT_EQ(view->multiTrend.Day(1)->Points()[0].price, 808u) << "Friday's own minutes";

  // 5 -> 2: the newest two stay as they are, nothing is read again.
  const _TickData* tuesday = view->multiTrend.Day(3);
  ClearCache();
  Recall(1);
  EXPECT_EQ(Days(), (std::vector<Shown>{Read(March(12)), Live(March(13))}));
  EXPECT_EQ(view->multiTrend.Day(0), tuesday);
  EXPECT_TRUE(Requested().empty());

  // The count shown again does nothing.
  Recall(1);
  EXPECT_EQ(view->multiTrend.DayCount(), 2);

  WriteShareHistory(AllPastDays());
  Recall(9);   // 最近10日 reaches into February
  const std::vector<Shown> ten{Read(MakePackedTime(2024, 2, 29)), Read(March(1)), Read(March(4)), Read(March(5)),
                               Read(March(6)),  Read(March(7)),  Read(March(8)),  Read(March(11)),
                               Read(March(12)), Live(March(13))};
  EXPECT_EQ(Days(), ten);

  Recall(0);
  EXPECT_EQ(Days(), (std::vector<Shown>{Live(March(13))}));
}

TEST_F(HistoryRecallTest, UncachedDaysAreAskedOneAtATimeAsEachArrives) {
  Open();
  WriteShareHistory({March(8)});
  Recall(3);   // 最近4日: the 12th and 11th are not cached
  EXPECT_EQ(Days(), (std::vector<Shown>{Asked(March(8)), Asked(March(11)), Asked(March(12)), Live(March(13))}));
  EXPECT_EQ(Requested(), std::vector<PackedTime>{March(12)}) << "only the newest missing day";

  WriteShareHistory({March(8), March(12)});
  view->ViewNotify(VN_TICKS, Share(), static_cast<int>(March(12)), 0);
  EXPECT_EQ(Requested(), (std::vector<PackedTime>{March(12), March(11)}));
  WriteShareHistory({March(8), March(11), March(12)});
  view->ViewNotify(VN_TICKS, Share(), static_cast<int>(March(11)), 0);
  EXPECT_EQ(Days(), (std::vector<Shown>{Read(March(8)), Read(March(11)), Read(March(12)), Live(March(13))}))
      << "the cached 8th read on the way";
  EXPECT_EQ(Requested().size(), 2u);
}

TEST_F(HistoryRecallTest, TodayAloneIsTheLatestTradingDayLive) {
  Open();
  WriteShareHistory(AllPastDays());
  // Monday before the market's trading date moved on: Friday is the latest trading day.
  SetClock(March(11), 8, March(8));
  ShowOnly(March(5));
  Recall(0);
  EXPECT_EQ(Days(), (std::vector<Shown>{Live(March(8))}));
  EXPECT_TRUE(Requested().empty());

  // Widening a single picked day counts back from the live day.
  SetClock(March(13), 10, March(13));
  ShowOnly(March(5));
  Recall(2);
  EXPECT_EQ(Days(), (std::vector<Shown>{Read(March(11)), Read(March(12)), Live(March(13))}));
}

TEST_F(HistoryRecallTest, NoMemoryForAnotherDayIsToldOnceAndKeepsTheDaysShown) {
  Open();
  WriteShareHistory(AllPastDays());
  zuvo::platform::ScopedScriptedMessageBoxes boxes;
  {
    ScopedGuardedAllocLimit limit(1000);
    Recall(4);
  }
  EXPECT_EQ(Days(), (std::vector<Shown>{Live(March(13))}));
  ASSERT_EQ(boxes->Count(), 1u);
  EXPECT_EQ(boxes->Shown()[0].text, "内存不足，无法显示更多数据。");
  EXPECT_EQ(boxes->Shown()[0].caption, "提示");
  {
    ScopedGuardedAllocLimit limit(1000);
    view->HistoryKey(false);
  }
  EXPECT_EQ(view->multiTrend.DayCount(), 1);
  EXPECT_EQ(boxes->Count(), 2u);
}

// ---- One day ----------------------------------------------------------------------------------------

TEST_F(HistoryRecallTest, ShowHistoryDayTakesTheWeekdayBeforeAWeekendAndTheLiveDayForTheFuture) {
  Open();
  WriteShareHistory(AllPastDays());
  struct {
    const char* name;
    PackedTime clock;         // a Wednesday, also the trading date
    PackedTime asked;
    std::vector<Shown> shown;
  } cases[] = {
      {"a past Tuesday", March(13), March(12), {Read(March(12))}},
      {"its time of day ignored", March(13), MakePackedTime(2024, 3, 12, 14, 30), {Read(March(12))}},
      {"Sunday the 10th: Friday", March(13), March(10), {Read(March(8))}},
      {"Saturday the 2nd: Friday", March(13), March(2), {Read(March(1))}},
      {"today", March(13), March(13), {Live(March(13))}},
      {"a later day: today", March(13), MakePackedTime(2024, 3, 20), {Live(March(13))}},
      {"the last day the word holds: today", March(13), MakePackedTime(4095, 12, 31), {Live(March(13))}},
      {"not cached: asked", March(13), MakePackedTime(2024, 1, 3), {Asked(MakePackedTime(2024, 1, 3))}},
      {"Sunday the 12th of May: Friday the 10th", MakePackedTime(2024, 5, 15), MakePackedTime(2024, 5, 12),
       {Asked(MakePackedTime(2024, 5, 10))}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetClock(c.clock, 10, c.clock);
    Recall(0);
    Recall(2);   // several days are reduced to the one asked
    view->ShowHistoryDay(c.asked);
    EXPECT_EQ(Days(), c.shown);
  }

  // Dates that name no day, or days before the history kept, change nothing.
  SetClock(March(13), 10, March(13));
  ShowOnly(March(6));
  const std::vector<Shown> before = Days();
  for (PackedTime bad : {PackedTime{0}, MakePackedTime(1989, 12, 29), MakePackedTime(2024, 13, 1),
                         MakePackedTime(2024, 2, 30), MakePackedTime(2024, 3, 12, 24, 0), MakePackedTime(2024, 3, 0)}) {
    SCOPED_TRACE(bad);
    view->ShowHistoryDay(bad);
    EXPECT_EQ(Days(), before);
  }
  EXPECT_TRUE(Requested().empty());
}

TEST_F(HistoryRecallTest, ADamagedClockOrDateLeavesTheViewAsItIs) {
  Open();
  WriteShareHistory(AllPastDays());
  ShowOnly(March(12));
  SetClock(0, 0, March(13));   // a clock that names no day
  const std::vector<Shown> picked = Days();
  view->ShowHistoryDay(March(11));
  Recall(0);
  Recall(4);
  view->HistoryKey(false);
  EXPECT_EQ(Days(), picked);
  view->HistoryKey(true);   // earlier needs no clock
  EXPECT_EQ(Days(), (std::vector<Shown>{Read(March(11))}));

  // A recalled day whose date is damaged is neither moved nor widened.
  view->multiTrend.Day(0)->SetDate(MakePackedTime(2024, 14, 40));
  const std::vector<Shown> damaged = Days();
  SetClock(March(13), 10, March(13));
  for (bool up : {true, false}) view->HistoryKey(up);
  EXPECT_EQ(Days(), damaged);
  // Today alone still replaces it.
  Recall(0);
  EXPECT_EQ(Days(), (std::vector<Shown>{Live(March(13))}));
  view->multiTrend.Day(0)->SetDate(0);
  Recall(4);
  view->HistoryKey(false);
  EXPECT_EQ(view->multiTrend.DayCount(), 1) << "no day before a live day without a date";
  EXPECT_TRUE(Requested().empty());
}

// ---- Up and Down ------------------------------------------------------------------------------------

TEST_F(HistoryRecallTest, UpAndDownMoveASingleDayOrNarrowAndWiden) {
  Open();
  WriteShareHistory(AllPastDays());
  struct {
    const char* name;
    std::function<void()> start;
    bool up;
    std::vector<Shown> shown;
  } cases[] = {
      {"Up on a picked Monday: the Friday before", [&] { ShowOnly(March(11)); }, true, {Read(March(8))}},
      {"Up on a picked Wednesday", [&] { ShowOnly(March(6)); }, true, {Read(March(5))}},
      {"Down on a picked Friday: Monday", [&] { ShowOnly(March(8)); }, false, {Read(March(11))}},
      {"Down on the day before today: live", [&] { ShowOnly(March(12)); }, false, {Live(March(13))}},
      {"Up with one live day: nothing", [&] { Recall(0); }, true, {Live(March(13))}},
      {"Up with three days: two", [&] { ShowDays(3); }, true, {Read(March(12)), Live(March(13))}},
      {"Down with two days: three", [&] { ShowDays(2); }, false,
       {Read(March(11)), Read(March(12)), Live(March(13))}},
      {"Down with one live day: two", [&] { Recall(0); }, false, {Read(March(12)), Live(March(13))}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recall(0);
    c.start();
    view->HistoryKey(c.up);
    EXPECT_EQ(Days(), c.shown);
  }

  // Ten days are the most; Up takes them back one by one to today alone, and no further.
  ShowDays(10);
  const std::vector<Shown> ten = Days();
  view->HistoryKey(false);
  EXPECT_EQ(Days(), ten);
  for (int i = 9; i >= 1; --i) {
    view->HistoryKey(true);
    EXPECT_EQ(view->multiTrend.DayCount(), i);
  }
  view->HistoryKey(true);
  EXPECT_EQ(Days(), (std::vector<Shown>{Live(March(13))}));
}

TEST_F(HistoryRecallTest, DownAsksAnUncachedDayOnlyAfterTheNewerOneIsHeld) {
  Open();
  WriteShareHistory({});
  view->HistoryKey(false);
  EXPECT_EQ(Days(), (std::vector<Shown>{Asked(March(12)), Live(March(13))}));
  view->HistoryKey(false);
  EXPECT_EQ(Days(), (std::vector<Shown>{Asked(March(11)), Asked(March(12)), Live(March(13))}));
  EXPECT_EQ(Requested(), std::vector<PackedTime>{March(12)}) << "the 11th waits for the 12th";
}

TEST_F(HistoryRecallTest, RecallIsForTheMinuteTrendOfAnInstrument) {
  Open();
  WriteShareHistory(AllPastDays());
  view->attr.modeFlags = kChartModeFlash;
  Recall(4);
  view->HistoryKey(false);
  EXPECT_EQ(view->multiTrend.DayCount(), 1);
  view->attr.modeFlags = 0;

  view->ViewNotify(VN_SHOWINSTRUMENT, STKPTR(0, 0, 7), 0, 0);   // no such instrument
  view->multiTrend.Clear();
  view->HistoryKey(false);
  view->HistoryKey(true);
  Recall(4);
  EXPECT_EQ(view->multiTrend.DayCount(), 0) << "no days, no instrument: nothing";
  view->ShowHistoryDay(March(12));
  EXPECT_EQ(view->multiTrend.DayCount(), 0);
  EXPECT_TRUE(Requested().empty());
}

TEST_F(HistoryRecallTest, ADayAskedOfAViewWithoutDaysIsShownAlone) {
  Open();
  WriteShareHistory(AllPastDays());
  view->multiTrend.Clear();
  view->ShowHistoryDay(March(7));
  EXPECT_EQ(Days(), (std::vector<Shown>{Read(March(7))}));
  view->multiTrend.Clear();
  view->ShowHistoryDay(March(13));
  ASSERT_EQ(view->multiTrend.DayCount(), 1);
  EXPECT_EQ(view->multiTrend.Day(0)->Date(), March(13));
  EXPECT_FALSE(view->multiTrend.Day(0)->IsHistory());
}

// ---- The date form ----------------------------------------------------------------------------------

TEST_F(HistoryRecallTest, APickedDateIsShownAloneUnderTheModalFlag) {
  Open();
  WriteShareHistory(AllPastDays());
  zuvo::platform::ScopedScriptedModalRunner runner;
  runner->OnFailure = [](const std::string& failure) { ADD_FAILURE() << failure; };
  auto pick = [&](int year, int month, int day) {
    runner->Add("TDatePickerDlg", [=](TForm& form) {
      EXPECT_TRUE(ModalDialogOpen()) << "keys are left alone while the form is open";
      auto& dialog = static_cast<TDatePickerDlg&>(form);
      dialog.MonthCalendar1->SetDate(EncodeDate(year, month, day));
      dialog.Button1->Click();
    });
    Recall(10);
    EXPECT_FALSE(ModalDialogOpen());
  };
  struct {
    const char* name;
    int year, month, day;
    std::vector<Shown> shown;
  } cases[] = {
      {"a past Monday", 2024, 3, 4, {Read(March(4))}},
      {"Sunday the 10th: Friday", 2024, 3, 10, {Read(March(8))}},
      {"next year: today", 2025, 3, 10, {Live(March(13))}},
      {"past the years a date word holds: today", 9999, 1, 1, {Live(March(13))}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShowDays(3);
    pick(c.year, c.month, c.day);
    EXPECT_EQ(Days(), c.shown);
  }

  ShowOnly(March(5));
  pick(1985, 6, 3);
  EXPECT_EQ(Days(), (std::vector<Shown>{Read(March(5))})) << "before the history kept";
  runner->Add("TDatePickerDlg", [](TForm& form) { static_cast<TDatePickerDlg&>(form).Button2->Click(); });
  Recall(10);
  EXPECT_EQ(Days(), (std::vector<Shown>{Read(March(5))})) << "cancelled";
  EXPECT_FALSE(ModalDialogOpen());
  EXPECT_EQ(runner->Ran().size(), 6u);
}

}  // namespace
