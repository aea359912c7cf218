// The shared text pane: plain-text loads, the link click and its allow-list, copy, save as and
// printing, and the small shared rules (double press, font step).
#include "views/TextPane.h"

#include "platform/windows/Clipboard.h"
#include "platform/forms/CommonDialog.h"
#include "platform/windows/DrivenClock.h"
#include "platform/forms/Form.h"
#include "platform/windows/Message.h"
#include "platform/windows/MessageBox.h"
#include "platform/forms/Printer.h"
#include "platform/desktop/Shell.h"
#include "platform/text/Text.h"
#include "support/PrintedInk.h"
#include "support/TempInstall.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace zuvo::views;
using zuvo::platform::ProcessPendingMessages;

namespace {

// A form whose window procedure gives the pane's link notifications to the pane first, as the
// views do.
class PaneForm : public TForm {
 public:
  using TForm::TForm;
  void WndProc(TMessage& message) override {
    if (pane != nullptr && pane->HandleLinkNotify(message, Handle())) return;
    if (message.Msg == WM_NOTIFY) ++otherNotifies;
    TForm::WndProc(message);
  }
  TTextPane* pane = nullptr;
  int otherNotifies = 0;
};

class TextPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = NewForm<PaneForm>(nullptr);
    form->SetClientWidth(400);
    form->SetClientHeight(300);
    edit = new TRichEdit(form);
    edit->SetBounds(0, 0, 400, 300);
    edit->SetParent(form);
    form->Show();
    pane = std::make_unique<TTextPane>(edit);
    pane->SetUpReadOnly(true, true);
    pane->EnableLinks();
    form->pane = pane.get();
    ProcessPendingMessages();
  }
  void TearDown() override {
    form->pane = nullptr;
    pane.reset();
    TComponent::Free(form);
    ProcessPendingMessages();
  }

  std::string Text() const {
    std::string text;
    for (const std::string& line : pane->TextLines()) text += line + "\n";
    return text;
  }
  // Sends the pane's link notification for the first link of the text, with `mouse`.
  LRESULT SendLink(UINT mouse, bool* handled = nullptr) {
    const std::vector<CHARRANGE> links = zuvo::platform::FindLinks(zuvo::platform::gbk::ToUtf16(Joined()));
    EXPECT_FALSE(links.empty());
    ENLINK link{};
    link.nmhdr.hwndFrom = edit->Handle();
    link.nmhdr.code = EN_LINK;
    link.msg = mouse;
    link.chrg = links.empty() ? CHARRANGE{0, 0} : links[0];
    const int before = form->otherNotifies;
    const LRESULT result = SendMessageA(form->Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&link));
    if (handled) *handled = form->otherNotifies == before;
    return result;
  }
  // The text as the edit counts positions: one character per line break.
  std::string Joined() const {
    std::string text;
    const std::vector<std::string> lines = pane->TextLines();
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\r" : "") + lines[i];
    return text;
  }

  testsupport::TempInstall install;
  PaneForm* form = nullptr;
  TRichEdit* edit = nullptr;
  std::unique_ptr<TTextPane> pane;
};

// ---- Loading ----------------------------------------------------------------------------------

TEST_F(TextPaneTest, LoadsBytesAsPlainTextWithEveryLineBreak) {
  pane->LoadText("第一行\r\n<b>二</b>\n{\\rtf1 three}\rfour");
  EXPECT_EQ(Text(), "第一行\n<b>二</b>\n{\\rtf1 three}\nfour\n");
  EXPECT_EQ(edit->SelStart(), 0);
  EXPECT_EQ(edit->SelLength(), 0);
}

TEST_F(TextPaneTest, UnmappableBytesAndZerosShowAsMarksWithoutEndingTheText) {
  pane->LoadText(std::string("A\x80Z\0B", 5));
  const std::vector<std::string> lines = pane->TextLines();
  ASSERT_EQ(lines.size(), 1u);
  const std::u16string shown = zuvo::platform::gbk::ToUtf16(lines[0]);
  EXPECT_EQ(shown.front(), u'A');
  EXPECT_EQ(shown.back(), u'B');
  EXPECT_GE(shown.size(), 4u);
}

TEST_F(TextPaneTest, LoadFileReadsWholeFilesAndEmptiesThePaneForAMissingOne) {
  testsupport::WriteBytes(install.data() / "info" / "00000001.txt", "新闻\r\nline");
  EXPECT_TRUE(pane->LoadFile("..\\data\\info\\00000001.txt"));
  EXPECT_EQ(Text(), "新闻\nline\n");
  EXPECT_FALSE(pane->LoadFile("..\\data\\info\\missing.txt"));
  EXPECT_EQ(Joined(), "");
}

// ---- Links ------------------------------------------------------------------------------------

