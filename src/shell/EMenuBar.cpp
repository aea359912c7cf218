#include "shell/EMenuBar.h"

#include "formula/SmoothOutput.h"
#include "platform/kernel/Profile.h"
#include "platform/text/Text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr int kMaxMeasuredCaption = 255;
constexpr int kMaxPopupCaption = 127;

// The background cache every bar shares: a bitmap of `capacity` whose top-left `drawn` part holds
// the background of a bar of that size.
struct BackgroundCache {
  HBITMAP bitmap = nullptr;
  SIZE capacity{0, 0};
  SIZE drawn{0, 0};
  int draws = 0;
};

BackgroundCache& Cache() {
  static BackgroundCache cache;
  return cache;
}

HBITMAP LoadSkinBitmap(const std::string& folder, const char* file) {
  const std::string path = folder + file;
  return static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
}

COLORREF SkinColorIn(const std::string& ini, const char* key, COLORREF fallback) {
  return static_cast<COLORREF>(GetPrivateProfileIntA("Color", key, static_cast<int>(fallback), ini.c_str()));
}

void CopyCut(char* target, std::size_t capacity, const char* text) {
  const std::string_view source = text != nullptr ? std::string_view(text) : std::string_view();
  const std::size_t length = zuvo::platform::gbk::CutLength(source, capacity - 1);
  if (length > 0) std::memcpy(target, source.data(), length);
  target[length] = '\0';
}

// Antialiased text (through the picture library when it is there) in one colour on a
// transparent background.
void DrawCaptionText(HDC dc, int x, int y, const char* text, COLORREF colour) {
  const COLORREF oldColour = SetTextColor(dc, colour);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  TextOutSmooth(dc, x, y, text, static_cast<int>(std::strlen(text)));
  SetBkMode(dc, oldMode);
  SetTextColor(dc, oldColour);
}

void DrawBitmap(HDC dc, HBITMAP bitmap, int x, int y, int width, int height) {
  if (bitmap == nullptr) return;
  HDC source = CreateCompatibleDC(dc);
  if (source == nullptr) return;
  HGDIOBJ old = SelectObject(source, bitmap);
  BitBlt(dc, x, y, width, height, source, 0, 0, SRCCOPY);
  SelectObject(source, old);
  DeleteDC(source);
}

// Each channel of `left` moved towards `right` by t (0..1), truncated.
COLORREF Between(COLORREF left, COLORREF right, double t) {
  auto channel = [t](int l, int r) { return l + static_cast<int>(t * (r - l)); };
  return RGB(channel(GetRValue(left), GetRValue(right)), channel(GetGValue(left), GetGValue(right)),
             channel(GetBValue(left), GetBValue(right)));
}

}  // namespace

// ---- Construction ---------------------------------------------------------------------------------

