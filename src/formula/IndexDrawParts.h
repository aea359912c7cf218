// The drawing that DrawIndicator (IndexDraw.h) hands to other units through its hooks; these are
// the hooks installed by default. UI thread only.
#pragma once

#include "formula/IndexDraw.h"

// KSTICK, BARSTICK and TOWERSTICK variables: candles, open-high-low-close bars, towers, and the
// arrows at the visible extremes (IndexPriceStyles.cpp).
void DrawPriceStyleVariable(const IndexDrawPass& pass, const CZvIndexVariable& variable);
// One per-bar drawing call at one visible column (IndexDrawCalls.cpp).
void DrawCallAtColumn(const IndexDrawPass& pass, const CZvIndexDraw& call, int column, int bar);
// The antialiased segment of a 1-pixel plain line (SmoothOutput.cpp).
void DrawSmoothSegment(EDibBitmap& dib, int x1, int y1, int x2, int y2, COLORREF colour);

// The hooks above, as DrawIndicator starts with them.
IndexDrawHooks DefaultIndexDrawHooks();

// ---- What the drawing units share ----
namespace index_draw {

// Entries of the theme's colour table (COLORnn is entry nn - 1).
constexpr int kBackgroundColour = 0;   // COLOR01
constexpr int kFallingColour = 1;      // COLOR02: falling bars, negative sticks
constexpr int kRisingColour = 2;       // COLOR03: rising bars, positive sticks

// The colour a variable draws in: its own, or its entry of the theme's table (black past it).
COLORREF LineColour(const CZvIndexVariable& variable);
// A variable coloured by the chart background's entry is not drawn (nor hit).
bool RefersToBackground(const CZvIndexVariable& variable);
bool HasOwnColour(const CZvIndexVariable& variable);
// A main-chart overlay on a scale of its own.
bool IsOwnScaleOverlay(const CZvIndex& index);
// Bit `bar` of a guarded condition mask; a mask shorter than the bar count has no bit for it.
bool MaskBit(const std::uint8_t* mask, int bar);
// MoveToEx then LineTo: the pen's line, end excluded.
void Stroke(HDC dc, int x1, int y1, int x2, int y2);

// A pen or brush selected into the context for one shape family, deleted with it.
class ScopedObject {
 public:
  ScopedObject(HDC dc, HGDIOBJ object) : dc_(dc), object_(object) {
    if (object_ != nullptr) previous_ = SelectObject(dc_, object_);
  }
  ~ScopedObject() {
    if (object_ == nullptr) return;
    SelectObject(dc_, previous_);
    DeleteObject(object_);
  }
  ScopedObject(const ScopedObject&) = delete;
  ScopedObject& operator=(const ScopedObject&) = delete;

 private:
  HDC dc_;
  HGDIOBJ object_;
  HGDIOBJ previous_ = nullptr;
};

// The rising and falling pens (and brushes) of one variable: both in its own colour when it has
// one (or `oneColour`), else COLOR03 rising and COLOR02 falling. The context's pen and text
// colour are put back and everything made is deleted when the variable is done.
class RiseFallTools {
 public:
  RiseFallTools(HDC dc, const CZvIndexVariable& variable, bool withBrushes, bool oneColour = false);
  ~RiseFallTools();
  RiseFallTools(const RiseFallTools&) = delete;
  RiseFallTools& operator=(const RiseFallTools&) = delete;

  void SelectFor(bool falling) { SelectObject(dc_, falling ? downPen_ : upPen_); }
  COLORREF ColourFor(bool falling) const { return falling ? down : up; }

  COLORREF up = 0;
  COLORREF down = 0;
  HBRUSH upBrush = nullptr;
  HBRUSH downBrush = nullptr;

 private:
  HDC dc_;
  HPEN upPen_ = nullptr;
  HPEN downPen_ = nullptr;
  HGDIOBJ previousPen_ = nullptr;
  COLORREF previousText_ = 0;
};

}  // namespace index_draw
