#include "formula/IndexDrawParts.h"

IndexDrawHooks DefaultIndexDrawHooks() {
  IndexDrawHooks hooks;
  hooks.drawPriceStyle = &DrawPriceStyleVariable;
  hooks.drawCallAt = &DrawCallAtColumn;
  // The smooth segment joins once it draws; until then plain lines keep the GDI pen.
  hooks.drawSmoothLine = nullptr;
  return hooks;
}
