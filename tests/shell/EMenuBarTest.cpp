// The skinned menu bar offscreen: a bar in a panel of a recording main window, with a skin of
// solid-colour bitmaps written by the test. Item layout and hit tests as the bar is shrunk and
// widened, the system commands of clicks and double clicks, dragging the window, hot tracking,
// the popup of a top-level item (scripted) running exactly the chosen item's handler, the ids of
// BuildPopupMenu and ClickMenuItemById, the background's gradient and cache, a bar narrower than
// its corners, a skin without bitmaps or skin.ini, and the caption.
#include "shell/EMenuBar.h"

#include "platform/forms/Form.h"
#include "platform/windows/Input.h"
#include "platform/windows/Message.h"
#include "platform/forms/Panel.h"
#include "shell/ShellTestUtil.h"
#include "support/TempInstall.h"
#include "support/TestBitmaps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace zuvo::platform;
namespace fs = std::filesystem;

namespace {

constexpr int kBarHeight = 25;
constexpr int kLeftWidth = 30;
constexpr int kRightWidth = 40;
constexpr int kButton = 10;
constexpr COLORREF kLeftEdge = RGB(0, 0, 0);
constexpr COLORREF kRightEdge = RGB(200, 100, 50);
constexpr COLORREF kMinimizeColour = RGB(0, 0, 255);
constexpr COLORREF kMaximizeColour = RGB(0, 255, 0);
constexpr COLORREF kRestoreColour = RGB(255, 255, 0);
constexpr COLORREF kCloseColour = RGB(255, 0, 0);
constexpr COLORREF kHot = RGB(10, 200, 220);

// A 24-bit BMP of width x height whose pixel (x, y) is colour(x, y).
void WriteBmp(const fs::path& path, int width, int height, const std::function<COLORREF(int, int)>& colour) {
  testsupport::WriteBytes(path, testsupport::BmpBytes(width, height, colour));
}

// The test skin in bin\skin\<name>\: corners whose facing columns are kLeftEdge and kRightEdge
// (grey elsewhere), one solid colour per button, and skin.ini with the hot colour.
std::string WriteSkin(const testsupport::TempInstall& install, const std::string& name, bool bitmaps = true,
                      bool ini = true) {
  const fs::path folder = install.bin() / "skin" / name;
  fs::create_directories(folder);
  if (bitmaps) {
    WriteBmp(folder / "lefttop.bmp", kLeftWidth, kBarHeight,
             [](int x, int) { return x == kLeftWidth - 1 ? kLeftEdge : RGB(128, 128, 128); });
    WriteBmp(folder / "righttop.bmp", kRightWidth, kBarHeight,
             [](int x, int) { return x == 0 ? kRightEdge : RGB(128, 128, 128); });
    WriteBmp(folder / "minnormal.bmp", kButton, kButton, [](int, int) { return kMinimizeColour; });
    WriteBmp(folder / "maxnormal.bmp", kButton, kButton, [](int, int) { return kMaximizeColour; });
    WriteBmp(folder / "restorenormal.bmp", kButton, kButton, [](int, int) { return kRestoreColour; });
    WriteBmp(folder / "closenormal.bmp", kButton, kButton, [](int, int) { return kCloseColour; });
  }
  if (ini) {
    std::ofstream out(folder / "skin.ini", std::ios::binary);
    out << "[Color]\r\nMenuText=0\r\nHotBackground=" << kHot << "\r\nCtrlBorder=0\r\nCaptionText=255\r\n"
        << "Background=16777215\r\n";
  }
  return ".\\skin\\" + name + "\\";
}

// A main window that records the system commands it is sent instead of acting on them.
class RecordingFrame : public TForm {
 public:
  using TForm::TForm;
  void WndProc(TMessage& message) override {
    if (message.Msg == WM_SYSCOMMAND) {
      commands.push_back(message.WParam);
      return;
    }
    TForm::WndProc(message);
  }
  std::vector<WPARAM> commands;
};

using shelltest::Point;

TMenuItem* AddItem(TComponent* owner, TMenuItem* parent, const std::string& name, std::vector<std::string>* clicks,
                   bool visible = true) {
  auto* item = new TMenuItem(owner);
  item->SetName(name);
  item->SetCaption(name);
  item->SetVisible(visible);
  if (clicks != nullptr) item->OnClick = [clicks, name](TObject*) { clicks->push_back(name); };
  parent->Add(item);
  return item;
}

class EMenuBarTest : public testing::Test {
 protected:
  void SetUp() override {
    EMenuBar::ResetBackgroundCache();
    frame = NewForm<RecordingFrame>(nullptr);
    frame->SetBounds(50, 60, 600, 200);
    panel = new TPanel(frame);
    panel->SetBounds(0, 0, 600, kBarHeight);
    panel->SetParent(frame);
    menu = new TMainMenu(frame);
    TMenuItem* root = menu->Items();
    TMenuItem* system = AddItem(frame, root, "System", &clicks);
    AddItem(frame, system, "Connect", &clicks);
    AddItem(frame, root, "Hidden", &clicks, false);
    TMenuItem* tools = AddItem(frame, root, "Tools", &clicks);
    TMenuItem* charts = AddItem(frame, tools, "Charts", &clicks);
    AddItem(frame, charts, "Day", &clicks);
    AddItem(frame, charts, "Gone", &clicks, false);
    AddItem(frame, charts, "Week", &clicks);
    AddItem(frame, tools, "-", nullptr);
    AddItem(frame, tools, "Options", &clicks);
    AddItem(frame, root, "Help", &clicks);
    frame->Show();
    ProcessPendingMessages();
  }

