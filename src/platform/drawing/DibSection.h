// Direct access to the pixel buffer of a DIB section (CreateDIBSection, platform/drawing/Gdi.h) that
// stays coherent with drawing through memory contexts: bytes fetched for writing here show in
// the next drawing call, blit, GetPixel or GetDIBits on the bitmap, and bytes fetched here read
// what those calls drew. UI thread.
#pragma once

#include "platform/drawing/Gdi.h"

#include <cstdint>
#include <memory>

namespace zuvo::platform {
namespace gdi {
struct Object;
}

class DibSectionBits {
 public:
  // The access of a live DIB section; null for anything else. Keeps the bitmap's pixels alive
  // after DeleteObject until the access goes.
  static std::shared_ptr<DibSectionBits> Of(HBITMAP bitmap);
  explicit DibSectionBits(std::shared_ptr<gdi::Object> object);

  int width() const;
  int height() const;
  // Bytes per row, 4-byte padded.
  std::int64_t stride() const;

  // The bytes of pixel (x, y) (y counted from the top as in drawing calls), current for
  // reading; when `write`, what the caller stores there reaches the bitmap before its next use
  // through a context. Null when (x, y) lies outside. Valid until the next drawing call on the
  // bitmap.
  std::uint8_t* Pixel(int x, int y, bool write);
  // The same for pixels [x0, x1) of row y (clipped to the row): a pointer to pixel x0 of the
  // clipped span, null when nothing of it lies inside. *clippedX0 receives the first pixel.
  std::uint8_t* Span(int y, int x0, int x1, bool write, int* clippedX0);

  // The pixels [x0, x1) of row y (clipped to the row) in the image that drawing through
  // contexts uses, as 0xFFRRGGBB: a pointer to pixel x0 of the clipped span, null when nothing
  // of it lies inside; *clippedX0 receives the first pixel. Bytes written to the buffer and not
  // yet carried over are carried first, so the span reads the picture as it stands. With
  // `write` the caller may store pixels there (the top byte 0xFF): they show at once in drawing
  // through contexts, and the buffer's bytes of the span are fetched anew at their next access.
  // Writing here needs no copy in either direction, which is what routines that write many
  // pixels (smooth lines, dotted grid lines) want. Valid until the next drawing call on the
  // bitmap.
  std::uint32_t* ImageSpan(int y, int x0, int x1, bool write, int* clippedX0);

 private:
  std::shared_ptr<gdi::Object> object_;
};

}  // namespace zuvo::platform
