// The quick-order bar offscreen, in a panel of a form that records what the bar posts: clicks
// through the real mouse path (orders, the spinners, a double click on a button posting once,
// numbers beyond 32 bits posting nothing), the hit areas and what is no hit area, resizing,
// the painted pixels (spinner arrows, the notice's tick, hot states) in skin colours of a
// hand-written skin file, the shipped button picture, and the bar inside the main window.
#include "shell/EQuickDeal.h"

#include "TimerFrameFixture.h"
#include "data/Messages.h"
#include "platform/forms/Form.h"
#include "platform/drawing/Gdi.h"
#include "platform/windows/Input.h"
#include "platform/windows/Message.h"
#include "platform/forms/Panel.h"
#include "platform/kernel/Profile.h"
#include "platform/forms/ToolBar.h"
#include "platform/windows/MessageBox.h"
#include "platform/windows/Sound.h"
#include "support/TempInstall.h"
#include "support/TypedNumbers.h"
#include "support/install/SourceTree.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using zuvo::platform::ProcessPendingMessages;
using zuvo::platform::SimulateMouse;

// The form playing the main window: keeps the bar's posts.
class RecordingMain : public TForm {
 public:
  using TForm::TForm;
  void WndProc(TMessage& message) override {
    if (message.Msg == MsgQuickDeal) {
      posted.emplace_back(message.WParam, message.LParam);
      return;
    }
    TForm::WndProc(message);
  }
  std::vector<std::pair<WPARAM, LPARAM>> posted;
};

constexpr COLORREF kDealBarCtrlBorder = RGB(128, 0, 0);
constexpr COLORREF kDealBarHotBackground = RGB(0, 200, 200);
constexpr COLORREF kDealBarBackground = RGB(240, 240, 200);
constexpr COLORREF kDealBarBorder = RGB(0, 0, 160);
constexpr COLORREF kButtonFace = RGB(220, 220, 220);
constexpr COLORREF kKey = RGB(255, 0, 255);

// Image i: one colour, its top-left pixel the transparent key.
COLORREF ImageColour(int i) { return RGB(10 + 40 * i, 100, 30); }

// A 24-bit bottom-up BMP file of width x height whose pixel (x, y) is pixel(x, y).
template <typename Pixel>
std::string BmpBytes(int width, int height, Pixel pixel) {
  const int stride = (width * 3 + 3) & ~3;
  std::string body;
  for (int y = height - 1; y >= 0; --y) {
    std::string row;
    for (int x = 0; x < width; ++x) {
      const COLORREF c = pixel(x, y);
      row += static_cast<char>(GetBValue(c));
      row += static_cast<char>(GetGValue(c));
      row += static_cast<char>(GetRValue(c));
    }
    row.resize(static_cast<std::size_t>(stride), '\0');
    body += row;
  }
  auto u32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
  };
  auto u16 = [](std::uint16_t v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; };
  std::string file = "BM" + u32(static_cast<std::uint32_t>(54 + body.size())) + u32(0) + u32(54);
  file += u32(40) + u32(static_cast<std::uint32_t>(width)) + u32(static_cast<std::uint32_t>(height)) + u16(1) +
          u16(24) + u32(0) + u32(static_cast<std::uint32_t>(body.size())) + u32(2835) + u32(2835) + u32(0) + u32(0);
  return file + body;
}

std::string ButtonPicture(int width = 6 * 38, int height = 13) {
  return BmpBytes(width, height, [](int x, int y) { return x % 38 == 0 && y == 0 ? kKey : ImageColour(x / 38); });
}

