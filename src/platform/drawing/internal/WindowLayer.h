// Platform-internal: what the drawing layer asks of the window layer above it. A window's
// context draws on the window's backing image and tells the window when it changed; the
// screen's context reads the screen's pixels; the system metrics take the screen's size and
// depth from a test picture while one stands in for the screen. The window layer installs
// these calls (InstallWindowLayer) before it makes its first context; until then no window
// exists, the screen reads as empty and the depth is 32 bits.
#pragma once

#include "platform/internal/Guard.h"

#include "platform/kernel/WinBase.h"

#include <QImage>
#include <QRect>

#include <optional>

namespace zuvo::platform::gdi {

struct WindowLayer {
  // The window's backing image and its client area inside it; null for a window that is gone.
  QImage* (*backingImage)(HWND window, QRect* clientArea) = nullptr;
  // The window's image changed outside a paint cycle, within `area` (image coordinates): show it.
  void (*imageChanged)(HWND window, const QRect& area) = nullptr;
  // The screen's pixels now (Format_RGB32). UI thread.
  QImage (*screenPixels)() = nullptr;
  // The test picture's rectangle while one stands in for the screen. Any thread.
  std::optional<QRect> (*testPictureRect)() = nullptr;
  // The screen's colour depth in bits per pixel. Any thread.
  int (*bitsPerPixel)() = nullptr;
};

// Installs the window layer's calls; every field must be set. Any thread, before use.
void InstallWindowLayer(const WindowLayer& layer);
// The installed calls, or null before the window layer installed them.
const WindowLayer* InstalledWindowLayer();

}  // namespace zuvo::platform::gdi