  void TearDown() override {
    delete bar;
    bar = nullptr;
    TComponent::Free(frame);
    ProcessPendingMessages();
    EMenuBar::ResetBackgroundCache();
  }

  void MakeBar(const std::string& skin, int width = 600) {
    bar = new EMenuBar(menu, skin);
    ASSERT_EQ(bar->Create(0, WS_CHILD | WS_VISIBLE, 0, 0, width, kBarHeight, panel->Handle()), 1);
    bar->Layout();
    bar->Resize(width, kBarHeight);
    Paint();
  }

  void SizeBar(int width) {
    SetWindowPos(bar->handle, nullptr, 0, 0, width, kBarHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Paint();
  }

  void Paint() {
    RedrawWindow(bar->handle, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    ProcessPendingMessages();
  }

  // A mouse event as the user makes it (the cursor moves there), then what it caused.
  void Mouse(UINT message, int x, int y, WPARAM keys) {
    SimulateMouse(bar->handle, message, x, y, keys);
    ProcessPendingMessages();
  }

  COLORREF Pixel(int x, int y) {
    HDC dc = GetDC(bar->handle);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(bar->handle, dc);
    return c;
  }

  testsupport::TempInstall install;
  RecordingFrame* frame = nullptr;
  TPanel* panel = nullptr;
  TMainMenu* menu = nullptr;
  EMenuBar* bar = nullptr;
  std::vector<std::string> clicks;
};

TEST_F(EMenuBarTest, ItemsFollowEachOtherFromTwentyAndOnlyThoseBeforeTheRightCornerShow) {
  MakeBar(WriteSkin(install, "t"));
  const EArray<RECT>& rects = bar->ItemRects();
  ASSERT_EQ(rects.GetSize(), 3);   // the hidden item has no rectangle
  int left = EMenuBar::kItemsLeft;
  for (int i = 0; i < rects.GetSize(); ++i) {
    EXPECT_EQ(rects[i].left, left);
    EXPECT_GT(rects[i].right, left + EMenuBar::kItemPadding);
    EXPECT_EQ(rects[i].top, 2);
    EXPECT_EQ(rects[i].bottom, kBarHeight - 2);
    left = rects[i].right;
  }
  EXPECT_EQ(bar->ShownCount(), 3);
  // HitMenuIndex counts the hidden item; HitItem does not.
  EXPECT_EQ(bar->HitItem(rects[1].left, 10), 1);
  EXPECT_EQ(bar->HitMenuIndex(rects[1].left, 10), 2);
  EXPECT_EQ(bar->HitMenuIndex(rects[2].right - 1, 10), 3);
  EXPECT_EQ(bar->HitItem(rects[2].right, 10), -1);
  EXPECT_EQ(bar->HitItem(rects[0].left, 1), -1);   // above the items' inset
  EXPECT_EQ(bar->HitItem(10, 10), -1);

  // Shrinking hides the items that no longer end before the right corner; widening shows them.
  const struct {
    int width;
    int shown;
  } cases[] = {
      {static_cast<int>(rects[2].right) + kRightWidth + 1, 3},
      {static_cast<int>(rects[2].right) + kRightWidth, 2},   // ending exactly at the corner: hidden
      {static_cast<int>(rects[1].right) + kRightWidth, 1},
      {static_cast<int>(rects[0].right) + kRightWidth, 0},
      {600, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    SizeBar(c.width);
    EXPECT_EQ(bar->width, c.width);
    EXPECT_EQ(bar->ShownCount(), c.shown);
    const RECT& last = rects[2];
    EXPECT_EQ(bar->HitItem(last.left + 1, 10), c.shown == 3 ? 2 : -1);
  }
  // A relayout after an item was shown again takes it in.
  menu->Items()->Items(1)->SetVisible(true);
  bar->Layout();
  EXPECT_EQ(bar->ItemRects().GetSize(), 4);
  EXPECT_EQ(bar->HitMenuIndex(bar->ItemRects()[1].left, 10), 1);
}

TEST_F(EMenuBarTest, ClicksAndDoubleClicksPostTheSystemCommands) {
  MakeBar(WriteSkin(install, "t"));
  const int w = 600;
  const int emptyX = bar->ItemRects()[2].right + 5;
  const struct {
    const char* what;
    UINT message;
    int x;
    int y;
    bool maximized;
    WPARAM command;   // 0: none
  } cases[] = {
      {"close button", WM_LBUTTONDOWN, w - kButton - 2, 10, false, SC_CLOSE},
      {"close button's right end", WM_LBUTTONDOWN, w - 1, 10, false, SC_CLOSE},
      {"maximize button", WM_LBUTTONDOWN, w - 2 * kButton - 2, 10, false, SC_MAXIMIZE},
      {"restore button", WM_LBUTTONDOWN, w - 2 * kButton - 2, 10, true, SC_RESTORE},
      {"minimize button", WM_LBUTTONDOWN, w - 3 * kButton - 2, 10, false, SC_MINIMIZE},
      {"double click on the mark", WM_LBUTTONDBLCLK, 5, 10, false, SC_CLOSE},
      {"double click on the mark's edge", WM_LBUTTONDBLCLK, 0, 10, false, SC_MAXIMIZE},
      {"double click right of the mark on no item", WM_LBUTTONDBLCLK, emptyX, 10, false, SC_MAXIMIZE},
      {"double click on no item, maximized", WM_LBUTTONDBLCLK, emptyX, 10, true, SC_RESTORE},
      {"double click on the buttons", WM_LBUTTONDBLCLK, w - 5, 10, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    frame->SetWindowState(c.maximized ? wsMaximized : wsNormal);
    ProcessPendingMessages();
    frame->commands.clear();
    SendMessageA(bar->handle, c.message, 0, Point(c.x, c.y));
    ProcessPendingMessages();
    if (c.command == 0) {
      EXPECT_TRUE(frame->commands.empty());
    } else {
      EXPECT_EQ(frame->commands, std::vector<WPARAM>{c.command});
    }
    SendMessageA(bar->handle, WM_LBUTTONUP, 0, Point(c.x, c.y));
  }
  // A double click on an item does nothing (its press opened the menu already).
  frame->SetWindowState(wsNormal);
  frame->commands.clear();
  SendMessageA(bar->handle, WM_LBUTTONDBLCLK, 0, Point(bar->ItemRects()[0].left + 2, 10));
  ProcessPendingMessages();
  EXPECT_TRUE(frame->commands.empty());
}

TEST_F(EMenuBarTest, DraggingTheEmptyBarMovesANormalWindowOnly) {
  MakeBar(WriteSkin(install, "t"));
  const int x = bar->ItemRects()[2].right + 20;
  RECT before{};
  GetWindowRect(frame->Handle(), &before);
  Mouse(WM_LBUTTONDOWN, x, 10, MK_LBUTTON);
  EXPECT_EQ(GetCapture(), bar->handle);
  Mouse(WM_MOUSEMOVE, x + 15, 17, MK_LBUTTON);
  RECT after{};
  GetWindowRect(frame->Handle(), &after);
  EXPECT_EQ(after.left - before.left, 15);
  EXPECT_EQ(after.top - before.top, 7);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
  Mouse(WM_LBUTTONUP, x + 15, 17, 0);
  EXPECT_EQ(GetCapture(), nullptr);
  // Moving without the button held after the release moves nothing.
  Mouse(WM_MOUSEMOVE, x + 40, 10, 0);
  RECT still{};
  GetWindowRect(frame->Handle(), &still);
  EXPECT_EQ(still.left, after.left);

  frame->SetWindowState(wsMaximized);
  ProcessPendingMessages();
  RECT maximized{};
  GetWindowRect(frame->Handle(), &maximized);
  Mouse(WM_LBUTTONDOWN, x, 10, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, x + 30, 12, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, x + 30, 12, 0);
  RECT unmoved{};
  GetWindowRect(frame->Handle(), &unmoved);
  EXPECT_EQ(unmoved.left, maximized.left);
  EXPECT_EQ(unmoved.top, maximized.top);
  EXPECT_TRUE(frame->commands.empty());
}

TEST_F(EMenuBarTest, TheItemUnderTheMouseIsHighlightedUntilTheMouseLeaves) {
  MakeBar(WriteSkin(install, "t"));
  const RECT r = bar->ItemRects()[1];
  const int probeX = r.left + 2;   // inside the round rectangle, left of any text
  const COLORREF plain = Pixel(probeX, 12);
  const COLORREF plainFirst = Pixel(bar->ItemRects()[0].left + 2, 12);
  Mouse(WM_MOUSEMOVE, r.left + 3, 12, 0);
  EXPECT_EQ(bar->HotItem(), 1);
  EXPECT_EQ(bar->tracking, 1);
  EXPECT_EQ(Pixel(probeX, 12), kHot);
  Mouse(WM_MOUSEMOVE, bar->ItemRects()[0].left + 3, 12, 0);
  EXPECT_EQ(bar->HotItem(), 0);
  EXPECT_EQ(Pixel(probeX, 12), plain);
  // Out of the bar, onto the window below it.
  SimulateMouse(frame->Handle(), WM_MOUSEMOVE, 300, 150, 0);
  ProcessPendingMessages();
  EXPECT_EQ(bar->HotItem(), -1);
  EXPECT_EQ(bar->tracking, 0);
  EXPECT_EQ(Pixel(bar->ItemRects()[0].left + 2, 12), plainFirst);
}

// The numbering both functions share: sub-items before their parent, hidden items skipped.
TEST_F(EMenuBarTest, PopupIdsCountSubItemsFirstAndSkipHiddenOnes) {
  TMenuItem* tools = menu->Items()->Items(2);
  HMENU popup = CreatePopupMenu();
  // Charts' items Day 1, Week 2, then Charts 3, the line 4, Options 5.
  EXPECT_EQ(BuildPopupMenu(popup, tools, 1), 6);
  EXPECT_EQ(GetMenuItemCount(popup), 3);
  EXPECT_EQ(clicks, std::vector<std::string>{"Charts"});   // prepared before it was filled
  DestroyMenu(popup);

  const struct {
    int id;
    const char* clicked;   // null: none
    int result;
  } cases[] = {
      {1, "Day", 0}, {2, "Week", 0}, {3, "Charts", 0}, {4, nullptr, 0}, {5, "Options", 0}, {6, nullptr, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    clicks.clear();
    EXPECT_EQ(ClickMenuItemById(tools, c.id, 1), c.result);
    if (c.clicked == nullptr) {
      EXPECT_TRUE(clicks.empty());
    } else {
      EXPECT_EQ(clicks, std::vector<std::string>{c.clicked});
    }
  }
  // Ids continue from any first number.
  clicks.clear();
  EXPECT_EQ(ClickMenuItemById(tools, 11, 10), 0);
  EXPECT_EQ(clicks, std::vector<std::string>{"Week"});
}

TEST_F(EMenuBarTest, AnItemChosenInThePopupRunsExactlyItsHandler) {
  MakeBar(WriteSkin(install, "t"));
  ScopedScriptedMenus script;
  const struct {
    int item;
    const char* path;
    std::vector<std::string> clicks;   // the top item's preparation, then the chosen item
  } cases[] = {
      {0, "Connect", {"System", "Connect"}},
      {1, "Charts/Week", {"Tools", "Charts", "Week"}},
      {1, "Options", {"Tools", "Charts", "Options"}},
      {1, "Charts/Gone", {"Tools", "Charts"}},   // hidden: not in the menu, nothing runs
      {2, "", {"Help"}},                          // no sub-items: an empty menu
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    clicks.clear();
    if (c.path[0] != '\0') script->Choose(c.path);
    const RECT r = bar->ItemRects()[c.item];
    SendMessageA(bar->handle, WM_LBUTTONDOWN, MK_LBUTTON, Point(r.left + 4, 10));
    ProcessPendingMessages();
    EXPECT_EQ(clicks, c.clicks);
    EXPECT_EQ(bar->HotItem(), -1);
  }
  const auto shown = script->ShownMenus();
  ASSERT_GE(shown.size(), 1u);
  // The menu drops from the item's bottom-left corner.
  POINT corner{bar->ItemRects()[0].left, bar->ItemRects()[0].bottom};
  ClientToScreen(bar->handle, &corner);
  EXPECT_EQ(shown[0].x, corner.x);
  EXPECT_EQ(shown[0].y, corner.y);
  EXPECT_EQ(script->Misses(), std::vector<std::string>{"Charts/Gone"});
}

TEST_F(EMenuBarTest, TheGradientRisesFromTheLeftCornerToTheRightOne) {
  MakeBar(WriteSkin(install, "t"));
  const int w = 600;
  const int span = w - kRightWidth - kLeftWidth;
  auto expected = [&](int x) {
    const double t = static_cast<double>(x - kLeftWidth) / span;
    return RGB(static_cast<BYTE>(t * 200), static_cast<BYTE>(t * 100), static_cast<BYTE>(t * 50));
  };
  // A row below the items (their text and outline never reach y = 0).
  for (int x : {kLeftWidth, kLeftWidth + 1, w / 2, w - kRightWidth - 1}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(Pixel(x, 0), expected(x));
  }
  EXPECT_EQ(Pixel(kLeftWidth - 1, 0), kLeftEdge);
  EXPECT_EQ(Pixel(w - kRightWidth, 0), kRightEdge);
  int previous = -1;
  for (int x = kLeftWidth; x < w - kRightWidth; x += 7) {
    const int red = GetRValue(Pixel(x, 0));
    EXPECT_GE(red, previous);
    previous = red;
  }
  // The buttons, centred, with the maximize button while the window is normal.
  EXPECT_EQ(Pixel(w - 3 * kButton - 2, (kBarHeight - kButton) / 2), kMinimizeColour);
  EXPECT_EQ(Pixel(w - 2 * kButton - 2, (kBarHeight - kButton) / 2), kMaximizeColour);
  EXPECT_EQ(Pixel(w - kButton - 2, (kBarHeight - kButton) / 2), kCloseColour);
  frame->SetWindowState(wsMaximized);
  ProcessPendingMessages();
  Paint();
  EXPECT_EQ(Pixel(bar->width - 2 * kButton - 2, (kBarHeight - kButton) / 2), kRestoreColour);
}

TEST_F(EMenuBarTest, TheBackgroundIsDrawnOnlyWhenTheSizeChanges) {
  MakeBar(WriteSkin(install, "t"));
  const int draws = EMenuBar::BackgroundDrawCount();
  EXPECT_EQ(EMenuBar::BackgroundCacheSize().cx, 600);
  Paint();
  Paint();
  EXPECT_EQ(EMenuBar::BackgroundDrawCount(), draws);
  SizeBar(400);
  EXPECT_EQ(EMenuBar::BackgroundDrawCount(), draws + 1);
  EXPECT_EQ(EMenuBar::BackgroundCacheSize().cx, 400);
  // Drawn for the smaller size, the larger bitmap kept: the right corner moved along.
  EXPECT_EQ(Pixel(400 - kRightWidth, 0), kRightEdge);
  SizeBar(600);
  EXPECT_EQ(EMenuBar::BackgroundDrawCount(), draws + 2);
  EXPECT_EQ(Pixel(600 - kRightWidth, 0), kRightEdge);
}

// Narrower than its corners the gradient would divide by zero or a negative width: skipped.
TEST_F(EMenuBarTest, ABarNarrowerThanItsCornersDrawsNoGradient) {
  for (int width : {kLeftWidth + kRightWidth, kLeftWidth + kRightWidth - 1, 20, 1}) {
    SCOPED_TRACE(width);
    EMenuBar::ResetBackgroundCache();
    delete bar;
    MakeBar(WriteSkin(install, "t"), width);
    EXPECT_EQ(EMenuBar::BackgroundCacheSize().cx, width);
    EXPECT_EQ(bar->ShownCount(), 0);
    // The right corner drawn last, from w - rw on (its facing column left of the bar when
    // the bar is narrower than it).
    if (width >= kRightWidth) {
      EXPECT_EQ(Pixel(width - kRightWidth, 0), kRightEdge);
    }
    EXPECT_EQ(Pixel(width - 1, 0), RGB(128, 128, 128));
  }
}

TEST_F(EMenuBarTest, WithoutBitmapsOrSkinIniTheBarIsAPlainFillWithDefaultColours) {
  MakeBar(WriteSkin(install, "none", false, false));
  EXPECT_EQ(bar->leftTop, nullptr);
  EXPECT_EQ(bar->menuText, 0u);
  EXPECT_EQ(bar->hotBackground, 13041111u);
  EXPECT_EQ(bar->ctrlBorder, 0u);
  EXPECT_EQ(bar->captionText, 255u);
  EXPECT_STREQ(bar->fontName, "宋体");
  EXPECT_EQ(bar->fontSize, 12);
  EXPECT_STREQ(bar->captionFontName, "隶书");
  EXPECT_EQ(bar->captionFontSize, 14);
  EXPECT_EQ(bar->captionFontStyle, 0);
  for (int x : {0, 100, 300, 599}) EXPECT_EQ(Pixel(x, 0), RGB(255, 255, 255));
  EXPECT_EQ(bar->ShownCount(), 3);   // nothing stands in for the right corner
  // Hot tracking and the popup still work.
  Mouse(WM_MOUSEMOVE, bar->ItemRects()[0].left + 3, 12, 0);
  EXPECT_EQ(bar->HotItem(), 0);
}

TEST_F(EMenuBarTest, TheCaptionIsDrawnBetweenTheItemsAndTheCornerWhenItFits) {
  MakeBar(WriteSkin(install, "t"));
  const int itemsRight = bar->ItemRects()[2].right;
  // The pixels between the items and the right corner, to compare with the bare background.
  auto area = [&] {
    std::vector<COLORREF> pixels;
    for (int x = itemsRight; x < bar->width - kRightWidth; ++x) {
      for (int y = 0; y < kBarHeight; ++y) pixels.push_back(Pixel(x, y));
    }
    return pixels;
  };
  const std::vector<COLORREF> bare = area();
  auto inked = [&](const std::vector<COLORREF>& background) {
    const std::vector<COLORREF> now = area();
    int count = 0;
    for (std::size_t i = 0; i < now.size() && i < background.size(); ++i) count += now[i] != background[i];
    return count;
  };
  bar->SetCaption("Zuvo", " terminal");
  ProcessPendingMessages();
  EXPECT_GT(inked(bare), 0);
  // The first text in CaptionText (red here).
  bool red = false;
  for (COLORREF c : area()) red = red || c == RGB(255, 0, 0);
  EXPECT_TRUE(red);
  // Too wide for the room left: not drawn at all.
  bar->SetCaption(nullptr, nullptr);
  SizeBar(itemsRight + kRightWidth + 30);
  const std::vector<COLORREF> narrowBare = area();
  bar->SetCaption("Zuvo", " terminal");
  ProcessPendingMessages();
  EXPECT_EQ(inked(narrowBare), 0);

  // Each text is cut to 63 bytes, never inside a double-byte character.
  std::string longText = "a";
  for (int i = 0; i < 40; ++i) longText += "中";
  bar->SetCaption(longText.c_str(), nullptr);
  EXPECT_EQ(std::strlen(bar->FirstCaption()), 63u);
  longText = "ab";
  for (int i = 0; i < 40; ++i) longText += "中";
  bar->SetCaption(longText.c_str(), longText.c_str());
  EXPECT_EQ(std::strlen(bar->FirstCaption()), 62u);
  EXPECT_EQ(std::strlen(bar->SecondCaption()), 62u);
}

}  // namespace
