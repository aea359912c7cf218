// The K-line chart's settings and tables, its construction from the cell's records, the column
// arithmetic and the drawn-line bookkeeping.
#include "chart/Techfm.h"

#include "chart/ChartShared.h"
#include "chart/Drawline.h"
#include "chart/LineFiles.h"
#include "core/GuardedAlloc.h"
#include "data/DataAgent.h"
#include "data/MarketData.h"
#include "data/StkPtr.h"
#include "data/UtilData.h"
#include "dialogs/Quoteoption.h"
#include "formula/IndexManager.h"
#include "formula/IndexModel.h"
#include "platform/kernel/Profile.h"
#include "platform/windows/WinUser.h"
#include "shell/ShellHost.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace zuvo::chart {

// ---- Tables ---------------------------------------------------------------------------------

const ZoomStep kZoomTable[kZoomLevelCount] = {
    {0.5, 0},         {0.533333333, 0}, {0.571428571, 0}, {0.61538461, 0}, {0.666666667, 0}, {0.727272727, 0},
    {0.8, 0},         {0.888888889, 0}, {1, 0},           {1.142857, 0},   {1.333333333, 0}, {1.5, 0.1},
    {1.5, 0.5},       {2.166666667, 0.5}, {2.4, 0.8},     {3, 1},          {5, 1},           {5.5, 1.5},
    {6, 2},           {7, 2},           {9, 2},           {11, 2},         {13, 2},          {15, 2},
    {17, 3},          {19, 3},          {21, 3},          {23, 3},         {25, 3},
};

const ZoomStep& ZoomOf(int level) { return kZoomTable[std::clamp(level, 0, kMaxZoomLevel)]; }

void AssignPaneColours(CZvIndex* head) {
  int colour = kFirstLineColour;
  for (CZvIndex* index = head; index != nullptr; index = index->next) colour = index->AssignLineColours(colour);
}

