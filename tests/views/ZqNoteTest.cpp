// The notes view: the list of a category from its file, opening a note (shown, asked for, or
// refused for its name), the text arriving, the category's radio buttons and the main window's
// commands, keys and presses, printing without a dialog, and the view as the factory makes it.
#include "ZqNoteFixture.h"

#include "core/CoreUtil.h"
#include "data/Messages.h"
#include "platform/windows/Clipboard.h"
#include "platform/windows/DrivenClock.h"
#include "platform/forms/Printer.h"
#include "platform/text/Text.h"
#include "platform/windows/WinUser.h"
#include "shell/NavList.h"
#include "shell/SmallWindows.h"
#include "shell/ViewFactory.h"
#include "support/PrintedInk.h"
#include "widgets/Xpradiobutton.h"

#include <gtest/gtest.h>

namespace notestest {
namespace {

using zuvo::platform::ProcessPendingMessages;

class ZqNoteTest : public NotesFixture {
 protected:
  // Two notes of list 0: an older one whose text is cached and a newer one not yet fetched.
  void WriteTwoNotes() {
    WriteList(0, {Note("旧公告", "old.txt", Stamp(24, 2, 5, 9, 7), 3, 11),
                  Note("新公告", "new.txt", Stamp(24, 2, 28, 23, 30), 4, 12)});
    WriteNote("old.txt", "旧公告正文\r\nsecond line");
  }
};

// ---- Construction and the list ---------------------------------------------------------------

TEST_F(ZqNoteTest, TheCategoryComesFromTheCurrentBlockAndSelectsItsRadioButton) {
  struct Case {
    int category;
    bool first;
    bool second;
  };
  for (const Case c : {Case{0, true, false}, Case{2, false, true}, Case{3, false, false}}) {
    SCOPED_TRACE(c.category);
    TZQNoteView* view = Make(c.category);
    EXPECT_EQ(view->attr.kind, VIEW_NOTE);
    EXPECT_EQ(view->category, c.category);
    EXPECT_EQ(view->RadioButton1->Checked(), c.first);
    EXPECT_EQ(view->RadioButton2->Checked(), c.second);
    EXPECT_TRUE(view->NoteList->Visible());
    EXPECT_FALSE(view->RichEdit1->Visible());
    EXPECT_FALSE(view->textPaneVisible);
    EXPECT_EQ(view->NoteList->Items()->Count(), 0) << "nothing is loaded before InitView";
  }
  EXPECT_EQ(Requests("RequestNotesList"), 0);
}

TEST_F(ZqNoteTest, InitViewListsTheCategoryNewestFirstInTheZoneAndAsksForTheList) {
  WriteTwoNotes();
  TZQNoteView* view = Make(0);
  view->InitView();
  EXPECT_EQ(Rows(view), (std::vector<std::string>{"   2/29  0:30 新公告", "   2/05 10:07 旧公告"}));
  ASSERT_EQ(view->RecordCount(), 2);
  EXPECT_EQ(zuvo::views::NoteTitle(*view->RowRecord(0)), "新公告");
  EXPECT_EQ(zuvo::views::NoteTitle(*view->RowRecord(1)), "旧公告");
  EXPECT_EQ(view->RowRecord(2), nullptr);
  ASSERT_EQ(Requests("RequestNotesList"), 1);
  EXPECT_EQ(client->LastCall("RequestNotesList")->args, (std::vector<std::int64_t>{0}));
}

TEST_F(ZqNoteTest, ALongFileShowsItsFirstThreeThousandTheLastOfThemOnTop) {
  std::vector<NoteRecord> records;
  for (int i = 0; i < 3500; ++i) records.push_back(Note(FormatText("t%d", i), "n.txt"));
  WriteList(2, records, std::string(60, 'x'));
  TZQNoteView* view = Make(2);
  view->InitView();
  const std::vector<std::string> rows = Rows(view);
  ASSERT_EQ(rows.size(), 3000u);
  EXPECT_EQ(rows.front(), "   0/00  1:00 t2999");
  EXPECT_EQ(rows.back(), "   0/00  1:00 t0");
}

TEST_F(ZqNoteTest, LoadingAListAndItsFailures) {
  TZQNoteView* view = Make(0);
  WriteList(0, {Note("a", "a.txt")}, std::string(107, 'z'));
  view->LoadNoteList(0);
  EXPECT_EQ(view->NoteList->Items()->Count(), 1) << "a partial tail is not a row";

  // A category outside 0..4 changes nothing and asks nothing.
  client->calls.clear();
  for (int outside : {-1, 5, 100}) view->LoadNoteList(outside);
  EXPECT_EQ(view->NoteList->Items()->Count(), 1);
  EXPECT_EQ(view->category, 0);
  EXPECT_TRUE(client->calls.empty());

  // A missing file empties the list and asks for it; offline it only empties it.
  view->LoadNoteList(4);
  EXPECT_EQ(view->NoteList->Items()->Count(), 0);
  EXPECT_EQ(Requests("RequestNotesList"), 1);
  view->LoadNoteList(0);
  Offline();
  std::filesystem::remove(NotesFolder() / "notes0.ls2");
  view->LoadNoteList(0);
  EXPECT_EQ(view->NoteList->Items()->Count(), 0);
}

// ---- Opening a note --------------------------------------------------------------------------

TEST_F(ZqNoteTest, OpeningACachedNoteShowsItsTextWithoutAsking) {
  WriteTwoNotes();
  TZQNoteView* view = Make(0);
  view->InitView();
  OpenRow(view, 1);
  EXPECT_TRUE(view->textPaneVisible);
  EXPECT_TRUE(view->RichEdit1->Visible());
  EXPECT_FALSE(view->NoteList->Visible());
  EXPECT_EQ(PaneText(view), "旧公告正文\nsecond line");
  EXPECT_EQ(Requests("RequestNote"), 0);
  EXPECT_FALSE(view->hasRememberedNote);
}

TEST_F(ZqNoteTest, OpeningAMissingNoteAsksForItOnlineAndRemembersIt) {
  WriteTwoNotes();
  TZQNoteView* view = Make(0);
  view->InitView();
  OpenRow(view, 0);
  EXPECT_TRUE(view->textPaneVisible);
  EXPECT_EQ(PaneText(view), "");
  ASSERT_EQ(Requests("RequestNote"), 1);
  const FakeRequestClient::Call* call = client->LastCall("RequestNote");
  EXPECT_EQ(call->args, (std::vector<std::int64_t>{4, 12}));
  EXPECT_EQ(call->text, "new.txt");
  ASSERT_TRUE(view->hasRememberedNote);
  EXPECT_EQ(zuvo::views::NoteTitle(view->rememberedNote), "新公告");

  // Offline the pane stays empty and nothing is asked.
  view->ShowList();
  Offline();
  OpenRow(view, 0);
  EXPECT_TRUE(view->textPaneVisible);
  EXPECT_EQ(PaneText(view), "");
}

TEST_F(ZqNoteTest, ANoteWithAnUnsafeFileNameIsListedButNeitherReadNorAskedFor) {
  const std::string names[] = {"..\\x", "a\\b", "C:x", std::string(16, 'q')};
  std::vector<NoteRecord> records;
  for (const std::string& name : names) records.push_back(Note("危险", name, Stamp(24, 1, 2, 3, 4)));
  WriteList(0, records);
  // Files such names could reach, were they joined to the folder.
  WriteNote("x", "outside");
  testsupport::WriteBytes(NotesFolder() / "a" / "b", "below");
  WriteNote(std::string(16, 'q'), "sixteen");
  TZQNoteView* view = Make(0);
  view->InitView();
  ASSERT_EQ(view->NoteList->Items()->Count(), 4);
  for (int row = 0; row < 4; ++row) {
    SCOPED_TRACE(row);
    view->Pane().LoadText("left over");
    OpenRow(view, row);
    EXPECT_TRUE(view->textPaneVisible);
    EXPECT_EQ(PaneText(view), "");
    EXPECT_EQ(view->ShownPath(), "");
    view->ShowList();
  }
  EXPECT_EQ(Requests("RequestNote"), 0);
  EXPECT_FALSE(view->hasRememberedNote);
}

TEST_F(ZqNoteTest, NoSelectedRowOpensNothing) {
  WriteTwoNotes();
  TZQNoteView* view = Make(0);
  view->InitView();
  view->NoteList->SetItemIndex(-1);
  view->NoteListDblClick(view->NoteList);
  WORD enter = VK_RETURN;
  view->NoteListKeyDown(view->NoteList, enter, TShiftState());
  EXPECT_FALSE(view->textPaneVisible);
  EXPECT_EQ(Requests("RequestNote"), 0);

  view->NoteList->SetItemIndex(1);
  view->NoteListKeyDown(view->NoteList, enter, TShiftState());
  EXPECT_TRUE(view->textPaneVisible) << "Enter opens the selected note";
}

// ---- A text arriving (the request client's OpenNote) ------------------------------------------

TEST_F(ZqNoteTest, AnArrivingTextThatIsStillUnreadableAsksNothing) {
  WriteTwoNotes();
  TZQNoteView* view = Make(0);
  view->InitView();
  OpenRow(view, 0);
  ASSERT_EQ(Requests("RequestNote"), 1);
  const NoteRecord pending = view->rememberedNote;
  view->OpenNote(pending);
  view->OpenNote(pending);
  EXPECT_EQ(Requests("RequestNote"), 1) << "the arrival path asked the server again";
  EXPECT_EQ(PaneText(view), "");

  WriteNote("new.txt", "新公告正文");
  view->OpenNote(pending);
  EXPECT_EQ(PaneText(view), "新公告正文");
  EXPECT_EQ(Requests("RequestNote"), 1);
}

TEST_F(ZqNoteTest, AnArrivingTextIsNotShownWhileAnotherNoteOrTheListIsShown) {
  WriteTwoNotes();
  TZQNoteView* view = Make(0);
  view->InitView();
  OpenRow(view, 0);   // asks for new.txt
  const NoteRecord pending = view->rememberedNote;
  OpenRow(view, 1);   // then reads the cached old note
  WriteNote("new.txt", "新公告正文");
  view->OpenNote(pending);
  EXPECT_EQ(PaneText(view), "旧公告正文\nsecond line");

  view->ShowList();
  view->OpenNote(pending);
  EXPECT_FALSE(view->textPaneVisible);
  EXPECT_FALSE(view->RichEdit1->Visible());
}

// ---- Categories: radio buttons and the main window's commands --------------------------------

TEST_F(ZqNoteTest, TheCurrentCategorysRadioButtonDoesNotReloadTheList) {
  WriteTwoNotes();
  WriteList(2, {Note("深市", "sz.txt")});
  TZQNoteView* view = Make(0);
  view->InitView();
  OpenRow(view, 1);
  WriteList(0, {});   // a reload would empty the list
  view->RadioClick(view->RadioButton1);
  EXPECT_FALSE(view->textPaneVisible) << "the radio buttons show the list";
  EXPECT_TRUE(view->NoteList->Visible());
  EXPECT_EQ(view->NoteList->Items()->Count(), 2);
  EXPECT_EQ(Requests("RequestNotesList"), 1);

  view->RadioButton2->SetChecked(true);   // as a click does
  EXPECT_EQ(view->category, 2);
  EXPECT_EQ(Rows(view), (std::vector<std::string>{"   0/00  1:00 深市"}));
  EXPECT_EQ(client->LastCall("RequestNotesList")->args, (std::vector<std::int64_t>{2}));
}

TEST_F(ZqNoteTest, TheMainWindowsCommandsTakeCategoriesZeroAndTwoOnly) {
  WriteTwoNotes();
  WriteList(2, {Note("深市", "sz.txt")});
  TZQNoteView* view = Make(0);
  view->InitView();
  OpenRow(view, 1);
  struct Case {
    int value;
    int category;
    int rows;
  };
  for (const Case c : {Case{2, 2, 1}, Case{3, 2, 1}, Case{0, 0, 2}}) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(view->ViewNotify(VN_SHOWINSTRUMENT, STKPTR(), c.value, 0), 0);
    EXPECT_EQ(view->category, c.category);
    EXPECT_EQ(view->RadioButton1->Checked(), c.category == 0);
    EXPECT_EQ(view->RadioButton2->Checked(), c.category == 2);
    EXPECT_EQ(view->NoteList->Items()->Count(), c.rows);
    EXPECT_TRUE(view->textPaneVisible) << "a command loads the list but leaves the pane shown";
  }
}

TEST_F(ZqNoteTest, FontStepsResizeThePaneTheListAndItsRows) {
  TZQNoteView* view = Make(0);
  const int paneSize = view->RichEdit1->Font()->Size();
  const int listSize = view->NoteList->Font()->Size();
  const int rowHeight = view->NoteList->ItemHeight();
  EXPECT_EQ(view->ViewNotify(VN_FONTSTEP, STKPTR(), 1, 0), 0);
  EXPECT_EQ(view->textStep, 2);
  EXPECT_EQ(view->RichEdit1->Font()->Size(), paneSize + 1);
  EXPECT_EQ(view->NoteList->Font()->Size(), listSize + 1);
  EXPECT_EQ(view->NoteList->Canvas()->Font()->Size(), listSize + 1);
  EXPECT_EQ(view->NoteList->ItemHeight(), view->NoteList->Canvas()->TextHeight("证") + 8);
  EXPECT_GT(view->NoteList->ItemHeight(), 8 + 8);
  EXPECT_GE(view->NoteList->ItemHeight(), rowHeight);
  for (int i = 0; i < 12; ++i) view->ViewNotify(VN_FONTSTEP, STKPTR(), 1, 0);
  EXPECT_EQ(view->textStep, 10);
  EXPECT_EQ(view->RichEdit1->Font()->Size(), paneSize + 9);
  for (int i = 0; i < 12; ++i) view->ViewNotify(VN_FONTSTEP, STKPTR(), -1, 0);
  EXPECT_EQ(view->textStep, 0);
  EXPECT_EQ(view->NoteList->Font()->Size(), listSize - 1);
}

TEST_F(ZqNoteTest, ColoursComeFromTheThemeAndTheStripFromTheView) {
  TZQNoteView* view = Make(0);
  EXPECT_EQ(ColorToRGB(view->RichEdit1->Color()), kBackground);
  EXPECT_EQ(ColorToRGB(view->RichEdit1->Font()->Color()), kInk);
  EXPECT_EQ(ColorToRGB(view->NoteList->Color()), kBackground);
  EXPECT_EQ(ColorToRGB(view->NoteList->Font()->Color()), kInk);
  EXPECT_EQ(view->NoteList->ItemHeight(), view->NoteList->Canvas()->TextHeight("啊") + 8);
  ASSERT_NE(view->cmdBox, nullptr);
  EXPECT_EQ(view->cmdBox->background, GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(view->cmdBox->normalColor, RGB(0, 0, 132));
  EXPECT_EQ(view->cmdBox->hotColor, RGB(255, 130, 0));
}

// ---- Keys, presses and menus -----------------------------------------------------------------

TEST_F(ZqNoteTest, EscAndEnterInThePaneAndTheBackItemReturnToTheList) {
  WriteTwoNotes();
  TZQNoteView* view = Make(0);
  view->InitView();
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    OpenRow(view, 1);
    ASSERT_TRUE(view->textPaneVisible);
    if (way == 2) {
      view->N8Click(nullptr);
    } else {
      WORD key = way == 0 ? VK_ESCAPE : VK_RETURN;
      view->RichEdit1KeyDown(view->RichEdit1, key, TShiftState());
      EXPECT_EQ(key, 0);
    }
    EXPECT_FALSE(view->textPaneVisible);
    EXPECT_TRUE(view->NoteList->Visible());
  }
  WORD other = 'A';
  OpenRow(view, 1);
  view->RichEdit1KeyDown(view->RichEdit1, other, TShiftState());
  EXPECT_TRUE(view->textPaneVisible);
}

TEST_F(ZqNoteTest, EscInTheListAndBackPostCellBackToThePage) {
  TZQNoteView* view = Make(0);
  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way);
    if (way == 0) {
      view->B1Click(nullptr);
    } else {
      WORD key = VK_ESCAPE;
      view->NoteListKeyDown(view->NoteList, key, TShiftState());
    }
    MSG message{};
    ASSERT_TRUE(PeekMessageA(&message, page->Handle(), MsgCellBack, MsgCellBack, PM_REMOVE));
    EXPECT_EQ(message.lParam, reinterpret_cast<LPARAM>(static_cast<TMultiViewChild*>(view)));
  }
}

