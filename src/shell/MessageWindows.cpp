#include "shell/MessageWindows.h"

#include "platform/drawing/Gdi.h"
#include "platform/windows/MessageBox.h"
#include "platform/forms/Panel.h"
#include "platform/kernel/Profile.h"
#include "platform/forms/RichEdit.h"
#include "platform/desktop/Shell.h"
#include "platform/text/Text.h"
#include "platform/windows/WinUser.h"
#include "shell/ModalDialog.h"
#include "widgets/Xpbutton.h"

#include <cstdio>
#include <cstring>

using zuvo::widgets::TXPButton;

TSysMsgDlg* SysMsgDlg = nullptr;
TQQMsgDlg* QQMsgDlg = nullptr;

namespace {

constexpr const char* kSystemMessageFile = ".\\sysmsg.txt";
constexpr const char* kNoticeFile = ".\\notice.txt";
constexpr const char* kOnlineNoticeFile = ".\\rtmsg.txt";
constexpr const char* kUserSettingFile = "..\\CFG\\USERSETTING.INI";
constexpr const char* kServerFile = ".\\server.ini";

// Link detection on, and link notifications to the parent (the form's WndProc).
void EnableLinks(TRichEdit* edit) {
  HWND window = edit->Handle();
  SendMessageA(window, EM_AUTOURLDETECT, AURL_ENABLEURL, 0);
  const LRESULT mask = SendMessageA(window, EM_GETEVENTMASK, 0, 0);
  SendMessageA(window, EM_SETEVENTMASK, 0, static_cast<LPARAM>(mask) | ENM_LINK);
}

// Loads a text file as plain text and takes its link line off when asked. A file that cannot
// be read leaves the box empty.
std::string LoadInto(TRichEdit* edit, const char* path, bool withLinkLine) {
  if (!edit->LoadFromFile(path)) {
    edit->Clear();
    return {};
  }
  return withLinkLine ? TakeLinkLine(*edit->Lines()) : std::string();
}

TXPButton* MakeButton(TForm* form, const char* name, const char* caption, int left, int top) {
  return PlaceCaptioned<TXPButton>(form, name, caption, left, top, 75, 25);
}

TLabel* MakeLabel(TForm* form, const char* name, const char* caption, int left, int top) {
  auto* label = new TLabel(form);
  label->SetName(name);
  label->SetParent(form);
  label->SetLeft(left);
  label->SetTop(top);
  label->SetCaption(caption);
  return label;
}

std::string ReadMessageProfile(const char* file, const char* section, const char* key, const char* fallback,
                        std::size_t maxChars) {
  return zuvo::platform::profile::ReadText(section, key, fallback, file, std::min<std::size_t>(maxChars, 511));
}

}  // namespace

// ---- The link line -------------------------------------------------------------------------------

bool IsLinkLine(const std::string& line) {
  return line.size() > 3 && line[0] == 'U' && line[1] == 'R' && line[2] == 'L' && line[3] == ':';
}

std::string LinkAddressOf(const std::string& line) {
  if (!IsLinkLine(line)) return {};
  std::string_view rest(line);
  rest.remove_prefix(4);
  return std::string(rest.substr(0, zuvo::platform::gbk::CutLength(rest, kMaxLinkAddress)));
}

std::string TakeLinkLine(TStrings& lines) {
  if (lines.Count() == 0) return {};
  const std::string first = lines.Get(0);
  if (!IsLinkLine(first)) return {};
  lines.Delete(0);
  return LinkAddressOf(first);
}

bool OpenLinkAddress(HWND owner, const std::string& address) {
  // The opener refuses every scheme but http, https, ftp and mailto; the address is never part
  // of a command line.
  // A browser that starts and then cannot open the address says so as well.
  auto refused = [owner] { MessageBoxA(owner, "无法启动浏览器。  ", "错误", MB_OK | MB_ICONERROR | MB_TOPMOST); };
  const auto result = reinterpret_cast<INT_PTR>(zuvo::platform::ShellExecuteReportingA(
      owner, "open", "iexplore.exe", address.c_str(), nullptr, SW_SHOWNORMAL, refused));
  if (result > 32) return true;
  refused();
  return false;
}

