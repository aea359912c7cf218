// The main window as the trader sees it, with the titles the install ships: its bars and panels
// laid out whole (the check every dialog gets), every status box's text inside its box in the
// font it paints it in, and the quick-order bar's buttons, fields and notice inside the bar.
#include "TimerFrameFixture.h"

#include "shell/EQuickDeal.h"
#include "support/DialogLayout.h"
#include "support/install/SourceTree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace mainframelayouttest {

constexpr COLORREF kStatusBackground = RGB(240, 236, 200);
constexpr COLORREF kStatusBorder = RGB(90, 92, 160);
constexpr COLORREF kStatusCtrlBorder = RGB(20, 120, 118);

class MainFrameLayoutTest : public shelltest::TimerFrameTest {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(testsupport::SourceTop() / "dist" / "cfg" / "SETTING.INI",
                               settings.install().cfg() / "SETTING.INI",
                               std::filesystem::copy_options::overwrite_existing);
    zuvo::platform::profile::ClearCache();
    TimerFrameTest::SetUp();
    frame->SkinBackground = kStatusBackground;
    frame->SkinBorder = kStatusBorder;
    frame->SkinCtrlBorder = kStatusCtrlBorder;
  }

  void ExpectWhole(const char* state) {
    SCOPED_TRACE(state);
    for (const std::string& fault : testsupport::DialogLayoutFaults(*frame)) ADD_FAILURE() << fault;
  }

  // The rightmost column a status box paints in anything but `ground` when its panel is given
  // room to spare (-1 for none): a text cut at the box's edge shows there whole.
  int InkRight(TPaintBox* box, std::initializer_list<COLORREF> ground) {
    TControl* panel = box->Parent();
    const int width = panel->Width();
    panel->SetWidth(width + kSpareRoom);
    const auto rows = BoxPixels(box);
    panel->SetWidth(width);
    zuvo::platform::ProcessPendingMessages();
    int right = -1;
    for (const auto& row : rows) {
      for (int x = 0; x < static_cast<int>(row.size()); ++x) {
        bool ink = true;
        for (COLORREF g : ground) ink = ink && row[static_cast<std::size_t>(x)] != g;
        if (ink && x > right) right = x;
      }
    }
    return right;
  }

  static constexpr int kSpareRoom = 200;
};

TEST_F(MainFrameLayoutTest, BarsAndPanelsAreLaidOutWhole) {
  ExpectWhole("shown");
  frame->Q1Click(frame->Q1);   // 报价排
  zuvo::platform::ProcessPendingMessages();
  ExpectWhole("with the quote strip");
  frame->Panel4->SetVisible(true);
  zuvo::platform::ProcessPendingMessages();
  ExpectWhole("with the quick-order bar");
}

// Each box with the widest text it shows in a session: the shipped title while connected and
// the box's not-connected state, an index bar of a full-size market, the default page, the last
// minute of the day. A text may reach the box's last column, never beyond it. The ticker
// scrolls its notices through its box and is left out.
TEST_F(MainFrameLayoutTest, EveryStatusBoxHoldsItsTextWhole) {
  frame->ServerClock = 23 * 60 + 59 - 8 * 60;   // 23:59 Beijing time
  frame->IndexSlots[0] = TMFrame::IndexSlot{0, 3389120, 3401450, 4.5678e11};
  frame->IndexSlots[1] = TMFrame::IndexSlot{0, 10512340, 10388890, 6.7891e11};
  // The page box's scheme colours told apart.
  const COLORREF savedColors[2] = {ColorTable[51], ColorTable[53]};
  ColorTable[51] = RGB(250, 250, 0);   // COLOR52, the text
  ColorTable[53] = RGB(0, 40, 120);    // COLOR54, the ground
  frame->ShowPageBoxText("▲ 默认页面");
  for (int i = 0; i < 4; ++i) ASSERT_FALSE(frame->TitleLetters[i].empty()) << "the shipped title, letter " << i;
  struct Case {
    const char* name;
    TPaintBox* box;
    bool connected;
    std::initializer_list<COLORREF> ground;
  };
  const Case cases[] = {
      {"index bar", frame->StatusBox1, true, {kStatusBackground, kStatusBorder}},
      {"page name", frame->StatusBox2, true, {ColorTable[53]}},
      // The title box shows the shipped title's letters while both connections stand and the
      // box's not-connected text otherwise: it is as wide as the wider of the two.
      {"title", frame->StatusBox4, true, {kStatusBackground, kStatusBorder}},
      {"title box, not connected", frame->StatusBox4, false, {kStatusBackground, kStatusBorder}},
      {"clock", frame->StatusBox5, true, {kStatusBackground, kStatusBorder}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clients.requestClient = c.connected;
    clients.pushClient = c.connected;
    const int width = c.box->Width();
    const int right = InkRight(c.box, c.ground);
    EXPECT_GE(right, 0) << "nothing painted";
    EXPECT_LT(right, width) << "the text runs to column " << right << " of a box " << width << " wide";
  }
  ColorTable[51] = savedColors[0];
  ColorTable[53] = savedColors[1];
}

TEST_F(MainFrameLayoutTest, TheQuickOrderBarKeepsItsButtonsFieldsAndNoticeInside) {
  frame->Panel4->SetVisible(true);
  zuvo::platform::ProcessPendingMessages();
  ASSERT_NE(frame->QuickDeal, nullptr);
  const EQuickDeal& bar = *frame->QuickDeal;
  RECT client{};
  GetClientRect(bar.handle, &client);
  std::vector<RECT> areas;
  for (int i = 0; i < EQuickDeal::kGroups; ++i) {
    for (const RECT& r : {bar.buttons[i], bar.lots[i], bar.spinners[i]}) {
      EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom)
          << "group " << i << ": " << r.left << "," << r.top << " " << r.right << "," << r.bottom;
      for (const RECT& other : areas) {
        EXPECT_FALSE(r.left < other.right && other.left < r.right && r.top < other.bottom && other.top < r.bottom)
            << "group " << i << " overlaps an area before it";
      }
      areas.push_back(r);
    }
  }
  // The notice "委托需确认" in the bar's font, after its ticked box.
  HDC dc = GetDC(bar.handle);
  HGDIOBJ old = SelectObject(dc, bar.font);
  SIZE extent{};
  const char notice[] = "委托需确认";
  GetTextExtentPoint32A(dc, notice, static_cast<int>(std::strlen(notice)), &extent);
  SelectObject(dc, old);
  ReleaseDC(bar.handle, dc);
  EXPECT_LE(bar.NoticeLeft() + 32 + extent.cx, client.right);
  EXPECT_LE(extent.cy, client.bottom);
}

}  // namespace mainframelayouttest
