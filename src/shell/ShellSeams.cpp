// The process-wide seams of the shell: the modal-dialog count with the pop-ups held back while
// it is up, the main-window host and the dialog registry.
#include "shell/ModalDialog.h"
#include "platform/forms/Form.h"
#include "platform/forms/ModalRuns.h"
#include "platform/windows/Message.h"
#include "shell/ShellDialogs.h"
#include "shell/ShellHost.h"

#include <algorithm>
#include <vector>

namespace {
int modalDepth = 0;
// Questions to ask when the last modal run ends.
std::vector<MSG> heldQuestions;

// The held questions are asked once no scope and no modal run of a form (the instrument picker
// runs with the count lifted) is left.
void AfterLastModalRun() {
  if (ModalRunOpen() || heldQuestions.empty()) return;
  std::vector<MSG> questions;
  questions.swap(heldQuestions);
  for (const MSG& question : questions) PostMessageA(question.hwnd, question.message, question.wParam, question.lParam);
}

// Moves a pop-up that would cover the window of the modal run the trader types into (the
// keyboard wizard, a dialog) next to it: above, to its left, below or to its right, the first
// place that lies on the work area; where none does, the place that covers least of it.
void KeepClearOfModalRun(TForm* form) {
  TForm* typed = zuvo::platform::InnermostModalForm();
  if (typed == nullptr || typed == form) return;
  const RECT avoid{typed->Left(), typed->Top(), typed->Left() + typed->Width(), typed->Top() + typed->Height()};
  const int width = form->Width();
  const int height = form->Height();
  auto overlap = [&avoid, width, height](int x, int y) -> long long {
    const long long across = std::max(0L, std::min<long>(x + width, avoid.right) - std::max<long>(x, avoid.left));
    const long long down = std::max(0L, std::min<long>(y + height, avoid.bottom) - std::max<long>(y, avoid.top));
    return across * down;
  };
  const int x = form->Left();
  const int y = form->Top();
  if (overlap(x, y) == 0) return;
  RECT work{};
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) return;
  auto clampX = [&](int at) { return std::max<int>(work.left, std::min<int>(at, work.right - width)); };
  auto clampY = [&](int at) { return std::max<int>(work.top, std::min<int>(at, work.bottom - height)); };
  const POINT places[] = {{clampX(x), static_cast<int>(avoid.top) - height},
                          {static_cast<int>(avoid.left) - width, clampY(y)},
                          {clampX(x), static_cast<int>(avoid.bottom)},
                          {static_cast<int>(avoid.right), clampY(y)}};
  POINT best{x, y};
  long long least = overlap(x, y);
  for (const POINT& place : places) {
    const bool onWork = place.x >= work.left && place.y >= work.top && place.x + width <= work.right &&
                        place.y + height <= work.bottom;
    if (!onWork) continue;
    const long long covered = overlap(place.x, place.y);
    if (covered < least) {
      best = place;
      least = covered;
    }
  }
  if (best.x != x || best.y != y) form->SetBounds(best.x, best.y, width, height);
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
bool ModalRunOpen() { return modalDepth > 0 || zuvo::platform::InnermostModalForm() != nullptr; }
int ModalDialogDepth() { return modalDepth; }

void ShowPopUpWindow(TForm* form) {
  if (form == nullptr) return;
  // Its window made (and placed by its own rule) first, so that it never shows over the window the
  // trader types into; placed again after the show, which centres a form shown the first time.
  HWND window = form->Handle();
  if (window == nullptr) return;
  KeepClearOfModalRun(form);
  if (form->Showing()) {
    // Shown already: raised, the keyboard left where it is.
    form->BringToFront();
    return;
  }
  form->ShowNoActivate();
  KeepClearOfModalRun(form);
}

HWND WindowTypedInto(HWND fallback) {
  const HWND active = GetActiveWindow();
  if (active != nullptr && IsWindowVisible(active) && IsWindowEnabled(active)) return active;
  if (TForm* modal = zuvo::platform::InnermostModalForm(); modal != nullptr && modal->HandleAllocated()) return modal->Handle();
  return fallback;
}

void PostAfterModalRuns(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  static const bool watching = [] {
    zuvo::platform::SetModalRunsEndedHandler(&AfterLastModalRun);
    return true;
  }();
  (void)watching;
  if (!ModalRunOpen()) {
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

namespace {
std::vector<PopUpSource>& Sources() {
  static std::vector<PopUpSource> sources;
  return sources;
}
}  // namespace

bool AddPopUpSource(PopUpSource source) {
  Sources().push_back(std::move(source));
  return true;
}
const std::vector<PopUpSource>& PopUpSources() { return Sources(); }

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
