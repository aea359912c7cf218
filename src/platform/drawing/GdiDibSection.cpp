// DIB sections: bitmaps whose pixels the program also writes directly, kept coherent with the
// image that drawing through contexts uses (see internal/GdiDibSection.h).

#include "platform/drawing/DibSection.h"
#include "platform/drawing/internal/GdiDibSection.h"

#include "platform/kernel/Application.h"

#include <QImage>

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace zuvo::platform::gdi {

constexpr int kMinDibTileWidth = 16;
constexpr long long kMaxDibPixels = 64LL * 1024 * 1024;

namespace {

constexpr int kTilesPerRow = 64;

// Tiles [first, last] of a span as a mask.
std::uint64_t TileMask(const DibSectionState& d, int x0, int x1) {
  const int first = x0 / d.tileWidth;
  const int last = (x1 - 1) / d.tileWidth;
  const std::uint64_t upper = last >= 63 ? ~0ull : ((1ull << (last + 1)) - 1);
  return upper & ~((1ull << first) - 1);
}

// Copies the pixels of the tiles in `mask` of row y between the buffer and the image.
void CopyTiles(Object& bitmap, int y, std::uint64_t mask, bool toImage) {
  DibSectionState& d = *bitmap.dib;
  std::uint8_t* bytes = d.RowBytes(y);
  QRgb* line = toImage ? reinterpret_cast<QRgb*>(bitmap.image.scanLine(y))
                       : const_cast<QRgb*>(reinterpret_cast<const QRgb*>(bitmap.image.constScanLine(y)));
  while (mask != 0) {
    const int tile = std::countr_zero(mask);
    int runEnd = tile;
    while (runEnd + 1 < kTilesPerRow && (mask >> (runEnd + 1) & 1)) ++runEnd;
    const std::uint64_t run = runEnd >= 63 ? ~0ull << tile : ((1ull << (runEnd + 1)) - 1) & (~0ull << tile);
    mask &= ~run;
    const int x0 = tile * d.tileWidth;
    const int x1 = std::min(d.width, (runEnd + 1) * d.tileWidth);
    const int step = d.bytesPerPixel;
    std::uint8_t* p = bytes + static_cast<std::int64_t>(x0) * step;
    if (toImage) {
      for (int x = x0; x < x1; ++x, p += step) line[x] = 0xFF000000u | (p[2] << 16) | (p[1] << 8) | p[0];
    } else {
      for (int x = x0; x < x1; ++x, p += step) {
        const QRgb c = line[x];
        p[0] = static_cast<std::uint8_t>(c);
        p[1] = static_cast<std::uint8_t>(c >> 8);
        p[2] = static_cast<std::uint8_t>(c >> 16);
      }
    }
  }
}

}  // namespace

void PrepareDibSpan(Object& bitmap, int y, int x0, int x1, bool write) {
  DibSectionState& d = *bitmap.dib;
  DibSectionState::Row& row = d.rows[static_cast<std::size_t>(y)];
  if (row.generation != d.generation) {
    // Drawing may have changed the image since; written tiles were settled before that.
    row.generation = d.generation;
    row.current = 0;
  }
  const std::uint64_t tiles = TileMask(d, x0, x1);
  if (const std::uint64_t stale = tiles & ~row.current) {
    CopyTiles(bitmap, y, stale, false);
    row.current |= stale;
  }
  if (write) {
    if (row.written == 0) d.writtenRows.push_back(y);
    row.written |= tiles;
  }
}

void PrepareImageSpan(Object& bitmap, int y, int x0, int x1, bool write) {
  DibSectionState& d = *bitmap.dib;
  DibSectionState::Row& row = d.rows[static_cast<std::size_t>(y)];
  const std::uint64_t tiles = TileMask(d, x0, x1);
  if (const std::uint64_t pending = tiles & row.written) {
    CopyTiles(bitmap, y, pending, true);
    row.written &= ~pending;
  }
  if (!write) return;
  if (row.generation != d.generation) {
    row.generation = d.generation;
    row.current = 0;
  }
  row.current &= ~tiles;
}

void SettleDibSection(Object& bitmap) {
  DibSectionState& d = *bitmap.dib;
  for (int y : d.writtenRows) {
    DibSectionState::Row& row = d.rows[static_cast<std::size_t>(y)];
    CopyTiles(bitmap, y, row.written, true);
    row.written = 0;
  }
  d.writtenRows.clear();
  ++d.generation;
}

}  // namespace zuvo::platform::gdi

