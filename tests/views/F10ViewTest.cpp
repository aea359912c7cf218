// The F10 view's texts: sections shown from the local files, what is asked of the server and
// when, the notifications, and the pane's commands as the view wires them.
#include "F10Fixture.h"

#include "data/Messages.h"
#include "platform/windows/MessageBox.h"
#include "platform/forms/RichEdit.h"
#include "platform/windows/WinUser.h"
#include "shell/MainFrame.h"

#include <gtest/gtest.h>

#include <optional>

namespace f10test {
namespace {

using zuvo::platform::ProcessPendingMessages;

class F10ViewTest : public F10Fixture {};

// ---- ShowSection -------------------------------------------------------------------------------

TEST_F(F10ViewTest, ShowSectionShowsTheRangeOrAsksForIt) {
  const std::string text = "第一节内容\r\nsecond part\r\n";
  struct Case {
    const char* name;
    InfoMineRecord record;
    std::optional<std::string> file;   // none: no text file
    bool ask;
    std::string shown;
    bool requested;
  };
  const Case cases[] = {
      {"empty title", Rec("", "k", 0, 10), "xxxxxxxxxx", true, "", false},
      {"no text file, ask", Rec("概况", "k1", 0, 4), std::nullopt, true, "", true},
      {"no text file, no ask", Rec("概况", "k1", 0, 4), std::nullopt, false, "", false},
      {"length 0", Rec("概况", "k1", 0, 0), "abcdef", true, "", true},
      {"first byte 0", Rec("概况", "k1", 0, 4), std::string("\0bcdef", 6), true, "", true},
      {"a range", Rec("概况", "k1", 2, 3), "abcdefgh", true, "cde", false},
      {"whole file, length ignored", Rec("概况", "k1", -1, 3), text, true, "第一节内容\nsecond part", false},
      {"offset past the end", Rec("概况", "k1", 100, 3), "abcdefgh", true, "", true},
      {"length past the end of a short file", Rec("概况", "k1", 4, 100), "abcdefgh", true, "", true},
      {"no ask, missing", Rec("概况", "k1", 100, 3), "abcdefgh", false, "", false},
  };
  TF10View* view = Make(Sh(1));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteIndex(Sh(1), {c.record});
    if (c.file) {
      WriteText(Sh(1), *c.file);
    } else {
      RemoveText(Sh(1));
    }
    view->LoadIndex();
    view->Pane().LoadText("left over");
    requests.calls.clear();
    view->ShowSection(c.ask ? 1 : 0);
    EXPECT_EQ(PaneText(view), c.shown);
    ASSERT_EQ(requests.Count(true), c.requested ? 1 : 0);
    if (c.requested) {
      const InfoRequest& r = requests.calls.back();
      EXPECT_EQ(r.market, sh);
      EXPECT_EQ(r.index, 1);
      EXPECT_EQ(r.kind, 1);
      EXPECT_EQ(r.key, "k1");
      EXPECT_EQ(r.offset, static_cast<std::uint32_t>(c.record.offset));
      EXPECT_EQ(r.length, std::uint32_t{c.record.length});
      EXPECT_EQ(r.requester, static_cast<std::uint32_t>(view->requesterId));
    }
  }
}

TEST_F(F10ViewTest, AFirstByteZeroOfARealSectionCountsAsMissing) {
  // The file holds a NUL at the section's start but text elsewhere.
  WriteIndex(Sh(0), {Rec("概况", "a", 3, 3), Rec("股东", "b", 0, 3)});
  WriteText(Sh(0), std::string("abc\0ef", 6));
  TF10View* view = Make(Sh(0));
  view->InitView();
  EXPECT_EQ(PaneText(view), "");
  ASSERT_EQ(requests.Count(true), 1);
  EXPECT_EQ(requests.calls.back().key, "a");
}

TEST_F(F10ViewTest, AnUnterminatedKeyIsSentBoundedToItsField) {
  const std::string longKey(80, 'K');
  InfoMineRecord record = Rec(std::string(64, 'T'), longKey, 0, 5);
  record.reserved1[0] = 'X';   // the byte after the length: must not join the key
  WriteIndex(Sh(0), {record});
  TF10View* view = Make(Sh(0));
  view->InitView();
  ASSERT_EQ(requests.Count(true), 1);
  EXPECT_EQ(requests.calls.back().key, longKey);
}

// ---- Requests ----------------------------------------------------------------------------------

TEST_F(F10ViewTest, InitViewAsksForTheIndexAndLoadsTheLocalOneWhenNothingWasQueued) {
  WriteIndex(Sh(2), {Rec("公司概况", "k0", 0, 5), Rec("股本结构", "k1", 5, 5)});
  WriteText(Sh(2), "hello world");
  TF10View* view = Make(Sh(2));
  view->InitView();
  ASSERT_GE(requests.calls.size(), 1u);
  const InfoRequest& index = requests.calls.front();
  EXPECT_FALSE(index.text);
  EXPECT_EQ(index.market, sh);
  EXPECT_EQ(index.index, 2);
  EXPECT_EQ(index.kind, 1);
  EXPECT_EQ(index.requester, static_cast<std::uint32_t>(view->requesterId));
  EXPECT_EQ(view->SectionCount(), 2);
  EXPECT_EQ(view->CurrentSection(), 0);
  EXPECT_EQ(PaneText(view), "hello");
  EXPECT_EQ(requests.Count(true), 0);
}

TEST_F(F10ViewTest, AQueuedIndexRequestStopsTheLoadUntilTheIndexArrives) {
  WriteIndex(Sh(2), {Rec("公司概况", "k0", 0, 5)});
  WriteText(Sh(2), "hello world");
  requests.indexQueued = true;
  TF10View* view = Make(Sh(2));
  view->InitView();
  EXPECT_EQ(view->SectionCount(), 0);
  EXPECT_EQ(PaneText(view), "");

  // The index arrived: code 14, value 0, this instrument. It is read as it is and never asked
  // for again, even by a client that would still judge the file stale.
  view->ViewNotify(VN_INFOLINKS, Sh(2), 0, 0);
  EXPECT_EQ(view->SectionCount(), 1);
  EXPECT_EQ(PaneText(view), "hello");
  EXPECT_EQ(requests.Count(false), 1) << "a reply never leads to a request for itself";
}

TEST_F(F10ViewTest, TheIndexIsAskedOnlyOnlineForMarketsUpToThreeWithTheRight) {
  struct Case {
    const char* name;
    bool connected;
    bool hkInstrument;
    bool right;
    bool indexAsked;
  };
  const Case cases[] = {
      {"online, right", true, false, true, true},
      {"offline", false, false, true, false},
      {"no right", true, false, false, false},
      {"market 4", true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const STKPTR instrument = c.hkInstrument ? Hk(0) : Sh(0);
    WriteIndex(instrument, {Rec("概况", "key", 0, 4)});
    RemoveText(instrument);
    requests.calls.clear();
    requests.connected = c.connected;
    host.granted = c.right ? std::set<int>{sh, hk} : std::set<int>{};
    TF10View* view = Make(instrument);
    view->InitView();
    EXPECT_EQ(requests.Count(false), c.indexAsked ? 1 : 0);
    // The local index is read either way; its missing section is asked for whenever a client
    // and the right are there, whatever the market number.
    EXPECT_EQ(view->SectionCount(), 1);
    EXPECT_EQ(requests.Count(true), c.connected && c.right ? 1 : 0);
    if (c.hkInstrument && requests.Count(true) == 1) {
      EXPECT_EQ(requests.calls.back().market, hk);
    }
    Free(view);
  }
}

TEST_F(F10ViewTest, AnInstrumentWithoutARecordAsksNothingAndShowsNothing) {
  TF10View* view = Make(STKPTR(static_cast<unsigned char>(sh), 0, 40));
  view->InitView();
  view->RequestSection();
  EXPECT_TRUE(requests.calls.empty());
  EXPECT_EQ(view->SectionCount(), 0);
}

// ---- Notifications -----------------------------------------------------------------------------

TEST_F(F10ViewTest, AnArrivingTextNeverAsksAgainEvenWhenItIsEmpty) {
  WriteIndex(Sh(0), {Rec("概况", "k", 0, 4)});
  WriteText(Sh(0), std::string(4, '\0'));
  TF10View* view = Make(Sh(0));
  view->InitView();
  ASSERT_EQ(requests.Count(true), 1);
  view->ViewNotify(VN_INFOLINKS, Sh(0), 1, 0);
  view->ViewNotify(VN_INFOLINKS, Sh(0), 41, 0);
  EXPECT_EQ(requests.Count(true), 1);

  // Now the text is there.
  WriteText(Sh(0), "正文");
  view->ViewNotify(VN_INFOLINKS, Sh(0), 1, 0);
  EXPECT_EQ(PaneText(view), "正文");
  // Another instrument's data leaves the view alone.
  view->ViewNotify(VN_INFOLINKS, Sh(1), 0, 0);
  view->ViewNotify(VN_INFOLINKS, Sh(1), 1, 0);
  EXPECT_EQ(PaneText(view), "正文");
  EXPECT_EQ(requests.Count(false), 1);
}

TEST_F(F10ViewTest, ShowInstrumentTakesTheInstrumentAndBlockAndReloadsAtSectionZero) {
  WriteIndex(Sh(0), {Rec("甲", "a", 0, 1), Rec("乙", "b", 1, 1)});
  WriteText(Sh(0), "AB");
  WriteIndex(Sh(3), {Rec("丙", "c", 0, 2)});
  WriteText(Sh(3), "CD");
  TF10View* view = Make(Sh(0));
  view->InitView();
  view->FormMouseDown(view, mbLeft, TShiftState(), 95 + 75 + 5, 10);   // the second tab
  ASSERT_EQ(view->CurrentSection(), 1);
  ASSERT_EQ(PaneText(view), "B");
  EXPECT_EQ(view->ViewNotify(VN_SHOWINSTRUMENT, Sh(3), 77, 0), 1);
  EXPECT_EQ(view->attr.instrument, Sh(3));
  EXPECT_EQ(view->attr.currentBlock, 77u);
  EXPECT_EQ(view->CurrentSection(), 0);
  EXPECT_EQ(PaneText(view), "CD");
}

TEST_F(F10ViewTest, EveryCodeAnswersOne) {
  TF10View* view = Make(Sh(0));
  for (int code : {0, 1, 8, 10, 14, 15, 16, 99, -1}) EXPECT_EQ(view->ViewNotify(code, Sh(0), 7, 0), 1) << code;
}

TEST_F(F10ViewTest, FontStepStopsAtTenAndZeroAndMovesThePaneFontByOne) {
  TF10View* view = Make(Sh(0));
  const int base = view->RichEdit1->Font()->Size();
  view->ViewNotify(VN_FONTSTEP, STKPTR(), 3, 0);
  EXPECT_EQ(view->textStep, 2);
  EXPECT_EQ(view->RichEdit1->Font()->Size(), base + 1);
  for (int i = 0; i < 15; ++i) view->ViewNotify(VN_FONTSTEP, STKPTR(), +1, 0);
  EXPECT_EQ(view->textStep, 10);
  EXPECT_EQ(view->RichEdit1->Font()->Size(), base + 9);
  view->ViewNotify(VN_FONTSTEP, STKPTR(), 0, 0);
  EXPECT_EQ(view->textStep, 10);
  for (int i = 0; i < 15; ++i) view->ViewNotify(VN_FONTSTEP, STKPTR(), -2, 0);
  EXPECT_EQ(view->textStep, 0);
  EXPECT_EQ(view->RichEdit1->Font()->Size(), base - 1);
}

TEST_F(F10ViewTest, ColoursComeFromTheSchemeAndFontTwo) {
  const FontRecord saved = FontTable[1];
  std::snprintf(FontTable[1].face, sizeof FontTable[1].face, "%s", "黑体");
  FontTable[1].height = 12;
  TF10View* view = Make(Sh(0));
  EXPECT_EQ(view->RichEdit1->Color(), static_cast<TColor>(kBackground));
  EXPECT_EQ(view->RichEdit1->Font()->Color(), static_cast<TColor>(kLine));
  EXPECT_EQ(view->RichEdit1->Font()->Name(), "黑体");
  EXPECT_EQ(view->RichEdit1->Font()->Size(), 12);   // step 1
  EXPECT_EQ(view->Color(), static_cast<TColor>(kBackground));
  FontTable[1] = saved;
}

// ---- Pane commands as the view wires them ------------------------------------------------------

TEST_F(F10ViewTest, BackAndEscPostCellBackToThePage) {
  TF10View* view = Make(Sh(0));
  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way);
    if (way == 0) {
      view->B1Click(nullptr);
    } else {
      WORD key = VK_ESCAPE;
      view->RichEdit1KeyDown(view->RichEdit1, key, TShiftState());
      EXPECT_EQ(key, 0);
    }
    MSG message{};
    ASSERT_TRUE(PeekMessageA(&message, page->Handle(), MsgCellBack, MsgCellBack, PM_REMOVE));
    EXPECT_EQ(message.lParam, reinterpret_cast<LPARAM>(static_cast<TMultiViewChild*>(view)));
  }
  WORD other = 'A';
  view->RichEdit1KeyDown(view->RichEdit1, other, TShiftState());
  MSG message{};
  EXPECT_FALSE(PeekMessageA(&message, page->Handle(), MsgCellBack, MsgCellBack, PM_REMOVE));
}

