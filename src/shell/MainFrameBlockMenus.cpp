// The block, trading and alarm menus and the view tool buttons of the main window: 自选板块
// under 板块 and the handler of every block item, 交易 rebuilt from the trading settings, the
// alarm switch and the two alarm windows, 走势图 / K线图, 放大 / 缩小 and 新闻.
#include "shell/MainFrame.h"

#include "data/BlockGroup.h"
#include "data/Messages.h"
#include "platform/windows/Message.h"
#include "platform/windows/MessageBox.h"
#include "platform/kernel/Profile.h"
#include "platform/text/Text.h"
#include "platform/windows/WinUser.h"
#include "shell/Alarms.h"
#include "shell/Cell.h"
#include "shell/Commands.h"
#include "shell/NavList.h"
#include "shell/PageWindow.h"
#include "shell/ViewHelpers.h"
#include "shell/ViewSurfaces.h"

#include <cstring>
#include <vector>

using namespace zuvo::platform;

namespace {

constexpr char kUserBlockMenuCaption[] = "自选板块";
constexpr char kTradingSettings[] = "..\\CFG\\TRADING.INI";
constexpr int kOrderProgramCount = 4;
// The longest order-program name kept (a path-sized field).
constexpr std::size_t kOrderProgramNameBytes = 259;
constexpr int kTradingSettingsTag = 100;
constexpr int kOrderWizardTag = 101;
constexpr int kQuickOrderTag = 102;
constexpr int kNewsCommand = 44;

TMenuItem* AddMenuItem(TMenuItem* parent, const std::string& caption, int tag, TNotifyEvent onClick) {
  auto* item = new TMenuItem(parent);
  item->SetCaption(caption);
  item->SetTag(tag);
  item->OnClick = std::move(onClick);
  parent->Add(item);
  return item;
}

std::string BlockName(const BlockRecord& block) {
  return std::string(block.name, strnlen(block.name, sizeof block.name));
}

// [CONSIGN] "Name<i>" of the trading settings: at most 259 bytes, never ending inside a
// double-byte character.
std::string OrderProgramName(int i) {
  char key[16];
  std::snprintf(key, sizeof key, "Name%d", i);
  const std::string text = zuvo::platform::profile::ReadText("CONSIGN", key, "", kTradingSettings, 1023);
  return text.substr(0, gbk::CutLength(text, kOrderProgramNameBytes));
}

}  // namespace

void TMFrame::AttachBlockMenuHandlers() {
  auto attach = [](TMenuItem* item, TNotifyEvent handler) {
    if (item != nullptr) item->OnClick = std::move(handler);
  };
  auto attachButton = [](TToolButton* button, TNotifyEvent handler) {
    if (button != nullptr) button->OnClick = std::move(handler);
  };
  attach(O1, [this](TObject* s) { O1Click(s); });
  attach(S1, [this](TObject* s) { S1Click(s); });
  attach(L1, [this](TObject* s) { L1Click(s); });
  attach(FullScreen1, [this](TObject* s) { MenuItem95Click(s); });
  attach(FullScreen2, [this](TObject* s) { MenuItem95Click(s); });
  attachButton(AlarmBtn, [this](TObject* s) { ToolButton19Click(s); });
  attachButton(TrendBtn, [this](TObject* s) { ToolButton2Click(s); });
  attachButton(KLineBtn, [this](TObject* s) { ToolButton3Click(s); });
  attachButton(NewsBtn, [this](TObject* s) { ToolButton5Click(s); });
  attachButton(ZoomInBtn, [this](TObject* s) { ToolButton6Click(s); });
  attachButton(ZoomOutBtn, [this](TObject* s) { ToolButton7Click(s); });
  attachButton(FullScreenBtn, [this](TObject* s) { ToolButton8Click(s); });
}

// ---- 交易 -----------------------------------------------------------------------------------------

