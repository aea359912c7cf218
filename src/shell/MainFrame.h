// TMFrame: the program's one main window. It holds the menus, tool bar, status bar and the page
// window, runs the start-up order of the whole program after the entry (FormCreate) and the
// shut-down order (FormCloseQuery, FormClose), and answers what cells, views and the page
// commands ask of the main window (IShellHost, IPageHost, IPageListHost).
//
// The class is defined across the MainFrame*.cpp family, one source per concern (the keyboard
// wizard and hot keys, the block and trading menus, the hub, the timers, the quote strip, the
// menu bar, the quick-order bar, the login).
#pragma once

#include "data/Records.h"
#include "shell/MainFrameForm.h"
#include "shell/PageList.h"
#include "shell/PageWindow.h"
#include "shell/ShellHost.h"

#include <cstdint>
#include <functional>
#include <string>

class TBlockGroup;
class TDataIO;
class TRealDataClnt;
class EToolTip;
class TTechForm;
class TClientRight;   // the login dialog (net/ClientRight.h)
struct ReconnectJob;  // one quiet reconnect (MainFrameLogin.cpp)
class IPendingClients;   // clients connected on a worker (shell/ShellClients.h)
struct ShowViewVariant;   // shell/Commands.h

// The push client, null while there is none (offline, before the login, between a loss and the
// reconnect). The login creates it; FormClose destroys it.
extern TRealDataClnt* RealDataClnt;

class TMFrame;
// The main window while it exists (set by the constructor, cleared by the destructor).
extern TMFrame* MFrame;

// Bit 0: the request client exists; bit 1: the push client exists.
int GetConnectionState();

// The process-wide objects that exist before the entry runs and go after it returns, as one
// explicit routine: the settings object (user directory; a NotWritable status is shown with
// UserDirNotWritableText), the time-zone table, the lightweight windows' handle map, the news
// index, the registry of data series, the indicator manager (also seeding the random numbers)
// and the formula engine's buffer pools. Shutdown mirrors it (every data series freed, the
// settings object last). Both are idempotent.
// `programDir` goes to TUtilData::Startup (null: the program file's folder; "." keeps the
// current one).
void StartupStaticObjects(const char* programDir = nullptr);
void ShutdownStaticObjects();

// How a login ended.
enum class LoginResult { kOnline, kOffline, kCancelled, kDataFailed };

// [Parameter] SortTime, PageTime and RefreshTime of "..\CFG\SETTING.INI": the periods of the
// views' periodic broadcasts, read once by the main window's creation (filled with the timers).
void LoadRefreshIntervals();

// Sees the main window's start-up and shut-down steps as they begin: FormCreate reports
// ("create", 1..28), FormClose ("close", 1..18). For tests; empty by default.
using FrameStepTrace = std::function<void(const char* phase, int step)>;
FrameStepTrace SetFrameStepTraceForTest(FrameStepTrace trace);

class TMFrame : public TMFrameForm, public IShellHost, public IPageHost, public IPageListHost {
 public:
  // The form's components, the menu bar and quick-order bar objects, the state below, the skin
  // colours of ".\skin\default\skin.ini", then the hot-key captions.
  explicit TMFrame(TComponent* owner);
  // The quick-order bar object, then the menu bar object, then the form.
  ~TMFrame() override;

  // ---- Life ----------------------------------------------------------------------------------
  void FormCreate(TObject* sender);   // the 28 start-up steps
  void FormShow(TObject* sender);     // the page window, then MsgRequestSystemMessage
  void FormCloseQuery(TObject* sender, bool& canClose);
  void FormClose(TObject* sender, TCloseAction& action);   // the 18 shut-down steps
  void FormResize(TObject* sender);

  // Logs in through the modal login dialog (first start, or reconnecting from 连接主站); false
  // when the program may not go on. 脱机浏览 shows the warning and builds the market tables from
  // the local files ("初始化数据失败。  " and a forced close when they fail); leaving the first
  // login closes the program (MainFrameLogin.cpp).
  bool Login(bool reconnecting);

  // ---- Page list (the page commands of the menus, tool bar and status bar) -------------------
  PageCommands& Pages() { return pages_; }
  TMultiViewMain* PageWindow() const { return pageWindow_; }
  // The page window's active cell, or null.
  TMultiViewChild* ActiveView() const;

  // ---- Handlers attached here ----------------------------------------------------------------
  void MenuItem94Click(TObject* sender);   // 走势图优先: toggles its check
  void T1Click(TObject* sender);           // 闪电图优先: toggles its check
  void MenuItem109Click(TObject* sender);  // 退出系统: Close()
  void O2Click(TObject* sender);           // 选项: the view options dialog
  void StatusBox2Paint(TObject* sender);   // the page name
  void StatusBox2Click(TObject* sender);   // the page menu