// Keys that reach the view itself (after a click on its header): Esc goes back, the scrolling
// keys go to the text, PageUp/PageDown step the instrument; every key is used up.
TEST_F(F10ViewTest, EscAndTheTextsKeysWorkOnTheViewItself) {
  TF10View* view = Make(Sh(0));
  WORD key = VK_ESCAPE;
  view->FormKeyDown(view, key, TShiftState());
  EXPECT_EQ(key, 0);
  MSG message{};
  ASSERT_TRUE(PeekMessageA(&message, page->Handle(), MsgCellBack, MsgCellBack, PM_REMOVE)) << "Esc goes back";
  EXPECT_EQ(message.lParam, reinterpret_cast<LPARAM>(static_cast<TMultiViewChild*>(view)));
  for (WORD scroll : {WORD{VK_UP}, WORD{VK_DOWN}, WORD{VK_HOME}, WORD{VK_END}}) {
    SCOPED_TRACE(scroll);
    key = scroll;
    view->FormKeyDown(view, key, TShiftState());
    EXPECT_EQ(key, 0);
    ASSERT_TRUE(PeekMessageA(&message, view->RichEdit1->Handle(), WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) << "the text scrolls";
    EXPECT_EQ(message.wParam, scroll);
  }
  key = 'A';
  view->FormKeyDown(view, key, TShiftState());
  EXPECT_EQ(key, 0);
  EXPECT_FALSE(PeekMessageA(&message, page->Handle(), MsgCellBack, MsgCellBack, PM_REMOVE));
}

TEST_F(F10ViewTest, APressInThePaneMakesTheCellActive) {
  TF10View* first = Make(Sh(0));
  TF10View* second = Make(Sh(1));
  second->Activate();
  ASSERT_EQ(page->activeCell, second);
  first->RichEdit1MouseDown(first->RichEdit1, mbLeft, TShiftState(), 5, 5);
  EXPECT_EQ(page->activeCell, first);
}

TEST_F(F10ViewTest, TheHiddenLinkItemTogglesTheCellsFlagAndShowsItAsItsCheck) {
  TF10View* view = Make(Sh(0));
  EXPECT_FALSE(view->NTXTS1->Visible());
  view->NTXTS1Click(nullptr);
  EXPECT_TRUE(view->linkFlag);
  view->PopupMenu1Popup(nullptr);
  EXPECT_TRUE(view->NTXTS1->Checked());
  view->NTXTS1Click(nullptr);
  view->PopupMenu1Popup(nullptr);
  EXPECT_FALSE(view->linkFlag);
  EXPECT_FALSE(view->NTXTS1->Checked());
}

TEST_F(F10ViewTest, TheMenuHasItsItemsInOrder) {
  TF10View* view = Make(Sh(0));
  TMenuItem* items = view->PopupMenu1->Items();
  const char* captions[] = {"联动(&S)", "后退        ESC", "-", "复制(&C)", "另存为(&A)", "-", "打印(&P)"};
  ASSERT_EQ(items->Count(), 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(items->Items(i)->Caption(), captions[i]) << i;
  EXPECT_EQ(view->RichEdit1->PopupMenu(), view->PopupMenu1);
  EXPECT_TRUE(view->RichEdit1->ReadOnly());
}

TEST_F(F10ViewTest, ALinkPressInThePaneIsHandledByTheViewAndOtherLinkMessagesAreSwallowed) {
  zuvo::platform::ScopedScriptedMessageBoxes boxes;
  TF10View* view = Make(Sh(0));
  view->Pane().LoadText(std::string("see ") + "mailto:someone@example.com");
  ENLINK link{};
  link.nmhdr.hwndFrom = view->RichEdit1->Handle();
  link.nmhdr.code = EN_LINK;
  link.msg = WM_MOUSEMOVE;
  link.chrg = {4, 30};
  EXPECT_NE(SendMessageA(view->Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&link)), 0);
  EXPECT_EQ(boxes->Count(), 0u);
  link.msg = WM_LBUTTONDOWN;
  EXPECT_NE(SendMessageA(view->Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&link)), 0);
  ASSERT_EQ(boxes->Count(), 1u);
  EXPECT_EQ(boxes->Shown()[0].text, "无法启动浏览器。  ");
  link.chrg = {0, 600};
  SendMessageA(view->Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&link));
  ASSERT_EQ(boxes->Count(), 2u);
  EXPECT_EQ(boxes->Shown()[1].text, "链接地址太长。  ");
}

