// The K-line chart's back buffer: a 24-bit bottom-up device-independent bitmap that the chart
// and the indicator drawing paint into, partly through a memory device context (lines, text,
// rectangles) and partly by writing single pixels straight into its bits (grid dots, line
// starts, smooth lines). One per chart view, owned by it; used on the UI thread only.
//
// Pixel (x, y) lies at byte offset stride x (height - 1 - y) + 3x of the bits, blue, green, red
// (a COLORREF 0x00BBGGRR is written as BB, GG, RR). Every direct access goes through the
// members below, which check x against the width and y against the height (an offset check
// alone would let an x past the right edge wrap into the next row) and keep the bits and the
// context's drawing coherent: pixels written here show in the next drawing through a context
// and in BitBlt/GetPixel/GetDIBits read-backs, and pixels drawn through a context are what
// GetPixelRGB reads. Code must not write through `bits` itself. The direct writes go to the
// image that the context draws on (SetPixelDirect to the bits as well), so a picture that mixes
// both needs no copy between the two; `bits` read outside PixelBytes shows the single pixels
// written, not what the context or the lines drew.
#pragma once

#include "platform/drawing/Gdi.h"
#include "platform/kernel/WinBase.h"

#include <cstdint>
#include <memory>

namespace zuvo::platform {
class DibSectionBits;
}

class EDibBitmap {
 public:
  EDibBitmap() = default;
  // Deletes the bitmap object when one exists. The bitmap must not be selected into a context
  // any more (EDibBitmapDc has been destroyed).
  ~EDibBitmap();
  EDibBitmap(const EDibBitmap&) = delete;
  EDibBitmap& operator=(const EDibBitmap&) = delete;

  // (Re)creates the bitmap for a size: width and height below 1 become 1; nothing happens when
  // both equal the stored size (the pixels stay). Otherwise the old bitmap is deleted and a new
  // one made, its pixels black. Returns false when the bitmap cannot be made: then the buffer
  // holds no bitmap (handle, bits, width, height, stride and size all 0), every drawing into it
  // is skipped and the next call tries again. `dc` is the context the bitmap is made compatible
  // with (may be null: the screen's).
  bool Create(HDC dc, int width, int height);
  bool Exists() const { return bitmap != nullptr; }

  // Writes the pixel (x, y) for every odd x with x1 <= x < x2 (x2 excluded), in `colour`
  // (0x00BBGGRR). Pixels outside the bitmap are skipped; no bitmap: nothing. The device
  // context, its pen and raster mode are not involved.
  void DrawDottedHLine(int x1, int x2, int y, COLORREF colour);
  // One pixel straight into the bits; skipped outside 0 <= x < width, 0 <= y < height and when
  // there is no bitmap.
  void SetPixelDirect(int x, int y, COLORREF colour);
  // The pixel's bytes; 0, 0, 0 when there is no bitmap or (x, y) lies outside it.
  void GetPixelRGB(int x, int y, BYTE* red, BYTE* green, BYTE* blue);
  // The pixel as a COLORREF; 0 outside or without a bitmap.
  COLORREF GetPixelDirect(int x, int y);

  // An antialiased 1-pixel line from (x0, y0) to (x1, y1) straight into the bits (Wu's line with
  // a 16-bit error accumulator): both end points in full colour, every step between them as two
  // neighbouring pixels sharing the colour by the accumulator's high byte, blended over what is
  // there (see the .cpp). Horizontal, vertical and 45-degree lines are plain pixels. Pixels
  // outside the bitmap are skipped, and only the steps that can reach it are walked, so a line
  // running far off the buffer costs no more than its visible part. No bitmap: nothing.
  // drawEnd false leaves the pixel (x1, y1) as it is (a segment of a polyline whose next
  // segment starts there, or its last point, which a pen leaves out too).
  void DrawSmoothLine(int x0, int y0, int x1, int y1, COLORREF colour, bool drawEnd = true);

  // Direct access for routines that write many pixels (smooth lines): the 3 bytes of pixel
  // (x, y), made current for reading; when `forWrite`, the caller's bytes are carried into the
  // bitmap before its next use through a context. Null outside the bitmap or without one. The
  // pointer is valid until the next drawing through a context or the next call of Create.
  BYTE* PixelBytes(int x, int y, bool forWrite);

  // Fields, in this order. Read them freely; change them only through the members.
  HBITMAP bitmap = nullptr;   // none until the first successful Create
  BYTE* bits = nullptr;       // the pixel bits, bottom row first
  // Set only while a drawing routine has the bitmap selected into a memory context (see
  // EDibBitmapDc), null otherwise. The indicator drawing draws into this context.
  HDC memDc = nullptr;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t stride = 0;    // ((width x 24 + 31) / 32) x 4: rows padded to 4 bytes
  std::int32_t size = 0;      // height x stride

 private:
  void Reset();
  std::shared_ptr<zuvo::platform::DibSectionBits> access_;
};

// One colour component of a smooth line's blended pixel: k / 255 (k in 0..255) of the way from
// the smaller to the larger of the line's and the pixel's component (0..255), truncated, as
// extended precision computes it.
BYTE SmoothBlendComponent(int line, int pixel, int k);

// The bitmap selected into a fresh memory context for the lifetime of this object: sets
// dib.memDc, and on destruction selects the previous bitmap back, deletes the context and
// clears dib.memDc. Without a bitmap (or when no context can be made) memDc stays null and the
// drawing routines draw nothing through the context. `compatible` may be null (the screen).
// Not nestable on one EDibBitmap.
class EDibBitmapDc {
 public:
  explicit EDibBitmapDc(EDibBitmap& dib, HDC compatible = nullptr);
  ~EDibBitmapDc();
  EDibBitmapDc(const EDibBitmapDc&) = delete;
  EDibBitmapDc& operator=(const EDibBitmapDc&) = delete;
  HDC dc() const { return dib_.memDc; }

 private:
  EDibBitmap& dib_;
  HGDIOBJ previous_ = nullptr;
};
