// The message windows offscreen: the link line of the server's text files, the system message
// and notice viewers, the online notice's picture, placement and clicks, the user information
// box, and every link going to the shell opener (which refuses anything but http, https, ftp
// and mailto).
#include "shell/MessageWindows.h"

#include "platform/windows/MessageBox.h"
#include "platform/kernel/Profile.h"
#include "platform/forms/RichEdit.h"
#include "platform/desktop/Shell.h"
#include "platform/forms/StringList.h"
#include "shell/ModalDialog.h"
#include "support/TempInstall.h"
#include "support/install/SourceTree.h"
#include "widgets/Xpbutton.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::TempInstall;
using testsupport::WriteBytes;
using zuvo::platform::RecordingShell;
using zuvo::platform::ScopedDesktopOpener;
using zuvo::platform::ScopedRecordingShell;
using zuvo::platform::ScopedScriptedMessageBoxes;

std::vector<std::string> LinesOf(TStrings& lines) {
  std::vector<std::string> out;
  for (int i = 0; i < lines.Count(); ++i) out.push_back(lines.Get(i));
  return out;
}

TEST(LinkLineTest, OnlyAnUpperCaseUrlFirstLineIsTakenAndItsAddressIsCut) {
  const std::string long600(600, 'a');
  // 510 ASCII bytes then a double-byte character: the cut may not split it.
  const std::string straddling = std::string(510, 'b') + "中x";
  struct Case {
    std::vector<std::string> lines;
    std::string link;
    std::vector<std::string> shown;
  };
  const std::vector<Case> cases = {
      {{"URL:http://a.example/x", "text"}, "http://a.example/x", {"text"}},
      {{"URL:", "text"}, "", {"text"}},                       // the line goes, no link
      {{"url:http://a.example/", "text"}, "", {"url:http://a.example/", "text"}},
      {{"Url:http://a.example/"}, "", {"Url:http://a.example/"}},
      {{"URL", "text"}, "", {"URL", "text"}},                 // three characters only
      {{"text", "URL:http://a.example/"}, "", {"text", "URL:http://a.example/"}},
      {{"URL:" + long600}, std::string(511, 'a'), {}},
      {{"URL:" + straddling}, std::string(510, 'b'), {}},
      {{}, "", {}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.lines.empty() ? std::string("(empty)") : test.lines[0].substr(0, 30));
    TStringList lines;
    for (const std::string& line : test.lines) lines.Add(line);
    EXPECT_EQ(TakeLinkLine(lines), test.link);
    EXPECT_EQ(LinesOf(lines), test.shown);
  }
}

// Links go through ShellExecuteA to the real routing with a recording desktop opener: nothing
// but http, https, ftp and mailto reaches it, and a refusal shows the browser error.
TEST(LinkOpenTest, AllowedAddressesReachTheOpenerOthersShowTheBrowserError) {
  struct Case {
    const char* address;
    bool opened;
  };
  const Case cases[] = {
      {"http://news.example/a?b=1", true},
      {"https://news.example/", true},
      {"mailto:desk@news.example", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"calc.exe", false},
      {"", false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.address);
    std::vector<std::string> opened;
    ScopedDesktopOpener opener([&](const std::string& target) {
      opened.push_back(target);
      return true;
    });
    ScopedScriptedMessageBoxes boxes;
    EXPECT_EQ(OpenLinkAddress(nullptr, test.address), test.opened);
    if (test.opened) {
      EXPECT_EQ(opened, std::vector<std::string>{test.address});
      EXPECT_EQ(boxes->Count(), 0u);
    } else {
      EXPECT_TRUE(opened.empty());
      ASSERT_EQ(boxes->Count(), 1u);
      const auto box = boxes->Shown()[0];
      EXPECT_EQ(box.text, "无法启动浏览器。  ");
      EXPECT_EQ(box.caption, "错误");
      EXPECT_EQ(box.icon, static_cast<UINT>(MB_ICONERROR));
      EXPECT_TRUE(box.topMost);
    }
  }
  // An opener that cannot start is a failure too.
  ScopedDesktopOpener failing([](const std::string&) { return false; });
  ScopedScriptedMessageBoxes boxes;
  EXPECT_FALSE(OpenLinkAddress(nullptr, "http://news.example/"));
  EXPECT_EQ(boxes->Count(), 1u);
}

