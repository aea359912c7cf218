// The information, display and help menus and the outside programs of the main window: what
// each item asks of the views, the page, the shell opener and the process launcher, and the
// failure message of every program or page that cannot be opened.
#include "CommandsTestFixture.h"

#include "data/Messages.h"
#include "dialogs/Hotkey.h"
#include "dialogs/Sethotkey.h"
#include "platform/windows/DrivenClock.h"
#include "platform/windows/WinUser.h"
#include "shell/MessageWindows.h"
#include "widgets/Xpbutton.h"
#include "widgets/Xpstringgrid.h"

#include <functional>
#include <memory>
#include <utility>

namespace cmdtest {
namespace {

class InfoMenusTest : public CommandFrameTest {
 protected:
  void WriteProgramSetting(const char* section, const char* key, const char* value) {
    WritePrivateProfileStringA(section, key, value, "..\\cfg\\setting.ini");
  }
  std::string UserSetting(const char* key) {
    char buffer[16] = {};
    GetPrivateProfileStringA("Parameter", key, "", buffer, sizeof buffer, "..\\user\\SETTING.INI");
    return buffer;
  }
  void SetUp() override {
    CommandFrameTest::SetUp();
    seenBoxes = boxes->Shown().size();   // the offline start's own boxes
  }
  // The error boxes shown since the last call, as "text|caption".
  std::vector<std::string> Errors() {
    std::vector<std::string> out;
    const auto shown = boxes->Shown();
    for (std::size_t i = seenBoxes; i < shown.size(); ++i) {
      EXPECT_TRUE(shown[i].topMost) << shown[i].text;
      out.push_back(shown[i].text + "|" + shown[i].caption);
    }
    seenBoxes = shown.size();
    return out;
  }
  std::size_t seenBoxes = 0;
};

// ---- Outside programs through the shell opener -------------------------------------------------

TEST_F(InfoMenusTest, OpenerItemsAskForTheirProgramOrPageAndReportEachFailure) {
  WriteProgramSetting("Support", "Mail", "help@example.com");
  WriteProgramSetting("Support", "QuestionPage", "http://example.com/faq");
  WriteProgramSetting("Support", "HelpPage", "http://example.com/help");
  WriteProgramSetting("Web", "Wap", "http://m.example.com/");
  WriteProgramSetting("WEB", "Web1", "站点:http://example.com:8080/a");
  profile::ClearCache();
  TMenuItem webItem(nullptr);
  webItem.SetTag(0);

  struct Case {
    const char* name;
    std::function<void()> click;
    ShellRequest expected;
    const char* failure;   // text|caption
  };
  const std::vector<Case> cases = {
      {"calculator", [&] { frame->N21Click(nullptr); }, {"open", "calcbox.exe", "", "", SW_SHOWNORMAL},
       "无法启动计算器。   |错误"},
      {"user folder", [&] { frame->N300Click(nullptr); }, {"open", "..\\user\\", "", "", SW_SHOWNORMAL},
       "无法打开用户配置文件所在的目录。  |错误"},
      {"mail", [&] { frame->F1Click(nullptr); }, {"open", "mailto:help@example.com", "", "", SW_SHOWNORMAL},
       "无法启动邮件编辑程序。  |错误"},
      {"questions", [&] { frame->N66Click(nullptr); },
       {"open", "iexplore.exe", "http://example.com/faq", "", SW_SHOWNORMAL}, "无法启动浏览器。  |错误"},
      {"mobile page", [&] { frame->N50Click(nullptr); },
       {"open", "iexplore.exe", "http://m.example.com/", "", SW_SHOWNORMAL}, "无法启动浏览器。  |错误"},
      // Everything after the first colon, the address's own colon included.
      {"web item", [&] { frame->WebClick(&webItem); },
       {"open", "iexplore.exe", "http://example.com:8080/a", "", SW_SHOWNORMAL}, "无法启动浏览器。  |错误"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool fails : {false, true}) {
      ScopedRecordingShell recording;
      if (fails) recording->Script({SE_ERR_FNF});
      ScopedScriptedMessageBoxes errors;
      c.click();
      const auto requests = recording->Requests();
      ASSERT_EQ(requests.size(), 1u);
      EXPECT_EQ(requests[0].operation, c.expected.operation);
      EXPECT_EQ(requests[0].file, c.expected.file);
      EXPECT_EQ(requests[0].parameters, c.expected.parameters);
      EXPECT_EQ(requests[0].directory, c.expected.directory);
      EXPECT_EQ(requests[0].showCommand, c.expected.showCommand);
      const auto shown = errors->Shown();
      if (!fails) {
        EXPECT_TRUE(shown.empty());
        continue;
      }
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].text + "|" + shown[0].caption, c.failure);
      EXPECT_EQ(shown[0].icon, static_cast<UINT>(MB_ICONERROR));
      EXPECT_TRUE(shown[0].topMost);
    }
  }
}

