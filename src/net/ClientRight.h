// The login dialog TClientRight "连接至服务器": the quote-server list and the user's name,
// password and proxy settings (both SERVER.INI copies, net/ServerList.h), the optional account
// check, the request client's connection with its fall-backs (next server, other network type,
// cached login reply), the progress strip and status line, and the login worker that builds the
// market tables. Results: 1 logged in with market data built, 2 exit, cancel or any other
// close, 3 offline browsing.
//
// A local quote server that the launcher has just started (ZUVO_LOCAL_SERVER_WAIT names the
// seconds it may take) is waited for at the first login: from 联机 on, the status line counts the
// seconds waited; while the selected server is on this machine and refuses, 联机 tries again every
// quarter second, and logs in once it accepts; when the time runs out it says so and the dialog
// stays open. A server that ended (the launcher's note, ZUVO_LOCAL_SERVER_EXIT, is there) ends
// the wait at once, saying so with the server's own (English) line, introduced as its words, and
// the log the note names: the note is read before each try and at every quarter second while a
// try runs, which then stops.
//
// The connects run on a worker of the main window's (ILoginHost::StartConnect), so the dialog
// keeps painting, counting and answering while a server does not answer (a port held by a
// program that never accepts: the connect's limit is 10 s): 取消, 退出 or a close stops a try
// under way at once.
//
// The dialog reaches the main window only through ILoginHost: the network layer never sees the
// shell. UI thread only, except LoginWorker and ILoginHost::StartRealData on the worker.
// The dialog never ends with its worker running: a cancel or close asks the market load to stop
// at the next market, and every close (the logged-in one too) waits for the worker to finish,
// serving its sent messages and message boxes meanwhile; the clients are then finished on the
// user-interface thread (ILoginHost::FinishRealData).
#pragma once

#include "net/AccountCheck.h"
#include "net/ServerList.h"
#include "platform/forms/Form.h"

#include <atomic>
#include <string>
#include <string_view>

class TButton;
class TCheckBox;
class TEdit;
class TGroupBox;
class TImage;
class TLabel;
class TListBox;
class TPanel;
class TRadioButton;
class TTimer;
class TClientRight;

// What the dialog asks of the main window.
class ILoginHost {
 public:
  virtual ~ILoginHost() = default;
  // UI thread. Starts connecting and logging in a new request client to the server the program
  // copy names, on a worker (the user-interface thread goes on serving the dialog meanwhile): the
  // worker sends `dialog` the progress messages and posts it MsgLoginConnected (wParam `tag`)
  // when it has ended. A connect still under way is stopped first. False when it could not be
  // started (said; nothing is posted).
  virtual bool StartConnect(HWND dialog, bool useCachedReply, WPARAM tag) = 0;
  // UI thread, after MsgLoginConnected: takes the worker's result and finishes the login on the
  // user-interface thread (the version check, the market configuration). 0 success, 1 server
  // unreachable, 2 data server unreachable, 3 failure already reported, other values: failure
  // reported with the request client's error text. -1 when no connect was started.
  virtual int FinishConnect(HWND dialog, bool skipVersionCheck, bool updateMarketConfig) = 0;
  // UI thread. Ends a connect still under way at once (its socket closed under it) and waits for
  // its worker; its client goes, nothing is reported and nothing is posted after. Nothing when
  // none runs.
  virtual void StopConnect() = 0;
  // On the login worker: unless dialog->Reconnecting(), builds the market tables with the
  // dialog's window as receiver of MsgLoginError / MsgLoginSyncMarket / MsgLoginDone. It must
  // neither create nor destroy a network client (that is FinishRealData's work, on the UI
  // thread). When dialog->StopRequested() is true after a failed load, the user cancelled: it
  // shows nothing.
  virtual void StartRealData(TClientRight* dialog) = 0;
  // UI thread, once the worker has ended (from the dialog's close, also after a stop: then
  // dialog->StopRequested() is true). Creates the push client (not yet connected) and switches
  // the request client to asynchronous operation, unless StartRealData failed.
  virtual void FinishRealData(TClientRight* dialog) = 0;
};

namespace zuvo::net {

// The launcher's note that the local server it started ended before it accepted: its first line
// the reason, its second the log holding the server's output. Each field is cut to
// kLocalServerExitFieldBytes; a byte other than printable ASCII reads as '?'; a missing line is
// empty. Never fails.
struct LocalServerExit {
  std::string reason;
  std::string log;
};
constexpr std::size_t kLocalServerExitFieldBytes = 240;
LocalServerExit ReadLocalServerExit(std::string_view bytes);

}  // namespace zuvo::net

class TClientRight : public TForm {
 public:
  // Modal results.
  static constexpr int kResultLoggedIn = 1;
  static constexpr int kResultExit = 2;
  static constexpr int kResultOffline = 3;
  // Height the configuration part adds to the dialog.
  static constexpr int kConfigHeight = 160;

