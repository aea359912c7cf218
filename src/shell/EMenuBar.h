// EMenuBar: the main window's own top bar, drawn in place of the title bar and the native menu
// bar. It shows the visible top-level items of the main menu on a skinned background, opens their
// sub-menus as native popup menus (a chosen command runs that item's OnClick), shows a two-part
// caption between the items and the right corner, draws the minimize, maximize/restore and close
// buttons and lets the user drag and maximize the main window by the bar. The main window is the
// bar's parent's parent; every system command is posted to it as WM_SYSCOMMAND.
//
// The look comes from a skin folder: lefttop.bmp, righttop.bmp, minnormal.bmp, maxnormal.bmp,
// restorenormal.bmp, closenormal.bmp and skin.ini ([Color], [Font], [CaptionFont]). A missing
// file changes nothing but the look: colours and fonts fall back to their defaults, a missing
// corner bitmap leaves a plain Background fill, a missing button bitmap draws no button.
// The background (the corners and a per-pixel gradient between them) is drawn into a cache
// shared by every bar and redrawn only when the bar's size changes; on a bar narrower than its
// two corners the gradient is skipped (it would divide by zero or a negative width).
// UI thread only.
#pragma once

#include "core/EArray.h"
#include "core/EWnd.h"
#include "platform/drawing/Gdi.h"
#include "platform/forms/Menu.h"

#include <string>

class EMenuBar : public EWnd {
 public:
  static constexpr int kItemsLeft = 20;      // the first item starts here; a double click left of it closes
  static constexpr int kItemPadding = 16;    // added to each caption's width
  static constexpr int kItemInset = 2;       // items leave this much at the top and bottom
  static constexpr int kCaptionBytes = 64;   // each caption text, the last byte always 0
  static constexpr int kFaceBytes = 32;

  // Loads the skin from `skinFolder` (a Windows-form path ending in '\'); the window does not
  // exist yet. `menu` is not owned and may be null (no items).
  explicit EMenuBar(TMainMenu* menu, const std::string& skinFolder = ".\\skin\\default\\");
  ~EMenuBar() override;

  // Copies both texts, each cut to 63 bytes on a character boundary (null: empty); repaints when
  // the window exists. An empty first text shows no caption.
  void SetCaption(const char* first, const char* second);
  // Recomputes the item rectangles from the visible top-level items (after menus were shown or
  // hidden); the caller repaints. No hot item afterwards.
  void Layout();
  // Recounts the items that end before the right corner and gives every rectangle the height.
  void Resize(int width, int height);
  // The position among the shown items under the client point, -1 for none.
  int HitItem(int x, int y) const;
  // The top-level item's index in the main menu (invisible ones counted) under the point, -1.
  int HitMenuIndex(int x, int y) const;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The window the bar moves and sends system commands to (its parent's parent), or null.
  HWND MainWindow() const;
  int ShownCount() const { return shownCount; }
  int HotItem() const { return hotItem; }
  const EArray<RECT>& ItemRects() const { return itemRects; }
  const char* FirstCaption() const { return caption1; }
  const char* SecondCaption() const { return caption2; }

  // The shared background cache: the size its contents were drawn for and how often it was
  // drawn (for tests and the benchmark). Reset frees it, so the next paint draws it again.
  static SIZE BackgroundCacheSize();
  static int BackgroundDrawCount();
  static void ResetBackgroundCache();

  // Skin, public so that tests and the owner can read what was loaded.
  int tracking = 0;
  HBITMAP leftTop = nullptr;
  HBITMAP rightTop = nullptr;
  HBITMAP minimizeBitmap = nullptr;
  HBITMAP maximizeBitmap = nullptr;
  HBITMAP restoreBitmap = nullptr;
  HBITMAP closeBitmap = nullptr;
  COLORREF menuText = 0;
  COLORREF hotBackground = 13041111;
  COLORREF ctrlBorder = 0;
  COLORREF captionText = 255;
  COLORREF background = 16777215;   // where the corner bitmaps are missing
  char fontName[kFaceBytes] = {};
  int fontSize = 12;
  char captionFontName[kFaceBytes] = {};
  int captionFontSize = 14;
  int captionFontStyle = 0;   // bit 0 bold, bit 1 italic

 private:
  struct BitmapSize {
    int width = 0;
    int height = 0;
  };
  static BitmapSize SizeOf(HBITMAP bitmap);
  bool MainWindowMaximized() const;
  int ButtonWidth() const;   // the minimize bitmap's width: the buttons' hit zones
  void SetHotItem(int item);
  void Paint(HDC dc);
  void PaintBackground(HDC dc);
  void PaintButtons(HDC dc);
  int PaintItems(HDC dc);   // returns the right edge of the last item drawn
  void PaintCaption(HDC dc, int itemsRight);
  void MouseMove(int x, int y, WPARAM keys);
  void LeftButtonDown(int x, int y);
  void OpenItem(int item);
  void DoubleClick(int x, int y);
  void PostSystemCommand(WPARAM command);

  char caption1[kCaptionBytes] = {};
  char caption2[kCaptionBytes] = {};
  POINT pressPoint{-1, -1};
  int hotItem = -1;
  int shownCount = 0;
  TMainMenu* mainMenu = nullptr;
  EArray<RECT> itemRects{32};
  EArray<int> itemMenuIndex{32};   // each rectangle's top-level index in the main menu
  HFONT menuFont = nullptr;
  HFONT captionFont = nullptr;
  HFONT smallCaptionFont = nullptr;
};

// Fills the native popup `menu` with the visible sub-items of `item`, in order. An item with
// sub-items gets a sub-menu, filled first (its OnClick runs before, so its owner can prepare
// it); so its sub-items take the ids before it. Every inserted item, separators included, takes
// the next id from `firstId`; its Tag is the item data. Returns the next free id.
int BuildPopupMenu(HMENU menu, TMenuItem* item, int firstId);
// Walks the visible sub-items of `item` as BuildPopupMenu numbers them, starting at `counter`;
// runs the OnClick of the one whose number is `id` and returns 0, else returns the next number.
int ClickMenuItemById(TMenuItem* item, int id, int counter);
