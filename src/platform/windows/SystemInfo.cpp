// The system's parameters and version as this layer presents them: the work area left free by
// panels, and the version 5.1 build 2600 on the NT platform (a test may present another).
#include "platform/windows/WinUser.h"

#include "platform/drawing/internal/GdiSurface.h"

#include <atomic>
#include <cstring>

BOOL SystemParametersInfoA(UINT action, UINT /*uiParam*/, void* param, UINT /*winIni*/) {
  if (action != SPI_GETWORKAREA || param == nullptr) return FALSE;
  QRect area = zuvo::platform::gdi::ScreenGeometry(true);
  *static_cast<RECT*>(param) = RECT{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
  return TRUE;
}

// ---- The system version -------------------------------------------------------------------

namespace {

constexpr DWORD kBuildNumber = 2600;

// The version reported; replaced only by the test seam. Atomics, as workers may ask.
struct ReportedVersion {
  std::atomic<DWORD> major{5};
  std::atomic<DWORD> minor{1};
};

ReportedVersion& Reported() {
  static ReportedVersion version;
  return version;
}

}  // namespace

DWORD GetVersion() {
  return (Reported().major.load() & 0xFF) | ((Reported().minor.load() & 0xFF) << 8) | (kBuildNumber << 16);
}

BOOL GetVersionExA(OSVERSIONINFOA* info) {
  if (info == nullptr || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) return FALSE;
  info->dwMajorVersion = Reported().major.load();
  info->dwMinorVersion = Reported().minor.load();
  info->dwBuildNumber = kBuildNumber;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
  return TRUE;
}

namespace zuvo::platform {

ScopedOsVersionForTest::ScopedOsVersionForTest(DWORD major, DWORD minor)
    : previousMajor_(Reported().major.exchange(major)), previousMinor_(Reported().minor.exchange(minor)) {}

ScopedOsVersionForTest::~ScopedOsVersionForTest() {
  Reported().major = previousMajor_;
  Reported().minor = previousMinor_;
}

}  // namespace zuvo::platform
