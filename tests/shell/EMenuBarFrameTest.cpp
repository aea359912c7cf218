// The menu bar inside the main window, offscreen on a temporary install: the bar made in Panel9
// at start-up, the main menu reached through the bar's popup (scripted), the relayout after a
// top-level menu is hidden, and the caption taken from SETTING.INI only when Caption is set.
#include "shell/EMenuBar.h"
#include "shell/MainFrame.h"
#include "LoginScript.h"
#include "ShellSettingsFixture.h"

#include "data/MarketTestUtil.h"
#include "platform/forms/Form.h"
#include "platform/windows/Input.h"
#include "platform/forms/Menu.h"
#include "platform/windows/Message.h"
#include "platform/windows/MessageBox.h"
#include "platform/kernel/Profile.h"
#include "shell/PageList.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace zuvo::platform;

namespace {

// One market of two instruments, enough for the offline start.
void WriteMarket(const testsupport::TempInstall& install) {
  MarketRecord record = markettest::MakeRecord("SH", 1, 16, 2, "tst");
  std::snprintf(record.name, sizeof record.name, "%s", "上海");
  std::vector<InstrumentRecord> names{markettest::MakeInstrument("600000"), markettest::MakeInstrument("600001")};
  std::vector<QuoteRecord> quotes(2);
  testsupport::WriteBytes(install.data() / "SH" / "nametbl.tst", markettest::Bytes(names));
  testsupport::WriteBytes(install.data() / "SH" / "real.tst", markettest::Bytes(quotes));
  testsupport::WriteBytes(install.cfg() / "mkinfo.cfg", markettest::Bytes(record));
  profile::ClearCache();
}

class EMenuBarFrameTest : public testing::Test {
 protected:
  void SetUp() override {
    WriteMarket(settings.install());
    runner->OnFailure = [](const std::string& text) { ADD_FAILURE() << text; };
    shelltest::AnswerLoginOffline(*runner, 4);
    ClearPageList();
  }
  void TearDown() override {
    if (frame != nullptr) TComponent::Free(frame);
    frame = nullptr;
    ProcessPendingMessages();
    ClearPageList();
  }
  TMFrame* MakeShown() {
    frame = NewForm<TMFrame>(nullptr);
    frame->Show();
    ProcessPendingMessages();
    return frame;
  }

  shelltest::ShellSettings settings;
  ScopedScriptedMessageBoxes boxes;
  ScopedScriptedModalRunner runner;
  TMFrame* frame = nullptr;
};

TEST_F(EMenuBarFrameTest, TheMainMenuIsReachedThroughTheBarInPanel9) {
  MakeShown();
  EMenuBar* bar = frame->MenuBar;
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(bar->handle, nullptr);
  EXPECT_EQ(GetParent(bar->handle), frame->Panel9->Handle());
  EXPECT_EQ(bar->MainWindow(), frame->Handle());
  EXPECT_EQ(bar->width, frame->Panel9->Width());
  EXPECT_EQ(bar->height, frame->Panel9->Height());
  ASSERT_GT(bar->ShownCount(), 0);
  // SETTING.INI has no Caption: the caption stays empty.
  EXPECT_STREQ(bar->FirstCaption(), "");

  // 系统 > 视图 > 走势图优先 toggles its check.
  const bool checked = frame->MenuItem94->Checked();
  ScopedScriptedMenus script;
  script->Choose("视图(V)/走势图优先(M)");
  const RECT first = bar->ItemRects()[0];
  SimulateMouse(bar->handle, WM_LBUTTONDOWN, first.left + 4, 10, MK_LBUTTON);
  SimulateMouse(bar->handle, WM_LBUTTONUP, first.left + 4, 10, 0);
  ProcessPendingMessages();
  EXPECT_TRUE(script->Misses().empty());
  EXPECT_EQ(frame->MenuItem94->Checked(), !checked);

  // Hiding the block menu relays the items out without it.
  const int items = bar->ItemRects().GetSize();
  frame->SetToolGroupVisible(3, false);
  EXPECT_EQ(bar->ItemRects().GetSize(), items - 1);
  frame->SetToolGroupVisible(3, true);
  EXPECT_EQ(bar->ItemRects().GetSize(), items);

  // The panel's width follows the window; the bar follows the panel.
  frame->SetWidth(frame->Width() - 100);
  ProcessPendingMessages();
  EXPECT_EQ(bar->width, frame->Panel9->Width());
}

TEST_F(EMenuBarFrameTest, CaptionAndCaption1OfSettingIniAreShown) {
  ASSERT_TRUE(WritePrivateProfileStringA("PARAMETER", "Caption", "期货", "..\\CFG\\SETTING.INI"));
  ASSERT_TRUE(WritePrivateProfileStringA("PARAMETER", "Caption1", "终端", "..\\CFG\\SETTING.INI"));
  MakeShown();
  ASSERT_NE(frame->MenuBar, nullptr);
  EXPECT_STREQ(frame->MenuBar->FirstCaption(), "期货");
  EXPECT_STREQ(frame->MenuBar->SecondCaption(), "终端");
}

}  // namespace
