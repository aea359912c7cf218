// The point-to-segment test behind clicks on indicator lines and on the chart's drawn lines.
#pragma once

#include "platform/kernel/WinBase.h"

// True when `point` lies within 3 pixels of the segment from a to b: for a vertical or
// horizontal segment, less than 3 pixels across it and within its span; otherwise within the
// segment's x span and less than 3 pixels (squared distance below 9) from the line through a
// and b. Any int coordinates work, however far apart the points lie (no overflow).
bool IsPointNearSegment(POINT point, POINT a, POINT b);
