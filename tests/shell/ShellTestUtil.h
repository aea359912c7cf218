// Small helpers shared by the shell's tests.
#pragma once

#include "platform/drawing/Gdi.h"
#include "platform/kernel/WinBase.h"
#include "platform/text/Text.h"
#include "platform/windows/WinUser.h"
#include "shell/ViewHelpers.h"
#include "support/TempInstall.h"

#include <filesystem>
#include <string>
#include <vector>

namespace shelltest {

// The file in a folder whose name matches without regard to case ("<missing>" when none).
inline std::string OnDisk(const std::filesystem::path& dir, const std::string& name) {
  if (!std::filesystem::exists(dir)) return "<missing>";
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (zuvo::platform::gbk::EqualsNoCase(entry.path().filename().string(), name)) {
      return testsupport::ReadBytes(entry.path());
    }
  }
  return "<missing>";
}

// A mouse message's position.
inline LPARAM Point(int x, int y) { return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y))); }

// The colour of a window's pixel as it is shown.
inline COLORREF PixelOf(HWND window, int x, int y) {
  HDC dc = GetDC(window);
  const COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return c;
}

// The rows' tags, in order.
inline std::vector<int> Tags(const std::vector<ReportRow>& rows) {
  std::vector<int> tags;
  for (const ReportRow& row : rows) tags.push_back(static_cast<int>(row.changeFlags));
  return tags;
}

}  // namespace shelltest
