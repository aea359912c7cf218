// The view, chart, line and tool menus, colour schemes, time zones, quote and page cycling, order
// programs and the main window's resize.
#include "shell/MainFrame.h"

#include "data/HotKeys.h"
#include "data/MarketData.h"
#include "data/Messages.h"
#include "data/TimeZones.h"
#include "data/UtilData.h"
#include "dialogs/Sethotkey.h"
#include "platform/kernel/Kernel.h"
#include "core/TypedNumber.h"
#include "platform/windows/MessageBox.h"
#include "platform/kernel/Profile.h"
#include "platform/desktop/Shell.h"
#include "platform/text/Text.h"
#include "platform/windows/WinUser.h"
#include "shell/Cell.h"
#include "shell/ChildView.h"
#include "shell/Commands.h"
#include "shell/IndicatorCatalog.h"
#include "shell/LineToolBox.h"
#include "shell/ModalDialog.h"
#include "shell/PageFile.h"
#include "shell/PageList.h"
#include "shell/ShellDialogs.h"
#include "shell/ShellShared.h"
#include "shell/TimerRules.h"
#include "shell/ViewHelpers.h"
#include "shell/ViewOptions.h"
#include "shell/ViewSurfaces.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace zuvo::platform;

namespace {

using zuvo::shell::kProgramSettings;
const char kTradingFile[] = "..\\CFG\\TRADING.INI";
constexpr int kOrderPrograms = 4;
constexpr DWORD kMaxProgramPath = 1024;
constexpr std::size_t kMaxProgramName = 259;
constexpr int kLineToolBoxRightGap = 204;
constexpr int kLineToolBoxTop = 52;
constexpr int kDeleteAllLines = TLineToolBox::kDeleteAllTool;
constexpr int kSpiralTool = TLineToolBox::kCycleTableTool;
constexpr int kIndicatorNameBytes = 15;
constexpr int kZoomCommand = 40;
constexpr int kCompanyInfoCommand = 46;
constexpr int kUserBlockCommand = 38;

int TagOf(TObject* sender) {
  auto* component = dynamic_cast<TComponent*>(sender);
  return component != nullptr ? component->Tag() : -1;
}

// The text cut to at most `bytes` bytes, on a character boundary.
std::string CutOnCharacter(const std::string& text, std::size_t bytes) { return text.substr(0, gbk::CutLength(text, bytes)); }

// The value read with one byte more than kept, so a cut never ends inside a character.
std::string ReadMenuProfile(const char* section, const std::string& key, const char* file, std::size_t size) {
  return CutOnCharacter(zuvo::platform::profile::ReadText(section, key.c_str(), "", file, size + 1), size);
}

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }


// A chart of `kind` for the active view's instrument and block: a linked one is told of the
// instrument and zoomed to, else the active cell shows it. The chart, or null.
TMultiViewChild* ShowChartOfActive(TMFrame& frame, ViewKind kind) {
  VIEW_ATTR_12 attr;
  if (DefaultViewAttr(kind, &attr) == 0) return nullptr;
  if (TMultiViewChild* active = frame.ActiveView()) {
    if (!ChartInstrumentOf(active, &attr.instrument)) {
      SayChooseRankingRow(frame.Handle());
      return nullptr;
    }
    attr.currentBlock = active->attr.currentBlock;
  }
  ShowViewVariant variant;
  variant.steps[0] = ShowStep::kNotify;
  variant.steps[1] = ShowStep::kZoom;
  return frame.ShowViewOfKind(attr, variant);
}

}  // namespace

// ---- Wiring --------------------------------------------------------------------------------------

