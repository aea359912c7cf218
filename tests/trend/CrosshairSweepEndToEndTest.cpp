// The cross-hair of the K-line chart and of the trend view as one state, against the local quote
// server over loopback: the trader's page (the real K-line chart, trend view and quote list) with
// the push client connected. The cross-hair is put up by the keys, then every key the chart's own
// key handler takes (read from its source, with and without Ctrl), every period of the K-line's
// period menu, another instrument, a push, the pointer leaving the chart, a click into another
// cell, the hot key that maximises the cell (read from the hot-key table) and back, a resize, and
// every colour scheme of 显示风格 (the schemes the shipped SETTING.INI holds); after each, either
// the lines, both tags, the titles and the data window read the one bar (minute) under the
// vertical line, or none of them is shown (no tag left on the window), and in every scheme the
// lines change the pixels they cross. The K-line keeps the date its cross-hair stands on through
// every way to another instrument; the flash chart reads its last trade right of it.
#include "trend/TradingPageFixture.h"

#include "core/PackedTime.h"
#include "data/BarFiles.h"
#include "data/DataAgent.h"
#include "data/HotKeys.h"
#include "data/MarketData.h"
#include "data/Records.h"
#include "data/ThemeEntries.h"
#include "data/UtilData.h"
#include "formula/DibBitmap.h"
#include "platform/drawing/Gdi.h"
#include "platform/forms/Menu.h"
#include "platform/forms/Panel.h"
#include "platform/kernel/Profile.h"
#include "platform/windows/Input.h"
#include "platform/windows/WinUser.h"
#include "shell/MainFrame.h"
#include "shell/PageWindow.h"
#include "shell/SmallWindows.h"
#include "support/install/SourceTree.h"
#include "trend/Dynform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using tradingpage::TradingPageTest;
using zuvo::chart::TTechFormView;
using zuvo::trend::TDynForm;

std::string ReadSource(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The virtual keys a function's switch takes (`case VK_...:`), in order, from the function's
// definition in the source file to its closing brace at the line's start.
std::vector<std::string> KeysOfHandler(const std::filesystem::path& file, const std::string& function) {
  const std::string source = ReadSource(file);
  const std::size_t start = source.find("void " + function + "(");
  if (start == std::string::npos) return {};
  const std::size_t end = source.find("\n}\n", start);
  const std::string body = source.substr(start, end == std::string::npos ? std::string::npos : end - start);
  std::vector<std::string> keys;
  const std::regex label(R"(case (VK_[A-Z0-9_]+):)");
  for (auto it = std::sregex_iterator(body.begin(), body.end(), label); it != std::sregex_iterator(); ++it) {
    const std::string name = (*it)[1];
    if (std::find(keys.begin(), keys.end(), name) == keys.end()) keys.push_back(name);
  }
  return keys;
}

int VirtualKeyNamed(const std::string& name) {
  static const std::map<std::string, int> keys = {
      {"VK_RETURN", VK_RETURN}, {"VK_ESCAPE", VK_ESCAPE}, {"VK_PRIOR", VK_PRIOR}, {"VK_NEXT", VK_NEXT},
      {"VK_END", VK_END},       {"VK_HOME", VK_HOME},     {"VK_LEFT", VK_LEFT},   {"VK_RIGHT", VK_RIGHT},
      {"VK_UP", VK_UP},         {"VK_DOWN", VK_DOWN},     {"VK_DELETE", VK_DELETE}, {"VK_SPACE", VK_SPACE},
      {"VK_INSERT", VK_INSERT}, {"VK_TAB", VK_TAB},       {"VK_BACK", VK_BACK},
  };
  const auto found = keys.find(name);
  return found != keys.end() ? found->second : 0;
}

// The [ColorN] sections of the shipped settings, in order.
int ShippedSchemeCount() {
  const std::string text = ReadSource(testsupport::SourceTop() / "dist" / "cfg" / "SETTING.INI");
  int count = 0;
  while (text.find("[Color" + std::to_string(count) + "]") != std::string::npos) ++count;
  return count;
}

// Pixels of the window's column x (rows top..bottom) or row y (columns left..right) that differ
// from `picture`'s.
int ChangedOnColumn(HWND window, HDC picture, int x, int top, int bottom) {
  HDC dc = GetDC(window);
  int changed = 0;
  for (int y = top; y < bottom; ++y) changed += GetPixel(dc, x, y) != GetPixel(picture, x, y) ? 1 : 0;
  ReleaseDC(window, dc);
  return changed;
}
int ChangedOnRow(HWND window, HDC picture, int y, int left, int right) {
  HDC dc = GetDC(window);
  int changed = 0;
  for (int x = left; x < right; ++x) changed += GetPixel(dc, x, y) != GetPixel(picture, x, y) ? 1 : 0;
  ReleaseDC(window, dc);
  return changed;
}

// The texts drawn while it lives.
class DrawnTexts {
 public:
  DrawnTexts() { zuvo::platform::SetTextOutObserverForTest(&Record, this); }
  ~DrawnTexts() { zuvo::platform::SetTextOutObserverForTest(nullptr, nullptr); }
  DrawnTexts(const DrawnTexts&) = delete;
  DrawnTexts& operator=(const DrawnTexts&) = delete;
  bool Starting(const std::string& prefix) const {
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(prefix, 0) == 0; });
  }
  std::vector<std::string> texts;

 private:
  static void Record(void* context, HDC, int, int, const char* text, int count) {
    static_cast<DrawnTexts*>(context)->texts.emplace_back(text, static_cast<std::size_t>(count));
  }
};

