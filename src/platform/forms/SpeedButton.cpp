// The speed button: a windowless button with a glyph and a caption, its groups, its glyph's
// pictures and its face.
#include "platform/forms/Button.h"

#include "platform/forms/internal/ButtonFaces.h"

#include <utility>
#include <vector>

using namespace zuvo::platform::forms;

// ---- TSpeedButton -----------------------------------------------------------------------------

TSpeedButton::TSpeedButton(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 23, 22); }

TSpeedButton::~TSpeedButton() {
  DropImages();
  if (glyph_ != nullptr) DeleteObject(glyph_);
}

void TSpeedButton::SetGroupIndex(int value) {
  if (value == groupIndex_) return;
  groupIndex_ = value;
  UpdateExclusive();
}

void TSpeedButton::SetDown(bool value) {
  if (groupIndex_ == 0) value = false;
  if (value == down_) return;
  // A group that may not be all up keeps its down button down until another goes down.
  if (down_ && !allowAllUp_) return;
  down_ = value;
  state_ = value ? bsExclusive : bsUp;
  Invalidate();
  if (value) UpdateExclusive();
}

void TSpeedButton::SetAllowAllUp(bool value) {
  if (value == allowAllUp_) return;
  allowAllUp_ = value;
  UpdateExclusive();
}

void TSpeedButton::SetFlat(bool value) {
  if (value == flat_) return;
  flat_ = value;
  Invalidate();
}

void TSpeedButton::SetNumGlyphs(int value) {
  if (value < 1 || value > 4 || value == numGlyphs_) return;
  numGlyphs_ = value;
  DropImages();
  Invalidate();
}

void TSpeedButton::SetSpacing(int value) {
  if (value == spacing_) return;
  spacing_ = value;
  Invalidate();
}