void TMFrame::AttachViewMenuHandlers() {
  auto item = [](TMenuItem* menuItem, TNotifyEvent handler) {
    if (menuItem != nullptr) menuItem->OnClick = std::move(handler);
  };
  auto button = [](TToolButton* toolButton, TNotifyEvent handler) {
    if (toolButton != nullptr) toolButton->OnClick = std::move(handler);
  };
  item(Chart1, [this](TObject* s) { Chart1Click(s); });
  item(N14, [this](TObject* s) { N14Click(s); });
  item(TICK1, [this](TObject* s) { TICK1Click(s); });
  item(N15, [this](TObject* s) { N15Click(s); });
  item(N16, [this](TObject* s) { N16Click(s); });
  button(ToolButton1, [this](TObject* s) { ToolButton1Click(s); });
  button(ToolButton14, [this](TObject* s) { ToolButton14Click(s); });
  item(MenuItem90, [this](TObject* s) { MenuItem90Click(s); });
  item(N11, [this](TObject* s) { N11Click(s); });
  item(N22, [this](TObject* s) { N22Click(s); });
  button(ToolButton9, [this](TObject* s) { ToolButton9Click(s); });
  for (TToolButton* cycle : Cycle) button(cycle, [this](TObject* s) { CycleClick(s); });
  for (TMenuItem* cycle : CycleItems) item(cycle, [this](TObject* s) { MenuItem119Click(s); });
  button(ToolButton22, [this](TObject* s) { ToolButton22Click(s); });
  item(MenuItem117, [this](TObject* s) { MenuItem117Click(s); });
  for (TMenuItem* adjust : {N40, N41, N42}) item(adjust, [this](TObject* s) { N40Click(s); });
  item(N65, [this](TObject* s) { N65Click(s); });
  item(R1, [this](TObject* s) { R1Click(s); });
  item(A2, [this](TObject* s) { R1Click(s); });
  item(A1, [this](TObject* s) { A1Click(s); });
  for (TMenuItem* axis : {V1, P1, L2}) item(axis, [this](TObject* s) { V1Click(s); });
  item(G1, [this](TObject* s) { G1Click(s); });
  item(CtrlR1, [this](TObject* s) { CtrlR1Click(s); });
  item(S2, [this](TObject* s) { S2Click(s); });
  item(MenuItem127, [this](TObject* s) { MenuItem127Click(s); });
  item(R3, [this](TObject* s) { R3Click(s); });
  item(N81, [this](TObject* s) { N81Click(s); });
  item(MenuItem128, [this](TObject* s) { MenuItem128Click(s); });
  for (TMenuItem* line : LineItems) {
    if (line == nullptr) continue;
    if (line->Tag() == kSpiralTool) {
      item(line, [this](TObject* s) { Line28Click(s); });
    } else {
      item(line, [this](TObject* s) { LineClick(s); });
    }
  }
  button(LineBtn, [this](TObject* s) { LineBtnClick(s); });
  item(MenuItem143, [this](TObject* s) { MenuItem143Click(s); });
  item(MenuItem144, [this](TObject* s) { MenuItem144Click(s); });
  item(MenuItem145, [this](TObject* s) { MenuItem145Click(s); });
  item(Y1, [this](TObject* s) { Y1Click(s); });
  item(N35, [this](TObject* s) { N35Click(s); });
  button(ToolButton15, [this](TObject* s) { ToolButton15Click(s); });
  item(N55, [this](TObject* s) { N55Click(s); });
  button(ToolButton23, [this](TObject* s) { ToolButton23Click(s); });
  item(N12, [this](TObject* s) { N12Click(s); });
  item(N1, [this](TObject* s) { N1Click(s); });
  item(N30, [this](TObject* s) { N30Click(s); });
  button(ToolButton17, [this](TObject* s) { ToolButton17Click(s); });
}

TTechForm* TMFrame::ActiveKLine() const { return dynamic_cast<TTechForm*>(ActiveView()); }

// ---- 图表 ----------------------------------------------------------------------------------------

// The item that names what the active cell shows is checked: clicking it changes nothing.
void TMFrame::Chart1Click(TObject*) {
  TMultiViewChild* active = ActiveView();
  const ViewKind kind = active != nullptr ? active->attr.kind : VIEW_NONE;
  auto* trend = dynamic_cast<TRendForm*>(active);
  const bool flash = trend != nullptr && IsFlashChart(*trend);
  if (N14 != nullptr) N14->SetChecked(kind == VIEW_REPORT);
  if (TICK1 != nullptr) TICK1->SetChecked(trend != nullptr && flash);
  if (N15 != nullptr) N15->SetChecked(trend != nullptr && !flash);
  if (N16 != nullptr) N16->SetChecked(kind == VIEW_KLINE);
}