std::vector<std::string> Captions(std::initializer_list<TLabel*> labels) {
  std::vector<std::string> texts;
  for (TLabel* label : labels) texts.push_back(label != nullptr ? label->Caption() : std::string());
  return texts;
}
std::string Joined(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& text : texts) joined += "[" + text + "]";
  return joined;
}

bool HasArea(const RECT& r) { return r.right > r.left && r.bottom > r.top; }
std::string Describe(const RECT& r) {
  return "{" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
         std::to_string(r.bottom) + "}";
}

// Pixels inside `area` where the window differs from `picture`.
int ChangedIn(HWND window, HDC picture, const RECT& area) {
  HDC dc = GetDC(window);
  int changed = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) changed += GetPixel(dc, x, y) != GetPixel(picture, x, y) ? 1 : 0;
  ReleaseDC(window, dc);
  return changed;
}

// The price and date tags as the chart stands: both drawn on the window where the lines cross
// (the price tag ending on the horizontal line's row, the date tag on the time strip at the
// vertical line or moved left to end at the plot's edge), or, with the cross-hair off, neither
// kept nor left on the window where they stood before (`former`).
std::string TagFault(TTechFormView& chart, const std::vector<RECT>& former) {
  EDibBitmapDc picture(*chart.backBuffer);
  const RECT& value = chart.valueLabelRect;
  const RECT& date = chart.timeLabelRect;
  if (!chart.crossShown) {
    if (HasArea(value) || HasArea(date))
      return "the tags stay without the cross-hair: price " + Describe(value) + ", date " + Describe(date);
    for (const RECT& area : former)
      if (HasArea(area) && ChangedIn(chart.Handle(), picture.dc(), area) > 0)
        return "a tag is left on the window at " + Describe(area) + " without the cross-hair";
    return "";
  }
  if (!HasArea(value) || value.bottom != chart.crosshair.y)
    return "the price tag stands at " + Describe(value) + ", the horizontal line on row " + std::to_string(chart.crosshair.y);
  const int plotRight = chart.chartRect.right - chart.BandRight();
  if (!HasArea(date) || date.top != chart.chartRect.bottom - zuvo::chart::kTimeStripHeight ||
      (date.left != chart.crosshair.x && date.right != plotRight))
    return "the date tag stands at " + Describe(date) + ", the vertical line at x " + std::to_string(chart.crosshair.x);
  for (const RECT& area : {value, date})
    if (ChangedIn(chart.Handle(), picture.dc(), area) < (area.right - area.left) * (area.bottom - area.top) / 3)
      return "the tag at " + Describe(area) + " is not on the window";
  return "";
}

// What is wrong with the K-line's cross-hair as it stands; empty when the lines, both tags, the
// titles and the data window read the bar under the vertical line, or none of them is shown.
// `former`: where the tags stood before the step.
std::string KLineFault(TTechFormView& chart, const std::vector<RECT>& former = {}) {
  const bool window = chart.Panel2 != nullptr && chart.Panel2->Visible();
  if (!chart.crossShown) {
    if (window) return "the data window stays without the cross-hair, reading " + chart.Label11->Caption();
    if (chart.crossColumn != -1) return "the titles read column " + std::to_string(chart.crossColumn) + " with no cross-hair";
    return TagFault(chart, former);
  }
  if (!window) return "the cross-hair is up without its data window";
  if (!chart.PointInPlotArea(chart.crosshair)) return "the cross-hair is up with its lines off the chart";
  const int column = chart.ColumnAt(chart.crosshair.x);
  if (!chart.IsValidColumn(column)) return "the vertical line stands on no bar (column " + std::to_string(column) + ")";
  const PackedTime time = chart.timeAxis[static_cast<std::size_t>(column)];
  const int bar = FindBarByTime(chart.bars, static_cast<int>(chart.barCount), time);
  if (bar < 0) return "the vertical line stands on a column without a bar";
  if (chart.crossColumn != column)
    return "the titles and the date tag read column " + std::to_string(chart.crossColumn) + ", the line stands on " +
           std::to_string(column);
  // A key put it on a close: it stays on the close of the bar it stands on.
  const POINT onClose = chart.KeyCrosshairPoint(column);
  if (onClose.y != chart.crosshair.y)
    return "the horizontal line at row " + std::to_string(chart.crosshair.y) + ", the close of its bar on row " +
           std::to_string(onClose.y);

  // Both lines change the pixels they cross.
  {
    EDibBitmapDc picture(*chart.backBuffer);
    const RECT& c = chart.chartRect;
    const int top = c.top + zuvo::chart::kTitleStripHeight;
    const int bottom = c.bottom - zuvo::chart::kTimeStripHeight;
    const int left = c.left + chart.BandLeft();
    const int right = c.right - chart.BandRight();
    if (ChangedOnColumn(chart.Handle(), picture.dc(), chart.crosshair.x, top, bottom) < (bottom - top) * 8 / 10)
      return "the vertical line does not show";
    if (ChangedOnRow(chart.Handle(), picture.dc(), chart.crosshair.y, left, right) < (right - left) * 6 / 10)
      return "the horizontal line does not show";
  }
  // The date tag reads that bar.
  {
    DrawnTexts drawn;
    chart.PresentChart();
    char date[32];
    if (zuvo::chart::IsIntradayPeriod(chart.attr.cycle))
      std::snprintf(date, sizeof date, "%02u-%02u", PackedMonth(time), PackedDay(time));
    else
      std::snprintf(date, sizeof date, "%u-%02u-%02u", PackedYear(time), PackedMonth(time), PackedDay(time));
    if (!drawn.Starting(date)) return std::string("the date tag does not read ") + date + ": " + Joined(drawn.texts);
  }
  if (std::string tags = TagFault(chart, former); !tags.empty()) return tags;
  // The data window and the titles read what they read when filled from that bar now.
  const auto windowTexts = [&] {
    return Captions({chart.Label11, chart.Label12, chart.Label14, chart.Label15, chart.Label16, chart.Label17,
                     chart.Label18, chart.Label19});
  };
  const std::vector<std::string> shown = windowTexts();
  chart.UpdateDataWindow();
  if (windowTexts() != shown) return "the data window reads " + Joined(shown) + ", its bar " + Joined(windowTexts());
  std::vector<COLORREF> titles;
  const auto titlePixels = [&] {
    std::vector<COLORREF> pixels;
    HDC dc = GetDC(chart.Handle());
    for (int p = 0; p < chart.paneCount; ++p) {
      const RECT& pane = chart.paneRects[p];
      for (int y = pane.top + 3; y < pane.top + zuvo::chart::kPaneTitleHeight - 1; ++y)
        for (int x = pane.left + chart.BandLeft() + 2; x < pane.right - chart.BandRight() - 1; ++x)
          if (x != chart.crosshair.x) pixels.push_back(GetPixel(dc, x, y));
    }
    ReleaseDC(chart.Handle(), dc);
    return pixels;
  };
  titles = titlePixels();
  chart.DrawPaneTitles(nullptr, true);
  const std::vector<COLORREF> fresh = titlePixels();
  int differing = 0;
  std::size_t firstAt = 0;
  for (std::size_t i = 0; i < fresh.size(); ++i)
    if (fresh[i] != titles[i] && differing++ == 0) firstAt = i;
  if (differing > 0)
    return "the titles read another bar than the one under the line (" + std::to_string(differing) + " pixels from " +
           std::to_string(firstAt) + " of " + std::to_string(fresh.size()) + ", y " + std::to_string(chart.crosshair.y) +
           ", pane 0 top " + std::to_string(chart.paneRects[0].top) + ")";
  return "";
}

