// The information, display and help menus, the status boxes' double clicks and the outside
// programs of the main window. The tool bar's drawing lives in MainFrameToolBar.cpp.
#include "shell/MainFrame.h"

#include "data/Messages.h"
#include "data/NewsIndex.h"
#include "data/UtilData.h"
#include "dialogs/Captureform.h"
#include "dialogs/Hotkey.h"
#include "dialogs/Right.h"
#include "net/ServerRights.h"
#include "platform/kernel/Files.h"
#include "platform/windows/MessageBox.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/Profile.h"
#include "platform/desktop/Shell.h"
#include "platform/windows/WinUser.h"
#include "shell/Cell.h"
#include "shell/Commands.h"
#include "shell/MessageWindows.h"
#include "shell/ModalDialog.h"
#include "shell/PageWindow.h"
#include "shell/ShellShared.h"
#include "shell/SmallWindows.h"
#include "shell/ViewSurfaces.h"

#include <algorithm>
#include <cstdio>
#include <string>

using namespace zuvo::platform;

namespace {

const char kSettingsPath[] = "..\\cfg\\setting.ini";
const char kBrowser[] = "iexplore.exe";
const char kBrowserFailed[] = "无法启动浏览器。  ";

// The notice ticker lays its notices kTickerGap pixels apart; a double click within 15 pixels of
// a notice's text still belongs to it.
using zuvo::shell::kTickerGap;
constexpr int kTickerReach = 15;

// Commands the items share with the hot keys.
constexpr std::int8_t kCommandNews = 44;
constexpr std::int8_t kCommandCompanyInfo = 46;
constexpr std::int8_t kCommandShanghaiNotes = 50;
constexpr std::int8_t kCommandShenzhenNotes = 51;
constexpr std::int8_t kCommandFirstIndexTrend = 32;
constexpr std::int8_t kCommandSecondIndexTrend = 34;

// The colour and font tool tells the main window with this message that colours or fonts changed.
static_assert(MsgOptionsChanged == 2128);

std::string ReadValue(const char* section, const char* key, const char* file, std::size_t size) {
  return zuvo::platform::profile::ReadText(section, key, "", file, size);
}

// The support addresses are deployment values: [Support] of the program's setting.ini.
std::string SupportValue(const char* key) { return ReadValue("Support", key, kSettingsPath, 511); }

void ShowError(HWND owner, const char* text, const char* caption) {
  MessageBoxA(owner, text, caption, MB_OK | MB_ICONERROR | MB_TOPMOST);
}

bool Opened(HINSTANCE result) { return reinterpret_cast<INT_PTR>(result) > 32; }

// ShellExecuteA "open" whose desktop opener, started, may still end without opening anything
// (no program for the target on this desktop): then `failure` shows in a box of the owner's.
HINSTANCE OpenReporting(HWND owner, const char* file, const char* parameters, const char* failure) {
  const std::string text = failure;
  return ShellExecuteReportingA(owner, "open", file, parameters, nullptr, SW_SHOWNORMAL,
                                [owner, text] { ShowError(owner, text.c_str(), "错误"); });
}

// Opens an address in the browser through the shell opener, whose scheme allow-list refuses
// anything but web and mail addresses (a configured file: link or command never runs). A browser
// that cannot be started now returns false; one that fails later says so itself.
bool OpenInBrowser(HWND owner, const std::string& address) {
  return Opened(OpenReporting(owner, kBrowser, address.c_str(), kBrowserFailed));
}

// Starts a program by its command line with default start-up information; the main window keeps
// no handle of it.
bool StartProgram(const std::string& commandLine) {
  std::string text = commandLine;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(nullptr, text.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) return false;
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return true;
}

}  // namespace