void TMFrame::N14Click(TObject*) {
  TMultiViewChild* active = ActiveView();
  if (active != nullptr && active->attr.kind == VIEW_REPORT) return;
  ExecuteCommand(kUserBlockCommand);
}

void TMFrame::ShowTrendMode(bool flash) {
  TMultiViewChild* active = ActiveView();
  auto* trend = dynamic_cast<TRendForm*>(active);
  // Asked for an index's flash chart, the trader is told there is none, whatever view shows it.
  STKPTR instrument;
  if (flash && trend == nullptr && active != nullptr && ChartInstrumentOf(active, &instrument) &&
      HasNoFlashChart(instrument)) {
    SayNoFlashChart(Handle());
    return;
  }
  if (trend == nullptr) {
    trend = dynamic_cast<TRendForm*>(ShowChartOfActive(*this, VIEW_TREND));
    if (trend == nullptr) return;
  }
  if (flash) {
    trend->ShowFlashChart();
  } else if (IsFlashChart(*trend)) {
    trend->N16Click(nullptr);
  }
}

void TMFrame::TICK1Click(TObject*) { ShowTrendMode(true); }

void TMFrame::N15Click(TObject*) { ShowTrendMode(false); }

void TMFrame::N16Click(TObject*) {
  TMultiViewChild* active = ActiveView();
  if (active != nullptr && active->attr.kind == VIEW_KLINE) return;
  ShowChartOfActive(*this, VIEW_KLINE);
}

void TMFrame::ToolButton1Click(TObject*) {
  TMultiViewChild* active = ActiveView();
  if (active == nullptr || !active->HandleAllocated()) return;
  HWND target = active->Handle();
  HWND focus = GetFocus();
  if (focus != nullptr && IsChild(target, focus)) target = focus;
  PostMessageA(target, WM_KEYDOWN, VK_ESCAPE, 0);
}

void TMFrame::ToolButton14Click(TObject*) { ExecuteCommand(kCompanyInfoCommand); }

void TMFrame::MenuItem90Click(TObject*) {
  if (TMultiViewChild* active = ActiveView()) active->ViewPrint();
}

void TMFrame::N11Click(TObject*) {
  if (N11 == nullptr) return;
  N11->SetChecked(!N11->Checked());
  const bool linked = N11->Checked();
  ForEachCellBackwards(pageWindow_, [linked](TMultiViewChild* cell) { cell->linkFlag = linked; });
}

// 数据刷新: the active chart reloads its data; with another view active the trader is told why
// nothing reloads.
void TMFrame::N22Click(TObject*) {
  if (auto* chart = dynamic_cast<TDrawView*>(ActiveView())) {
    chart->ReloadData();
    return;
  }
  MessageBoxA(Handle(), "数据刷新只用于走势图和K线图，请先点选一个图表窗口。  ", "提示", MB_OK | MB_ICONINFORMATION);
}

void TMFrame::ToolButton9Click(TObject* sender) { N22Click(sender); }

void TMFrame::CycleClick(TObject* sender) {
  const int cycle = TagOf(sender);
  if (cycle >= 0) ChangeCycle(cycle);
}

void TMFrame::MenuItem119Click(TObject* sender) {
  if (TTechForm* kline = ActiveKLine()) kline->ChangePeriod(TagOf(sender));
}

// 信息窗口: the active chart's side panel.
void TMFrame::ToolButton22Click(TObject*) {
  TMultiViewChild* active = ActiveView();
  if (auto* trend = dynamic_cast<TRendForm*>(active)) {
    trend->N5Click(nullptr);
  } else if (auto* kline = dynamic_cast<TTechForm*>(active)) {
    kline->N5Click(nullptr);
  }
}

// ---- 分析 ----------------------------------------------------------------------------------------