void TSpeedButton::SetGlyph(HBITMAP bitmap) {
  HBITMAP copy = nullptr;
  BITMAP info{};
  if (bitmap != nullptr && GetObjectA(bitmap, sizeof(info), &info) != 0 && info.bmWidth > 0 && info.bmHeight > 0) {
    HDC source = CreateCompatibleDC(nullptr);
    HDC target = CreateCompatibleDC(nullptr);
    copy = CreateCompatibleBitmap(source, info.bmWidth, info.bmHeight);
    if (source != nullptr && target != nullptr && copy != nullptr) {
      HGDIOBJ oldSource = SelectObject(source, bitmap);
      HGDIOBJ oldTarget = SelectObject(target, copy);
      BitBlt(target, 0, 0, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
      SelectObject(source, oldSource);
      SelectObject(target, oldTarget);
    }
    if (source != nullptr) DeleteDC(source);
    if (target != nullptr) DeleteDC(target);
  }
  DropImages();
  if (glyph_ != nullptr) DeleteObject(glyph_);
  glyph_ = copy;
  Invalidate();
}

bool TSpeedButton::LoadGlyph(const std::string& fileName) {
  auto* bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, fileName.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  if (bitmap == nullptr) return false;
  DropImages();
  if (glyph_ != nullptr) DeleteObject(glyph_);
  glyph_ = bitmap;
  Invalidate();
  return true;
}

void TSpeedButton::DropImages() {
  if (images_ != nullptr) ImageList_Destroy(images_);
  images_ = nullptr;
  glyphWidth_ = glyphHeight_ = 0;
}

// The glyph's pictures in an image list masked by the colour of its bottom-left pixel.
bool TSpeedButton::BuildImages() {
  if (images_ != nullptr) return true;
  BITMAP info{};
  if (glyph_ == nullptr || GetObjectA(glyph_, sizeof(info), &info) == 0) return false;
  const int width = info.bmWidth / numGlyphs_;
  const int height = info.bmHeight;
  if (width < 1 || height < 1) return false;
  HDC memory = CreateCompatibleDC(nullptr);
  if (memory == nullptr) return false;
  // A copy goes into the list: adding with a mask colour blackens the masked pixels.
  HBITMAP copy = CreateCompatibleBitmap(memory, info.bmWidth, height);
  HDC source = CreateCompatibleDC(nullptr);
  COLORREF transparent = CLR_NONE;
  if (copy != nullptr && source != nullptr) {
    HGDIOBJ oldSource = SelectObject(source, glyph_);
    HGDIOBJ oldMemory = SelectObject(memory, copy);
    BitBlt(memory, 0, 0, info.bmWidth, height, source, 0, 0, SRCCOPY);
    transparent = GetPixel(source, 0, height - 1);
    SelectObject(memory, oldMemory);
    SelectObject(source, oldSource);
  }
  if (source != nullptr) DeleteDC(source);
  DeleteDC(memory);
  if (copy == nullptr) return false;
  images_ = ImageList_Create(width, height, ILC_COLOR32 | ILC_MASK, numGlyphs_, 0);
  if (images_ != nullptr) ImageList_AddMasked(images_, copy, transparent);
  DeleteObject(copy);
  if (images_ == nullptr) return false;
  glyphWidth_ = width;
  glyphHeight_ = height;
  return true;
}

// The picture of the state, or for a disabled button without its own picture the up picture
// embossed: its shape in highlight one pixel down and right, then in shadow.
void TSpeedButton::DrawGlyph(HDC dc, int x, int y, bool enabled) {
  const int count = ImageList_GetImageCount(images_);
  int index = 0;
  if (!enabled) {
    index = count > 1 ? 1 : -1;
  } else if (state_ == bsDown) {
    index = count > 2 ? 2 : 0;
  } else if (state_ == bsExclusive) {
    index = count > 3 ? 3 : count > 2 ? 2 : 0;
  }
  if (index >= 0) {
    ImageList_Draw(images_, index, dc, x, y, ILD_TRANSPARENT);
    return;
  }
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP mask = CreateCompatibleBitmap(dc, glyphWidth_, glyphHeight_);
  if (memory == nullptr || mask == nullptr) {
    if (mask != nullptr) DeleteObject(mask);
    if (memory != nullptr) DeleteDC(memory);
    return;
  }
  HGDIOBJ old = SelectObject(memory, mask);
  ImageList_Draw(images_, 0, memory, 0, 0, ILD_MASK);
  std::vector<bool> shape(static_cast<std::size_t>(glyphWidth_ * glyphHeight_));
  for (int py = 0; py < glyphHeight_; ++py) {
    for (int px = 0; px < glyphWidth_; ++px) {
      shape[static_cast<std::size_t>(py * glyphWidth_ + px)] = (GetPixel(memory, px, py) & 0xFFFFFF) == 0;
    }
  }
  SelectObject(memory, old);
  DeleteObject(mask);
  DeleteDC(memory);
  for (const auto& [dx, color] : {std::pair{1, clBtnHighlight}, std::pair{0, clBtnShadow}}) {
    const COLORREF rgb = ColorToRGB(color);
    for (int py = 0; py < glyphHeight_; ++py) {
      for (int px = 0; px < glyphWidth_; ++px) {
        if (shape[static_cast<std::size_t>(py * glyphWidth_ + px)]) SetPixelV(dc, x + px + dx, y + py + dx, rgb);
      }
    }
  }
}

void TSpeedButton::Paint() {
  HDC dc = Canvas()->Handle();
  const bool enabled = Enabled();
  const bool pressedLook = enabled && (state_ == bsDown || state_ == bsExclusive);
  RECT rect{0, 0, Width(), Height()};
  if (!flat_) {
    FillColor(dc, rect, clBtnFace);
    if (pressedLook) {
      Edge(dc, rect, cl3DDkShadow, clBtnHighlight);
      Shrink(rect, 1);
      Edge(dc, rect, clBtnShadow, clBtnFace);
    } else {
      Edge(dc, rect, clBtnHighlight, cl3DDkShadow);
      Shrink(rect, 1);
      Edge(dc, rect, clBtnFace, clBtnShadow);
    }
    Shrink(rect, 1);
  } else if (pressedLook || (mouseInControl_ && enabled)) {
    Edge(dc, rect, pressedLook ? clBtnShadow : clBtnHighlight, pressedLook ? clBtnHighlight : clBtnShadow);
    Shrink(rect, 1);
  }
  if (state_ == bsExclusive && enabled && !(flat_ && mouseInControl_)) {
    // Down and not being pressed: the classic checkered face.
    const COLORREF face = ColorToRGB(clBtnFace);
    const COLORREF light = ColorToRGB(clBtnHighlight);
    for (int y = rect.top; y < rect.bottom; ++y) {
      for (int x = rect.left; x < rect.right; ++x) SetPixelV(dc, x, y, ((x + y) & 1) != 0 ? light : face);
    }
  }
  // The glyph, then the caption after it, the two centred together.
  const std::string caption = Caption();
  SIZE text{0, 0};
  if (!caption.empty()) {
    RECT measured{0, 0, 0, 0};
    DrawTextA(dc, caption.c_str(), -1, &measured, DT_SINGLELINE | DT_CALCRECT);
    text.cx = measured.right;
    text.cy = measured.bottom;
  }
  const bool glyph = BuildImages();
  const int total = (glyph ? glyphWidth_ : 0) + (glyph && !caption.empty() ? spacing_ : 0) + text.cx;
  const int offset = pressedLook ? 1 : 0;
  int x = (Width() - total) / 2 + offset;
  if (glyph) {
    DrawGlyph(dc, x, (Height() - glyphHeight_) / 2 + offset, enabled);
    x += glyphWidth_ + (caption.empty() ? 0 : spacing_);
  }
  if (!caption.empty()) {
    RECT area{x, (Height() - text.cy) / 2 + offset, x + text.cx, (Height() - text.cy) / 2 + offset + text.cy};
    DrawCaption(dc, caption, area, DT_LEFT | DT_SINGLELINE, enabled, Font()->Color());
  }
}

void TSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // The click is decided at the release by this button's own tracking.
  mouseCaptured_ = false;
  TGraphicControl::MouseDown(button, shift, x, y);
  if (button != mbLeft || !Enabled()) return;
  if (!down_) {
    state_ = bsDown;
    Invalidate();
  }
  dragging_ = true;
}

