#include "net/ClientRight.h"

#include "data/DataIO.h"
#include "data/MarketData.h"
#include "data/Messages.h"
#include "data/UtilData.h"
#include "net/AddServer.h"
#include "net/RequestFrames.h"
#include "platform/drawing/Gdi.h"
#include "platform/forms/Button.h"
#include "platform/forms/Edit.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/Kernel.h"
#include "platform/kernel/Paths.h"
#include "platform/desktop/Library.h"
#include "platform/forms/ListBox.h"
#include "platform/windows/Message.h"
#include "platform/forms/Panel.h"
#include "platform/kernel/Profile.h"
#include "platform/windows/WinUser.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

using namespace zuvo::net;

namespace {

constexpr char kLogoFile[] = ".\\logo.bmp";
constexpr UINT kProgressInterval = 100;
constexpr int kCredentialChars = 31;
constexpr UINT kErrorBox = MB_OK | MB_ICONERROR | MB_TOPMOST;
constexpr UINT kInfoBox = MB_OK | MB_ICONINFORMATION | MB_TOPMOST;

constexpr char kCaption[] = "连接至服务器";
constexpr char kConfigOpen[] = "配置>>";
constexpr char kConfigClose[] = "配置<<";
constexpr char kCredentialHint[] = "请输入行情用户名及密码（不是交易客户号和交易密码）";
constexpr char kNoServerText[] = "请先添加并选择服务器。  ";
constexpr char kAllFailedText[] = "无法连接服务器，请检查网络。  ";
constexpr char kDeleteText[] = "删除选中的服务器？  ";

// The wait for a local quote server that is still starting: how often it is tried, the setting
// the launcher gives the terminal (the seconds the server may take), and its ceiling.
constexpr UINT kLocalWaitInterval = 250;
constexpr char kLocalWaitSetting[] = "ZUVO_LOCAL_SERVER_WAIT";
constexpr long kMaxLocalWaitSeconds = 3600;
constexpr char kLocalWaitText[] = "正在等待本地行情服务器…";
// The file the launcher writes when the server it started ended before it accepted.
constexpr char kLocalExitSetting[] = "ZUVO_LOCAL_SERVER_EXIT";
constexpr DWORD kLocalExitReadBytes = 1024;

// The seconds a local server started with the terminal may take to accept; 0 when the launcher
// started none (or gave no usable number).
DWORD LocalServerWaitSeconds() {
  char value[16] = {};
  const DWORD length = GetEnvironmentVariableA(kLocalWaitSetting, value, sizeof value);
  if (length == 0 || length >= sizeof value) return 0;
  char* end = nullptr;
  const long seconds = std::strtol(value, &end, 10);
  if (end == value || *end != '\0' || seconds <= 0) return 0;
  return static_cast<DWORD>(std::min(seconds, kMaxLocalWaitSeconds));
}

// The launcher's note that the local server ended, when it has written one.
std::optional<LocalServerExit> LocalServerEnded() {
  char path[kLocalExitReadBytes] = {};
  const DWORD length = GetEnvironmentVariableA(kLocalExitSetting, path, sizeof path);
  if (length == 0 || length >= sizeof path || path[0] != '/') return std::nullopt;
  const std::string file = zuvo::platform::paths::ToWindows(path);
  HANDLE handle = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes(kLocalExitReadBytes, '\0');
  DWORD read = 0;
  const BOOL ok = ReadFile(handle, bytes.data(), kLocalExitReadBytes, &read, nullptr);
  CloseHandle(handle);
  if (!ok) return std::nullopt;
  bytes.resize(read);
  return ReadLocalServerExit(bytes);
}

// True for an address of this machine: 127.x.x.x or "localhost" in any case.
bool OnThisMachine(const char* address) {
  if (std::strncmp(address, "127.", 4) == 0) return true;
  static constexpr char kLocalHost[] = "localhost";
  for (std::size_t i = 0; i < sizeof kLocalHost; ++i) {
    if (std::tolower(static_cast<unsigned char>(address[i])) != kLocalHost[i]) return false;
  }
  return true;
}

std::string UserSettingIni() { return UserFilePath("SETTING.INI"); }

// The progress strip's picture: a blue bar, pale where it trails and deep at its leading (right)
// edge, rounded by lighter top and bottom rows, so that the part slid into view shows how far the
// login has come.
HBITMAP ProgressStripPicture(int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  constexpr int kPale[3] = {0xC8, 0xDC, 0xF8};
  constexpr int kDeep[3] = {0x1E, 0x5A, 0xC8};
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    // The top and bottom rows go halfway to white.
    const bool rim = height > 2 && (y == 0 || y == height - 1);
    for (int x = 0; x < width; ++x) {
      std::uint32_t rgb = 0;
      for (int c = 0; c < 3; ++c) {
        int value = kPale[c] + (kDeep[c] - kPale[c]) * x / std::max(1, width - 1);
        if (rim) value = (value + 0xFF) / 2;
        rgb = rgb << 8 | static_cast<std::uint32_t>(value);
      }
      pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] = rgb;
    }
  }
  return CreateBitmap(width, height, 1, 32, pixels.data());
}

}  // namespace

