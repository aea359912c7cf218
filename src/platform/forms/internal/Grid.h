// Platform-internal: what the draw grid's sources (Grid.cpp, GridInput.cpp, GridEditor.cpp,
// GridPaint.cpp) share.
#pragma once

#include "platform/internal/Guard.h"

#include "platform/forms/Grid.h"

namespace zuvo::platform {

inline bool Empty(const TRect& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace zuvo::platform
