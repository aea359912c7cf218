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

RiseFallTools::RiseFallTools(HDC dc, const CZvIndexVariable& variable, bool withBrushes, bool oneColour)
    : dc_(dc) {
  const bool same = oneColour || HasOwnColour(variable);
  up = same ? LineColour(variable) : ColorTable[kRisingColour];
  down = same ? LineColour(variable) : ColorTable[kFallingColour];
  upPen_ = CreatePen(PS_SOLID, 1, up);
  downPen_ = CreatePen(PS_SOLID, 1, down);
  if (withBrushes) {
    upBrush = CreateSolidBrush(up);
    downBrush = CreateSolidBrush(down);
  }
  previousPen_ = SelectObject(dc_, upPen_);
  previousText_ = GetTextColor(dc_);
}

RiseFallTools::~RiseFallTools() {
  SelectObject(dc_, previousPen_);
  SetTextColor(dc_, previousText_);
  DeleteObject(upPen_);
  DeleteObject(downPen_);
  if (upBrush != nullptr) DeleteObject(upBrush);
  if (downBrush != nullptr) DeleteObject(downBrush);
}

}  // namespace index_draw