class QuickDealTest : public testing::Test {
 protected:
  void SetUp() override {
    testsupport::WriteBytes(install.bin() / "skin" / "default" / "skin.ini",
                            testsupport::CrlfLines({"[Color]", "CtrlBorder=" + std::to_string(kDealBarCtrlBorder),
                                                    "HotBackground=" + std::to_string(kDealBarHotBackground),
                                                    "Background=" + std::to_string(kDealBarBackground),
                                                    "Border=" + std::to_string(kDealBarBorder),
                                                    "ButtonFace=" + std::to_string(kButtonFace)}));
    testsupport::WriteBytes(install.bin() / "images" / "QuickDeal.bmp", ButtonPicture());
    zuvo::platform::profile::ClearCache();
    main = NewForm<RecordingMain>(nullptr);
    main->SetClientWidth(900);
    main->SetClientHeight(60);
    panel = new TPanel(main);
    panel->SetBounds(0, 0, 900, 21);
    panel->SetParent(main);
    images = new TImageList(main, 38, 13);
    ASSERT_TRUE(LoadQuickDealImages(images, ".\\images\\QuickDeal.bmp"));
    main->Show();
    bar = std::make_unique<EQuickDeal>(MsgQuickDeal, images->Handle(), 38, 13);
    ASSERT_EQ(bar->Create(0, WS_CHILD | WS_VISIBLE, 0, 0, 900, 21, panel->Handle()), 1);
    SendMessageA(bar->handle, WM_SIZE, SIZE_RESTORED, MAKELONG(900, 21));
    ProcessPendingMessages();
  }
  void TearDown() override {
    bar.reset();
    TComponent::Free(main);
    ProcessPendingMessages();
  }

  void Move(int x, int y) {
    SimulateMouse(bar->handle, WM_MOUSEMOVE, x, y, 0);
    ProcessPendingMessages();
  }
  // A press and release at (x, y), the mouse arriving there first.
  void Click(int x, int y) {
    Move(x, y);
    SimulateMouse(bar->handle, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    SimulateMouse(bar->handle, WM_LBUTTONUP, x, y, 0);
    ProcessPendingMessages();
  }
  // The second half of a double click (after Click): the system's double-click message.
  void DoubleClick(int x, int y) {
    Click(x, y);
    SimulateMouse(bar->handle, WM_LBUTTONDBLCLK, x, y, MK_LBUTTON);
    SimulateMouse(bar->handle, WM_LBUTTONUP, x, y, 0);
    ProcessPendingMessages();
  }
  void SetLots(int group, const char* text) { SetWindowTextA(bar->edits[group], text); }
  std::string Lots(int group) {
    char text[64] = {};
    GetWindowTextA(bar->edits[group], text, sizeof text);
    return text;
  }
  COLORREF Pixel(int x, int y) {
    HDC dc = GetDC(bar->handle);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(bar->handle, dc);
    return c;
  }
  void Repaint() {
    InvalidateRect(bar->handle, nullptr, TRUE);
    UpdateWindow(bar->handle);
    ProcessPendingMessages();
  }
  // Client position and size of a child window of the bar.
  RECT ChildRect(HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    POINT corner{r.left, r.top};
    ScreenToClient(bar->handle, &corner);
    return RECT{corner.x, corner.y, corner.x + (r.right - r.left), corner.y + (r.bottom - r.top)};
  }

  testsupport::TempInstall install;
  zuvo::platform::ScopedScriptedMessageBoxes boxes;
  RecordingMain* main = nullptr;
  TPanel* panel = nullptr;
  TImageList* images = nullptr;
  std::unique_ptr<EQuickDeal> bar;
};

using Posts = std::vector<std::pair<WPARAM, LPARAM>>;

TEST_F(QuickDealTest, ButtonPostsItsNumberAndTheTypedLotsToTheMainWindow) {
  struct Case {
    int group;
    const char* text;
    Posts expected;   // none: refused with a message
  };
  const std::string zeros(32, '0');
  const std::string longZeros = zeros + "12";
  const Case cases[] = {
      {3, "25", {{3, 25}}},
      {0, "", {{0, 0}}},
      {5, "1000", {{5, 1000}}},
      {2, "0007", {{2, 7}}},
      {1, " 12 ", {{1, 12}}},
      // The whole text is read, however many zeros lead it.
      {0, longZeros.c_str(), {{0, 12}}},
      // Lots no order may carry, a fraction of a lot, a negative number, notations that are no
      // plain number, and numbers beyond 32 bits: no order, and a word why.
      {5, "1001", {}},
      {5, "10000", {}},
      {0, "12.5", {}},
      {0, "1e3", {}},
      {0, "1,000", {}},
      {4, "-1", {}},
      {4, "-5", {}},
      {5, "2147483647", {}},
      {4, "-2147483648", {}},
      {1, "2147483648", {}},
      {1, "4294967308", {}},
      {1, "99999999999999999999", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.group) + " \"" + c.text + "\"");
    main->posted.clear();
    const std::size_t shown = boxes->Count();
    SetLots(c.group, c.text);
    Click(bar->buttons[c.group].left + 20, 10);
    EXPECT_EQ(main->posted, c.expected);
    EXPECT_EQ(Lots(c.group), c.text);   // a button never changes its field
    if (c.expected.empty()) {
      ASSERT_EQ(boxes->Count(), shown + 1);
      const auto box = boxes->Shown().back();
      EXPECT_EQ(box.text, QuickDealFieldName(c.group) + "必须是0到1000之间的整数。  ");
      EXPECT_EQ(box.caption, "提示");
      EXPECT_EQ(box.owner, main->Handle());
    } else {
      EXPECT_EQ(boxes->Count(), shown);
    }
  }
  // Each field is named by its button.
  const std::vector<std::string> names = {QuickDealFieldName(0), QuickDealFieldName(1), QuickDealFieldName(2),
                                          QuickDealFieldName(3), QuickDealFieldName(4), QuickDealFieldName(5)};
  EXPECT_EQ(names, (std::vector<std::string>{"买开手数", "卖开手数", "买平今手数", "卖平今手数", "买平手数", "卖平手数"}));
}