  // Builds the form; FormCreate (OnCreate) reads the settings. `host` is not owned and must
  // outlive the dialog.
  TClientRight(TComponent* owner, bool reconnecting, ILoginHost* host);
  ~TClientRight() override;
  const char* ClassName() const override { return "TClientRight"; }

  bool Reconnecting() const { return reconnecting_; }
  // Set once the user cancelled or closed the dialog while the worker runs; the market load
  // stops before its next market. Any thread.
  bool StopRequested() const { return stopRequested_.load(); }
  // The dialog's window as the worker may use it (StartRealData's progress receiver): set when the
  // worker starts, so the worker never asks the form for its handle.
  HWND DialogWindow() const { return workerWindow_; }
  // The worker's handle while it runs (null otherwise).
  HANDLE WorkerHandle() const { return worker_; }
  // The in-memory list the dialog edits (written to the program copy at 联机).
  const zuvo::net::ServerList& Servers() const { return servers_; }
  // The first server tried in the current attempt (-1 before 联机).
  int FirstServerTried() const { return firstServer_; }
  // The account library's entry, null when the library or its export is absent.
  QXVerifyAccountProc VerifyAccount() const { return verifyAccount_; }
  bool AccountLibraryPresent() const { return accountLibrary_ != nullptr; }
  // The waits of the account check (tests shorten them).
  void SetAccountCheckBounds(const zuvo::net::AccountCheckBounds& bounds) { accountBounds_ = bounds; }
  // Progress strip state (pixels), for its painting and for tests.
  bool ProgressRunning() const { return progressRunning_; }
  int ProgressTarget() const { return progressTarget_; }
  int ProgressPosition() const { return progressPosition_; }