TEST_F(InfoMenusTest, EmptyOrColonlessConfigurationOpensNothing) {
  WriteProgramSetting("WEB", "Web1", "no address here");
  profile::ClearCache();
  TMenuItem webItem(nullptr);
  webItem.SetTag(0);
  frame->WebClick(&webItem);
  frame->N50Click(nullptr);   // no [Web] Wap
  EXPECT_TRUE(shell->Requests().empty());
  EXPECT_TRUE(Errors().empty());
}

// A configured link goes through the opener's allow-list: a local file or any other scheme never
// reaches the desktop's opener and is reported as the browser failing.
TEST_F(InfoMenusTest, RefusedLinksFailWithTheBrowserMessage) {
  std::vector<std::string> opened;
  ScopedDesktopOpener opener([&](const std::string& target) {
    opened.push_back(target);
    return true;
  });
  // The real routing under the recording double of the fixture.
  std::shared_ptr<ShellService> recording = SetShellService(nullptr);
  TMenuItem webItem(nullptr);
  webItem.SetTag(0);
  for (const char* link : {"文件:file:///etc/passwd", "x:javascript:alert(1)", "y:calc.exe", "z:http://ok.example/"}) {
    SCOPED_TRACE(link);
    WriteProgramSetting("WEB", "Web1", link);
    WriteProgramSetting("Web", "Wap", std::strchr(link, ':') + 1);
    profile::ClearCache();
    frame->WebClick(&webItem);
    frame->N50Click(nullptr);
  }
  SetShellService(recording);
  EXPECT_EQ(opened, (std::vector<std::string>{"http://ok.example/", "http://ok.example/"}));
  EXPECT_EQ(Errors(), std::vector<std::string>(6, "无法启动浏览器。  |错误"));
}

TEST_F(InfoMenusTest, HelpFallsBackToTheOnlinePageWhenTheConfiguredFileCannotBeOpened) {
  WriteProgramSetting("AppTitle", "Help", ".\\help\\missing.chm");
  WriteProgramSetting("Support", "HelpPage", "http://example.com/help");
  profile::ClearCache();
  {
    ScopedRecordingShell recording;
    recording->Script({SE_ERR_FNF, kShellExecuteSucceeded});
    frame->MenuItem167Click(nullptr);
    const auto requests = recording->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].file, ".\\help\\missing.chm");
    EXPECT_EQ(requests[1].file, "iexplore.exe");
    EXPECT_EQ(requests[1].parameters, "http://example.com/help");
    EXPECT_TRUE(Errors().empty());
  }
  {
    ScopedRecordingShell recording;
    recording->Script({kShellExecuteSucceeded});
    frame->MenuItem167Click(nullptr);
    EXPECT_EQ(recording->Requests().size(), 1u);   // the file opened: no browser
  }
  ScopedRecordingShell recording;
  recording->Script({SE_ERR_FNF, SE_ERR_NOASSOC});
  frame->MenuItem167Click(nullptr);
  EXPECT_EQ(Errors(), std::vector<std::string>{"无法启动浏览器。  |错误"});
}

// ---- Outside programs through the process launcher ------------------------------------------------