TEST_F(ZqNoteTest, ADoublePressInThePaneWithin300MsGoesBackSharedByAllNotesViews) {
  zuvo::platform::ScopedDrivenClock clock;
  WriteTwoNotes();
  TZQNoteView* first = Make(0);
  TZQNoteView* second = Make(0);
  for (TZQNoteView* view : {first, second}) {
    view->InitView();
    OpenRow(view, 1);
  }
  first->RichEdit1MouseDown(first->RichEdit1, mbLeft, TShiftState(), 5, 5);
  EXPECT_EQ(page->activeCell, first);
  clock.Advance(400);
  first->RichEdit1MouseDown(first->RichEdit1, mbLeft, TShiftState(), 5, 5);
  EXPECT_TRUE(first->textPaneVisible) << "400 ms apart is no double press";
  clock.Advance(100);
  // The stored press is shared: the second view's press completes the first view's.
  second->RichEdit1MouseDown(second->RichEdit1, mbLeft, TShiftState(), 5, 5);
  EXPECT_FALSE(second->textPaneVisible);
  EXPECT_EQ(page->activeCell, second);
  EXPECT_TRUE(first->textPaneVisible);
  // Cleared after use: the next press is a first one again.
  first->RichEdit1MouseDown(first->RichEdit1, mbRight, TShiftState(), 5, 5);
  first->RichEdit1MouseDown(first->RichEdit1, mbLeft, TShiftState(), 5, 5);
  EXPECT_TRUE(first->textPaneVisible);
  EXPECT_EQ(page->activeCell, first);
}

