// Platform-internal: what the sources of the panel unit (Panel.cpp, PanelLabels.cpp) share to
// measure and draw captions.
#pragma once

#include "platform/internal/Guard.h"

#include "platform/forms/Panel.h"
#include "platform/drawing/Gdi.h"

#include <string>

namespace zuvo::platform {

// A memory context with a font selected: measures text without a window.
class MeasureDc {
 public:
  explicit MeasureDc(TFont* font) : dc_(CreateCompatibleDC(nullptr)) {
    if (dc_ != nullptr) old_ = SelectObject(dc_, font->Handle());
  }
  ~MeasureDc() {
    if (dc_ == nullptr) return;
    if (old_ != nullptr) SelectObject(dc_, old_);
    DeleteDC(dc_);
  }
  MeasureDc(const MeasureDc&) = delete;
  MeasureDc& operator=(const MeasureDc&) = delete;
  HDC dc() const { return dc_; }
  int TextHeight(const char* text) const {
    SIZE size{0, 0};
    if (dc_ != nullptr) GetTextExtentPoint32A(dc_, text, static_cast<int>(std::char_traits<char>::length(text)), &size);
    return size.cy;
  }

 private:
  HDC dc_;
  HGDIOBJ old_ = nullptr;
};

// The DrawText flag of an alignment.
UINT AlignmentFlag(TAlignment alignment);

// Draws text through the canvas (its font, transparent unless the brush is solid); disabled text
// is embossed: highlight one pixel down and right, shadow over it.
void DrawCaption(TCanvas* canvas, const std::string& text, TRect rect, UINT flags, bool enabled);

}  // namespace zuvo::platform
