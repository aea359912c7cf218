// Focus, activation, mouse capture, mouse tracking and cursors. The handles live in the window
// registry; every change to them runs on the UI thread (the calls below marshal there).
#include "platform/kernel/internal/Ownership.h"
#include "platform/windows/internal/Cursor.h"
#include "platform/windows/internal/ForeignWindows.h"
#include "platform/windows/internal/HostWidget.h"
#include "platform/windows/internal/Stacking.h"
#include "platform/windows/internal/Window.h"
#include "platform/windows/internal/WindowRegistry.h"

#include <QApplication>
#include <QCursor>

#include <algorithm>
#include <atomic>
#include <vector>

namespace zuvo::platform::win {
namespace {

WindowRegistry& Registry() { return WindowRegistry::Get(); }

}  // namespace

HWND FocusWindow() { return Registry().focus(); }
HWND ActiveWindow() { return Registry().active(); }
HWND CaptureWindow() { return Registry().capture(); }
HWND MouseWindow() { return Registry().mouse(); }

namespace {

// The windowing system may activate a window shown without activation (the offscreen platform
// always does), or one hidden since; the window that was active then stays so here.
bool QtActivatedAWindowNeverActive() {
  auto* host = dynamic_cast<HostWidget*>(QApplication::activeWindow());
  if (host == nullptr) return false;
  WindowPtr w = Find(host->window());
  return w && ((w->exStyle & WS_EX_NOACTIVATE) != 0 || w->shownQuietly || (w->style & WS_VISIBLE) == 0);
}

// The windowing system activated a window of ours that a modal run holds disabled (the window
// manager, or Qt itself, activates a window clicked): the run's window stays the active one.
bool QtActivatedADisabledWindow() {
  auto* host = dynamic_cast<HostWidget*>(QApplication::activeWindow());
  if (host == nullptr) return false;
  WindowPtr w = Find(host->window());
  return w && (w->style & WS_DISABLED) != 0;
}

std::atomic<ModalWindowFinder> modalWindowFinder{nullptr};

// The window of the innermost modal run in front, active, with its keyboard: in our registry
// and for the windowing system, which may have activated and raised the window clicked behind.
// An open box (a message box, a standard dialog) waits for its answer inside the innermost run:
// it is the one brought forward.
void BringModalRunForward() {
  if (QWidget* box = TopOpenBox()) {
    if (!box->isActiveWindow()) box->activateWindow();
    Restack();
    return;
  }
  const ModalWindowFinder finder = modalWindowFinder.load();
  HWND modal = finder != nullptr ? finder() : nullptr;
  if (modal == nullptr || !IsWindowVisible(modal) || !TakesInput(modal)) return;
  if (Registry().active() != modal) SetActiveWindow(modal);
  WindowPtr m = Find(modal);
  if (!m || m->widget == nullptr || !m->widget->isVisible()) return;
  if (!m->widget->isActiveWindow()) m->widget->activateWindow();
  NoteRaised(modal);
}

// The top-level windows in the order they were last activated, the latest last: the keyboard
// goes back along it when the active window closes.
std::vector<HWND>& ActivationHistory() {
  static auto* history = new UiThreadOwned<std::vector<HWND>>("the activation history");
  return history->Get();
}

void NoteActivated(HWND window) {
  std::vector<HWND>& history = ActivationHistory();
  history.erase(std::remove_if(history.begin(), history.end(), [window](HWND h) { return h == window || !Find(h); }),
                history.end());
  history.push_back(window);
}

}  // namespace

void NoteHidden(HWND window) {
  std::vector<HWND>& history = ActivationHistory();
  history.erase(std::remove(history.begin(), history.end(), window), history.end());
}

namespace {
// The active window loses activation, to another window of ours (`next`) or to another program:
// it hears of it, and the window inside it that had the keys loses them and is remembered, to
// have them back when it is activated again, however that comes.
void LoseActivation(HWND window, HWND next) {
  WindowRegistry& registry = Registry();
  registry.SetActiveHandle(nullptr);
  CallProc(window, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(next));
  if (HWND focus = registry.focus(); focus != nullptr && RootOf(focus) == window) {
    if (WindowPtr w = Find(window)) w->focusAtDeactivation = focus;
    registry.SetFocusHandle(nullptr);
    CallProc(focus, WM_KILLFOCUS, 0, 0);
  }
}
}  // namespace

void ActivateFromQt(HWND window, bool active) {
  if (active) {
    // A window made never to be activated is activated only by an explicit call.
    WindowPtr w = Find(window);
    if (w && ((w->exStyle & WS_EX_NOACTIVATE) != 0 || w->shownQuietly)) return;
    // Nor is a window hidden since (the notice of a click on a window its click closed): the
    // keyboard stays with the window that took it when this one hid.
    if (w && (w->style & WS_VISIBLE) == 0) return;
    // A disabled window (the owner of a modal dialog) is not activated by the window manager's
    // late notice either: the modal run's window is put back in front of it.
    if (w && !IsWindowEnabled(window)) {
      BringModalRunForward();
      return;
    }
    if (Registry().active() != window) SetActiveWindow(window);
  } else if (Registry().active() == window && !QtActivatedAWindowNeverActive() && !QtActivatedADisabledWindow()) {
    LoseActivation(window, nullptr);
  }
}

namespace {
std::atomic<ActivationFallback> activationFallback{nullptr};
}  // namespace

void SetActivationFallback(ActivationFallback fallback) { activationFallback.store(fallback); }

void SetModalWindowFinder(ModalWindowFinder finder) { modalWindowFinder.store(finder); }

bool TakesInput(HWND window) {
  for (WindowPtr w = Find(window); w;) {
    if ((w->style & WS_DISABLED) != 0) return false;
    if ((w->style & WS_CHILD) == 0 || w->parent == nullptr) return true;
    w = Find(w->parent);
  }
  return false;
}

void RefusePress(HWND) {
  MessageBeep(MB_OK);
  BringModalRunForward();
}

void PassActivationToOwner(HWND window, HWND owner) {
  auto takes = [window](HWND candidate) {
    if (candidate == nullptr || candidate == window) return false;
    WindowPtr o = Find(candidate);
    return o && !o->destroying() && (o->style & WS_VISIBLE) != 0 && (o->style & WS_DISABLED) == 0;
  };
  // The owner first; else the window that had the keyboard before, and before that, back along
  // the activations; an owner held by a modal run (or hidden) is passed over. When none can
  // take it, the fallback (the innermost modal run's window, else the main window) does.
  HWND next = takes(owner) ? owner : nullptr;
  const std::vector<HWND>& history = ActivationHistory();
  for (auto it = history.rbegin(); next == nullptr && it != history.rend(); ++it) {
    if (takes(*it)) next = *it;
  }
  if (next == nullptr) {
    ActivationFallback fallback = activationFallback.load();
    next = fallback != nullptr ? fallback() : nullptr;
  }
  if (!takes(next) || Registry().active() == next) return;
  SetActiveWindow(next);
}

namespace {
std::atomic<HintCanceller> hintCanceller{nullptr};
}  // namespace

void SetHintCanceller(HintCanceller canceller) { hintCanceller.store(canceller); }

bool CancelHint() {
  const HintCanceller canceller = hintCanceller.load();
  return canceller != nullptr && zuvo::platform::IsUiThread() && canceller();
}

void MouseOver(HWND window) {
  HWND& mouse = Registry().mouse();
  if (mouse == window) return;
  HWND left = mouse;
  mouse = window;
  if (left != nullptr) cursor::MouseLeft(left);
  if (WindowPtr w = Find(left); w && w->trackLeave) {
    w->trackLeave = false;
    PostMessageA(left, WM_MOUSELEAVE, 0, 0);
  }
}

void ApplyCursor(HWND window) {
  WindowPtr w = Find(window);
  if (!w || w->widget == nullptr) return;
  w->widget->setCursor(cursor::QtCursorOf(cursor::Shown(Registry().cursor.load())));
}

}  // namespace zuvo::platform::win

