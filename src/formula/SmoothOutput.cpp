// Antialiased output: the program's own smooth line and the optional picture library.
#include "formula/IndexDrawParts.h"

void DrawSmoothSegment(EDibBitmap&, int, int, int, int, COLORREF) {}