TEST_F(ZqNoteTest, MenusHoldTheirItemsAndTheHiddenLinkItemsToggleTheCellsFlag) {
  TZQNoteView* view = Make(0);
  auto captions = [](TPopupMenu* menu) {
    std::vector<std::string> out;
    for (int i = 0; i < menu->Items()->Count(); ++i) out.push_back(menu->Items()->Items(i)->Caption());
    return out;
  };
  EXPECT_EQ(captions(view->PopupMenu1), (std::vector<std::string>{"联动(&S)", "后退(&B)", "-", "打印(&P)"}));
  EXPECT_EQ(captions(view->PopupMenu2), (std::vector<std::string>{"后退        ESC", "-", "复制(&C)", "另存为(&A)", "-",
                                                                  "打印(&P)", "联动(&S)"}));
  EXPECT_EQ(view->NoteList->PopupMenu(), view->PopupMenu1);
  EXPECT_EQ(view->RichEdit1->PopupMenu(), view->PopupMenu2);
  EXPECT_FALSE(view->NMSGS1->Visible());
  EXPECT_FALSE(view->NMSGS2->Visible());
  EXPECT_TRUE(view->RichEdit1->ReadOnly());

  view->NMSGS1Click(nullptr);
  view->PopupMenu1Popup(nullptr);
  view->PopupMenu2Popup(nullptr);
  EXPECT_TRUE(view->linkFlag);
  EXPECT_TRUE(view->NMSGS1->Checked());
  EXPECT_TRUE(view->NMSGS2->Checked());
  view->NMSGS2Click(nullptr);
  view->PopupMenu2Popup(nullptr);
  EXPECT_FALSE(view->linkFlag);
  EXPECT_FALSE(view->NMSGS1->Checked());
}