void TSpeedButton::MouseMove(TShiftState shift, int x, int y) {
  TGraphicControl::MouseMove(shift, x, y);
  if (!dragging_) return;
  TButtonState next = down_ ? bsExclusive : bsUp;
  if (Inside(x, y, Width(), Height())) next = down_ ? bsExclusive : bsDown;
  if (next != state_) {
    state_ = next;
    Invalidate();
  }
}

void TSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseUp(button, shift, x, y);
  if (!dragging_ || button != mbLeft) return;
  dragging_ = false;
  const bool click = Inside(x, y, Width(), Height());
  if (groupIndex_ == 0) {
    state_ = bsUp;
  } else if (click) {
    SetDown(!down_);
  } else {
    state_ = down_ ? bsExclusive : bsUp;
  }
  Invalidate();
  if (click) Click();
}

void TSpeedButton::Click() { TGraphicControl::Click(); }

void TSpeedButton::UpdateExclusive() {
  if (groupIndex_ == 0 || parent_ == nullptr) return;
  TWinControl* parent = parent_;
  std::vector<TControl*> siblings;
  for (int i = 0; i < parent->ControlCount(); ++i) siblings.push_back(parent->Controls(i));
  for (TControl* c : siblings) {
    if (c != this && c->Parent() == parent) {
      c->Perform(CM_BUTTONPRESSED, static_cast<WPARAM>(groupIndex_), reinterpret_cast<LPARAM>(this));
    }
  }
}

void TSpeedButton::ButtonPressed(int group, TSpeedButton* sender) {
  if (group != groupIndex_ || sender == this || sender == nullptr) return;
  if (sender->down_ && down_) {
    down_ = false;
    state_ = bsUp;
    Invalidate();
  }
  allowAllUp_ = sender->allowAllUp_;
}

void TSpeedButton::WndProc(TMessage& message) {
  switch (message.Msg) {
    case CM_BUTTONPRESSED:
      ButtonPressed(static_cast<int>(message.WParam), reinterpret_cast<TSpeedButton*>(message.LParam));
      return;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
      mouseInControl_ = message.Msg == CM_MOUSEENTER;
      if (flat_ && Enabled()) Invalidate();
      break;
    case CM_DIALOGCHAR:
      if (IsAccel(static_cast<WORD>(message.WParam), Caption()) && Enabled() && Visible() && parent_ != nullptr &&
          parent_->Showing()) {
        Click();
        message.Result = 1;
        return;
      }
      break;
    default:
      break;
  }
  TGraphicControl::WndProc(message);
}
