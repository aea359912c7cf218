// Fuzz target "indexdraw": a formula with drawing calls and its bars drawn into a small back buffer.
#include "FuzzSupport.h"
#include "FuzzTargets.h"

int FuzzIndexDraw(const std::uint8_t*, std::size_t) { return 0; }