// A fraction typed into the lots beside 买开 is held as typed and refused whole when the button is
// pressed: no key dropped on the way, no order of 125 lots for "12.5", and none of 1 or 1000 lots
// for a fraction finer than a double, whose double is a whole number.
TEST_F(QuickDealTest, AFractionTypedIntoTheLotsIsKeptAndRefusedNotSentAsAnotherNumber) {
  for (const char* fraction : {"12.5", "0.99999999999999999", "999.99999999999999"}) {
    SCOPED_TRACE(fraction);
    SetLots(0, "3");
    SetFocus(bar->edits[0]);
    ProcessPendingMessages();
    zuvo::platform::ScopedRecordedBeeps beeps;
    testsupport::SelectAllAndType(bar->edits[0], fraction);
    EXPECT_EQ(Lots(0), fraction) << "every key typed is in the field";
    EXPECT_TRUE(beeps->Beeps().empty());
    const std::size_t shown = boxes->Count();
    Click(bar->buttons[0].left + 20, 10);
    EXPECT_TRUE(main->posted.empty()) << "no order";
    ASSERT_EQ(boxes->Count(), shown + 1);
    EXPECT_EQ(boxes->Shown().back().text, "买开手数必须是0到1000之间的整数。  ");
    EXPECT_EQ(boxes->Shown().back().owner, main->Handle());
  }
}

// The one table of typed inputs through the real lots field (Ctrl+A over the old lots, then the
// keys, every one of which the field keeps): a button posts exactly the lots the field holds, or
// refuses them with a message.
TEST_F(QuickDealTest, TypedLotsArePostedAsHeldOrRefusedWithAMessage) {
  for (const auto& input : testsupport::TypedNumberInputs()) {
    SCOPED_TRACE(input.name);
    main->posted.clear();
    SetLots(2, "3");
    SetFocus(bar->edits[2]);
    ProcessPendingMessages();
    testsupport::TypedNumberOutcome outcome;
    outcome.before = Lots(2);
    {
      zuvo::platform::ScopedRecordedBeeps beeps;
      testsupport::SelectAllAndType(bar->edits[2], input.text);
      outcome.beeps = beeps->Beeps().size();
    }
    outcome.held = Lots(2);
    const std::size_t shown = boxes->Count();
    Click(bar->buttons[2].left + 20, 10);
    if (boxes->Count() > shown) {
      outcome.refused = true;
      outcome.message = boxes->Shown().back().text;
      EXPECT_TRUE(main->posted.empty());
    } else if (main->posted.size() == 1) {
      outcome.stored = static_cast<double>(main->posted[0].second);
    }
    // An empty field is 0 lots (which the order hand-off refuses in its turn).
    testsupport::ExpectHeldOrRefused(input.text, outcome, 0, 0.0);
  }
}