  // ---- Built by the MainFrame*.cpp units of their concern -------------------------------------
  void UpdateHotkeyCaptions();
  void CreateKeyboardWizard();
  void BuildTradingMenu();
  void BuildUserBlockMenu();
  void NClick(TObject* sender);            // a block item of 板块 (tag: the block)
  void AppMessage(MSG& msg, bool& handled);
  void AppHint(TObject* sender);
  void Timer1Timer(TObject* sender);
  void ColorClick(TObject* sender);
  void ReferZoneClick(TObject* sender);
  void WebClick(TObject* sender);
  void BuildQuoteStrip();                  // after the quote-strip settings are read
  void CreateMenuBarWindow();              // in Panel9
  void CreateQuickDealWindow();            // in Panel4
  void SetMenuBarCaptions(const std::string& caption, const std::string& caption1);
  void DestroyBarWindows();               // DestroyQuickDealWindow, then DestroyMenuBarWindow
  void DestroyMenuBarWindow();
  void DestroyQuickDealWindow();
  void DestroyKeyboardWizard();            // FormClose step 5
  void CloseAlarmWindows();                // the alarm list and triggered-alarm windows

  // ---- timers and status bar ----
  // Timer1Timer (above) runs the one-second rules of shell/TimerRules.h over this window.
  // Timer2 (every 30 ms, while notices wait): scrolls the ticker one pixel; a notice that has
  // left the box is freed when another follows it (which then starts 30 px in), else it
  // scrolls in again from the right.
  void Timer2Timer(TObject* sender);
  // Appends a notice to the ticker: at most `maxBytes` bytes of `text` (the record it comes
  // in need not be terminated), measured in "Arial" 15 px. At most kMaxWaitingNotices notices
  // wait to scroll: beyond that the oldest one not yet in the box is dropped, so a burst of
  // notices cannot grow the list without bound. Starts Timer2 when the ticker is shown. False (nothing added) for a
  // null text or when out of memory.
  static constexpr int kMaxWaitingNotices = 64;
  bool AddTickerNotice(const char* text, std::size_t maxBytes);
  // Frees every notice of the ticker (the window's close and destruction).
  void FreeTickerNotices();
  // The status boxes' paints: index bar, title letters, clock, ticker (StatusBox2Paint above
  // paints the page name).
  void StatusBox1Paint(TObject* sender);
  void StatusBox4Paint(TObject* sender);
  void StatusBox5Paint(TObject* sender);
  void StatusBox6Paint(TObject* sender);
  // One step of the ticker as Timer2 makes it, drawn at once into the ticker box without a
  // paint of the box: only the notices' span, the pixels that move, goes to the screen; nothing
  // for a box that is not on screen or holds no notice in sight.
  void ScrollTicker();
  // Timer2 runs only while it has work: a notice waits and the ticker is on screen (the status
  // bar shown). Called when either changes; Timer2 stops itself when it finds neither.
  void UpdateTickerTimer();
  bool TickerShown() const;
  // The four title letters into the title box at once ("Tahoma" 16 px bold on Background, from
  // x = 2, the box cleared first): the one at `highlighted` red, the others blue (-1: all blue).
  void DrawTitleLetters(int highlighted);
  // The title box is also the connection box: while both connections stand it shows the title
  // letters (animated by Timer1), otherwise kNotConnectedText in red. Its width fits the wider
  // of the two in their fonts (the title as Title1 gives it): called once the letters are read.
  static constexpr const char* kNotConnectedText = "未连接";
  void FitTitleBox();
  // The quiet reconnect the countdown calls: the missing clients made here, connected on a
  // worker and handed back to this thread (MainFrameLogin.cpp).
  void Reconnect();