bool SameNameIgnoringCase(const char* a, const char* b) {
  for (; *a != 0 && *b != 0; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return *a == *b;
}

namespace {

constexpr double kRatios[kMaxPanes][kMaxPanes] = {
    {1.0},
    {0.7, 0.3},
    {0.6, 0.16, 0.24},
    {0.52, 0.16, 0.16, 0.16},
    {0.44, 0.14, 0.14, 0.14, 0.14},
    {0.4, 0.12, 0.12, 0.12, 0.12, 0.12},
};

constexpr PeriodItemNames kPeriodItems[kPeriodCount] = {
    {1, "N16", "N28", "Cycle6"},           {2, "N31", "N31", "Cycle7"},
    {3, "N22", "N29", "Cycle12"},          {4, "N51", "MenuItem122", "Cycle8"},
    {5, "N151", "MenuItem123", "Cycle9"},  {6, "N301", "MenuItem124", "Cycle10"},
    {7, "N601", "MenuItem125", "Cycle11"}, {8, "N12", "MenuItem119", "Cycle1"},
    {9, "N13", "MenuItem120", "Cycle2"},   {10, "N14", "MenuItem121", "Cycle3"},
    {11, "N17", "N23", "Cycle4"},          {12, "N21", "N27", "Cycle5"},
    {13, "N1201", "N1201", "Cycle13"},     {14, "N2401", "N241", "Cycle14"},
};

using zuvo::chart::kDataWindowWidth;

std::string SettingsPath() { return std::string(UserDir) + "SETTING.INI"; }

using zuvo::chart::IsGbkLead;

bool IsEndMarker(const STKPTR& slot) { return slot.market == 255; }

}  // namespace

const double* DefaultPaneRatios(int paneCount) { return kRatios[std::clamp(paneCount, 1, kMaxPanes) - 1]; }

KLineSettings& KLineChartSettings() {
  static KLineSettings settings;
  return settings;
}

void ReadKLineSettings(bool force) {
  KLineSettings& settings = KLineChartSettings();
  if (!force && settings.klineMode != -1) return;
  const std::string path = SettingsPath();
  const auto read = [&path](const char* key, int fallback) {
    return static_cast<int>(GetPrivateProfileIntA("PARAMETER", key, fallback, path.c_str()));
  };
  settings.reverseSub = read("ReverseSub", 1) != 0;
  settings.klineMode = read("KLineMode", TQuoteOptionDlg::kDefaultKLineMode) == 1 ? 1 : 0;
  settings.maOnK = read("MaOnK", 1) != 0;
  settings.antiAlias = read("AntiAlias", TQuoteOptionDlg::kDefaultAntiAlias) != 0;
}

// The options dialog shows the charts' own defaults.
static_assert(kKLineDefaultZoom == TQuoteOptionDlg::kDefaultZoomLevel);

int ReadZoomLevelSetting() {
  const std::string path = SettingsPath();
  const int level = static_cast<int>(GetPrivateProfileIntA("PARAMETER", "ZoomLevel", kKLineDefaultZoom, path.c_str()));
  return level >= 0 && level <= kMaxZoomLevel ? level : kKLineDefaultZoom;
}

int SanitizePeriod(int tag) { return tag >= 1 && tag <= kPeriodCount ? tag : kDailyPeriod; }

int SanitizeN(int n) { return n >= 1 ? n : 1; }

int BarFileKindOfPeriod(int tag, int n) {
  switch (SanitizePeriod(tag)) {
    case 1:
    case 2: return 1;
    case 3:
      if (n > 0 && n % 60 == 0) return 7;
      if (n > 0 && n % 5 == 0) return 4;
      return 1;
    case 4:
    case 5:
    case 6: return 4;
    case 7:
    case 13:
    case 14: return 7;
    default: return 8;
  }
}

bool IsIntradayPeriod(int tag) { return (tag >= 1 && tag <= 7) || tag == 13 || tag == 14; }

const PeriodItemNames* PeriodItemsOf(int tag) {
  return tag >= 1 && tag <= kPeriodCount ? &kPeriodItems[tag - 1] : nullptr;
}

std::uint32_t LowerBoundTime(const std::uint32_t* times, std::uint32_t n, std::uint32_t t) {
  if (times == nullptr || n == 0) return 0;
  std::uint32_t low = 0;
  std::uint32_t high = n;
  while (low < high) {
    const std::uint32_t mid = low + (high - low) / 2;
    if (times[mid] < t)
      low = mid + 1;
    else
      high = mid;
  }
  return low;
}

std::uint32_t FirstVisibleColumn(int stored, int plotWidth, int zoomLevel, std::uint32_t columns) {
  if (stored != -1) return static_cast<std::uint32_t>(std::max(stored, 0));
  const ZoomStep& step = ZoomOf(zoomLevel);
  const double n = std::trunc(plotWidth * kFollowFill / (step.width + step.gap));
  if (n <= 0) return n < 0 ? 0 : columns;   // a negative width fits nothing and shows from the start
  return static_cast<std::uint32_t>(n) < columns ? columns - static_cast<std::uint32_t>(n) : 0;
}

std::uint32_t VisibleColumnCount(int stored, int plotWidth, int zoomLevel, std::uint32_t columns) {
  const std::uint32_t first = FirstVisibleColumn(stored, plotWidth, zoomLevel, columns);
  const ZoomStep& step = ZoomOf(zoomLevel);
  const double m = std::max(0.0, std::trunc(plotWidth / (step.width + step.gap)));
  if (first >= columns) return 0;
  const double left = static_cast<double>(columns - first);
  return static_cast<std::uint32_t>(first + m > columns ? left : m);
}

void CopyPaneName(char (&target)[kPaneNameSize], const char* source, std::size_t sourceSize) {
  std::memset(target, 0, sizeof target);
  if (source == nullptr) return;
  const std::size_t limit = std::min<std::size_t>(sourceSize, kPaneNameSize - 1);
  std::size_t i = 0;
  while (i < limit && source[i] != 0) {
    if (IsGbkLead(static_cast<unsigned char>(source[i]))) {
      if (i + 1 >= limit || source[i + 1] == 0) break;   // half a character: stop before it
      target[i] = source[i];
      target[i + 1] = source[i + 1];
      i += 2;
    } else {
      target[i] = source[i];
      ++i;
    }
  }
}

// ---- Indicator views ------------------------------------------------------------------------

const char* PaneIndicatorView::Name() const { return index != nullptr ? index->name : ""; }
int PaneIndicatorView::ParamCount() const {
  return index != nullptr && index->params != nullptr ? static_cast<int>(std::min<std::uint32_t>(index->paramCount, kMaxIndexParams)) : 0;
}
const std::uint8_t* PaneIndicatorView::GetParam(int i) const {
  if (i < 0 || i >= ParamCount()) return nullptr;
  return reinterpret_cast<const std::uint8_t*>(&index->params[i].value);
}
int PaneIndicatorView::RefLineCount() const {
  return index != nullptr && index->refLines != nullptr
             ? static_cast<int>(std::min<std::uint32_t>(index->refLineCount, kMaxIndexRefLines))
             : 0;
}
const std::uint8_t* PaneIndicatorView::GetRefLine(int i) const {
  if (i < 0 || i >= RefLineCount()) return nullptr;
  return reinterpret_cast<const std::uint8_t*>(&index->refLines[i]);
}

// ---- Construction ---------------------------------------------------------------------------

TTechFormView::TTechFormView(TMultiViewMain* owner, const VIEW_ATTR_12* source, MVCDATA_12* data,
                             EArray<VIEW_ATTR_12>* history, PageNode* node)
    : DrawView<TTechForm>(VIEW_KLINE, owner, source, data, history, node) {
  BuildKLineMenu();
  BuildLineMenu();
  BuildDataWindow();
  BuildBarTable();
  FormCreate(this);

  // Back buffer none yet; the cursors of the chart's pointer shapes.
  backBuffer = nullptr;
  cursorNumber = 0;
  HINSTANCE own = GetModuleHandleA(nullptr);
  cursors[0] = LoadCursorA(nullptr, IDC_ARROW);
  cursors[1] = LoadCursorA(own, "IDC_CROSS");
  cursors[2] = LoadCursorA(own, "IDC_HAND");
  cursors[3] = LoadCursorA(own, "IDC_HAND2");
  cursors[4] = LoadCursorA(nullptr, IDC_SIZENS);
  cursors[5] = LoadCursorA(own, "IDC_RUBBER");
  cursors[6] = LoadCursorA(own, "IDC_DRAG");
  cursors[7] = LoadCursorA(nullptr, IDC_SIZEWE);

  zoomLevel = ReadZoomLevelSetting();
  ReadKLineSettings(false);
  firstVisible = -1;

  // The period and its N come from the attributes; the rest of the chart assumes them sound.
  attr.cycle = static_cast<std::uint8_t>(SanitizePeriod(attr.cycle));
  attr.topRowOrN = SanitizeN(attr.topRowOrN);

  ReadPanes(data);
  if (KLineChartSettings().maOnK && panes[0] != nullptr && SameNameIgnoringCase(attr.paneIndicators[0], "K"))
    AttachIndicator("MA", 0);
  RestoreOverlays(data);

  barSeries = -1;
  bars = nullptr;
  barCapacity = 0;
  barCount = 0;
  crossColumn = -1;
  axisBandWidth = kDataWindowWidth + 1;
  hoverPoint = POINT{-1, -1};
  tipPoint = POINT{-1, -1};
  loadPercent = 100;
  lineHost = ChartLineHost{};

  SetPaneRatios(data);
  RestoreBarTableMode();
  ViewApplyColors();
  ViewUpdateHotKeys();
}

void TTechFormView::ReadPanes(const MVCDATA_12* data) {
  // The page record's panes when it has any, else the attributes' (a new cell's defaults).
  int count = 1;
  const char (*names)[16] = attr.paneIndicators;
  char stored[kMaxPanes][kPaneNameSize] = {};
  if (data != nullptr) {
    count = data->klinePaneCount >= 1 ? static_cast<int>(std::min<std::uint32_t>(data->klinePaneCount, kMaxPanes)) : 1;
    names = data->paneIndicators;
  } else {
    count = attr.paneCount >= 1 ? static_cast<int>(std::min<std::uint32_t>(attr.paneCount, kMaxPanes)) : 1;
  }
  for (int i = 0; i < kMaxPanes; ++i) CopyPaneName(stored[i], names[i]);
  paneCount = count;
  attr.paneCount = static_cast<std::uint32_t>(count);
  for (int i = 0; i < kMaxPanes; ++i) std::memcpy(attr.paneIndicators[i], stored[i], kPaneNameSize);
  selectedSubPane = paneCount - 1;

  CZvIndexManager* manager = IndexManager();
  const int slot = attr.cycle;
  for (int i = 0; i < paneCount; ++i) {
    auto* pane = new (std::nothrow) CZvIndex();
    panes[i] = pane;
    if (pane == nullptr) continue;
    int copied = manager != nullptr ? manager->CopyIndexByName(attr.paneIndicators[i], pane) : 0;
    if (copied == 0) {
      CopyPaneName(attr.paneIndicators[i], i == 0 ? "K" : "VOL");
      copied = manager != nullptr ? manager->CopyIndexByName(attr.paneIndicators[i], pane) : 0;
    }
    if (copied != 0) pane->LoadParams(slot);
    if (i == 0) {
      pane->refLineCount = 0;
      // The chain comes back with overlays and arbitrage too: they only hide it, and it shows
      // again when they end.
      if (data != nullptr) {
        CZvIndex* tail = pane;
        for (int k = 0; k < kMaxOverIndicators && data->overIndicators[k][0] != 0; ++k) {
          char name[kPaneNameSize];
          CopyPaneName(name, data->overIndicators[k]);
          auto* chained = new (std::nothrow) CZvIndex();
          if (chained == nullptr) continue;
          if (manager == nullptr || manager->CopyIndexByName(name, chained) == 0) {
            delete chained;
            continue;
          }
          chained->LoadParams(slot);
          while (tail->next != nullptr) tail = tail->next;
          tail->next = chained;
          tail = chained;
        }
      }
    }
    AssignPaneColours(pane);
  }
}

void TTechFormView::RestoreOverlays(const MVCDATA_12* data) {
  if (data == nullptr || IsEndMarker(data->overlays[0])) return;
  if (data->arbitrage != 0) {
    const STKPTR partner = StkPtrFromRecord(&data->overlays[0]);
    if (GetInstrumentRecord(partner) != nullptr) {
      StartArbitrage(partner, std::clamp(data->arbitrageParam, 0, 3), data->overlayByte, false);
      overlaySet = true;
      return;
    }
  }
  // Instruments that no longer exist are dropped.
  for (int k = 0; k < kMaxOverlays && !IsEndMarker(data->overlays[k]); ++k) {
    const STKPTR instrument = StkPtrFromRecord(&data->overlays[k]);
    if (GetInstrumentRecord(instrument) != nullptr) AddOverlay(instrument, data->overlayByte != 0, false);
  }
  overlayRelativeAxis = data->overlayByte != 0;
  overlaySet = overlayList != nullptr;
}

void TTechFormView::SetPaneRatios(const MVCDATA_12* data) {
  std::fill(std::begin(paneRatios), std::end(paneRatios), 0.0);
  const double* defaults = DefaultPaneRatios(paneCount);
  bool stored = data != nullptr && paneCount >= 2;
  double sum = 0;
  if (stored) {
    // Stored ratios count only when each is positive and finite and they leave room for the last.
    for (int k = 0; k < paneCount - 1 && stored; ++k) {
      const double r = data->paneRatios[k];
      stored = std::isfinite(r) && r > 0;
      sum += r;
    }
    stored = stored && sum < 1.0;
  }
  sum = 0;
  for (int k = 0; k < paneCount - 1; ++k) {
    paneRatios[k] = stored ? static_cast<double>(data->paneRatios[k]) : defaults[k];
    sum += paneRatios[k];
  }
  paneRatios[paneCount - 1] = paneCount == 1 ? 1.0 : 1.0 - sum;
  TMenuItem* counts[kMaxPanes] = {N7, N8, N9, N10, N18, N19};
  for (int i = 0; i < kMaxPanes; ++i)
    if (counts[i] != nullptr) counts[i]->SetChecked(i == paneCount - 1);
}

void TTechFormView::BuildKLineMenu() {
  auto item = [this](TMenuItem* parent, const char* name, const char* caption) {
    auto* made = new TMenuItem(this);
    made->SetName(name);
    made->SetCaption(caption);
    if (parent != nullptr) parent->Add(made);
    return made;
  };
  auto radio = [](TMenuItem* made, int tag, int group) {
    made->SetTag(tag);
    made->SetRadioItem(true);
    made->SetGroupIndex(group);
  };
  TMenuItem* root = PopupMenu1->Items();
  // Items of the chart's own go where they belong among the base's: `before` keeps its place
  // after them.
  auto insertBefore = [root](TMenuItem* before, TMenuItem* made) { root->Insert(root->IndexOf(before), made); };

  N18 = item(N6, "N18", "五图组合(&5)");
  N19 = item(N6, "N19", "六图组合(&6)");
  int paneTag = 1;
  for (TMenuItem* count : {N7, N8, N9, N10, N18, N19}) {
    radio(count, paneTag++, 1);
    count->OnClick = [this](TObject* sender) { N7Click(sender); };
  }

  // The chart shows neither itself nor the price distribution among its other views, and
  // prints.
  Keckfm->SetVisible(false);
  Barfm->SetVisible(false);
  prt->SetVisible(true);

  N29 = item(nullptr, "N29", "商品叠加      Ctrl+O");
  D1 = item(nullptr, "D1", "叠加坐标(&D)");
  R1 = item(D1, "R1", "相对坐标(&R)");
  R2 = item(D1, "R2", "绝对坐标(&A)");
  radio(R1, 0, 5);
  radio(R2, 1, 5);
  D1->SetVisible(false);
  N20 = item(nullptr, "N20", "套利分析      Ctrl+A");
  NLine = item(nullptr, "NLine", "画线工具      Alt+F12");
  for (TMenuItem* made : {N29, D1, N20, NLine}) insertBefore(N2, made);

  // 技术分析: the axis kind, axis reversal, the selected indicator's commands, the manager, then
  // (after the separator) the indicator groups.
  C1 = item(nullptr, "C1", "主图坐标(&C)");
  V1 = item(C1, "V1", "数值坐标(&V)");
  P1 = item(C1, "P1", "百分比坐标(&P)");
  L1 = item(C1, "L1", "对数坐标(&L)");
  radio(V1, 0, 4);
  radio(P1, 1, 4);
  radio(L1, 2, 4);
  V1->SetChecked(true);
  L1->SetVisible(false);
  N36 = item(nullptr, "N36", "坐标反转(&E)");
  N37 = item(N36, "N37", "启用          Ctrl+R");
  N39 = item(N36, "N39", "反转副图(&S)");
  EraseIdx = item(nullptr, "EraseIdx", "删除指标(&D)");
  EraseIdx->SetVisible(false);
  int at = Nanaly->IndexOf(N3);
  for (TMenuItem* made : {C1, N36, EraseIdx}) Nanaly->Insert(at++, made);
  N3->SetCaption("指标参数(&P)");
  N3->SetEnabled(true);
  R3 = item(Nanaly, "R3", "参考线(&R)");
  N30 = item(Nanaly, "N30", "指标管理      Ctrl+F");
  NanalyLine = item(Nanaly, "Nanalysp", "-");

  periodMenu = item(nullptr, "N1", "变换周期(&C)");
  insertBefore(N6, periodMenu);
  const char* captions[kPeriodCount + 1] = {"",
                                            "1分钟       1",
                                            "3分钟",
                                            "任意分      M",
                                            "5分钟       2",
                                            "15分钟      3",
                                            "30分钟      4",
                                            "60分钟      5",
                                            "日线        6",
                                            "周线        7",
                                            "月线        8",
                                            "季线        9",
                                            "任意天      D",
                                            "120分钟",
                                            "240分钟"};
  const int order[kPeriodCount] = {8, 9, 10, 11, 12, 1, 2, 4, 5, 6, 7, 13, 14, 3};
  for (int tag : order) {
    TMenuItem* period = item(periodMenu, kPeriodItems[tag - 1].chartItem, captions[tag]);
    radio(period, tag, 2);
    period->OnClick = [this](TObject* sender) { N12Click(sender); };
    periodItems[tag] = period;
  }

  NWeight = item(nullptr, "NWeight", "除权状态(&W)");
  insertBefore(N6, NWeight);
  const char* rightsNames[3] = {"N25", "N27", "N28"};
  const char* rightsCaptions[3] = {"不除权(&R)", "前复权      Ctrl+V", "后复权      Ctrl+B"};
  for (int i = 0; i < 3; ++i) {
    TMenuItem* adjust = item(NWeight, rightsNames[i], rightsCaptions[i]);
    radio(adjust, i, 3);
    adjust->OnClick = [this](TObject* sender) { N25Click(sender); };
    adjustItems[i] = adjust;
  }
  adjustItems[0]->SetChecked(true);
  N25 = adjustItems[0];
  N27 = adjustItems[1];
  N28 = adjustItems[2];

  PopupMenu1->OnPopup = [this](TObject* sender) { PopupMenu1Popup(sender); };
  N29->OnClick = [this](TObject* sender) { N29Click(sender); };
  N20->OnClick = [this](TObject* sender) { N20Click(sender); };
  NLine->OnClick = [this](TObject* sender) { NLineClick(sender); };
  for (TMenuItem* axis : {R1, R2}) axis->OnClick = [this](TObject* sender) { R1Click(sender); };
  for (TMenuItem* axis : {V1, P1, L1}) axis->OnClick = [this](TObject* sender) { V1Click(sender); };
  EraseIdx->OnClick = [this](TObject* sender) { EraseIdxClick(sender); };
  N3->OnClick = [this](TObject* sender) { N3Click(sender); };
  R3->OnClick = [this](TObject* sender) { R3Click(sender); };
  N30->OnClick = [this](TObject* sender) { N30Click(sender); };
  N36->OnClick = [this](TObject* sender) { N36Click(sender); };
  N37->OnClick = [this](TObject* sender) { N37Click(sender); };
  N39->OnClick = [this](TObject* sender) { N39Click(sender); };
  NProperty->OnClick = [this](TObject* sender) { NPropertyClick(sender); };

  PopupMenu2 = new TPopupMenu(this);
  BuildIndicatorMenu();
}

void TTechFormView::FormCreate(TObject*) {
  // Nothing reaches the chart before its first load; InitView hooks these again.
  DetachFormHandlers();
}

void TTechFormView::ReleaseChartState() {
  DeleteAllDrawnLines(lineHost);
  // Also from the destructor, when the window is gone: the series know the view by its handle.
  if (HWND window = SubscriberWindow()) {
    if (barSeries >= 0) UnsubscribeAgent(barSeries, window);
    UnsubscribeOverlaySeries(overlayList, window);
  }
  barSeries = -1;
  delete overlayList;
  overlayList = nullptr;
  for (CZvIndex*& pane : panes) {
    delete pane;
    pane = nullptr;
  }
  for (auto& views : indicatorViews_) views.clear();
  if (bars != nullptr) GuardedFree(bars);
  bars = nullptr;
  barCapacity = 0;
  barCount = 0;
  timeAxis.clear();
  rawBars_.clear();
  adjustedValid_ = false;
}

// ---- Surface --------------------------------------------------------------------------------

const IChartIndicator* TTechFormView::PaneIndicator(int pane) const {
  if (pane < 0 || pane >= paneCount || panes[pane] == nullptr) return nullptr;
  std::vector<PaneIndicatorView>& views = indicatorViews_[static_cast<std::size_t>(pane)];
  int length = 0;
  for (const CZvIndex* index = panes[pane]; index != nullptr; index = index->next) ++length;
  views.assign(static_cast<std::size_t>(length), PaneIndicatorView{});
  int i = 0;
  for (const CZvIndex* index = panes[pane]; index != nullptr; index = index->next, ++i) {
    views[static_cast<std::size_t>(i)].index = index;
    if (i > 0) views[static_cast<std::size_t>(i - 1)].next = &views[static_cast<std::size_t>(i)];
  }
  return &views[0];
}

double TTechFormView::PaneRatio(int pane) const {
  return pane >= 0 && pane < paneCount ? paneRatios[pane] : 0.0;
}

int TTechFormView::OverlayCount() const { return OverlayListLength(); }

ChartOverlay TTechFormView::OverlayAt(int i) const {
  const COverlappedStock* record = OverlayRecord(i);
  if (record == nullptr) return ChartOverlay{};
  ChartOverlay overlay;
  overlay.instrument = record->instrument;
  overlay.kind = InArbitrage() ? 0 : 1;
  overlay.flag = overlayList->flag;
  overlay.arbitrageParam = InArbitrage() ? overlayList->dataItem : 0;
  return overlay;
}

// ---- Column arithmetic ----------------------------------------------------------------------

int TTechFormView::PlotWidth() const {
  const int band = (attr.propertyFlags & kPropertyPriceAxisHidden) != 0 ? 0 : axisBandWidth;
  return chartRect.right - chartRect.left - band;
}

std::uint32_t TTechFormView::FirstVisibleBar() const {
  return FirstVisibleColumn(firstVisible, PlotWidth(), zoomLevel, static_cast<std::uint32_t>(timeAxis.size()));
}

std::uint32_t TTechFormView::VisibleBarCount() const {
  return VisibleColumnCount(firstVisible, PlotWidth(), zoomLevel, static_cast<std::uint32_t>(timeAxis.size()));
}

// ---- Drawn lines ----------------------------------------------------------------------------

void TTechFormView::FillLineHost() {
  // While a page-key step waits for its reload the list still holds the previous instrument's
  // figures: they keep saving under that instrument, never under the one stepped to.
  if (!instrumentChangePending) lineHost.instrument = attr.instrument;
  lineHost.period = attr.cycle;
  lineHost.paneCount = paneCount;
  for (int i = 0; i < kMaxPanes; ++i) {
    ChartLinePane& pane = lineHost.panes[i];
    pane.rect = paneRects[i];
    pane.minPrice = paneMin[i];
    pane.maxPrice = paneMax[i];
    pane.firstIndicator = i < paneCount ? panes[i] : nullptr;
  }
  lineHost.property = attr.propertyFlags;
  lineHost.axisWidth = axisBandWidth;
  lineHost.barWidth = ZoomOf(zoomLevel).width;
  lineHost.barGap = ZoomOf(zoomLevel).gap;
  lineHost.firstVisible = static_cast<int>(FirstVisibleBar());
  lineHost.visibleCount = static_cast<int>(VisibleBarCount());
  lineHost.times = timeAxis.data();
  lineHost.timeCount = static_cast<std::uint32_t>(timeAxis.size());
  lineHost.bars = bars;
  lineHost.barCount = barCount;
}

void TTechFormView::UpdateLineGeometry() {
  FillLineHost();
  RefreshLineContexts(lineHost);
}

void TTechFormView::ResetLineHolding() {
  // The list was replaced or emptied: partners named by index no longer mean anything.
  lineHost.lineUnderConstruction = lineHost.lineCount;
  holdingMode = 0;
  partnerOf.fill(0);
  dragging = false;
  cursorNumber = 0;
  ClipCursorToRect(this, nullptr);
}

void TTechFormView::DeleteAllLines() {
  DeleteAllDrawnLines(lineHost);
  ResetLineHolding();
  FillLineHost();
  SaveDrawnLines(lineHost);
  PresentChart();
}

void TTechFormView::DeleteLinesOfPane(int pane) {
  if (holdingMode != 0) EndLineHolding();
  int i = 0;
  while (i < lineHost.lineCount) {
    TLine* line = lineHost.lines[i];
    if (line != nullptr && line->context.pane == pane)
      RemoveDrawnLine(i);   // later ones (and their partners) move forward; look at the same index again
    else
      ++i;
  }
}

// ---- Factory --------------------------------------------------------------------------------

TChildView* MakeKLineView(TMultiViewMain* owner, const VIEW_ATTR_12* source, MVCDATA_12* data,
                          EArray<VIEW_ATTR_12>* history, PageNode* node) {
  return new TTechFormView(owner, source, data, history, node);
}

}  // namespace zuvo::chart