namespace zuvo::net {

LocalServerExit ReadLocalServerExit(std::string_view bytes) {
  LocalServerExit note;
  std::string* field = &note.reason;
  for (const char c : bytes) {
    if (c == '\n') {
      if (field == &note.log) break;
      field = &note.log;
      continue;
    }
    // The launcher writes what the server printed and a path: shown as printable ASCII, the
    // rest marked, so that no byte of another encoding or control character reaches the box.
    if (field->size() < kLocalServerExitFieldBytes) field->push_back(c >= 0x20 && c < 0x7F ? c : '?');
  }
  return note;
}

}  // namespace zuvo::net

TClientRight::TClientRight(TComponent* owner, bool reconnecting, ILoginHost* host)
    : TForm(owner), host_(host), reconnecting_(reconnecting) {
  SetName("ClientRight");
  SetCaption(kCaption);
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(420);
  SetClientHeight(300);

  Image1 = PlaceControl<TImage>(this, this, "Image1", 0, 0, 420, 60);
  Label7 = PlaceControl<TLabel>(this, this, "Label7", 12, 64, 396, 17);
  Label7->SetCaption("");
  Panel1 = PlaceControl<TPanel>(this, this, "Panel1", 12, 84, 396, 6);
  Panel1->SetBevelOuter(bvNone);
  Panel1->SetCaption("");
  Panel1->SetVisible(false);
  Image2 = PlaceControl<TImage>(Panel1, this, "Image2", -396, 0, 396, 6);
  Image2->SetStretch(true);
  Image2->Picture()->SetBitmap(ProgressStripPicture(Image2->Width(), Image2->Height()));

  ListBox1 = PlaceControl<TListBox>(this, this, "ListBox1", 12, 96, 180, 150);
  ListBox1->OnClick = [this](TObject* s) { ListBox1Click(s); };

  Label1 = PlaceControl<TLabel>(this, this, "Label1", 204, 100, 60, 17);
  Label1->SetCaption("用户名:");
  Edit1 = PlaceControl<TEdit>(this, this, "Edit1", 268, 96, 140, 21);
  Edit1->SetMaxLength(15);
  Label2 = PlaceControl<TLabel>(this, this, "Label2", 204, 130, 60, 17);
  Label2->SetCaption("密   码:");
  Edit2 = PlaceControl<TEdit>(this, this, "Edit2", 268, 126, 140, 21);
  Edit2->SetMaxLength(11);
  Edit2->SetPasswordChar('*');
  for (TEdit* edit : {Edit1, Edit2}) {
    edit->OnEnter = [this](TObject* s) { CredentialEnter(s); };
    edit->OnExit = [this](TObject* s) { CredentialExit(s); };
    edit->OnKeyPress = [this](TObject* s, char& key) {
      if (key != '\r') return;
      key = 0;
      SelectNext(static_cast<TWinControl*>(s), true, true);
    };
  }
  CheckBox1 = PlaceControl<TCheckBox>(this, this, "CheckBox1", 204, 158, 200, 17);
  CheckBox1->SetCaption("保存用户名及密码");
  CheckBox2 = PlaceControl<TCheckBox>(this, this, "CheckBox2", 204, 180, 200, 17);
  CheckBox2->SetCaption("更新系统数据");

  Button1 = PlaceControl<TButton>(this, this, "Button1", 12, 260, 90, 25);
  Button1->SetCaption("联      机");
  Button1->SetDefault(true);
  Button1->OnClick = [this](TObject* s) { Button1Click(s); };
  Button2 = PlaceControl<TButton>(this, this, "Button2", 112, 260, 90, 25);
  Button2->SetCaption("退      出");
  Button2->SetCancel(true);
  Button2->OnClick = [this](TObject* s) { Button2Click(s); };
  Button3 = PlaceControl<TButton>(this, this, "Button3", 212, 260, 90, 25);
  Button3->SetCaption("脱机浏览");
  Button3->OnClick = [this](TObject* s) { Button3Click(s); };
  Button4 = PlaceControl<TButton>(this, this, "Button4", 318, 260, 90, 25);
  Button4->SetCaption(kConfigOpen);
  Button4->OnClick = [this](TObject* s) { Button4Click(s); };

  // The configuration part, below the buttons: shown when the dialog grows to hold it, hidden
  // while it is collapsed so that no key reaches a control the user cannot see.
  ConfigPanel = PlaceControl<TPanel>(this, this, "ConfigPanel", 0, 300, 420, kConfigHeight);
  ConfigPanel->SetBevelOuter(bvNone);
  ConfigPanel->SetCaption("");
  ConfigPanel->SetVisible(false);
  GroupBox1 = PlaceControl<TGroupBox>(ConfigPanel, this, "GroupBox1", 12, 4, 100, 150);
  GroupBox1->SetCaption("配置服务器");
  Button5 = PlaceControl<TButton>(GroupBox1, this, "Button5", 12, 24, 75, 25);
  Button5->SetCaption("添加");
  Button5->OnClick = [this](TObject* s) { AddClick(s); };
  Button6 = PlaceControl<TButton>(GroupBox1, this, "Button6", 12, 64, 75, 25);
  Button6->SetCaption("修改");
  Button6->OnClick = [this](TObject* s) { EditClick(s); };
  Button7 = PlaceControl<TButton>(GroupBox1, this, "Button7", 12, 104, 75, 25);
  Button7->SetCaption("删除");
  Button7->OnClick = [this](TObject* s) { DeleteClick(s); };
  CheckBox3 = PlaceControl<TCheckBox>(ConfigPanel, this, "CheckBox3", 124, 2, 140, 17);
  CheckBox3->SetCaption("使用代理服务器");
  CheckBox5 = PlaceControl<TCheckBox>(ConfigPanel, this, "CheckBox5", 280, 2, 128, 17);
  CheckBox5->SetCaption("使用绿色通道");
  CheckBox5->SetVisible(false);
  GroupBox2 = PlaceControl<TGroupBox>(ConfigPanel, this, "GroupBox2", 124, 22, 284, 132);
  GroupBox2->SetCaption("");
  RadioButton1 = PlaceControl<TRadioButton>(GroupBox2, this, "RadioButton1", 10, 14, 70, 17);
  RadioButton1->SetCaption("HTTP");
  RadioButton2 = PlaceControl<TRadioButton>(GroupBox2, this, "RadioButton2", 90, 14, 80, 17);
  RadioButton2->SetCaption("SOCKS 5");
  RadioButton3 = PlaceControl<TRadioButton>(GroupBox2, this, "RadioButton3", 180, 14, 80, 17);
  RadioButton3->SetCaption("SOCKS 4");
  Label3 = PlaceControl<TLabel>(GroupBox2, this, "Label3", 10, 40, 40, 17);
  Label3->SetCaption("地址:");
  Edit3 = PlaceControl<TEdit>(GroupBox2, this, "Edit3", 50, 36, 120, 21);
  Edit3->SetMaxLength(15);
  Label4 = PlaceControl<TLabel>(GroupBox2, this, "Label4", 180, 40, 40, 17);
  Label4->SetCaption("端口:");
  Edit4 = PlaceControl<TEdit>(GroupBox2, this, "Edit4", 220, 36, 54, 21);
  Edit4->SetMaxLength(5);
  Edit4->SetText("1080");
  CheckBox4 = PlaceControl<TCheckBox>(GroupBox2, this, "CheckBox4", 10, 64, 160, 17);
  CheckBox4->SetCaption("代理需要身份验证");
  Label5 = PlaceControl<TLabel>(GroupBox2, this, "Label5", 10, 92, 50, 17);
  Label5->SetCaption("用户名:");
  // The connection reads 31 characters of each: more would be cut unseen.
  Edit5 = PlaceControl<TEdit>(GroupBox2, this, "Edit5", 60, 88, 80, 21);
  Edit5->SetMaxLength(kCredentialChars);
  Label6 = PlaceControl<TLabel>(GroupBox2, this, "Label6", 146, 92, 40, 17);
  Label6->SetCaption("密码:");
  Edit6 = PlaceControl<TEdit>(GroupBox2, this, "Edit6", 186, 88, 88, 21);
  Edit6->SetMaxLength(kCredentialChars);
  Edit6->SetPasswordChar('*');

  CheckBox1->OnClick = [this](TObject* s) { SaveCredentialsClick(s); };
  CheckBox2->OnClick = [this](TObject* s) { UpdateDataClick(s); };
  CheckBox3->OnClick = [this](TObject* s) { UseProxyClick(s); };
  CheckBox4->OnClick = [this](TObject* s) { CertUserClick(s); };
  for (TRadioButton* radio : {RadioButton1, RadioButton2, RadioButton3}) {
    radio->OnClick = [this](TObject* s) { ProxyTypeClick(s); };
  }

  Timer1 = new TTimer(this);
  Timer1->SetName("Timer1");
  Timer1->SetEnabled(false);
  Timer1->SetInterval(kProgressInterval);
  Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
  WaitTimer = new TTimer(this);
  WaitTimer->SetName("WaitTimer");
  WaitTimer->SetEnabled(false);
  WaitTimer->SetInterval(kLocalWaitInterval);
  WaitTimer->OnTimer = [this](TObject* s) { WaitTimerTimer(s); };

  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnClose = [this](TObject* s, TCloseAction& action) { FormClose(s, action); };
}

