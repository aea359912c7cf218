// Labels and static texts: text with an accelerator that focuses another control.
#include "platform/forms/Panel.h"

#include "platform/forms/internal/Panel.h"

#include "platform/drawing/Gdi.h"
#include "platform/drawing/Rect.h"
#include "platform/windows/WinUser.h"

#include <algorithm>
#include <vector>

using zuvo::platform::AlignmentFlag;
using zuvo::platform::DrawCaption;
using zuvo::platform::MeasureDc;

namespace {

// The text a label measures: an empty caption, or one that is only the prefix, still has the
// height of a line.
std::string MeasuredText(const std::string& caption, bool showAccelChar) {
  if (caption.empty() || (showAccelChar && caption == "&")) return caption + " ";
  return caption;
}

// Whether `candidate` is a windowed control of the tree `from` sits in. Compares pointers only,
// so a control freed meanwhile (and so gone from the tree) is never read.
bool InSameTree(TControl* from, const TWinControl* candidate) {
  if (from == nullptr || candidate == nullptr) return false;
  TControl* top = from;
  while (top->Parent() != nullptr) top = top->Parent();
  auto* root = dynamic_cast<TWinControl*>(top);
  if (root == nullptr) return false;
  if (root == candidate) return true;
  std::vector<TWinControl*> list;
  root->GetTabOrderList(list);
  return std::find(list.begin(), list.end(), candidate) != list.end();
}

// The accelerator of a label-like control: focuses `target` when the key is the caption's.
bool FocusByAccel(TControl* self, TWinControl* target, bool showAccelChar, WPARAM key, const std::string& caption) {
  if (target == nullptr || !self->Enabled() || !showAccelChar) return false;
  if (!IsAccel(static_cast<WORD>(key), caption)) return false;
  if (!InSameTree(self, target) || !target->CanFocus()) return false;
  target->SetFocus();
  return true;
}

}  // namespace

// ---- TLabel -----------------------------------------------------------------------------------

TLabel::TLabel(TComponent* owner) : TGraphicControl(owner) {
  SetBounds(0, 0, 65, 17);
  parentColor_ = true;
}

UINT TLabel::TextFlags() const {
  UINT flags = DT_EXPANDTABS | AlignmentFlag(alignment_);
  if (wordWrap_) flags |= DT_WORDBREAK;
  if (!showAccelChar_) flags |= DT_NOPREFIX;
  return flags;
}

void TLabel::SetAlignment(TAlignment value) {
  if (value == alignment_) return;
  alignment_ = value;
  Invalidate();
}

void TLabel::SetLayout(TTextLayout value) {
  if (value == layout_) return;
  layout_ = value;
  Invalidate();
}

void TLabel::SetAutoSize(bool value) {
  if (value == autoSize_) return;
  autoSize_ = value;
  AdjustBounds();
}

void TLabel::SetWordWrap(bool value) {
  if (value == wordWrap_) return;
  wordWrap_ = value;
  AdjustBounds();
  Invalidate();
}

void TLabel::SetTransparent(bool value) {
  if (value == transparent_) return;
  transparent_ = value;
  Invalidate();
}

void TLabel::SetShowAccelChar(bool value) {
  if (value == showAccelChar_) return;
  showAccelChar_ = value;
  AdjustBounds();
  Invalidate();
}

void TLabel::AdjustBounds() {
  if (!autoSize_) return;
  MeasureDc measure(&font_);
  if (measure.dc() == nullptr) return;
  const std::string text = MeasuredText(Caption(), showAccelChar_);
  TRect rect = ClientRect();
  DrawTextA(measure.dc(), text.c_str(), -1, &rect, TextFlags() | DT_CALCRECT);
  int left = left_;
  if (alignment_ == taRightJustify) left += Width() - rect.right;
  SetBounds(left, top_, rect.right, rect.bottom);
}