class MessageWindowsTest : public testing::Test {
 protected:
  void SetUp() override { zuvo::platform::profile::ClearCache(); }
  void TearDown() override {
    DestroySystemMessageWindow();
    DestroyOnlineNotice();
    zuvo::platform::profile::ClearCache();
  }
  void WriteBin(const char* name, const std::string& bytes) {
    WriteBytes(install.bin() / name, bytes);
    zuvo::platform::profile::ClearCache();
  }
  TempInstall install;
  ScopedRecordingShell shell;
  ScopedScriptedMessageBoxes boxes;
};

TEST_F(MessageWindowsTest, SystemMessageTakesItsLinkLineAndViewsItThroughTheOpener) {
  WriteBin("sysmsg.txt", "URL:https://news.example/today\r\n{\\rtf1 \\b bold}\r\n<b>x</b>\r\n");
  TSysMsgDlg* dialog = ShowSystemMessageWindow(nullptr, 'a');
  ASSERT_EQ(dialog, SysMsgDlg);
  EXPECT_EQ(dialog->Caption(), "系统消息");
  EXPECT_EQ(dialog->Link(), "https://news.example/today");
  // Shown as typed: the rich-text and markup of an untrusted file are plain text.
  EXPECT_EQ(LinesOf(*dialog->RichEdit1->Lines()),
            (std::vector<std::string>{"{\\rtf1 \\b bold}", "<b>x</b>"}));
  EXPECT_TRUE(dialog->Button2->Visible());
  EXPECT_TRUE(dialog->Button1->Cancel());
  dialog->Button2->Click();
  const auto requests = shell->Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].operation, "open");
  EXPECT_EQ(requests[0].file, "iexplore.exe");
  EXPECT_EQ(requests[0].parameters, "https://news.example/today");
  EXPECT_EQ(requests[0].showCommand, SW_SHOWNORMAL);

  // A second creation replaces the first; a bare "URL:" line gives no 查看 and is not shown.
  WriteBin("sysmsg.txt", "URL:\r\nplain\r\n");
  TSysMsgDlg* second = ShowSystemMessageWindow(nullptr, 'a');
  EXPECT_EQ(SysMsgDlg, second);
  EXPECT_EQ(second->Link(), "");
  EXPECT_FALSE(second->Button2->Visible());
  EXPECT_EQ(LinesOf(*second->RichEdit1->Lines()), std::vector<std::string>{"plain"});
  second->Button1->Click();
  EXPECT_FALSE(second->Visible());
}

TEST_F(MessageWindowsTest, AMissingFileLeavesTheViewersEmptyAndSilent) {
  TSysMsgDlg* dialog = ShowSystemMessageWindow(nullptr, 'a');
  EXPECT_EQ(dialog->RichEdit1->Lines()->Count(), 0);
  EXPECT_FALSE(dialog->Button2->Visible());
  TQQMsgDlg* notice = ShowOnlineNotice(nullptr);
  EXPECT_EQ(notice->RichEdit1->Lines()->Count(), 0);
  EXPECT_EQ(notice->Link(), "");
  EXPECT_EQ(boxes->Count(), 0u);
}