EMenuBar::EMenuBar(TMainMenu* menu, const std::string& skinFolder) : mainMenu(menu) {
  leftTop = LoadSkinBitmap(skinFolder, "lefttop.bmp");
  rightTop = LoadSkinBitmap(skinFolder, "righttop.bmp");
  minimizeBitmap = LoadSkinBitmap(skinFolder, "minnormal.bmp");
  maximizeBitmap = LoadSkinBitmap(skinFolder, "maxnormal.bmp");
  restoreBitmap = LoadSkinBitmap(skinFolder, "restorenormal.bmp");
  closeBitmap = LoadSkinBitmap(skinFolder, "closenormal.bmp");

  const std::string ini = skinFolder + "skin.ini";
  menuText = SkinColorIn(ini, "MenuText", 0);
  hotBackground = SkinColorIn(ini, "HotBackground", 13041111);
  ctrlBorder = SkinColorIn(ini, "CtrlBorder", 0);
  captionText = SkinColorIn(ini, "CaptionText", 255);
  background = SkinColorIn(ini, "Background", 16777215);
  GetPrivateProfileStringA("Font", "Name", "宋体", fontName, kFaceBytes, ini.c_str());
  fontSize = static_cast<int>(GetPrivateProfileIntA("Font", "Size", 12, ini.c_str()));
  GetPrivateProfileStringA("CaptionFont", "Name", "隶书", captionFontName, kFaceBytes, ini.c_str());
  captionFontSize = static_cast<int>(GetPrivateProfileIntA("CaptionFont", "Size", 14, ini.c_str()));
  captionFontStyle = static_cast<int>(GetPrivateProfileIntA("CaptionFont", "Style", 0, ini.c_str()));

  menuFont = CreateFontA(fontSize, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, fontName);
  const LONG weight = (captionFontStyle & 1) != 0 ? FW_BOLD : FW_NORMAL;
  const DWORD italic = (captionFontStyle & 2) != 0 ? 1 : 0;
  captionFont = CreateFontA(captionFontSize, 0, 0, 0, weight, italic, 0, 0, DEFAULT_CHARSET, 0, 0,
                            ANTIALIASED_QUALITY, 0, captionFontName);
  smallCaptionFont = CreateFontA(captionFontSize - 4, 0, 0, 0, weight, italic, 0, 0, DEFAULT_CHARSET, 0,
                                 0, ANTIALIASED_QUALITY, 0, captionFontName);
}

EMenuBar::~EMenuBar() {
  Destroy();
  // The bitmaps stay loaded for the life of the process (other bars load their own); the fonts
  // are this bar's.
  for (HFONT* font : {&menuFont, &captionFont, &smallCaptionFont}) {
    if (*font != nullptr) DeleteObject(*font);
    *font = nullptr;
  }
}

// ---- Caption, layout and hit tests -------------------------------------------------------------

void EMenuBar::SetCaption(const char* first, const char* second) {
  CopyCut(caption1, sizeof caption1, first);
  CopyCut(caption2, sizeof caption2, second);
  if (handle != nullptr) Repaint();
}

void EMenuBar::Layout() {
  hotItem = -1;
  TMenuItem* root = mainMenu != nullptr ? mainMenu->Items() : nullptr;
  const int count = root != nullptr ? root->Count() : 0;
  itemRects.SetSize(count);
  itemMenuIndex.SetSize(count);

  HDC screen = ::GetDC(nullptr);
  const bool ownScreen = screen != nullptr;
  if (screen == nullptr) screen = CreateCompatibleDC(nullptr);
  HGDIOBJ oldFont = screen != nullptr && menuFont != nullptr ? SelectObject(screen, menuFont) : nullptr;

  int made = 0;
  int x = kItemsLeft;
  for (int i = 0; i < count && made < itemRects.GetSize(); ++i) {
    TMenuItem* item = root->Items(i);
    if (!item->Visible()) continue;
    const std::string& text = item->Caption();
    const int length = static_cast<int>(zuvo::platform::gbk::CutLength(text, kMaxMeasuredCaption));
    RECT measured{0, 0, 0, 0};
    if (screen != nullptr) DrawTextA(screen, text.c_str(), length, &measured, DT_CALCRECT | DT_SINGLELINE);
    const int right = x + (measured.right - measured.left) + kItemPadding;
    itemRects[made] = RECT{x, kItemInset, right, height - kItemInset};
    itemMenuIndex[made] = i;
    ++made;
    x = right;
  }
  if (oldFont != nullptr) SelectObject(screen, oldFont);
  if (screen != nullptr) {
    if (ownScreen) {
      ::ReleaseDC(nullptr, screen);
    } else {
      DeleteDC(screen);
    }
  }
  itemRects.SetSize(made);
  itemMenuIndex.SetSize(made);
  const int limit = width - SizeOf(rightTop).width;
  shownCount = 0;
  for (int i = 0; i < made; ++i) {
    if (itemRects[i].right < limit) ++shownCount;
  }
}

