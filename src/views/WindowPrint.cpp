#include "views/WindowPrint.h"

#include "platform/drawing/Gdi.h"
#include "platform/windows/WinUser.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zuvo::views {

namespace {

// Owns the GDI objects of one print so that every exit frees them.
struct PrintResources {
  HDC windowCopy = nullptr;
  HBITMAP windowBitmap = nullptr;
  HGDIOBJ windowOld = nullptr;
  HDC monoDc = nullptr;
  HBITMAP monoBitmap = nullptr;
  HGDIOBJ monoOld = nullptr;
  PrintResources() = default;
  PrintResources(const PrintResources&) = delete;
  PrintResources& operator=(const PrintResources&) = delete;
  ~PrintResources() {
    if (monoDc != nullptr) {
      if (monoOld != nullptr) SelectObject(monoDc, monoOld);
      DeleteDC(monoDc);
    }
    if (monoBitmap != nullptr) DeleteObject(monoBitmap);
    if (windowCopy != nullptr) {
      if (windowOld != nullptr) SelectObject(windowCopy, windowOld);
      DeleteDC(windowCopy);
    }
    if (windowBitmap != nullptr) DeleteObject(windowBitmap);
  }
};

RECT Intersect(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}
bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Copies what the screen shows of `window` when nothing covers it: its own image, then each
// shown child window's over it (bottom of the z-order first), each cut to its parent's client
// area. `origin` is the printed window's top-left corner on the screen, `clip` the part of the
// screen this window may cover. False when a copy fails.
bool CopyWindowTree(HWND window, HDC dest, POINT origin, const RECT& clip) {
  RECT bounds{};
  if (!GetWindowRect(window, &bounds)) return false;
  const RECT shown = Intersect(bounds, clip);
  if (IsEmpty(shown)) return true;
  HDC source = GetWindowDC(window);
  if (source == nullptr) return false;
  const BOOL copied = BitBlt(dest, shown.left - origin.x, shown.top - origin.y, shown.right - shown.left,
                             shown.bottom - shown.top, source, shown.left - bounds.left, shown.top - bounds.top, SRCCOPY);
  ReleaseDC(window, source);
  if (!copied) return false;
  RECT client{};
  GetClientRect(window, &client);
  POINT corner{0, 0};
  ClientToScreen(window, &corner);
  const RECT childClip = Intersect(shown, RECT{corner.x, corner.y, corner.x + client.right, corner.y + client.bottom});
  std::vector<HWND> children;
  for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
    children.push_back(child);
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (!IsWindowVisible(*it)) continue;
    if (!CopyWindowTree(*it, dest, origin, childClip)) return false;
  }
  return true;
}

}  // namespace

bool PrintWindowImage(TPrinter& printer, HWND window, const RECT& bounds, PrintedView view) {
  const int w = bounds.right - bounds.left;
  const int h = bounds.bottom - bounds.top;
  PrintLayout layout;
  if (window == nullptr || !ComputePrintLayout(w, h, printer.PageWidth(), printer.PageHeight(), layout)) return false;
  PrintResources res;
  res.windowCopy = CreateCompatibleDC(nullptr);
  res.windowBitmap = CreateCompatibleBitmap(res.windowCopy, w, h);
  if (res.windowCopy == nullptr || res.windowBitmap == nullptr) return false;
  res.windowOld = SelectObject(res.windowCopy, res.windowBitmap);
  if (res.windowOld == nullptr) return false;
  if (!CopyWindowTree(window, res.windowCopy, POINT{bounds.left, bounds.top}, bounds)) return false;

  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;   // rows from the top
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  if (GetDIBits(res.windowCopy, res.windowBitmap, 0, static_cast<UINT>(h), pixels.data(), &info, DIB_RGB_COLORS) != h)
    return false;
  const std::vector<std::uint8_t> bits =
      BuildMonochromeImage(pixels.data(), w, h, layout.turned, PrintWhiteColours(layout.turned, view));
  if (bits.empty()) return false;

  HDC page = printer.Handle();
  res.monoDc = CreateCompatibleDC(page);
  res.monoBitmap = CreateBitmap(layout.imageWidth, layout.imageHeight, 1, 1, bits.data());
  if (res.monoDc == nullptr || res.monoBitmap == nullptr) return false;
  res.monoOld = SelectObject(res.monoDc, res.monoBitmap);
  if (res.monoOld == nullptr) return false;

  TCanvas* canvas = printer.Canvas();
  canvas->Pen()->SetColor(clBlack);
  canvas->Rectangle(layout.marginX - 1, layout.marginY - 1, layout.marginX + layout.outputWidth + 2,
                    layout.marginY + layout.outputHeight + 2);
  return StretchBlt(page, layout.marginX, layout.marginY, layout.outputWidth, layout.outputHeight, res.monoDc, 0, 0,
                    layout.imageWidth, layout.imageHeight, SRCCOPY) != FALSE;
}

}  // namespace zuvo::views