void TMFrame::AttachInfoMenuHandlers() {
  auto attach = [](TMenuItem* item, TNotifyEvent handler) {
    if (item != nullptr) item->OnClick = std::move(handler);
  };
  auto attachButton = [](TToolButton* button, TNotifyEvent handler) {
    if (button != nullptr) button->OnClick = std::move(handler);
  };
  attach(N26, [this](TObject* s) { N26Click(s); });
  attach(F101, [this](TObject* s) { F101Click(s); });
  attach(N161, [this](TObject* s) { N161Click(s); });
  attach(N44, [this](TObject* s) { N44Click(s); });
  attach(N45, [this](TObject* s) { N45Click(s); });
  attach(N52, [this](TObject* s) { N52Click(s); });
  attach(N63, [this](TObject* s) { N63Click(s); });
  attach(MenuItem100, [this](TObject* s) { MenuItem100Click(s); });
  attach(ToolBar2, [this](TObject* s) { MenuItem100Click(s); });
  attach(MenuItem103, [this](TObject* s) { MenuItem103Click(s); });
  attach(StatusBar2, [this](TObject* s) { MenuItem103Click(s); });
  attach(N51, [this](TObject* s) { N51Click(s); });
  attach(N54, [this](TObject* s) { N54Click(s); });
  attach(N58, [this](TObject* s) { N58Click(s); });
  attach(N59, [this](TObject* s) { N59Click(s); });
  attach(N57, [this](TObject* s) { N57Click(s); });
  attach(N71, [this](TObject* s) { N71Click(s); });
  attach(MenuItem167, [this](TObject* s) { MenuItem167Click(s); });
  attach(N47, [this](TObject* s) { N47Click(s); });
  attach(MenuItem170, [this](TObject* s) { MenuItem170Click(s); });
  attach(N64, [this](TObject* s) { N64Click(s); });
  attach(F1, [this](TObject* s) { F1Click(s); });
  attach(N72, [this](TObject* s) { N72Click(s); });
  attach(N66, [this](TObject* s) { N66Click(s); });
  attach(N21, [this](TObject* s) { N21Click(s); });
  attach(N24, [this](TObject* s) { N24Click(s); });
  attach(N67, [this](TObject* s) { N67Click(s); });
  attach(N300, [this](TObject* s) { N300Click(s); });
  attach(N50, [this](TObject* s) { N50Click(s); });
  attachButton(ToolButton11, [this](TObject* s) { ToolButton11Click(s); });
  attachButton(ToolButton18, [this](TObject* s) { ToolButton18Click(s); });
  attachButton(ToolButton13, [this](TObject* s) { ToolButton13Click(s); });
  if (StatusBox1 != nullptr) StatusBox1->OnDblClick = [this](TObject* s) { StatusBox1DblClick(s); };
  if (StatusBox6 != nullptr) StatusBox6->OnDblClick = [this](TObject* s) { StatusBox6DblClick(s); };
  if (ToolBar1 != nullptr) {
    ToolBar1->OnAdvancedCustomDraw = [this](TToolBar* bar, const TRect& rect, TCustomDrawStage stage, bool& draw) {
      ToolBar1AdvancedCustomDraw(bar, rect, stage, draw);
    };
    ToolBar1->OnAdvancedCustomDrawButton = [this](TToolBar* bar, TToolButton* button, TCustomDrawState state,
                                                  TCustomDrawStage stage, TTBCustomDrawFlags& flags, bool& draw) {
      ToolBar1AdvancedCustomDrawButton(bar, button, state, stage, flags, draw);
    };
  }
  if (Panel9 != nullptr) Panel9->OnResize = [this](TObject* s) { Panel9Resize(s); };
  if (Panel4 != nullptr) Panel4->OnResize = [this](TObject* s) { Panel4Resize(s); };
  CaptureTimer = new TTimer(this);
  CaptureTimer->SetEnabled(false);
  CaptureTimer->SetInterval(kCaptureDelayMs);
  CaptureTimer->OnTimer = [this](TObject*) { RunScreenCapture(); };
}

// ---- 新闻 and the status boxes --------------------------------------------------------------------

void TMFrame::N26Click(TObject*) { ExecuteCommand(kCommandNews); }

void TMFrame::F101Click(TObject*) { ExecuteCommand(kCommandCompanyInfo); }

