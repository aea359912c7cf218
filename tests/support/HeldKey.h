// A key held down on a window as the windowing system delivers it: the first press, then each
// repeat as a release and press pair flagged as repeats. The key stays down: the caller
// releases it.
#pragma once

#include "platform/windows/Input.h"

namespace testsupport {

// False, and nothing repeated, when the first press was not delivered.
inline bool HoldKey(HWND window, int virtualKey, int repeats) {
  if (!zuvo::platform::SimulateKey(window, virtualKey, true, 0)) return false;
  for (int repeat = 0; repeat < repeats; ++repeat) {
    zuvo::platform::SimulateKey(window, virtualKey, false, 0, nullptr, true);
    zuvo::platform::SimulateKey(window, virtualKey, true, 0, nullptr, true);
  }
  return true;
}

}  // namespace testsupport
