// Platform-internal: the drawing every button face shares (ButtonFaces.cpp): filled rectangles,
// the classic one-pixel edges and captions, and the hit test of a button's own area.
#pragma once

#include "platform/internal/Guard.h"

#include "platform/forms/Control.h"

#include <string>

namespace zuvo::platform::forms {

inline bool Inside(int x, int y, int width, int height) { return x >= 0 && y >= 0 && x < width && y < height; }

void FillColor(HDC dc, const RECT& rect, TColor color);

// A one-pixel ring just inside `rect`: top and left lines in one colour, bottom and right in the
// other (the classic raised or sunken edge).
void Edge(HDC dc, const RECT& rect, TColor topLeft, TColor bottomRight);

void Shrink(RECT& rect, int by);

// Caption text on a transparent background; a disabled caption is embossed as the classic
// controls draw it.
void DrawCaption(HDC dc, const std::string& text, RECT rect, UINT format, bool enabled, TColor color);

}  // namespace zuvo::platform::forms