using namespace zuvo::platform::win;

// ---- Focus, activation, capture -----------------------------------------------------------

HWND SetFocus(HWND window) {
  return OnUi([&]() -> HWND {
    WindowRegistry& registry = Registry();
    HWND old = registry.focus();
    if (window == nullptr) {
      registry.SetFocusHandle(nullptr);
      if (old != nullptr) CallProc(old, WM_KILLFOCUS, 0, 0);
      return old;
    }
    WindowPtr w = Find(window);
    // A window disabled itself or inside a disabled window (behind a modal run) takes no keys:
    // giving it the focus would activate the window the run holds, which hands activation back
    // to the run, whose window then activates the held one's views again, without end.
    if (!w || !TakesInput(window)) return nullptr;
    if (window == old) return old;
    HWND root = RootOf(window);
    if (registry.active() != root) {
      SetActiveWindow(root);
      if (registry.focus() == window) return old;   // activation already moved the focus here
      old = registry.focus();
    }
    if (old != nullptr) CallProc(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    if (!Find(window)) return old;
    registry.SetFocusHandle(window);
    CallProc(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    if (WindowPtr r = Find(root); r && r->widget != nullptr && r->widget->isVisible()) {
      // A window hosting a Qt widget gives that widget Qt's focus (caret, input method); keys
      // still come to our queue first, through the hosted widget's event filter.
      WindowPtr f = Find(window);
      if (f && f->hosted != nullptr && f->hosted->isVisible()) {
        f->hosted->setFocus(Qt::OtherFocusReason);
      } else {
        r->widget->setFocus(Qt::OtherFocusReason);
      }
    }
    return old;
  });
}

HWND GetFocus() { return Registry().focus(); }

HWND SetActiveWindow(HWND window) {
  return OnUi([&]() -> HWND {
    WindowRegistry& registry = Registry();
    HWND root = RootOf(window);
    if (root == nullptr) return nullptr;
    HWND old = registry.active();
    if (old == root) return old;
    if (old != nullptr && Find(old)) LoseActivation(old, root);
    WindowPtr r = Find(root);
    if (!r) return old;
    r->shownQuietly = false;
    const HWND hadKeys = r->focusAtDeactivation;
    r->focusAtDeactivation = nullptr;
    registry.SetActiveHandle(root);
    // Activated again (a dialog, a box or another window of ours closed, however it was opened
    // and closed), it gives the keys back to the window inside it that had them (any control: a
    // form's, a plain edit window, a hosted widget), its text, caret and selection as they
    // were, before it hears of its activation: its handlers then find the keys inside it and
    // leave them there.
    const auto givesBack = [&] {
      return hadKeys != nullptr && hadKeys != root && registry.active() == root && IsWindow(hadKeys) &&
             RootOf(hadKeys) == root && TakesInput(hadKeys) && IsWindowVisible(hadKeys);
    };
    if (givesBack() && registry.focus() != hadKeys) SetFocus(hadKeys);
    CallProc(root, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
    // Its own activation may still have put them on the window itself, or on a window that
    // holds that one (a form focusing the control around an edit field), but no further.
    if (givesBack()) {
      const HWND now = registry.focus();
      if (now == nullptr || now == root || (now != hadKeys && IsChild(now, hadKeys))) SetFocus(hadKeys);
    }
    if (r = Find(root); r && r->widget != nullptr && r->widget->isVisible() && !r->widget->isActiveWindow()) {
      r->widget->activateWindow();
    }
    // Activated, it comes to the top as the stacking's rule lets it (an open message box stays
    // over it, the windows that stay on top over the main window).
    if (Find(root)) {
      NoteActivated(root);
      NoteRaised(root);
    }
    return old;
  });
}

HWND GetActiveWindow() { return Registry().active(); }

namespace zuvo::platform {

void GiveKeysOnActivation(HWND window) {
  OnUi([&] {
    const HWND root = RootOf(window);
    WindowPtr r = root != nullptr && root != window && Registry().active() != root ? Find(root) : nullptr;
    if (r) r->focusAtDeactivation = window;
    return 0;   // OnUi hands a value back
  });
}

}  // namespace zuvo::platform

BOOL SetForegroundWindow(HWND window) {
  return SetActiveWindow(window) != nullptr || Registry().active() == RootOf(window);
}
// Another program's window in front (a desktop that lends windows) is the foreground, as on
// Windows; otherwise our active window.
HWND GetForegroundWindow() {
  for (const auto& source : zuvo::platform::win::ForeignSources())
    if (HWND other = source->WindowInFront()) return other;
  return Registry().active();
}

HWND SetCapture(HWND window) {
  return OnUi([&]() -> HWND {
    WindowRegistry& registry = Registry();
    HWND old = registry.capture();
    if (!Find(window)) return nullptr;
    registry.SetCaptureHandle(window);
    if (old != nullptr && old != window) CallProc(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
    return old;
  });
}

BOOL ReleaseCapture() {
  return OnUi([&]() -> BOOL {
    HWND old = Registry().capture();
    Registry().SetCaptureHandle(nullptr);
    if (old != nullptr) CallProc(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
  });
}

HWND GetCapture() { return Registry().capture(); }

BOOL _TrackMouseEvent(TRACKMOUSEEVENT* track) {
  if (track == nullptr) return FALSE;
  // Mouse tracking belongs to the thread of the window, the UI thread.
  if (!zuvo::platform::IsUiThread()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  WindowPtr w = Find(track->hwndTrack);
  if (!w) return FALSE;
  if ((track->dwFlags & TME_HOVER) != 0) {
    zuvo::platform::cursor::TrackHover(track->hwndTrack, track->dwHoverTime, (track->dwFlags & TME_CANCEL) != 0);
  }
  if ((track->dwFlags & TME_LEAVE) == 0) return TRUE;
  if (track->dwFlags & TME_CANCEL) {
    w->trackLeave = false;
    return TRUE;
  }
  // Asked while the mouse is elsewhere: the leave is reported at once.
  if (Registry().mouse() != track->hwndTrack) {
    PostMessageA(track->hwndTrack, WM_MOUSELEAVE, 0, 0);
    return TRUE;
  }
  w->trackLeave = true;
  return TRUE;
}

// ---- Cursors ------------------------------------------------------------------------------

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old = Registry().cursor.exchange(cursor);
  // Widgets change only on the UI thread.
  if (zuvo::platform::IsUiThread()) {
    HWND target = Registry().capture() != nullptr ? Registry().capture() : Registry().mouse();
    if (target != nullptr) ApplyCursor(target);
  }
  return old;
}

HCURSOR GetCursor() { return Registry().cursor.load(); }

int ShowCursor(BOOL show) { return Registry().cursorShowCount += show ? 1 : -1; }