TEST_F(MessageWindowsTest, TheNoticeClosesOnlyByItsConfirmButton) {
  WriteBin("notice.txt", "URL:http://not.a.link/\r\n免责条款正文\r\n");
  TSysMsgDlg* dialog = ShowSystemMessageWindow(nullptr, 'c');
  EXPECT_EQ(dialog->Caption(), "免责公告");
  // No link line is looked for in the notice.
  EXPECT_EQ(dialog->Link(), "");
  EXPECT_EQ(dialog->RichEdit1->Lines()->Count(), 2);
  EXPECT_EQ(dialog->Button1->Caption(), "确定");
  EXPECT_FALSE(dialog->Button1->Cancel());
  EXPECT_EQ(dialog->BorderIcons(), 0);
  EXPECT_FALSE(dialog->Button2->Visible());

  // Esc (no cancel button) and the title bar's close both come down to Close(): refused.
  dialog->Close();
  EXPECT_TRUE(dialog->Visible());
  SendMessageA(dialog->Handle(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(dialog->Visible());
  dialog->Button1->Click();
  EXPECT_FALSE(dialog->Visible());
}

// A link notification of the text box, as the rich edit sends it for a mouse message over a link.
LRESULT SendLink(TForm* form, TRichEdit* edit, UINT mouse, LONG from, LONG to) {
  ENLINK link{};
  link.nmhdr.hwndFrom = edit->Handle();
  link.nmhdr.code = EN_LINK;
  link.msg = mouse;
  link.chrg = {from, to};
  return SendMessageA(form->Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&link));
}

TEST_F(MessageWindowsTest, ClickedLinksInTheTextOpenThroughTheOpenerUnlessTooLong) {
  const std::string longLink = "http://x.example/" + std::string(500, 'q');   // 517 characters
  WriteBin("sysmsg.txt", "see http://a.example/p now\r\n" + longLink + "\r\n");
  TSysMsgDlg* dialog = ShowSystemMessageWindow(nullptr, 'a');

  // A mouse move over the link is consumed and does nothing.
  EXPECT_NE(SendLink(dialog, dialog->RichEdit1, WM_MOUSEMOVE, 4, 22), 0);
  EXPECT_TRUE(shell->Requests().empty());

  EXPECT_NE(SendLink(dialog, dialog->RichEdit1, WM_LBUTTONDOWN, 4, 22), 0);
  ASSERT_EQ(shell->Requests().size(), 1u);
  EXPECT_EQ(shell->Requests()[0].file, "iexplore.exe");
  EXPECT_EQ(shell->Requests()[0].parameters, "http://a.example/p");

  const LONG start = 27;   // the second line, after one break
  EXPECT_NE(SendLink(dialog, dialog->RichEdit1, WM_LBUTTONDOWN, start, start + 517), 0);
  EXPECT_EQ(shell->Requests().size(), 1u);
  ASSERT_EQ(boxes->Count(), 1u);
  EXPECT_EQ(boxes->Shown()[0].text, "链接地址太长。  ");
  EXPECT_EQ(boxes->Shown()[0].caption, "错误");
  EXPECT_EQ(boxes->Shown()[0].icon, static_cast<UINT>(MB_ICONWARNING));

  // The opener refusing: the browser error.
  shell->Script({SE_ERR_NOASSOC});
  SendLink(dialog, dialog->RichEdit1, WM_LBUTTONDOWN, 4, 22);
  ASSERT_EQ(boxes->Count(), 2u);
  EXPECT_EQ(boxes->Shown()[1].text, "无法启动浏览器。  ");
}

TEST_F(MessageWindowsTest, OnlineNoticeSitsAtTheMainWindowsBottomRight) {
  auto main = std::unique_ptr<TForm>(NewForm<TForm>(nullptr));
  main->SetBounds(100, 50, 800, 600);
  WriteBin("rtmsg.txt", "URL:http://rt.example/\r\n行情通知\r\n");
  TQQMsgDlg* notice = ShowOnlineNotice(main.get());
  ASSERT_EQ(notice, QQMsgDlg);
  EXPECT_EQ(notice->Caption(), "在线通知");
  EXPECT_EQ(notice->ClientWidth(), TQQMsgDlg::kWidth);
  EXPECT_EQ(notice->ClientHeight(), TQQMsgDlg::kHeight);
  EXPECT_EQ(notice->Left(), main->Left() + main->Width() - notice->Width() - 1);
  EXPECT_EQ(notice->Top(), main->Top() + main->Height() - notice->Height() - 16);
  EXPECT_EQ(notice->Link(), "http://rt.example/");
  EXPECT_EQ(LinesOf(*notice->RichEdit1->Lines()), std::vector<std::string>{"行情通知"});
  DestroyOnlineNotice();
  EXPECT_EQ(QQMsgDlg, nullptr);
}

TEST_F(MessageWindowsTest, OnlineNoticeAreasOfThePicture) {
  struct Case {
    int x, y, area;
  };
  const Case cases[] = {
      {369, 0, 1},   {390, 19, 1},  {368, 0, 0},   {390, 20, 0},    // the close mark
      {329, 258, 1}, {385, 277, 1}, {386, 277, 0}, {329, 278, 0},   // the close button
      {241, 258, 2}, {319, 277, 2}, {240, 258, 0}, {320, 260, 0},   // the view button
      {100, 100, 0},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::to_string(test.x) + "," + std::to_string(test.y));
    EXPECT_EQ(TQQMsgDlg::PictureAreaAt(test.x, test.y), test.area);
  }

  WriteBin("rtmsg.txt", "URL:http://rt.example/\r\n");
  TQQMsgDlg* notice = ShowOnlineNotice(nullptr);
  notice->PictureClick(250, 260);
  ASSERT_EQ(shell->Requests().size(), 1u);
  EXPECT_EQ(shell->Requests()[0].parameters, "http://rt.example/");
  notice->PictureClick(100, 100);
  EXPECT_TRUE(notice->Visible());
  notice->PictureClick(380, 5);
  EXPECT_FALSE(notice->Visible());

  // Without a link the view button does nothing.
  WriteBin("rtmsg.txt", "text\r\n");
  notice = ShowOnlineNotice(nullptr);
  notice->PictureClick(250, 260);
  EXPECT_EQ(shell->Requests().size(), 1u);
  notice->PictureClick(330, 260);
  EXPECT_FALSE(notice->Visible());
}

