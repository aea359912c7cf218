// The information-link dialog: its list of the newest 128 items, opening an item's text with the
// text rules of the information files, its requests, keys, the double press and the link click.
#include "InfoMineFixture.h"

#include "core/CoreUtil.h"
#include "data/UtilData.h"
#include "platform/windows/DrivenClock.h"
#include "platform/windows/Input.h"
#include "platform/windows/Message.h"
#include "platform/windows/MessageBox.h"
#include "platform/desktop/Shell.h"
#include "platform/text/Text.h"
#include "net/ServerRefusals.h"
#include "views/Infolink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using infotest::Rec;
using zuvo::platform::ProcessPendingMessages;

namespace {

constexpr unsigned kKind = 2;

class InfoLinkTest : public infotest::InfoFixture {
 protected:
  void SetUp() override {
    InfoFixture::SetUp();
    TInfoLinkDlg::TextDoublePress().Reset();
  }
  void TearDown() override {
    if (dialog != nullptr) TComponent::Free(dialog);
    ProcessPendingMessages();
    EXPECT_EQ(InfoLinkDlg, nullptr);
    InfoFixture::TearDown();
  }

  // Records 0..count-1 titled "T<i>", dated 2008.01.<i % 28 + 1>, each a 4-byte range of the
  // text file "RRRR" x count.
  void WriteNumbered(STKPTR instrument, int count) {
    std::vector<InfoMineRecord> records;
    std::string text;
    for (int i = 0; i < count; ++i) {
      records.push_back(Rec(FormatText("T%d", i), FormatText("K%d", i), 4 * i, 4,
                            20080101 + static_cast<std::uint32_t>(i % 28)));
      char chunk[8];
      std::snprintf(chunk, sizeof chunk, "%04d", i % 10000);
      text += chunk;
    }
    WriteIndex(instrument, kKind, records);
    WriteText(instrument, kKind, text);
  }
  TInfoLinkDlg* Make(STKPTR instrument, int position = -1, unsigned kind = kKind) {
    dialog = new TInfoLinkDlg(static_cast<int>(kind), nullptr, position, instrument);
    dialog->Show();
    ProcessPendingMessages();
    return dialog;
  }
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int i = 0; i < dialog->ListBox1->Items()->Count(); ++i) rows.push_back(dialog->ListBox1->Items()->Get(i));
    return rows;
  }
  std::string PaneText() const {
    std::string text;
    const std::vector<std::string> lines = dialog->Pane().TextLines();
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    return text;
  }
  void Open(int row) {
    dialog->ListBox1->SetItemIndex(row);
    dialog->ListBox1DblClick(dialog->ListBox1);
  }
  bool ShowsList() const { return dialog->ListBox1->Visible() && !dialog->RichEdit1->Visible(); }
  bool ShowsText() const { return !dialog->ListBox1->Visible() && dialog->RichEdit1->Visible(); }

  TInfoLinkDlg* dialog = nullptr;
};

// ---- The form and the list ---------------------------------------------------------------------

TEST_F(InfoLinkTest, IsTheOneTopMostDialogTheMainWindowReaches) {
  Make(Sh(0));
  EXPECT_EQ(InfoLinkDlg, dialog);
  EXPECT_EQ(dialog->Caption(), "信息地雷");
  EXPECT_EQ(dialog->FormStyle(), fsStayOnTop);
  EXPECT_EQ(dialog->ClientWidth(), 592);
  EXPECT_EQ(dialog->ClientHeight(), 416);
  EXPECT_TRUE(ShowsList());
  EXPECT_EQ(dialog->instrument, Sh(0));
  EXPECT_EQ(dialog->kind, 2);
  // Links are on in the text pane, which is read-only and takes no Enter.
  const HWND pane = dialog->RichEdit1->Handle();
  EXPECT_NE(SendMessageA(pane, EM_GETAUTOURLDETECT, 0, 0), 0);
  EXPECT_NE(static_cast<DWORD>(SendMessageA(pane, EM_GETEVENTMASK, 0, 0)) & ENM_LINK, 0u);
  EXPECT_TRUE(dialog->RichEdit1->ReadOnly());
  EXPECT_FALSE(dialog->RichEdit1->WantReturns());
}

