// The news view in a bare page: the type and branch tabs from the type file, the list of the
// index's records, opening items and their texts, the more-news and catch-up rows, the search
// box with its strings and its hold on the modal-dialog state, a reload of the type list under a
// shown branch, printing and the notifications.
#include "MsgFormFixture.h"

#include "data/Messages.h"
#include "data/ThemeEntries.h"
#include "data/UtilData.h"
#include "platform/forms/CommonDialog.h"
#include "platform/forms/Printer.h"
#include "platform/windows/WinUser.h"
#include "shell/ModalDialog.h"
#include "widgets/Xpcombobox.h"
#include "widgets/Zvpagetab.h"
#include "platform/forms/Form.h"

#include <utility>

namespace newstest {
namespace {

using zuvo::platform::ProcessPendingMessages;

class MsgFormTest : public MsgFormFixture {
 protected:
  void SetUp() override {
    MsgFormFixture::SetUp();
    WriteTypes({{"Filter", "6,0,0,0"},   // types 2 and 3 chosen
                {"ID1", "财经"},
                {"ID2", "期货"},
                {"ID3", "股票"},
                {"ID3_BRANCH1", "金属,铜,铝"},
                {"ID3_BRANCH2", "农产品,大豆,玉米"}});
  }
};

TEST_F(MsgFormTest, TypeTabsAreTheChosenNamedTypesAndBranchTabsFollowTheType) {
  TMsgFormView* view = Make();
  EXPECT_EQ(Titles(view->SearchPageTab), (std::vector<std::string>{"所有类型", "期货", "股票"}));
  EXPECT_EQ(view->TypeTabId(1), 2);
  EXPECT_EQ(view->TypeTabId(2), 3);
  EXPECT_EQ(Titles(view->BranchPageTab), (std::vector<std::string>{" 全部 "}));
  view->SearchPageTab->SetActiveTabItem(2);
  EXPECT_EQ(view->newsType, 3u);
  EXPECT_EQ(Titles(view->BranchPageTab), (std::vector<std::string>{" 全部 ", " 金属 ", " 农产品 "}));
  EXPECT_EQ(view->BranchNumber(), 0);
}

TEST_F(MsgFormTest, InitViewListsEveryTypeNewestFirstShiftedByTheZone) {
  Fill({NewsRec(1, 240601, 2330, "甲", 2), NewsRec(2, 240602, 930, "乙", 3, true), NewsRec(3, 240602, 1000, "丙", 1)});
  TMsgFormView* view = Make(nullptr, false);
  EXPECT_EQ(view->NewsLineCount(), 0);   // empty until the cell's InitView
  view->InitView();
  const std::vector<std::string> expected = {"   6/02 11:00 丙", "★ 6/02 10:30 乙", "   6/02  0:30 甲",
                                             "◇ 查看更多新闻..."};
  EXPECT_EQ(Texts(view), expected);
  EXPECT_EQ(ListItems(view), expected);
  EXPECT_EQ(view->NewsLineValue(0), 3u);
  EXPECT_EQ(view->SelectedNewsLine(), 0);
  EXPECT_FALSE(view->textPaneVisible);
}

TEST_F(MsgFormTest, ABranchListsTitlesHoldingAnyOfItsKeywordsAtCharacterStarts) {
  Fill({NewsRec(1, 240602, 900, "铜价上涨", 3), NewsRec(2, 240602, 901, "铝锭", 3), NewsRec(3, 240602, 902, "中文形", 3),
        NewsRec(4, 240602, 903, "中文", 3), NewsRec(5, 240602, 904, "铜", 2)});
  WriteTypes({{"ID3_BRANCH3", "字形,形"}});
  TMsgFormView* view = Make();
  view->SearchPageTab->SetActiveTabItem(2);
  view->BranchPageTab->SetActiveTabItem(1);
  EXPECT_EQ(view->BranchNumber(), 1);
  EXPECT_EQ(Texts(view), (std::vector<std::string>{"   6/02 10:01 铝锭", "   6/02 10:00 铜价上涨", "◇ 查看更多新闻..."}));
  // "形" lies across 中 and 文 in record 4: only record 3 holds it as a character.
  view->BranchPageTab->SetActiveTabItem(3);
  EXPECT_EQ(Texts(view), (std::vector<std::string>{"   6/02 10:02 中文形", "◇ 查看更多新闻..."}));
}

TEST_F(MsgFormTest, AReloadOfTheTypesRebuildsTheBranchTabsAndDropsABranchThatIsGone) {
  Fill({NewsRec(1, 240602, 900, "铜价", 3), NewsRec(2, 240602, 901, "大豆", 3)});
  TMsgFormView* view = Make();
  TMsgFormView* other = Make();
  view->SearchPageTab->SetActiveTabItem(2);
  view->BranchPageTab->SetActiveTabItem(2);   // 农产品
  other->SearchPageTab->SetActiveTabItem(2);
  other->BranchPageTab->SetActiveTabItem(1);  // 金属
  ASSERT_EQ(Texts(view).size(), 2u);

  // Branch 1 goes; 农产品 becomes branch 1 and stays chosen; 金属 is gone.
  WriteTypes({{"ID3_BRANCH1", "农产品,大豆,玉米"}, {"ID3_BRANCH2", "能源,原油"}});
  EXPECT_EQ(Titles(view->BranchPageTab), (std::vector<std::string>{" 全部 ", " 农产品 ", " 能源 "}));
  EXPECT_EQ(view->BranchNumber(), 1);
  EXPECT_EQ(view->BranchPageTab->ActiveTitle(), 1);
  EXPECT_EQ(other->BranchNumber(), 0);
  EXPECT_EQ(other->BranchPageTab->ActiveTitle(), 0);
  EXPECT_EQ(Texts(other).size(), 3u) << "the list of the branch that is gone shows every item";
  // The next build reads the new list's keywords (a freed branch would be read here).
  view->RefreshNewsList();
  EXPECT_EQ(Texts(view), (std::vector<std::string>{"   6/02 10:01 大豆", "◇ 查看更多新闻..."}));

  // The type itself goes: no branch tabs but " 全部 ".
  WriteTypes({{"Filter", "2,0,0,0"}});
  EXPECT_EQ(Titles(view->BranchPageTab), (std::vector<std::string>{" 全部 "}));
  EXPECT_EQ(view->BranchNumber(), 0);
  view->RefreshNewsList();
  EXPECT_EQ(Texts(view).size(), 3u);
}

TEST_F(MsgFormTest, RightsFilterOnlyWhileOnline) {
  Fill({NewsRec(1, 240602, 900, "a", 1), NewsRec(2, 240602, 901, "b", 2)});
  TMsgFormView* view = Make();
  EXPECT_EQ(view->NewsLineCount(), 3) << "offline every item passes";
  Online({2});
  view->RefreshNewsList();
  EXPECT_EQ(Texts(view), (std::vector<std::string>{"   6/02 10:01 b", "◇ 查看更多新闻..."}));
}

TEST_F(MsgFormTest, OpeningARowMarksItReadAsksForAMissingTextAndShowsItWhenItArrives) {
  Fill({NewsRec(7, 240602, 900, "铜价", 1)});
  FakeRequestClient* requests = Online({1});
  TMsgFormView* view = Make();
  view->OpenRow(0);
  EXPECT_EQ(view->Rows()[0].text, "★ 6/02 10:00 铜价");
  EXPECT_EQ(ListItems(view)[0], "★ 6/02 10:00 铜价");
  EXPECT_EQ(NewsIndex.records[0].categoryAndRead & 1u, 1u);
  EXPECT_EQ(requests->CountCalls("RequestNewsText"), 1);
  EXPECT_TRUE(view->textPaneVisible);
  EXPECT_TRUE(view->RichEdit1->Visible());
  EXPECT_FALSE(view->NewsList->Visible());
  EXPECT_EQ(view->textFileName, "00000007.txt");
  EXPECT_EQ(Join(view->Pane().TextLines()), "");

  testsupport::WriteBytes(TextFile(7), "第一行\r\n第二行");
  view->ShowNewsText();
  EXPECT_EQ(Join(view->Pane().TextLines()), "第一行\n第二行");

  // Back, then open again: the text is there, nothing is asked.
  view->N8Click(nullptr);
  EXPECT_FALSE(view->textPaneVisible);
  EXPECT_TRUE(view->NewsList->Visible());
  view->OpenRow(0);
  EXPECT_EQ(requests->CountCalls("RequestNewsText"), 1);
  EXPECT_EQ(Join(view->Pane().TextLines()), "第一行\n第二行");
}

TEST_F(MsgFormTest, AnItemGoneFromTheIndexShowsNoSuchItem) {
  Fill({NewsRec(7, 240602, 900, "铜价", 1)});
  FakeRequestClient* requests = Online({1});
  TMsgFormView* view = Make();
  NewsIndex.Discard();
  view->OpenRow(0);
  EXPECT_EQ(Join(view->Pane().TextLines()), "无此项资料");
  EXPECT_TRUE(view->textPaneVisible);
  EXPECT_EQ(requests->CountCalls("RequestNewsText"), 0);
  EXPECT_EQ(view->textFileName, "") << "a text arriving later must not replace the message";
}

TEST_F(MsgFormTest, SeparatorMoreAndCatchUpRows) {
  Fill({NewsRec(1, 240601, 900, "a", 2), NewsRec(2, 240602, 900, "b", 2)});
  FakeRequestClient* requests = Online({2});
  TMsgFormView* view = Make();
  view->SearchPageTab->SetActiveTabItem(1);
  ASSERT_EQ(view->NewsLineCount(), 4);
  view->OpenRow(1);   // the separator
  EXPECT_FALSE(view->textPaneVisible);
  view->OpenRow(3);   // more news of type 2
  ASSERT_EQ(requests->CountCalls("RequestNews"), 1);
  EXPECT_EQ(requests->LastCall("RequestNews")->args, (std::vector<std::int64_t>{1, 2}));
  EXPECT_FALSE(view->textPaneVisible);

  NewsIndex.NewsCatchUpFlag = 1;
  view->RefreshNewsList();
  EXPECT_EQ(Texts(view), (std::vector<std::string>{"◇ 正在补全新闻，请稍候..."}));
  view->OpenRow(0);
  view->MsgShowNewsItem(2, 2);
  EXPECT_EQ(requests->CountCalls("RequestNews"), 1);
  EXPECT_FALSE(view->textPaneVisible);
  NewsIndex.NewsCatchUpFlag = 0;
}

TEST_F(MsgFormTest, TheMoreRowAsksNothingWithAFullIndexOrOffline) {
  std::vector<NewsRecord> records;
  for (std::uint32_t id = 1; id <= kMaxStoredNews; ++id) records.push_back(NewsRec(id, 240602, 900, "x", 1));
  Fill(records);
  TMsgFormView* view = Make();
  view->OpenRow(view->NewsLineCount() - 1);   // offline
  FakeRequestClient* requests = Online({1});
  view->RefreshNewsList();
  ASSERT_EQ(view->NewsLineCount(), static_cast<int>(kMaxStoredNews) + 1);
  view->OpenRow(view->NewsLineCount() - 1);
  EXPECT_EQ(requests->CountCalls("RequestNews"), 0);
}

TEST_F(MsgFormTest, ShowNewsItemOpensTheItemUnderItsTypesTabOrUnderAllTypes) {
  Fill({NewsRec(1, 240602, 900, "a", 3), NewsRec(2, 240602, 901, "b", 1)});
  TMsgFormView* view = Make();
  PostMessageA(view->Handle(), MsgShowNewsItem, 3, 1);
  ProcessPendingMessages();
  EXPECT_EQ(view->SearchPageTab->ActiveTitle(), 2);
  EXPECT_EQ(view->newsType, 3u);
  EXPECT_EQ(view->textFileName, "00000001.txt");
  EXPECT_TRUE(view->textPaneVisible);

  view->MsgShowNewsItem(1, 2);   // type 1 has no tab
  EXPECT_EQ(view->SearchPageTab->ActiveTitle(), 0);
  EXPECT_EQ(view->newsType, 0u);
  EXPECT_EQ(view->textFileName, "00000002.txt");

  view->N8Click(nullptr);
  view->MsgShowNewsItem(3, 99);   // no such row: the tab changes, nothing opens
  EXPECT_FALSE(view->textPaneVisible);
  EXPECT_EQ(view->newsType, 3u);
}

TEST_F(MsgFormTest, SearchListsMatchingTitlesAndKeepsFiveStringsMostRecentFirst) {
  Fill({NewsRec(1, 240601, 900, "铜价", 1), NewsRec(2, 240602, 900, "铜矿", 1), NewsRec(3, 240602, 901, "中文", 1)});
  TMsgFormView* view = Make();
  view->ComboBox1->SetCaption("");
  view->XPButton1Click(nullptr);
  EXPECT_EQ(view->NewsLineCount(), 5) << "an empty text does nothing";

  for (const char* text : {"铜", "形", "a", "b", "c", "铜"}) {
    view->ComboBox1->SetCaption(text);
    view->XPButton1Click(nullptr);
  }
  EXPECT_EQ(Texts(view), (std::vector<std::string>{"   6/02 10:00 铜矿", "               --- 6/1 ---",
                                                   "   6/01 10:00 铜价"}));
  EXPECT_EQ(view->SearchMru(), (std::array<std::string, 5>{"铜", "c", "b", "a", "形"}));
  EXPECT_EQ(view->ComboBox1->Items()->Count(), 5);
  EXPECT_EQ(view->ComboBox1->Items()->Get(0), "铜");
  const std::string file = std::string(UserDir) + "SETTING.INI";
  EXPECT_EQ(zuvo::platform::profile::ReadText("MRU", "NewsSearch1", "", file.c_str(), 63), "铜");
  EXPECT_EQ(zuvo::platform::profile::ReadText("MRU", "NewsSearch5", "", file.c_str(), 63), "形");

  // A new view reads them back; a refresh replaces the search result by the list.
  TMsgFormView* second = Make();
  EXPECT_EQ(second->SearchMru(), view->SearchMru());
  view->RefreshNewsList();
  EXPECT_EQ(view->NewsLineCount(), 5);
}

TEST_F(MsgFormTest, TheSearchBoxHoldsTheModalDialogStateOnceAndReleasesOnlyItsOwn) {
  TMsgFormView* view = Make();
  EXPECT_EQ(ModalDialogDepth(), 0);
  view->ComboBox1Click(nullptr);
  view->ComboBox1Enter(nullptr);
  EXPECT_EQ(ModalDialogDepth(), 1);
  EXPECT_TRUE(view->HoldsModalDialog());
  view->ComboBox1Exit(nullptr);
  EXPECT_EQ(ModalDialogDepth(), 0);
  {
    ModalDialogScope dialog;   // another dialog's hold
    view->ComboBox1Exit(nullptr);
    EXPECT_EQ(ModalDialogDepth(), 1);
    view->ComboBox1Enter(nullptr);
    view->ComboBox1->SetCaption("x");
    view->XPButton1Click(nullptr);   // a search releases the box's hold
    EXPECT_EQ(ModalDialogDepth(), 1);
  }
  EXPECT_EQ(ModalDialogDepth(), 0);
  view->ComboBox1Enter(nullptr);
  EXPECT_EQ(ModalDialogDepth(), 1);
  EArray<VIEW_ATTR_12>* history = view->history;
  MVCDATA_12* data = view->viewData;
  TCloseAction action = caNone;
  view->FormClose(view, action);
  EXPECT_EQ(action, caFree);
  EXPECT_EQ(ModalDialogDepth(), 0) << "a closed view holds nothing";
  TComponent::Free(view);
  delete history;
  delete data;
}

TEST_F(MsgFormTest, ViewNotifyPagesTheShownTextAndStepsTheFonts) {
  TMsgFormView* view = Make();
  const int listSize = view->NewsList->Font()->Size();
  const int paneSize = view->RichEdit1->Font()->Size();
  EXPECT_EQ(view->ViewNotify(VN_FONTSTEP, STKPTR(0, 0, 0), 1, 0), 0);
  EXPECT_EQ(view->textStep, 2);
  EXPECT_EQ(view->NewsList->Font()->Size(), listSize + 1);
  EXPECT_EQ(view->RichEdit1->Font()->Size(), paneSize + 1);
  for (int i = 0; i < 15; ++i) view->ViewNotify(VN_FONTSTEP, STKPTR(0, 0, 0), 1, 0);
  EXPECT_EQ(view->textStep, 10);
  for (int i = 0; i < 15; ++i) view->ViewNotify(VN_FONTSTEP, STKPTR(0, 0, 0), -1, 0);
  EXPECT_EQ(view->textStep, 0);
  for (int code : {0, 1, 8, 14, 99}) EXPECT_EQ(view->ViewNotify(code, STKPTR(0, 0, 0), 0, 0), 0);
}

TEST_F(MsgFormTest, PrintsTheListOnOnePageAndTheTextOnAsMany) {
  std::vector<NewsRecord> records;
  for (std::uint32_t id = 1; id <= 300; ++id) records.push_back(NewsRec(id, 240602, 900, "标题", 1));
  Fill(records);
  zuvo::platform::ScopedRecordedPrinter printer(100);
  zuvo::platform::ScopedScriptedDialogs dialogs;
  TMsgFormView* view = Make();
  dialogs->Cancel();
  view->P1Click(nullptr);
  EXPECT_TRUE(printer.Documents().empty());
  dialogs->AnswerPrinter("");
  view->P1Click(nullptr);
  ASSERT_EQ(printer.Documents().size(), 1u);
  EXPECT_EQ(printer.Documents()[0].pages.size(), 1u) << "the list prints one page only";

  std::string text;
  for (int i = 0; i < 300; ++i) text += "行\r\n";
  testsupport::WriteBytes(TextFile(300), text);
  view->OpenRow(0);
  dialogs->AnswerPrinter("");
  view->N7Click(nullptr);
  ASSERT_EQ(printer.Documents().size(), 2u);
  EXPECT_GT(printer.Documents()[1].pages.size(), 1u);
}

TEST_F(MsgFormTest, EscAndDoublePressGoBackAndNewLinesGoOnTop) {
  Fill({NewsRec(1, 240602, 900, "a", 1)});
  TMsgFormView* view = Make();
  view->OpenRow(0);
  WORD key = VK_ESCAPE;
  view->RichEdit1KeyDown(nullptr, key, TShiftState());
  EXPECT_FALSE(view->textPaneVisible);
  EXPECT_EQ(key, 0);

  view->InsertNewsLine("  6/02 11:00 新", 9);
  EXPECT_EQ(view->NewsLineValue(0), 9u);
  EXPECT_EQ(ListItems(view)[0], "  6/02 11:00 新");
  EXPECT_EQ(view->SelectedNewsLine(), 1) << "the selected row stays selected";
}

TEST_F(MsgFormTest, PaintsTheStripsAndTheListOffscreen) {
  Fill({NewsRec(1, 240601, 900, "a", 2), NewsRec(2, 240602, 900, "b", 2, true)});
  TMsgFormView* view = Make();
  view->Invalidate();
  ProcessPendingMessages();
  EXPECT_GT(view->SearchPageTab->EndTitle(), 0) << "the type titles are laid out";
  EXPECT_EQ(ListItems(view), (std::vector<std::string>{"★ 6/02 10:00 b", "               --- 6/1 ---",
                                                       "   6/01 10:00 a", "◇ 查看更多新闻..."}));
  view->OpenRow(0);
  ProcessPendingMessages();
  EXPECT_TRUE(view->RichEdit1->Visible());
}

// The search box is painted whole: every pixel of its text part, from the frame to the drop
// button, is the box's own background, on the screen as composed, and nothing of the dark panel
// under it shows along its bottom or its right edge.
TEST_F(MsgFormTest, TheSearchBoxIsPaintedWholeOverItsPanel) {
  const COLORREF panels = std::exchange(ColorTable[kColor27], RGB(0, 0, 0));   // the dark scheme's
  TMsgFormView* view = Make();
  view->ViewApplyColors();
  RedrawWindow(view->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  ProcessPendingMessages();
  TXPComboBox* box = view->ComboBox1;
  ASSERT_TRUE(box->HandleAllocated() && IsWindowVisible(box->Handle()));
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetComboBoxInfo(box->Handle(), &info));
  const COLORREF ground = ColorToRGB(box->Color());
  ASSERT_NE(ground, ColorToRGB(view->Panel2->Color()));
  HDC screen = GetDC(nullptr);
  std::vector<std::string> others;
  for (int y = 0; y < box->ClientHeight(); ++y) {
    for (int x = 0; x < info.rcButton.left; ++x) {
      POINT at{x, y};
      ClientToScreen(box->Handle(), &at);
      const COLORREF pixel = GetPixel(screen, at.x, at.y);
      if (pixel != ground && others.size() < 10)
        others.push_back("(" + std::to_string(x) + "," + std::to_string(y) + ") " + std::to_string(GetRValue(pixel)) +
                         "," + std::to_string(GetGValue(pixel)) + "," + std::to_string(GetBValue(pixel)));
    }
  }
  ReleaseDC(nullptr, screen);
  ColorTable[kColor27] = panels;
  EXPECT_TRUE(others.empty()) << "the text part " << info.rcButton.left << " x " << box->ClientHeight()
                              << " shows other pixels: " << Join(others);
}

TEST_F(MsgFormTest, WithAllTypesChosenTheStripShowsTheFirst127AndTheLastHasNoTab) {
  std::string ini = "[NEWSTYPE]\r\nFilter=-1,-1,-1,-1\r\n";
  for (int id = 1; id <= 128; ++id) ini += "ID" + std::to_string(id) + "=T" + std::to_string(id) + "\r\n";
  testsupport::WriteWholeFile(settings.install().cfg() / "NewsType.INI", ini.data(), ini.size());
  zuvo::views::LoadNewsTypes();
  Fill({NewsRec(1, 240602, 900, "a", 128)});
  TMsgFormView* view = Make();
  EXPECT_EQ(view->TypeTabCount(), 129);
  EXPECT_EQ(view->TypeTabId(128), 128);
  ASSERT_EQ(view->SearchPageTab->Titles()->Count(), 128);
  EXPECT_EQ(view->SearchPageTab->Titles()->Get(127), "T127");
  view->MsgShowNewsItem(128, 1);
  EXPECT_EQ(view->SearchPageTab->ActiveTitle(), 0);
  EXPECT_EQ(view->newsType, 0u);
  EXPECT_EQ(view->textFileName, "00000001.txt");
}

TEST_F(MsgFormTest, ThePickerWritesTheFilterRebuildsTheTypeTabsAndKeepsTheShownType) {
  zuvo::platform::ScopedScriptedModalRunner runner;
  runner->OnFailure = [](const std::string& text) { ADD_FAILURE() << text; };
  TMsgFormView* view = Make();
  view->SearchPageTab->SetActiveTabItem(2);   // 股票, type 3
  bool heldWhileShown = false;
  // Cancel after a move changes nothing.
  runner->Add("TSelNewsTypes", [&](TForm& form) {
    auto& dialog = dynamic_cast<zuvo::views::TSelNewsTypes&>(form);
    dialog.ListBox2DblClick(nullptr);
    heldWhileShown = ModalDialogOpen();
    form.SetModalResult(mrCancel);
  });
  view->NSelTypesClick(nullptr);
  EXPECT_TRUE(heldWhileShown);
  EXPECT_EQ(ModalDialogDepth(), 0);
  EXPECT_EQ(Titles(view->SearchPageTab), (std::vector<std::string>{"所有类型", "期货", "股票"}));
  EXPECT_EQ(zuvo::platform::profile::ReadText("NEWSTYPE", "Filter", "", "..\\CFG\\NEWSTYPE.INI", 255), "6,0,0,0");

  // OK after moving 财经 (type 1) over: written under either spelling, tabs rebuilt in id order.
  runner->Add("TSelNewsTypes", [](TForm& form) {
    dynamic_cast<zuvo::views::TSelNewsTypes&>(form).ListBox2DblClick(nullptr);
    form.SetModalResult(mrOk);
  });
  view->NSelTypesClick(nullptr);
  EXPECT_EQ(zuvo::platform::profile::ReadText("NEWSTYPE", "Filter", "", "..\\CFG\\NewsType.INI", 255), "7,0,0,0");
  EXPECT_EQ(Titles(view->SearchPageTab), (std::vector<std::string>{"所有类型", "财经", "期货", "股票"}));
  EXPECT_EQ(view->SearchPageTab->ActiveTitle(), 3);
  EXPECT_EQ(view->newsType, 3u);
  EXPECT_EQ(Titles(view->BranchPageTab), (std::vector<std::string>{" 全部 ", " 金属 ", " 农产品 "}));
}

TEST_F(MsgFormTest, ANewsArrivalLeavesTheActiveCellAlone) {
  Fill({NewsRec(1, 240602, 900, "a", 1)});
  TMsgFormView* first = Make();
  TMsgFormView* second = Make();
  second->BuildNewsList();   // the user's build activates its cell
  ASSERT_TRUE(second->active);
  ASSERT_FALSE(first->active);
  Fill({NewsRec(1, 240602, 900, "a", 1), NewsRec(2, 240602, 901, "b", 1)});
  first->RefreshNewsList();
  EXPECT_EQ(first->NewsLineCount(), 3);
  EXPECT_FALSE(first->active);
  EXPECT_TRUE(second->active);
}

}  // namespace
}  // namespace newstest