  // ---- hub ----
  // The window procedure: every private message addressed to the main window, and
  // WM_GETMINMAXINFO; the rest (and MsgQuickDeal, MsgTradeWindowOpened / Closed after their
  // handling) to the form's own. A window-menu restore sets RestoredOnce after it went through.
  void WndProc(TMessage& message) override;
  // WM_ACTIVATE and WM_NCMOUSEMOVE are forwarded to the page's active cell; the rest inherited.
  void Dispatch(TMessage& message) override;
  // MsgQuoteEvent: 0 open a view, 2 server clock, 3 the server shows trading on a date the
  // calendar does not count (every series and chart is read again), 4099 bar limit changed,
  // 0x10005 quote update.
  void QuoteEvent(TMessage& message);
  // Opens the view a record asks for: in the linked views, else in the active cell.
  void OpenViewFromRecord(TMultiViewMain* page, const VIEW_ATTR_12* attr);
  // The quote strip (MainFrameQuoteStrip.cpp): the instrument's cell refreshed,
  // the cells rebuilt for QuoteBlockId, the strip's background (COLOR17) and cell metrics.
  void UpdateQuoteCell(STKPTR instrument);
  void RebuildQuoteStrip();
  void ApplyQuoteStripColors();
  // 系统消息 (the news menus' unit), the connect command (the login unit) and the online-notice
  // window "在线通知" made anew and brought to the front (its own unit).
  void N52Click(TObject* sender);
  void C1Click(TObject* sender);
  void ShowOnlineNoticeWindow();
  // The messenger process this program started (0 none): only its window gets the login block.
  DWORD MessengerProcessId = 0;
  bool RestoredOnce = false;          // a window-menu restore went through once
  int PreviousServerClock = 0;        // the clock before the last MsgQuoteEvent 2
  // The day in China (UTC+8) of the server clock when the alarms were last armed (AlarmDayOf); 0
  // before the first clock update, which arms again the alarms read fired on another day. A
  // clock of another day arms them all again, however long the connection was down over midnight.
  PackedTime LastRearmDate = 0;

  // ---- commands ----
  // Carries out command 1..81 (hot keys, the keyboard wizard, menus, tool buttons, the status
  // bar); any other id does nothing. Commands that need a kind of active view do nothing
  // without it.
  void ExecuteCommand(std::int8_t id);
  // Makes a quote list the working view (the active one, else the first of the page activated,
  // else the active cell turned into one) and shows block `blockId` in it (-1: none). The list,
  // or null when the page has no active cell to turn into one. A block not among 64 tabs takes
  // the last one's place.
  TMultiViewChild* OpenBlockList(int blockId);
  // The quote list that shows a block (`blockId`, or -1) for OpenBlockList and the block menu:
  // the active list, else the page's first one made active, else the active cell turned into a
  // list of that block's first member; null without one.
  TMultiViewChild* BlockListView(int blockId);
  // Shows the active instrument in a chart of cycle 0..14.
  void ChangeCycle(int cycle);
  // Brings up a view of attr.kind for attr's instrument: an existing one (by the variant's reuse
  // rule, with its steps), else the active cell's content replaced. The view, or null.
  TMultiViewChild* ShowViewOfKind(VIEW_ATTR_12& attr, const ShowViewVariant& variant);
  // 周期设置: the cycle-order dialog, modal.
  void Y1Click(TObject* sender);
  // Actions of the menus that the commands run: the trading menu
  // without an item (48), 循环报价 (58), full screen (59), page cycling (61, 75), data refresh
  // (62), 信息窗口 (66), 预警设置 (81).
  void MenuItem142Click(TObject* sender);
  void N55Click(TObject* sender);
  void MenuItem95Click(TObject* sender);
  void ToolButton23Click(TObject* sender);
  void N22Click(TObject* sender);
  void ToolButton22Click(TObject* sender);
  void S1Click(TObject* sender);

 private:
  void ShowIndexTrend(int slot);
  void SwitchTrendAndKLine();
  // The box that tells the trader a chart of kind `target` opens from a quote list, an F10 view
  // or the other chart, with none of them active.
  void SayChartNeedsInstrumentView(ViewKind target);
  void OpenUserBlock();
  void RotateCycle(bool backwards);
  void ShowNews();
  void ShowCompanyInfo();
  void ShowNotes(int category);
  void ShowRanking(int blockId);
  void AddActiveToUserBlock();
  void RunKLineCommand(int id);
  void AfterKeyboardWizard(MSG& msg, bool& handled);
  // The focused window is an edit control (it answers the line-count query); with
  // `editableOnly`, one the trader may type into (a read-only text pane is not).
  bool FocusInEdit(bool editableOnly = false) const;
  // `target` lies in a top-level window of ours other than the main window and the chart's
  // instrument chooser: its keys are its own.
  bool TypedIntoOtherWindow(HWND target);
  // `target` lies in the open instrument picker (SelStockDlg).
  bool TypedIntoPicker(HWND target);

 public:
  // ---- end of commands ----