// The same for the trend view. Several minutes may share the vertical line's column (a narrow
// chart): the line then stands on one of them, and the lines, both tags and every row of the data
// window read that one. The tags and lines are the last ones the view asked for (`last`).
std::string TrendFault(TDynForm& trend, const TDynForm::PointerRequest* last) {
  const bool window = trend.WatchPage != nullptr && trend.WatchPage->Visible();
  if (!trend.crosshairOn) return window ? "the data window stays without the cross-hair" : "";
  // The cross-hair left on while the pointer is away shows nothing until the pointer is back.
  const bool drawn = trend.tagLast.x != 0 || trend.tagLast.y != 0 || trend.crosshairLinesDrawn;
  if (!window) return drawn ? "the cross-hair's lines or tags are up without its data window" : "";
  if (!trend.crosshairLinesDrawn) return "the data window is up without the cross-hair's lines";
  const POINT at = trend.crosshairLinesAt;
  if (last == nullptr || last->kind != TDynForm::PointerRequest::Kind::kCrosshair || last->x != at.x ||
      last->y != at.y)
    return "the tags were drawn elsewhere than the lines cross";
  const auto texts = [&] {
    return Captions({trend.Label6, trend.Label13, trend.Label7, trend.Label8, trend.Label17, trend.Label9,
                     trend.Label10, trend.Label12});
  };
  const std::vector<std::string> shown = texts();
  // The minutes at the line's column, each with its average.
  struct Minute {
    const TrendPlotPoint* point;
    const _TickData* day;
    int index;
  };
  std::vector<Minute> minutes;
  for (int d = 0; d < trend.multiTrend.DayCount(); ++d) {
    const _TickData* day = trend.multiTrend.Day(d);
    for (int k = 0; k < day->PathCount(); ++k)
      if (day->PricePath()[k].x == at.x) minutes.push_back({&day->PricePath()[k], day, k});
  }
  // Between two minutes' columns (a wide chart) the line reads the one the pointer reads there.
  if (minutes.empty())
    if (const TrendPlotPoint* point = trend.multiTrend.PointAt(at.x))
      for (int d = 0; d < trend.multiTrend.DayCount(); ++d) {
        const _TickData* day = trend.multiTrend.Day(d);
        if (point >= day->PricePath() && point < day->PricePath() + day->PathCount())
          minutes.push_back({point, day, static_cast<int>(point - day->PricePath())});
      }
  std::string read;
  for (const Minute& minute : minutes) {
    trend.FillWatchPageMinute(minute.point);
    const std::vector<std::string> fresh = texts();
    read += Joined(fresh);
    if (fresh[0] != shown[0] || fresh[1] != shown[1]) continue;
    trend.FillWatchPageMinute(minute.point);
    if (fresh != shown) return "the data window reads " + Joined(shown) + ", its minute " + Joined(fresh);
    // The average row reads the minute's own average, not another minute's of the column.
    if (const TrendPlotPoint* average = minute.day->AveragePath()) {
      char text[64];
      std::snprintf(text, sizeof text, "%-8.*f", static_cast<int>(minute.day->Decimals()),
                    average[minute.index].price / minute.day->PriceDivisor());
      if (shown[6] != text) return "the data window's 均价 reads " + shown[6] + ", its minute's average " + text;
    }
    char tag[32];
    std::snprintf(tag, sizeof tag, "%02d/%02d %s", std::stoi(shown[0].substr(4, 2)), std::stoi(shown[0].substr(6, 2)),
                  shown[1].c_str());
    if (last->timeText != tag) return "the time tag reads " + last->timeText + ", the data window " + tag;
    return "";
  }
  if (minutes.empty() && shown[0] == "------" && last->timeText.empty()) return "";
  return "the data window reads " + Joined(shown) + ", no minute at the line's column does: " + read;
}