TClientRight::~TClientRight() {
  // Never leave a worker running behind a dialog that is gone.
  StopTry();
  JoinWorker(true);
}

// ---- Creation ----------------------------------------------------------------------------------

void TClientRight::FormCreate(TObject*) {
  if (GetFileAttributesA(kLogoFile) != INVALID_FILE_ATTRIBUTES) Image1->Picture()->LoadFromFile(kLogoFile);

  accountLibrary_ = LoadAccountLibrary();
  if (accountLibrary_ != nullptr) {
    CheckBox1->SetCaption("保存用户名");
    verifyAccount_ = FindVerifyAccount(accountLibrary_);
  }

  servers_.Clear();
  std::memset(userName_, 0, sizeof userName_);
  std::memset(password_, 0, sizeof password_);
  const std::string setting = UserSettingIni();
  {
    // Setting the box raises its click, which would write the value straight back.
    auto keep = CheckBox2->OnClick;
    CheckBox2->OnClick = nullptr;
    CheckBox2->SetChecked(GetPrivateProfileIntA("Parameter", "DownEach", 1, setting.c_str()) == 1);
    CheckBox2->OnClick = keep;
  }

  MigrateUserSettings();
  const UserSettings user = ReadUserSettings(!AccountLibraryPresent());
  CopyField(userName_, sizeof userName_, user.userName);
  CopyField(password_, sizeof password_, user.password);

  servers_ = ReadServerList();
  RefillListBox();

  const ProxySettings proxy = ReadProxySettings();
  CheckBox3->SetChecked(false);
  Edit3->SetText(proxy.address);
  Edit5->SetText(proxy.userName);
  Edit6->SetText(proxy.password);
  Edit4->SetText(std::to_string(proxy.port));
  CheckBox4->SetChecked(proxy.certUser);
  for (TControl* c : std::initializer_list<TControl*>{GroupBox2, RadioButton1, RadioButton2, RadioButton3, Edit3,
                                                      Edit4, CheckBox4, Edit5, Edit6}) {
    c->SetEnabled(false);
  }

  const int count = servers_.Count();
  if (count > 0) Select(ReadLastIndex(count));
  ApplySelectionRule();
  saveCredentials_ = user.savePass;
  CheckBox1->SetChecked(user.savePass);
  Edit1->SetText(saveCredentials_ ? userName_ : "");
  Edit2->SetText(saveCredentials_ && !AccountLibraryPresent() ? password_ : "");

  if (proxy.useProxy != 0 || CheckBox5->Checked()) ShowConfiguration(true);
  if (proxy.useProxy != 0) CheckBox3->SetChecked(true);
  switch (ProxyTypeOfStored(proxy.useProxy)) {
    case kProxySocks5: RadioButton2->SetChecked(true); break;
    case kProxySocks4: RadioButton3->SetChecked(true); break;
    case kProxyHttp: RadioButton1->SetChecked(true); break;
    default: break;
  }
  ApplyProxyRule();

  if (reconnecting_) {
    Button3->SetEnabled(false);
    Button2->SetCaption("取      消");
  }
}