void TMFrame::MenuItem117Click(TObject*) {
  TMultiViewChild* active = ActiveView();
  TTechForm* kline = dynamic_cast<TTechForm*>(active);
  if (W1 != nullptr) {
    W1->SetVisible(false);
    if (kline != nullptr) {
      const STKPTR stk = kline->attr.instrument;
      const TMarketData* table = stk.market < kMaxMarkets ? GetMarketTable(stk.market) : nullptr;
      W1->SetVisible(table != nullptr && table->record.kind == 1);
      auto checked = [kline](int i) { return kline->adjustItems[i] != nullptr && kline->adjustItems[i]->Checked(); };
      TMenuItem* mine = checked(1) ? N41 : checked(2) ? N42 : N40;
      if (mine != nullptr) mine->SetChecked(true);
    }
  }
  if (kline != nullptr) {
    const bool overlays = kline->overlaySet && kline->OverlayCount() > 0;
    if (D1 != nullptr) D1->SetVisible(overlays);
    if (overlays) {
      TMenuItem* axis = kline->overlayRelativeAxis ? R1 : A2;
      if (axis != nullptr) axis->SetChecked(true);
    }
    if (P1 != nullptr) P1->SetVisible(!(kline->overlaySet && kline->OverlayCount() == 0));
  }
  if (active == nullptr || SelectIndex1 == nullptr) return;
  // Removing an item frees it with its sub-items.
  SelectIndex1->Clear();
  AddIndicatorMenuItems(SelectIndex1, IndicatorCatalog(), [this](TObject* s) { RefreshIndex(s); },
                        [kline](const IndicatorDef& def) { return kline != nullptr && kline->ShowsIndicator(def.name); });
}

void TMFrame::N40Click(TObject* sender) {
  TTechForm* kline = ActiveKLine();
  const int tag = TagOf(sender);
  if (kline == nullptr || tag < 0 || tag > 2) return;
  kline->N25Click(kline->adjustItems[tag]);
}

void TMFrame::N65Click(TObject*) {
  if (TTechForm* kline = ActiveKLine()) kline->N29Click(nullptr);
}

void TMFrame::R1Click(TObject* sender) {
  if (TTechForm* kline = ActiveKLine()) kline->R1Click(sender);
}

void TMFrame::A1Click(TObject*) {
  if (TTechForm* kline = ActiveKLine()) kline->N20Click(nullptr);
}

void TMFrame::V1Click(TObject* sender) {
  if (TTechForm* kline = ActiveKLine()) kline->V1Click(sender);
}

void TMFrame::G1Click(TObject*) {
  TTechForm* kline = ActiveKLine();
  if (kline == nullptr) return;
  if (CtrlR1 != nullptr && kline->N37 != nullptr) CtrlR1->SetChecked(kline->N37->Checked());
  if (S2 != nullptr && kline->N39 != nullptr) S2->SetChecked(kline->N39->Checked());
}

void TMFrame::CtrlR1Click(TObject*) {
  if (TTechForm* kline = ActiveKLine()) kline->N37Click(kline->N37);
}

void TMFrame::S2Click(TObject*) {
  if (TTechForm* kline = ActiveKLine()) kline->N39Click(kline->N39);
}

void TMFrame::MenuItem127Click(TObject*) {
  if (TTechForm* kline = ActiveKLine()) kline->N3Click(nullptr);
}

void TMFrame::R3Click(TObject*) {
  if (TTechForm* kline = ActiveKLine()) kline->R3Click(nullptr);
}

void TMFrame::N81Click(TObject*) {
  // The indicator save worker takes the same lock: the dialog edits the list alone. Left on
  // every way out, an exception from the dialog included, or the next save would wait forever.
  class CatalogLock {
   public:
    explicit CatalogLock(IIndicatorCatalog& catalog) : catalog_(catalog) { catalog_.Lock(); }
    ~CatalogLock() { catalog_.Unlock(); }
    CatalogLock(const CatalogLock&) = delete;
    CatalogLock& operator=(const CatalogLock&) = delete;

   private:
    IIndicatorCatalog& catalog_;
  } lock(IndicatorCatalog());
  ModalDialogScope modal;
  ShellDialogs().ManageIndicators(this);
}

