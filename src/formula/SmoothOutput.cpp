// Antialiased output: the smooth segment of the indicators' 1-pixel lines, and the optional
// support library smoothdc.dll with its text and picture wrappers.
#include "formula/SmoothOutput.h"

#include "formula/IndexDrawParts.h"
#include "platform/drawing/Gdi.h"
#include "platform/windows/WinUser.h"

using zuvo::platform::library::ConvertBitmapProc;
using zuvo::platform::library::DrawLineAntialiasingProc;
using zuvo::platform::library::TextOutAntialiasingProc;

DrawLineAntialiasingProc DrawLineAntialiasing = nullptr;
TextOutAntialiasingProc TextOutAntialiasing = nullptr;
ConvertBitmapProc ConvertBitmap = nullptr;

namespace {

constexpr const char* kSupportLibrary = "smoothdc.dll";
constexpr const char* kGdiPlus = "gdiplus.dll";

// The use of the library this unit took; kept for the life of the process.
HMODULE supportLibrary = nullptr;

}  // namespace

void DrawSmoothSegment(EDibBitmap& dib, int x1, int y1, int x2, int y2, COLORREF colour) {
  // The end is left to the next segment (or, for the last point of a piece, left out as the
  // pen leaves it out), so smooth and pen-drawn lines cover the same end points.
  dib.DrawSmoothLine(x1, y1, x2, y2, colour, false);
}

void LoadAntialiasingHelper() {
  if (IsAntialiasingAvailable()) return;
  // The high bit of the version word marks the old, non-NT family.
  if ((GetVersion() & 0x80000000u) != 0) return;
  if (zuvo::platform::library::FindLoadedModule(kGdiPlus) == nullptr && LoadLibraryA(kGdiPlus) == nullptr) return;
  // The library is a module of the platform's own, without a file: whether it is there is what
  // loading it answers (it fails while the library is switched off), so the load stands for
  // the check of the file. A loaded library is asked again too, so that being switched off
  // counts even after an earlier use.
  HMODULE library = LoadLibraryA(kSupportLibrary);
  if (library == nullptr) return;
  DrawLineAntialiasing = reinterpret_cast<DrawLineAntialiasingProc>(GetProcAddress(library, "DrawLineAntialiasing"));
  TextOutAntialiasing = reinterpret_cast<TextOutAntialiasingProc>(GetProcAddress(library, "TextOutAntialiasing"));
  ConvertBitmap = reinterpret_cast<ConvertBitmapProc>(GetProcAddress(library, "ConvertBitmap"));
  if (!IsAntialiasingAvailable()) {
    // Nothing found: give the use back, the next call loads again.
    FreeLibrary(library);
    return;
  }
  if (supportLibrary == nullptr) {
    supportLibrary = library;
  } else {
    FreeLibrary(library);
  }
}

bool IsAntialiasingAvailable() {
  return DrawLineAntialiasing != nullptr || TextOutAntialiasing != nullptr || ConvertBitmap != nullptr;
}

BOOL TextOutSmooth(HDC dc, int x, int y, LPCSTR text, int length) {
  LoadAntialiasingHelper();
  if (TextOutAntialiasing != nullptr) return TextOutAntialiasing(dc, x, y, text, length);
  return TextOutA(dc, x, y, text, length);
}

bool ConvertBitmapFile(LPCSTR sourceBmpPath, LPCSTR destinationPath) {
  LoadAntialiasingHelper();
  if (ConvertBitmap == nullptr || sourceBmpPath == nullptr || destinationPath == nullptr) return false;
  return ConvertBitmap(sourceBmpPath, destinationPath) != 0;
}

void ResetAntialiasingHelperForTest() {
  DrawLineAntialiasing = nullptr;
  TextOutAntialiasing = nullptr;
  ConvertBitmap = nullptr;
  if (supportLibrary != nullptr) FreeLibrary(supportLibrary);
  supportLibrary = nullptr;
}