void TMFrame::BuildTradingMenu() {
  if (Trade1 != nullptr) {
    Trade1->Clear();
    const TNotifyEvent onClick = [this](TObject* s) { MenuItem142Click(s); };
    bool anyProgram = false;
    for (int i = 0; i < kOrderProgramCount; ++i) {
      const std::string name = OrderProgramName(i);
      if (name.empty()) continue;
      AddMenuItem(Trade1, name, i + 1, onClick);
      anyProgram = true;
    }
    if (anyProgram) AddMenuItem(Trade1, "-", 0, nullptr);
    AddMenuItem(Trade1, "条件单(&O)", kOrderWizardTag, onClick);
    // Shows or hides the quick-order bar; checked while it shows.
    TMenuItem* quick = AddMenuItem(Trade1, "闪电手", kQuickOrderTag, onClick);
    quick->SetChecked(Panel4 != nullptr && Panel4->Visible());
    AddMenuItem(Trade1, "交易设置(&S)", kTradingSettingsTag, onClick);
  }
  if (ToolButton17 != nullptr) ToolButton17->SetVisible(false);
}

// ---- 板块 -----------------------------------------------------------------------------------------

void TMFrame::BuildUserBlockMenu() {
  if (BlockMenu1 == nullptr) return;
  const int count = BlockMenu1->Count();
  if (count > 0 && BlockMenu1->Items(count - 1)->Caption() == kUserBlockMenuCaption) BlockMenu1->Delete(count - 1);
  TMenuItem* userBlocks = AddMenuItem(BlockMenu1, kUserBlockMenuCaption, 0, nullptr);
  const TNotifyEvent onClick = [this](TObject* s) { NClick(s); };
  for (int slot = 0; slot < BlockSlotCount && slot < kMaxBlocks; ++slot) {
    const BlockRecord& block = BlockTable[slot];
    if (block.used == 0 || block.kind != kBlockUser) continue;
    AddMenuItem(userBlocks, BlockName(block), block.id, onClick);
  }
  if (userBlocks->Count() == 0) BlockMenu1->Delete(BlockMenu1->IndexOf(userBlocks));
}

void TMFrame::NClick(TObject* sender) {
  auto* item = dynamic_cast<TMenuItem*>(sender);
  if (item == nullptr || item->Tag() < 0 || item->Tag() > 0xFFFF) return;
  // The list selects the block's tab or adds one; with 64 tabs it says why it cannot.
  TMultiViewChild* list = BlockListView(item->Tag());
  if (list != nullptr) list->ViewNotify(VN_SHOWINSTRUMENT, STKPTR(), item->Tag(), static_cast<std::intptr_t>(list->attr.sortColumn));
}

// ---- 行情预警 -------------------------------------------------------------------------------------

void TMFrame::O1Click(TObject*) {
  if (O1 != nullptr) O1->SetChecked(!O1->Checked());
}

void TMFrame::AskToEnableAlarms() {
  if (O1 == nullptr || O1->Checked()) return;
  const int answer = MessageBoxA(Handle(), "预警功能已禁用。要启用吗?  ", "确认",
                                 MB_YESNO | MB_ICONQUESTION | MB_TOPMOST);
  if (answer == IDYES) O1->SetChecked(true);
}

void TMFrame::S1Click(TObject*) {
  AskToEnableAlarms();
  if (Alartfm == nullptr) Alartfm = MakeAlarmListForm(this);
  if (Alartfm == nullptr) return;   // no alarm windows registered
  Alartfm->Show();
  Alartfm->FillAlarmGrid();
}

void TMFrame::L1Click(TObject*) {
  AskToEnableAlarms();
  if (AlarmWin != nullptr) {
    AlarmWin->FillTriggeredGrid();
  } else {
    AlarmWin = MakeTriggeredAlarmWindow(nullptr);
  }
  if (AlarmWin != nullptr) AlarmWin->Show();
}

void TMFrame::ToolButton19Click(TObject* sender) { L1Click(sender); }

void TMFrame::CloseAlarmWindows() {
  if (Alartfm != nullptr) {
    TAlartfm* form = Alartfm;
    Alartfm = nullptr;
    form->Hide();
    TComponent::Free(form);
  }
  if (AlarmWin != nullptr) {
    TAlarmWin* window = AlarmWin;
    AlarmWin = nullptr;
    window->Hide();
    TComponent::Free(window);
  }
}

// ---- View tool buttons ----------------------------------------------------------------------------

void TMFrame::ToolButton2Click(TObject*) { ShowChartFromButton(VIEW_TREND); }

void TMFrame::ToolButton3Click(TObject*) { ShowChartFromButton(VIEW_KLINE); }

