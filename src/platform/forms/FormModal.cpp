// Modal runs of forms: ShowModal with the other windows disabled and, after, the window active
// before and the focus given back, the nested message loop that runs them by default, the
// runner's seam and the scripted runner of tests.
#include "platform/forms/Form.h"
#include "platform/forms/ModalRuns.h"

#include "platform/forms/internal/Form.h"
#include "platform/windows/Message.h"
#include "platform/windows/internal/Window.h"

#include <memory>
#include <string>
#include <vector>

namespace {

std::shared_ptr<ModalRunner>& InstalledModalRunner() {
  static std::shared_ptr<ModalRunner> runner;
  return runner;
}

// The forms whose modal runs are going on, outermost first (UI thread, as every form).
std::vector<std::shared_ptr<TFormLife>>& ModalRuns() {
  static std::vector<std::shared_ptr<TFormLife>> runs;
  return runs;
}
std::vector<TForm*>& ModalForms() {
  static std::vector<TForm*> forms;
  return forms;
}
// The top-level window each run was opened from (null: none), run by run.
std::vector<HWND>& ModalOpeners() {
  static std::vector<HWND> openers;
  return openers;
}

void (*&RunsEndedHandler())() {
  static void (*handler)() = nullptr;
  return handler;
}

// Counts a form's run from its start to its end, however it ends.
class ModalRunEntry {
 public:
  ModalRunEntry(TForm& form, std::shared_ptr<TFormLife> life, HWND opener) {
    ModalRuns().push_back(std::move(life));
    ModalForms().push_back(&form);
    ModalOpeners().push_back(opener);
  }
  ~ModalRunEntry() {
    ModalRuns().pop_back();
    ModalForms().pop_back();
    ModalOpeners().pop_back();
    if (ModalRuns().empty()) {
      if (void (*ended)() = RunsEndedHandler()) ended();
    }
  }
  ModalRunEntry(const ModalRunEntry&) = delete;
  ModalRunEntry& operator=(const ModalRunEntry&) = delete;
};

// The form as failures and the run list name it: its Name, else its class name.
std::string FormLabel(const TForm& form) {
  return form.Name().empty() ? std::string(form.ClassName()) : form.Name();
}

}  // namespace

// ---- Modal runs -----------------------------------------------------------------------------