class CrosshairSweep : public TradingPageTest {
 protected:
  CrosshairSweep() : TradingPageTest(ZUVO_SYSTEM_INDICATOR_FILE) {}

  void Open() {
    // The settings the install ships, with every colour scheme, copied for the user as the
    // first start copies them.
    for (const std::filesystem::path& to : {install_.cfg() / "SETTING.INI", install_.user() / "SETTING.INI"})
      std::filesystem::copy_file(testsupport::SourceTop() / "dist" / "cfg" / "SETTING.INI", to,
                                 std::filesystem::copy_options::overwrite_existing);
    zuvo::platform::profile::ClearCache();
    LoadUserSettings();
    StartFrame();
    ASSERT_FALSE(HasFatalFailure());
    server_->SetManualClock(server_->Now());
    ASSERT_TRUE(MakeTradingPage());
    ASSERT_NO_FATAL_FAILURE(ConnectPushClient());
    ASSERT_NO_FATAL_FAILURE(SubscribePage());
    ASSERT_TRUE(Pump([&] { return kline_->bars[kline_->barCount - 1].close == Table(0)->quotes[kline_->attr.instrument.index].last; }))
        << "today's bar from the pushed quote";
    main_.Pump();
  }
  // Typed to the window that has the keyboard, and everything it set going handled: a command
  // may post what carries it out (a hot key posts to the cell's button, which posts to the page).
  void Key(int key, UINT modifiers = 0) {
    HWND focus = GetFocus();
    PressIn(focus != nullptr ? focus : frame_->Handle(), key, nullptr, modifiers);
    Settle();
  }
  void Settle() {
    for (int round = 0; round < 50 && zuvo::platform::ProcessPendingMessages() > 0; ++round) {
    }
    main_.Pump();
  }
  // The trend's days hold their minutes (another instrument's or an added day's are on their way
  // after a step: until then there is no minute for a key to put the cross-hair on).
  bool TrendDaysIn() const {
    const int days = trend_->multiTrend.DayCount();
    for (int d = 0; d < days; ++d)
      if (trend_->multiTrend.Day(d)->PathCount() == 0) return false;
    return days > 0;
  }
  void Push(int seconds) {
    server_->StepClock(seconds);
    Later(static_cast<std::uint32_t>(seconds) * 1000);
    server_->PushStep();
    ASSERT_TRUE(AwaitPushesHandled());
    main_.Pump();
    ASSERT_TRUE(AwaitIdle());
    main_.Pump();
  }
  bool CrossOn(TMultiViewChild* view) {
    return view == kline_ ? kline_->crossShown : trend_->crosshairOn;
  }
  // The chart clicked into, its cross-hair off, then put up by Left three times.
  void CrosshairUp(TMultiViewChild* view) {
    if (view == trend_) {
      ASSERT_TRUE(Pump([&] { return TrendDaysIn(); })) << "the trend's minutes";
    }
    ClickInto(view);
    Settle();
    if (CrossOn(view)) Key(VK_ESCAPE);
    for (int i = 0; i < 3; ++i) Key(VK_LEFT);
    ASSERT_TRUE(CrossOn(view)) << "Left puts the cross-hair up";
    // The K-line scrolled back a page, so that the keys and commands that bring the newest bars
    // back move the chart under the lines.
    if (view == kline_) Key(VK_LEFT, MK_CONTROL);
  }
  // The K-line following its newest bar, the cross-hair put up by keys two bars before it.
  void CrosshairOnNewestButTwo() {
    if (!kline_->crossShown) Key(VK_LEFT);
    ASSERT_TRUE(kline_->crossShown);
    Key(VK_END, MK_CONTROL);
    Key(VK_END);
    const int newest = kline_->crossColumn;
    for (int i = 0; i < 2; ++i) Key(VK_LEFT);
    ASSERT_EQ(kline_->crossColumn, newest - 2) << "two bars before the newest";
  }
  // The key of 窗口缩放, as the hot-key table holds it.
  static int ZoomHotKey() {
    int zoomId = 0;
    for (int id = 1; id <= kHotKeyCount && zoomId == 0; ++id)
      if (std::string(HotKeyCommandName(id)) == "窗口缩放") zoomId = id;
    int zoomKey = 0;
    for (int vk = VK_F1; vk <= VK_F12 && zoomKey == 0; ++vk)
      if (zoomId != 0 && MatchHotKey(static_cast<unsigned>(vk), KeyboardState{}) == zoomId) zoomKey = vk;
    EXPECT_NE(zoomKey, 0) << "窗口缩放 has a key";
    return zoomKey;
  }
  std::string Fault(TMultiViewChild* view) {
    return view == kline_ ? KLineFault(*kline_, formerTags_)
                          : TrendFault(*trend_, lastPointer_.has_value() ? &*lastPointer_ : nullptr);
  }
  // Where the K-line's tags stood before the step.
  std::vector<RECT> formerTags_;
  // The K-line's bars with the instrument's history (today's bar alone may come first).
  void AwaitBars() {
    ASSERT_TRUE(Pump([&] {
      const CDataAgent* series = GetAgent(kline_->barSeries);
      return kline_->barCount > 0 && kline_->loadPercent == 100 && !kline_->instrumentChangePending &&
             series != nullptr && series->historyCount > 0;
    }));
    main_.Pump();
  }