TEST_F(InfoMenusTest, LauncherItemsStartTheirCommandLinesAndReportEachFailure) {
  const int savedTheme = std::exchange(LastTheme, 3);
  char colourTool[96];
  std::snprintf(colourTool, sizeof colourTool, "HWND:%d MSG:2128 THEME:3",
                static_cast<int>(reinterpret_cast<std::intptr_t>(frame->Handle())));
  struct Case {
    const char* name;
    std::function<void()> click;
    ProcessLaunch expected;
    const char* failure;
  };
  const std::vector<Case> cases = {
      {"updater", [&] { frame->N24Click(nullptr); }, {".\\update.exe", "-runbyzuvo", ""}, "无法启动更新程序，升级失败。  |提示"},
      {"colour tool", [&] { frame->N67Click(nullptr); }, {".\\cfgpanel.exe", colourTool, ""}, "启动配置程序失败。  |错误"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool starts : {true, false}) {
      std::vector<ProcessLaunch> launches;
      ScopedProcessLauncher recording([&](const ProcessLaunch& launch) {
        launches.push_back(launch);
        return starts ? LaunchResult{true, 0, 0} : LaunchResult{false, ERROR_FILE_NOT_FOUND, 0};
      });
      ScopedScriptedMessageBoxes errors;
      c.click();
      ASSERT_EQ(launches.size(), 1u);
      EXPECT_EQ(launches[0].program, c.expected.program);
      EXPECT_EQ(launches[0].argument, c.expected.argument);
      EXPECT_EQ(launches[0].folder, c.expected.folder);
      const auto shown = errors->Shown();
      if (starts) {
        EXPECT_TRUE(shown.empty());
      } else {
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text + "|" + shown[0].caption, c.failure);
      }
    }
  }
  LastTheme = savedTheme;
}

// ---- 新闻 and the status boxes ---------------------------------------------------------------------

TEST_F(InfoMenusTest, IndexBarDoubleClickSplitsAtX183) {
  AddCell("list", Attr(VIEW_REPORT));
  Activate("list");
  frame->IndexBarDoubleClickAt(182);
  ProcessPendingMessages();
  ASSERT_NE(page->activeCell, nullptr);
  EXPECT_EQ(page->activeCell->attr.kind, VIEW_TREND);
  EXPECT_EQ(Ref(page->activeCell->attr.instrument), Ref(kSh000001()));
  frame->IndexBarDoubleClickAt(183);
  ProcessPendingMessages();
  EXPECT_EQ(Ref(page->activeCell->attr.instrument), Ref(kSz399001()));
}

TEST_F(InfoMenusTest, TickerDoubleClickOpensTheNoticeUnderTheCursorElseTheNewsList) {
  AddCell("list", Attr(VIEW_REPORT));
  Activate("list");
  // An empty ticker does what F9 does: the news view comes up.
  frame->TickerDoubleClickAt(10);
  ProcessPendingMessages();
  ASSERT_NE(page->activeCell, nullptr);
  EXPECT_EQ(page->activeCell->attr.kind, VIEW_NEWS);
  TMultiViewChild* news = page->activeCell;
  Clear();

  NewsRecord record{};
  record.categoryAndRead = 5u << 1;
  record.id = 77;
  std::snprintf(record.title, sizeof record.title, "%s", "Rates Rise");
  ASSERT_TRUE(NewsIndex.Insert(record, false));
  ASSERT_TRUE(frame->AddTickerNotice("rates rise", 10));
  ASSERT_TRUE(frame->AddTickerNotice("unknown", 7));
  const int first = frame->TickerHead->width;
  const int boxWidth = frame->StatusBox6->Width();
  frame->TickerOffset = boxWidth;   // the first notice starts at the box's left edge

  struct Case {
    int x;
    const char* expected;   // the news view's calls
  };
  const std::vector<Case> cases = {
      {first + 14, "MsgShowNewsItem 5 77"},   // just past the first notice's text (case ignored)
      {-15, "MsgShowNewsItem 5 77"},          // 15 pixels before it
      {first + 15, ""},                       // the second notice: not in the news index
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    frame->TickerDoubleClickAt(c.x);
    ProcessPendingMessages();
    std::string calls;
    for (const std::string& call : Log(news).calls)
      if (call.rfind("MsgShowNewsItem", 0) == 0) calls += call;
    EXPECT_EQ(calls, c.expected);
    EXPECT_EQ(page->activeCell, news);
    Clear();
  }
  frame->FreeTickerNotices();
}

