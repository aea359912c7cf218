// Drawn figures of the K-line chart: the base `TLine` with its anchors (bar time and price),
// derived points, a copy of its pane's geometry, colour and text font, and the whole interaction
// (time/price <-> pixel mapping, hit tests, handles, placing by clicks, dragging one anchor or the
// whole figure, XOR drawing so that drawing a figure again erases it); the 26 kind classes and
// their factory `CreateDrawLine`; the derived-point computations of every kind.
//
// Figures draw only through their CLineContext, which the chart refreshes at each full paint
// (ChartLineHost.h). Every pixel computed from a time, a price or another pixel saturates to
// +-1e6 (kPixelLimit) so that extreme or non-finite prices never overflow; geometry runs in 64-bit
// arithmetic. A chart without bars (timeCount 0) maps nothing and places nothing.
//
// Figures are drawn with the XOR mix except the arrows (copy mix, scheme colours) and the text
// (clipped copy), which the chart repaints instead of erasing. UI thread only.
//
// Names used by the K-line chart's line handling, each a thin alias of one operation here:
//   TLine::Click                    -> TLine::MouseClick
//   TLine::DragTo                   -> TLine::MouseDrag
//   TLine::MoveTo                   -> TLine::DragBy
//   TLine::IsOutsidePlot            -> TLine::ClampToPane
//   TLine::SetGeometry              -> CLineContext::Assign on the figure's context
//   TLine::CalcLinePoints           -> TLine::ComputeDerivedPoints (the kind's own computation)
//   TLine::CalcGoldLevels           -> TLine::ComputeGoldenLevels on the anchors
//   TLine::CalcPercentLines         -> TLine::ComputeQuarterLevels on the anchors
//   TLine::CalcComplexPercentLines  -> TLine::ComputeEighthThirdLevels on the anchors
// and the state "picked up" is kLineBeingEdited.
#pragma once

#include "core/PackedTime.h"
#include "data/Records.h"
#include "platform/kernel/WinBase.h"

#include <cstdint>

// Pixel coordinates computed by the figures never leave [-kPixelLimit, kPixelLimit].
constexpr int kPixelLimit = 1000000;

// One anchor or one derived point.
struct LinePoint {
  std::int32_t x;
  std::int32_t y;
  PackedTime time;      // bar time the point is anchored to
  float price;          // value on the pane's scale (shown units on the main pane)
  std::int32_t state;   // kPointNotSet, kPointSet, kPointDragged
};
static_assert(sizeof(LinePoint) == 20);

constexpr std::int32_t kPointNotSet = 0;
constexpr std::int32_t kPointSet = 1;
constexpr std::int32_t kPointDragged = 2;

// The geometry of the pane a figure draws in, copied from the chart.
struct CLineContext {
  std::int32_t pane;              // chart pane index, 0 the main pane
  STKPTR instrument;
  const std::uint32_t* times;     // time axis, one PackedTime per bar position, ascending
  std::uint32_t timeCount;        // 0: no bars
  const ChartBar* bars;           // bar series of the main instrument
  std::uint32_t barCount;
  std::int32_t first;             // index into times of the first visible bar
  std::int32_t visible;           // number of visible bar positions
  std::int32_t left, top, right, bottom;  // the pane's drawing area in window pixels
  double minPrice, maxPrice;      // value range of the vertical scale
  double barWidth, barGap;        // pixels per bar and gap at the zoom level

  // Fills every field in the order above.
  void Assign(int pane, STKPTR instrument, const std::uint32_t* times, std::uint32_t timeCount,
              const ChartBar* bars, std::uint32_t barCount, int first, int visible, const RECT& paneRect,
              double minPrice, double maxPrice, double barWidth, double barGap);
};

// Figure states (the chart's "picked up" is kLineBeingEdited).
constexpr std::int16_t kLineBeingPlaced = 0;
constexpr std::int16_t kLinePlaced = 1;
constexpr std::int16_t kLineBeingEdited = 2;
constexpr std::int16_t kLinePickedUp = kLineBeingEdited;

// Drag modes.
constexpr std::int16_t kDragNone = 0;
constexpr std::int16_t kDragAnchor = 1;
constexpr std::int16_t kDragWhole = 2;

// HitTest results besides an anchor index.
constexpr int kHitNone = -1;
constexpr int kHitBody = 256;

// Font style bits of a text figure.
constexpr std::uint32_t kFontBold = 1;
constexpr std::uint32_t kFontItalic = 2;
constexpr std::uint32_t kFontUnderline = 4;
constexpr std::uint32_t kFontStrikeout = 8;