void TMFrame::N161Click(TObject*) { OpenActiveInfoLinks(); }

void TMFrame::OpenActiveInfoLinks() {
  // The K-line chart opens its instrument's items, the quote list its selected row's; other
  // views have none to show, and the trader is told which do.
  TMultiViewChild* view = ActiveView();
  if (view != nullptr && (view->attr.kind == VIEW_KLINE || view->attr.kind == VIEW_REPORT)) {
    view->ViewNotify(VN_OPENINFOLINK, STKPTR(), 0, 0);
    return;
  }
  MessageBoxA(Handle(), "信息地雷只用于行情列表和K线图，请先点选其中一个窗口。  ", "提示", MB_OK | MB_ICONINFORMATION);
}

void TMFrame::N44Click(TObject*) { ExecuteCommand(kCommandShanghaiNotes); }

void TMFrame::N45Click(TObject*) { ExecuteCommand(kCommandShenzhenNotes); }

void TMFrame::StatusBox1DblClick(TObject*) {
  POINT cursor{};
  GetCursorPos(&cursor);
  TControl* panel = StatusPanel1 != nullptr ? static_cast<TControl*>(StatusPanel1) : StatusBox1;
  if (panel == nullptr) return;
  IndexBarDoubleClickAt(panel->ScreenToClient(TPoint(cursor.x, cursor.y)).x);
}

void TMFrame::IndexBarDoubleClickAt(int x) {
  ExecuteCommand(x < kIndexBarSplitX ? kCommandFirstIndexTrend : kCommandSecondIndexTrend);
}

void TMFrame::StatusBox6DblClick(TObject*) {
  POINT cursor{};
  GetCursorPos(&cursor);
  TControl* panel = StatusPanel6 != nullptr ? static_cast<TControl*>(StatusPanel6) : StatusBox6;
  if (panel == nullptr) return;
  TickerDoubleClickAt(panel->ScreenToClient(TPoint(cursor.x, cursor.y)).x);
}

void TMFrame::TickerDoubleClickAt(int clientX) {
  // The first notice starts at box width - offset; x is the click relative to it.
  const TickerNode* hit = nullptr;
  if (TickerHead != nullptr && StatusBox6 != nullptr) {
    int x = clientX + TickerOffset - StatusBox6->Width();
    if (x >= -kTickerReach) {
      for (const TickerNode* node = TickerHead; node != nullptr; node = node->next) {
        if (x < node->width + kTickerReach) {
          hit = node;
          break;
        }
        x -= node->width + kTickerGap;
      }
    }
  }
  if (hit == nullptr) {
    ExecuteCommand(kCommandNews);
    return;
  }
  // Copied first: showing the news view may run the ticker's timer, which frees nodes.
  const std::string title = hit->text;
  VIEW_ATTR_12 attr;
  if (DefaultViewAttr(VIEW_NEWS, &attr) == 0) return;
  ShowViewVariant variant;
  variant.anyView = true;
  variant.steps[0] = ShowStep::kActivate;
  variant.steps[1] = ShowStep::kZoom;
  TMultiViewChild* news = ShowViewOfKind(attr, variant);
  if (news == nullptr) return;
  NewsRecord record{};
  if (!NewsIndex.FindByTitle(0, title.c_str(), &record)) return;
  PostMessageA(news->Handle(), MsgShowNewsItem, record.categoryAndRead >> 1, record.id);
}

// ---- Display ---------------------------------------------------------------------------------------

void TMFrame::MenuItem100Click(TObject*) {
  if (MenuItem100 == nullptr) return;
  const bool shown = !MenuItem100->Checked();
  MenuItem100->SetChecked(shown);
  if (ToolBar2 != nullptr) ToolBar2->SetChecked(shown);
  if (ToolBar1 != nullptr) {
    if (shown) ToolBar1->SetAlign(alTop);
    ToolBar1->SetVisible(shown);
  }
  WritePrivateProfileStringA("Parameter", "ToolBar", shown ? "1" : "0", UserFilePath("SETTING.INI").c_str());
}