 private:
  // The hub's handlers of single messages (MainFrameHub.cpp).
  void HubGetMinMaxInfo(TMessage& message);
  void HubForwardActivation(TMessage& message);
  void HubRelayToKLines(TMessage& message);
  void HubOptionsChanged(LPARAM what);
  void HubConnectionLost(WPARAM ask, LPARAM which);
  void HubAlarmTriggered();
  void HubShowMessenger();
  void HubServerText();
  void HubOnlineNotice(LPARAM record);
  void HubLinkInstrument(LPARAM view);
  void HubMessengerHello(WPARAM what, LPARAM window);
  void HubQuickDeal(WPARAM button, LPARAM lots);
  void HubServerData(WPARAM codes, LPARAM value);
  void HubNameTableReplaced(LPARAM market);
  void HubBlockDeleted(WPARAM block);

 public:
  // ---- login ----
  // The login dialog's calls (it reaches them through ILoginHost, whose connects run on a worker
  // of its own). FinishConnect: UI thread, once the worker connected `pending` with `result`:
  // adopts the client as the login's and checks the version and the market configuration;
  // 0 success, 1 server unreachable, 2 data server unreachable, 3 failure reported, other
  // values failure reported with the request client's text. StartRealData: the login worker,
  // builds the market tables and nothing else. FinishRealData: UI thread after the worker: the
  // push client made (unconnected) and the request client switched to asynchronous operation.
  int FinishConnect(HWND dialog, IPendingClients& pending, int result, bool skipVersionCheck,
                    bool updateMarketConfig);
  void StartRealData(TClientRight* dialog);
  void FinishRealData(TClientRight* dialog);
  // Once both clients work again: countdown armed, quotes cleared, data series reloaded, the
  // quote lists' server sorts asked again, charts refreshed, else the subscription renewed.
  void RefreshAfterConnect();
  // 修改密码(&P).
  void N73Click(TObject* sender);
  // True while the login dialog is shown (the timer's network work and the countdown rest).
  bool LoginDialogShown = false;
  // Bumped by every login and disconnect by hand: a quiet reconnect started before is discarded.
  unsigned ReconnectGeneration = 0;
  // The quiet reconnect's end on the UI thread (the worker's job, see MainFrameLogin.cpp).
  void ReconnectFinished(ReconnectJob* job);

 private:
  void ReadLoginFields();
  void RequestNewsAfterConnect();
  bool realDataFailed_ = false;
  // ---- end of login ----

 public:
  // ---- quick-order bar ----
  // The bar in Panel4: made by CreateQuickDealWindow, gone with DestroyQuickDealWindow.
  class EQuickDeal* QuickDeal = nullptr;
  // Gives the bar's window Panel4's width and height (size only: it stays at 0, 0, is shown
  // and not activated). Panel4's resize calls it.
  void ResizeQuickDealWindow();
  // ---- end of quick-order bar ----

 public:
  // ---- menu bar ----
  // The skinned bar in Panel9: the object is made by the first of SetMenuBarCaptions and
  // CreateMenuBarWindow, its window by CreateMenuBarWindow; both go with DestroyMenuBarWindow.
  class EMenuBar* MenuBar = nullptr;
  // Gives the bar's window Panel9's width and height. Panel9's resize calls it.
  void ResizeMenuBarWindow();

 private:
  EMenuBar* EnsureMenuBar();
  // ---- end of menu bar ----

 public:
  // ---- quote strip ----
  // The strip in Panel1: a draw grid of tiles (block member k in tile row x columns + column),
  // its right-click menu and their handlers, made by BuildQuoteStrip (MainFrameQuoteStrip.cpp).
  // The tile size is the grid's DefaultColWidth x DefaultRowHeight; QuoteCol its columns.
  class TDrawGrid* DrawGrid1 = nullptr;
  TPopupMenu* PopupMenu3 = nullptr;
  TMenuItem* N34 = nullptr;    // "选择商品(&B)"
  TMenuItem* N110 = nullptr;   // "1列(&1)" (radio, tag 1)
  TMenuItem* N210 = nullptr;   // "2列(&2)" (radio, tag 2)
  TMenuItem* N310 = nullptr;   // "3列(&3)" (radio, tag 3)
  TMenuItem* N41Close = nullptr;   // "关闭(&C)" (N41Click; the name N41 is 前复权's)
  // Row height and column width from the current fonts (FONT01, 08, 09, 11, 15).
  void MeasureQuoteStrip();
  // Fits the grid to its columns (keepColumns) or the columns to its width, and its rows to
  // the block.
  void LayoutQuoteStrip(bool keepColumns);
  // The strip's block while it exists and is used; null otherwise.
  const struct BlockRecord* QuoteStripBlock() const;
  void DrawGrid1DrawCell(TObject* sender, int col, int row, TRect rect, std::uint8_t state);   // TGridDrawState
  void DrawGrid1MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void DrawGrid1Click(TObject* sender);
  void DrawGrid1DblClick(TObject* sender);
  void Splitter1Moved(TObject* sender);
  void PopupMenu3Popup(TObject* sender);
  void N34Click(TObject* sender);    // choose the strip's block
  void N110Click(TObject* sender);   // 1列 / 2列 / 3列 by the sender's tag
  void N41Click(TObject* sender);    // close the strip
  void Q1Click(TObject* sender);     // 报价排 in the menu
  void ToolButton21Click(TObject* sender);   // 报价排 on the tool bar