// The notice's picture drawn once into a memory bitmap (black beforehand), read by pixel.
class DrawnNotice {
 public:
  explicit DrawnNotice(TQQMsgDlg* notice) {
    HDC screen = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen);
    bitmap_ = CreateCompatibleBitmap(screen, TQQMsgDlg::kWidth, TQQMsgDlg::kHeight);
    ReleaseDC(nullptr, screen);
    old_ = SelectObject(dc_, bitmap_);
    notice->DrawPicture(dc_);
  }
  ~DrawnNotice() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  DrawnNotice(const DrawnNotice&) = delete;
  DrawnNotice& operator=(const DrawnNotice&) = delete;
  COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

COLORREF DrawnPixel(TQQMsgDlg* notice, int x, int y) { return DrawnNotice(notice).At(x, y); }

TEST_F(MessageWindowsTest, TheViewButtonIsCoveredOnlyWithoutALink) {
  // A picture of one colour where the view button lies.
  const COLORREF button = RGB(10, 90, 200);
  std::string bmp;
  {
    const int w = TQQMsgDlg::kWidth, h = TQQMsgDlg::kHeight;
    const int stride = (w * 3 + 3) & ~3;
    const int size = 54 + stride * h;
    auto put32 = [&](int v) { for (int i = 0; i < 4; ++i) bmp.push_back(static_cast<char>(v >> (8 * i))); };
    auto put16 = [&](int v) { for (int i = 0; i < 2; ++i) bmp.push_back(static_cast<char>(v >> (8 * i))); };
    bmp += "BM";
    put32(size); put32(0); put32(54);
    put32(40); put32(w); put32(h); put16(1); put16(24); put32(0); put32(stride * h);
    put32(2835); put32(2835); put32(0); put32(0);
    for (int row = 0; row < h; ++row) {
      for (int x = 0; x < w; ++x) {
        bmp.push_back(static_cast<char>(GetBValue(button)));
        bmp.push_back(static_cast<char>(GetGValue(button)));
        bmp.push_back(static_cast<char>(GetRValue(button)));
      }
      for (int pad = w * 3; pad < stride; ++pad) bmp.push_back(0);
    }
  }
  WriteBytes(install.bin() / "images" / "OnlineNotice.bmp", bmp);

  WriteBin("rtmsg.txt", "no link\r\n");
  TQQMsgDlg* notice = ShowOnlineNotice(nullptr);
  EXPECT_EQ(DrawnPixel(notice, 245, 262), TQQMsgDlg::kCoverColor);
  EXPECT_EQ(DrawnPixel(notice, 316, 273), TQQMsgDlg::kCoverColor);
  EXPECT_EQ(DrawnPixel(notice, 317, 274), button);
  EXPECT_EQ(DrawnPixel(notice, 244, 262), button);

  WriteBin("rtmsg.txt", "URL:http://rt.example/\r\n");
  notice = ShowOnlineNotice(nullptr);
  EXPECT_EQ(DrawnPixel(notice, 250, 265), button);
}

TEST_F(MessageWindowsTest, UserInformationOfflineKeepsTheGreyedPresets) {
  TAboutBox box(nullptr);
  box.Fill();
  EXPECT_EQ(box.TitleLabel->Caption(), "柯苏金融投资分析系统");
  EXPECT_EQ(box.ServerValue->Caption(), "未登录");
  EXPECT_EQ(box.UserValue->Caption(), "－");
  EXPECT_EQ(box.ExpiryValue->Caption(), "－");
  EXPECT_FALSE(box.ServerValue->Enabled());
  EXPECT_FALSE(box.UserValue->Enabled());
  EXPECT_FALSE(box.ExpiryValue->Enabled());
  EXPECT_EQ(box.Caption(), "用户信息");
  EXPECT_EQ(box.BorderIcons(), 0);
}

