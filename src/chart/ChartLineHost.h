// The view of a K-line chart that its drawn figures and the figure files work against: the
// instrument and period, the panes with their geometry, value range and first indicator, the
// zoom's bar width and gap, the visible range, the time axis and bars, and the figure array of at
// most 128 figures. The K-line chart owns the data and keeps this view filled; the view owns the
// figures in `lines` (delete them through DeleteDrawnLine / DeleteAllDrawnLines).
// Pointers into chart data stay the chart's; the view never frees them. UI thread only.
#pragma once

#include "core/PackedTime.h"
#include "data/Records.h"
#include "platform/kernel/WinBase.h"
#include "shell/ViewTypes.h"

#include <cstdint>

class CZvIndex;
class TLine;
struct CLineContext;

constexpr int kMaxDrawnLines = 128;
// Height of a pane's title strip, taken off the top of every pane before figures draw in it.
constexpr int kPaneTitleHeight = 17;
// View property bits that move the price-axis band (the chart's Property word).
constexpr std::uint32_t kPropertyPriceAxisHidden = 0x20;
constexpr std::uint32_t kPropertyPriceAxisRight = 0x40;

struct ChartLinePane {
  RECT rect{};                        // the whole pane in window pixels, title strip included
  double minPrice = 0.0;              // value range of the pane's vertical scale (shown units)
  double maxPrice = 0.0;
  CZvIndex* firstIndicator = nullptr; // head of the pane's chain; null when the pane has none
};

struct ChartLineHost {
  STKPTR instrument;                  // the chart's instrument
  int period = 0;                     // ChartCycle of the chart
  int paneCount = 0;                  // 0 to kMaxPanes
  ChartLinePane panes[kMaxPanes];
  std::uint32_t property = 0;         // Property word: price-axis band hidden or at the right
  int axisWidth = 0;                  // width of the price-axis band
  double barWidth = 0.0;              // bar width and the gap after it at the zoom level
  double barGap = 0.0;
  int firstVisible = 0;               // index (into times) of the first visible bar
  int visibleCount = 0;               // number of visible bar positions
  const PackedTime* times = nullptr;  // time axis, ascending, one entry per bar position
  std::uint32_t timeCount = 0;        // 0: the chart has no bars
  const ChartBar* bars = nullptr;     // bar series of the main instrument
  std::uint32_t barCount = 0;

  TLine* lines[kMaxDrawnLines] = {};  // figures in drawing order; slots from lineCount on are null
  int lineCount = 0;
  int lineUnderConstruction = 0;      // figure being placed or edited; lineCount when none
};

// The rectangle figures of pane `pane` draw in: the pane without its title strip and without the
// price-axis band (at the left unless the band is at the right or hidden). An empty rectangle
// for a pane outside 0..paneCount-1.
RECT LinePlotRect(const ChartLineHost& host, int pane);

// Fills `context` with the chart geometry of pane `pane`. False (context untouched) for a pane
// outside 0..paneCount-1 or a null context.
bool FillLineContext(const ChartLineHost& host, int pane, CLineContext* context);

// Refreshes every figure's context from its own pane (a figure whose pane no longer exists keeps
// its old context). The chart calls it at the start of each full paint.
void RefreshLineContexts(ChartLineHost& host);

// Placing: creates a figure of `kind` in the slot of lineUnderConstruction when that slot is
// still empty, counts it and fills its context for `pane`. Null, with nothing changed, when the
// array already holds kMaxDrawnLines figures (a 129th figure is never made), the slot index is
// out of range, the kind makes no figure, the pane does not exist or memory runs out. Returns
// the figure already in the slot when one is there (a further press of the same placing).
TLine* StartDrawnLine(ChartLineHost& host, int kind, int pane);

// Loading: appends a figure the caller made; the host owns it afterwards. False, and the caller
// keeps it, when the array is full or the figure is null.
bool AppendDrawnLine(ChartLineHost& host, TLine* line);

// Deletes figure `index`, moves the later ones forward and sets lineUnderConstruction to the new
// count. Nothing for an index outside 0..lineCount-1.
void DeleteDrawnLine(ChartLineHost& host, int index);
// Deletes every figure and empties the array (count and lineUnderConstruction 0).
void DeleteAllDrawnLines(ChartLineHost& host);

// The first figure, in array order, hit at `point`; -1 when none. `part` (may be null) receives
// the hit result: an anchor index or 256 for the body.
int HitTestDrawnLines(const ChartLineHost& host, POINT point, int* part);

// The painting step of the chart for its figures: every figure's context refreshed, then
// RecalcAndDraw (dc, showHandles) for a placed figure and Draw (dc, false) for one that is being
// placed or edited.
void PaintDrawnLines(ChartLineHost& host, HDC dc);