 private:
  void ShowQuoteStrip(bool shown);
  TPoint quoteStripPress_{-1, -1};   // the grid point of the last press (the double click's tile)
  // ---- end of quote strip ----

 public:
  // ---- menus: information, display, help, programs ----
  // The 新闻 menu, the status boxes' double clicks, the display items, the tool bar's drawing,
  // the 帮助 menu and the outside programs (MainFrameInfoMenus.cpp, MainFrameToolBar.cpp).
  // Attached to their components by the constructor. Programs and pages that cannot be opened
  // are reported in an error box (topmost) and change nothing else.
  void N26Click(TObject* sender);            // 即时新闻: command 44
  void F101Click(TObject* sender);           // 背景资料: command 46
  void N161Click(TObject* sender);           // 信息地雷: OpenActiveInfoLinks
  // VN_OPENINFOLINK to the active K-line chart or quote list; with another view (or none) a box
  // says which views have information items.
  void OpenActiveInfoLinks();
  void N44Click(TObject* sender);            // 上证信息: notes of category 0 (command 50)
  void N45Click(TObject* sender);            // 深证信息: notes of category 2 (command 51)
  void N63Click(TObject* sender);            // 免责条款: the system-message window, kind 'c'
  // x (the index bar's client x of the cursor) below kIndexBarSplitX: command 32, else 34.
  static constexpr int kIndexBarSplitX = 183;
  void StatusBox1DblClick(TObject* sender);
  void StatusBox6DblClick(TObject* sender);  // the notice under the cursor, else command 44
  // The same with the x given (client x of the box), for the tests and the handlers above.
  void IndexBarDoubleClickAt(int x);
  void TickerDoubleClickAt(int x);
  void MenuItem100Click(TObject* sender);    // 工具栏: toggled, shown, saved ("ToolBar")
  void MenuItem103Click(TObject* sender);    // 状态栏: toggled, shown, saved ("StatusBar")
  void N51Click(TObject* sender);            // 报价网格: every quote list of the page follows
  void N54Click(TObject* sender);            // 窗口放大还原: a click on the cell's command strip
  void N58Click(TObject* sender);            // 横切: MsgCellSplitHorz to the page
  void N59Click(TObject* sender);            // 竖切: MsgCellSplitVert to the page
  void N57Click(TObject* sender);            // 关闭窗口: MsgCellClose to the page
  // 屏幕截图: a single-shot timer of kCaptureDelayMs lets the menu vanish; its tick repaints
  // the window at once and runs the capture form modally. A second click while the timer runs
  // does not start a second capture.
  static constexpr UINT kCaptureDelayMs = 500;
  void N71Click(TObject* sender);
  TTimer* CaptureTimer = nullptr;            // owned by the window; enabled while a capture waits
  void ToolBar1AdvancedCustomDraw(TToolBar* sender, const TRect& rect, TCustomDrawStage stage, bool& defaultDraw);
  void ToolBar1AdvancedCustomDrawButton(TToolBar* sender, TToolButton* button, TCustomDrawState state,
                                        TCustomDrawStage stage, TTBCustomDrawFlags& flags, bool& defaultDraw);
  void Panel9Resize(TObject* sender);        // the menu bar's window follows the panel
  void Panel4Resize(TObject* sender);        // the quick-order bar's window follows the panel
  void MenuItem167Click(TObject* sender);    // 使用说明: [AppTitle] Help, else the online help page
  void N47Click(TObject* sender);            // 快捷键: toggles the hot-key help window
  void ToolButton11Click(TObject* sender);   // the same
  void MenuItem170Click(TObject* sender);    // 用户信息
  void N64Click(TObject* sender);            // 在线支持: MsgShowMessenger to the main window
  void ToolButton18Click(TObject* sender);   // the same
  void F1Click(TObject* sender);             // 意见反馈: a mail to the support address
  void N72Click(TObject* sender);            // 关于: the product information box, modal
  void N66Click(TObject* sender);            // 常见问题: the question-and-answer page
  void ToolButton13Click(TObject* sender);   // 连接: C1Click
  void N21Click(TObject* sender);            // 计算器: "calcbox.exe"
  void N24Click(TObject* sender);            // 自动升级: ".\update.exe -runbyzuvo"
  void N67Click(TObject* sender);            // 颜色字体: ".\cfgpanel.exe HWND:%d MSG:2128 THEME:%d"
  void N300Click(TObject* sender);           // 我的目录: the user directory in the file browser
  void N50Click(TObject* sender);            // 手机行情: [Web] Wap through the browser
  // The hot-key help window while it exists (it clears this when freed).
  class Thotkeydlg* HotkeyDlg = nullptr;