void TClientRight::RefillListBox() {
  ListBox1->Items()->Clear();
  for (int i = 0; i < servers_.Count(); ++i) ListBox1->Items()->Add(servers_[i].name);
}

int TClientRight::SelectedIndex() const {
  const int index = ListBox1->ItemIndex();
  return index >= 0 && index < servers_.Count() ? index : -1;
}

void TClientRight::Select(int index) { ListBox1->SetItemIndex(index); }

// ---- Rules -------------------------------------------------------------------------------------

void TClientRight::ApplySelectionRule() {
  const int index = SelectedIndex();
  if (index >= 0 && servers_[index].HasRelay()) {
    CheckBox5->SetVisible(true);
    CheckBox5->SetChecked(ReadGreenWay());
  } else {
    CheckBox5->SetVisible(false);
    CheckBox5->SetChecked(false);
  }
}

namespace {
ProxyType ChosenType(const TClientRight& d) {
  if (d.RadioButton2->Checked()) return kProxySocks5;
  if (d.RadioButton3->Checked()) return kProxySocks4;
  if (d.RadioButton1->Checked()) return kProxyHttp;
  return kProxyNone;
}
}  // namespace

void TClientRight::ApplyProxyRule() {
  ProxyControls c;
  c.useProxy = CheckBox3->Checked();
  c.type = ChosenType(*this);
  c.certUser = CheckBox4->Checked();
  c = ApplyProxyRules(c);
  for (TControl* control : std::initializer_list<TControl*>{GroupBox2, Edit3, Edit4, RadioButton1, RadioButton2,
                                                            RadioButton3}) {
    control->SetEnabled(c.groupEnabled);
  }
  if (c.type == kProxyHttp && !RadioButton1->Checked()) RadioButton1->SetChecked(true);
  ApplyTypeRule();
}

void TClientRight::ApplyTypeRule() {
  ProxyControls c;
  c.useProxy = CheckBox3->Checked();
  c.type = ChosenType(*this);
  c.certUser = CheckBox4->Checked();
  c = ApplyProxyRules(c);
  if (CheckBox4->Checked() != c.certUser) CheckBox4->SetChecked(c.certUser);
  CheckBox4->SetEnabled(c.certEnabled);
  Edit5->SetEnabled(c.credentialsEnabled);
  Edit6->SetEnabled(c.credentialsEnabled);
}

