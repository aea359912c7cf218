// The framed controls: Frame3D, panels, group boxes and bevels, and the caption calls the labels
// share (internal/Panel.h). Paint boxes are in PanelPaintBox.cpp, labels and static texts in
// PanelLabels.cpp, images in PanelImage.cpp and splitters in PanelSplitter.cpp.
#include "platform/forms/Panel.h"

#include "platform/forms/internal/Panel.h"

#include "platform/drawing/Gdi.h"
#include "platform/drawing/Rect.h"
#include "platform/windows/WinUser.h"

#include <algorithm>

namespace zuvo::platform {

UINT AlignmentFlag(TAlignment alignment) {
  switch (alignment) {
    case taRightJustify: return DT_RIGHT;
    case taCenter: return DT_CENTER;
    default: return DT_LEFT;
  }
}

void DrawCaption(TCanvas* canvas, const std::string& text, TRect rect, UINT flags, bool enabled) {
  if (!enabled) {
    const TColor colour = canvas->Font()->Color();
    OffsetRect(&rect, 1, 1);
    canvas->Font()->SetColor(clBtnHighlight);
    DrawTextA(canvas->Handle(), text.c_str(), -1, &rect, flags);
    OffsetRect(&rect, -1, -1);
    canvas->Font()->SetColor(clBtnShadow);
    DrawTextA(canvas->Handle(), text.c_str(), -1, &rect, flags);
    canvas->Font()->SetColor(colour);
    return;
  }
  DrawTextA(canvas->Handle(), text.c_str(), -1, &rect, flags);
}

}  // namespace zuvo::platform

using zuvo::platform::AlignmentFlag;
using zuvo::platform::DrawCaption;
using zuvo::platform::MeasureDc;

// ---- Shared calls -----------------------------------------------------------------------------

void Frame3D(TCanvas* canvas, TRect& rect, TColor topColor, TColor bottomColor, int width) {
  TPen* pen = canvas->Pen();
  pen->SetWidth(1);
  pen->SetStyle(psSolid);
  pen->SetMode(pmCopy);
  --rect.bottom;
  --rect.right;
  for (; width > 0; --width) {
    pen->SetColor(topColor);
    const POINT top[] = {{rect.left, rect.bottom}, {rect.left, rect.top}, {rect.right, rect.top}};
    canvas->Polyline(top, 3);
    pen->SetColor(bottomColor);
    const POINT bottom[] = {{rect.right, rect.top}, {rect.right, rect.bottom}, {rect.left - 1, rect.bottom}};
    canvas->Polyline(bottom, 3);
    InflateRect(&rect, -1, -1);
  }
  ++rect.bottom;
  ++rect.right;
}

// ---- TPanel -----------------------------------------------------------------------------------

TPanel::TPanel(TComponent* owner) : TCustomControl(owner) { SetBounds(0, 0, 185, 41); }

void TPanel::FrameChanged() {
  Realign();
  Invalidate();
}

void TPanel::SetBevelOuter(TBevelCut value) {
  if (value == bevelOuter_) return;
  bevelOuter_ = value;
  FrameChanged();
}

void TPanel::SetBevelInner(TBevelCut value) {
  if (value == bevelInner_) return;
  bevelInner_ = value;
  FrameChanged();
}

void TPanel::SetBevelWidth(TBevelWidth value) {
  value = std::max(1, value);
  if (value == bevelWidth_) return;
  bevelWidth_ = value;
  FrameChanged();
}

void TPanel::SetBorderWidth(int value) {
  value = std::max(0, value);
  if (value == borderWidth_) return;
  borderWidth_ = value;
  FrameChanged();
}

void TPanel::SetBorderStyle(TBorderStyle value) {
  if (value == borderStyle_) return;
  borderStyle_ = value;
  RecreateWnd();
}

void TPanel::SetAlignment(TAlignment value) {
  if (value == alignment_) return;
  alignment_ = value;
  Invalidate();
}

void TPanel::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  if (borderStyle_ == bsSingle) params.Style |= WS_BORDER;
}

int TPanel::FrameSize() const {
  int size = borderWidth_;
  if (bevelOuter_ != bvNone) size += bevelWidth_;
  if (bevelInner_ != bvNone) size += bevelWidth_;
  return size;
}

void TPanel::AdjustClientRect(TRect& rect) {
  TCustomControl::AdjustClientRect(rect);
  const int inset = FrameSize();
  InflateRect(&rect, -inset, -inset);
}

void TPanel::Resize() {
  Invalidate();
  TCustomControl::Resize();
}