void TMFrame::MenuItem103Click(TObject*) {
  if (MenuItem103 == nullptr) return;
  const bool shown = !MenuItem103->Checked();
  MenuItem103->SetChecked(shown);
  if (StatusBar2 != nullptr) StatusBar2->SetChecked(shown);
  if (StatusBar != nullptr) {
    if (shown) StatusBar->SetAlign(alBottom);
    StatusBar->SetVisible(shown);
  }
  UpdateTickerTimer();
  WritePrivateProfileStringA("Parameter", "StatusBar", shown ? "1" : "0", UserFilePath("SETTING.INI").c_str());
}

void TMFrame::N51Click(TObject*) {
  if (N51 == nullptr) return;
  const bool lines = !N51->Checked();
  N51->SetChecked(lines);
  WritePrivateProfileStringA("Parameter", "ReportGridding", lines ? "1" : "0", UserFilePath("SETTING.INI").c_str());
  TMultiViewMain* page = PageWindow();
  if (page == nullptr) return;
  for (int i = 0; i < page->cells.GetSize(); ++i) {
    if (auto* list = dynamic_cast<TReport*>(page->cells[i])) {
      list->gridLines = lines;
      list->Invalidate();
    }
  }
}

void TMFrame::N54Click(TObject*) {
  TMultiViewChild* cell = ActiveView();
  if (cell == nullptr || cell->cmdBox == nullptr || cell->cmdBox->handle == nullptr) return;
  // The strip's one button zooms or restores the cell.
  PostMessageA(cell->cmdBox->handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 0));
}

void TMFrame::N58Click(TObject*) {
  TMultiViewChild* cell = ActiveView();
  if (cell != nullptr && cell->page != nullptr)
    PostMessageA(cell->page->Handle(), MsgCellSplitHorz, 0, reinterpret_cast<LPARAM>(cell));
}

void TMFrame::N59Click(TObject*) {
  TMultiViewChild* cell = ActiveView();
  if (cell != nullptr && cell->page != nullptr)
    PostMessageA(cell->page->Handle(), MsgCellSplitVert, 0, reinterpret_cast<LPARAM>(cell));
}

void TMFrame::N57Click(TObject*) {
  TMultiViewChild* cell = ActiveView();
  if (cell != nullptr && cell->page != nullptr)
    PostMessageA(cell->page->Handle(), MsgCellClose, 0, reinterpret_cast<LPARAM>(cell));
}

void TMFrame::N71Click(TObject*) {
  // The wait lets the menu disappear from the screen without blocking the message loop.
  if (CaptureTimer == nullptr || CaptureTimer->Enabled()) return;
  CaptureTimer->SetEnabled(true);
}

void TMFrame::RunScreenCapture() {
  if (CaptureTimer != nullptr) CaptureTimer->SetEnabled(false);
  if (HandleAllocated()) Update();
  ModalDialogScope modal;
  TCaptureDlg* dialog = NewForm<TCaptureDlg>(this);
  dialog->ShowModal();
  TComponent::Free(dialog);
}

void TMFrame::Panel9Resize(TObject*) { ResizeMenuBarWindow(); }

void TMFrame::Panel4Resize(TObject*) { ResizeQuickDealWindow(); }

// ---- 帮助 ------------------------------------------------------------------------------------------

void TMFrame::MenuItem167Click(TObject*) {
  const std::string help = ReadValue("AppTitle", "Help", kSettingsPath, 255);
  if (!help.empty() && Opened(OpenReporting(Handle(), help.c_str(), "", kBrowserFailed))) return;
  if (!OpenInBrowser(Handle(), SupportValue("HelpPage"))) ShowError(Handle(), kBrowserFailed, "错误");
}

void TMFrame::N47Click(TObject*) {
  // 自定义快捷键 in the box opens the hot-key editor of 热键定义(&H); the box is owned by this
  // window and freed with it, so the link never outlives it.
  ToggleHotkeyDlg(HotkeyDlg, this, [this] { N35Click(nullptr); });
}

