// The stacking of the program's top-level windows and open message boxes: the order the platform
// mapped and raised them in, with the open boxes kept on top.
#include "platform/windows/internal/Stacking.h"

#include "platform/windows/MessageBox.h"
#include "platform/kernel/internal/Ownership.h"
#include "platform/windows/internal/HostWidget.h"
#include "platform/windows/internal/Window.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <vector>

namespace zuvo::platform::win {
namespace {

// One entry: a window of the registry, or an open box (window null).
struct Stacked {
  HWND window = nullptr;
  QPointer<QWidget> box;
  HWND owner = nullptr;
  std::string caption;
  bool standardDialog = false;   // a box that is one of the standard dialogs
  bool IsBox() const { return window == nullptr; }
};

// Bottom first. Never destroyed: a window may go while the process exits.
std::vector<Stacked>& StackOrder() {
  static auto* stack = new UiThreadOwned<std::vector<Stacked>>("the window stacking");
  return stack->Get();
}

// Drops the windows that are gone and the boxes that closed without saying so.
void PruneStack(std::vector<Stacked>& stack) {
  stack.erase(std::remove_if(stack.begin(), stack.end(),
                             [](const Stacked& s) { return s.IsBox() ? s.box.isNull() : !Find(s.window); }),
              stack.end());
}

bool HeadlessScreen() {
  const QString name = QGuiApplication::platformName();
  return name == QLatin1String("offscreen") || name == QLatin1String("minimal");
}

void RemoveWindow(std::vector<Stacked>& stack, HWND window) {
  stack.erase(std::remove_if(stack.begin(), stack.end(), [window](const Stacked& s) { return s.window == window; }),
              stack.end());
}

}  // namespace

namespace {

std::atomic<MainWindowFinder> mainWindowFinder{nullptr};
std::atomic<WorkChainFinder> workChainFinder{nullptr};

bool StaysOnTop(const Stacked& s) {
  if (s.IsBox()) return false;
  WindowPtr w = Find(s.window);
  return w && (w->exStyle & WS_EX_TOPMOST) != 0;
}

// `window` is `owner` or owned by it, directly or through other owned windows.
bool OwnedBy(HWND window, HWND owner) {
  for (WindowPtr w = Find(window); w; w = Find(w->owner)) {
    if (w->handle == owner) return true;
    if (w->owner == nullptr) break;
  }
  return false;
}

bool Overlap(HWND a, HWND b) {
  RECT ra{}, rb{};
  if (!GetWindowRect(a, &ra) || !GetWindowRect(b, &rb)) return false;
  return std::max(ra.left, rb.left) < std::min(ra.right, rb.right) &&
         std::max(ra.top, rb.top) < std::min(ra.bottom, rb.bottom);
}

bool Shown(HWND window) {
  WindowPtr w = Find(window);
  return w && (w->style & WS_VISIBLE) != 0;
}

// Each owned window just above its owner when it lies below it (a few rounds settle chains).
void KeepOwnedAboveOwners(std::vector<Stacked>& stack) {
  for (int round = 0; round < 4; ++round) {
    bool moved = false;
    for (std::size_t i = 0; i < stack.size(); ++i) {
      if (stack[i].IsBox()) continue;
      WindowPtr w = Find(stack[i].window);
      if (!w || w->owner == nullptr) continue;
      const HWND owner = w->owner;
      auto at = std::find_if(stack.begin() + static_cast<std::ptrdiff_t>(i) + 1, stack.end(),
                             [owner](const Stacked& s) { return s.window == owner; });
      if (at == stack.end()) continue;
      Stacked entry = stack[i];
      const std::size_t ownerAt = static_cast<std::size_t>(at - stack.begin());
      stack.insert(stack.begin() + static_cast<std::ptrdiff_t>(ownerAt) + 1, entry);
      stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(i));
      moved = true;
      --i;
    }
    if (!moved) break;
  }
}

// The windows above the active one that cover the control with its keyboard (the focus, or the
// whole window when no control of it has the focus) without having been activated go just below
// it, keeping their order: what the trader types into stays in sight. One that leaves that control
// free stays above (a pop-up with no room beside a large dialog lies over its edge, seen whole).
// Over the main window they stay: it is what they come up over. Tips and the active window's own
// windows stay above.
void KeepActiveWindowClear(std::vector<Stacked>& stack, HWND active, HWND main) {
  if (active == nullptr || active == main || !Shown(active)) return;
  auto at = std::find_if(stack.begin(), stack.end(), [active](const Stacked& s) { return s.window == active; });
  if (at == stack.end()) return;
  HWND keys = active;
  if (const HWND focus = FocusWindow(); focus != nullptr && RootOf(focus) == active) keys = focus;
  std::vector<Stacked> below;
  for (auto it = at + 1; it != stack.end();) {
    WindowPtr w = it->IsBox() ? nullptr : Find(it->window);
    const bool covers = w && (w->style & WS_VISIBLE) != 0 && (w->exStyle & WS_EX_NOACTIVATE) == 0 &&
                        !OwnedBy(it->window, active) && Overlap(it->window, keys);
    if (!covers) {
      ++it;
      continue;
    }
    below.push_back(*it);
    it = stack.erase(it);
  }
  at = std::find_if(stack.begin(), stack.end(), [active](const Stacked& s) { return s.window == active; });
  stack.insert(at, below.begin(), below.end());
}

}  // namespace