void EMenuBar::Resize(int newWidth, int newHeight) {
  const int limit = newWidth - SizeOf(rightTop).width;
  shownCount = 0;
  for (int i = 0; i < itemRects.GetSize(); ++i) {
    if (itemRects[i].right < limit) ++shownCount;
    itemRects[i].top = kItemInset;
    itemRects[i].bottom = newHeight - kItemInset;
  }
  // An item that no longer shows cannot stay highlighted.
  if (hotItem >= shownCount) hotItem = -1;
}

int EMenuBar::HitItem(int x, int y) const {
  for (int i = 0; i < shownCount && i < itemRects.GetSize(); ++i) {
    const RECT& r = itemRects[i];
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return i;
  }
  return -1;
}

int EMenuBar::HitMenuIndex(int x, int y) const {
  const int item = HitItem(x, y);
  return item >= 0 ? itemMenuIndex[item] : -1;
}

HWND EMenuBar::MainWindow() const {
  if (handle == nullptr) return nullptr;
  HWND panel = GetParent(handle);
  return panel != nullptr ? GetParent(panel) : nullptr;
}

bool EMenuBar::MainWindowMaximized() const {
  HWND main = MainWindow();
  return main != nullptr && IsZoomed(main);
}

EMenuBar::BitmapSize EMenuBar::SizeOf(HBITMAP bitmap) {
  BITMAP info{};
  if (bitmap == nullptr || GetObjectA(bitmap, sizeof info, &info) == 0) return {};
  return {static_cast<int>(info.bmWidth), static_cast<int>(info.bmHeight)};
}

int EMenuBar::ButtonWidth() const { return SizeOf(minimizeBitmap).width; }

// ---- Background cache ---------------------------------------------------------------------------

SIZE EMenuBar::BackgroundCacheSize() { return Cache().drawn; }
int EMenuBar::BackgroundDrawCount() { return Cache().draws; }

void EMenuBar::ResetBackgroundCache() {
  BackgroundCache& cache = Cache();
  if (cache.bitmap != nullptr) DeleteObject(cache.bitmap);
  cache = BackgroundCache{};
}

