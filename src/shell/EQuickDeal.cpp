#include "shell/EQuickDeal.h"

#include "platform/kernel/Profile.h"
#include "platform/forms/ToolBar.h"
#include "shell/ShellShared.h"
#include "core/TypedNumber.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using zuvo::shell::kSkinFile;
const char kNotice[] = "委托需确认";

// x ranges of each group's button, lots field and spinner (right edge exclusive).
constexpr int kButtonX[EQuickDeal::kGroups][2] = {{0, 49}, {117, 166}, {234, 283}, {351, 400}, {468, 517}, {585, 634}};
constexpr int kLotsX[EQuickDeal::kGroups][2] = {{50, 90}, {167, 207}, {284, 324}, {401, 441}, {518, 558}, {635, 675}};
constexpr int kSpinnerX[EQuickDeal::kGroups][2] = {{90, 102}, {207, 219}, {324, 336}, {441, 453}, {558, 570}, {675, 687}};
constexpr int kInitialBottom = 20;

// The tick in the notice's box, relative to (x0, y0).
constexpr POINT kTick[] = {
    {24, 3},
    {23, 4}, {24, 4},
    {18, 5}, {22, 5}, {23, 5}, {24, 5},
    {18, 6}, {19, 6}, {21, 6}, {22, 6}, {23, 6},
    {18, 7}, {19, 7}, {20, 7}, {21, 7}, {22, 7},
    {19, 8}, {20, 8}, {21, 8},
    {20, 9},
};

COLORREF QuickDealSkinColor(const char* key, COLORREF fallback) {
  return static_cast<COLORREF>(GetPrivateProfileIntA("Color", key, static_cast<int>(fallback), kSkinFile));
}

bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

using zuvo::shell::FillSolid;

void FrameSolid(HDC dc, const RECT& r, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FrameRect(dc, &r, brush);
  DeleteObject(brush);
}

}  // namespace

bool ReadQuickDealLots(std::string_view text, int& value) {
  if (zuvo::core::IsBlankText(text)) {
    value = 0;
    return true;
  }
  return zuvo::core::ReadTypedCount(text, EQuickDeal::kMaxLots, &value);
}

std::string QuickDealFieldName(int group) {
  // The buttons in order: buy and sell to open, to close today's, to close.
  static const char* const kNames[EQuickDeal::kGroups] = {"买开", "卖开", "买平今", "卖平今", "买平", "卖平"};
  if (group < 0 || group >= EQuickDeal::kGroups) return {};
  return std::string(kNames[group]) + "手数";
}

EQuickDeal::EQuickDeal(UINT message, HIMAGELIST images, int imageWidth, int imageHeight)
    : message(message), images(images), imageWidth(imageWidth), imageHeight(imageHeight) {
  ctrlBorder = QuickDealSkinColor("CtrlBorder", kDefaultCtrlBorder);
  hotBackground = QuickDealSkinColor("HotBackground", kDefaultHotBackground);
  background = QuickDealSkinColor("Background", kDefaultBackground);
  border = QuickDealSkinColor("Border", kDefaultBorder);
  buttonFace = QuickDealSkinColor("ButtonFace", kDefaultButtonFace);
  font = CreateFontA(15, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
  for (int i = 0; i < kGroups; ++i) {
    buttons[i] = {kButtonX[i][0], 0, kButtonX[i][1], kInitialBottom};
    lots[i] = {kLotsX[i][0], 0, kLotsX[i][1], kInitialBottom};
    spinners[i] = {kSpinnerX[i][0], 0, kSpinnerX[i][1], kInitialBottom};
  }
}

EQuickDeal::~EQuickDeal() {
  // Our own WM_DESTROY frees the edits and the font; from ~EWnd it would not reach us.
  Destroy();
  // A bar whose window never came still owns its font.
  if (font != nullptr) DeleteObject(font);
  font = nullptr;
}

int EQuickDeal::HitTest(int x, int y) const {
  for (int i = 0; i < kGroups; ++i) {
    if (Inside(buttons[i], x, y)) return 3 * i;
    if (Inside(spinners[i], x, y)) {
      const int middle = (spinners[i].top + spinners[i].bottom) / 2;
      return y > middle ? 3 * i + 2 : 3 * i + 1;
    }
  }
  return -1;
}

bool EQuickDeal::ReadLots(int group, int& value) const {
  value = 0;
  if (group < 0 || group >= kGroups || edits[group] == nullptr) return true;
  // The whole text, however long: a reading of its first characters would be another number.
  std::string text(static_cast<std::size_t>(std::max(GetWindowTextLengthA(edits[group]), 0)) + 1, '\0');
  text.resize(static_cast<std::size_t>(std::max(GetWindowTextA(edits[group], text.data(), static_cast<int>(text.size())), 0)));
  if (ReadQuickDealLots(text, value)) return true;
  value = 0;
  return false;
}

const RECT* EQuickDeal::AreaRect(int area) const {
  if (area < 0 || area >= 3 * kGroups) return nullptr;
  return area % 3 == 0 ? &buttons[area / 3] : &spinners[area / 3];
}

void EQuickDeal::InvalidateArea(int area) {
  if (const RECT* r = AreaRect(area)) InvalidateRect(handle, r, FALSE);
}

void EQuickDeal::OnCreate() {
  for (int i = 0; i < kGroups; ++i) {
    const RECT& r = lots[i];
    // Scrolling rather than stopping at the field's edge: a long number is kept whole (and then
    // refused whole), never cut to the digits that fit. Every key is kept, a point or a sign
    // too: a field that dropped one would hold another number than the one typed, which the
    // button then reads and refuses whole.
    edits[i] = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL,
                               r.left + 1, r.top + 1, r.right - r.left - 2, r.bottom - r.top - 2, handle,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(i + 1)), nullptr, nullptr);
    if (edits[i] == nullptr) continue;
    SendMessageA(edits[i], WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    SendMessageA(edits[i], EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(1, 1));
  }
}