  // What the trend's pointer graphics were last asked to draw.
  std::optional<TDynForm::PointerRequest> lastPointer_;

  struct Step {
    std::string name;
    std::function<void()> act;
    std::function<void()> undo;   // after the check
  };

  // The steps both charts take.
  std::vector<Step> CommonSteps(TMultiViewChild* view, const std::filesystem::path& keySource, const std::string& handler) {
    std::vector<Step> steps;
    // The keys that put the cross-hair up, alone.
    steps.push_back({"nothing more", [] {}, {}});
    const std::vector<std::string> keys = KeysOfHandler(testsupport::SourceTop() / keySource, handler);
    EXPECT_GE(keys.size(), 6u) << "the keys of " << handler << " read from " << keySource;
    for (const std::string& name : keys) {
      // Enter takes the cell to another view (the quote list, the trend of the day).
      if (name == "VK_RETURN") continue;
      const int key = VirtualKeyNamed(name);
      if (key == 0) {
        ADD_FAILURE() << "a key the sweep cannot type: " << name;
        continue;
      }
      for (const UINT modifiers : {0u, static_cast<UINT>(MK_CONTROL)}) {
        steps.push_back({(modifiers != 0 ? "Ctrl+" : "") + name, [this, key, modifiers] { Key(key, modifiers); }, {}});
      }
    }
    const STKPTR own = view->attr.instrument;
    const STKPTR other = Instrument(0, "600300");
    steps.push_back({"another instrument",
                     [view, other] { view->ViewNotify(VN_SHOWINSTRUMENT, other, 0, 0); },
                     [view, own] { view->ViewNotify(VN_SHOWINSTRUMENT, own, 0, 0); }});
    steps.push_back({"a push a minute on", [this] { Push(60); }, {}});
    steps.push_back({"the pointer leaving the chart", [this, view] {
                       const int x = view->ClientWidth() / 2;
                       const int y = view->ClientHeight() / 2;
                       zuvo::platform::SimulateMouse(view->Handle(), WM_MOUSEMOVE, x, y, 0);
                       zuvo::platform::SimulateMouse(view->Handle(), WM_MOUSEMOVE, x + 2, y + 1, 0);
                       main_.Pump();
                       POINT away{report_->ClientWidth() / 2, report_->ClientHeight() / 2};
                       ClientToScreen(report_->Handle(), &away);
                       SetCursorPos(away.x, away.y);
                       zuvo::platform::SimulateMouse(report_->Handle(), WM_MOUSEMOVE, report_->ClientWidth() / 2,
                                                     report_->ClientHeight() / 2, 0);
                       main_.Pump();
                     }, {}});
    steps.push_back({"a click into another cell", [this] { ClickInto(report_); }, {}});
    // The hot key of 窗口缩放: the cell maximised, then back.
    const int zoomKey = ZoomHotKey();
    if (zoomKey != 0) {
      steps.push_back({"the cell maximised", [this, zoomKey] { Key(zoomKey); }, [this, zoomKey] { Key(zoomKey); }});
      steps.push_back({"the cell maximised and back", [this, zoomKey] {
                         Key(zoomKey);
                         Key(zoomKey);
                       }, {}});
    }
    // The cell's own □ button (its command strip's icon), clicked as the trader clicks it: the
    // pointer goes over it from the chart, then presses. Once maximised, then back by it again.
    const auto clickCellButton = [this, view] {
      ASSERT_NE(view->cmdBox, nullptr);
      ASSERT_NE(view->cmdBox->handle, nullptr);
      const int x = TMVCmdBox::kIconPitch / 2;
      const int y = TMVCmdBox::kHeight / 2;
      POINT screen{x, y};
      ClientToScreen(view->cmdBox->handle, &screen);
      SetCursorPos(screen.x, screen.y);
      zuvo::platform::SimulateMouse(view->cmdBox->handle, WM_MOUSEMOVE, x, y, 0);
      main_.Pump();
      Click(view->cmdBox->handle, x, y);
      main_.Pump();
    };
    steps.push_back({"the cell's □ clicked", [this, view, clickCellButton] {
                       ASSERT_FALSE(view->zoomed);
                       clickCellButton();
                       ASSERT_TRUE(view->zoomed) << "□ maximised the cell";
                     },
                     [this, view, clickCellButton] {
                       clickCellButton();
                       ASSERT_FALSE(view->zoomed);
                     }});
    steps.push_back({"the cell's □ clicked and back", [this, view, clickCellButton] {
                       clickCellButton();
                       ASSERT_TRUE(view->zoomed);
                       clickCellButton();
                       ASSERT_FALSE(view->zoomed) << "the button restored the cell";
                     }, {}});
    steps.push_back({"the page resized", [this] {
                       frame_->PageWindow()->SetBounds(0, 0, 900, 720);
                       frame_->PageWindow()->LayoutPage();
                       main_.Pump();
                     },
                     [this] {
                       frame_->PageWindow()->SetBounds(0, 0, 1000, 800);
                       frame_->PageWindow()->LayoutPage();
                       main_.Pump();
                     }});
    // Every scheme of 显示风格, as the menu offers them.
    EXPECT_NE(frame_->N68, nullptr);
    const int schemes = frame_->N68 != nullptr ? frame_->N68->Count() : 0;
    EXPECT_EQ(schemes, ShippedSchemeCount()) << "显示风格 offers every scheme of the shipped settings";
    for (int i = 0; i < schemes; ++i) {
      TMenuItem* item = frame_->N68->Items(i);
      steps.push_back({"显示风格 " + item->Caption(), [this, item] {
                         item->Click();
                         main_.Pump();
                       }, {}});
    }
    if (schemes > 0) {
      TMenuItem* first = frame_->N68->Items(0);
      steps.push_back({"显示风格 back to " + first->Caption(), [this, first] {
                         first->Click();
                         main_.Pump();
                       }, {}});
    }
    return steps;
  }