TEST_F(MessageWindowsTest, UserInformationConnectedShowsTheAccountAndTheLongServerAddress) {
  const std::string address63 = "quotes-" + std::string(50, 'd') + ".ex:80";   // 63 characters
  ASSERT_EQ(address63.size(), 63u);
  WriteBytes(install.bin() / "server.ini", "[Server]\r\ndsAddr=" + address63 + "XYZ\r\n");
  WriteBytes(install.cfg() / "USERSETTING.INI",
             "[UserInfo]\r\nname=某某资讯\r\ncompany=某公司\r\ntelephone=010-1234\r\n");
  zuvo::platform::profile::ClearCache();
  TAboutBox box(nullptr);
  box.Connected = true;
  std::snprintf(box.UserName, sizeof box.UserName, "%s", "trader01");
  box.ExpiryDate = 71231;
  box.Fill();
  EXPECT_EQ(box.TitleLabel->Caption(), "某某资讯");
  EXPECT_EQ(box.CompanyLabel->Caption(), "某公司");
  EXPECT_EQ(box.TelephoneLabel->Caption(), "010-1234");
  EXPECT_TRUE(box.ServerValue->Enabled());
  EXPECT_EQ(box.ServerValue->Caption(), address63);
  EXPECT_EQ(box.UserValue->Caption(), "trader01");
  EXPECT_EQ(box.ExpiryValue->Caption(), "2007年12月31日");
}

TEST(AboutBoxTest, ExpiryDatesPrintTwoDigitFields) {
  const std::pair<int, const char*> cases[] = {
      {50101, "2005年01月01日"},
      {251231, "2025年12月31日"},
      {101, "2000年01月01日"},
      {991130, "2099年11月30日"},
  };
  for (const auto& [date, text] : cases) EXPECT_EQ(TAboutBox::FormatExpiry(date), text) << date;
}

TEST_F(MessageWindowsTest, TheUserInformationBoxIsModalUnderTheModalScope) {
  // The box is run modally with the modal-dialog state held, then destroyed.
  bool sawModal = false;
  zuvo::platform::ScopedScriptedModalRunner runner;
  runner->Add("AboutBox", [&](TForm& form) {
    sawModal = ModalDialogOpen() && dynamic_cast<TAboutBox*>(&form) != nullptr;
    form.SetModalResult(mrOk);
  });
  ShowUserInfoBox(nullptr, false, "x", 0);
  EXPECT_TRUE(runner->Failures().empty());
  EXPECT_TRUE(sawModal);
  EXPECT_FALSE(ModalDialogOpen());
}

}  // namespace

namespace {

// The shipped picture: the window's size, and its view button drawn wholly inside the cover,
// so that without a link nothing of it shows where it is clicked.
TEST_F(MessageWindowsTest, TheShippedPictureFitsTheWindowAndItsCover) {
  const auto shipped = testsupport::SourceTop() /
                       "dist/bin/images/OnlineNotice.bmp";
  const std::string bytes = testsupport::ReadBytes(shipped);
  ASSERT_FALSE(bytes.empty());
  WriteBytes(install.bin() / "images" / "OnlineNotice.bmp", bytes);
  TPicture picture;
  ASSERT_TRUE(picture.LoadFromFile(TQQMsgDlg::kPictureFile));
  EXPECT_EQ(picture.Width(), TQQMsgDlg::kWidth);
  EXPECT_EQ(picture.Height(), TQQMsgDlg::kHeight);

  const RECT view = TQQMsgDlg::kViewButton;
  {
    const DrawnNotice noLink(ShowOnlineNotice(nullptr));   // no rtmsg.txt: no link
    for (int y = view.top; y <= view.bottom; ++y) {
      for (int x = view.left; x <= view.right; ++x) {
        ASSERT_EQ(noLink.At(x, y), TQQMsgDlg::kCoverColor) << x << "," << y;
      }
    }
  }
  WriteBin("rtmsg.txt", "URL:http://rt.example/\r\n");
  const DrawnNotice withLink(ShowOnlineNotice(nullptr));
  int drawnWithLink = 0;
  for (int x = view.left; x <= view.right; ++x) {
    if (withLink.At(x, (view.top + view.bottom) / 2) != TQQMsgDlg::kCoverColor) ++drawnWithLink;
  }
  EXPECT_GT(drawnWithLink, 0);
}

}  // namespace