using zuvo::platform::gdi::DibSectionState;
using zuvo::platform::gdi::Kind;
using zuvo::platform::gdi::Object;

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD) {
  if (bits != nullptr) *bits = nullptr;
  if (info == nullptr || usage != DIB_RGB_COLORS || section != nullptr) return nullptr;
  const BITMAPINFOHEADER& header = info->bmiHeader;
  if (header.biSize < 40 || header.biPlanes != 1 || header.biCompression != BI_RGB) return nullptr;
  if (header.biBitCount != 24 && header.biBitCount != 32) return nullptr;
  const long long width = header.biWidth;
  const long long height = header.biHeight < 0 ? -static_cast<long long>(header.biHeight) : header.biHeight;
  if (width < 1 || height < 1 || width * height > zuvo::platform::gdi::kMaxDibPixels) return nullptr;
  if (!zuvo::platform::EnsureApplication()) return nullptr;

  auto state = std::make_shared<DibSectionState>();
  state->width = static_cast<int>(width);
  state->height = static_cast<int>(height);
  state->bytesPerPixel = header.biBitCount / 8;
  state->stride = (width * header.biBitCount + 31) / 32 * 4;
  state->bottomUp = header.biHeight > 0;
  state->tileWidth = std::max<int>(zuvo::platform::gdi::kMinDibTileWidth, static_cast<int>((width + 63) / 64));
  state->bits.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(state->stride * height)]());
  if (!state->bits) return nullptr;
  try {
    state->rows.resize(static_cast<std::size_t>(height));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }

  auto object = std::make_shared<Object>();
  object->kind = Kind::Bitmap;
  object->image = QImage(state->width, state->height, QImage::Format_RGB32);
  if (object->image.isNull()) return nullptr;
  object->image.fill(Qt::black);
  object->dib = state;
  HBITMAP handle = zuvo::platform::gdi::GdiRegistry().Add(object);
  if (handle != nullptr && bits != nullptr) *bits = state->bits.get();
  return handle;
}

namespace zuvo::platform {

std::shared_ptr<DibSectionBits> DibSectionBits::Of(HBITMAP bitmap) {
  gdi::ObjectPtr object = gdi::GdiRegistry().Find(bitmap);
  if (!object || object->kind != gdi::Kind::Bitmap || !object->dib) return nullptr;
  return std::make_shared<DibSectionBits>(std::move(object));
}

DibSectionBits::DibSectionBits(std::shared_ptr<gdi::Object> object) : object_(std::move(object)) {}

int DibSectionBits::width() const { return object_->dib->width; }
int DibSectionBits::height() const { return object_->dib->height; }
std::int64_t DibSectionBits::stride() const { return object_->dib->stride; }

std::uint8_t* DibSectionBits::Pixel(int x, int y, bool write) {
  DibSectionState& d = *object_->dib;
  if (x < 0 || y < 0 || x >= d.width || y >= d.height) return nullptr;
  gdi::PrepareDibSpan(*object_, y, x, x + 1, write);
  return d.RowBytes(y) + static_cast<std::int64_t>(x) * d.bytesPerPixel;
}

std::uint8_t* DibSectionBits::Span(int y, int x0, int x1, bool write, int* clippedX0) {
  DibSectionState& d = *object_->dib;
  if (y < 0 || y >= d.height) return nullptr;
  x0 = std::max(x0, 0);
  x1 = std::min(x1, d.width);
  if (x0 >= x1) return nullptr;
  gdi::PrepareDibSpan(*object_, y, x0, x1, write);
  if (clippedX0 != nullptr) *clippedX0 = x0;
  return d.RowBytes(y) + static_cast<std::int64_t>(x0) * d.bytesPerPixel;
}

std::uint32_t* DibSectionBits::ImageSpan(int y, int x0, int x1, bool write, int* clippedX0) {
  DibSectionState& d = *object_->dib;
  if (y < 0 || y >= d.height) return nullptr;
  x0 = std::max(x0, 0);
  x1 = std::min(x1, d.width);
  if (x0 >= x1) return nullptr;
  gdi::PrepareImageSpan(*object_, y, x0, x1, write);
  if (clippedX0 != nullptr) *clippedX0 = x0;
  QImage& image = object_->image;
  std::uint32_t* line = write ? reinterpret_cast<std::uint32_t*>(image.scanLine(y))
                              : const_cast<std::uint32_t*>(reinterpret_cast<const std::uint32_t*>(image.constScanLine(y)));
  return line + x0;
}

}  // namespace zuvo::platform
