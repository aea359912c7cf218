// The application message hook's decision (see KeyRouting.h).
#include "shell/KeyRouting.h"

#include "shell/ViewSurfaces.h"

namespace {

constexpr WPARAM kSystemCommandMask = 0xFFF0;
constexpr WPARAM kEnterChar = 13;
constexpr WPARAM kEscapeChar = 27;
constexpr WPARAM kSpaceChar = 32;
constexpr WPARAM kLastControlLetter = 26;   // Ctrl+Z

KeyRoute Execute(int command, bool clearKey) {
  KeyRoute route;
  route.action = KeyAction::kExecute;
  route.command = command;
  route.handled = true;
  route.clearKey = clearKey;
  return route;
}

KeyRoute Swallow() {
  KeyRoute route;
  route.action = KeyAction::kSwallow;
  route.handled = true;
  return route;
}

bool IsFunctionKey(WPARAM key) { return key >= static_cast<WPARAM>(VK_F1) && key <= static_cast<WPARAM>(VK_F12); }

bool IsChartKind(ViewKind kind) { return kind == VIEW_TREND || kind == VIEW_KLINE; }

// A hot key's command, carried out, followed by the key cleared; or the key left to the active
// view when the command is bound to a kind of view the active one is not, so that the view's
// own use of the key (Home and End in the trend, the flash chart, F10 and the quote list) is
// not lost to a command that would do nothing there.
KeyRoute ExecuteOrLeave(int command, ViewKind activeKind) {
  if (!CommandActsIn(command, activeKind)) return {};
  return Execute(command, true);
}

KeyRoute KeyDown(const KeyRouteInput& input) {
  const WPARAM key = input.wParam;
  // Function keys act even while an edit control has the focus.
  if (IsFunctionKey(key)) {
    const int command = MatchHotKey(static_cast<unsigned>(key), input.keys);
    if (command != 0) return ExecuteOrLeave(command, input.activeViewKind);
  }
  if (key == 0) return Swallow();
  if (input.focusInEdit) return {};
  const int command = MatchHotKey(static_cast<unsigned>(key), input.keys);
  if (command != 0) return ExecuteOrLeave(command, input.activeViewKind);
  return {};
}

KeyRoute Character(const KeyRouteInput& input) {
  if (input.focusInEdit) return {};
  const WPARAM ch = input.wParam;
  if (ch >= 1 && ch <= kLastControlLetter && input.keys.ctrl) return {};
  if (ch == kEnterChar || ch == kEscapeChar) return Swallow();
  if (ch == kSpaceChar) return {};
  KeyRoute route;
  route.action = KeyAction::kOpenWizard;
  return route;
}

KeyRoute Wheel(const KeyRouteInput& input) {
  if (!input.mainWindowActive) return {};
  const bool away = static_cast<std::int16_t>((input.wParam >> 16) & 0xFFFF) > 0;
  KeyRoute route;
  route.action = KeyAction::kWheelKeys;
  route.handled = true;
  switch (input.activeViewKind) {
    case VIEW_TREND:
    case VIEW_KLINE:
      if ((input.activeModeFlags & (kChartModeTradeList | kChartModePriceSpread)) != 0) return {};
      if (input.activeSideListMode) return {};
      route.wheelKey = static_cast<WPARAM>(away ? VK_PRIOR : VK_NEXT);
      return route;
    case VIEW_REPORT:
      if ((input.activePropertyFlags & (kWheelPagesProperty | kWheelStepsProperty)) != 0) {
        route.wheelKey = static_cast<WPARAM>(away ? VK_PRIOR : VK_NEXT);
      } else {
        route.wheelKey = static_cast<WPARAM>(away ? VK_UP : VK_DOWN);
      }
      return route;
    default: return {};
  }
}

KeyRoute SystemCommand(const KeyRouteInput& input) {
  const WPARAM command = input.wParam & kSystemCommandMask;
  KeyRoute route;
  route.action = KeyAction::kSystemCommand;
  if (command == SC_MINIMIZE || command == SC_MAXIMIZE || command == SC_RESTORE) route.leaveFullScreen = true;
  if (command == SC_RESTORE) route.addSizingFrame = true;
  if (command == SC_MAXIMIZE) route.removeSizingFrame = true;
  if (command == kScScreenSave) route.handled = true;
  if (!route.leaveFullScreen && !route.handled) return {};
  return route;
}

}  // namespace

bool CommandActsIn(int command, ViewKind activeKind) {
  switch (command) {
    case 28:   // 成交明细
    case 29:
    case 30:   // 价量分布
    case 31:
    case 42:   // 周期循环
    case 43:
    case 74:   // 反向周期循环
    case 66:   // 信息窗口
      return IsChartKind(activeKind);
    case 63:   // 添加板块
    case 64:   // 关闭板块
      return activeKind == VIEW_REPORT;
    case 65:   // 加入自选
      return activeKind == VIEW_REPORT || IsChartKind(activeKind);
    case 67:   // 商品叠加 .. 坐标反转
    case 68:
    case 69:
    case 70:
    case 71:
    case 72:
    case 73:
    case 77:   // the K-line's own keys: 指标上翻, 指标下翻 ...
    case 78:
    case 79:
    case 80:
      return activeKind == VIEW_KLINE;
    default: return true;
  }
}

KeyRoute RouteMessage(const KeyRouteInput& input) {
  switch (input.message) {
    case WM_KEYDOWN:
      if (input.modalDepth > 0 || input.inOtherWindow || input.inPicker) return {};
      return KeyDown(input);
    case WM_SYSKEYDOWN: {
      if (input.modalDepth > 0 || input.inOtherWindow || input.inPicker) return {};
      const int command = MatchHotKey(static_cast<unsigned>(input.wParam), input.keys);
      if (command != 0) return Execute(command, false);
      return {};
    }
    case WM_CHAR:
      if (input.modalDepth > 0 || input.inOtherWindow) return {};
      return Character(input);
    case WM_SYSCOMMAND: return SystemCommand(input);
    case WM_MOUSEMOVE: {
      KeyRoute route;
      route.action = KeyAction::kDropCellHover;
      return route;
    }
    case WM_MOUSEWHEEL: return Wheel(input);
    default: return {};
  }
}