TEST_F(F10ViewTest, PageCycleStepScrollsThePaneAPageAndSendsNoKey) {
  TF10View* view = Make(Sh(0));
  // A text longer than the pane, shown from its top.
  std::string text;
  for (int line = 0; line < 400; ++line) text += "第" + std::to_string(line) + "行\r\n";
  view->RichEdit1->SetText(text);
  SendMessageA(view->RichEdit1->Handle(), EM_SCROLL, SB_PAGEUP, 0);
  const LRESULT top = SendMessageA(view->RichEdit1->Handle(), EM_GETFIRSTVISIBLELINE, 0, 0);
  const HWND focus = GetFocus();
  view->ViewNotify(VN_TIMER, STKPTR(), 0, 0);
  EXPECT_GT(SendMessageA(view->RichEdit1->Handle(), EM_GETFIRSTVISIBLELINE, 0, 0), top);
  MSG message{};
  EXPECT_FALSE(PeekMessageA(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE)) << "no key is sent";
  EXPECT_EQ(GetFocus(), focus);
  const LRESULT paged = SendMessageA(view->RichEdit1->Handle(), EM_GETFIRSTVISIBLELINE, 0, 0);
  view->ViewNotify(VN_TIMER, STKPTR(), 3, 0);
  EXPECT_EQ(SendMessageA(view->RichEdit1->Handle(), EM_GETFIRSTVISIBLELINE, 0, 0), paged);
}

}  // namespace
}  // namespace f10test