TEST_F(ZqNoteTest, CopyTakesTheWholeTextAndKeepsThePanesColour) {
  zuvo::platform::ScopedInMemoryClipboard clipboard;
  WriteTwoNotes();
  TZQNoteView* view = Make(0);
  view->InitView();
  OpenRow(view, 1);
  view->N3Click(nullptr);
  ASSERT_TRUE(clipboard->Text().has_value());
  EXPECT_EQ(zuvo::platform::gbk::FromUtf16(*clipboard->Text()), "旧公告正文\r\nsecond line");
  EXPECT_EQ(ColorToRGB(view->RichEdit1->Font()->Color()), kInk);
}

// ---- Printing (no dialog) --------------------------------------------------------------------

using testsupport::InkBands;

TEST_F(ZqNoteTest, PrintingTheListGivesOnePageFromTheTopVisibleRow) {
  zuvo::platform::ScopedRecordedPrinter printer(100, 120, 150);
  zuvo::platform::ScopedScriptedDialogs dialogs;   // none may be shown
  std::vector<NoteRecord> records;
  for (int i = 0; i < 200; ++i) records.push_back(Note("title " + std::to_string(i), "n.txt"));
  WriteList(0, records);
  TZQNoteView* view = Make(0);
  view->InitView();
  view->NoteList->SetTopIndex(150);
  view->P1Click(nullptr);
  ASSERT_EQ(printer.Documents().size(), 1u);
  const zuvo::platform::RecordedDocument& document = printer.Documents()[0];
  ASSERT_EQ(document.pages.size(), 1u) << "the list prints on one page only";
  EXPECT_TRUE(document.finished);
  const auto bands = InkBands(document.pages[0]);
  ASSERT_GE(bands.size(), 5u);
  EXPECT_LT(bands.size(), 50u) << "rows past the top visible one printed before it";
  EXPECT_GE(bands.front().first, zuvo::views::kPrintMargin);
  EXPECT_LT(bands.back().second, document.pages[0].height - zuvo::views::kPrintMargin);
  EXPECT_EQ(dialogs->Count(), 0u);
}