  void Sweep(TMultiViewChild* view, std::vector<Step> steps) {
    if (view == trend_) trend_->pointerProbe = [this](const TDynForm::PointerRequest& request) { lastPointer_ = request; };
    for (const Step& step : steps) {
      SCOPED_TRACE(step.name);
      ASSERT_NO_FATAL_FAILURE(CrosshairUp(view));
      formerTags_ = {kline_->valueLabelRect, kline_->timeLabelRect};
      step.act();
      Settle();
      // Another instrument's bars come after the step: the cross-hair shows nothing until they
      // are here, then stands on the bar under its line.
      if (view == kline_) {
        ASSERT_TRUE(Pump([&] { return kline_->barCount > 0 && kline_->loadPercent == 100; }));
        main_.Pump();
      }
      const std::string fault = Fault(view);
      if (!fault.empty()) {
        ADD_FAILURE() << step.name << ": " << fault;
      }
      if (step.undo) step.undo();
      if (view == kline_) {
        ASSERT_TRUE(Pump([&] { return kline_->barCount > 0 && kline_->loadPercent == 100; }));
      }
    }
  }
};

TEST_F(CrosshairSweep, TheKLinesCrosshairReadsOneBarOrNoneAfterEveryKeyCommandAndEvent) {
  ASSERT_NO_FATAL_FAILURE(Open());
  std::vector<Step> steps = CommonSteps(kline_, "src/chart/TechfmKeys.cpp", "TTechFormView::FormKeyDown");
  // Every period of the chart's own period menu, then back to days.
  for (int tag = 1; tag <= zuvo::chart::kPeriodCount; ++tag) {
    TMenuItem* item = kline_->periodItems[tag];
    if (item == nullptr || tag == zuvo::chart::kAnyMinutesPeriod || tag == zuvo::chart::kAnyDaysPeriod) continue;
    steps.push_back({"period " + item->Caption(), [this, item] {
                       item->Click();
                       ASSERT_TRUE(Pump([&] { return kline_->barCount > 0 && kline_->loadPercent == 100; }));
                       main_.Pump();
                     },
                     [this] {
                       kline_->ChangePeriod(zuvo::chart::kDailyPeriod);
                       ASSERT_TRUE(Pump([&] { return kline_->barCount > 0 && kline_->loadPercent == 100; }));
                     }});
  }
  // A push that starts a new bar with the cross-hair up on an earlier one: a minute on in 1分钟
  // bars, the chart following its newest bar.
  steps.push_back({"a push starting a new 1分钟 bar", [this] {
                     kline_->periodItems[1]->Click();
                     ASSERT_TRUE(Pump([&] { return kline_->barCount > 0 && kline_->loadPercent == 100; }));
                     main_.Pump();
                     ASSERT_NO_FATAL_FAILURE(CrosshairOnNewestButTwo());
                     const std::size_t bars = kline_->barCount;
                     ASSERT_NO_FATAL_FAILURE(Push(60));
                     ASSERT_TRUE(Pump([&] { return kline_->barCount > bars; })) << "a new minute's bar";
                     main_.Pump();
                   },
                   [this] {
                     kline_->ChangePeriod(zuvo::chart::kDailyPeriod);
                     ASSERT_TRUE(Pump([&] { return kline_->barCount > 0 && kline_->loadPercent == 100; }));
                   }});
  Sweep(kline_, steps);
}

TEST_F(CrosshairSweep, TheTrendsCrosshairReadsOneMinuteOrNoneAfterEveryKeyCommandAndEvent) {
  ASSERT_NO_FATAL_FAILURE(Open());
  std::vector<Step> steps = CommonSteps(trend_, "src/trend/DynformKeys.cpp", "TDynForm::FormKeyDown");
  Sweep(trend_, steps);
}