LRESULT HandleLinkNotify(HWND owner, TRichEdit* edit, LPARAM notify) {
  if (notify == 0 || edit == nullptr || !edit->HandleAllocated()) return 0;
  const auto* header = reinterpret_cast<const NMHDR*>(notify);
  if (header->code != EN_LINK || header->hwndFrom != edit->Handle()) return 0;
  const auto* link = reinterpret_cast<const ENLINK*>(notify);
  if (link->msg != WM_LBUTTONDOWN) return 1;
  const long length = static_cast<long>(link->chrg.cpMax) - link->chrg.cpMin;
  if (length > static_cast<long>(kMaxLinkAddress)) {
    MessageBoxA(owner, "链接地址太长。  ", "错误", MB_OK | MB_ICONWARNING | MB_TOPMOST);
    return 1;
  }
  OpenLinkAddress(owner, edit->TextRange(link->chrg.cpMin, link->chrg.cpMax));
  return 1;
}

// ---- TSysMsgDlg ----------------------------------------------------------------------------------

TSysMsgDlg::TSysMsgDlg(TComponent* owner, char kind) : TForm(owner), kind_(kind) {
  SetName("SysMsgDlg");
  SetBorderStyle(bsDialog);
  SetFormStyle(fsStayOnTop);
  SetPosition(poDesktopCenter);
  SetBounds(0, 0, kWidth, kHeight);

  RichEdit1 = new TRichEdit(this);
  RichEdit1->SetName("RichEdit1");
  RichEdit1->SetParent(this);
  RichEdit1->SetBounds(8, 8, ClientWidth() - 16, ClientHeight() - 52);
  RichEdit1->SetReadOnly(true);
  RichEdit1->SetScrollBars(ssVertical);

  const int buttonTop = ClientHeight() - 35;
  Button1 = MakeButton(this, "Button1", "关闭", ClientWidth() - 83, buttonTop);
  Button1->SetDefault(true);
  Button1->SetCancel(true);
  Button1->OnClick = Handler(this, &TSysMsgDlg::Button1Click);
  Button2 = MakeButton(this, "Button2", "查看", ClientWidth() - 166, buttonTop);
  Button2->SetVisible(false);
  Button2->OnClick = Handler(this, &TSysMsgDlg::Button2Click);
  OnCloseQuery = Handler(this, &TSysMsgDlg::FormCloseQuery);

  EnableLinks(RichEdit1);
  link_.clear();
  LoadText();
}

TSysMsgDlg::~TSysMsgDlg() {
  if (SysMsgDlg == this) SysMsgDlg = nullptr;
}

void TSysMsgDlg::LoadText() {
  if (kind_ == 'c') {
    LoadInto(RichEdit1, kNoticeFile, false);
    // The notice must be confirmed: no title-bar buttons, no Esc, only 确定 closes it.
    SetBorderIcons(0);
    Button1->SetCaption("确定");
    Button1->SetCancel(false);
    return;
  }
  link_ = LoadInto(RichEdit1, kSystemMessageFile, true);
  Button2->SetVisible(!link_.empty());
}

void TSysMsgDlg::Button1Click(TObject*) {
  closing_ = true;
  Close();
  closing_ = false;
}

void TSysMsgDlg::Button2Click(TObject*) {
  if (!link_.empty()) OpenLinkAddress(Handle(), link_);
}

void TSysMsgDlg::FormCloseQuery(TObject*, bool& canClose) { canClose = kind_ != 'c' || closing_; }

void TSysMsgDlg::WndProc(TMessage& message) {
  if (message.Msg == WM_NOTIFY) {
    if (LRESULT handled = HandleLinkNotify(Handle(), RichEdit1, message.LParam)) {
      message.Result = handled;
      return;
    }
  }
  TForm::WndProc(message);
}

TSysMsgDlg* ShowSystemMessageWindow(TWinControl* owner, char kind, PopUp how) {
  DestroySystemMessageWindow();
  SysMsgDlg = new TSysMsgDlg(owner, kind);
  SysMsgDlg->SetCaption(kind == 'c' ? "免责公告" : "系统消息");
  if (how == PopUp::kOnItsOwn) {
    ShowPopUpWindow(SysMsgDlg);
  } else {
    SysMsgDlg->Show();
  }
  return SysMsgDlg;
}

void DestroySystemMessageWindow() {
  TSysMsgDlg* dialog = SysMsgDlg;
  SysMsgDlg = nullptr;
  delete dialog;
}

// ---- TQQMsgDlg -----------------------------------------------------------------------------------

