// The classic faces of the push button, the check box and the radio button, and the edges and
// captions that every button face (the speed button's too) draws with.
#include "platform/forms/Button.h"

#include "platform/forms/internal/ButtonFaces.h"

#include <algorithm>

namespace {

constexpr int kCheckBoxSize = 13;
constexpr int kRadioSize = 12;
constexpr int kBoxCaptionGap = 4;   // between the box and the caption

}  // namespace

namespace zuvo::platform::forms {

void FillColor(HDC dc, const RECT& rect, TColor color) {
  HBRUSH brush = CreateSolidBrush(ColorToRGB(color));
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

// A one-pixel ring just inside `rect`: top and left lines in one colour, bottom and right in the
// other (the classic raised or sunken edge).
void Edge(HDC dc, const RECT& rect, TColor topLeft, TColor bottomRight) {
  if (rect.right - rect.left < 1 || rect.bottom - rect.top < 1) return;
  FillColor(dc, RECT{rect.left, rect.top, rect.right - 1, rect.top + 1}, topLeft);
  FillColor(dc, RECT{rect.left, rect.top, rect.left + 1, rect.bottom - 1}, topLeft);
  FillColor(dc, RECT{rect.left, rect.bottom - 1, rect.right, rect.bottom}, bottomRight);
  FillColor(dc, RECT{rect.right - 1, rect.top, rect.right, rect.bottom}, bottomRight);
}

void Shrink(RECT& rect, int by) {
  rect.left += by;
  rect.top += by;
  rect.right -= by;
  rect.bottom -= by;
}

// Caption text on a transparent background; a disabled caption is embossed as the classic
// controls draw it.
void DrawCaption(HDC dc, const std::string& text, RECT rect, UINT format, bool enabled, TColor color) {
  if (text.empty()) return;
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColor = GetTextColor(dc);
  if (enabled) {
    SetTextColor(dc, ColorToRGB(color));
    DrawTextA(dc, text.c_str(), -1, &rect, format);
  } else {
    RECT raised = rect;
    OffsetRect(&raised, 1, 1);
    SetTextColor(dc, ColorToRGB(clBtnHighlight));
    DrawTextA(dc, text.c_str(), -1, &raised, format);
    SetTextColor(dc, ColorToRGB(clBtnShadow));
    DrawTextA(dc, text.c_str(), -1, &rect, format);
  }
  SetTextColor(dc, oldColor);
  SetBkMode(dc, oldMode);
}

}  // namespace zuvo::platform::forms

using namespace zuvo::platform::forms;

namespace {

// The focus frame around a caption drawn left-aligned and centred vertically in `area`.
void CaptionFocus(HDC dc, const std::string& text, const RECT& area, UINT format) {
  RECT measured = area;
  DrawTextA(dc, text.empty() ? " " : text.c_str(), -1, &measured, format | DT_CALCRECT);
  const int height = measured.bottom - measured.top;
  RECT frame{area.left - 1, area.top + (area.bottom - area.top - height) / 2 - 1, measured.right + 1, 0};
  frame.bottom = frame.top + height + 2;
  frame.top = std::max<LONG>(frame.top, 0);
  frame.right = std::min<LONG>(frame.right, area.right);
  frame.bottom = std::min<LONG>(frame.bottom, area.bottom);
  DrawFocusRect(dc, &frame);
}

}  // namespace

// ---- TButton ----------------------------------------------------------------------------------

// The classic push button: a raised two-pixel edge (sunken while pushed), a dark frame around
// the active default, the caption centred, the focus frame inside the edge.
void TButton::Paint() {
  HDC dc = Canvas()->Handle();
  RECT rect{0, 0, width_, height_};
  const bool isDefault = ButtonStyle() == BS_DEFPUSHBUTTON;
  if (isDefault) {
    Edge(dc, rect, clWindowFrame, clWindowFrame);
    Shrink(rect, 1);
  }
  if (Pushed()) {
    if (isDefault) {
      Edge(dc, rect, clBtnShadow, clBtnShadow);
    } else {
      Edge(dc, rect, cl3DDkShadow, clBtnHighlight);
      Shrink(rect, 1);
      Edge(dc, rect, clBtnShadow, cl3DLight);
    }
  } else {
    Edge(dc, rect, clBtnHighlight, cl3DDkShadow);
    Shrink(rect, 1);
    Edge(dc, rect, cl3DLight, clBtnShadow);
  }
  RECT text{4, 4, width_ - 4, height_ - 4};
  if (Pushed()) OffsetRect(&text, 1, 1);
  DrawCaption(dc, Caption(), text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS, Enabled(), Font()->Color());
  if (HasFocus()) {
    RECT focus{4, 4, width_ - 4, height_ - 4};
    DrawFocusRect(dc, &focus);
  }
}

// ---- TCheckBox --------------------------------------------------------------------------------

// The classic check box: a sunken 13-pixel box (white, or face-coloured while pushed, disabled
// or grayed) with the tick, the caption beside it with the focus frame around it.
void TCheckBox::Paint() {
  HDC dc = Canvas()->Handle();
  const bool boxRight = alignment_ == taLeftJustify;
  const int boxLeft = boxRight ? width_ - kCheckBoxSize : 0;
  const int boxTop = (height_ - kCheckBoxSize) / 2;
  RECT box{boxLeft, boxTop, boxLeft + kCheckBoxSize, boxTop + kCheckBoxSize};
  Edge(dc, box, clBtnShadow, clBtnHighlight);
  Shrink(box, 1);
  Edge(dc, box, cl3DDkShadow, cl3DLight);
  Shrink(box, 1);
  const bool enabled = Enabled();
  FillColor(dc, box, Pushed() || !enabled || state_ == cbGrayed ? clBtnFace : clWindow);
  if (state_ != cbUnchecked) {
    // A three-pixel-thick tick of seven columns, lowest at the third.
    const COLORREF tick = ColorToRGB(state_ == cbGrayed || !enabled ? clBtnShadow : clWindowText);
    for (int column = 0; column < 7; ++column) {
      const int top = column < 3 ? 2 + column : 6 - column;
      for (int row = top; row < top + 3; ++row) SetPixelV(dc, box.left + 1 + column, box.top + row, tick);
    }
  }
  const RECT text = boxRight ? RECT{0, 0, width_ - kCheckBoxSize - kBoxCaptionGap, height_}
                             : RECT{kCheckBoxSize + kBoxCaptionGap, 0, width_, height_};
  const UINT format = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
  DrawCaption(dc, Caption(), text, format, enabled, Font()->Color());
  if (HasFocus()) CaptionFocus(dc, Caption(), text, format);
}

// ---- TRadioButton -----------------------------------------------------------------------------

// The classic radio button: a round sunken box with a dot when checked, the caption beside it.
void TRadioButton::Paint() {
  TCanvas* canvas = Canvas();
  HDC dc = canvas->Handle();
  const bool boxRight = alignment_ == taLeftJustify;
  const int left = boxRight ? width_ - kRadioSize : 0;
  const int top = (height_ - kRadioSize) / 2;
  const bool enabled = Enabled();
  canvas->Pen()->SetColor(clBtnShadow);
  canvas->Brush()->SetColor(clBtnHighlight);
  canvas->Ellipse(left, top, left + kRadioSize, top + kRadioSize);
  canvas->Pen()->SetColor(cl3DDkShadow);
  canvas->Brush()->SetColor(Pushed() || !enabled ? clBtnFace : clWindow);
  canvas->Ellipse(left + 1, top + 1, left + kRadioSize - 1, top + kRadioSize - 1);
  if (checked_) {
    const TColor dot = enabled ? clWindowText : clBtnShadow;
    canvas->Pen()->SetColor(dot);
    canvas->Brush()->SetColor(dot);
    canvas->Ellipse(left + 4, top + 4, left + 8, top + 8);
  }
  const RECT text = boxRight ? RECT{0, 0, width_ - kRadioSize - kBoxCaptionGap, height_}
                             : RECT{kRadioSize + kBoxCaptionGap + 1, 0, width_, height_};
  const UINT format = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
  dc = canvas->Handle();
  DrawCaption(dc, Caption(), text, format, enabled, Font()->Color());
  if (HasFocus()) CaptionFocus(dc, Caption(), text, format);
}