 private:
  void AttachInfoMenuHandlers();
  void RunScreenCapture();
  // ---- end of menus: information, display, help, programs ----

 public:
  // ---- menus: views, charts, lines, tools ----
  // 图表
  void Chart1Click(TObject* sender);       // 图表 opening: the active view's item checked
  void N14Click(TObject* sender);          // 报价画面: the user's block in a quote list
  void TICK1Click(TObject* sender);        // 闪电图
  void N15Click(TObject* sender);          // 分时图
  void N16Click(TObject* sender);          // K 线图
  void ToolButton1Click(TObject* sender);  // 后退: Escape to the active view
  void ToolButton14Click(TObject* sender); // 背景资料 (command 46)
  void MenuItem90Click(TObject* sender);   // 打印
  void N11Click(TObject* sender);          // 联动
  void ToolButton9Click(TObject* sender);  // 数据刷新 on the tool bar
  void CycleClick(TObject* sender);        // the cycle buttons (tag: the chart cycle)
  void MenuItem119Click(TObject* sender);  // 变换周期 items
  // 分析
  void MenuItem117Click(TObject* sender);  // the menu opening
  void N40Click(TObject* sender);          // 除权状态 items
  void N65Click(TObject* sender);
  void R1Click(TObject* sender);
  void A1Click(TObject* sender);
  void V1Click(TObject* sender);
  void G1Click(TObject* sender);
  void CtrlR1Click(TObject* sender);
  void S2Click(TObject* sender);
  void MenuItem127Click(TObject* sender);
  void R3Click(TObject* sender);
  void N81Click(TObject* sender);          // 指标管理 under the manager's lock
  void RefreshIndex(TObject* sender);      // an item of 选择指标
  void MenuItem128Click(TObject* sender);  // 画线工具 opening
  void LineClick(TObject* sender);         // a drawing tool (tag)
  void Line28Click(TObject* sender);       // 螺历
  void LineBtnClick(TObject* sender);      // the 画线工具 check button
  // 工具, 页面, 系统, 交易
  void MenuItem143Click(TObject* sender);  // the 工具 menu opening
  void MenuItem144Click(TObject* sender);  // 板块设置
  void MenuItem145Click(TObject* sender);  // 报价栏目
  void N35Click(TObject* sender);          // 热键定义
  void ToolButton15Click(TObject* sender); // 显示风格: the next colour scheme
  void N12Click(TObject* sender);          // 保存页面
  void N1Click(TObject* sender);           // the 系统 menu opening: captions
  void N30Click(TObject* sender);          // 交易设置
  void SmartDealClick(TObject* sender);    // 条件单: the conditional-order wizard
  void ToolButton17Click(TObject* sender); // 闪电手
  // Shows or hides the quick-order bar (Panel4), the 闪电手 menu item and tool button following.
  void ShowQuickOrderBar(bool show);
  // The seconds the quote-cycling dialog accepts (0 switches cycling off); the period itself is
  // the timer's PageTime (shell/TimerRules.h).
  static constexpr long kMaxPageTime = 86400;
  // Page cycling: the page tag (list position + 1) after the open page at list `position` (-1
  // not listed) among `count` pages, forwards or backwards (Shift), wrapping at both ends.
  static int CyclePageTag(int position, int count, bool backwards);

 private:
  void AttachViewMenuHandlers();
  void ShowTrendMode(bool flash);
  void RecolourForTheme();
  // The colour scheme: the one the views paint with, the one 显示风格 checks and the one the
  // exit keeps are one, LastTheme (read at start). A scheme chosen is checked and, when it is
  // another, shown.
  void SetColourScheme(int scheme);
  // The scheme items checked as LastTheme says (as 显示风格 opens, and once built).
  void CheckColourScheme();
  void StartOrderProgram(int entry);
  TTechForm* ActiveKLine() const;
  // ---- end of menus: views, charts, lines, tools ----