TQQMsgDlg::TQQMsgDlg(TComponent* owner, TWinControl* mainWindow)
    : TForm(owner), mainWindow_(mainWindow) {
  SetName("QQMsgDlg");
  SetBorderStyle(bsNone);
  SetFormStyle(fsStayOnTop);
  SetClientWidth(kWidth);
  SetClientHeight(kHeight);
  if (mainWindow_ == nullptr) mainWindow_ = dynamic_cast<TWinControl*>(owner);

  picture_.LoadFromFile(kPictureFile);
  Image1 = new TPaintBox(this);
  Image1->SetName("Image1");
  Image1->SetParent(this);
  Image1->SetBounds(0, 0, kWidth, kHeight);
  Image1->OnPaint = Handler(this, &TQQMsgDlg::PicturePaint);
  Image1->OnMouseDown = [this](TObject*, TMouseButton button, TShiftState, int x, int y) {
    if (button == mbLeft) PictureClick(x, y);
  };

  RichEdit1 = new TRichEdit(this);
  RichEdit1->SetName("RichEdit1");
  RichEdit1->SetParent(this);
  RichEdit1->SetBorderStyle(bsNone);
  RichEdit1->SetBounds(7, 30, 377, 226);
  RichEdit1->SetReadOnly(true);
  RichEdit1->SetScrollBars(ssVertical);

  EnableLinks(RichEdit1);
  link_ = LoadInto(RichEdit1, kOnlineNoticeFile, true);
}

TQQMsgDlg::~TQQMsgDlg() {
  if (QQMsgDlg == this) QQMsgDlg = nullptr;
}

void TQQMsgDlg::CreateWnd() {
  TForm::CreateWnd();
  PlaceAtMainWindow();
}

bool TQQMsgDlg::DialogKey(WORD key, TShiftState shift) {
  if (key == VK_ESCAPE) {
    Close();
    return true;
  }
  return TForm::DialogKey(key, shift);
}

void TQQMsgDlg::PlaceAtMainWindow() {
  if (mainWindow_ == nullptr) return;
  const int x = mainWindow_->Left() + mainWindow_->Width() - Width() - 1;
  const int y = mainWindow_->Top() + mainWindow_->Height() - Height() - 16;
  // Only moved: the size, the z-order and the activation stay; the creator shows it.
  SetBounds(x, y, Width(), Height());
}

int TQQMsgDlg::PictureAreaAt(int x, int y) {
  auto in = [x, y](const RECT& r) { return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom; };
  if (in(kCloseMark) || in(kCloseButton)) return 1;
  if (in(kViewButton)) return 2;
  return 0;
}

void TQQMsgDlg::PictureClick(int x, int y) {
  switch (PictureAreaAt(x, y)) {
    case 1:
      Close();
      break;
    case 2:
      if (!link_.empty()) OpenLinkAddress(Handle(), link_);
      break;
    default:
      break;
  }
}

void TQQMsgDlg::DrawPicture(HDC dc) {
  RECT all{0, 0, kWidth, kHeight};
  if (picture_.Empty()) {
    HBRUSH brush = CreateSolidBrush(kCoverColor);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
  } else {
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, picture_.Bitmap());
    BitBlt(dc, 0, 0, kWidth, kHeight, source, 0, 0, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
  }
  if (link_.empty()) {
    // Without a link the view button of the picture is covered.
    HBRUSH brush = CreateSolidBrush(kCoverColor);
    FillRect(dc, &kViewCover, brush);
    DeleteObject(brush);
  }
}

void TQQMsgDlg::PicturePaint(TObject*) { DrawPicture(Image1->Canvas()->Handle()); }

void TQQMsgDlg::WndProc(TMessage& message) {
  if (message.Msg == WM_NOTIFY) {
    if (LRESULT handled = HandleLinkNotify(Handle(), RichEdit1, message.LParam)) {
      message.Result = handled;
      return;
    }
  }
  TForm::WndProc(message);
}

TQQMsgDlg* ShowOnlineNotice(TWinControl* mainWindow) {
  DestroyOnlineNotice();
  QQMsgDlg = new TQQMsgDlg(mainWindow, mainWindow);
  QQMsgDlg->SetCaption("在线通知");
  ShowPopUpWindow(QQMsgDlg);
  return QQMsgDlg;
}

