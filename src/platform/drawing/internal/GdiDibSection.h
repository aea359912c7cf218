// Platform-internal: the directly written pixel buffer of a DIB section and the bookkeeping that
// keeps it coherent with the bitmap's image, which every drawing through a context uses.
// Rows are split into at most 64 tiles. A direct access first copies its tile from the image
// when the image may have changed since (every use of the bitmap through a context starts a new
// generation); a direct write marks its tile, and the marked tiles are copied back into the
// image before the next use through a context (SettleBitmap). So a frame that mixes drawing
// calls with single-pixel writes copies a few tiles, never the whole picture. UI thread.
#pragma once

#include "platform/internal/Guard.h"
#include "platform/drawing/internal/GdiRegistry.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zuvo::platform::gdi {

struct DibSectionState {
  std::unique_ptr<std::uint8_t[]> bits;
  int width = 0;
  int height = 0;
  int bytesPerPixel = 3;
  std::int64_t stride = 0;
  bool bottomUp = true;
  int tileWidth = 1;                // pixels per tile: ceil(width / 64), at least 16
  std::uint64_t generation = 1;     // bumped by every use through a context
  struct Row {
    std::uint64_t generation = 0;   // of `current`
    std::uint64_t current = 0;      // tiles whose bytes equal the image in that generation
    std::uint64_t written = 0;      // tiles written directly since the last settle
  };
  std::vector<Row> rows;            // by image row (top-down)
  std::vector<int> writtenRows;     // rows with `written` tiles

  // The bytes of image row y (top-down), pixel 0.
  std::uint8_t* RowBytes(int y) {
    const std::int64_t scan = bottomUp ? height - 1 - y : y;
    return bits.get() + scan * stride;
  }
};

// Makes tiles [x0, x1) of row y current for a direct access, marking them written when asked.
// The span must lie inside the bitmap.
void PrepareDibSpan(Object& bitmap, int y, int x0, int x1, bool write);
// Carries the written tiles of [x0, x1) of row y into the image; with `write` the buffer's
// tiles of the span are no longer current (the caller writes the image there). The span must
// lie inside the bitmap.
void PrepareImageSpan(Object& bitmap, int y, int x0, int x1, bool write);
// Copies the written tiles into the image and starts a new generation (from SettleBitmap).
void SettleDibSection(Object& bitmap);

}  // namespace zuvo::platform::gdi