void TMFrame::RefreshIndex(TObject* sender) {
  TTechForm* kline = ActiveKLine();
  auto* item = dynamic_cast<TMenuItem*>(sender);
  if (kline == nullptr || item == nullptr) return;
  std::string name = item->Caption().substr(0, kIndicatorNameBytes);
  while (!name.empty() && IsBlankOrControl(name.back())) name.pop_back();
  std::size_t start = 0;
  while (start < name.size() && IsBlankOrControl(name[start])) ++start;
  name.erase(0, start);
  kline->AttachIndicator(name.c_str(), 1);
}

// ---- Line tools ----------------------------------------------------------------------------------

void TMFrame::MenuItem128Click(TObject*) {
  auto* box = dynamic_cast<TLineToolBox*>(LineToolBox);
  if (ActiveKLine() == nullptr || box == nullptr) return;
  for (TMenuItem* line : LineItems) {
    if (line != nullptr && line->Tag() >= TLineToolBox::kFirstTool && line->Tag() <= TLineToolBox::kLastTool)
      line->SetChecked(box->ButtonDown(line->Tag()));
  }
}

void TMFrame::LineBtnClick(TObject*) {
  TTechForm* kline = ActiveKLine();
  if (kline == nullptr || LineBtn == nullptr) return;
  auto* box = dynamic_cast<TLineToolBox*>(LineToolBox);
  if (box == nullptr) {
    box = new TLineToolBox(this);
    // A child of the main window rather than a pop-up of its own.
    box->SetParent(this);
    LineToolBox = box;
    box->SetBounds(Width() - kLineToolBoxRightGap, kLineToolBoxTop, TLineToolBox::kWidth, box->Height());
  }
  if (LineBtn->Down()) {
    box->Show();
    if (kline->NLine != nullptr) kline->NLine->SetChecked(true);
  } else {
    box->Hide();
    // No tool stays chosen behind a hidden palette.
    box->ReleaseToolButton(LineTool);
    LineTool = -1;
    if (kline->NLine != nullptr) kline->NLine->SetChecked(false);
  }
}

void TMFrame::LineClick(TObject* sender) {
  TTechForm* kline = ActiveKLine();
  const int tag = TagOf(sender);
  if (kline == nullptr || LineBtn == nullptr) return;
  LineBtn->SetDown(true);
  LineBtnClick(LineBtn);
  auto* box = dynamic_cast<TLineToolBox*>(LineToolBox);
  if (box == nullptr) return;
  if (LineTool != -1) box->SetButtonDown(LineTool, false);
  if (tag == kDeleteAllLines) {
    DeleteAllLinesAfterAsking(*this);
    return;
  }
  LineTool = tag;
  box->SetButtonDown(tag, true);
}

void TMFrame::Line28Click(TObject* sender) {
  TTechForm* kline = ActiveKLine();
  if (kline == nullptr || LineBtn == nullptr) return;
  LineBtn->SetDown(true);
  LineBtnClick(LineBtn);
  auto* spiral = dynamic_cast<TMenuItem*>(sender);
  if (spiral == nullptr) {
    for (TMenuItem* line : LineItems) {
      if (line != nullptr && line->Tag() == kSpiralTool) spiral = line;
    }
  }
  if (spiral == nullptr) return;
  spiral->SetChecked(!spiral->Checked());
  const bool on = spiral->Checked();
  if (auto* box = dynamic_cast<TLineToolBox*>(LineToolBox)) box->SetButtonDown(kSpiralTool, on);
  ShowCycleDateTable(*kline, on);
}

// ---- 工具 ----------------------------------------------------------------------------------------

void TMFrame::MenuItem143Click(TObject*) {
  TMultiViewChild* active = ActiveView();
  if (MenuItem145 != nullptr) MenuItem145->SetVisible(active != nullptr && active->attr.kind == VIEW_REPORT);
}

void TMFrame::MenuItem144Click(TObject*) {
  ModalDialogScope modal;
  ShellDialogs().EditUserBlocks(this);
}