void TMFrame::ToolButton11Click(TObject* sender) { N47Click(sender); }

void TMFrame::N64Click(TObject*) {
  if (HandleAllocated()) PostMessageA(Handle(), MsgShowMessenger, 0, 0);
}

void TMFrame::ToolButton18Click(TObject* sender) { N64Click(sender); }

void TMFrame::F1Click(TObject*) {
  const std::string address = "mailto:" + SupportValue("Mail");
  const char* failure = "无法启动邮件编辑程序。  ";
  if (!Opened(OpenReporting(Handle(), address.c_str(), nullptr, failure))) ShowError(Handle(), failure, "错误");
}

void TMFrame::N72Click(TObject*) {
  ModalDialogScope modal;
  Trighrbox* box = NewForm<Trighrbox>(this);
  box->ShowModal();
  TComponent::Free(box);
}

void TMFrame::N66Click(TObject*) {
  if (!OpenInBrowser(Handle(), SupportValue("QuestionPage"))) ShowError(Handle(), kBrowserFailed, "错误");
}

void TMFrame::ToolButton13Click(TObject* sender) { C1Click(sender); }

// ---- Outside programs ------------------------------------------------------------------------------

void TMFrame::N21Click(TObject*) {
  if (!Opened(ShellExecuteA(Handle(), "open", "calcbox.exe", nullptr, nullptr, SW_SHOWNORMAL)))
    ShowError(Handle(), "无法启动计算器。   ", "错误");
}

void TMFrame::WebClick(TObject* sender) {
  const auto* item = dynamic_cast<TMenuItem*>(sender);
  if (item == nullptr) return;
  char key[32];
  std::snprintf(key, sizeof key, "Web%d", item->Tag() + 1);
  const std::string value = ReadValue("WEB", key, "..\\CFG\\SETTING.INI", 511);
  const std::size_t colon = value.find(':');
  // The caption comes before the first colon; the address (itself with a colon) after it.
  if (colon == std::string::npos) return;
  if (!OpenInBrowser(Handle(), value.substr(colon + 1))) ShowError(Handle(), kBrowserFailed, "错误");
}

void TMFrame::N24Click(TObject*) {
  if (!StartProgram(".\\update.exe -runbyzuvo")) ShowError(Handle(), "无法启动更新程序，升级失败。  ", "提示");
}

void TMFrame::N67Click(TObject*) {
  char commandLine[96];
  std::snprintf(commandLine, sizeof commandLine, ".\\cfgpanel.exe HWND:%d MSG:%d THEME:%d",
                static_cast<int>(reinterpret_cast<std::intptr_t>(Handle())), static_cast<int>(MsgOptionsChanged), LastTheme);
  if (!StartProgram(commandLine)) ShowError(Handle(), "启动配置程序失败。  ", "错误");
}

void TMFrame::N300Click(TObject*) {
  // The desktop may have no program for folders: its opener then ends in failure afterwards.
  const char* failure = "无法打开用户配置文件所在的目录。  ";
  if (!Opened(OpenReporting(Handle(), UserDir, nullptr, failure))) ShowError(Handle(), failure, "错误");
}

void TMFrame::N50Click(TObject*) {
  const std::string wap = ReadValue("Web", "Wap", kSettingsPath, 260);
  if (wap.empty()) return;
  if (!OpenInBrowser(Handle(), wap)) ShowError(Handle(), kBrowserFailed, "错误");
}

// ---- The message windows ---------------------------------------------------------------------------

void TMFrame::N52Click(TObject*) { ShowSystemMessageWindow(this, 'a'); }

void TMFrame::N63Click(TObject*) { ShowSystemMessageWindow(this, 'c'); }

void TMFrame::MenuItem170Click(TObject*) {
  ShowUserInfoBox(this, GetConnectionState() != 0, UserName, zuvo::net::CurrentServerRights().expiry);
}