void TClientRight::ListBox1Click(TObject*) { ApplySelectionRule(); }
void TClientRight::UseProxyClick(TObject*) { ApplyProxyRule(); }
void TClientRight::ProxyTypeClick(TObject*) { ApplyTypeRule(); }

void TClientRight::CertUserClick(TObject*) {
  const bool enabled = CheckBox4->Enabled() && CheckBox4->Checked();
  Edit5->SetEnabled(enabled);
  Edit6->SetEnabled(enabled);
}

void TClientRight::UpdateDataClick(TObject*) {
  WritePrivateProfileStringA("Parameter", "DownEach", CheckBox2->Checked() ? "1" : "0", UserSettingIni().c_str());
}

void TClientRight::SaveCredentialsClick(TObject*) { saveCredentials_ = CheckBox1->Checked(); }

void TClientRight::CredentialEnter(TObject*) {
  if (!AccountLibraryPresent()) SetStatus(kCredentialHint, true);
}

void TClientRight::CredentialExit(TObject*) { SetStatus(""); }

void TClientRight::SetStatus(const char* text, bool blue) {
  Label7->Font()->SetColor(blue ? clBlue : clWindowText);
  Label7->SetCaption(text);
}

void TClientRight::ShowConfiguration(bool show) {
  if (show == configShown_) return;
  configShown_ = show;
  SetClientHeight(ClientHeight() + (show ? kConfigHeight : -kConfigHeight));
  ConfigPanel->SetVisible(show);
  Button4->SetCaption(show ? kConfigClose : kConfigOpen);
}

void TClientRight::Button4Click(TObject*) { ShowConfiguration(!configShown_); }

// ---- The list ----------------------------------------------------------------------------------

void TClientRight::AddClick(TObject*) {
  if (servers_.Full()) return;
  std::unique_ptr<TForm_AddSrv> editor(NewForm<TForm_AddSrv>(this));
  if (editor->ShowModal() != mrOk) return;
  int position = SelectedIndex();
  if (position < 0) position = 0;
  const int inserted = servers_.Insert(position, editor->ServerName().c_str(), editor->Address().c_str(),
                                       editor->Port(), editor->Network());
  if (inserted < 0) return;
  RefillListBox();
  Select(inserted);
  ApplySelectionRule();
  if (Edit1->CanFocus()) Edit1->SetFocus();
}

void TClientRight::EditClick(TObject*) {
  const int index = SelectedIndex();
  if (index < 0) return;
  std::unique_ptr<TForm_AddSrv> editor(NewForm<TForm_AddSrv>(this));
  editor->SetEditing(true);
  const ServerEntry& entry = servers_[index];
  editor->SetValues(entry.name, entry.address, entry.port, entry.network);
  if (editor->ShowModal() != mrOk) return;
  if (!servers_.Update(index, editor->ServerName().c_str(), editor->Address().c_str(), editor->Port(),
                       editor->Network())) {
    return;
  }
  RefillListBox();
  Select(index);
  ApplySelectionRule();
}

void TClientRight::DeleteClick(TObject*) {
  const int index = SelectedIndex();
  if (index < 0) return;
  if (MessageBoxA(Handle(), kDeleteText, "提示", MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) != IDYES) return;
  const int next = servers_.Remove(index);
  RefillListBox();
  if (next >= 0) Select(next);
  ApplySelectionRule();
}

// ---- 联机 --------------------------------------------------------------------------------------

void TClientRight::Button1Click(TObject*) { Connect(true); }

void TClientRight::EnableButtons(bool enabled) {
  Button1->SetEnabled(enabled);
  Button3->SetEnabled(enabled && !reconnecting_);
  Button4->SetEnabled(enabled);
}

void TClientRight::SaveSettings() {
  const int selected = SelectedIndex();
  WriteServerList(servers_, selected);

  UserSettings user;
  CopyField(user.userName, sizeof user.userName, Edit1->Text().c_str());
  CopyField(user.password, sizeof user.password, Edit2->Text().c_str());
  user.savePass = CheckBox1->Checked();
  ProxySettings proxy;
  proxy.greenWay = CheckBox5->Checked();
  if (CheckBox3->Checked()) {
    const ProxyType type = ChosenType(*this);
    proxy.useProxy = type == kProxySocks5 || type == kProxySocks4 ? type : kProxyHttp;
    CopyField(proxy.address, sizeof proxy.address, Edit3->Text().c_str());
    CopyField(proxy.userName, sizeof proxy.userName, Edit5->Text().c_str());
    CopyField(proxy.password, sizeof proxy.password, Edit6->Text().c_str());
    const long port = std::strtol(Edit4->Text().c_str(), nullptr, 10);
    proxy.port = port >= 0 && port <= 0xFFFF ? static_cast<int>(port) : 0;
    proxy.certUser = CheckBox4->Checked();
  }
  // The password stays on disk only when the user asked to keep it and no account library
  // holds the account; the login, the password change and the main window take it from memory.
  WriteUserSettings(user, user.savePass && !AccountLibraryPresent(), proxy);
  RequestCredentials held;
  CopyField(held.userName, sizeof held.userName, user.userName);
  CopyField(held.password, sizeof held.password, user.password);
  SetCredentialSource([held] { return held; });
}