constexpr int kLineTextSize = 256;
constexpr int kLineFaceSize = 32;
constexpr int kDefaultLineFontHeight = 15;

// Kind codes (what the tool palette selects and linerec.dat stores).
enum LineKind : int {
  kKindStraightLine = 1,
  kKindSegment = 2,
  kKindParallel = 3,
  kKindSine = 4,
  kKindGolden = 5,
  kKindPercent = 6,
  kKindArc = 7,
  kKindRectangle = 8,
  kKindFan = 9,
  kKindFibonacciCycle = 10,
  kKindCycleLines = 11,
  kKindSpeedResistance = 12,
  kKindRegressionZone = 13,
  kKindRegressionChannel = 14,
  kKindText = 15,
  kKindUpArrow = 16,
  kKindDownArrow = 17,
  kKindDownRightArrow = 20,
  kKindDownLeftArrow = 21,
  kKindUpRightArrow = 22,
  kKindUpLeftArrow = 23,
  kKindHorizontal = 24,
  kKindVertical = 25,
  kKindBisectorUp = 26,
  kKindBisectorDown = 27,
  kKindComplexPercent = 29,
};

class TLine;
// The text dialog of a text figure: edits the figure's text, colour, font style, height, face and
// textSize in place; true when the user confirmed. The line dialogs install it; while none is
// installed every text figure counts as cancelled. Tests install a scripted one.
using TextLineDialogProc = bool (*)(TLine* line, void* context);
void SetTextLineDialog(TextLineDialogProc proc, void* context);

class TLine {
 public:
  TLine();
  TLine(const TLine&) = delete;
  TLine& operator=(const TLine&) = delete;
  // Frees both point arrays. Virtual so that deleting any kind through TLine is sound.
  virtual ~TLine();

  // ---- Drawing slots -------------------------------------------------------------------------
  // Outline of the 7x7 square around the point in the XOR contrast colour, each side drawn only
  // when its own coordinate lies inside `clip`, its ends cut to it; nothing when the square lies
  // wholly outside.
  virtual void DrawHandle(const LinePoint& point, HDC dc, const RECT& clip);
  virtual void DrawHandleAt(LinePoint point, HDC dc, const RECT& clip);
  // Solid (dotted) 1-pixel segment in the XOR contrast colour with the context's mix mode; with
  // handles, a handle square at both ends clipped to the pane.
  virtual void DrawSegment(const LinePoint& a, const LinePoint& b, HDC dc, bool handles);
  virtual void DrawSegmentAt(LinePoint a, LinePoint b, HDC dc, bool handles);
  virtual void DrawDottedSegment(const LinePoint& a, const LinePoint& b, HDC dc, bool handles);
  virtual void DrawDottedSegmentAt(LinePoint a, LinePoint b, HDC dc, bool handles);
  // Draws the figure from its current pixels with the XOR mix (restored afterwards); in state 0
  // only the rubber segment from anchor 0 to anchor 1.
  virtual void Draw(HDC dc, bool handles);
  // Pixels from the anchors' times and prices, the derived points, then Draw. Nothing without
  // bars; a segment whose ends cannot be clipped to the pane is not drawn.
  virtual void RecalcAndDraw(HDC dc, bool handles);
  // Draw again: with the XOR mix this removes the previous drawing.
  virtual void Erase(HDC dc, bool handles);
  // kHitNone, an anchor index (or 0 for the marker of a one-point figure), or kHitBody. Always
  // kHitNone while the figure is being placed.
  virtual int HitTest(POINT point);
  // State 0: the active anchor becomes unset; state 2: its pixels follow its time and price.
  virtual bool RefreshActivePoint();

  // ---- Interaction ---------------------------------------------------------------------------
  // Whether the point lies outside the pane (left of it, right of the centre of the last visible
  // bar, above or below); with apply it is moved onto the bound it crossed.
  bool ClampToPane(LinePoint& point, bool apply) const;
  // The figure's colour, replaced by black or white when too close in brightness to the chart
  // background COLOR01; XORed with COLOR01 for pens used with the XOR mix.
  COLORREF ContrastColor(bool forXor) const;
  // A press while placing (sets the next anchor) or editing (picks up, then drops). False only for
  // a text figure whose dialog was cancelled or left empty: the chart then deletes the figure.
  // Nothing, and true, without bars.
  bool MouseClick(int x, int y, HDC dc);
  // A pointer move while placing or editing: the rubber segment or the figure follows.
  void MouseDrag(int x, int y, HDC dc);
  // Derived points, state placed, drawn with showHandles.
  void FinishEdit(HDC dc);
  // Moves every anchor by the pointer's motion since the drag origin; (x, y) becomes the origin.
  void DragBy(int x, int y);
  // Moves a point outside the pane onto its border along the line (x0, y0)-(x1, y1); false when
  // the line cannot reach the pane that way (a vertical line beside it, a horizontal one above).
  bool ClipPointToPane(LinePoint& point, int x0, int y0, int x1, int y1) const;