void TPanel::Paint() {
  TCanvas* canvas = Canvas();
  TRect rect = ClientRect();
  auto bevel = [&](TBevelCut cut) {
    if (cut == bvNone) return;
    if (cut == bvSpace) {
      Frame3D(canvas, rect, Color(), Color(), bevelWidth_);
    } else {
      const bool lowered = cut == bvLowered;
      Frame3D(canvas, rect, lowered ? clBtnShadow : clBtnHighlight, lowered ? clBtnHighlight : clBtnShadow, bevelWidth_);
    }
  };
  bevel(bevelOuter_);
  Frame3D(canvas, rect, Color(), Color(), borderWidth_);
  bevel(bevelInner_);
  canvas->Brush()->SetColor(Color());
  canvas->Brush()->SetStyle(bsSolid);
  canvas->FillRect(rect);

  const std::string text = Caption();
  if (text.empty()) return;
  canvas->Brush()->SetStyle(bsClear);
  const int fontHeight = canvas->TextHeight("W");
  rect.top = (rect.bottom + rect.top - fontHeight) / 2;
  rect.bottom = rect.top + fontHeight;
  DrawCaption(canvas, text, rect, DT_EXPANDTABS | DT_VCENTER | AlignmentFlag(alignment_), Enabled());
}

// ---- TGroupBox --------------------------------------------------------------------------------

TGroupBox::TGroupBox(TComponent* owner) : TCustomControl(owner) { SetBounds(0, 0, 185, 105); }

void TGroupBox::AdjustClientRect(TRect& rect) {
  TCustomControl::AdjustClientRect(rect);
  MeasureDc measure(&font_);
  rect.top += measure.TextHeight("0");
  InflateRect(&rect, -2, -2);   // the etched frame's two lines
}

void TGroupBox::Dispatch(TMessage& message) {
  if (message.Msg == CM_DIALOGCHAR && IsAccel(static_cast<WORD>(message.WParam), Caption()) && CanFocus()) {
    if (TWinControl* first = FindNextControl(nullptr, true, true)) {
      first->SetFocus();
      message.Result = 1;
      return;
    }
  }
  TCustomControl::Dispatch(message);
}

void TGroupBox::Paint() {
  TCanvas* canvas = Canvas();
  const int textHeight = canvas->TextHeight("0");
  // The etched frame: a highlight frame one pixel down and right under a shadow frame.
  TRect frame(1, textHeight / 2, Width(), Height());
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(clBtnHighlight);
  canvas->FrameRect(frame);
  OffsetRect(&frame, -1, -1);
  canvas->Brush()->SetColor(clBtnShadow);
  canvas->FrameRect(frame);

  const std::string text = Caption();
  if (text.empty()) return;
  TRect rect(8, 0, 0, textHeight);
  DrawTextA(canvas->Handle(), text.c_str(), -1, &rect, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
  canvas->Brush()->SetColor(Color());   // the caption cuts the top line
  DrawCaption(canvas, text, rect, DT_LEFT | DT_SINGLELINE, Enabled());
}

// ---- TBevel -----------------------------------------------------------------------------------

TBevel::TBevel(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 50, 50); }

void TBevel::SetShape(TBevelShape value) {
  if (value == shape_) return;
  shape_ = value;
  Invalidate();
}

void TBevel::SetStyle(TBevelStyle value) {
  if (value == style_) return;
  style_ = value;
  Invalidate();
}

void TBevel::Paint() {
  TCanvas* canvas = TGraphicControl::Canvas();
  TPen* pen = canvas->Pen();
  pen->SetWidth(1);
  pen->SetStyle(psSolid);
  pen->SetMode(pmCopy);
  TColor color1 = style_ == bsLowered ? clBtnShadow : clBtnHighlight;
  TColor color2 = style_ == bsLowered ? clBtnHighlight : clBtnShadow;
  auto bevelRect = [&](const TRect& r) {
    pen->SetColor(color1);
    const POINT topLeft[] = {{r.left, r.bottom}, {r.left, r.top}, {r.right, r.top}};
    canvas->Polyline(topLeft, 3);
    pen->SetColor(color2);
    const POINT bottomRight[] = {{r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
    canvas->Polyline(bottomRight, 3);
  };
  auto bevelLine = [&](TColor color, int x1, int y1, int x2, int y2) {
    pen->SetColor(color);
    canvas->MoveTo(x1, y1);
    canvas->LineTo(x2, y2);
  };
  const int w = Width();
  const int h = Height();
  switch (shape_) {
    case bsBox:
      bevelRect(TRect(0, 0, w - 1, h - 1));
      break;
    case bsFrame: {
      const TColor first = color1;
      color1 = color2;
      bevelRect(TRect(1, 1, w - 1, h - 1));
      color2 = first;
      color1 = first;
      bevelRect(TRect(0, 0, w - 2, h - 2));
      break;
    }
    case bsTopLine:
      bevelLine(color1, 0, 0, w, 0);
      bevelLine(color2, 0, 1, w, 1);
      break;
    case bsBottomLine:
      bevelLine(color1, 0, h - 2, w, h - 2);
      bevelLine(color2, 0, h - 1, w, h - 1);
      break;
    case bsLeftLine:
      bevelLine(color1, 0, 0, 0, h);
      bevelLine(color2, 1, 0, 1, h);
      break;
    case bsRightLine:
      bevelLine(color1, w - 2, 0, w - 2, h);
      bevelLine(color2, w - 1, 0, w - 1, h);
      break;
    case bsSpacer:
      break;
  }
}