void TMFrame::MenuItem145Click(TObject*) {
  if (auto* report = dynamic_cast<TReport*>(ActiveView())) report->N10Click(nullptr);
}

void TMFrame::N35Click(TObject*) {
  TSetHotkeyDlg* dialog = NewForm<TSetHotkeyDlg>(this);
  int result = 0;
  {
    ModalDialogScope modal;
    result = dialog->ShowModal();
  }
  TComponent::Free(dialog);
  if (result == 1) UpdateHotkeyCaptions();
}

// The time zone of the item's tag: the charts reload for the new offsets, the lists repaint.
void TMFrame::ReferZoneClick(TObject* sender) {
  const int zone = TagOf(sender);
  if (!ApplyTimeZone(&TimeZones, zone)) return;
  if (auto* item = dynamic_cast<TMenuItem*>(sender)) item->SetChecked(true);
  ForEachCellBackwards(pageWindow_, [](TMultiViewChild* cell) {
    if (cell->attr.kind == VIEW_TREND || cell->attr.kind == VIEW_KLINE) {
      cell->InitView();
    } else if (cell->attr.kind == VIEW_REPORT) {
      cell->Invalidate();
    }
  });
}

void TMFrame::RecolourForTheme() {
  // The same path as a colour change from the options dialog.
  HubOptionsChanged(0);
}

void TMFrame::SetColourScheme(int scheme) {
  const bool changed = scheme != LastTheme;
  LastTheme = scheme;
  CheckColourScheme();
  if (changed) RecolourForTheme();
}

void TMFrame::CheckColourScheme() {
  if (N68 == nullptr) return;
  for (int i = 0; i < N68->Count(); ++i) N68->Items(i)->SetChecked(N68->Items(i)->Tag() == LastTheme);
}

// The colour scheme of the item's tag.
void TMFrame::ColorClick(TObject* sender) {
  auto* item = dynamic_cast<TMenuItem*>(sender);
  if (item == nullptr) return;
  SetColourScheme(item->Tag());
}

void TMFrame::ToolButton15Click(TObject*) {
  if (N68 == nullptr || N68->Count() < 2) return;
  const int highest = N68->Items(N68->Count() - 1)->Tag();
  SetColourScheme(LastTheme >= highest || LastTheme < 0 ? 0 : LastTheme + 1);
}

// 循环报价: the quote-cycling dialog.
void TMFrame::N55Click(TObject*) {
  zuvo::shell::RefreshIntervals& intervals = zuvo::shell::ProcessRefreshIntervals();
  InputTextRequest request;
  request.caption = "循环报价时间设定";
  request.prompt = "请输入秒数:";
  request.text = std::to_string(intervals.pageTime);
  request.maxLength = 10;
  request.firstButton = "开始循环";
  request.secondButton = "停止循环";
  InputTextAnswer answer;
  {
    ModalDialogScope modal;
    answer = ShellDialogs().InputText(this, request);
  }
  if (answer.modalResult == 1) {
    if (!answer.text.empty()) {
      // Only whole numbers of 0 to a day, read whole: anything else is said and changes nothing,
      // as a negative or overflowing number would have turned the period into a step every tick
      // or never, and "1e3" or "12.5" into another period than the one typed.
      int seconds = 0;
      if (!zuvo::core::ReadTypedCount(answer.text, static_cast<int>(kMaxPageTime), &seconds)) {
        const std::string text = "秒数必须是0到" + std::to_string(kMaxPageTime) + "之间的整数。  ";
        MessageBoxA(HandleAllocated() ? Handle() : nullptr, text.c_str(), "提示", MB_OK | MB_ICONWARNING | MB_TOPMOST);
        return;
      }
      intervals.pageTime = seconds;
    }
    char value[16];
    std::snprintf(value, sizeof value, "%d", intervals.pageTime);
    WritePrivateProfileStringA("Parameter", "PageTime", value, kProgramSettings);
    QuoteCycling = intervals.pageTime != 0;
  } else if (answer.modalResult == kInputTextEscaped) {
    return;   // Esc: the cycling goes on, or stays off, as it was
  } else {
    QuoteCycling = false;
  }
  if (N55 != nullptr) N55->SetChecked(QuoteCycling);
}

