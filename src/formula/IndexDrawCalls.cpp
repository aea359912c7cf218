// The drawing calls of a formula: texts, icons, pictures, sticks, candles and backgrounds.
#include "formula/IndexDrawParts.h"

void DrawCallAtColumn(const IndexDrawPass&, const CZvIndexDraw&, int, int) {}

void CZvIndex::RenderDrawCalls(HDC, const RECT&, int, int, const PackedTime*, int, const ChartBar*, int, bool,
                               bool) {}

void CZvIndexDraw::DrawBackground(HDC, const RECT&, CZvIndex*, int, int, const PackedTime*, int, const ChartBar*,
                                  int, std::uint32_t) {}

void CZvIndexDraw::DrawAtBar(EDibBitmap*, double, double, int, int, int, const PaneMapping&, const RECT&, bool,
                             int) {}