void EMenuBar::PaintBackground(HDC dc) {
  BackgroundCache& cache = Cache();
  const int w = width;
  const int h = height;
  if (w <= 0 || h <= 0) return;
  HDC memory = CreateCompatibleDC(dc);
  if (memory == nullptr) return;
  const bool current = cache.bitmap != nullptr && cache.drawn.cx == w && cache.drawn.cy == h;
  if (!current && (cache.bitmap == nullptr || cache.capacity.cx < w || cache.capacity.cy < h)) {
    const int cx = std::max<int>(cache.capacity.cx, w);
    const int cy = std::max<int>(cache.capacity.cy, h);
    HBITMAP grown = CreateCompatibleBitmap(dc, cx, cy);
    if (grown == nullptr) {
      DeleteDC(memory);
      return;
    }
    if (cache.bitmap != nullptr) DeleteObject(cache.bitmap);
    cache.bitmap = grown;
    cache.capacity = SIZE{cx, cy};
  }
  HGDIOBJ old = SelectObject(memory, cache.bitmap);
  if (!current) {
    cache.drawn = SIZE{w, h};
    ++cache.draws;
    // Whatever the bitmaps leave uncovered shows the plain background.
    RECT all{0, 0, w, h};
    HBRUSH brush = CreateSolidBrush(background);
    FillRect(memory, &all, brush);
    DeleteObject(brush);
    const BitmapSize left = SizeOf(leftTop);
    const BitmapSize right = SizeOf(rightTop);
    DrawBitmap(memory, leftTop, 0, 0, left.width, left.height);
    DrawBitmap(memory, rightTop, w - right.width, 0, right.width, right.height);
    // The gradient joins the two corners row by row; it needs both and room between them.
    const int span = w - right.width - left.width;
    if (leftTop != nullptr && rightTop != nullptr && span > 0) {
      const int rows = std::min({left.height, right.height, h});
      const int first = left.width;   // pixels strictly between the corners' facing columns
      const int last = w - right.width - 1;
      if (rows > 0 && last >= first) {
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(last - first + 1) * rows);
        for (int y = 0; y < rows; ++y) {
          const COLORREF l = GetPixel(memory, left.width - 1, y);
          const COLORREF r = GetPixel(memory, w - right.width, y);
          std::uint32_t* row = pixels.data() + static_cast<std::size_t>(y) * (last - first + 1);
          for (int x = first; x <= last; ++x) {
            const COLORREF c = Between(l, r, static_cast<double>(x - left.width) / span);
            row[x - first] = (static_cast<std::uint32_t>(GetRValue(c)) << 16) |
                             (static_cast<std::uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
          }
        }
        HBITMAP band = CreateBitmap(last - first + 1, rows, 1, 32, pixels.data());
        DrawBitmap(memory, band, first, 0, last - first + 1, rows);
        if (band != nullptr) DeleteObject(band);
      }
    }
  }
  BitBlt(dc, 0, 0, w, h, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
}

// ---- Painting -----------------------------------------------------------------------------------

void EMenuBar::PaintButtons(HDC dc) {
  const int w = width;
  const int h = height;
  const BitmapSize minimize = SizeOf(minimizeBitmap);
  HBITMAP maxBitmap = MainWindowMaximized() ? restoreBitmap : maximizeBitmap;
  const BitmapSize maximize = SizeOf(maxBitmap);
  const BitmapSize close = SizeOf(closeBitmap);
  DrawBitmap(dc, minimizeBitmap, w - 3 * minimize.width - 2, (h - minimize.height) / 2, minimize.width,
             minimize.height);
  DrawBitmap(dc, maxBitmap, w - 2 * maximize.width - 2, (h - maximize.height) / 2, maximize.width,
             maximize.height);
  DrawBitmap(dc, closeBitmap, w - close.width - 2, (h - close.height) / 2, close.width, close.height);
}

int EMenuBar::PaintItems(HDC dc) {
  int itemsRight = kItemsLeft;
  TMenuItem* root = mainMenu != nullptr ? mainMenu->Items() : nullptr;
  if (root == nullptr) return itemsRight;
  HGDIOBJ oldFont = menuFont != nullptr ? SelectObject(dc, menuFont) : nullptr;
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColour = GetTextColor(dc);
  for (int i = 0; i < shownCount && i < itemRects.GetSize(); ++i) {
    const int index = itemMenuIndex[i];
    if (index < 0 || index >= root->Count()) continue;
    RECT r = itemRects[i];
    if (i == hotItem) {
      HBRUSH brush = CreateSolidBrush(hotBackground);
      HPEN pen = CreatePen(PS_SOLID, 1, ctrlBorder);
      HGDIOBJ oldBrush = SelectObject(dc, brush);
      HGDIOBJ oldPen = SelectObject(dc, pen);
      RoundRect(dc, r.left, r.top, r.right, r.bottom, 5, 5);
      SelectObject(dc, oldPen);
      SelectObject(dc, oldBrush);
      DeleteObject(pen);
      DeleteObject(brush);
      SetTextColor(dc, ctrlBorder);
    } else {
      SetTextColor(dc, menuText);
    }
    const std::string& text = root->Items(index)->Caption();
    DrawTextA(dc, text.c_str(), static_cast<int>(zuvo::platform::gbk::CutLength(text, kMaxMeasuredCaption)), &r,
              DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    itemsRight = itemRects[i].right;
  }
  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
  if (oldFont != nullptr) SelectObject(dc, oldFont);
  return itemsRight;
}

void EMenuBar::PaintCaption(HDC dc, int itemsRight) {
  if (caption1[0] == '\0' || captionFont == nullptr) return;
  const int room = width - SizeOf(rightTop).width - itemsRight;
  std::string joined = std::string(caption1) + caption2;
  const SIZE joinedSize = GetTextExtent(joined.c_str(), dc, captionFont);
  // A caption that does not fit between the items and the right corner is left out.
  if (joinedSize.cx > room) return;
  const int x = itemsRight + (room - joinedSize.cx) / 2;
  HGDIOBJ oldFont = SelectObject(dc, captionFont);
  DrawCaptionText(dc, x, (height - joinedSize.cy) / 2, caption1, captionText);
  if (caption2[0] != '\0' && smallCaptionFont != nullptr) {
    const SIZE firstSize = GetTextExtent(caption1, dc, captionFont);
    const SIZE mark = GetTextExtent("高", dc, smallCaptionFont);
    SelectObject(dc, smallCaptionFont);
    DrawCaptionText(dc, x + firstSize.cx, (height - mark.cy) / 2, caption2, kWhite);
  }
  SelectObject(dc, oldFont);
}

void EMenuBar::Paint(HDC dc) {
  PaintBackground(dc);
  PaintButtons(dc);
  PaintCaption(dc, PaintItems(dc));
}

// ---- Mouse --------------------------------------------------------------------------------------

void EMenuBar::SetHotItem(int item) {
  if (item == hotItem) return;
  const int old = hotItem;
  hotItem = item;
  for (int changed : {old, item}) {
    if (changed >= 0 && changed < itemRects.GetSize()) InvalidateRect(handle, &itemRects[changed], FALSE);
  }
  UpdateWindow(handle);
}

void EMenuBar::MouseMove(int x, int y, WPARAM keys) {
  if (tracking == 0) {
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, handle, 0};
    if (TrackMouseEvent(&track)) tracking = 1;
  }
  SetHotItem(HitItem(x, y));
  if ((keys & MK_LBUTTON) != 0 && GetCapture() == handle && pressPoint.x != -1) {
    HWND main = MainWindow();
    if (main == nullptr || IsZoomed(main)) return;
    RECT r{};
    GetWindowRect(main, &r);
    SetWindowPos(main, nullptr, r.left + x - pressPoint.x, r.top + y - pressPoint.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void EMenuBar::OpenItem(int item) {
  TMenuItem* root = mainMenu != nullptr ? mainMenu->Items() : nullptr;
  if (root == nullptr || item < 0 || item >= itemRects.GetSize()) return;
  const int index = itemMenuIndex[item];
  if (index < 0 || index >= root->Count()) return;
  TMenuItem* top = root->Items(index);
  hotItem = item;
  Repaint();
  // Its owner may fill the sub-items now.
  top->Click();
  HMENU popup = CreatePopupMenu();
  if (popup == nullptr) return;
  BuildPopupMenu(popup, top, 1);
  POINT corner{itemRects[item].left, itemRects[item].bottom};
  ClientToScreen(handle, &corner);
  HWND self = handle;
  const int chosen = TrackPopupMenu(popup, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_LEFTBUTTON, corner.x, corner.y,
                                    0, self, nullptr);
  DestroyMenu(popup);
  // The menu's nested loop may have closed the main window and this bar with it.
  if (LookupEWnd(self) != this) return;
  hotItem = -1;
  Repaint();
  if (chosen > 0) ClickMenuItemById(top, chosen, 1);
}

void EMenuBar::LeftButtonDown(int x, int y) {
  const int buttons = ButtonWidth();
  if (x < width - 3 * buttons - 2) {
    const int item = HitItem(x, y);
    if (item < 0) {
      SetCapture(handle);
      pressPoint = POINT{x, y};
      return;
    }
    OpenItem(item);
    return;
  }
  if (x >= width - buttons - 2) {
    PostSystemCommand(SC_CLOSE);
  } else if (x >= width - 2 * buttons - 2) {
    PostSystemCommand(MainWindowMaximized() ? SC_RESTORE : SC_MAXIMIZE);
  } else {
    PostSystemCommand(SC_MINIMIZE);
  }
}

void EMenuBar::DoubleClick(int x, int y) {
  if (x > 0 && x < kItemsLeft && y > 0 && y < height) {
    PostSystemCommand(SC_CLOSE);
  } else if (x < width - 3 * ButtonWidth() - 2 && HitItem(x, y) < 0) {
    PostSystemCommand(MainWindowMaximized() ? SC_RESTORE : SC_MAXIMIZE);
  }
}

void EMenuBar::PostSystemCommand(WPARAM command) {
  HWND main = MainWindow();
  if (main != nullptr) PostMessageA(main, WM_SYSCOMMAND, command, 0);
}

LRESULT EMenuBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const int x = GET_X_LPARAM(lParam);
  const int y = GET_Y_LPARAM(lParam);
  switch (message) {
    case WM_SIZE:
      Resize(LOWORD(static_cast<DWORD_PTR>(lParam)), HIWORD(static_cast<DWORD_PTR>(lParam)));
      break;
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      HDC dc = BeginPaint(handle, &paint);
      if (dc != nullptr) Paint(dc);
      EndPaint(handle, &paint);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_MOUSEMOVE:
      MouseMove(x, y, wParam);
      return 0;
    case WM_MOUSELEAVE:
      tracking = 0;
      SetHotItem(-1);
      return 0;
    case WM_LBUTTONDOWN:
      LeftButtonDown(x, y);
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == handle) ReleaseCapture();
      pressPoint = POINT{-1, -1};
      return 0;
    case WM_LBUTTONDBLCLK:
      DoubleClick(x, y);
      return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      return 0;
    default:
      break;
  }
  return EWnd::WindowProc(message, wParam, lParam);
}

// ---- Native popup menus of the main menu ---------------------------------------------------------

int BuildPopupMenu(HMENU menu, TMenuItem* item, int firstId) {
  int id = firstId;
  if (item == nullptr) return id;
  for (int i = 0; i < item->Count(); ++i) {
    TMenuItem* sub = item->Items(i);
    if (!sub->Visible()) continue;
    HMENU subMenu = nullptr;
    if (sub->Count() > 0) {
      sub->Click();
      subMenu = CreatePopupMenu();
      if (subMenu != nullptr) {
        id = BuildPopupMenu(subMenu, sub, id);
      } else {
        // Without its sub-menu the numbers must still match ClickMenuItemById's walk.
        id = BuildPopupMenu(nullptr, sub, id);
      }
    }
    char caption[kMaxPopupCaption + 1];
    CopyCut(caption, sizeof caption, sub->Caption().c_str());
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_DATA | MIIM_STRING;
    info.fType = sub->IsLine() ? MFT_SEPARATOR : (sub->RadioItem() ? MFT_RADIOCHECK : MFT_STRING);
    info.fState = (sub->Checked() ? MFS_CHECKED : 0) | (sub->Default() ? MFS_DEFAULT : 0) |
                  (sub->Enabled() ? 0 : (MFS_DISABLED | MFS_GRAYED));
    info.wID = static_cast<UINT>(id);
    info.hSubMenu = subMenu;
    info.dwItemData = static_cast<ULONG_PTR>(static_cast<unsigned>(sub->Tag()));
    info.dwTypeData = caption;
    info.cch = static_cast<UINT>(std::strlen(caption));
    if (menu != nullptr) InsertMenuItemA(menu, static_cast<UINT>(GetMenuItemCount(menu)), TRUE, &info);
    ++id;
  }
  return id;
}

int ClickMenuItemById(TMenuItem* item, int id, int counter) {
  if (item == nullptr) return counter;
  for (int i = 0; i < item->Count(); ++i) {
    TMenuItem* sub = item->Items(i);
    if (!sub->Visible()) continue;
    if (sub->Count() > 0) {
      counter = ClickMenuItemById(sub, id, counter);
      if (counter == 0) return 0;
    }
    if (counter == id) {
      sub->Click();
      return 0;
    }
    ++counter;
  }
  return counter;
}
