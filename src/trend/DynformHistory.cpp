// The trend view's history recall: several trading days side by side, or one past day.
//
// The shown days are CMultiTrend's, oldest first; the newest is normally the live day, fed by the
// minute series, the older ones are read from the instrument's trend cache or asked of the
// server one at a time (each arrival, code 19, continues the chain in DayArrived). Weekends are
// stepped over with the bounded weekday steps, and nothing here runs without a latest trading
// day, so a damaged market clock leaves the view as it is instead of looping.
#include "trend/Dynform.h"

#include "core/PackedTime.h"
#include "data/DataAgent.h"
#include "data/MarketData.h"
#include "data/TradingDay.h"
#include "dialogs/Datepicker.h"
#include "platform/forms/DateControl.h"
#include "platform/kernel/DateTime.h"
#include "platform/forms/Form.h"
#include "platform/windows/WinUser.h"
#include "shell/ModalDialog.h"
#include "trend/TrendInstrument.h"

namespace zuvo::trend {

namespace {

constexpr int kPickDateTag = 10;
// Dates before this are no trading history the server keeps; a picked or asked one does nothing.
constexpr int kFirstRecallYear = 1990;
constexpr int kLastPackedYear = 4095;

const char kNoMoreDaysText[] = "内存不足，无法显示更多数据。";
const char kNoticeCaption[] = "提示";

struct HistoryItemText {
  const char* name;
  const char* caption;
};
constexpr HistoryItemText kHistoryItems[TDynForm::kHistoryItemCount] = {
    {"C1", "当日走势(&1)"},  {"N21", "最近2日(&2)"},  {"N31", "最近3日(&3)"}, {"N41", "最近4日(&4)"},
    {"N51", "最近5日(&5)"},  {"N61", "最近6日(&6)"},  {"N71", "最近7日(&7)"}, {"N81", "最近8日(&8)"},
    {"N991", "最近9日(&9)"}, {"N101", "最近10日(&0)"}, {"D1", "选择日期(&D)"},
};

}  // namespace

// ---- The menu ---------------------------------------------------------------------------------------

void TDynForm::BuildHistoryMenu() {
  if (H1 != nullptr || PopupMenu1 == nullptr) return;
  H1 = new TMenuItem(this);
  H1->SetName("H1");
  H1->SetCaption("历史回忆(&H)");
  // Opening the sub-menu raises its OnClick first: the items are checked for what is shown.
  H1->OnClick = [this](TObject*) { CheckHistoryItems(); };
  for (int tag = 0; tag < kHistoryItemCount; ++tag) {
    auto* item = new TMenuItem(this);
    item->SetName(kHistoryItems[tag].name);
    item->SetCaption(kHistoryItems[tag].caption);
    item->SetTag(tag);
    item->SetRadioItem(true);
    item->SetGroupIndex(3);
    item->OnClick = [this](TObject* sender) { HistoryRecall(sender); };
    H1->Add(item);
    historyItems[tag] = item;
  }
  // Beside 变换画面, where the other ways of showing the day are.
  TMenuItem* items = PopupMenu1->Items();
  const int after = Changeform != nullptr ? items->IndexOf(Changeform) : -1;
  if (after >= 0) {
    items->Insert(after + 1, H1);
  } else {
    items->Add(H1);
  }
}

void TDynForm::CheckHistoryItems() {
  const int days = multiTrend.DayCount();
  const bool picked = days == 1 && multiTrend.Day(0)->IsHistory();
  int checked = -1;
  if (picked) {
    checked = kPickDateTag;
  } else if (days >= 1 && days <= kMaxTrendDays) {
    checked = days - 1;
  }
  for (int tag = 0; tag < kHistoryItemCount; ++tag) historyItems[tag]->SetChecked(tag == checked);
}

// ---- Shared steps -----------------------------------------------------------------------------------

PackedTime TDynForm::LatestDay() const {
  const TrendInstrument in = ResolveTrendInstrument(attr.instrument);
  if (in.record == nullptr) return 0;
  return LatestTradingDay(in.table, in.category);
}

void TDynForm::MakeDayLive(PackedTime latest) {
  _TickData* day = multiTrend.Day(0);
  if (day == nullptr) return;
  day->SetDate(latest);
  day->SetHistory(false);
  // Emptied first: the live update must never take the past day's minutes for today's.
  day->SetPointCount(0);
  if (minutesSeries >= 0) {
    TodayMinuteRecord* records = nullptr;
    int count = 0;
    CDataAgent::GetRecords(minutesSeries, &records, &count);
    NoteEngineResult(multiTrend.UpdateToday(records, count, EngineAttrs()).result != TrendUpdateResult::kOutOfMemory);
  }
}

void TDynForm::LoadRecalledDay(_TickData* day) {
  day->SetPointCount(0);
  if (day->Points() != nullptr && !ReadHistoryDay(day, static_cast<std::uint32_t>(requesterId)))
    day->SetPointCount(-1);
}

bool TDynForm::AddDayBefore(PackedTime date) {
  PackedTime before = date;
  if (multiTrend.DayCount() >= kMaxTrendDays || !PrevWeekday(&before)) return false;
  if (!multiTrend.AddHistoryDay(nullptr, 0, EngineAttrs())) {
    ::MessageBoxA(HandleAllocated() ? Handle() : nullptr, kNoMoreDaysText, kNoticeCaption, MB_OK | MB_ICONINFORMATION);
    return false;
  }
  _TickData* day = multiTrend.Day(0);
  day->SetDate(before);
  day->SetHistory(true);
  day->SetPointCount(day->Points() != nullptr ? -1 : 0);
  return true;
}

// ---- The menu's commands ----------------------------------------------------------------------------

void TDynForm::HistoryRecall(TObject* sender) {
  const auto* component = dynamic_cast<const TComponent*>(sender);
  if (component == nullptr || attr.modeFlags != 0) return;
  const auto tag = component->Tag();
  if (tag == kPickDateTag) {
    PickHistoryDate();
  } else if (tag >= 0 && tag < kMaxTrendDays) {
    RecallDays(static_cast<int>(tag) + 1);
  }
}

void TDynForm::RecallDays(int wanted) {
  const int shown = multiTrend.DayCount();
  if (shown == 0 || GetInstrumentRecord(attr.instrument) == nullptr) return;
  if (wanted == 1 && shown == 1) {
    const PackedTime latest = LatestDay();
    _TickData* day = multiTrend.Day(0);
    if (latest == 0 || (day->Date() == latest && !day->IsHistory())) return;
    MakeDayLive(latest);
    RepaintView(false);
    return;
  }
  if (shown == wanted) return;
  if (wanted < shown) {
    // The newest days stay as they are, read or live: nothing is loaded again.
    for (int i = wanted; i < shown; ++i) multiTrend.DropOldest();
    RepaintView(false);
    return;
  }

  // Widening a single past day counts back from the live day.
  if (shown == 1 && multiTrend.Day(0)->IsHistory()) {
    const PackedTime latest = LatestDay();
    if (latest == 0) return;
    MakeDayLive(latest);
  }
  PackedTime date = multiTrend.Day(0)->Date();
  int added = 0;
  for (int i = shown; i < wanted; ++i) {
    if (!AddDayBefore(date)) break;
    date = multiTrend.Day(0)->Date();
    ++added;
  }
  if (added == 0) {
    // Day 0 may have been made live above.
    if (shown == 1 && !multiTrend.Day(0)->IsHistory()) RepaintView(false);
    return;
  }
  // From the newest new day down: each is read (or asked) only once the day after it is live or
  // held, so uncached days go to the server one at a time.
  for (int i = added - 1; i >= 0; --i) {
    _TickData* day = multiTrend.Day(i);
    const _TickData* newer = multiTrend.Day(i + 1);
    if (day->Points() != nullptr && (!newer->IsHistory() || newer->PointCount() >= 0)) LoadRecalledDay(day);
  }
  RepaintView(false);
}

void TDynForm::PickHistoryDate() {
  ModalDialogScope modal;
  auto* dialog = NewForm<TDatePickerDlg>(this);
  PackedTime picked = 0;
  if (dialog->ShowModal() == mrOk) {
    WORD year = 0;
    WORD month = 0;
    WORD day = 0;
    dialog->MonthCalendar1->Date().DecodeDate(&year, &month, &day);
    // A year past what the date word holds is in the future all the same: the live day.
    picked = year > kLastPackedYear ? MakePackedTime(kLastPackedYear, 12, 31) : MakePackedTime(year, month, day);
  }
  TComponent::Free(dialog);
  if (picked != 0) ShowHistoryDay(picked);
}

// ---- One day ----------------------------------------------------------------------------------------

void TDynForm::ShowHistoryDay(std::uint32_t date) {
  if (!IsValidPackedTime(date) || PackedYear(date) < kFirstRecallYear) return;
  if (GetInstrumentRecord(attr.instrument) == nullptr) return;
  const PackedTime latest = LatestDay();
  if (latest == 0) return;
  PackedTime day = PackedDate(date);
  if (!StepBackToWeekday(&day)) return;
  if (day > latest) day = latest;
  const bool history = day != latest;

  bool changed = false;
  if (multiTrend.DayCount() == 0) {
    // An empty live day to hold the one shown.
    const TrendUpdate made = multiTrend.UpdateToday(nullptr, 0, EngineAttrs());
    NoteEngineResult(made.result != TrendUpdateResult::kOutOfMemory);
    if (multiTrend.DayCount() == 0) {
      TellOutOfMemory();
      return;
    }
    multiTrend.Day(0)->SetHistory(false);
    changed = true;
  } else if (multiTrend.DayCount() > 1) {
    multiTrend.KeepNewest();
    changed = true;
  }

  _TickData* shown = multiTrend.Day(0);
  if (shown->Date() != day || shown->IsHistory() != history) {
    if (history) {
      shown->SetDate(day);
      shown->SetHistory(true);
      LoadRecalledDay(shown);
    } else {
      MakeDayLive(latest);
    }
    changed = true;
  }
  if (changed) RepaintView(false);
}

// ---- Up and Down in the minute trend ----------------------------------------------------------------

bool TDynForm::HistoryKeyChanges(bool up) {
  if (FlashShown()) return true;
  const int shown = multiTrend.DayCount();
  if (attr.modeFlags != 0 || shown == 0 || GetInstrumentRecord(attr.instrument) == nullptr) return false;
  // One recalled day steps through the days; otherwise Up drops the oldest of two or more days
  // and Down adds the day before.
  if (shown == 1 && multiTrend.Day(0)->IsHistory()) return true;
  return !up || shown >= 2;
}

void TDynForm::HistoryKey(bool up) {
  const int shown = multiTrend.DayCount();
  if (attr.modeFlags != 0 || shown == 0 || GetInstrumentRecord(attr.instrument) == nullptr) return;
  _TickData* oldest = multiTrend.Day(0);

  if (shown == 1 && oldest->IsHistory()) {
    PackedTime date = oldest->Date();
    if (up) {
      if (!PrevWeekday(&date)) return;
      oldest->SetDate(date);
      LoadRecalledDay(oldest);
    } else {
      const PackedTime latest = LatestDay();
      if (latest == 0 || !NextWeekday(&date)) return;
      if (date >= latest) {
        MakeDayLive(latest);
      } else {
        oldest->SetDate(date);
        LoadRecalledDay(oldest);
      }
    }
    RepaintView(false);
    return;
  }

  if (up) {
    if (shown < 2) return;
    multiTrend.DropOldest();
    RepaintView(false);
    return;
  }
  if (!AddDayBefore(oldest->Date())) return;
  // The former oldest day (now second) is live or held: the new one is read at once; else the
  // chain of arrivals reaches it.
  _TickData* added = multiTrend.Day(0);
  const _TickData* newer = multiTrend.Day(1);
  if (added->Points() != nullptr && (!newer->IsHistory() || newer->PointCount() >= 0)) LoadRecalledDay(added);
  RepaintView(false);
}

}  // namespace zuvo::trend
