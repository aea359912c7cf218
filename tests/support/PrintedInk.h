// Where a recorded printer page has ink, for the tests that print.
#pragma once

#include "platform/forms/Printer.h"
#include "platform/kernel/WinBase.h"

#include <utility>
#include <vector>

namespace testsupport {

// Rows of the page with any ink, as [first, last] bands.
inline std::vector<std::pair<int, int>> InkBands(const zuvo::platform::RecordedPage& page) {
  std::vector<std::pair<int, int>> bands;
  for (int y = 0; y < page.height; ++y) {
    bool ink = false;
    for (int x = 0; x < page.width && !ink; ++x) ink = page.Pixel(x, y) != RGB(255, 255, 255);
    if (!ink) continue;
    if (!bands.empty() && bands.back().second == y - 1) {
      bands.back().second = y;
    } else {
      bands.emplace_back(y, y);
    }
  }
  return bands;
}

// The rightmost column with any ink; -1 on a blank page.
inline int RightmostInk(const zuvo::platform::RecordedPage& page) {
  int right = -1;
  for (int y = 0; y < page.height; ++y) {
    for (int x = page.width - 1; x > right; --x) {
      if (page.Pixel(x, y) != RGB(255, 255, 255)) right = x;
    }
  }
  return right;
}

}  // namespace testsupport