TEST_F(InfoMenusTest, InfoMineAndNotesItemsActOnTheActiveView) {
  AddCell("list", Attr(VIEW_REPORT));
  Activate("list");
  frame->N161Click(nullptr);
  auto activity = Activity();
  ASSERT_EQ(activity["list"].size(), 1u);
  EXPECT_EQ(activity["list"][0].rfind("N20 ", 0), 0u);
  frame->N45Click(nullptr);
  ProcessPendingMessages();
  EXPECT_EQ(page->activeCell->attr.kind, VIEW_NOTE);
  EXPECT_EQ(page->activeCell->attr.currentBlock, 2u);
}

// ---- Display ---------------------------------------------------------------------------------------

TEST_F(InfoMenusTest, ToolBarAndStatusBarChecksShowHideAndSave) {
  struct Case {
    const char* key;
    std::function<void()> click;
    TMenuItem* item;
    TMenuItem* popupItem;
    TControl* bar;
  };
  const std::vector<Case> cases = {
      {"ToolBar", [&] { frame->MenuItem100Click(nullptr); }, frame->MenuItem100, frame->ToolBar2, frame->ToolBar1},
      {"StatusBar", [&] { frame->MenuItem103Click(nullptr); }, frame->MenuItem103, frame->StatusBar2, frame->StatusBar},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const bool before = c.item->Checked();
    for (const bool expected : {!before, before}) {
      c.click();
      EXPECT_EQ(c.item->Checked(), expected);
      EXPECT_EQ(c.popupItem->Checked(), expected);
      EXPECT_EQ(c.bar->Visible(), expected);
      EXPECT_EQ(UserSetting(c.key), expected ? "1" : "0");
    }
  }
}

TEST_F(InfoMenusTest, GridLinesFollowTheCheckInEveryQuoteListAtOnce) {
  AddCell("a", Attr(VIEW_REPORT));
  AddCell("chart", Attr(VIEW_KLINE, kSh600000()));
  AddCell("b", Attr(VIEW_REPORT));
  frame->N51->SetChecked(false);
  for (const bool expected : {true, false}) {
    frame->N51Click(nullptr);
    EXPECT_EQ(UserSetting("ReportGridding"), expected ? "1" : "0");
    EXPECT_EQ(dynamic_cast<TReport*>(Cell("a"))->gridLines, expected);
    EXPECT_EQ(dynamic_cast<TReport*>(Cell("b"))->gridLines, expected);
  }
}

TEST_F(InfoMenusTest, CellItemsPostToThePageWithTheActiveCell) {
  struct Case {
    std::function<void()> click;
    UINT message;
  };
  const std::vector<Case> cases = {{[&] { frame->N58Click(nullptr); }, MsgCellSplitHorz},
                                   {[&] { frame->N59Click(nullptr); }, MsgCellSplitVert},
                                   {[&] { frame->N57Click(nullptr); }, MsgCellClose}};
  // Without an active cell nothing is posted.
  page->SetActiveCell(nullptr);
  for (const Case& c : cases) {
    c.click();
    EXPECT_TRUE(Posted(page->Handle(), c.message).empty());
  }
  AddCell("list", Attr(VIEW_REPORT));
  Activate("list");
  for (const Case& c : cases) {
    c.click();
    const auto posted = Posted(page->Handle(), c.message);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].lParam, reinterpret_cast<LPARAM>(Cell("list")));
  }
}

TEST_F(InfoMenusTest, ZoomItemClicksTheCellsCommandStrip) {
  AddCell("a", Attr(VIEW_REPORT));
  AddCell("b", Attr(VIEW_REPORT));
  Activate("b");
  frame->N54Click(nullptr);
  ProcessPendingMessages();
  EXPECT_EQ(page->zoomedCell, Cell("b"));
  frame->N54Click(nullptr);
  ProcessPendingMessages();
  EXPECT_EQ(page->zoomedCell, nullptr);
}

