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
#include <vector>

namespace zuvo::platform::win {
namespace {

// One entry: a window of the registry, or an open box (window null).
struct Stacked {
  HWND window = nullptr;
  QPointer<QWidget> box;
  HWND owner = nullptr;
  std::string caption;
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

void NoteRaised(HWND window) {
  std::vector<Stacked>& stack = StackOrder();
  PruneStack(stack);
  RemoveWindow(stack, window);
  stack.push_back(Stacked{window, nullptr, nullptr, {}});
  RaiseOpenBoxes();
}

void NoteLowered(HWND window) {
  std::vector<Stacked>& stack = StackOrder();
  PruneStack(stack);
  RemoveWindow(stack, window);
  stack.insert(stack.begin(), Stacked{window, nullptr, nullptr, {}});
  RaiseOpenBoxes();
}

bool StaysOnTop(const Stacked& s) {
  if (s.IsBox()) return false;
  WindowPtr w = Find(s.window);
  return w && (w->exStyle & WS_EX_TOPMOST) != 0;
}

void RaiseOpenBoxes() {
  std::vector<Stacked>& stack = StackOrder();
  PruneStack(stack);
  // The boxes go over every window, keeping their own order (the last opened on top); the
  // windows that stay on top go over the others, under the boxes, keeping theirs.
  auto firstBox = std::stable_partition(stack.begin(), stack.end(), [](const Stacked& s) { return !s.IsBox(); });
  auto firstOnTop = std::stable_partition(stack.begin(), firstBox, [](const Stacked& s) { return !StaysOnTop(s); });
  // Without a screen nothing lies over anything: the order above is all there is.
  if (HeadlessScreen()) return;
  // A window manager keeps them on top by their hint; without one (a bare X server) a window
  // raised goes over them, and they are raised again here.
  for (auto it = firstOnTop; it != firstBox; ++it) {
    WindowPtr w = Find(it->window);
    QWidget* outer = w ? OuterWidget(*w) : nullptr;
    if (outer != nullptr && outer->isVisible()) outer->raise();
  }
  for (auto it = firstBox; it != stack.end(); ++it) {
    if (it->box->isVisible()) it->box->raise();
  }
}

void NoteBoxOpened(QWidget* box, HWND owner, const std::string& caption) {
  std::vector<Stacked>& stack = StackOrder();
  PruneStack(stack);
  Stacked entry;
  entry.box = box;
  entry.owner = owner;
  entry.caption = caption;
  stack.push_back(std::move(entry));
  if (!HeadlessScreen()) box->raise();
}

void NoteBoxClosed(QWidget* box) {
  std::vector<Stacked>& stack = StackOrder();
  stack.erase(std::remove_if(stack.begin(), stack.end(), [box](const Stacked& s) { return s.IsBox() && s.box == box; }),
              stack.end());
  PruneStack(stack);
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
      entry.messageBox = true;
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