void TMFrame::ShowChartFromButton(ViewKind target) {
  TMultiViewMain* page = pageWindow_;
  TMultiViewChild* active = page != nullptr ? page->activeCell : nullptr;
  if (active == nullptr) return;
  const ViewKind otherChart = target == VIEW_KLINE ? VIEW_TREND : VIEW_KLINE;
  const ViewKind kind = active->attr.kind;
  if (kind == target) return;   // shown already
  if (kind != otherChart && kind != VIEW_REPORT && kind != VIEW_F10 && kind != VIEW_INTESORT) {
    // The news and notes name no instrument to chart: the trader is told where to start.
    SayChartNeedsInstrumentView(target);
    return;
  }
  STKPTR instrument;
  if (!ChartInstrumentOf(active, &instrument)) {
    SayChooseRankingRow(Handle());
    return;
  }

  VIEW_ATTR_12 attr;
  if (DefaultViewAttr(target, &attr) == 0) return;
  attr.instrument = instrument;
  attr.currentBlock = active->attr.currentBlock;
  BuiltNavListGuard built;
  TakeFromActiveView(attr, active, built, false);

  if (TMultiViewChild* linked = page->FindViewByKind(target, false)) {
    if (navlist::Resolve(attr.NavListId()) != nullptr) navlist::AddRef(attr.NavListId());
    linked->ViewNotify(VN_SHOWINSTRUMENT, attr.instrument, static_cast<int>(attr.currentBlock),
                       reinterpret_cast<std::intptr_t>(&attr));
    if (page->KnownCell(linked) != nullptr && page->zoomedCell != nullptr && page->zoomedCell != linked)
      PostMessageA(page->Handle(), MsgCellZoom, 0, reinterpret_cast<LPARAM>(linked));
    return;
  }
  if (active->node == nullptr) return;
  page->ChangeCellView(active->node, &attr, 1);
}

void TMFrame::ToolButton5Click(TObject*) { ExecuteCommand(kNewsCommand); }

void TMFrame::ToolButton6Click(TObject*) { StepZoom(1); }

void TMFrame::ToolButton7Click(TObject*) { StepZoom(-1); }

void TMFrame::StepZoom(int step) {
  TMultiViewMain* page = pageWindow_;
  TMultiViewChild* active = page != nullptr ? page->activeCell : nullptr;
  if (active == nullptr) return;
  // The ranking has no sizes to step through: the trader is told which views zoom.
  if (active->attr.kind == VIEW_INTESORT) {
    MessageBoxA(Handle(), step > 0 ? "放大只用于行情列表、图表和资讯窗口，请先点选其中一个窗口。  "
                                   : "缩小只用于行情列表、图表和资讯窗口，请先点选其中一个窗口。  ",
                "提示", MB_OK | MB_ICONINFORMATION);
    return;
  }
  if (active->attr.kind != VIEW_TREND) {
    active->ViewNotify(VN_FONTSTEP, STKPTR(0, 0, 0), step, 0);
    return;
  }
  // The trend view zooms with its arrow keys: a whole key stroke goes to its own window, so no
  // key is left down and no other window sees it.
  if (!active->HandleAllocated()) return;
  // One live day is as close as the trend goes (and a trade page has no days to step): said,
  // rather than a click that changes nothing.
  if (active->ViewNotify(VN_CANZOOM, STKPTR(0, 0, 0), step > 0 ? 1 : -1, 0) == 0) {
    MessageBoxA(Handle(), step > 0 ? "走势图已是最近一天，不能再放大。  " : "当前走势图不能再缩小。  ", "提示",
                MB_OK | MB_ICONINFORMATION);
    return;
  }
  const WPARAM key = step > 0 ? VK_UP : VK_DOWN;
  constexpr LPARAM kExtendedKey = LPARAM{1} << 24;
  constexpr LPARAM kRelease = (LPARAM{1} << 30) | (LPARAM{1} << 31);
  const LPARAM press = 1 | kExtendedKey;   // repeat count 1
  SendMessageA(active->Handle(), WM_KEYDOWN, key, press);
  // The press may have closed the view.
  if (page->KnownCell(active) == nullptr || !active->HandleAllocated()) return;
  SendMessageA(active->Handle(), WM_KEYUP, key, press | kRelease);
}
