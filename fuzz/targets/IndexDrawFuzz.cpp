// Fuzz target "indexdraw": a formula with drawing calls and its bars drawn into a small back buffer.
// Input: a control part, the formula text (GBK, as a user types it), optionally raw bars and
// optionally a picture file. The control's bytes, in order: the bar count (modulo 65, default
// 30), how many of them are calculated (modulo bar count + 1, default all: a live update leaves
// the chart more bars than values), the bar width and gap in eighths of a pixel, the first
// visible column, the visible count, the flags (1 reversed axis, 2 KLineMode, 4 smoothing, 8 a
// black background, 16 the axis with an extra time between every two bars), the pane's left,
// top, width and height as signed bytes around the 64 x 64 buffer (so panes reach past every
// edge), and the pane's min and max as 32-bit floats (NaN and infinities come up). The raw part's
// 32-byte records overwrite the generated bars from bar 0. The picture part becomes the files
// "..\cfg\Bmp\P.bmp", "..\cfg\Icon\Icon1.bmp" and "..\cfg\Icon\Icon14.bmp".
// Properties: calculating and drawing (the background calls, then DrawIndicator with its price
// styles and per-bar calls) never reads or writes outside a buffer (the sanitizers watch) and
// does not crash; the buffer keeps its size; every object made for drawing is released, so the
// context's pen, brush and font are the ones it had before.
#include "FuzzSupport.h"
#include "FuzzTargets.h"

#include "data/DataAgent.h"
#include "data/UtilData.h"
#include "formula/DibBitmap.h"
#include "formula/FormulaCompiler.h"
#include "formula/FormulaPools.h"
#include "formula/IndexDraw.h"
#include "formula/IndexEval.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kMaxFormula = 4 * 1024;
constexpr std::uint32_t kMaxBars = 64;
constexpr int kBufferSide = 64;

float FloatOf(fuzz::ControlReader& control, float fallback) {
  float value = fallback;
  const std::string_view bytes = control.Bytes(sizeof value);
  if (bytes.size() == sizeof value) std::memcpy(&value, bytes.data(), sizeof value);
  return value;
}

}  // namespace

int FuzzIndexDraw(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const fuzz::ControlledInput parts = fuzz::SplitControlAndParts(input, 4);
  fuzz::ControlReader control(parts.control);
  const std::uint32_t count = control.U8(30) % (kMaxBars + 1);
  const std::uint32_t calculated = control.U8(255) % (count + 1);
  const double w = control.U8(64) / 8.0;
  const double g = control.U8(16) / 8.0;
  const int first = control.U8(0);
  const int visible = control.U8(200);
  const std::uint8_t flags = control.U8(4);
  RECT rect{};
  rect.left = static_cast<std::int8_t>(control.U8(0));
  rect.top = static_cast<std::int8_t>(control.U8(0));
  rect.right = rect.left + static_cast<std::int8_t>(control.U8(60));
  rect.bottom = rect.top + static_cast<std::int8_t>(control.U8(60));
  const double min = FloatOf(control, 0.0f);
  const double max = FloatOf(control, 200.0f);
  const std::string formula(parts.parts.empty() ? std::string_view() : parts.parts[0].substr(0, kMaxFormula));

  std::vector<ChartBar> bars = fuzz::WanderingBars(count);
  if (parts.parts.size() > 1 && !bars.empty()) {
    const std::string_view raw = parts.parts[1];
    std::memcpy(bars.data(), raw.data(), std::min(raw.size(), bars.size() * sizeof(ChartBar)));
  }
  // The chart's axis: the bars' times, or those with a time of no bar between them. Bars whose
  // times are out of order only make gaps.
  std::vector<std::uint32_t> axis;
  for (std::uint32_t i = 0; i < count; ++i) {
    axis.push_back(bars[i].time);
    if ((flags & 16) != 0) axis.push_back(bars[i].time + 1);
  }
  if (parts.parts.size() > 2) {
    fuzz::Sandbox::Write("cfg/Bmp/P.bmp", parts.parts[2]);
    fuzz::Sandbox::Write("cfg/Icon/Icon1.bmp", parts.parts[2]);
    fuzz::Sandbox::Write("cfg/Icon/Icon14.bmp", parts.parts[2]);
  }

  ColorTable[0] = (flags & 8) != 0 ? RGB(0, 0, 0) : RGB(255, 255, 255);
  CreateFormulaPools();
  {
    CZvIndex indicator;
    if (CompileFormula(&indicator, formula.c_str(), true)) {
      InstrumentRecord instrument{};
      instrument.priceDivisor = 100;
      CalculateIndicator(&indicator, nullptr, kAgentNone, 0, &instrument, bars.data(), calculated, false, false);

      EDibBitmap dib;
      FUZZ_CHECK(dib.Create(nullptr, kBufferSide, kBufferSide), "a small back buffer can be made");
      {
        EDibBitmapDc scope(dib);
        HDC dc = scope.dc();
        const HGDIOBJ pen = GetCurrentObject(dc, OBJ_PEN);
        const HGDIOBJ brush = GetCurrentObject(dc, OBJ_BRUSH);
        const HGDIOBJ font = GetCurrentObject(dc, OBJ_FONT);
        const bool reversed = (flags & 1) != 0;
        const int axisLength = static_cast<int>(axis.size());
        IndexDrawSettings settings;
        settings.kLineMode = (flags & 2) != 0 ? 1 : 0;
        settings.antiAlias = (flags & 4) != 0;
        indicator.RenderDrawCalls(dc, rect, first, visible, axis.data(), axisLength, bars.data(),
                                  static_cast<int>(count), reversed, true);
        // Draw twice: the second paint uses the pictures the first one cached.
        for (int paint = 0; paint < 2; ++paint) {
          DrawIndicator(&indicator, &dib, rect, first, visible, axis.data(), axisLength, bars.data(),
                        static_cast<int>(count), w, g, min, max, reversed, true, settings.antiAlias, kNoMarkerValue,
                        settings);
        }
        FUZZ_CHECK(GetCurrentObject(dc, OBJ_PEN) == pen, "the context's pen comes back");
        FUZZ_CHECK(GetCurrentObject(dc, OBJ_BRUSH) == brush, "the context's brush comes back");
        FUZZ_CHECK(GetCurrentObject(dc, OBJ_FONT) == font, "the context's font comes back");
      }
      FUZZ_CHECK(dib.width == kBufferSide && dib.height == kBufferSide, "drawing leaves the buffer's size alone");
    }
  }
  DestroyFormulaPools();
  FreeAllAgents();
  return 0;
}