 public:
  // ---- menus: blocks, trading, alarms, full screen ----
  // The handlers of 预警开关 / 预警列表, the view tool buttons and 全屏, attached by the
  // constructor (MainFrameBlockMenus.cpp). BuildTradingMenu, BuildUserBlockMenu, NClick,
  // MenuItem95Click, S1Click and CloseAlarmWindows above are filled there too.
  void O1Click(TObject* sender);             // 预警开关: toggles the alarm switch
  void L1Click(TObject* sender);             // 预警列表: the triggered-alarm window
  void ToolButton19Click(TObject* sender);   // the 预警设置 button: as 预警列表
  // 走势图 / K线图: the chart of that kind for the active trend, K-line, quote-list or company
  // information view (a linked one of the page told, else the active cell's view replaced).
  void ToolButton2Click(TObject* sender);
  void ToolButton3Click(TObject* sender);
  void ToolButton5Click(TObject* sender);    // 新闻: command 44
  // 放大 / 缩小: a trend view gets the Up / Down key pressed and released in its own window;
  // other views ViewNotify(VN_FONTSTEP, +1 / -1).
  void ToolButton6Click(TObject* sender);
  void ToolButton7Click(TObject* sender);
  void ToolButton8Click(TObject* sender);    // 全屏: as MenuItem95Click

 private:
  void AttachBlockMenuHandlers();
  // The alarm question when the switch is off; Yes switches it on.
  void AskToEnableAlarms();
  void ShowChartFromButton(ViewKind target);
  void StepZoom(int step);
  void EnterFullScreen();
  void LeaveFullScreen();
  // What full screen changed, given back on leaving it.
  struct FullScreenSaved {
    TWindowState state = wsNormal;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    LONG style = 0;
  };
  FullScreenSaved fullScreenSaved_;
  // ---- end of menus: blocks, trading, alarms, full screen ----

 public:
  // ---- IShellHost ----------------------------------------------------------------------------
  HWND MainWindowHandle() override;
  void SetInfoButtonVisible(bool visible) override;
  void SetLineToolVisible(bool visible) override;
  void SetBlockMenuVisible(bool visible) override;
  void SetLineToolMenuItemVisible(bool visible) override;
  void ShowLineToolBox(bool forKLine) override;
  void SetCycleButtonsVisible(bool visible) override;
  void SetToolGroupVisible(int group, bool visible) override;
  void RelayoutMenuBar() override;
  void CheckPeriodItems(TMultiViewChild* klineView) override;
  bool HasMarketRight(int market, int category) override;
  void NotifyViews(int code, STKPTR instrument, int arg, std::intptr_t extra) override;
  void PostResubscribe() override;
  bool ReportGridLines() override { return N51 != nullptr && N51->Checked(); }
  bool TrendFirst() override { return MenuItem94 != nullptr && MenuItem94->Checked(); }
  void ClearLinkCheck() override { if (N11 != nullptr) N11->SetChecked(false); }
  void EditBlockSettings() override { MenuItem144Click(nullptr); }
  void CheckValueAxisItem() override { if (V1 != nullptr) V1->SetChecked(true); }
  int CurrentLineTool() override;
  void ReleaseLineTool() override;
  EToolTip* ToolTipWindow() override { return ToolTip; }
  bool HasNewsRight(int category);

  // ---- IPageHost -----------------------------------------------------------------------------
  bool AutoSavePage() override;
  TWinControl* OverlayParent() override;
  void ActivateMainWindow() override;
  IPageSaveUi* PageSaveUi() override;

  // ---- IPageListHost -------------------------------------------------------------------------
  std::string PagePath() override;
  bool PageHasEmptyCell() override;
  int SavePage(int mode) override;
  void OpenPage(const std::string& path, PageOpenMode mode) override;
  void ReplacePageWindow(PageOpenMode mode) override;
  void SetAutoSavePage(bool checked) override;
  std::vector<TMenuItem*> PageMenus() override;
  void ShowPageBoxText(const std::string& text) override;
  TWinControl* DialogOwner() override;

  // ---- State ---------------------------------------------------------------------------------
  // Skin colours (platform RGB).
  COLORREF SkinBackground = 16777215;
  COLORREF SkinHotBackground = 13041111;
  COLORREF SkinBorder = 12566463;
  COLORREF SkinCtrlBorder = 0;

