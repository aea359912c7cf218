// Smooth output: the optional support library smoothdc.dll (antialiased text, picture format
// conversion) and its three process-wide entry points. The library is looked for on demand, on
// an NT-family system with gdiplus.dll only; every attempt that fails leaves the entry points
// empty so that the next call looks again, and once one entry point is found the library stays
// loaded for the rest of the process. The indicators' own smooth lines do not depend on it
// (EDibBitmap::DrawSmoothLine). UI thread.
#pragma once

#include "platform/desktop/Library.h"
#include "platform/kernel/WinBase.h"

// The library's entry points, null until found. DrawLineAntialiasing is looked up and never
// called.
extern zuvo::platform::library::DrawLineAntialiasingProc DrawLineAntialiasing;
extern zuvo::platform::library::TextOutAntialiasingProc TextOutAntialiasing;
extern zuvo::platform::library::ConvertBitmapProc ConvertBitmap;

// Looks the library's entry points up unless one was found already. Never reports anything.
void LoadAntialiasingHelper();
// True once at least one of the three entry points was found.
bool IsAntialiasingAvailable();
// TextOutA's drawing and result, through the library's antialiased text when it is there.
// Runs the library check first, on every call while the library is missing.
BOOL TextOutSmooth(HDC dc, int x, int y, LPCSTR text, int length);
// Converts a BMP file to the format the destination's extension names (".png", ".jpg",
// ".jpeg", ".gif"); false without the library or when the conversion fails. The BMP stays.
bool ConvertBitmapFile(LPCSTR sourceBmpPath, LPCSTR destinationPath);

// Test seam: forgets the entry points, as at start-up, so that the next call checks again.
void ResetAntialiasingHelperForTest();