void DestroyOnlineNotice() {
  TQQMsgDlg* notice = QQMsgDlg;
  QQMsgDlg = nullptr;
  delete notice;
}

// ---- TAboutBox -----------------------------------------------------------------------------------

TAboutBox::TAboutBox(TComponent* owner) : TForm(owner) {
  SetName("AboutBox");
  SetCaption("用户信息");
  SetBorderStyle(bsDialog);
  SetBorderIcons(0);
  SetPosition(poDesktopCenter);
  SetBounds(0, 0, kWidth, kHeight);

  TitleLabel = MakeLabel(this, "TitleLabel", "", 16, 12);
  TitleLabel->Font()->SetSize(12);
  TitleLabel->Font()->SetStyle(fsBold);
  TitleLabel->SetVisible(false);
  CompanyLabel = MakeLabel(this, "CompanyLabel", "", 16, 34);
  CompanyLabel->SetTransparent(true);
  TelephoneLabel = MakeLabel(this, "TelephoneLabel", "", 180, 34);
  TelephoneLabel->SetTransparent(true);

  Label1 = MakeLabel(this, "Label1", "登录至:", 24, 64);
  Label2 = MakeLabel(this, "Label2", "用户名:", 24, 86);
  Label3 = MakeLabel(this, "Label3", "到期日:", 24, 108);
  ServerValue = MakeLabel(this, "ServerValue", "未登录", 84, 64);
  UserValue = MakeLabel(this, "UserValue", "－", 84, 86);
  ExpiryValue = MakeLabel(this, "ExpiryValue", "－", 84, 108);
  for (TLabel* value : {ServerValue, UserValue, ExpiryValue}) value->SetEnabled(false);

  Button1 = MakeButton(this, "Button1", "确定", ClientWidth() - 87, ClientHeight() - 33);
  Button1->SetDefault(true);
  Button1->SetCancel(true);
  Button1->SetModalResult(mrOk);
  OnPaint = Handler(this, &TAboutBox::FormPaint);
}

TAboutBox::~TAboutBox() = default;

std::string TAboutBox::FormatExpiry(int date) {
  char text[64];
  std::snprintf(text, sizeof text, "20%02d年%02d月%02d日", date / 10000, date / 100 % 100, date % 100);
  return text;
}

void TAboutBox::Fill() {
  TitleLabel->SetCaption(ReadMessageProfile(kUserSettingFile, "UserInfo", "name", "柯苏金融投资分析系统", 511));
  CompanyLabel->SetCaption(ReadMessageProfile(kUserSettingFile, "UserInfo", "company", "", 511));
  TelephoneLabel->SetCaption(ReadMessageProfile(kUserSettingFile, "UserInfo", "telephone", "", 511));
  if (!Connected) return;
  for (TLabel* value : {ServerValue, UserValue, ExpiryValue}) value->SetEnabled(true);
  UserValue->SetCaption(std::string(UserName, strnlen(UserName, sizeof UserName)));
  ExpiryValue->SetCaption(FormatExpiry(ExpiryDate));
  // A one-stage login stores an address of up to 63 characters.
  ServerValue->SetCaption(ReadMessageProfile(kServerFile, "Server", "dsAddr", "", kMaxServerAddress));
}

void TAboutBox::FormPaint(TObject*) {
  TCanvas* canvas = Canvas();
  const int width = ClientWidth();
  canvas->Brush()->SetColor(clWhite);
  canvas->FillRect(RECT{0, 0, width, 54});
  canvas->Pen()->SetColor(static_cast<TColor>(kHeaderLine));
  canvas->MoveTo(0, 52);
  canvas->LineTo(width, 52);
  const std::string title = TitleLabel->Caption();
  if (title.empty()) return;
  canvas->Font()->Assign(*TitleLabel->Font());
  SetBkMode(canvas->Handle(), TRANSPARENT);
  canvas->TextOut(TitleLabel->Left(), TitleLabel->Top(), title);
}

void ShowUserInfoBox(TWinControl* owner, bool connected, const char* userName, int expiryDate) {
  auto* box = new TAboutBox(owner);
  box->Connected = connected;
  if (userName != nullptr) {
    std::strncpy(box->UserName, userName, sizeof box->UserName - 1);
  }
  box->ExpiryDate = expiryDate;
  box->Fill();
  {
    ModalDialogScope modal;
    box->ShowModal();
  }
  delete box;
}
