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
