// Candles, open-high-low-close bars and towers.
#include "formula/IndexDrawParts.h"

void DrawPriceStyleVariable(const IndexDrawPass&, const CZvIndexVariable&) {}