TEST_F(TextPaneTest, OnlyWebAndFtpAddressesReachTheBrowser) {
  struct Case {
    std::string link;
    std::vector<INT_PTR> script;   // the opener's answers
    LinkOutcome outcome;
    std::string opened;            // the parameter the browser got; empty: no call
  };
  const Case cases[] = {
      {"http://a.cn/x?y=1", {}, LinkOutcome::Opened, "http://a.cn/x?y=1"},
      {"HTTPS://B.CN", {}, LinkOutcome::Opened, "HTTPS://B.CN"},
      {"ftp://f.cn/a.zip", {}, LinkOutcome::Opened, "ftp://f.cn/a.zip"},
      {"www.w.cn/p", {}, LinkOutcome::Opened, "http://www.w.cn/p"},
      {"mailto:a@b.cn", {}, LinkOutcome::Refused, ""},
      {"javascript:alert(1)", {}, LinkOutcome::Refused, ""},
      {"file:///etc/passwd", {}, LinkOutcome::Refused, ""},
      {"http://a.cn/\x01", {}, LinkOutcome::Refused, ""},
      {"", {}, LinkOutcome::Refused, ""},
      {"http://down.cn", {SE_ERR_NOASSOC}, LinkOutcome::Refused, "http://down.cn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    zuvo::platform::ScopedRecordingShell shell;
    shell->Script(c.script);
    zuvo::platform::ScopedScriptedMessageBoxes boxes;
    EXPECT_EQ(TTextPane::OpenLink(c.link, nullptr), c.outcome);
    const std::vector<zuvo::platform::ShellRequest> requests = shell->Requests();
    if (c.opened.empty()) {
      EXPECT_TRUE(requests.empty());
    } else {
      ASSERT_EQ(requests.size(), 1u);
      EXPECT_EQ(requests[0].operation, "open");
      EXPECT_EQ(requests[0].file, "iexplore.exe");
      EXPECT_EQ(requests[0].parameters, c.opened);
      EXPECT_EQ(requests[0].showCommand, SW_SHOWDEFAULT);
    }
    if (c.outcome == LinkOutcome::Opened) {
      EXPECT_EQ(boxes->Count(), 0u);
    } else {
      ASSERT_EQ(boxes->Count(), 1u);
      const zuvo::platform::MessageBoxRequest box = boxes->Shown()[0];
      EXPECT_EQ(box.text, "无法启动浏览器。  ");
      EXPECT_EQ(box.caption, "错误");
      EXPECT_EQ(box.icon, static_cast<UINT>(MB_ICONERROR));
      EXPECT_TRUE(box.topMost);
    }
  }
}

TEST_F(TextPaneTest, LinkPressOpensLinksUpTo511CharactersAndSwallowsEveryLinkMessage) {
  for (int length : {511, 512}) {
    SCOPED_TRACE(length);
    const std::string link = "http://a.cn/" + std::string(static_cast<std::size_t>(length) - 12, 'x');
    pane->LoadText("第一行\r\n见 " + link + " 完");
    zuvo::platform::ScopedRecordingShell shell;
    zuvo::platform::ScopedScriptedMessageBoxes boxes;
    bool handled = false;
    EXPECT_NE(SendLink(WM_LBUTTONDOWN, &handled), 0);
    EXPECT_TRUE(handled);
    if (length == 511) {
      ASSERT_EQ(shell->Requests().size(), 1u);
      EXPECT_EQ(shell->Requests()[0].parameters, link);
      EXPECT_EQ(boxes->Count(), 0u);
    } else {
      EXPECT_TRUE(shell->Requests().empty());
      ASSERT_EQ(boxes->Count(), 1u);
      EXPECT_EQ(boxes->Shown()[0].text, "链接地址太长。  ");
      EXPECT_EQ(boxes->Shown()[0].caption, "错误");
      EXPECT_EQ(boxes->Shown()[0].icon, static_cast<UINT>(MB_ICONWARNING));
      EXPECT_TRUE(boxes->Shown()[0].topMost);
    }
    // Other mouse messages over the link are swallowed and open nothing.
    EXPECT_NE(SendLink(WM_MOUSEMOVE, &handled), 0);
    EXPECT_TRUE(handled);
    EXPECT_LE(shell->Requests().size(), 1u);
    EXPECT_LE(boxes->Count(), 1u);
  }
}

TEST_F(TextPaneTest, ARefusedLinkLeavesThePaneAsItWas) {
  pane->LoadText("看 mailto:a@b.cn 这里");
  edit->SetSelStart(1);
  zuvo::platform::ScopedRecordingShell shell;
  zuvo::platform::ScopedScriptedMessageBoxes boxes;
  SendLink(WM_LBUTTONDOWN);
  EXPECT_EQ(boxes->Count(), 1u);
  EXPECT_EQ(Joined(), "看 mailto:a@b.cn 这里");
  EXPECT_EQ(edit->SelStart(), 1);
}

// ---- Copy -------------------------------------------------------------------------------------

TEST_F(TextPaneTest, CopyTakesTheSelectionOrElseTheWholeTextSelectingNothing) {
  zuvo::platform::ScopedInMemoryClipboard clipboard;
  pane->LoadText("第一行\r\nline two");
  pane->CopyToClipboard();
  ASSERT_TRUE(clipboard->Text().has_value());
  EXPECT_EQ(zuvo::platform::gbk::FromUtf16(*clipboard->Text()), "第一行\r\nline two");
  EXPECT_EQ(edit->SelLength(), 0);

  edit->SetSelStart(4);
  edit->SetSelLength(4);
  pane->CopyToClipboard();
  EXPECT_EQ(zuvo::platform::gbk::FromUtf16(*clipboard->Text()), "line");
  EXPECT_EQ(edit->SelLength(), 4);
}

// ---- Save as ----------------------------------------------------------------------------------

TEST_F(TextPaneTest, SaveAsNameGetsTxtOnlyWithoutAnExtension) {
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\out\\report", "C:\\out\\report.txt"},
      {"C:\\out\\report.log", "C:\\out\\report.log"},
      {"C:\\out.d\\report", "C:\\out.d\\report.txt"},
      {"/home/u/a.b/report", "/home/u/a.b/report.txt"},
      {"报告", "报告.txt"},
      {"C:\\out\\.profile", "C:\\out\\.profile"},
  };
  for (const auto& [chosen, expected] : cases) EXPECT_EQ(TTextPane::SaveAsFileName(chosen), expected) << chosen;
}