bool TClientRight::CheckAccount() {
  char name[32];
  char password[32];
  CopyField(name, sizeof name, Edit1->Text().c_str());
  CopyField(password, sizeof password, Edit2->Text().c_str());
  // The route as just saved, with the dialog's own boxes deciding whether the line is relayed.
  AccountRoute route = ReadAccountRoute();
  route.greenWay = CheckBox5->Checked();
  route.relayed = CheckBox5->Checked() || CheckBox3->Checked();
  const AccountOutcome outcome = zuvo::net::VerifyAccount(verifyAccount_, name, password, route, accountBounds_);
  if (outcome.Failed()) {
    MessageBoxA(Handle(), AccountFaultText(outcome.fault, AccountPurpose::kLogin).c_str(),
                AccountFaultCaption(outcome.fault, AccountPurpose::kLogin).c_str(),
                MB_OK | MB_TOPMOST | AccountFaultIcon(outcome.fault, AccountPurpose::kLogin));
    return false;
  }
  if (outcome.Refused()) {
    MessageBoxA(Handle(), outcome.text.c_str(), "登录失败", kErrorBox);
    return false;
  }
  if (outcome.result > 0) MessageBoxA(Handle(), outcome.text.c_str(), "提示", kInfoBox);
  return true;
}

void TClientRight::Connect(bool byUser) {
  if (connecting_) return;
  const int selected = SelectedIndex();
  if (selected < 0 || selected >= kMaxServers) {
    MessageBoxA(Handle(), kNoServerText, "提示", kInfoBox);
    return;
  }
  if (AccountLibraryPresent() && verifyAccount_ == nullptr) {
    const AccountFault missing = AccountFault::kMissingExport;
    MessageBoxA(Handle(), AccountFaultText(missing, AccountPurpose::kLogin).c_str(),
                AccountFaultCaption(missing, AccountPurpose::kLogin).c_str(),
                MB_OK | MB_TOPMOST | AccountFaultIcon(missing, AccountPurpose::kLogin));
    return;
  }
  EnableButtons(false);
  if (byUser || firstServer_ < 0 || firstServer_ >= servers_.Count()) firstServer_ = selected;
  SaveSettings();
  if (verifyAccount_ != nullptr && !CheckAccount()) {
    EnableButtons(true);
    return;
  }

  EndWait();
  StartProgress();
  Attempt(selected);
}

void TClientRight::Attempt(int selected) {
  // A local server the launcher noted as ended is not tried: nothing would ever answer.
  if (LocalServerGone(selected)) return;
  if (LocalWaitApplies(selected)) BeginWait(selected);
  tryServer_ = selected;
  tryOtherNetwork_ = false;
  if (!StartTry(false)) {
    EndWait();
    Close();
  }
}

bool TClientRight::StartTry(bool cached) {
  tryCached_ = cached;
  ++tryTag_;
  if (!host_->StartConnect(Handle(), cached, tryTag_)) return false;
  connecting_ = true;
  return true;
}

void TClientRight::StopTry() {
  if (!connecting_) return;
  connecting_ = false;
  host_->StopConnect();
}

void TClientRight::ConnectEnded() {
  connecting_ = false;
  // The boxes of the try's end run message loops: the wait's ticks start no try meanwhile.
  struct Ending {
    bool& flag;
    explicit Ending(bool& f) : flag(f) { flag = true; }
    ~Ending() { flag = false; }
  } ending(endingTry_);
  // Left meanwhile: what the try made goes, and nothing follows.
  if (StopRequested() || ModalResult() != mrNone) {
    host_->StopConnect();
    return;
  }
  int result = host_->FinishConnect(Handle(), reconnecting_, CheckBox2->Checked());
  if (tryCached_) {
    if (result == 0) {
      StartWorker();
      return;
    }
    StopProgress();
    MessageBoxA(Handle(), kAllFailedText, "错误", kErrorBox);
    return;
  }
  const int selected = tryServer_;
  const bool listed = selected >= 0 && selected < servers_.Count();
  if (result == 2 && !tryOtherNetwork_ && listed) {
    // The data server did not answer on this network: try the entry's other network type.
    WriteNetwork(OtherNetwork(servers_[selected].network));
    if (LocalServerGone(selected)) return;
    if (!WaitingForLocalServer()) StartProgress();
    tryOtherNetwork_ = true;
    if (StartTry(false)) return;
    result = 3;
  }
  if (result == 2) result = 1;
  if (result == 1 && AwaitLocalServer(selected)) return;
  EndWait();
  if (result == 0) {
    StartWorker();
  } else if (result == 1) {
    Repaint();
    PostMessageA(Handle(), MsgLoginNextServer, 0, 0);
  } else {
    Close();
  }
}