// Another instrument with the K-line's cross-hair up, from its newest bar and from a bar in the
// middle of the plot: by PgDn, PgUp, PgDn twice, a code typed into the keyboard wizard, PgDn
// through the rows of a list the quote list handed over, and another row of that list entered
// there. Where the cross-hair stays up it stands on the bar of the date it stood on (the nearest
// earlier one the instrument has; the newest bar when it stood on the newest), and the lines,
// both tags, the titles and the data window read that bar; where the chart lost the keys it is
// off, none of them left.
TEST_F(CrosshairSweep, TheKLinesCrosshairKeepsItsDateOnAnotherInstrument) {
  ASSERT_NO_FATAL_FAILURE(Open());
  const STKPTR own = kline_->attr.instrument;
  const int ownBlock = static_cast<int>(kline_->attr.currentBlock);
  // The K-line follows the quote list's rows (同步); Enter on a row hands it the list.
  kline_->linkFlag = true;
  const auto listHandedOver = [this] {
    ClickInto(report_);
    Key(VK_DOWN);
    Key(VK_RETURN);
    AwaitBars();
  };
  struct Change {
    std::string name;
    std::function<void()> prepare;   // before the cross-hair goes up
    std::function<void()> act;
    bool keysKept;                   // the chart keeps the keys, and so its cross-hair
  };
  const std::vector<Change> changes = {
      {"PgDn", [] {}, [this] { Key(VK_NEXT); }, true},
      {"PgUp", [] {}, [this] { Key(VK_PRIOR); }, true},
      {"PgDn, PgDn", [] {}, [this] {
         Key(VK_NEXT);
         Key(VK_NEXT);
       }, true},
      {"a code typed into the keyboard wizard", [] {}, [this] {
         TypeIn(frame_->Handle(), "600300");
         Press(VK_RETURN, "\r");
         main_.Pump();
         EXPECT_EQ(queued_->ran.size(), 1u) << "the keyboard wizard ran";
         queued_->ran.clear();
       }, true},
      {"PgDn to the next row of the list handed over", listHandedOver, [this] { Key(VK_NEXT); }, true},
      {"another row of the list entered", listHandedOver, [this] {
         ClickInto(report_);
         Key(VK_DOWN);
         Key(VK_DOWN);
         Key(VK_RETURN);
       }, false},
  };
  for (const bool middle : {false, true}) {
    for (const Change& change : changes) {
      SCOPED_TRACE(change.name + (middle ? ", from a bar in the middle" : ", from the newest bar"));
      queued_->ran.clear();
      change.prepare();
      ClickInto(kline_);
      if (kline_->crossShown) Key(VK_ESCAPE);
      ASSERT_EQ(kline_->firstVisible, -1) << "the chart follows its newest bar";
      // Left puts the cross-hair up on the newest bar (Right back to it when the pointer, left on
      // that bar's centre, made Left step on from there).
      Key(VK_LEFT);
      ASSERT_TRUE(kline_->crossShown);
      const int newest = static_cast<int>(kline_->timeAxis.size()) - 1;
      if (kline_->crossColumn < newest) Key(VK_RIGHT);
      ASSERT_EQ(kline_->crossColumn, newest) << "on the newest bar";
      if (middle)
        for (int i = static_cast<int>(kline_->VisibleBarCount()) / 2; i > 0; --i) Key(VK_LEFT);
      ASSERT_EQ(KLineFault(*kline_), "");
      const STKPTR before = kline_->attr.instrument;
      const PackedTime date = kline_->timeAxis[static_cast<std::size_t>(kline_->crossColumn)];
      formerTags_ = {kline_->valueLabelRect, kline_->timeLabelRect};

      change.act();
      ASSERT_NO_FATAL_FAILURE(AwaitBars());
      EXPECT_FALSE(kline_->attr.instrument == before) << "another instrument";
      const std::string fault = KLineFault(*kline_, formerTags_);
      EXPECT_EQ(fault, "");
      EXPECT_EQ(kline_->crossShown, change.keysKept);
      if (kline_->crossShown && fault.empty()) {
        const std::vector<PackedTime>& axis = kline_->timeAxis;
        int expected = static_cast<int>(axis.size()) - 1;
        if (middle) {
          const auto after = std::upper_bound(axis.begin(), axis.end(), date);
          expected = after == axis.begin() ? 0 : static_cast<int>(after - axis.begin()) - 1;
        }
        const auto dateOf = [](PackedTime time) {
          char text[32];
          std::snprintf(text, sizeof text, "%u-%02u-%02u %02u:%02u", PackedYear(time), PackedMonth(time), PackedDay(time),
                        PackedHour(time), PackedMinute(time));
          return std::string(text);
        };
        const int column = kline_->crossColumn;
        EXPECT_EQ(column, expected) << "the cross-hair stands on "
                                    << (column >= 0 ? dateOf(axis[static_cast<std::size_t>(column)]) : "nothing")
                                    << ", it stood on " << dateOf(date) << "; " << axis.size() << " bars";
      }
      // Back to the chart's own instrument, without a list.
      ClickInto(kline_);
      if (kline_->crossShown) Key(VK_ESCAPE);
      kline_->ViewNotify(VN_SHOWINSTRUMENT, own, ownBlock, 0);
      ASSERT_NO_FATAL_FAILURE(AwaitBars());
    }
  }
}

// The cross-hair put up on another instrument's bar of today while its history is still on its
// way (the server holds the download back): once the history is in front of it, the cross-hair
// still stands on today's bar, and the lines, both tags, the titles and the data window read it.
TEST_F(CrosshairSweep, TheKLinesCrosshairPutUpBeforeTheHistoryCameStaysOnItsBar) {
  ASSERT_NO_FATAL_FAILURE(Open());
  On("late=12");
  ClickInto(kline_);
  if (kline_->crossShown) Key(VK_ESCAPE);
  const STKPTR before = kline_->attr.instrument;
  Key(VK_NEXT);
  ASSERT_TRUE(Pump([&] { return kline_->barCount > 0 && !kline_->instrumentChangePending; }));
  main_.Pump();
  ASSERT_FALSE(kline_->attr.instrument == before) << "another instrument";
  ASSERT_EQ(GetAgent(kline_->barSeries)->historyCount, 0) << "its history held back";
  Key(VK_LEFT);
  ASSERT_TRUE(kline_->crossShown);
  ASSERT_EQ(kline_->crossColumn, static_cast<int>(kline_->timeAxis.size()) - 1) << "on today's bar";
  const PackedTime today = kline_->timeAxis.back();
  formerTags_ = {kline_->valueLabelRect, kline_->timeLabelRect};

  server_->ReleaseHeld();
  ASSERT_NO_FATAL_FAILURE(AwaitBars());
  ASSERT_GT(kline_->timeAxis.size(), 1u) << "the history came";
  EXPECT_EQ(KLineFault(*kline_, formerTags_), "");
  ASSERT_TRUE(kline_->crossShown);
  EXPECT_EQ(kline_->crossColumn, static_cast<int>(kline_->timeAxis.size()) - 1) << "on the newest bar";
  EXPECT_EQ(kline_->timeAxis[static_cast<std::size_t>(std::max(kline_->crossColumn, 0))], today);
}