TEST_F(TextPaneTest, SaveAsWritesWholeLinesWithCrLfOverALongerFileKeepingTheNamesCase) {
  const std::filesystem::path folder = install.root() / "out";
  std::filesystem::create_directories(folder);
  testsupport::WriteBytes(folder / "MixedCase.txt", std::string(10000, 'z'));
  const std::string longLine(2000, 'L');
  pane->LoadText("第一行\r\n" + longLine + "\r\n\r\nend");

  zuvo::platform::ScopedScriptedDialogs dialogs;
  dialogs->AnswerFile((folder / "MixedCase").string());
  TSaveDialog dialog(nullptr);
  EXPECT_TRUE(pane->SaveAs(&dialog));
  EXPECT_EQ(testsupport::ReadBytes(folder / "MixedCase.txt"), "第一行\r\n" + longLine + "\r\n\r\nend\r\n");

  dialogs->AnswerFile((folder / "NewName").string());
  EXPECT_TRUE(pane->SaveAs(&dialog));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"MixedCase.txt", "NewName.txt"}));
}

TEST_F(TextPaneTest, CancelledOrFailedSaveWritesNothingAndLeavesThePane) {
  pane->LoadText("text");
  zuvo::platform::ScopedScriptedDialogs dialogs;
  dialogs->Cancel();
  TSaveDialog dialog(nullptr);
  EXPECT_FALSE(pane->SaveAs(&dialog));
  dialogs->AnswerFile((install.root() / "no-such-folder" / "x").string());
  EXPECT_FALSE(pane->SaveAs(&dialog));
  EXPECT_FALSE(std::filesystem::exists(install.root() / "no-such-folder"));
  EXPECT_EQ(Joined(), "text");
}

// ---- Printing ---------------------------------------------------------------------------------

using testsupport::InkBands;
using testsupport::RightmostInk;

// A page of 472 x 590 printer pixels: 72 x 190 inside the margins.
constexpr int kDpi = 100;
constexpr double kWidthMm = 120;
constexpr double kHeightMm = 150;

TEST_F(TextPaneTest, PrintWrapsWideLinesInsideTheMargins) {
  zuvo::platform::ScopedRecordedPrinter printer(kDpi, kWidthMm, kHeightMm);
  TTextPane::PrintLines(*Printer(), {"ab", std::string(40, 'W'), "cd"});
  ASSERT_EQ(printer.Documents().size(), 1u);
  const zuvo::platform::RecordedDocument& document = printer.Documents()[0];
  EXPECT_TRUE(document.finished);
  ASSERT_GE(document.pages.size(), 1u);
  const zuvo::platform::RecordedPage& page = document.pages[0];
  EXPECT_LE(RightmostInk(page), page.width - kPrintMargin + 1);
  const std::vector<std::pair<int, int>> bands = InkBands(page);
  // "ab", at least three pieces of the wide line, "cd"; the first line at the top margin.
  ASSERT_GE(bands.size(), 5u);
  EXPECT_GE(bands.front().first, kPrintMargin);
  EXPECT_LT(bands.front().first, kPrintMargin + 20);
  for (const auto& band : bands) EXPECT_LT(band.second, page.height - kPrintMargin);
}