  // ---- Handlers ----
  void FormCreate(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void Button1Click(TObject* Sender);   // 联机
  void Button2Click(TObject* Sender);   // 退出 / 取消
  void Button3Click(TObject* Sender);   // 脱机浏览
  void Button4Click(TObject* Sender);   // 配置>> / 配置<<
  void AddClick(TObject* Sender);       // 添加
  void EditClick(TObject* Sender);      // 修改
  void DeleteClick(TObject* Sender);    // 删除
  void ListBox1Click(TObject* Sender);  // the selection rule
  void UseProxyClick(TObject* Sender);  // the proxy rule
  void ProxyTypeClick(TObject* Sender); // the type rule
  void CertUserClick(TObject* Sender);
  void UpdateDataClick(TObject* Sender);
  void SaveCredentialsClick(TObject* Sender);
  void CredentialEnter(TObject* Sender);
  void CredentialExit(TObject* Sender);
  void Timer1Timer(TObject* Sender);
  void WaitTimerTimer(TObject* Sender);   // the next try while a local server starts
  void WndProc(TMessage& message) override;

  // ---- Components ----
  TImage* Image1 = nullptr;         // logo across the top (".\logo.bmp" when present)
  TListBox* ListBox1 = nullptr;     // server names
  TLabel* Label1 = nullptr;         // "用户名:"
  TEdit* Edit1 = nullptr;           // user name, 15 characters
  TLabel* Label2 = nullptr;         // "密   码:"
  TEdit* Edit2 = nullptr;           // password, 11 characters, '*'
  TCheckBox* CheckBox1 = nullptr;   // "保存用户名及密码" ("保存用户名" with the account library)
  TCheckBox* CheckBox2 = nullptr;   // "更新系统数据"
  TButton* Button1 = nullptr;       // "联      机" (default)
  TButton* Button2 = nullptr;       // "退      出" (cancel, result 2; "取      消" when reconnecting)
  TButton* Button3 = nullptr;       // "脱机浏览" (result 3)
  TButton* Button4 = nullptr;       // "配置>>"
  // Configuration part, on a panel shown only while the dialog is grown to hold it.
  TPanel* ConfigPanel = nullptr;
  TGroupBox* GroupBox1 = nullptr;   // "配置服务器"
  TButton* Button5 = nullptr;       // "添加"
  TButton* Button6 = nullptr;       // "修改"
  TButton* Button7 = nullptr;       // "删除"
  TCheckBox* CheckBox3 = nullptr;   // "使用代理服务器"
  TGroupBox* GroupBox2 = nullptr;   // proxy group
  TRadioButton* RadioButton1 = nullptr;   // "HTTP"
  TRadioButton* RadioButton2 = nullptr;   // "SOCKS 5"
  TRadioButton* RadioButton3 = nullptr;   // "SOCKS 4"
  TLabel* Label3 = nullptr;         // "地址:"
  TEdit* Edit3 = nullptr;           // proxy address, 15 characters
  TLabel* Label4 = nullptr;         // "端口:"
  TEdit* Edit4 = nullptr;           // proxy port, 5 characters, "1080"
  TCheckBox* CheckBox4 = nullptr;   // "代理需要身份验证"
  TLabel* Label5 = nullptr;         // "用户名:"
  TEdit* Edit5 = nullptr;           // proxy user name, 31 characters
  TLabel* Label6 = nullptr;         // "密码:"
  TEdit* Edit6 = nullptr;           // proxy password, 31 characters
  TCheckBox* CheckBox5 = nullptr;   // "使用绿色通道" (shown only for a server with a relay)
  // Status and progress.
  TLabel* Label7 = nullptr;         // status line
  TPanel* Panel1 = nullptr;         // thin progress strip (hidden)
  TImage* Image2 = nullptr;         // the moving picture inside the strip
  TTimer* Timer1 = nullptr;         // 100 ms progress timer
  TTimer* WaitTimer = nullptr;      // the tries while a local server starts (off otherwise)

  // True while 联机 waits for a local quote server that is still starting.
  bool WaitingForLocalServer() const { return waitServer_ >= 0; }
  // True while a connect started by the dialog runs on the host's worker.
  bool Connecting() const { return connecting_; }

  // ---- Operations the handlers share (public for the main window and tests) ----
  // Progress strip: start (hidden picture, strip shown, status cleared), step (total, k), stop.
  void StartProgress();
  void StepProgress(int total, int step);
  void StopProgress();
  // The fall-back after a failed attempt (the MsgLoginNextServer handler).
  void TryNextServer();

  // The login worker: host->StartRealData(dialog), then WM_CLOSE posted to the dialog; 0.
  static unsigned LoginWorker(void* dialog);

 private:
  // Settles the worker: asks the load to stop (when `stop`), waits for the worker to end while
  // serving its messages, closes the handle and hands over to FinishRealData. Idempotent.
  void JoinWorker(bool stop);
  // 联机 proper: `byUser` false for the dialog's own retry.
  void Connect(bool byUser);
  // Runs the account check; true to go on with the connection.
  bool CheckAccount();
  // Saves both SERVER.INI copies from the dialog.
  void SaveSettings();
  // One connection to the server saved at 联机, started; ConnectEnded follows from its result.
  void Attempt(int selected);
  // Starts one try on the host's worker (`cached`: with the login reply kept from an earlier
  // login): false when it could not start (said).
  bool StartTry(bool cached);
  // MsgLoginConnected: the try's result and what follows from it.
  void ConnectEnded();
  // Stops a try under way (the dialog is leaving, or the server it waits for is gone).
  void StopTry();
  // True when the local server waited for at `selected` applies to this login (the first one,
  // the launcher's seconds given, the server on this machine, no proxy or relay).
  bool LocalWaitApplies(int selected) const;
  // When the launcher noted that the local server ended: says so, ends the wait and returns true.
  bool LocalServerGone(int selected);
  // After a refused attempt on `selected`: true when it is a local server still being waited
  // for (the next try is timed, or the wait has run out and said so).
  bool AwaitLocalServer(int selected);
  // Starts the wait for the local server at `selected` (its seconds count from now) when it has
  // not started.
  void BeginWait(int selected);
  // The status line's count of the seconds waited.
  void ShowWaitCount();
  void EndWait();
  // Starts the worker (result 0 of FinishConnect).
  void StartWorker();
  void EnableButtons(bool enabled);
  void SetStatus(const char* text, bool blue = false);
  void ShowConfiguration(bool show);
  void ApplySelectionRule();
  void ApplyProxyRule();
  void ApplyTypeRule();
  int SelectedIndex() const;
  void Select(int index);
  void RefillListBox();

  ILoginHost* host_ = nullptr;
  bool reconnecting_ = false;
  HANDLE worker_ = nullptr;
  HWND workerWindow_ = nullptr;   // the dialog's window, for the worker's closing post
  std::atomic<bool> stopRequested_{false};
  std::atomic<bool> workerDone_{false};
  bool workerJoined_ = true;
  bool configShown_ = false;
  zuvo::net::ServerList servers_;
  bool saveCredentials_ = true;
  char userName_[32] = {};
  char password_[32] = {};
  int firstServer_ = -1;
  int waitServer_ = -1;          // the local server waited for (-1: none)
  bool connecting_ = false;      // a try runs on the host's worker
  bool endingTry_ = false;       // ConnectEnded runs (its boxes' loops may tick the wait)
  int tryServer_ = -1;           // the server of the try under way
  bool tryOtherNetwork_ = false; // the try is the one with the entry's other network type
  bool tryCached_ = false;       // the try is the last one, with the kept login reply
  WPARAM tryTag_ = 0;            // told with the try's MsgLoginConnected: a stopped try's is ignored
  DWORD waitStarted_ = 0;        // GetTickCount at the first refusal
  bool progressRunning_ = false;
  int progressTarget_ = 0;
  int progressPosition_ = 0;
  HMODULE accountLibrary_ = nullptr;
  QXVerifyAccountProc verifyAccount_ = nullptr;
  zuvo::net::AccountCheckBounds accountBounds_;
};