TEST_F(QuickDealTest, DoubleClickOnAButtonPlacesOneOrderAndOnASpinnerStepsTwice) {
  SetLots(1, "5");
  DoubleClick(140, 10);
  EXPECT_EQ(main->posted, (Posts{{1, 5}}));
  // A later press is another gesture.
  Click(140, 10);
  EXPECT_EQ(main->posted, (Posts{{1, 5}, {1, 5}}));

  const RECT& s = bar->spinners[2];
  SetLots(2, "7");
  DoubleClick(s.left + 3, s.top + 2);
  EXPECT_EQ(Lots(2), "9");
  DoubleClick(s.left + 3, s.bottom - 2);
  DoubleClick(s.left + 3, s.bottom - 2);
  EXPECT_EQ(Lots(2), "5");
  EXPECT_EQ(main->posted.size(), 2u);
}

TEST_F(QuickDealTest, SpinnersStepWithinTheLotsAnOrderMayCarry) {
  struct Case {
    const char* before;
    bool up;
    const char* after;
  };
  const Case cases[] = {
      {"", true, "1"},         {"", false, ""},         {"0", false, "0"},
      {"1000", true, "1000"},  {"999", true, "1000"},   {"1000", false, "999"},
      {"12", true, "13"},      {"007", true, "8"},
      // Text that is no lots an order may carry is left as typed, for the button to refuse.
      {"20000", true, "20000"}, {"20000", false, "20000"}, {"12.5", true, "12.5"},
      {"99999999999", false, "99999999999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.before) + (c.up ? " up" : " down"));
    const RECT& s = bar->spinners[4];
    SetLots(4, c.before);
    Click(s.left + 5, c.up ? s.top + 3 : s.bottom - 3);
    EXPECT_EQ(Lots(4), c.after);
  }
  EXPECT_TRUE(main->posted.empty());
}

TEST_F(QuickDealTest, HitAreasAndWhatIsNoHitArea) {
  struct Case {
    int x, y, area;
  };
  // Height 21: every area spans y 1..19; a spinner's middle row 10 belongs to its upper half.
  const Case cases[] = {
      {0, 1, 0},     {48, 19, 0},   {49, 10, -1},   // button 0 and the gap to its field
      {50, 10, -1},  {89, 10, -1},                  // the lots field's borders
      {90, 1, 1},    {101, 10, 1},  {90, 11, 2},   {101, 19, 2},   {102, 10, -1},
      {96, 0, -1},   {96, 20, -1},  {20, 0, -1},   // above and below the areas
      {117, 5, 3},   {219, 10, -1}, {675, 15, 17}, {686, 2, 16},
      {687 + 20, 10, -1},                           // the notice's ticked box
      {687 + 40, 10, -1},                           // the notice's text
  };
  for (const Case& c : cases) EXPECT_EQ(bar->HitTest(c.x, c.y), c.area) << c.x << "," << c.y;

  // Clicks there do nothing, and leave every field alone.
  for (int i = 0; i < EQuickDeal::kGroups; ++i) SetLots(i, "3");
  for (POINT p : {POINT{50, 10}, POINT{89, 5}, POINT{687 + 20, 10}, POINT{687 + 40, 10}, POINT{110, 10}}) {
    Click(p.x, p.y);
    EXPECT_EQ(bar->hotArea, -1);
  }
  EXPECT_TRUE(main->posted.empty());
  for (int i = 0; i < EQuickDeal::kGroups; ++i) EXPECT_EQ(Lots(i), "3");
  // Right button: nothing either.
  Move(20, 10);
  SimulateMouse(bar->handle, WM_RBUTTONDOWN, 20, 10, MK_RBUTTON);
  ProcessPendingMessages();
  EXPECT_TRUE(main->posted.empty());
}

TEST_F(QuickDealTest, EditsKeepEveryKeyAndFollowThePanelsHeight) {
  for (int i = 0; i < EQuickDeal::kGroups; ++i) {
    HWND edit = bar->edits[i];
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(GetParent(edit), bar->handle);
    EXPECT_EQ(GetDlgCtrlID(edit), i + 1);
    EXPECT_EQ(GetWindowLongA(edit, GWL_STYLE) & ES_NUMBER, 0) << "no key of a number is dropped";
    EXPECT_NE(GetWindowLongA(edit, GWL_STYLE) & ES_AUTOHSCROLL, 0) << "a long number is kept whole";
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(edit, WM_GETFONT, 0, 0)), bar->font);
    EXPECT_EQ(static_cast<DWORD>(SendMessageA(edit, EM_GETMARGINS, 0, 0)), MAKELONG(1, 1));
    EXPECT_EQ(Lots(i), "");
  }
  for (int height : {21, 30, 17}) {
    SCOPED_TRACE(height);
    SetWindowPos(bar->handle, nullptr, 0, 0, 900, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ProcessPendingMessages();
    for (int i = 0; i < EQuickDeal::kGroups; ++i) {
      const int x = 117 * i;
      for (const RECT* r : {&bar->buttons[i], &bar->lots[i], &bar->spinners[i]}) {
        EXPECT_EQ(r->top, 1);
        EXPECT_EQ(r->bottom, height - 1);
      }
      EXPECT_EQ(bar->buttons[i].left, x);
      EXPECT_EQ(bar->buttons[i].right, x + 49);
      EXPECT_EQ(bar->lots[i].left, x + 50);
      EXPECT_EQ(bar->lots[i].right, x + 90);
      EXPECT_EQ(bar->spinners[i].left, x + 90);
      EXPECT_EQ(bar->spinners[i].right, x + 102);
      const RECT edit = ChildRect(bar->edits[i]);
      EXPECT_EQ(edit.left, x + 51);
      EXPECT_EQ(edit.top, 2);
      EXPECT_EQ(edit.right, x + 89);
      EXPECT_EQ(edit.bottom, height - 2);
      EXPECT_TRUE(IsWindowVisible(bar->edits[i]));
    }
  }
  // The spinner's halves split at the new middle (1 + 16) / 2 = 8.
  EXPECT_EQ(bar->HitTest(95, 8), 1);
  EXPECT_EQ(bar->HitTest(95, 9), 2);
}