// 页面循环: the next (Shift: previous) page.
void TMFrame::ToolButton23Click(TObject*) {
  const int count = PageListCount();
  if (count <= 0) {
    // Only saved pages take turns: without one the click would show nothing at all.
    MessageBoxA(HandleAllocated() ? Handle() : nullptr, "还没有保存的页面可以循环显示，请先保存页面。  ", "提示",
                MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
    return;
  }
  const bool backwards = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  const std::string path = PagePath();
  const int p = path.empty() ? -1 : FindPageByPath(path);
  const int tag = CyclePageTag(p, count, backwards);
  if (ToolBar1 != nullptr) ToolBar1->Repaint();
  pages_.OpenPageByTag(tag);
}

int TMFrame::CyclePageTag(int position, int count, bool backwards) {
  if (count <= 0) return 0;
  if (!backwards) return position < 0 || position >= count - 1 ? 1 : position + 2;
  return position <= 0 || position >= count ? count : position;
}

void TMFrame::N12Click(TObject*) {
  if (pageWindow_ == nullptr) return;
  if (PageHasEmptyCell()) {
    MessageBoxA(HandleAllocated() ? Handle() : nullptr, "请先指定空白窗口的内容。  ", "提示",
                MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
    return;
  }
  SavePage(IsDefaultPagePath(PagePath()) ? kPageSaveAs : kPageSaveNormal);
}

void TMFrame::N1Click(TObject*) {
  if (C1 != nullptr) C1->SetCaption(GetConnectionState() == 3 ? "断开连接(&D)" : "连接主站(&C)");
  // 打印 is greyed while the active view has nothing to print (the ranking).
  if (MenuItem90 != nullptr) {
    const TMultiViewChild* active = ActiveView();
    MenuItem90->SetEnabled(active != nullptr && active->attr.kind != VIEW_INTESORT);
  }
  if (N54 == nullptr) return;
  char key[kHotKeyTextSize] = {};
  FormatHotKeyCaption(HotKeyTable[kZoomCommand - 1], key, sizeof key);
  const bool zoomed = pageWindow_ != nullptr && pageWindow_->zoomedCell != nullptr;
  char caption[kHotKeyTextSize + 32];
  std::snprintf(caption, sizeof caption, zoomed ? "窗口还原      %s" : "窗口放大      %s", key);
  N54->SetCaption(caption);
}

// ---- 交易 ----------------------------------------------------------------------------------------

void TMFrame::StartOrderProgram(int entry) {
  const std::string name = ReadMenuProfile("CONSIGN", "Name" + std::to_string(entry), kTradingFile, kMaxProgramName);
  const std::string path = ReadMenuProfile("CONSIGN", "Exe" + std::to_string(entry), kTradingFile, kMaxProgramPath - 1);
  HWND owner = HandleAllocated() ? Handle() : nullptr;
  auto fail = [&](const char* format) {
    char text[kMaxProgramName + 128];
    std::snprintf(text, sizeof text, format, name.c_str());
    MessageBoxA(owner, text, "错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
  };
  if (path.empty()) {
    fail("无法运行下单程序 %s ，程序路径为空。  ");
    return;
  }
  char full[kMaxProgramPath];
  const DWORD n = GetFullPathNameA(path.c_str(), kMaxProgramPath, full, nullptr);
  if (n == 0 || n >= kMaxProgramPath) {
    fail("无法运行下单程序 %s ，安装路径太深。  ");
    return;
  }
  std::string folder(full, n);
  const std::size_t slash = folder.find_last_of("\\/");
  folder = slash == std::string::npos ? std::string() : folder.substr(0, slash);
  // A path that names a document goes to the desktop's opener, which may open nothing later.
  char failure[kMaxProgramName + 128];
  std::snprintf(failure, sizeof failure, "无法运行下单程序 %s 。  ", name.c_str());
  const std::string failed = failure;
  const HINSTANCE result = zuvo::platform::ShellExecuteReportingA(
      owner, "open", full, nullptr, folder.empty() ? nullptr : folder.c_str(), SW_SHOWNORMAL,
      [owner, failed] { MessageBoxA(owner, failed.c_str(), "错误", MB_OK | MB_ICONERROR | MB_TOPMOST); });
  if (reinterpret_cast<INT_PTR>(result) <= 32) fail("无法运行下单程序 %s 。  ");
}

// 交易 without an item: the first configured order program, else the trading settings.
void TMFrame::MenuItem142Click(TObject* sender) {
  auto* item = dynamic_cast<TMenuItem*>(sender);
  if (item != nullptr) {
    const int tag = item->Tag();
    if (tag == 100) {
      N30Click(sender);
    } else if (tag == 101) {
      SmartDealClick(sender);
    } else if (tag == 102) {
      ShowQuickOrderBar(!item->Checked());
    } else if (tag >= 1 && tag <= kOrderPrograms) {
      StartOrderProgram(tag - 1);
    }
    return;
  }
  for (int entry = 0; entry < kOrderPrograms; ++entry) {
    const std::string key = std::to_string(entry);
    if (ReadMenuProfile("CONSIGN", "Exe" + key, kTradingFile, kMaxProgramPath - 1).empty() ||
        ReadMenuProfile("CONSIGN", "Name" + key, kTradingFile, kMaxProgramName).empty())
      continue;
    StartOrderProgram(entry);
    return;
  }
  N30Click(nullptr);
}

void TMFrame::N30Click(TObject*) {
  ModalDialogScope modal;
  ShellDialogs().EditOrderPrograms(this);
}

void TMFrame::SmartDealClick(TObject*) {
  ModalDialogScope modal;
  ShellDialogs().RunOrderWizard(this);
}

void TMFrame::ToolButton17Click(TObject*) {
  if (ToolButton17 == nullptr) return;
  ShowQuickOrderBar(ToolButton17->Down());
}

// The quick-order bar shown or hidden, with the 交易 menu's 闪电手 item (tag 102) and the tool
// button kept in step.
void TMFrame::ShowQuickOrderBar(bool show) {
  if (ToolButton17 != nullptr && ToolButton17->Down() != show) ToolButton17->SetDown(show);
  if (Trade1 != nullptr) {
    for (int i = 0; i < Trade1->Count(); ++i) {
      if (Trade1->Items(i)->Tag() == 102) Trade1->Items(i)->SetChecked(show);
    }
  }
  if (Panel4 != nullptr) Panel4->SetVisible(show);
}

// ---- Resize --------------------------------------------------------------------------------------

void TMFrame::FormResize(TObject*) {
  if (pageWindow_ != nullptr) {
    TWinControl* parent = ClientPanel != nullptr ? static_cast<TWinControl*>(ClientPanel) : this;
    pageWindow_->SetBounds(0, 0, parent->ClientWidth(), parent->ClientHeight());
  }
  if (LineToolBox != nullptr)
    LineToolBox->SetBounds(Width() - kLineToolBoxRightGap, kLineToolBoxTop, TLineToolBox::kWidth, LineToolBox->Height());
  if (Panel1 != nullptr && Panel1->Visible()) {
    // The strip's unit fits its column count to the window's width as it rebuilds the cells.
    RebuildQuoteStrip();
    UpdateSubscription(this, 1);
    Panel1->Invalidate();
  }
  if (ToolBar1 != nullptr) ToolBar1->Invalidate();
}

// ---- 走势图优先, 闪电图优先, 退出系统, 选项 ----------------------------------------------------------

void TMFrame::MenuItem94Click(TObject*) {
  if (MenuItem94 != nullptr) MenuItem94->SetChecked(!MenuItem94->Checked());
}

void TMFrame::T1Click(TObject*) {
  if (T1 != nullptr) T1->SetChecked(!T1->Checked());
}

void TMFrame::MenuItem109Click(TObject*) { Close(); }

void TMFrame::O2Click(TObject*) { RunViewOptionsCommand(this); }
