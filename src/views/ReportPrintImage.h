// The views' print transform, free of any window or printer: where a window of w x h pixels
// goes on a page (margins, quarter turn, scale) and the two-colour image it becomes. The quote
// list and the charts print alike (WindowPrint.h copies the window, calls these, frames the
// output rectangle and stretches the image onto the page); only the colours that count as
// background differ. Pure functions; any thread.
#pragma once

#include "platform/kernel/WinBase.h"

#include <cstdint>
#include <vector>

namespace zuvo::views {

// Where the image goes on the page. The margins are a twentieth of the page on each side; the
// image keeps the window's proportions and fills the printable area along one side.
struct PrintLayout {
  int marginX = 0;
  int marginY = 0;
  bool turned = false;   // a quarter turn: the window's rows become the image's columns
  double scale = 0;
  int outputWidth = 0;   // the stretched image on the page, at least 1 x 1
  int outputHeight = 0;
  int imageWidth = 0;    // the two-colour image: h x w when turned, else w x h
  int imageHeight = 0;
};

// The layout of a window of windowWidth x windowHeight on a page of pageWidth x pageHeight.
// The image is turned when the printable area and the window are both not square and one is
// wider than high while the other is higher than wide. False, with `layout` untouched, when a
// size is not positive or the margins leave no printable area (a minimised window would divide
// by zero).
bool ComputePrintLayout(int windowWidth, int windowHeight, int pageWidth, int pageHeight, PrintLayout& layout);

// Whose window is printed: each view kind has its own background colours.
enum class PrintedView { kQuoteList, kChart };

// The colours that print white; every other colour prints black. Both kinds count the list
// backgrounds COLOR17, COLOR34, COLOR63 and COLOR64 and the button face, turned or not.
// - Quote list: also the window colour, so that its block tabs (the strip and the selected tab
//   in the button face, the others in the window colour) print as outlines with their names.
// - Chart: also the chart background COLOR01.
// The same colours whether the print is turned or not.
std::vector<COLORREF> PrintWhiteColours(bool turned, PrintedView view);

// Bytes of one row of a two-colour image `width` pixels wide: whole 16-bit words.
inline std::size_t MonochromeStride(int width) { return (static_cast<std::size_t>(width) + 15) / 16 * 2; }

// Builds the two-colour image of a window of width x height pixels (rows top-down, each pixel
// 0x00RRGGBB as a 32-bit DIB holds it; a value with its top byte set is an invalid colour and
// prints white). Turned, window pixel (x, y) goes to image pixel (height - 1 - y, x). The result
// is in CreateBitmap's one-bit format: rows of MonochromeStride(image width) bytes, leftmost
// pixel in the highest bit, 1 white. `whites` are COLORREFs (0x00BBGGRR). Empty when a size is
// not positive or `pixels` is null.
std::vector<std::uint8_t> BuildMonochromeImage(const std::uint32_t* pixels, int width, int height, bool turned,
                                               const std::vector<COLORREF>& whites);

}  // namespace zuvo::views