TEST_F(ZqNoteTest, PrintingAShownNoteGoesStraightToThePrinterOnAsManyPagesAsItNeeds) {
  zuvo::platform::ScopedRecordedPrinter printer(100, 120, 150);
  zuvo::platform::ScopedScriptedDialogs dialogs;
  std::string text;
  for (int i = 0; i < 120; ++i) text += "line " + std::to_string(i) + "\r\n";
  WriteList(0, {Note("长公告", "long.txt")});
  WriteNote("long.txt", text);
  TZQNoteView* view = Make(0);
  view->InitView();
  OpenRow(view, 0);
  view->N7Click(nullptr);
  view->ViewPrint();
  ASSERT_EQ(printer.Documents().size(), 2u);
  EXPECT_GT(printer.Documents()[0].pages.size(), 1u);
  EXPECT_EQ(printer.Documents()[1].pages.size(), printer.Documents()[0].pages.size());
  EXPECT_EQ(dialogs->Count(), 0u);
}

// ---- Close, and the view through the factory -------------------------------------------------

TEST_F(ZqNoteTest, CloseFreesTheRecordsAndTheForm) {
  WriteTwoNotes();
  TZQNoteView* view = Make(0);
  view->InitView();
  TCloseAction action = caNone;
  view->FormClose(view, action);
  EXPECT_EQ(action, caFree);
  EXPECT_EQ(view->RecordCount(), 0);
}