void TLabel::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
      TGraphicControl::Dispatch(message);
      AdjustBounds();
      Invalidate();
      return;
    case CM_DIALOGCHAR:
      if (FocusByAccel(this, focusControl_, showAccelChar_, message.WParam, Caption())) {
        message.Result = 1;
        return;
      }
      break;
    default:
      break;
  }
  TGraphicControl::Dispatch(message);
}

void TLabel::Paint() {
  TCanvas* canvas = TGraphicControl::Canvas();
  const TRect client = ClientRect();
  if (!transparent_) {
    canvas->Brush()->SetColor(Color());
    canvas->Brush()->SetStyle(bsSolid);
    canvas->FillRect(client);
  }
  canvas->Brush()->SetStyle(bsClear);
  const std::string text = Caption();
  TRect rect = client;
  const UINT flags = TextFlags();
  if (layout_ != tlTop) {
    TRect calc = rect;
    const std::string measured = MeasuredText(text, showAccelChar_);
    DrawTextA(canvas->Handle(), measured.c_str(), -1, &calc, flags | DT_CALCRECT);
    const int free = Height() - calc.bottom;
    OffsetRect(&rect, 0, layout_ == tlBottom ? free : free / 2);
  }
  DrawCaption(canvas, text, rect, flags, Enabled());
}

// ---- TStaticText ------------------------------------------------------------------------------

TStaticText::TStaticText(TComponent* owner) : TCustomControl(owner) { SetBounds(0, 0, 65, 17); }

void TStaticText::SetAlignment(TAlignment value) {
  if (value == alignment_) return;
  alignment_ = value;
  Invalidate();
}

void TStaticText::SetAutoSize(bool value) {
  if (value == autoSize_) return;
  autoSize_ = value;
  AdjustBounds();
}

void TStaticText::SetBorderStyle(TStaticBorderStyle value) {
  if (value == borderStyle_) return;
  borderStyle_ = value;
  RecreateWnd();
  AdjustBounds();
}

void TStaticText::SetShowAccelChar(bool value) {
  if (value == showAccelChar_) return;
  showAccelChar_ = value;
  AdjustBounds();
  Invalidate();
}

void TStaticText::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  if (borderStyle_ == sbsSingle) params.Style |= WS_BORDER;
  if (borderStyle_ == sbsSunken) params.ExStyle |= WS_EX_STATICEDGE;
}

void TStaticText::AdjustBounds() {
  if (!autoSize_) return;
  MeasureDc measure(&font_);
  if (measure.dc() == nullptr) return;
  const std::string text = MeasuredText(Caption(), showAccelChar_);
  TRect rect(0, 0, 0, 0);
  DrawTextA(measure.dc(), text.c_str(), -1, &rect,
            DT_EXPANDTABS | DT_SINGLELINE | DT_CALCRECT | (showAccelChar_ ? 0 : DT_NOPREFIX));
  const int frame = borderStyle_ == sbsNone ? 0 : 2;   // one pixel of edge on each side
  const int width = rect.right + frame;
  int left = left_;
  if (alignment_ == taRightJustify) left += Width() - width;
  SetBounds(left, top_, width, rect.bottom + frame);
}

void TStaticText::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
      TCustomControl::Dispatch(message);
      AdjustBounds();
      Invalidate();
      return;
    case CM_DIALOGCHAR:
      if (FocusByAccel(this, focusControl_, showAccelChar_, message.WParam, Caption())) {
        message.Result = 1;
        return;
      }
      break;
    default:
      break;
  }
  TCustomControl::Dispatch(message);
}

void TStaticText::Paint() {
  TCanvas* canvas = Canvas();
  const TRect client = ClientRect();
  canvas->Brush()->SetColor(Color());
  canvas->Brush()->SetStyle(bsSolid);
  canvas->FillRect(client);
  canvas->Brush()->SetStyle(bsClear);
  UINT flags = DT_EXPANDTABS | DT_WORDBREAK | AlignmentFlag(alignment_);
  if (!showAccelChar_) flags |= DT_NOPREFIX;
  DrawCaption(canvas, Caption(), client, flags, Enabled());
}