  // The status bar's index slots of "000001" (0) and "399001" (1).
  struct IndexSlot {
    int index = -1;   // instrument index in its market, -1 when not found
    double previousClose = 0;
    double last = 0;
    double amount = 0;
  };
  IndexSlot IndexSlots[2];

  int ReconnectCountdown = -1;   // 12 arms it
  bool FullScreen = false;       // the window is in full-screen mode
  bool CloseForced = false;      // close without the close query
  // The title-animation letters: Title1 split into whole characters (at most five; the first
  // four are drawn).
  std::string TitleLetters[5];
  bool QuoteCycling = false;

  struct TickerNode {
    TickerNode* next;
    int width;
    char text[1];
  };
  TickerNode* TickerHead = nullptr;
  int TickerOffset = 0;

  std::uint8_t MarketRights[96] = {};
  std::uint8_t InfoRights[16] = {};
  char UserName[31] = {};
  char Password[31] = {};

  TBlockGroup* BlockGroup = nullptr;
  TDataIO* DataIO = nullptr;
  TForm* LineToolBox = nullptr;
  int LineTool = -1;             // the current drawing tool, -1 none
  EToolTip* ToolTip = nullptr;
  HWND MessengerWindow = nullptr;
  int ServerClock = 0;           // minutes since midnight, UTC
  int QuoteCol = 2;              // the quote strip's columns (at least 1)
  int QuoteBlockId = -1;         // the quote strip's block, -1 none
  int Company = 0;               // the kept trading profile

  // The page name the page box shows ("▲ 默认页面", "▲" + name).
  std::string PageBoxText;

 private:
  // The page window made in `mode` (path from LASTPAGE.DAT in mode 0), parented and sized into
  // ClientPanel; the old one (after its auto-save) is closed and freed first.
  void MakePageWindow(PageOpenMode mode, const std::string& path);
  void ReadDisplaySettings();
  void BuildBlockMenu();
  void BuildColourSchemeMenu();
  void BuildTimeZoneMenu();
  void BuildWebMenu();
  void ApplyWindowPosition();
  void LookUpIndexSlots();
  void WriteSettingsAtClose();
  void ConnectPush();
  void StartMessenger();
  void OpenUserWeb();
  void ClosePageWindow();
  void Trace(const char* phase, int step);

  PageCommands pages_{*this};
  TMultiViewMain* pageWindow_ = nullptr;
  IShellHost* previousShellHost_ = nullptr;
  IPageHost* previousPageHost_ = nullptr;
  bool hooksInstalled_ = false;   // AppMessage and AppHint are the application's
};

// ---- login ----
// The main window's side of the login dialog, the connect command and the quiet reconnect
// (MainFrameLogin.cpp), and the password change (MainFramePassword.cpp). Clients are made and
// destroyed on the UI thread only, through ShellClients().
namespace zuvo::shell {
// How a quiet reconnect that ran on its worker ended: `request` / `push` the connect results
// (request 0 logged in; push 1 connected; -1 not tried), `adopted` whether the clients became
// the process-wide ones (a disconnect by hand, a login or a closed window meanwhile discards
// them).
struct ReconnectOutcome {
  int request = -1;
  int push = -1;
  bool adopted = false;
};
// Sees each quiet reconnect end, on the UI thread (tests and the benchmark); returns the one before.
using ReconnectTrace = std::function<void(const ReconnectOutcome&)>;
ReconnectTrace SetReconnectTraceForTest(ReconnectTrace trace);
// True while a quiet reconnect's worker runs.
bool ReconnectRunning();
// The password-change worker's thread function, given a new std::shared_ptr to its task
// (MainFramePassword.cpp; the pointer is deleted here): the task's 40-byte block (GuardedAlloc;
// released here) holds bytes 0-15 the user name, 16-27 the current password, 28-39 the new one.
unsigned PasswordChangeWorker(void* task);
constexpr int kPasswordBlockBytes = 40;
}  // namespace zuvo::shell
// ---- end of login ----

// ---- subscription and rights ----
// Builds the real-time subscription from everything that shows or watches live prices and
// hands it to the push client, and asks the request client for the quote snapshots the views
// still lack (Subscription.cpp). `incremental` 1 sends only when new keys appear (new keys
// first), 0 always sends the whole set. Nothing without both clients and a page window.
void UpdateSubscription(TMFrame* frame, std::uint8_t incremental);
// The page's cells as the reply dispatch sees them (PageCellsAdapter.cpp): installed while the
// main window has a page window (it reads the window's current page on every call).
void InstallPageCells(TMFrame* frame);
void RemovePageCells(TMFrame* frame);
// ---- end of subscription and rights ----