TEST_F(InfoMenusTest, ScreenCaptureWaitsOnASingleShotTimerThenRunsTheFormModally) {
  ScopedDrivenClock clock;
  int runs = 0;
  bool modalFlag = false;
  runner->Add("TCaptureDlg", [&](TForm& form) {
    ++runs;
    modalFlag = ModalDialogOpen();
    form.SetModalResult(mrCancel);
  });
  frame->N71Click(nullptr);
  frame->N71Click(nullptr);   // a second click while waiting starts no second capture
  clock.FastForward(TMFrame::kCaptureDelayMs - 1);
  EXPECT_EQ(runs, 0);
  clock.FastForward(1);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(modalFlag);
  EXPECT_FALSE(ModalDialogOpen());
  clock.FastForward(5 * TMFrame::kCaptureDelayMs);
  EXPECT_EQ(runs, 1);   // single shot
}

// ---- 帮助 ------------------------------------------------------------------------------------------

TEST_F(InfoMenusTest, HotKeyItemTogglesItsWindow) {
  frame->N47Click(nullptr);
  ASSERT_NE(frame->HotkeyDlg, nullptr);
  EXPECT_TRUE(frame->HotkeyDlg->Visible());
  frame->ToolButton11Click(nullptr);
  ProcessPendingMessages();
  EXPECT_EQ(frame->HotkeyDlg, nullptr);
  frame->N47Click(nullptr);
  EXPECT_NE(frame->HotkeyDlg, nullptr);
}

TEST_F(InfoMenusTest, TheHelpBoxsCustomKeysButtonOpensTheHotKeyEditor) {
  frame->N47Click(nullptr);   // 快捷键(&K)
  ASSERT_NE(frame->HotkeyDlg, nullptr);
  bool modal = false;
  runner->Add("SetHotkeyDlg", [&](TForm& form) {
    modal = ModalDialogOpen();
    auto& editor = dynamic_cast<TSetHotkeyDlg&>(form);
    editor.XPStringGrid1->SetCells(1, 43, "F11");   // 即时新闻, command 44
    editor.XPButton1Click(nullptr);                  // 确定: checks, saves and closes
  });
  const std::size_t runs = runner->Ran().size();   // the login's
  frame->HotkeyDlg->XPButton1->Click();   // 自定义快捷键
  EXPECT_EQ(runner->Ran().size(), runs + 1);
  EXPECT_TRUE(modal);
  EXPECT_FALSE(ModalDialogOpen());
  // The editor's OK rewrote the main window's captions.
  EXPECT_EQ(frame->N26->Caption(), "即时新闻      F11");
  EXPECT_NE(frame->HotkeyDlg, nullptr);
}

TEST_F(InfoMenusTest, MessengerItemsPostToTheMainWindow) {
  for (int i = 0; i < 2; ++i) {
    if (i == 0) frame->N64Click(nullptr);
    else frame->ToolButton18Click(nullptr);
    EXPECT_EQ(Posted(frame->Handle(), MsgShowMessenger).size(), 1u);
  }
}

TEST_F(InfoMenusTest, ModalBoxesRunUnderTheModalScope) {
  std::vector<std::string> seen;
  auto record = [&](TForm& form) {
    seen.push_back(std::string(form.ClassName()) + (ModalDialogOpen() ? " modal" : " loose"));
    form.SetModalResult(mrOk);
  };
  runner->Add("Trighrbox", record);
  runner->Add("TAboutBox", record);
  frame->N72Click(nullptr);
  frame->MenuItem170Click(nullptr);
  EXPECT_EQ(seen, (std::vector<std::string>{"Trighrbox modal", "TAboutBox modal"}));
  EXPECT_FALSE(ModalDialogOpen());
}

TEST_F(InfoMenusTest, SystemMessageItemsReplaceTheOneViewer) {
  frame->N52Click(nullptr);
  ASSERT_NE(SysMsgDlg, nullptr);
  EXPECT_EQ(SysMsgDlg->Kind(), 'a');
  frame->N63Click(nullptr);
  ASSERT_NE(SysMsgDlg, nullptr);
  EXPECT_EQ(SysMsgDlg->Kind(), 'c');
  DestroySystemMessageWindow();
}

}  // namespace
}  // namespace cmdtest