bool TClientRight::LocalWaitApplies(int selected) const {
  // Only the first login waits: later the server has been up, and a refusal means it is gone.
  const DWORD limitSeconds = reconnecting_ ? 0 : LocalServerWaitSeconds();
  return limitSeconds != 0 && selected >= 0 && selected < servers_.Count() &&
         OnThisMachine(servers_[selected].address) && !CheckBox3->Checked() && !CheckBox5->Checked();
}

bool TClientRight::LocalServerGone(int selected) {
  if (!LocalWaitApplies(selected)) return false;
  const std::optional<LocalServerExit> ended = LocalServerEnded();
  if (!ended) return false;
  // The server is gone: nothing will ever accept, and the launcher's note says why.
  EndWait();
  StopProgress();
  SetStatus("提示: 本地行情服务器已退出");
  std::string text = "本地行情服务器已退出，无法联机。\n";
  // The reason is the server's own English line: said to be that, in the box's language.
  if (!ended->reason.empty()) text += "服务器的说明: " + ended->reason + "\n";
  if (!ended->log.empty()) text += "详见其输出: " + ended->log + "  ";
  MessageBoxA(Handle(), text.c_str(), "错误", kErrorBox);
  return true;
}

void TClientRight::BeginWait(int selected) {
  if (WaitingForLocalServer()) return;
  waitServer_ = selected;
  waitStarted_ = GetTickCount();
  // The strip creeps on while the wait lasts; the attempts' own progress stays out of it.
  StartProgress();
  StepProgress(1, 1);
  ShowWaitCount();
  EnableButtons(false);
  // Its ticks count the seconds while a try runs and start the next try when none does.
  WaitTimer->SetEnabled(true);
}

void TClientRight::ShowWaitCount() {
  if (!WaitingForLocalServer()) return;
  char text[96];
  std::snprintf(text, sizeof text, "%s (%lu 秒)", kLocalWaitText,
                static_cast<unsigned long>((GetTickCount() - waitStarted_) / 1000));
  SetStatus(text, true);
}

bool TClientRight::AwaitLocalServer(int selected) {
  if (!LocalWaitApplies(selected) || StopRequested() || ModalResult() != mrNone) return false;
  if (LocalServerGone(selected)) return true;
  BeginWait(selected);
  const DWORD limitSeconds = LocalServerWaitSeconds();
  const DWORD waited = GetTickCount() - waitStarted_;
  if (waited >= limitSeconds * 1000) {
    EndWait();
    StopProgress();
    SetStatus("提示: 出错");
    char text[128];
    std::snprintf(text, sizeof text, "本地行情服务器在 %lu 秒内没有开始服务，无法联机。  ",
                  static_cast<unsigned long>(limitSeconds));
    MessageBoxA(Handle(), text, "错误", kErrorBox);
    return true;
  }
  ShowWaitCount();
  EnableButtons(false);
  WaitTimer->SetEnabled(true);
  return true;
}

void TClientRight::EndWait() {
  waitServer_ = -1;
  WaitTimer->SetEnabled(false);
}

void TClientRight::WaitTimerTimer(TObject*) {
  // A close, 退出 or a worker since the last try ends the wait.
  if (!WaitingForLocalServer() || StopRequested() || worker_ != nullptr || ModalResult() != mrNone) {
    EndWait();
    return;
  }
  if (endingTry_) return;
  ShowWaitCount();
  if (connecting_) {
    // The try still runs: a server noted as ended meanwhile stops it.
    const int selected = waitServer_;
    if (LocalWaitApplies(selected) && LocalServerEnded()) {
      StopTry();
      LocalServerGone(selected);
    }
    return;
  }
  Attempt(waitServer_);
}

void TClientRight::TryNextServer() {
  const int count = servers_.Count();
  // A retry posted before the user left, or while a worker or a try already runs, has nothing
  // to do.
  if (count == 0 || StopRequested() || worker_ != nullptr || connecting_ || ModalResult() != mrNone) return;
  const int next = NextServerIndex(SelectedIndex(), count);
  if (firstServer_ < 0 || firstServer_ >= count) firstServer_ = next;
  Select(next);
  ApplySelectionRule();
  if (next != firstServer_) {
    Connect(false);
    return;
  }
  // Every server failed once: a last attempt with the login reply kept from an earlier login.
  StartProgress();
  if (!OneStageLogin() && StartTry(true)) return;
  StopProgress();
  MessageBoxA(Handle(), kAllFailedText, "错误", kErrorBox);
}

// ---- The worker ----------------------------------------------------------------------------------

void TClientRight::StartWorker() {
  stopRequested_ = false;
  MarketLoadStopRequested = false;
  workerDone_ = false;
  workerWindow_ = Handle();
  unsigned id = 0;
  const UINT_PTR handle = _beginthreadex(nullptr, 0, &TClientRight::LoginWorker, this, 0, &id);
  if (handle == 0) {
    StopProgress();
    MessageBoxA(Handle(), kAllFailedText, "错误", kErrorBox);
    return;
  }
  worker_ = reinterpret_cast<HANDLE>(handle);
  workerJoined_ = false;
}

