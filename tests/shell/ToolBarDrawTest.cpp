// The main window's tool bar drawn in the skin's colours, read back pixel by pixel offscreen:
// the bar's background and side edges, the rounded face of a pressed, checked or hot button,
// its image one pixel right and down while pressed, and a button past the right end left blank.
#include "CommandsTestFixture.h"

#include "platform/drawing/Gdi.h"
#include "platform/windows/WinUser.h"

namespace cmdtest {
namespace {

constexpr COLORREF kToolBackground = RGB(10, 20, 30);
constexpr COLORREF kToolHotBackground = RGB(200, 210, 220);
constexpr COLORREF kToolBorder = RGB(90, 0, 0);
constexpr COLORREF kToolCtrlBorder = RGB(0, 90, 0);
constexpr COLORREF kImageColour = RGB(0, 0, 250);
constexpr int kImageSize = 4;

class ToolBarDrawTest : public CommandFrameTest {
 protected:
  void SetUp() override {
    CommandFrameTest::SetUp();
    frame->SkinBackground = kToolBackground;
    frame->SkinHotBackground = kToolHotBackground;
    frame->SkinBorder = kToolBorder;
    frame->SkinCtrlBorder = kToolCtrlBorder;
    // One solid 4 x 4 image, so that where it lands can be read back.
    images = new TImageList(nullptr, kImageSize, kImageSize);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, kImageSize, kImageSize);
    HGDIOBJ old = SelectObject(memory, bitmap);
    HBRUSH brush = CreateSolidBrush(kImageColour);
    RECT all{0, 0, kImageSize, kImageSize};
    FillRect(memory, &all, brush);
    SelectObject(memory, old);
    DeleteObject(brush);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    ASSERT_EQ(images->AddMasked(bitmap, clNone), 0);
    DeleteObject(bitmap);
    bar = frame->ToolBar1;
    bar->SetImages(images);
    frame->LineBtn->SetVisible(true);   // a check button on the bar (hidden without a chart)
    for (int i = 0; i < bar->ButtonCount(); ++i) {
      TToolButton* button = bar->Buttons(i);
      if (button->Style() == tbsButton || button->Style() == tbsCheck) button->SetImageIndex(0);
    }
  }
  void TearDown() override {
    bar->SetImages(frame->ToolImages);
    TComponent::Free(images);
    CommandFrameTest::TearDown();
  }

  // The bar's pixels after a repaint, row by row. `pump` false reads them before queued messages
  // run (a mouse-leave would end the hot state of a pointer that is not really there).
  std::vector<std::vector<COLORREF>> Pixels(bool pump = true) {
    bar->Repaint();
    if (pump) ProcessPendingMessages();
    HDC dc = GetDC(bar->Handle());
    std::vector<std::vector<COLORREF>> rows(static_cast<std::size_t>(bar->Height()));
    for (int y = 0; y < bar->Height(); ++y)
      for (int x = 0; x < bar->Width(); ++x) rows[static_cast<std::size_t>(y)].push_back(GetPixel(dc, x, y));
    ReleaseDC(bar->Handle(), dc);
    return rows;
  }
  // The first visible plain or check button.
  TToolButton* VisibleButton(TToolButtonStyle style) {
    for (int i = 0; i < bar->ButtonCount(); ++i) {
      TToolButton* button = bar->Buttons(i);
      if (button->Visible() && button->Style() == style && button->BoundsRect().right <= bar->Width()) return button;
    }
    return nullptr;
  }
  // The top-left corner of the image in the button's rectangle (-1, -1 when not drawn).
  static TPoint ImageAt(const std::vector<std::vector<COLORREF>>& px, const TRect& r) {
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (px[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == kImageColour) return TPoint(x, y);
    return TPoint(-1, -1);
  }

  TImageList* images = nullptr;
  TToolBar* bar = nullptr;
};

TEST_F(ToolBarDrawTest, BarIsFilledWithBackgroundAndEdgedWithBorder) {
  const auto px = Pixels();
  const int w = bar->Width();
  const int h = bar->Height();
  for (int y = 0; y < h; ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(px[static_cast<std::size_t>(y)][0], kToolBorder);
    EXPECT_EQ(px[static_cast<std::size_t>(y)][static_cast<std::size_t>(w - 1)], kToolBorder);
  }
  // Right of the last button only background remains.
  EXPECT_EQ(px[static_cast<std::size_t>(h / 2)][static_cast<std::size_t>(w - 2)], kToolBackground);
}

TEST_F(ToolBarDrawTest, PressedAndCheckedButtonsGetTheRoundedHotFaceAndOnlyPressedMovesTheImage) {
  TToolButton* plain = VisibleButton(tbsButton);
  TToolButton* check = VisibleButton(tbsCheck);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(check, nullptr);
  auto at = [](const std::vector<std::vector<COLORREF>>& px, int x, int y) {
    return px[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
  };
  struct Case {
    const char* name;
    TToolButton* button;
    bool down;
    bool hot;
    bool face;
    int shift;   // the image's offset from the centre
  };
  const std::vector<Case> cases = {
      {"plain, up", plain, false, false, false, 0},
      {"plain, under the pointer (hot)", plain, false, true, true, 0},
      {"plain, kept down (pressed)", plain, true, false, true, 1},
      {"check, down (checked)", check, true, false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.button->SetDown(c.down);
    const TRect r = c.button->BoundsRect();
    const int pointerX = c.hot ? (r.left + r.right) / 2 : bar->Width() - 2;
    SendMessageA(bar->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(pointerX, (r.top + r.bottom) / 2));
    ASSERT_EQ(bar->HotButton() == c.button, c.hot);
    const auto px = Pixels(false);
    ProcessPendingMessages();
    const int midX = (r.left + r.right) / 2;
    const int midY = (r.top + r.bottom) / 2;
    if (c.face) {
      EXPECT_EQ(at(px, midX, r.top), kToolCtrlBorder);          // outline
      EXPECT_EQ(at(px, r.left, midY), kToolCtrlBorder);
      EXPECT_EQ(at(px, r.right - 1, midY), kToolCtrlBorder);
      EXPECT_EQ(at(px, r.left + 2, midY), kToolHotBackground);  // face
      EXPECT_NE(at(px, r.left, r.top), kToolCtrlBorder);        // the corner is rounded off
    } else {
      EXPECT_EQ(at(px, midX, r.top), kToolBackground);
      EXPECT_EQ(at(px, r.left + 2, midY), kToolBackground);
    }
    const TPoint image = ImageAt(px, r);
    EXPECT_EQ(image.x, (r.left + r.right - kImageSize) / 2 + c.shift);
    EXPECT_EQ(image.y, (r.top + r.bottom - kImageSize) / 2 + c.shift);
    c.button->SetDown(false);
  }
}

TEST_F(ToolBarDrawTest, ButtonPastTheRightEndIsLeftBlank) {
  TToolButton* check = VisibleButton(tbsCheck);
  ASSERT_NE(check, nullptr);
  check->SetDown(true);   // would get the hot face if it were drawn
  const TRect r = check->BoundsRect();
  bar->SetAlign(alNone);
  bar->SetBounds(0, 0, r.left + r.Width() / 2, bar->Height());
  ProcessPendingMessages();
  const auto px = Pixels();
  for (int y = 1; y < bar->Height(); ++y) {
    for (int x = r.left; x < bar->Width() - 1; ++x) {
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      ASSERT_EQ(px[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)], kToolBackground);
    }
  }
  check->SetDown(false);
  bar->SetAlign(alTop);
}

}  // namespace
}  // namespace cmdtest
