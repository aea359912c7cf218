// Pictures and images: a bitmap loaded from a BMP file or its bytes, drawn plain, centred,
// stretched or transparent.
#include "platform/forms/Panel.h"

#include "platform/drawing/Gdi.h"
#include "platform/windows/WinUser.h"

// ---- TImage -----------------------------------------------------------------------------------

TPicture::~TPicture() {
  if (bitmap_ != nullptr) DeleteObject(bitmap_);
}

bool TPicture::LoadFromFile(const std::string& fileName) {
  HANDLE loaded = LoadImageA(nullptr, fileName.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
  if (loaded == nullptr) return false;
  SetBitmap(static_cast<HBITMAP>(loaded));
  return true;
}

bool TPicture::LoadFromBytes(const void* bytes, std::size_t size) {
  if (bytes == nullptr) return false;
  HBITMAP loaded = zuvo::platform::CreateBitmapFromBmpBytes(bytes, size);
  if (loaded == nullptr) return false;
  SetBitmap(loaded);
  return true;
}

void TPicture::SetBitmap(HBITMAP bitmap) {
  if (bitmap == bitmap_) return;
  HBITMAP old = bitmap_;
  bitmap_ = bitmap;
  BITMAP info{};
  if (bitmap_ != nullptr && GetObjectA(bitmap_, sizeof info, &info) != 0) {
    width_ = info.bmWidth;
    height_ = info.bmHeight;
  } else {
    bitmap_ = nullptr;   // a dead handle holds no picture
    width_ = 0;
    height_ = 0;
  }
  if (old != nullptr) DeleteObject(old);
  if (OnChange) OnChange();
}

TImage::TImage(TComponent* owner) : TGraphicControl(owner) {
  SetBounds(0, 0, 105, 105);
  picture_.OnChange = [this] { PictureChanged(); };
}

void TImage::SetStretch(bool value) {
  if (value == stretch_) return;
  stretch_ = value;
  Invalidate();
}

void TImage::SetCenter(bool value) {
  if (value == center_) return;
  center_ = value;
  Invalidate();
}

void TImage::SetTransparent(bool value) {
  if (value == transparent_) return;
  transparent_ = value;
  Invalidate();
}

void TImage::SetAutoSize(bool value) {
  if (value == autoSize_) return;
  autoSize_ = value;
  PictureChanged();
}

void TImage::PictureChanged() {
  if (autoSize_ && !picture_.Empty()) SetBounds(left_, top_, picture_.Width(), picture_.Height());
  Invalidate();
}

TRect TImage::DestRect() const {
  int w = picture_.Width();
  int h = picture_.Height();
  const int cw = Width();
  const int ch = Height();
  if (stretch_) {
    w = cw;
    h = ch;
  }
  int x = 0;
  int y = 0;
  if (center_) {
    x = (cw - w) / 2;
    y = (ch - h) / 2;
  }
  return TRect(x, y, x + w, y + h);
}

void TImage::Paint() {
  if (picture_.Empty()) return;
  const TRect dest = DestRect();
  if (dest.Width() <= 0 || dest.Height() <= 0) return;
  HDC dc = TGraphicControl::Canvas()->Handle();
  if (dc == nullptr) return;
  HDC source = CreateCompatibleDC(dc);
  if (source == nullptr) return;
  HGDIOBJ old = SelectObject(source, picture_.Bitmap());
  if (!transparent_) {
    StretchBlt(dc, dest.left, dest.top, dest.Width(), dest.Height(), source, 0, 0, picture_.Width(),
               picture_.Height(), SRCCOPY);
  } else {
    // The picture at its drawn size, masked by the colour of its bottom-left pixel. The copy is
    // masked, never the picture itself.
    const COLORREF key = GetPixel(source, 0, picture_.Height() - 1);
    HBITMAP sized = CreateCompatibleBitmap(dc, dest.Width(), dest.Height());
    HDC work = sized != nullptr ? CreateCompatibleDC(dc) : nullptr;
    HIMAGELIST list = ImageList_Create(dest.Width(), dest.Height(), ILC_MASK | ILC_COLOR32, 1, 0);
    if (work != nullptr && list != nullptr) {
      HGDIOBJ oldWork = SelectObject(work, sized);
      StretchBlt(work, 0, 0, dest.Width(), dest.Height(), source, 0, 0, picture_.Width(), picture_.Height(), SRCCOPY);
      SelectObject(work, oldWork);
      if (ImageList_AddMasked(list, sized, key) >= 0) ImageList_Draw(list, 0, dc, dest.left, dest.top, ILD_TRANSPARENT);
    }
    if (list != nullptr) ImageList_Destroy(list);
    if (work != nullptr) DeleteDC(work);
    if (sized != nullptr) DeleteObject(sized);
  }
  SelectObject(source, old);
  DeleteDC(source);
}