  // ---- Derived points (anchors' pixel positions in, derived points out) -----------------------
  // The kind's own computation from the current anchor pixels. False when the kind kept its
  // previous points (fan or speed-resistance with anchor 1 left of anchor 0, degenerate
  // regression) or, for a segment, when an end cannot be clipped to the pane.
  bool ComputeDerivedPoints();
  void ComputeExtendedLine(int x0, int y0, int x1, int y1);
  void ComputeParallelLines(int x0, int y0, int x1, int y1);
  void ComputeGoldenLevels(int x0, int y0, int x1, int y1);
  void ComputeQuarterLevels(int x0, int y0, int x1, int y1);
  void ComputeRectangle(int x0, int y0, int x1, int y1);
  bool ComputeFan(int x0, int y0, int x1, int y1);
  bool ComputeSpeedResistance(int x0, int y0, int x1, int y1);
  void ComputeEighthThirdLevels(int x0, int y0, int x1, int y1);
  bool ComputeRegressionZone(int x0, int y0, int x1, int y1);
  bool ComputeRegressionChannel(int x0, int y0, int x1, int y1);

  // ---- Kind drawings -------------------------------------------------------------------------
  void DrawText(HDC dc);
  void DrawUpArrow(HDC dc);
  void DrawDownArrow(HDC dc);
  void DrawDownRightArrow(HDC dc);
  void DrawDownLeftArrow(HDC dc);
  void DrawUpRightArrow(HDC dc);
  void DrawUpLeftArrow(HDC dc);
  void DrawHorizontal(HDC dc);
  void DrawVertical(HDC dc);
  void DrawBisectorUp(HDC dc);
  void DrawBisectorDown(HDC dc);

  // Measures textSize for the text with the figure's font height and face at normal weight and
  // without style bits (what a loaded text figure gets).
  void MeasureText();

  // ---- The K-line chart's names for the operations above -------------------------------------
  bool Click(int x, int y, HDC dc) { return MouseClick(x, y, dc); }
  void DragTo(int x, int y, HDC dc) { MouseDrag(x, y, dc); }
  void MoveTo(int x, int y) { DragBy(x, y); }
  bool IsOutsidePlot(LinePoint& point, bool clamp) const { return ClampToPane(point, clamp); }
  void SetGeometry(int pane, STKPTR instrument, const std::uint32_t* times, std::uint32_t timeCount,
                   const ChartBar* bars, std::uint32_t barCount, int first, int visible,
                   const RECT& paneRect, double minPrice, double maxPrice, double barWidth, double barGap) {
    context.Assign(pane, instrument, times, timeCount, bars, barCount, first, visible, paneRect, minPrice,
                   maxPrice, barWidth, barGap);
  }
  bool CalcLinePoints() { return ComputeDerivedPoints(); }
  void CalcGoldLevels();
  void CalcPercentLines();
  void CalcComplexPercentLines();

  // ---- Fields (saved to linerec.dat: kind, anchors' time and price, text, font, colour) -------
  char text[kLineTextSize];           // text of a text figure, NUL-terminated; zero otherwise
  SIZE textSize;                      // last measured pixel size of the text; its hit box
  LinePoint* anchors;                 // anchorCount anchors (GuardedAlloc), owned
  LinePoint* derived;                 // derivedCount derived points, owned; null when none
  std::int32_t dragOriginX;           // pointer position of the last whole-figure drag step
  std::int32_t dragOriginY;
  std::uint16_t kind;                 // 1 to 29 (LineKind)
  std::uint16_t anchorCount;          // 1 or 2
  std::uint16_t derivedCount;         // 0 to 22
  std::int16_t state;                 // kLineBeingPlaced, kLinePlaced, kLineBeingEdited
  std::int16_t dragMode;              // kDragNone, kDragAnchor, kDragWhole
  std::uint8_t showHandles;           // the pointer hovers: drawn with handle squares
  std::uint32_t active;               // next anchor while placing; hit result while editing
  CLineContext context;
  std::int32_t fontHeight;            // text font height as given to the font creation; 15
  std::uint32_t fontStyle;            // kFontBold | kFontItalic | kFontUnderline | kFontStrikeout
  COLORREF color;                     // 0x00BBGGRR
  char fontFace[kLineFaceSize];       // "Tahoma" by default