TEST_F(ZqNoteTest, TheFactoryMakesTheRealViewForKind8197) {
  const ViewMaker previous = RegisterViewFactory(VIEW_NOTE, &zuvo::views::MakeNotesView);
  TChildView* made = CreateView(VIEW_NOTE, page, nullptr, nullptr, nullptr, nullptr);
  auto* notes = dynamic_cast<TZQNote*>(made);
  ASSERT_NE(notes, nullptr);
  EXPECT_NE(dynamic_cast<TZQNoteView*>(made), nullptr);
  VIEW_ATTR_12 defaults;
  DefaultViewAttr(VIEW_NOTE, &defaults);
  EXPECT_EQ(notes->attr.kind, VIEW_NOTE);
  EXPECT_EQ(notes->attr.currentBlock, defaults.currentBlock);
  EXPECT_EQ(notes->textStep, 1);
  EXPECT_EQ(page->cells[page->cells.GetSize() - 1], made);

  // A source of another kind is copied, the kind kept; a list reference is not taken.
  const STKPTR items[1] = {STKPTR(0, 0, 0)};
  const std::uint32_t id = navlist::Create(items, 1);
  navlist::AddRef(id);   // the page window's reference for the new view
  VIEW_ATTR_12 source;
  DefaultViewAttr(VIEW_REPORT, &source);
  source.currentBlock = 2;
  source.SetNavListId(id);
  auto* copied = dynamic_cast<TZQNote*>(CreateView(VIEW_NOTE, page, &source, nullptr, nullptr, nullptr));
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->attr.kind, VIEW_NOTE);
  EXPECT_EQ(copied->category, 2);
  EXPECT_EQ(copied->attr.NavListId(), 0u);
  ASSERT_NE(navlist::Resolve(id), nullptr);
  EXPECT_EQ(navlist::Resolve(id)->refCount, 1) << "the view took or dropped the sender's reference";
  // Nor is one handed over with the command that shows a category.
  VIEW_ATTR_12 record;
  record.SetNavListId(id);
  copied->ViewNotify(VN_SHOWINSTRUMENT, STKPTR(), 0, reinterpret_cast<std::intptr_t>(&record));
  EXPECT_EQ(navlist::Resolve(id)->refCount, 1);
  EXPECT_EQ(copied->category, 0);
  navlist::Release(id);

  // Every other notification is ignored and answered 0.
  for (int code : {0, 10, 14, 16, 17, 99, -1}) EXPECT_EQ(copied->ViewNotify(code, STKPTR(), 7, 0), 0);
  RegisterViewFactory(VIEW_NOTE, previous);
}

// ---- Offscreen ---------------------------------------------------------------------------------

TEST_F(ZqNoteTest, OffscreenTheOpenedNotesPaneIsOnScreenInPlaceOfTheList) {
  WriteTwoNotes();
  TZQNoteView* view = Make(0);
  view->InitView();
  ProcessPendingMessages();
  ASSERT_TRUE(view->NoteList->HandleAllocated());
  EXPECT_TRUE(IsWindowVisible(view->NoteList->Handle()));
  EXPECT_GE(view->NoteList->Top(), zuvo::views::kNotesStripHeight);
  OpenRow(view, 1);
  ProcessPendingMessages();
  ASSERT_TRUE(view->RichEdit1->HandleAllocated());
  EXPECT_TRUE(IsWindowVisible(view->RichEdit1->Handle()));
  EXPECT_FALSE(IsWindowVisible(view->NoteList->Handle()));
  EXPECT_GE(view->RichEdit1->Top(), zuvo::views::kNotesStripHeight);
  EXPECT_GT(view->RichEdit1->Height(), 300);
}

}  // namespace
}  // namespace notestest