TEST_F(QuickDealTest, PaintsSpinnerLinesArrowsAndTheNoticesTickInSkinColours) {
  EXPECT_EQ(bar->border, kDealBarBorder);
  EXPECT_EQ(bar->ctrlBorder, kDealBarCtrlBorder);
  struct Arrows {
    int height;
    int spinnerLeft;
    int upTip, downTip;   // rows of the tips at column spinnerLeft + 6
  };
  for (const Arrows& a : {Arrows{21, 90, 5, 16}, Arrows{21, 675, 5, 16}, Arrows{27, 441, 7, 20}}) {
    SCOPED_TRACE(std::to_string(a.height) + " @" + std::to_string(a.spinnerLeft));
    SetWindowPos(bar->handle, nullptr, 0, 0, 900, a.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Repaint();
    const int c = a.spinnerLeft + 6;
    for (POINT p : {POINT{c, a.upTip}, POINT{c - 1, a.upTip + 1}, POINT{c, a.upTip + 1}, POINT{c + 1, a.upTip + 1},
                    POINT{c, a.downTip}, POINT{c - 1, a.downTip - 1}, POINT{c, a.downTip - 1},
                    POINT{c + 1, a.downTip - 1}}) {
      EXPECT_EQ(Pixel(p.x, p.y), kDealBarCtrlBorder) << p.x << "," << p.y;
    }
    for (POINT p : {POINT{c - 1, a.upTip}, POINT{c + 1, a.upTip}, POINT{c - 2, a.upTip + 1}, POINT{c + 2, a.upTip + 1},
                    POINT{c, a.upTip - 1}, POINT{c - 1, a.downTip}, POINT{c + 1, a.downTip},
                    POINT{c + 2, a.downTip - 1}, POINT{c, a.downTip + 1}}) {
      EXPECT_EQ(Pixel(p.x, p.y), kDealBarBackground) << p.x << "," << p.y;
    }
    // The spinner's frame and middle line.
    const int bottom = a.height - 1;
    const int middle = (1 + bottom) / 2;
    const int left = a.spinnerLeft;
    for (POINT p : {POINT{left, 1}, POINT{left + 11, 1}, POINT{left + 11, bottom - 2}, POINT{left, bottom - 1},
                    POINT{left + 5, bottom - 1}, POINT{left, middle}, POINT{left + 11, middle}}) {
      EXPECT_EQ(Pixel(p.x, p.y), kDealBarBorder) << p.x << "," << p.y;
    }
  }

  // The notice: box and tick at x0 = 687, y0 = (H - 13) / 2.
  SetWindowPos(bar->handle, nullptr, 0, 0, 900, 21, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  Repaint();
  const int x0 = 687;
  const int y0 = 4;
  const POINT tick[] = {{24, 3}, {23, 4}, {24, 4}, {18, 5}, {22, 5}, {23, 5}, {24, 5}, {18, 6}, {19, 6}, {21, 6},
                        {22, 6}, {23, 6}, {18, 7}, {19, 7}, {20, 7}, {21, 7}, {22, 7}, {19, 8}, {20, 8}, {21, 8},
                        {20, 9}};
  for (POINT p : tick) EXPECT_EQ(Pixel(x0 + p.x, y0 + p.y), kDealBarBorder) << p.x << "," << p.y;
  for (POINT p : {POINT{20, 6}, POINT{17, 6}, POINT{25, 3}, POINT{24, 6}, POINT{19, 9}, POINT{21, 9}, POINT{22, 4}}) {
    EXPECT_EQ(Pixel(x0 + p.x, y0 + p.y), kDealBarBackground) << p.x << "," << p.y;
  }
  for (POINT p : {POINT{15, 0}, POINT{27, 0}, POINT{15, 12}, POINT{27, 12}, POINT{21, 0}}) {
    EXPECT_EQ(Pixel(x0 + p.x, y0 + p.y), kDealBarBorder) << p.x << "," << p.y;
  }
  // Something of the text lies right of the box; nothing of the bar's drawing follows it.
  bool inked = false;
  for (int x = x0 + 32; x < x0 + 32 + 60 && !inked; ++x) {
    for (int y = 2; y < 19 && !inked; ++y) inked = Pixel(x, y) != kDealBarBackground;
  }
  EXPECT_TRUE(inked);
  EXPECT_EQ(Pixel(899, 10), kDealBarBorder);   // the bar's own frame
  EXPECT_EQ(Pixel(880, 10), kDealBarBackground);
}

TEST_F(QuickDealTest, HotButtonAndSpinnerHalvesAndTheImagesOverTheButtonFace) {
  Repaint();
  // Button 0 at rest: face, frame, its image centred at (5, 4) with the key pixel see-through.
  EXPECT_EQ(Pixel(2, 10), kButtonFace);
  EXPECT_EQ(Pixel(0, 10), kDealBarBorder);
  EXPECT_EQ(Pixel(5, 4), kButtonFace);
  for (int i = 0; i < EQuickDeal::kGroups; ++i) EXPECT_EQ(Pixel(117 * i + 5 + 10, 4 + 6), ImageColour(i)) << i;

  Move(20, 10);
  EXPECT_EQ(bar->hotArea, 0);
  EXPECT_EQ(Pixel(2, 10), kDealBarHotBackground);
  EXPECT_EQ(Pixel(0, 10), kDealBarCtrlBorder);
  EXPECT_EQ(Pixel(5, 4), kDealBarHotBackground);

  Move(93, 4);   // spinner 0, upper half
  EXPECT_EQ(bar->hotArea, 1);
  EXPECT_EQ(Pixel(2, 10), kButtonFace);
  EXPECT_EQ(Pixel(92, 3), kDealBarHotBackground);
  EXPECT_EQ(Pixel(92, 9), kDealBarHotBackground);
  EXPECT_EQ(Pixel(92, 13), kDealBarBackground);
  EXPECT_EQ(Pixel(96, 5), kDealBarCtrlBorder);   // the arrow over the hot fill

  Move(93, 14);   // lower half
  EXPECT_EQ(bar->hotArea, 2);
  EXPECT_EQ(Pixel(92, 3), kDealBarBackground);
  EXPECT_EQ(Pixel(92, 11), kDealBarHotBackground);
  EXPECT_EQ(Pixel(92, 18), kDealBarHotBackground);
  EXPECT_EQ(Pixel(92, 19), kDealBarBorder);

  SendMessageA(bar->handle, WM_MOUSELEAVE, 0, 0);
  ProcessPendingMessages();
  EXPECT_EQ(bar->hotArea, -1);
  EXPECT_FALSE(bar->tracking);
  EXPECT_EQ(Pixel(92, 13), kDealBarBackground);
  // With no hot area a press does nothing.
  SimulateMouse(bar->handle, WM_LBUTTONDOWN, 20, 10, MK_LBUTTON);
  ProcessPendingMessages();
  EXPECT_TRUE(main->posted.empty());
}

TEST_F(QuickDealTest, ButtonPictureLoadsOnlyFromAFileOfSixImagesOfTheListsSize) {
  TImageList list(nullptr, 38, 13);
  const int before = list.Count();
  struct Case {
    const char* name;
    std::string bytes;
    bool loads;
  };
  const Case cases[] = {
      {"six.bmp", ButtonPicture(), true},
      {"five.bmp", ButtonPicture(5 * 38), false},
      {"seven.bmp", ButtonPicture(7 * 38), false},
      {"tall.bmp", ButtonPicture(6 * 38, 14), false},
      {"broken.bmp", ButtonPicture().substr(0, 40), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::WriteBytes(install.bin() / c.name, c.bytes);
    TImageList target(nullptr, 38, 13);
    EXPECT_EQ(LoadQuickDealImages(&target, c.name), c.loads);
    EXPECT_EQ(target.Count(), c.loads ? 6 : before);
  }
  EXPECT_FALSE(LoadQuickDealImages(&list, "missing.bmp"));

  // The picture the program ships.
  const std::filesystem::path shipped =
      testsupport::SourceTop() / "dist/bin/images/QuickDeal.bmp";
  ASSERT_TRUE(std::filesystem::exists(shipped)) << shipped;
  std::filesystem::copy_file(shipped, install.bin() / "shipped.bmp");
  TImageList target(nullptr, 38, 13);
  ASSERT_TRUE(LoadQuickDealImages(&target, "shipped.bmp"));
  EXPECT_EQ(target.Count(), 6);
}

// The bar inside the main window: made in Panel4 with the form's images, sized with the panel,
// its button posting to the frame, destroyed once however often it is asked.
class QuickDealFrameTest : public shelltest::TimerFrameTest {};

TEST_F(QuickDealFrameTest, BarLivesInPanel4AndFollowsItsSize) {
  ASSERT_NE(frame->QuickDeal, nullptr);
  EQuickDeal* bar = frame->QuickDeal;
  ASSERT_NE(bar->handle, nullptr);
  EXPECT_EQ(GetParent(bar->handle), frame->Panel4->Handle());
  EXPECT_EQ(GetParent(GetParent(bar->handle)), frame->Handle());
  EXPECT_EQ(bar->message, MsgQuickDeal);
  EXPECT_EQ(bar->images, frame->QuickDealImages->Handle());
  EXPECT_EQ(bar->imageWidth, 38);
  EXPECT_EQ(bar->imageHeight, 13);
  EXPECT_EQ(bar->height, 21);
  EXPECT_EQ(bar->lots[0].bottom, 20);

  frame->Panel4->SetVisible(true);
  frame->Panel4->SetHeight(26);
  ProcessPendingMessages();
  EXPECT_EQ(bar->width, frame->Panel4->Width());
  EXPECT_EQ(bar->height, 26);
  EXPECT_EQ(bar->spinners[5].bottom, 25);

  frame->DestroyQuickDealWindow();
  EXPECT_EQ(frame->QuickDeal, nullptr);
  frame->DestroyQuickDealWindow();
  frame->ResizeQuickDealWindow();
}

}  // namespace
