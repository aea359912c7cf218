// The main window's tool bar in the skin's colours: the bar's background and side edges, and
// each button drawn by hand (a rounded face when hot, pressed or checked, then its image).
#include "shell/MainFrame.h"

#include "platform/forms/Canvas.h"

namespace {

constexpr int kButtonCorner = 5;

}  // namespace

void TMFrame::ToolBar1AdvancedCustomDraw(TToolBar* sender, const TRect& rect, TCustomDrawStage stage, bool&) {
  if (stage != cdPrePaint || sender == nullptr) return;
  TCanvas* canvas = sender->Canvas();
  // One pixel higher so that no line is left between the bar and the panel above.
  const int top = rect.top - 1;
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(static_cast<TColor>(SkinBackground));
  canvas->FillRect(TRect(rect.left, top, rect.right, rect.bottom));
  canvas->Pen()->SetStyle(psSolid);
  canvas->Pen()->SetWidth(1);
  canvas->Pen()->SetColor(static_cast<TColor>(SkinBorder));
  canvas->MoveTo(rect.left, top);
  canvas->LineTo(rect.left, rect.bottom);
  canvas->MoveTo(rect.right - 1, top);
  canvas->LineTo(rect.right - 1, rect.bottom);
}

void TMFrame::ToolBar1AdvancedCustomDrawButton(TToolBar* sender, TToolButton* button, TCustomDrawState state,
                                               TCustomDrawStage stage, TTBCustomDrawFlags&, bool& defaultDraw) {
  if (stage != cdPrePaint || sender == nullptr || button == nullptr) return;
  // Every button is drawn here, or not at all.
  defaultDraw = false;
  const TRect r = button->BoundsRect();
  if (r.right > sender->Width()) return;
  TCanvas* canvas = sender->Canvas();
  const bool pressed = state.Contains(cdsSelected);
  if (pressed || state.Contains(cdsHot) || state.Contains(cdsChecked)) {
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(static_cast<TColor>(SkinHotBackground));
    canvas->Pen()->SetStyle(psSolid);
    canvas->Pen()->SetWidth(1);
    canvas->Pen()->SetColor(static_cast<TColor>(SkinCtrlBorder));
    canvas->RoundRect(r.left, r.top, r.right, r.bottom, kButtonCorner, kButtonCorner);
  }
  TImageList* images = sender->Images();
  if (images == nullptr) return;
  int x = (r.left + r.right - images->Width()) / 2;
  int y = (r.top + r.bottom - images->Height()) / 2;
  if (pressed) {
    ++x;
    ++y;
  }
  images->Draw(canvas, x, y, button->ImageIndex(), button->Enabled());
}
