// EQuickDeal: the quick-order bar in the main window's Panel4. Six self-drawn order buttons, each
// with a lots edit and a small up/down spinner, and the fixed notice "委托需确认". Pressing a
// button posts the bar's message (MsgQuickDeal) to the main window - the bar's parent's parent -
// with the button's number and the lots typed next to it; the bar knows nothing of instruments
// or orders. The lots fields keep every key typed and scroll rather than cut a long number; a
// button reads its field's whole text as a whole number of lots, and text that is none, or lots
// beyond 0..kMaxLots, post nothing and are refused with a box over the main window naming the
// field ("买开手数必须是0到1000之间的整数。  ", caption "提示"). UI thread only.
#pragma once

#include "core/EWnd.h"
#include "shell/OrderLots.h"
#include "platform/drawing/Gdi.h"

#include <string>
#include <string_view>

class TImageList;

class EQuickDeal : public EWnd {
 public:
  static constexpr int kGroups = 6;
  // Typed or stepped, as the order wizard's lots.
  static constexpr int kMaxLots = kMaxOrderLots;
  // Skin colours and their defaults when the skin file lacks them.
  static constexpr COLORREF kDefaultCtrlBorder = 0;
  static constexpr COLORREF kDefaultHotBackground = 13041111;
  static constexpr COLORREF kDefaultBackground = 15652557;
  static constexpr COLORREF kDefaultBorder = 11899007;
  static constexpr COLORREF kDefaultButtonFace = 16181990;

  // Keeps the message and the image list (not owned), reads the skin colours and makes the bar
  // font (Tahoma 15). The window is made afterwards with EWnd::Create.
  EQuickDeal(UINT message, HIMAGELIST images, int imageWidth, int imageHeight);
  // Destroys the window (so its own WM_DESTROY frees the edits and the font).
  ~EQuickDeal() override;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The area under client (x, y): 3 * group for a button, 3 * group + 1 / + 2 for the upper /
  // lower half of its spinner, -1 elsewhere (the lots fields, the gaps, the notice).
  int HitTest(int x, int y) const;

  // The lots of a group's edit: its whole text read by ReadQuickDealLots. False, with `value`
  // 0, when the text is no whole number of lots in 0..kMaxLots.
  bool ReadLots(int group, int& value) const;

  // The x of the notice's box and text: the last spinner's right edge.
  int NoticeLeft() const { return spinners[kGroups - 1].right; }

  UINT message = 0;
  HIMAGELIST images = nullptr;
  int imageWidth = 0;
  int imageHeight = 0;
  HFONT font = nullptr;
  COLORREF ctrlBorder = kDefaultCtrlBorder;
  COLORREF hotBackground = kDefaultHotBackground;
  COLORREF background = kDefaultBackground;
  COLORREF border = kDefaultBorder;
  COLORREF buttonFace = kDefaultButtonFace;
  bool tracking = false;
  int hotArea = -1;
  HWND edits[kGroups] = {};
  RECT buttons[kGroups];
  RECT lots[kGroups];
  RECT spinners[kGroups];

 private:
  void OnCreate();
  void OnSize(int height);
  void OnDestroy();
  void OnPaint();
  void OnMouseMove();
  void OnMouseLeave();
  // A press on the hot area; `secondPress` for the second press of a double click, which the
  // order buttons ignore (one gesture, one order) and the spinners take as another step.
  void OnClick(bool secondPress);
  // The rectangle repainted for an area (a button, or a whole spinner).
  const RECT* AreaRect(int area) const;
  void InvalidateArea(int area);
};

// A lots field's whole text as lots: blank (or empty) is 0; otherwise a whole number from 0 to
// EQuickDeal::kMaxLots as any typed number is read (core::ReadTypedCount: "007" and " 12 " are
// lots, "12.5", "1e3", "-5", "1,000" are not). `value` is set only on success.
bool ReadQuickDealLots(std::string_view text, int& value);

// The name of a group's lots field as a refusal names it ("买开手数" for group 0); empty for a
// group the bar does not have.
std::string QuickDealFieldName(int group);

// The quick-order buttons' picture from a BMP file: six images of the list's size side by side,
// magenta (255, 0, 255) transparent. Replaces the list's images and returns true when the file
// holds exactly that; leaves the list alone and returns false otherwise.
bool LoadQuickDealImages(TImageList* list, const char* path);
