#include "views/ReportPrintImage.h"

#include "data/UtilData.h"
#include "platform/drawing/Gdi.h"

#include <algorithm>

namespace zuvo::views {

namespace {

// The list's backgrounds: odd rows, header, even rows, current row.
constexpr int kWhiteColourKeys[] = {17, 34, 63, 64};
constexpr int kChartBackgroundKey = 1;

// A COLORREF (0x00BBGGRR) as a 32-bit DIB pixel (0x00RRGGBB).
std::uint32_t AsDibPixel(COLORREF colour) {
  return ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}

// The stretched side: the window's side times the scale, less one, never below one pixel.
int OutputSide(int side, double scale) { return std::max(1, static_cast<int>(side * scale) - 1); }

// One byte per window pixel, 1 for white, in the window's order.
std::vector<std::uint8_t> WhiteMask(const std::uint32_t* pixels, std::size_t count, const std::vector<COLORREF>& whites) {
  std::vector<std::uint32_t> white;
  white.reserve(whites.size());
  for (COLORREF c : whites) white.push_back(AsDibPixel(c));
  std::vector<std::uint8_t> mask(count);
  // Screens are mostly runs of one colour: the last answer is reused while the colour repeats.
  std::uint32_t lastPixel = pixels[0] ^ 1u;
  std::uint8_t lastAnswer = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t p = pixels[i];
    if (p != lastPixel) {
      lastPixel = p;
      lastAnswer = (p & 0xFF000000u) != 0 || std::find(white.begin(), white.end(), p) != white.end() ? 1 : 0;
    }
    mask[i] = lastAnswer;
  }
  return mask;
}

}  // namespace

bool ComputePrintLayout(int windowWidth, int windowHeight, int pageWidth, int pageHeight, PrintLayout& layout) {
  if (windowWidth <= 0 || windowHeight <= 0 || pageWidth <= 0 || pageHeight <= 0) return false;
  PrintLayout result;
  result.marginX = pageWidth / 20;
  result.marginY = pageHeight / 20;
  const int printableWidth = pageWidth - 2 * result.marginX;
  const int printableHeight = pageHeight - 2 * result.marginY;
  if (printableWidth <= 0 || printableHeight <= 0) return false;
  const double w = windowWidth;
  const double h = windowHeight;
  const double pw = printableWidth;
  const double ph = printableHeight;
  result.turned = printableWidth != printableHeight && windowWidth != windowHeight &&
                  (printableHeight < printableWidth) != (windowHeight < windowWidth);
  if (result.turned) {
    result.scale = std::min(ph / w, pw / h);
    result.outputWidth = OutputSide(windowHeight, result.scale);
    result.outputHeight = OutputSide(windowWidth, result.scale);
    result.imageWidth = windowHeight;
    result.imageHeight = windowWidth;
  } else {
    result.scale = std::min(pw / w, ph / h);
    result.outputWidth = OutputSide(windowWidth, result.scale);
    result.outputHeight = OutputSide(windowHeight, result.scale);
    result.imageWidth = windowWidth;
    result.imageHeight = windowHeight;
  }
  layout = result;
  return true;
}

std::vector<COLORREF> PrintWhiteColours(bool turned, PrintedView view) {
  std::vector<COLORREF> whites;
  if (view == PrintedView::kChart) whites.push_back(ColorTable[kChartBackgroundKey - 1]);
  whites.push_back(GetSysColor(COLOR_BTNFACE));
  // The quote list's block tabs: the unselected ones are filled with the window colour. Printed
  // black they would be solid bars hiding their names.
  if (view == PrintedView::kQuoteList) whites.push_back(GetSysColor(COLOR_WINDOW));
  for (int key : kWhiteColourKeys) whites.push_back(ColorTable[key - 1]);
  return whites;
}

std::vector<std::uint8_t> BuildMonochromeImage(const std::uint32_t* pixels, int width, int height, bool turned,
                                               const std::vector<COLORREF>& whites) {
  if (pixels == nullptr || width <= 0 || height <= 0) return {};
  const std::size_t w = static_cast<std::size_t>(width);
  const std::size_t h = static_cast<std::size_t>(height);
  const std::vector<std::uint8_t> mask = WhiteMask(pixels, w * h, whites);
  const std::size_t imageWidth = turned ? h : w;
  const std::size_t imageHeight = turned ? w : h;
  const std::size_t stride = MonochromeStride(static_cast<int>(imageWidth));
  std::vector<std::uint8_t> bits(stride * imageHeight, 0);
  if (!turned) {
    for (std::size_t y = 0; y < h; ++y) {
      const std::uint8_t* source = &mask[y * w];
      std::uint8_t* row = &bits[y * stride];
      for (std::size_t x = 0; x < w; ++x) row[x >> 3] |= static_cast<std::uint8_t>(source[x] << (7 - (x & 7)));
    }
    return bits;
  }
  // Turned: image row x holds window column x read from the bottom up. Done in bands of window
  // rows so that the columns read stay in the cache.
  constexpr std::size_t kBand = 64;
  for (std::size_t top = 0; top < h; top += kBand) {
    const std::size_t bottom = std::min(h, top + kBand);
    for (std::size_t x = 0; x < w; ++x) {
      std::uint8_t* row = &bits[x * stride];
      for (std::size_t y = top; y < bottom; ++y) {
        const std::size_t u = h - 1 - y;
        row[u >> 3] |= static_cast<std::uint8_t>(mask[y * w + x] << (7 - (u & 7)));
      }
    }
  }
  return bits;
}

}  // namespace zuvo::views