// The maximised flash chart with the pointer right of its last trade: the cross-hair stands on
// that trade, and its lines, its time tag and the data window read it, as the K-line's stands on
// its newest bar past it.
TEST_F(CrosshairSweep, TheFlashChartReadsItsLastTradeRightOfIt) {
  ASSERT_NO_FATAL_FAILURE(Open());
  trend_->pointerProbe = [this](const TDynForm::PointerRequest& request) { lastPointer_ = request; };
  ClickInto(trend_);
  // The view menu's 闪电图, the cell maximised by its hot key.
  trend_->N16Click(nullptr);
  main_.Pump();
  ASSERT_NE(trend_->attr.modeFlags & kChartModeFlash, 0u) << "the flash chart shows";
  Key(ZoomHotKey());
  ASSERT_TRUE(trend_->zoomed);
  ASSERT_TRUE(Pump([&] { return trend_->flash.VisibleCount() > 1 && trend_->flash.PricePath() != nullptr; }));
  main_.Pump();
  Key(VK_HOME);
  ASSERT_TRUE(trend_->crosshairOn) << "Home brings up the cross-hair";

  const RECT plot = trend_->flash.PlotRect();
  const int lastX = trend_->flash.PricePath()[trend_->flash.VisibleCount() - 1].x;
  const int index = trend_->flash.EndVisible() - 1;
  const TradeRecord* last = trend_->flash.Trades() + index;
  ASSERT_LT(lastX + 4, plot.right) << "room right of the last trade";
  const auto texts = [&] {
    return Captions({trend_->Label6, trend_->Label13, trend_->Label7, trend_->Label8, trend_->Label17, trend_->Label9,
                     trend_->Label10});
  };
  for (const int x : {lastX + 1, (lastX + plot.right) / 2, plot.right - 2}) {
    SCOPED_TRACE("x " + std::to_string(x) + ", the last trade at " + std::to_string(lastX));
    const int y = (plot.top + trend_->flash.VolumePlotRect().top) / 2;
    POINT screen{x, y};
    ClientToScreen(trend_->Handle(), &screen);
    SetCursorPos(screen.x, screen.y);
    zuvo::platform::SimulateMouse(trend_->Handle(), WM_MOUSEMOVE, x, y, 0);
    main_.Pump();
    ASSERT_TRUE(trend_->crosshairOn);
    ASSERT_TRUE(trend_->WatchPage->Visible()) << "the data window is up with the cross-hair";
    const std::vector<std::string> shown = texts();
    trend_->FillWatchPageTrade(last, index);
    EXPECT_EQ(Joined(shown), Joined(texts())) << "the data window reads the last trade";
    ASSERT_TRUE(lastPointer_.has_value());
    EXPECT_EQ(lastPointer_->kind, TDynForm::PointerRequest::Kind::kCrosshair);
    EXPECT_EQ(lastPointer_->x, lastX) << "the vertical line stands on the last trade";
    const std::vector<std::string> fresh = texts();
    if (fresh[0].size() == 8) {
      char tag[32];
      std::snprintf(tag, sizeof tag, "%s/%s %s", fresh[0].substr(4, 2).c_str(), fresh[0].substr(6, 2).c_str(),
                    fresh[1].c_str());
      EXPECT_EQ(lastPointer_->timeText, tag) << "the time tag reads the trade the data window reads";
    }
  }
}

// In every scheme the cross-hair's lines change the pixels they cross, in the trend too: its
// vertical line's column differs from the picture without the cross-hair.
TEST_F(CrosshairSweep, TheLinesShowInEveryScheme) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_NE(frame_->N68, nullptr);
  ASSERT_EQ(frame_->N68->Count(), ShippedSchemeCount());
  for (int i = 0; i < frame_->N68->Count(); ++i) {
    TMenuItem* item = frame_->N68->Items(i);
    SCOPED_TRACE(item->Caption());
    item->Click();
    main_.Pump();
    for (TMultiViewChild* view : {static_cast<TMultiViewChild*>(kline_), static_cast<TMultiViewChild*>(trend_)}) {
      SCOPED_TRACE(view == kline_ ? "K-line" : "trend");
      ASSERT_NO_FATAL_FAILURE(CrosshairUp(view));
      const int x = view == kline_ ? kline_->crosshair.x : trend_->crosshairX;
      const RECT plot = view == kline_ ? kline_->PlotRect(0) : trend_->multiTrend.PlotRect();
      std::vector<COLORREF> on;
      HDC dc = GetDC(view->Handle());
      for (int y = plot.top + 20; y < plot.bottom - 2; ++y) on.push_back(GetPixel(dc, x, y));
      ReleaseDC(view->Handle(), dc);
      Key(VK_ESCAPE);
      ASSERT_FALSE(CrossOn(view));
      dc = GetDC(view->Handle());
      int changed = 0;
      for (int y = plot.top + 20; y < plot.bottom - 2; ++y)
        changed += GetPixel(dc, x, y) != on[static_cast<std::size_t>(y - plot.top - 20)] ? 1 : 0;
      ReleaseDC(view->Handle(), dc);
      EXPECT_GT(changed, static_cast<int>(on.size()) * 8 / 10) << "the vertical line changes the column it crosses";
    }
  }
  frame_->N68->Items(0)->Click();
  main_.Pump();
}

}  // namespace
