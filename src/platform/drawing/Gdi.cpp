// System colours and metrics, and what the window unit asks of the drawing layer. The rest of
// Gdi.h lives in GdiObjects.cpp, GdiContexts.cpp, GdiDrawing.cpp, GdiText.cpp, GdiBlits.cpp,
// GdiFocusRect.cpp, GdiImages.cpp (bitmap files) and GdiImageLists.cpp over the private headers internal/GdiRegistry.h and internal/GdiSurface.h.

#include "platform/drawing/internal/GdiSurface.h"

#include "platform/drawing/internal/WindowLayer.h"

#include <QGuiApplication>
#include <QScreen>

#include <atomic>
#include <cstring>
#include <optional>

namespace zuvo::platform::gdi {

bool BrushColor(HBRUSH brush, COLORREF* color) {
  ObjectPtr o = BrushObject(brush);
  if (!o || o->brush.lbStyle == BS_NULL) return false;
  if (color != nullptr) *color = o->brush.lbColor;
  return true;
}

QColor ToQColor(COLORREF color) { return QColor(ToRgb(color)); }

}  // namespace zuvo::platform::gdi

COLORREF GetSysColor(int index) {
  static const COLORREF kColors[] = {
      RGB(200, 200, 200), RGB(0, 128, 128),   RGB(10, 36, 106),   RGB(128, 128, 128),
      RGB(212, 208, 200), RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),
      RGB(0, 0, 0),       RGB(255, 255, 255), RGB(212, 208, 200), RGB(212, 208, 200),
      RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255), RGB(212, 208, 200),
      RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
      RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),
      RGB(255, 255, 225),
  };
  if (index < 0 || index >= static_cast<int>(sizeof kColors / sizeof kColors[0])) return 0;
  return kColors[index];
}

HBRUSH GetSysColorBrush(int index) {
  if (index < 0 || index > COLOR_INFOBK) return nullptr;
  return reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(index + 1));
}

namespace zuvo::platform::gdi {

QRect ScreenGeometry(bool available) {
  const zuvo::platform::gdi::WindowLayer* layer = zuvo::platform::gdi::InstalledWindowLayer();
  if (layer != nullptr) {
    if (std::optional<QRect> picture = layer->testPictureRect()) return *picture;
  }
  QRect screen(0, 0, 1024, 768);
  if (zuvo::platform::EnsureApplication()) {
    if (QScreen* s = QGuiApplication::primaryScreen()) screen = available ? s->availableGeometry() : s->geometry();
  }
  return screen;
}

}  // namespace zuvo::platform::gdi

int GetSystemMetrics(int index) {
  QRect screen = zuvo::platform::gdi::ScreenGeometry(false);
  switch (index) {
    case SM_CXSCREEN: return screen.width();
    case SM_CYSCREEN: return screen.height();
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 16;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CYSMCAPTION: return 15;
    case SM_CYMENU: return 19;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    default: return 0;
  }
}

int GetDeviceCaps(HDC dc, int index) {
  zuvo::platform::gdi::DcPtr context = zuvo::platform::gdi::GdiRegistry().FindContext(dc);
  if (!context) return 0;
  const zuvo::platform::gdi::DeviceCaps& caps = context->device();
  if (caps.set) {
    switch (index) {
      case TECHNOLOGY: return DT_RASPRINTER;
      case HORZSIZE: return caps.horzRes * 254 / (caps.dpiX * 10);
      case VERTSIZE: return caps.vertRes * 254 / (caps.dpiY * 10);
      case HORZRES: return caps.horzRes;
      case VERTRES: return caps.vertRes;
      case BITSPIXEL: return 32;
      case PLANES: return 1;
      case LOGPIXELSX: return caps.dpiX;
      case LOGPIXELSY: return caps.dpiY;
      case PHYSICALWIDTH: return caps.physicalWidth;
      case PHYSICALHEIGHT: return caps.physicalHeight;
      case PHYSICALOFFSETX: return caps.offsetX;
      case PHYSICALOFFSETY: return caps.offsetY;
      default: return 0;
    }
  }
  switch (index) {
    case TECHNOLOGY: return DT_RASDISPLAY;
    case HORZSIZE: return GetSystemMetrics(SM_CXSCREEN) * 254 / 960;
    case VERTSIZE: return GetSystemMetrics(SM_CYSCREEN) * 254 / 960;
    case HORZRES: return GetSystemMetrics(SM_CXSCREEN);
    case VERTRES: return GetSystemMetrics(SM_CYSCREEN);
    case BITSPIXEL: {
      const zuvo::platform::gdi::WindowLayer* layer = zuvo::platform::gdi::InstalledWindowLayer();
      return layer != nullptr ? layer->bitsPerPixel() : 32;
    }
    case PLANES: return 1;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    default: return 0;   // the physical sizes are a printer's
  }
}
