// The process-wide seams of the shell: the modal-dialog count with the pop-ups held back while
// it is up, the main-window host and the dialog registry.
#include "shell/ModalDialog.h"
#include "platform/forms/Form.h"
#include "platform/windows/Message.h"
#include "shell/ShellDialogs.h"
#include "shell/ShellHost.h"

#include <vector>

namespace {
int modalDepth = 0;
// Pop-up windows shown without activation during a modal run, made ordinary when it ends.
std::vector<HWND> quietPopUps;
// Questions to ask when the last modal run ends.
std::vector<MSG> heldQuestions;

void AfterLastModalRun() {
  std::vector<HWND> windows;
  windows.swap(quietPopUps);
  for (HWND window : windows) {
    if (!IsWindow(window)) continue;
    SetWindowLongPtrA(window, GWL_EXSTYLE,
                      GetWindowLongPtrA(window, GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_NOACTIVATE));
  }
  std::vector<MSG> questions;
  questions.swap(heldQuestions);
  for (const MSG& question : questions) PostMessageA(question.hwnd, question.message, question.wParam, question.lParam);
}

IShellHost* host = nullptr;

// Without registered dialogs every dialog is cancelled.
class CancellingDialogs final : public IShellDialogs {
 public:
  std::optional<std::uint16_t> ChooseBlock(TWinControl*, const BlockChooserRequest&) override {
    return std::nullopt;
  }
  void ShowQuoteOptions(TWinControl*, const QuoteOptionsFill&) override {}
};
CancellingDialogs cancelling;
IShellDialogs* dialogs = nullptr;
}  // namespace

ModalDialogScope::ModalDialogScope() { ++modalDepth; }
ModalDialogScope::~ModalDialogScope() {
  if (--modalDepth == 0) AfterLastModalRun();
}
ModalDialogPause::ModalDialogPause() : saved_(modalDepth) { modalDepth = 0; }
ModalDialogPause::~ModalDialogPause() { modalDepth = saved_; }
bool ModalDialogOpen() { return modalDepth > 0; }
int ModalDialogDepth() { return modalDepth; }

void ShowPopUpWindow(TForm* form) {
  if (form == nullptr) return;
  if (modalDepth <= 0) {
    form->Show();
    form->BringToFront();
    return;
  }
  if (form->Showing()) {
    // Shown already: raised, the keyboard left where it is.
    form->BringToFront();
    return;
  }
  HWND window = form->Handle();
  if (window == nullptr) return;
  const LONG_PTR exStyle = GetWindowLongPtrA(window, GWL_EXSTYLE);
  if ((exStyle & WS_EX_NOACTIVATE) == 0) {
    SetWindowLongPtrA(window, GWL_EXSTYLE, exStyle | WS_EX_NOACTIVATE);
    quietPopUps.push_back(window);
  }
  form->Show();
  form->BringToFront();
}

void PostAfterModalRuns(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (modalDepth <= 0) {
    PostMessageA(window, message, wParam, lParam);
    return;
  }
  for (const MSG& held : heldQuestions) {
    if (held.hwnd == window && held.message == message && held.wParam == wParam && held.lParam == lParam) return;
  }
  MSG question{};
  question.hwnd = window;
  question.message = message;
  question.wParam = wParam;
  question.lParam = lParam;
  heldQuestions.push_back(question);
}

IShellHost* ShellHost() { return host; }
IShellHost* SetShellHost(IShellHost* next) {
  IShellHost* previous = host;
  host = next;
  return previous;
}

IShellDialogs& ShellDialogs() { return dialogs != nullptr ? *dialogs : cancelling; }
IShellDialogs* SetShellDialogs(IShellDialogs* next) {
  IShellDialogs* previous = dialogs;
  dialogs = next;
  return previous;
}
