// The three small windows that show texts the server or the installation provides:
// - TSysMsgDlg: the text viewer for the system message (".\sysmsg.txt", kind 'a') and the
//   installation notice (".\notice.txt", kind 'c');
// - TQQMsgDlg: the online notice "在线通知", a picture-framed window at the bottom right of the
//   main window with the real-time message ".\rtmsg.txt";
// - TAboutBox: the user information box "用户信息" (user name, expiry date, data server).
// The text files are untrusted: they are loaded as plain text only, and the address of their
// link line, like any link clicked in the text, goes to the shell opener, which opens only
// http, https, ftp and mailto addresses. None of the windows changes a setting. UI thread only;
// all text is GBK.
#pragma once

#include "platform/forms/Form.h"
#include "platform/forms/Panel.h"

#include <cstddef>
#include <string>

class TRichEdit;
class TLabel;
class TStrings;
namespace zuvo::widgets {
class TXPButton;
}

// ---- The link line -------------------------------------------------------------------------------

// A link address holds at most this many bytes (a 512-byte buffer with its terminating zero).
constexpr std::size_t kMaxLinkAddress = 511;

// When the first line of `lines` starts with the four characters "URL:" (upper case) and is
// longer than three characters, removes that line and returns the rest of it, cut to at most
// 511 bytes on a character boundary; otherwise leaves the lines alone and returns "".
std::string TakeLinkLine(TStrings& lines);
// The same rule on a first line as text (for the file's first line before it is shown).
bool IsLinkLine(const std::string& line);
std::string LinkAddressOf(const std::string& line);

// Opens `address` with the browser through the shell opener ("iexplore.exe", verb "open").
// False, after the topmost error box "无法启动浏览器。  " (caption "错误") owned by `owner`, when
// the opener refused the address or could not be started.
bool OpenLinkAddress(HWND owner, const std::string& address);

// Handles a WM_NOTIFY EN_LINK from `edit` for the window `owner`: a left-button press on a
// link longer than 511 characters shows "链接地址太长。  " (caption "错误", warning), otherwise
// opens the link's text as OpenLinkAddress does. Every link notification is consumed (returns
// 1); a message that is no EN_LINK of `edit` returns 0.
LRESULT HandleLinkNotify(HWND owner, TRichEdit* edit, LPARAM notify);

// ---- TSysMsgDlg ----------------------------------------------------------------------------------

class TSysMsgDlg : public TForm {
 public:
  static constexpr int kWidth = 512;
  static constexpr int kHeight = 356;

  // kind 'a': the system message from ".\sysmsg.txt" (with its link line and 查看 when there is
  // a link); kind 'c': the notice from ".\notice.txt", closable only by its 确定 button.
  TSysMsgDlg(TComponent* owner, char kind);
  ~TSysMsgDlg() override;
  const char* ClassName() const override { return "TSysMsgDlg"; }
  void WndProc(TMessage& message) override;

  char Kind() const { return kind_; }
  const std::string& Link() const { return link_; }

  void Button1Click(TObject* sender);   // 关闭 / 确定
  void Button2Click(TObject* sender);   // 查看
  void FormCloseQuery(TObject* sender, bool& canClose);

  TRichEdit* RichEdit1 = nullptr;                 // read-only, vertical scroll bar, link detection
  zuvo::widgets::TXPButton* Button1 = nullptr;   // "关闭" (default, cancel); kind 'c': "确定"
  zuvo::widgets::TXPButton* Button2 = nullptr;   // "查看" (hidden unless there is a link)

 private:
  void LoadText();
  char kind_ = 'a';
  std::string link_;
  bool closing_ = false;   // kind 'c': set by 确定 so that only it closes the window
};

// The one text viewer of the process (null when there is none).
extern TSysMsgDlg* SysMsgDlg;

// How a window comes up: by the trader's command (shown and activated) or on its own (on top
// without the keyboard, ShowPopUpWindow).
enum class PopUp { kByCommand, kOnItsOwn };

// The creators of the menus 系统消息(&S) (kind 'a', also on the arrival of a system message) and
// 免责条款(&N) (kind 'c'): the existing viewer is destroyed, a new one made with the caption
// "系统消息" or "免责公告", shown without a modal loop and brought to the front. The viewer.
TSysMsgDlg* ShowSystemMessageWindow(TWinControl* owner, char kind, PopUp how = PopUp::kByCommand);
// Destroys the viewer when there is one (the main window's close).
void DestroySystemMessageWindow();

// ---- TQQMsgDlg -----------------------------------------------------------------------------------

