#include "formula/IndexDrawParts.h"

#include "core/GuardedAlloc.h"
#include "data/UtilData.h"

IndexDrawHooks DefaultIndexDrawHooks() {
  IndexDrawHooks hooks;
  hooks.drawPriceStyle = &DrawPriceStyleVariable;
  hooks.drawCallAt = &DrawCallAtColumn;
  hooks.drawSmoothLine = &DrawSmoothSegment;
  return hooks;
}

namespace index_draw {

COLORREF LineColour(const CZvIndexVariable& variable) {
  if ((variable.flags & kVariableSysColour) == 0) return variable.colour;
  return variable.colour < static_cast<std::uint32_t>(kColorCount) ? ColorTable[variable.colour] : 0;
}

bool RefersToBackground(const CZvIndexVariable& variable) {
  return (variable.flags & kVariableSysColour) != 0 && variable.colour == kBackgroundColour;
}

bool HasOwnColour(const CZvIndexVariable& variable) { return (variable.flags & kVariableOwnColour) != 0; }

bool IsOwnScaleOverlay(const CZvIndex& index) {
  return (index.flags & kIndexGraphTypeMask) == 1 && (index.flags & kIndexRelativeOverlay) != 0;
}

bool MaskBit(const std::uint8_t* mask, int bar) {
  if (bar < 0 || static_cast<std::uint32_t>(bar >> 3) >= GuardedSize(mask)) return false;
  return ((mask[bar >> 3] >> (bar & 7)) & 1) != 0;
}

void Stroke(HDC dc, int x1, int y1, int x2, int y2) {
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

}  // namespace index_draw