unsigned TClientRight::LoginWorker(void* argument) {
  auto* dialog = static_cast<TClientRight*>(argument);
  dialog->host_->StartRealData(dialog);
  dialog->workerDone_ = true;
  PostMessageA(dialog->workerWindow_, WM_CLOSE, 0, 0);
  return 0;
}

void TClientRight::JoinWorker(bool stop) {
  if (workerJoined_) return;
  workerJoined_ = true;
  if (stop && !workerDone_) {
    stopRequested_ = true;
    MarketLoadStopRequested = true;
  }
  // The worker's progress and message boxes are sent to this thread: serve them while waiting.
  zuvo::platform::WaitHandlingSentMessages(worker_, INFINITE);
  CloseHandle(worker_);
  worker_ = nullptr;
  MarketLoadStopRequested = false;
  if (host_ != nullptr) host_->FinishRealData(this);
}

void TClientRight::FormClose(TObject*, TCloseAction&) {
  StopTry();
  JoinWorker(ModalResult() != kResultLoggedIn);
}

void TClientRight::Button2Click(TObject*) {
  // A try under way stops now, not when its server gives up.
  StopTry();
  SetModalResult(kResultExit);
  if (!Modal()) Close();
}

void TClientRight::Button3Click(TObject*) {
  StopTry();
  SetModalResult(kResultOffline);
  if (!Modal()) Close();
}

// ---- Progress ------------------------------------------------------------------------------------

void TClientRight::StartProgress() {
  progressRunning_ = false;
  progressTarget_ = 0;
  progressPosition_ = 0;
  Timer1->SetEnabled(true);
  Image2->SetBounds(-Panel1->Width(), 0, Panel1->Width(), Panel1->Height());
  Panel1->SetVisible(true);
  SetStatus("");
}

void TClientRight::StepProgress(int total, int step) {
  if (total <= 0) return;
  progressRunning_ = true;
  const int width = Image2->Width();
  const int old = progressPosition_;
  Image2->SetLeft(old - width);
  progressPosition_ = static_cast<int>(static_cast<long long>(step) * width / total);
  progressTarget_ = old + (progressPosition_ - old) * 3 / 4;
}

void TClientRight::StopProgress() {
  progressRunning_ = false;
  progressTarget_ = 0;
  progressPosition_ = 0;
  Timer1->SetEnabled(false);
  Panel1->SetVisible(false);
  EnableButtons(true);
}

void TClientRight::Timer1Timer(TObject*) {
  if (progressRunning_ && Image2->Left() + Image2->Width() < progressTarget_) Image2->SetLeft(Image2->Left() + 1);
}

// ---- Messages ------------------------------------------------------------------------------------

void TClientRight::WndProc(TMessage& message) {
  const UINT msg = message.Msg;
  if (msg == WM_CLOSE && ModalResult() != mrNone) {
    // The worker's closing post after MsgLoginDone already gave the result: it must not turn
    // the result into a cancel.
    message.Result = 0;
    return;
  }
  if (WaitingForLocalServer() &&
      (msg == MsgLoginError || msg == MsgLoginSearchServer || msg == MsgLoginConnectServer)) {
    // The tries while a local server starts: the status line keeps saying what is waited for.
    message.Result = 0;
    return;
  }
  if (msg == MsgLoginError) {
    SetStatus("提示: 出错");
    StopProgress();
    BringToFront();
  } else if (msg == MsgLoginSyncMarket) {
    const int total = static_cast<int>(message.WParam);
    const int index = static_cast<int>(message.LParam);
    const TMarketData* table = index >= 0 && index < kMaxMarkets ? MarketTables[index] : nullptr;
    char text[64];
    std::snprintf(text, sizeof text, "提示: 同步 %.14s 信息", table != nullptr ? table->record.name : "");
    SetStatus(text);
    StepProgress(total, index);
  } else if (msg == MsgLoginDone) {
    // A cancel already given stands: the user chose to leave.
    if (!StopRequested() && ModalResult() == mrNone) SetModalResult(kResultLoggedIn);
  } else if (msg == MsgLoginSearchServer) {
    StartProgress();
    SetStatus("提示: 搜索服务器");
    StepProgress(1, 1);
  } else if (msg == MsgLoginConnectServer) {
    StartProgress();
    SetStatus("提示: 连接服务器");
    StepProgress(1, 1);
  } else if (msg == MsgLoginCheckVersion) {
    if (message.WParam == 0) {
      StartProgress();
      SetStatus("提示: 检查版本信息");
      StepProgress(1, 1);
    } else {
      Image2->SetLeft(0);
      progressPosition_ = 0;
      progressTarget_ = 0;
    }
  } else if (msg == MsgLoginUpdateMarkets) {
    SetStatus("提示: 更新市场设置");
  } else if (msg == MsgLoginNextServer) {
    TryNextServer();
  } else if (msg == MsgLoginConnected) {
    // Only the try under way's: a stopped one's post may still come.
    if (connecting_ && message.WParam == tryTag_) ConnectEnded();
  } else {
    TForm::WndProc(message);
    return;
  }
  message.Result = 0;
}
