#include "formula/IndexDrawParts.h"

IndexDrawHooks DefaultIndexDrawHooks() {
  IndexDrawHooks hooks;
  hooks.drawPriceStyle = &DrawPriceStyleVariable;
  hooks.drawCallAt = &DrawCallAtColumn;
  hooks.drawSmoothLine = &DrawSmoothSegment;
  return hooks;
}