void SetStackingFinders(MainWindowFinder main, WorkChainFinder chain) {
  mainWindowFinder.store(main);
  workChainFinder.store(chain);
}

void NoteRaised(HWND window) {
  CancelHint();
  std::vector<Stacked>& stack = StackOrder();
  PruneStack(stack);
  RemoveWindow(stack, window);
  stack.push_back(Stacked{window, nullptr, nullptr, {}});
  Restack();
}

void NoteLowered(HWND window) {
  std::vector<Stacked>& stack = StackOrder();
  PruneStack(stack);
  RemoveWindow(stack, window);
  stack.insert(stack.begin(), Stacked{window, nullptr, nullptr, {}});
  Restack();
}

void Restack() {
  std::vector<Stacked>& stack = StackOrder();
  PruneStack(stack);
  const MainWindowFinder findMain = mainWindowFinder.load();
  const WorkChainFinder findChain = workChainFinder.load();
  const HWND main = findMain != nullptr ? findMain() : nullptr;
  const std::vector<HWND> chain = findChain != nullptr ? findChain() : std::vector<HWND>{};
  const HWND active = ActiveWindow();
  auto worksIn = [&](HWND window) {
    return window != main && (window == active || std::find(chain.begin(), chain.end(), window) != chain.end());
  };
  // The boxes go over every window, keeping their own order (the last opened on top); the
  // windows that stay on top go over the others but for those the trader works in, keeping theirs.
  auto firstBox = std::stable_partition(stack.begin(), stack.end(), [](const Stacked& s) { return !s.IsBox(); });
  std::stable_partition(stack.begin(), firstBox,
                        [&](const Stacked& s) { return !StaysOnTop(s) && !worksIn(s.window); });
  KeepOwnedAboveOwners(stack);
  KeepActiveWindowClear(stack, active, main);
  // Without a screen nothing lies over anything: the order above is all there is.
  if (HeadlessScreen()) return;
  // On the screen each shown window is raised in turn from the bottom, the boxes last: a window
  // manager's own raising (or its hint of staying on top) does not decide the order.
  for (const Stacked& s : stack) {
    if (s.IsBox()) {
      if (s.box->isVisible()) s.box->raise();
      continue;
    }
    WindowPtr w = Find(s.window);
    QWidget* outer = w ? OuterWidget(*w) : nullptr;
    if (outer != nullptr && outer->isVisible()) outer->raise();
  }
}

void NoteBoxOpened(QWidget* box, HWND owner, const std::string& caption, bool standardDialog) {
  CancelHint();
  std::vector<Stacked>& stack = StackOrder();
  PruneStack(stack);
  stack.erase(std::remove_if(stack.begin(), stack.end(), [box](const Stacked& s) { return s.IsBox() && s.box == box; }),
              stack.end());
  Stacked entry;
  entry.box = box;
  entry.owner = owner;
  entry.caption = caption;
  entry.standardDialog = standardDialog;
  stack.push_back(std::move(entry));
  if (!HeadlessScreen()) box->raise();
}

void NoteBoxClosed(QWidget* box) {
  std::vector<Stacked>& stack = StackOrder();
  stack.erase(std::remove_if(stack.begin(), stack.end(), [box](const Stacked& s) { return s.IsBox() && s.box == box; }),
              stack.end());
  PruneStack(stack);
}

QWidget* TopOpenBox() {
  std::vector<Stacked>& stack = StackOrder();
  PruneStack(stack);
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    if (it->IsBox() && it->box->isVisible()) return it->box;
  }
  return nullptr;
}

}  // namespace zuvo::platform::win

namespace zuvo::platform {

std::vector<StackedWindow> StackedWindows() {
  std::vector<win::Stacked>& stack = win::StackOrder();
  win::PruneStack(stack);
  std::vector<StackedWindow> shown;
  auto add = [&shown](HWND window) {
    win::WindowPtr w = win::Find(window);
    if (!w || (w->style & WS_CHILD) != 0 || (w->style & WS_VISIBLE) == 0) return;
    StackedWindow entry;
    entry.window = window;
    entry.owner = w->owner;
    entry.caption = w->text;
    shown.push_back(std::move(entry));
  };
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    if (!it->IsBox()) {
      add(it->window);
    } else if (it->box->isVisible()) {
      StackedWindow entry;
      entry.messageBox = !it->standardDialog;
      entry.standardDialog = it->standardDialog;
      entry.owner = it->owner;
      entry.caption = it->caption;
      shown.push_back(std::move(entry));
    }
  }
  // Shown windows never mapped or raised through the platform lie below, in creation order.
  const std::vector<win::WindowPtr> all = win::AllWindows();
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    const HWND window = (*it)->handle;
    if (std::none_of(stack.begin(), stack.end(), [window](const win::Stacked& s) { return s.window == window; }))
      add(window);
  }
  return shown;
}

}  // namespace zuvo::platform