TEST_F(InfoLinkTest, ListShowsTheNewest128NewestFirstAndPositionsCountFromTheOldest) {
  WriteNumbered(Sh(0), 300);
  Make(Sh(0), 0);
  ASSERT_EQ(dialog->RecordCount(), 128);
  const std::vector<std::string> rows = Rows();
  ASSERT_EQ(rows.size(), 128u);
  EXPECT_EQ(rows.front(), "2008.01.20 T299 (2字)");   // 299 % 28 = 19
  EXPECT_EQ(rows.back(), "2008.01.05 T172 (2字)");
  EXPECT_EQ(dialog->ListBox1->ItemIndex(), 127);       // position 0: the oldest held, at the bottom

  for (int position : {-1, 128, 1000}) {
    dialog->ListBox1->SetItemIndex(-1);
    dialog->ShowInstrument(kKind, position, Sh(0));
    EXPECT_EQ(dialog->ListBox1->ItemIndex(), -1) << position;
  }
  dialog->ShowInstrument(kKind, 127, Sh(0));
  EXPECT_EQ(dialog->ListBox1->ItemIndex(), 0);
}

TEST_F(InfoLinkTest, RowsShowDateOrTimeTitleAndCharacters) {
  struct Case {
    unsigned kind;
    InfoMineRecord record;
    std::string row;
  };
  InfoMineRecord full = Rec(std::string(64, 'A'), std::string(80, 'K'), 0, 10, 20080616);
  const Case cases[] = {
      {2, Rec("业绩预告", "k", 0, 1001, 20080616, 93005), "2008.06.16 业绩预告 (500字)"},
      {3, Rec("业绩预告", "k", 0, 1001, 20080616, 93005), "09:30:05 业绩预告 (500字)"},
      {2, Rec("全文", "k", -1, 1001, 20080616), "2008.06.16 全文 (0字)"},
      {2, full, "2008.06.16 " + std::string(64, 'A') + " (5字)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    WriteIndex(Sh(1), c.kind, {c.record});
    if (dialog != nullptr) TComponent::Free(dialog);
    Make(Sh(1), -1, c.kind);
    EXPECT_EQ(Rows(), std::vector<std::string>{c.row});
  }
}

TEST_F(InfoLinkTest, MissingOrRaggedIndexGivesOnlyWholeRecords) {
  Make(Sh(0));
  EXPECT_EQ(dialog->RecordCount(), 0);
  EXPECT_EQ(Rows(), std::vector<std::string>{TInfoLinkDlg::kNoItemsText}) << "the one row says there is none";
  WriteIndexBytes(Sh(0), kKind, infotest::Bytes({Rec("a"), Rec("b")}) + std::string(100, 'x'));
  dialog->LoadItemList();
  EXPECT_EQ(Rows().size(), 2u);
}

// An opener without a chart asks for the index: the empty list says it is on its way until the
// index arrives (the main window reloads the list), then what it holds, or why there is none.
TEST_F(InfoLinkTest, AskedIndexIsAwaitedThenListedOrItsAbsenceSaid) {
  struct Case {
    const char* name;
    bool connected;
    bool right;
    bool queued;
    int requests;
    std::string row;
  };
  const Case cases[] = {
      {"queued", true, true, true, 1, TInfoLinkDlg::kAwaitingText},
      {"the local index is current", true, true, false, 1, TInfoLinkDlg::kNoItemsText},
      {"offline", false, true, true, 0, TInfoLinkDlg::kNoItemsText},
      {"no right", true, false, true, 0, TInfoLinkDlg::kNoItemsText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    requests.indexRequests = 0;
    requests.connected = c.connected;
    requests.indexQueued = c.queued;
    host.granted = c.right ? std::set<int>{sh, hk} : std::set<int>{hk};
    if (dialog != nullptr) TComponent::Free(dialog);
    Make(Sh(2));
    EXPECT_EQ(dialog->AskForIndex(), c.queued && c.requests > 0);
    EXPECT_EQ(requests.indexRequests, c.requests);
    EXPECT_EQ(Rows(), std::vector<std::string>{c.row});
  }
  // The index arrives: listed, or refused with the server's words.
  WriteNumbered(Sh(2), 2);
  dialog->LoadItemList();
  EXPECT_EQ(Rows().size(), 2u);
  std::filesystem::remove(FileOf(Sh(2), kKind, true));
  zuvo::net::NoteRefusal(zuvo::net::InfoIndexKey(sh, "600002", 2), "无此信息");
  dialog->LoadItemList();
  EXPECT_EQ(Rows(), std::vector<std::string>{"无此信息"});
}

TEST_F(InfoLinkTest, ShowInstrumentReloadsOnlyForAnotherInstrumentOrKindButAlwaysShowsTheList) {
  WriteNumbered(Sh(0), 3);
  WriteNumbered(Sh(1), 5);
  Make(Sh(0));
  Open(0);
  ASSERT_TRUE(ShowsText());
  WriteNumbered(Sh(0), 4);   // not seen: same instrument and kind
  dialog->ShowInstrument(kKind, -1, Sh(0));
  EXPECT_TRUE(ShowsList());
  EXPECT_EQ(Rows().size(), 3u);
  dialog->ShowInstrument(kKind, 0, Sh(1));
  EXPECT_EQ(Rows().size(), 5u);
  EXPECT_EQ(dialog->ListBox1->ItemIndex(), 4);
  dialog->ShowInstrument(3, -1, Sh(1));
  EXPECT_EQ(Rows(), std::vector<std::string>{TInfoLinkDlg::kNoItemsText});
  EXPECT_EQ(dialog->kind, 3);
}

// ---- Opening an item ---------------------------------------------------------------------------

TEST_F(InfoLinkTest, OpeningARowShowsItsRangeAndTheWholeFileForOffsetMinusOne) {
  WriteIndex(Sh(0), kKind, {Rec("all", "ka", -1, 3), Rec("part", "kp", 2, 3)});
  WriteText(Sh(0), kKind, "ABCDEFG\r\nHI");
  Make(Sh(0));
  Open(0);   // newest first: "part"
  EXPECT_TRUE(ShowsText());
  EXPECT_EQ(PaneText(), "CDE");
  dialog->ShowInstrument(kKind, -1, Sh(0));
  Open(1);
  EXPECT_EQ(PaneText(), "ABCDEFG\nHI");
  EXPECT_TRUE(requests.texts.empty());
}

TEST_F(InfoLinkTest, MissingTextIsRequestedOnlyWhenTheUserOpensIt) {
  struct Case {
    const char* name;
    std::string text;     // "<none>": no text file
    bool connected;
    bool right;
    bool requested;
  };
  const Case cases[] = {
      {"no text file", "<none>", true, true, true},
      {"empty range", "AB", true, true, true},
      {"first byte 0", std::string(8, '\0'), true, true, true},
      {"offline", "<none>", false, true, false},
      {"no right", "<none>", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    requests.texts.clear();
    requests.connected = c.connected;
    host.granted = c.right ? std::set<int>{sh, hk} : std::set<int>{hk};
    std::filesystem::remove(FileOf(Sh(0), kKind, false));
    WriteIndex(Sh(0), kKind, {Rec("t", "KEY-1", 4, 4)});
    if (c.text != "<none>") WriteText(Sh(0), kKind, c.text);
    if (dialog != nullptr) TComponent::Free(dialog);
    Make(Sh(0));
    Open(0);
    EXPECT_TRUE(ShowsText());
    EXPECT_EQ(PaneText(), "");
    ASSERT_EQ(requests.texts.size(), c.requested ? 1u : 0u);
    if (c.requested) {
      const infotest::TextRequest& r = requests.texts[0];
      EXPECT_EQ(r.market, sh);
      EXPECT_EQ(r.index, 0);
      EXPECT_EQ(r.kind, 2);
      EXPECT_EQ(r.key, "KEY-1");
      EXPECT_EQ(r.offset, 4u);
      EXPECT_EQ(r.length, 4u);
      EXPECT_EQ(r.requester, 0u);
    }
  }
}

TEST_F(InfoLinkTest, TextRequestHasNoMarketLimitAndSendsTheWholeFileOffsetAsItStands) {
  WriteIndex(Hk(0), kKind, {Rec("t", "K", -1, 0)});
  Make(Hk(0));
  Open(0);
  ASSERT_EQ(requests.texts.size(), 1u);
  EXPECT_EQ(requests.texts[0].market, hk);
  EXPECT_EQ(requests.texts[0].offset, 0xFFFFFFFFu);
}

TEST_F(InfoLinkTest, ArrivingTextIsShownAgainWithoutEverRequesting) {
  WriteIndex(Sh(0), kKind, {Rec("t", "K", 0, 5)});
  Make(Sh(0));
  Open(0);
  ASSERT_EQ(requests.texts.size(), 1u);
  dialog->RefreshItemText(kKind, Sh(0));   // still empty: no second request
  EXPECT_EQ(requests.texts.size(), 1u);
  WriteText(Sh(0), kKind, "HELLO");
  dialog->RefreshItemText(3, Sh(0));       // another kind
  dialog->RefreshItemText(kKind, Sh(1));   // another instrument
  EXPECT_EQ(PaneText(), "");
  dialog->RefreshItemText(kKind, Sh(0));
  EXPECT_EQ(PaneText(), "HELLO");
  EXPECT_EQ(requests.texts.size(), 1u);

  dialog->ShowInstrument(kKind, -1, Sh(0));   // the list shows: nothing reopens
  dialog->RefreshItemText(kKind, Sh(0));
  EXPECT_TRUE(ShowsList());
}

TEST_F(InfoLinkTest, OpeningNothingDoesNothing) {
  WriteNumbered(Sh(0), 2);
  Make(Sh(0));
  dialog->ListBox1->SetItemIndex(-1);
  dialog->ListBox1DblClick(dialog->ListBox1);
  EXPECT_TRUE(ShowsList());
  EXPECT_TRUE(requests.texts.empty());
}

// ---- Keys, mouse, closing ----------------------------------------------------------------------

TEST_F(InfoLinkTest, KeysMoveBetweenListAndTextAndEscHidesTheDialog) {
  WriteNumbered(Sh(0), 2);
  Make(Sh(0));
  dialog->ListBox1->SetItemIndex(1);
  WORD key = VK_RETURN;
  dialog->ListBox1KeyDown(dialog->ListBox1, key, TShiftState());
  EXPECT_TRUE(ShowsText());
  EXPECT_EQ(PaneText(), "0000");
  for (WORD back : {WORD(VK_ESCAPE), WORD(VK_RETURN)}) {
    Open(0);
    key = back;
    dialog->RichEdit1KeyDown(dialog->RichEdit1, key, TShiftState());
    EXPECT_TRUE(ShowsList()) << back;
  }
  key = VK_ESCAPE;
  dialog->ListBox1KeyDown(dialog->ListBox1, key, TShiftState());
  EXPECT_FALSE(dialog->Visible());
  EXPECT_EQ(InfoLinkDlg, dialog);
}

TEST_F(InfoLinkTest, RealDoubleClickAndKeysReachTheHandlers) {
  WriteNumbered(Sh(0), 3);
  Make(Sh(0));
  const TRect row = dialog->ListBox1->ItemRect(1);   // record 1
  const int x = row.left + 5;
  const int y = (row.top + row.bottom) / 2;
  const HWND list = dialog->ListBox1->Handle();
  zuvo::platform::SimulateMouse(list, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
  zuvo::platform::SimulateMouse(list, WM_LBUTTONUP, x, y, 0);
  zuvo::platform::SimulateMouse(list, WM_LBUTTONDBLCLK, x, y, MK_LBUTTON);
  zuvo::platform::SimulateMouse(list, WM_LBUTTONUP, x, y, 0);
  ProcessPendingMessages();
  ASSERT_TRUE(ShowsText());
  EXPECT_EQ(PaneText(), "0001");

  zuvo::platform::SimulateKey(dialog->RichEdit1->Handle(), VK_ESCAPE, true, 0);
  zuvo::platform::SimulateKey(dialog->RichEdit1->Handle(), VK_ESCAPE, false, 0);
  ProcessPendingMessages();
  EXPECT_TRUE(ShowsList());
  zuvo::platform::SimulateKey(list, VK_ESCAPE, true, 0);
  zuvo::platform::SimulateKey(list, VK_ESCAPE, false, 0);
  ProcessPendingMessages();
  EXPECT_FALSE(dialog->Visible());
}

TEST_F(InfoLinkTest, ClosingHidesAndKeepsTheDialog) {
  WriteNumbered(Sh(0), 2);
  Make(Sh(0));
  dialog->Close();
  ProcessPendingMessages();
  EXPECT_FALSE(dialog->Visible());
  EXPECT_EQ(InfoLinkDlg, dialog);
  EXPECT_EQ(dialog->RecordCount(), 2);
}

TEST_F(InfoLinkTest, DoublePressInTheTextGoesBackWithin300Ms) {
  zuvo::platform::ScopedDrivenClock clock(zuvo::platform::ScopedDrivenClock::kDefaultUtcMilliseconds,
                                          zuvo::platform::ScopedDrivenClock::kDefaultLocalOffsetMinutes, 0);
  WriteNumbered(Sh(0), 1);
  Make(Sh(0));
  const auto press = [&](TMouseButton button = mbLeft) {
    dialog->RichEdit1MouseDown(dialog->RichEdit1, button, TShiftState(), 5, 5);
  };
  Open(0);
  press();                      // tick 0, stored as 1
  clock.Advance(299);
  press(mbRight);               // only the left button counts
  EXPECT_TRUE(ShowsText());
  press();
  EXPECT_TRUE(ShowsList());

  Open(0);
  clock.Advance(1000);
  press();
  clock.Advance(300);
  press();                      // 300 ms: a new first press
  EXPECT_TRUE(ShowsText());
}

TEST_F(InfoLinkTest, LinkPressInTheTextGoesToTheBrowser) {
  WriteIndex(Sh(0), kKind, {Rec("t", "K", -1, 0)});
  WriteText(Sh(0), kKind, "见 http://a.cn/x 详情");
  Make(Sh(0));
  Open(0);
  zuvo::platform::ScopedRecordingShell shell;
  zuvo::platform::ScopedScriptedMessageBoxes boxes;
  ENLINK link{};
  link.nmhdr.hwndFrom = dialog->RichEdit1->Handle();
  link.nmhdr.code = EN_LINK;
  link.msg = WM_LBUTTONDOWN;
  link.chrg = {2, 15};
  EXPECT_NE(SendMessageA(dialog->Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&link)), 0);
  ASSERT_EQ(shell->Requests().size(), 1u);
  EXPECT_EQ(shell->Requests()[0].parameters, "http://a.cn/x");
  EXPECT_EQ(boxes->Count(), 0u);
}

TEST_F(InfoLinkTest, ColoursComeFromTheSchemeAndTheViewFont) {
  const COLORREF savedBack = ColorTable[26];
  const COLORREF savedInk = ColorTable[45];
  ColorTable[26] = RGB(0, 0, 70);
  ColorTable[45] = RGB(0, 210, 0);
  Make(Sh(0));
  EXPECT_EQ(dialog->Color(), static_cast<TColor>(RGB(0, 0, 70)));
  EXPECT_EQ(dialog->ListBox1->Color(), static_cast<TColor>(RGB(0, 0, 70)));
  EXPECT_EQ(dialog->RichEdit1->Color(), static_cast<TColor>(RGB(0, 0, 70)));
  EXPECT_EQ(dialog->RichEdit1->Font()->Color(), static_cast<TColor>(RGB(0, 210, 0)));
  EXPECT_EQ(dialog->Font()->Size(), FontTable[1].height);
  TControlCanvas canvas(dialog);
  canvas.Font()->Assign(*dialog->Font());
  const int textHeight = canvas.TextHeight("啊");
  EXPECT_GT(textHeight, 8);
  EXPECT_EQ(dialog->ListBox1->ItemHeight(), static_cast<int>(textHeight * 1.6));
  ColorTable[26] = savedBack;
  ColorTable[45] = savedInk;
}

TEST_F(InfoLinkTest, DestroyingTheDialogClearsThePointer) {
  Make(Sh(0));
  TComponent::Free(dialog);
  dialog = nullptr;
  EXPECT_EQ(InfoLinkDlg, nullptr);
}

}  // namespace