TEST_F(TextPaneTest, PrintGivesALineTallerThanAPageItsOwnClippedPageAndGoesOn) {
  zuvo::platform::ScopedRecordedPrinter printer(kDpi, kWidthMm, kHeightMm);
  TTextPane::PrintLines(*Printer(), {"first", std::string(600, 'W'), "after"});
  ASSERT_EQ(printer.Documents().size(), 1u);
  const zuvo::platform::RecordedDocument& document = printer.Documents()[0];
  EXPECT_TRUE(document.finished);
  ASSERT_EQ(document.pages.size(), 3u);
  EXPECT_EQ(InkBands(document.pages[0]).size(), 1u);   // "first" alone
  const std::vector<std::pair<int, int>> tall = InkBands(document.pages[1]);
  ASSERT_GE(tall.size(), 5u);
  EXPECT_GE(tall.front().first, kPrintMargin);
  EXPECT_LT(tall.back().second, document.pages[1].height - kPrintMargin);
  EXPECT_LE(RightmostInk(document.pages[1]), document.pages[1].width - kPrintMargin + 1);
  const std::vector<std::pair<int, int>> last = InkBands(document.pages[2]);
  ASSERT_EQ(last.size(), 1u);   // "after" at the top of its page
  EXPECT_LT(last[0].first, kPrintMargin + 20);
}

TEST_F(TextPaneTest, PrintWithADialogPrintsOnlyWhenAccepted) {
  zuvo::platform::ScopedRecordedPrinter printer(kDpi, kWidthMm, kHeightMm);
  zuvo::platform::ScopedScriptedDialogs dialogs;
  pane->LoadText("one\r\ntwo");
  TPrintDialog dialog(nullptr);
  dialogs->Cancel();
  EXPECT_FALSE(pane->Print(&dialog));
  EXPECT_TRUE(printer.Documents().empty());
  dialogs->AnswerPrinter("");
  EXPECT_TRUE(pane->Print(&dialog));
  ASSERT_EQ(printer.Documents().size(), 1u);
  EXPECT_EQ(InkBands(printer.Documents()[0].pages[0]).size(), 2u);
  EXPECT_TRUE(pane->Print(nullptr));   // straight to the printer (the notes view)
  EXPECT_EQ(printer.Documents().size(), 2u);
}

// ---- Shared rules -----------------------------------------------------------------------------

TEST(DoublePressTest, SecondPressWithin300MsCountsFromTheFirstTakenAsOne) {
  std::uint32_t now = 0;
  DoublePress press([&] { return now; });
  EXPECT_FALSE(press.Press());
  EXPECT_EQ(press.StoredTick(), 1u);   // tick 0 is stored as 1
  now = 299;
  EXPECT_TRUE(press.Press());
  EXPECT_EQ(press.StoredTick(), 0u);   // cleared after use

  now = 0;
  EXPECT_FALSE(press.Press());
  now = 301;
  EXPECT_FALSE(press.Press());         // 300 ms from the stored 1: too late, a new first press
  EXPECT_EQ(press.StoredTick(), 301u);
  now = 0xFFFFFFFFu;                   // across the counter's wrap
  press.Reset();
  EXPECT_FALSE(press.Press());
  now = 100;
  EXPECT_TRUE(press.Press());
}

TEST(DoublePressTest, DefaultSourceIsTheDrivenTickCount) {
  zuvo::platform::ScopedDrivenClock clock(zuvo::platform::ScopedDrivenClock::kDefaultUtcMilliseconds,
                                          zuvo::platform::ScopedDrivenClock::kDefaultLocalOffsetMinutes, 5000);
  DoublePress press;
  EXPECT_FALSE(press.Press());
  clock.Advance(299);
  EXPECT_TRUE(press.Press());
  EXPECT_FALSE(press.Press());
  clock.Advance(300);
  EXPECT_FALSE(press.Press());
}

TEST(TextSizeStepTest, StepStaysWithinZeroToTen) {
  struct Case {
    int step, value, change, after;
  };
  const Case cases[] = {{1, 1, 1, 2}, {9, 3, 1, 10}, {10, 1, 0, 10}, {1, -1, -1, 0},
                        {0, -2, 0, 0}, {5, 0, 0, 5},  {0, 1, 1, 1}};
  for (const Case& c : cases) {
    int step = c.step;
    EXPECT_EQ(StepTextSize(step, c.value), c.change) << c.step << " " << c.value;
    EXPECT_EQ(step, c.after);
  }
}

}  // namespace