void EQuickDeal::OnSize(int h) {
  for (int i = 0; i < kGroups; ++i) {
    for (RECT* r : {&buttons[i], &lots[i], &spinners[i]}) {
      r->top = 1;
      r->bottom = h - 1;
    }
    if (edits[i] != nullptr) {
      SetWindowPos(edits[i], nullptr, lots[i].left + 1, 2, lots[i].right - lots[i].left - 2, h - 4,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
  }
}

void EQuickDeal::OnDestroy() {
  for (HWND& edit : edits) {
    if (edit != nullptr) DestroyWindow(edit);
    edit = nullptr;
  }
  if (font != nullptr) DeleteObject(font);
  font = nullptr;
}

void EQuickDeal::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(handle, &ps);
  RECT client{};
  GetClientRect(handle, &client);
  const int w = client.right;
  const int h = client.bottom;

  const RECT whole{0, 0, w, h + 1};
  FillSolid(dc, whole, background);
  FrameSolid(dc, whole, border);
  for (const RECT& r : lots) FrameSolid(dc, r, border);

  HPEN borderPen = CreatePen(PS_SOLID, 1, border);
  HGDIOBJ oldPen = SelectObject(dc, borderPen);
  for (const RECT& r : spinners) {
    const int middle = (r.top + r.bottom) / 2;
    MoveToEx(dc, r.left, r.top, nullptr);
    LineTo(dc, r.right - 1, r.top);
    LineTo(dc, r.right - 1, r.bottom - 1);
    LineTo(dc, r.left - 1, r.bottom - 1);
    MoveToEx(dc, r.left, middle, nullptr);
    LineTo(dc, r.right, middle);
  }

  HPEN hotPen = CreatePen(PS_SOLID, 1, ctrlBorder);
  HBRUSH hotBrush = CreateSolidBrush(hotBackground);
  HBRUSH faceBrush = CreateSolidBrush(buttonFace);
  HGDIOBJ oldBrush = SelectObject(dc, faceBrush);
  for (int i = 0; i < kGroups; ++i) {
    const RECT& b = buttons[i];
    const bool hot = hotArea == 3 * i;
    SelectObject(dc, hot ? hotPen : borderPen);
    SelectObject(dc, hot ? hotBrush : faceBrush);
    RoundRect(dc, b.left, b.top, b.right, b.bottom, 5, 5);

    const RECT& s = spinners[i];
    const int middle = (s.top + s.bottom) / 2;
    if (hotArea == 3 * i + 1) FillSolid(dc, RECT{s.left, s.top + 1, s.right, middle}, hotBackground);
    if (hotArea == 3 * i + 2) FillSolid(dc, RECT{s.left, middle + 1, s.right, s.bottom - 1}, hotBackground);

    if (images != nullptr) {
      ImageList_DrawEx(images, i, dc, (b.left + b.right - imageWidth) / 2, (b.top + b.bottom - imageHeight) / 2, 0, 0,
                       CLR_NONE, CLR_NONE, ILD_NORMAL);
    }

    const int c = (s.left + s.right) / 2;
    const int quarter = (s.bottom - s.top) / 4;
    const int upTip = s.top + quarter;
    const int downTip = s.bottom - quarter;
    SetPixel(dc, c, upTip, ctrlBorder);
    SetPixel(dc, c, downTip, ctrlBorder);
    for (int dx = -1; dx <= 1; ++dx) {
      SetPixel(dc, c + dx, upTip + 1, ctrlBorder);
      SetPixel(dc, c + dx, downTip - 1, ctrlBorder);
    }
  }
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(faceBrush);
  DeleteObject(hotBrush);
  DeleteObject(hotPen);
  DeleteObject(borderPen);

  // The notice: an always-ticked box and its text. Neither is a hit area.
  const int x0 = NoticeLeft();
  const int y0 = (h - 13) / 2;
  const RECT box{x0 + 15, y0, x0 + 28, y0 + 13};
  FillSolid(dc, box, background);
  FrameSolid(dc, box, border);
  for (const POINT& p : kTick) SetPixel(dc, x0 + p.x, y0 + p.y, border);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SIZE extent{};
  const int length = static_cast<int>(std::strlen(kNotice));
  GetTextExtentPoint32A(dc, kNotice, length, &extent);
  SetTextColor(dc, border);
  SetBkMode(dc, TRANSPARENT);
  TextOutA(dc, x0 + 32, (h - extent.cy) / 2, kNotice, length);
  SelectObject(dc, oldFont);

  EndPaint(handle, &ps);
}

void EQuickDeal::OnMouseMove() {
  if (!tracking) {
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof(track);
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = handle;
    TrackMouseEvent(&track);
    tracking = true;
  }
}

void EQuickDeal::OnMouseLeave() {
  tracking = false;
  InvalidateArea(hotArea);
  hotArea = -1;
  UpdateWindow(handle);
}

void EQuickDeal::OnClick(bool secondPress) {
  if (hotArea < 0) return;
  const int group = hotArea / 3;
  const int part = hotArea % 3;
  // One gesture places one order: the double click's first press already posted.
  if (part == 0 && secondPress) return;
  int value = 0;
  const bool read = ReadLots(group, value);
  if (part == 0) {
    HWND bar = GetParent(handle);
    HWND mainWindow = bar != nullptr ? GetParent(bar) : nullptr;
    // Text that is no whole number of lots the order may carry is no order: said, naming the
    // field, never sent as another number.
    if (!read) {
      const std::string text = QuickDealFieldName(group) + "必须是0到" + std::to_string(kMaxLots) + "之间的整数。  ";
      MessageBoxA(mainWindow, text.c_str(), "提示", MB_OK | MB_ICONWARNING | MB_TOPMOST);
      return;
    }
    if (mainWindow != nullptr) PostMessageA(mainWindow, message, static_cast<WPARAM>(group), value);
    return;
  }
  // Nor is such a number a step.
  if (!read) return;
  if (part == 1 && value < kMaxLots) {
    ++value;
  } else if (part == 2 && value > 0) {
    --value;
  } else {
    return;
  }
  char text[16];
  std::snprintf(text, sizeof text, "%i", value);
  SetWindowTextA(edits[group], text);
}

LRESULT EQuickDeal::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: OnCreate(); break;
    case WM_DESTROY: OnDestroy(); break;
    case WM_SIZE: OnSize(HIWORD(static_cast<DWORD_PTR>(lParam))); break;
    case WM_PAINT: OnPaint(); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_MOUSEMOVE: {
      OnMouseMove();
      const int area = HitTest(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      if (area != hotArea) {
        InvalidateArea(hotArea);
        InvalidateArea(area);
        hotArea = area;
        UpdateWindow(handle);
      }
      return 0;
    }
    case WM_MOUSELEAVE: OnMouseLeave(); return 0;
    case WM_LBUTTONDOWN: OnClick(false); break;
    case WM_LBUTTONDBLCLK: OnClick(true); break;
    case WM_RBUTTONDOWN: return 0;
    default: break;
  }
  return EWnd::WindowProc(msg, wParam, lParam);
}

bool LoadQuickDealImages(TImageList* list, const char* path) {
  if (list == nullptr || path == nullptr) return false;
  HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  if (bitmap == nullptr) return false;
  BITMAP info{};
  const bool fits = GetObjectA(bitmap, sizeof info, &info) != 0 &&
                    info.bmWidth == EQuickDeal::kGroups * list->Width() && info.bmHeight == list->Height();
  bool loaded = false;
  if (fits) {
    list->Clear();
    loaded = list->AddMasked(bitmap, static_cast<TColor>(RGB(255, 0, 255))) == 0;
  }
  DeleteObject(bitmap);
  return loaded;
}