namespace {

struct DisabledWindows {
  HWND self;
  HWND opener;   // the top-level window active when the run began
  std::vector<HWND> windows;
};

// After a run the focus goes back to the window that had it when the run began, as the dialog
// manager does, so that keys reach it again without a click: when that window is still there,
// shown and enabled, inside the window activated again. A top-level window that had the focus
// itself is left to its own activation, which may choose a control of its own.
void RestoreFocus(HWND focus) {
  if (focus == nullptr || !IsWindow(focus) || GetFocus() == focus) return;
  HWND root = GetAncestor(focus, GA_ROOT);
  if (root == focus || root != GetActiveWindow()) return;
  if (!IsWindowVisible(focus) || !IsWindowEnabled(focus)) return;
  SetFocus(focus);
}

// The run holds the program's other shown windows, except those that stay on top (the windows
// that come up on their own): they stay in sight beside the run's window, and a run that held
// them would leave their buttons in sight and out of reach (the triggered-order dialog's 下单
// beside the order wizard). They take a click as before; the keyboard goes to them only then.
// The window the run was opened from is held whatever its style: its own dialog (预警设置's
// picker) must not leave its buttons live behind it.
BOOL CollectOthers(HWND window, LPARAM param) {
  auto* state = reinterpret_cast<DisabledWindows*>(param);
  if (window == state->self || !IsWindowVisible(window) || !IsWindowEnabled(window)) return TRUE;
  if (window != state->opener && (GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0) return TRUE;
  state->windows.push_back(window);
  return TRUE;
}

// The nested loop: messages (with the hooks inside GetMessageA) until ModalResult is non-zero
// and CloseModal lets it stand; a quit message ends it with mrCancel and is posted again for
// the loop outside.
class MessageLoopModalRunner : public ModalRunner {
 public:
  void Run(TForm& form) override {
    auto life = FormInternals::Life(form);
    MSG msg{};
    for (;;) {
      if (!life->alive) return;
      if (form.ModalResult() != mrNone) {
        form.CloseModal();
        if (!life->alive || form.ModalResult() != mrNone) return;
      }
      BOOL got = GetMessageA(&msg, nullptr, 0, 0);
      if (got == 0) {
        if (life->alive) form.SetModalResult(mrCancel);
        PostQuitMessage(static_cast<int>(msg.wParam));
        return;
      }
      if (got < 0) {
        if (life->alive) form.SetModalResult(mrCancel);
        return;
      }
      TranslateMessage(&msg);
      try {
        DispatchMessageA(&msg);
      } catch (const std::exception& e) {
        Application->HandleException(nullptr, e);
      }
    }
  }
};

}  // namespace

TModalResult TForm::ShowModal() {
  if (modal_ && life_->alive) {
    // Asked for again while its run goes on (a command reached from inside the run): the form
    // comes forward, its run goes on, and the second asker gets no answer of its own.
    if (handle_ != nullptr && IsWindowVisible(handle_) && zuvo::platform::win::TakesInput(handle_)) {
      BringWindowToTop(handle_);
      SetActiveWindow(handle_);
    }
    return mrCancel;
  }
  if ((visible_ && handle_ != nullptr && IsWindowVisible(handle_)) || !enabled_) {
    throw EInvalidOperation("Cannot make a visible window modal");
  }
  auto life = life_;
  std::shared_ptr<ModalRunner> runner = InstalledModalRunner();
  if (!runner) runner = std::make_shared<MessageLoopModalRunner>();
  if (GetCapture() != nullptr) ReleaseCapture();
  const zuvo::platform::KeyboardPlace keyboard = zuvo::platform::KeyboardBeforeRun();
  HWND previous = keyboard.active;
  HWND self = Handle();
  if (self == nullptr || !life->alive) return mrCancel;   // no window to run
  HWND opener = previous != nullptr ? GetAncestor(previous, GA_ROOT) : nullptr;
  DisabledWindows disabled{self, opener, {}};
  EnumWindows(CollectOthers, reinterpret_cast<LPARAM>(&disabled));
  for (HWND w : disabled.windows) EnableWindow(w, FALSE);
  // The held windows are let go before the form hides, as the system's dialogs do, so that the
  // keyboard its hiding hands on goes back to the window it was opened from.
  auto release = [&] {
    for (HWND w : disabled.windows) {
      if (IsWindow(w)) EnableWindow(w, TRUE);
    }
    disabled.windows.clear();
  };
  auto restore = [&] {
    release();
    zuvo::platform::GiveKeyboardBack(keyboard, life->alive ? handle_ : nullptr);
  };
  modal_ = true;
  modalResult_ = mrNone;
  ModalRunEntry running(*this, life, opener != self ? opener : nullptr);
  try {
    Show();
    if (life->alive) runner->Run(*this);
  } catch (...) {
    if (life->alive) {
      modal_ = false;
      release();
      Hide();
    }
    restore();
    throw;
  }
  if (!life->alive) {
    restore();
    return life->lastResult != mrNone ? life->lastResult : mrCancel;
  }
  modal_ = false;
  release();
  Hide();
  restore();
  return life->alive ? modalResult_ : life->lastResult;
}

namespace zuvo::platform {

KeyboardPlace KeyboardBeforeRun() { return KeyboardPlace{GetActiveWindow(), GetFocus()}; }

void GiveKeyboardBack(const KeyboardPlace& place, HWND run) {
  if (place.active != nullptr && IsWindow(place.active) && place.active != run) SetActiveWindow(place.active);
  RestoreFocus(place.focus);
}

void SetModalRunsEndedHandler(void (*handler)()) { RunsEndedHandler() = handler; }

TForm* InnermostModalForm() {
  const std::vector<std::shared_ptr<TFormLife>>& runs = ModalRuns();
  for (std::size_t i = runs.size(); i-- > 0;) {
    if (!runs[i]->alive) continue;
    TForm* form = ModalForms()[i];
    if (form->HandleAllocated() && IsWindowVisible(form->Handle())) return form;
  }
  return nullptr;
}

std::vector<HWND> ModalChain() {
  std::vector<HWND> chain;
  TForm* main = Application->MainForm();
  const HWND mainWindow = main != nullptr && main->HandleAllocated() ? main->Handle() : nullptr;
  const std::vector<std::shared_ptr<TFormLife>>& runs = ModalRuns();
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const HWND opener = ModalOpeners()[i];
    if (opener != nullptr && opener != mainWindow && IsWindow(opener) && IsWindowVisible(opener)) chain.push_back(opener);
    if (!runs[i]->alive) continue;
    TForm* form = ModalForms()[i];
    if (form->HandleAllocated() && IsWindowVisible(form->Handle())) chain.push_back(form->Handle());
  }
  return chain;
}

std::shared_ptr<ModalRunner> SetModalRunner(std::shared_ptr<ModalRunner> runner) {
  std::swap(InstalledModalRunner(), runner);
  return runner;
}

void ScriptedModalRunner::Add(const std::string& formKey, Script script) {
  scripts_.emplace(formKey, std::move(script));
}

void ScriptedModalRunner::Run(TForm& form) {
  auto life = FormInternals::Life(form);
  const std::string label = FormLabel(form);
  ran_.push_back(label);
  auto fail = [&](const std::string& text) {
    failures_.push_back(text);
    if (OnFailure) OnFailure(text);
  };
  auto script = scripts_.end();
  for (const std::string& key : {form.Name(), std::string(form.ClassName()), form.Caption()}) {
    if (key.empty()) continue;
    script = scripts_.find(key);   // the first given for that key
    if (script != scripts_.end()) break;
  }
  if (script == scripts_.end()) {
    fail("no script for modal form " + label);
    form.SetModalResult(mrCancel);
    return;
  }
  Script run = std::move(script->second);
  scripts_.erase(script);
  run(form);
  // What the script set going: posted messages, paints, releases. Never waits.
  for (int round = 0; round < 100 && ProcessPendingMessages() > 0; ++round) {
  }
  if (!life->alive) return;
  if (form.ModalResult() != mrNone) form.CloseModal();
  if (!life->alive) return;
  if (form.ModalResult() == mrNone) {
    fail("modal form " + label + " left open");
    form.SetModalResult(mrCancel);
  }
}

}  // namespace zuvo::platform