class TQQMsgDlg : public TForm {
 public:
  static constexpr int kWidth = 391;
  static constexpr int kHeight = 282;
  // The picture's areas, client coordinates, both ends included.
  static constexpr RECT kCloseMark{369, 0, 390, 19};
  static constexpr RECT kCloseButton{329, 258, 385, 277};
  static constexpr RECT kViewButton{241, 258, 319, 277};
  // Without a link, this rectangle (right and bottom excluded) is filled with kCoverColor.
  static constexpr RECT kViewCover{245, 262, 317, 274};
  static constexpr COLORREF kCoverColor = 16315367;
  // The picture's file, Windows form, relative to the program's folder.
  static constexpr const char* kPictureFile = ".\\images\\OnlineNotice.bmp";

  // Reads ".\rtmsg.txt" and its link line; the window is placed at the bottom right of
  // `mainWindow` when it is made (the owner when null).
  explicit TQQMsgDlg(TComponent* owner, TWinControl* mainWindow = nullptr);
  ~TQQMsgDlg() override;
  const char* ClassName() const override { return "TQQMsgDlg"; }
  void WndProc(TMessage& message) override;

  const std::string& Link() const { return link_; }
  // What a click at client (x, y) does: 0 nothing, 1 close, 2 open the link.
  static int PictureAreaAt(int x, int y);
  // A left-button click at client (x, y) on the picture.
  void PictureClick(int x, int y);
  void PicturePaint(TObject* sender);

  // Draws the background picture (the cover over its view button when there is no link).
  void DrawPicture(HDC dc);

  TPaintBox* Image1 = nullptr;      // the background picture, the whole client area
  TRichEdit* RichEdit1 = nullptr;   // 377 x 226 at (7, 30), read-only, link detection

 protected:
  void CreateWnd() override;
  // Esc closes it, as its close mark does: it has no button to be its cancel button.
  bool DialogKey(WORD key, TShiftState shift) override;

 private:
  void PlaceAtMainWindow();
  TWinControl* mainWindow_ = nullptr;
  TPicture picture_;
  std::string link_;
};

// The one online notice of the process (null when there is none).
extern TQQMsgDlg* QQMsgDlg;

// The existing online notice destroyed, a new one made with the caption "在线通知", shown and
// brought to the front (TMFrame::ShowOnlineNoticeWindow). The notice.
TQQMsgDlg* ShowOnlineNotice(TWinControl* mainWindow);
void DestroyOnlineNotice();

// ---- TAboutBox -----------------------------------------------------------------------------------

class TAboutBox : public TForm {
 public:
  static constexpr int kWidth = 325;
  static constexpr int kHeight = 184;
  static constexpr int kUserNameBytes = 32;
  static constexpr int kMaxServerAddress = 63;   // [Server] dsAddr of ".\server.ini"
  static constexpr COLORREF kHeaderLine = 10070188;

  explicit TAboutBox(TComponent* owner);
  ~TAboutBox() override;
  const char* ClassName() const override { return "TAboutBox"; }

  // Set by the creator before Fill.
  bool Connected = false;
  int ExpiryDate = 0;                 // yy * 10000 + mm * 100 + dd, yy the year since 2000
  char UserName[kUserNameBytes] = {};

  // The title, company and telephone from [UserInfo] of "..\CFG\USERSETTING.INI"; when
  // connected the values enabled: the user name, the expiry date, the data server.
  void Fill();
  // "20%02d年%02d月%02d日" of a yymmdd number.
  static std::string FormatExpiry(int date);
  void FormPaint(TObject* sender);

  TLabel* TitleLabel = nullptr;     // hidden: its text is drawn smoothly in the white header
  TLabel* CompanyLabel = nullptr;
  TLabel* TelephoneLabel = nullptr;
  TLabel* Label1 = nullptr;         // "登录至:"
  TLabel* Label2 = nullptr;         // "用户名:"
  TLabel* Label3 = nullptr;         // "到期日:"
  TLabel* ServerValue = nullptr;    // "未登录", disabled until filled connected
  TLabel* UserValue = nullptr;      // "－"
  TLabel* ExpiryValue = nullptr;    // "－"
  zuvo::widgets::TXPButton* Button1 = nullptr;   // "确定" (default, cancel)
};

// 用户信息(&U): the box made, filled (connected, `userName` up to 32 bytes, the expiry date),
// shown modally under a ModalDialogScope and destroyed.
void ShowUserInfoBox(TWinControl* owner, bool connected, const char* userName, int expiryDate);