 protected:
  // The kind classes' constructors: kind code and point arrays (every point state 0). On
  // allocation failure anchors stays null and CreateDrawLine gives null.
  void InitKind(int kindCode, int anchorTotal, int derivedTotal);

 private:
  void DrawKind(HDC dc);
  void DrawLevels(HDC dc, int levelCount, int solidA, int solidB, bool topInclusive);
  void DrawRays(HDC dc, int rayCount, int solidRay);
  void DrawMarker(HDC dc, int colourIndex, const POINT* vertices, int left, int top, int right, int bottom);
  void DrawSine(HDC dc);
  void DrawArc(HDC dc);
  void DrawFibonacciCycle(HDC dc);
  void DrawCycleLines(HDC dc);
  bool ComputeRegression(bool channel);
  int HitTestBody(POINT point);
  void PlaceAnchor(LinePoint& point, int otherIndex, bool snap);
};

// ---- Pixel mapping ---------------------------------------------------------------------------
// Pixel position from time and price: the centre of the bar position at or before the time (a
// time before the first bar one bar step left of it, a time after the last bar the last one) and
// the row of the price (the pane's middle when the price range is empty). (-1, -1) and false when
// the chart has no bars.
bool TimePriceToPixel(LinePoint& point, const CLineContext& context);
// Time of the bar position under x (with clamp, outside the visible range the nearest visible
// one) and the price of row y (minPrice when the scale is empty or inverted). False without bars,
// off the visible range without clamp, or before the axis. The pixels are not changed.
bool PixelToTimePrice(LinePoint& point, const CLineContext& context, bool clamp);
// Time of the bar under the point (clamped to the visible range) and the price where the line from
// `other` through the point crosses that bar's centre; in the other anchor's column the row is kept.
bool SnapToBarOnLine(LinePoint& point, const CLineContext& context, const LinePoint& other);
// |a - b| <= 3, and on both coordinates.
bool IsNear(int a, int b);
bool IsNearPoint(const LinePoint& a, const LinePoint& b);

// ---- Factory ---------------------------------------------------------------------------------
// A new figure of the kind; null for codes that are no kind (0, 18, 19, 28, above 29, negative)
// or when memory runs out. The caller owns it and deletes it through TLine.
TLine* CreateDrawLine(int kind);
// Palette hint of a kind ("两点直线" ...); null for codes that are no kind.
const char* LineKindName(int kind);

// The 26 kind classes: each sets only its kind code and point counts.
#define ZUVO_LINE_KIND_CLASS(Name) \
  class Name final : public TLine { \
   public: \
    Name(); \
  };
ZUVO_LINE_KIND_CLASS(DrawDDLINE)
ZUVO_LINE_KIND_CLASS(DrawDOT_DOT)
ZUVO_LINE_KIND_CLASS(DrawPLINE)
ZUVO_LINE_KIND_CLASS(DrawSINLINE)
ZUVO_LINE_KIND_CLASS(DrawGOLDLINE)
ZUVO_LINE_KIND_CLASS(DrawPERLINE)
ZUVO_LINE_KIND_CLASS(DrawARCLINE)
ZUVO_LINE_KIND_CLASS(DrawRECTANGLE)
ZUVO_LINE_KIND_CLASS(DrawGUNSLINE)
ZUVO_LINE_KIND_CLASS(DrawFABCYCLELINE)
ZUVO_LINE_KIND_CLASS(DrawCYCLELINE)
ZUVO_LINE_KIND_CLASS(DrawSRLINE)
ZUVO_LINE_KIND_CLASS(DrawLRZONE)
ZUVO_LINE_KIND_CLASS(DrawLRCHANNEL)
ZUVO_LINE_KIND_CLASS(DrawTEXT)
ZUVO_LINE_KIND_CLASS(DrawUPARROW)
ZUVO_LINE_KIND_CLASS(DrawDOWNARROW)
ZUVO_LINE_KIND_CLASS(DrawTopLeftArrow)
ZUVO_LINE_KIND_CLASS(DrawTopRightArrow)
ZUVO_LINE_KIND_CLASS(DrawBottomLeftArrow)
ZUVO_LINE_KIND_CLASS(DrawBottomRightArrow)
ZUVO_LINE_KIND_CLASS(HorizontalLine)
ZUVO_LINE_KIND_CLASS(VerticalLine)
ZUVO_LINE_KIND_CLASS(AngularBisectorUp)
ZUVO_LINE_KIND_CLASS(AngularBisectorDown)
ZUVO_LINE_KIND_CLASS(DrawCOMPLEXPERLINE)
#undef ZUVO_LINE_KIND_CLASS
