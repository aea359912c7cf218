// The process-wide seams of the shell: the modal-dialog count with the pop-ups held back while
// it is up, the main-window host and the dialog registry.
#include "shell/ModalDialog.h"
#include "platform/forms/Form.h"
#include "platform/drawing/Rect.h"
#include "platform/forms/ModalRuns.h"
#include "platform/windows/Message.h"
#include "platform/windows/MessageBox.h"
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

// The window the trader types into while a modal run goes on: the active window when it takes
// input and is not the main window, else the innermost modal run's.
HWND KeyboardWindow() {
  const HWND typed = WindowTypedInto(nullptr);
  TForm* main = Application->MainForm();
  if (typed == nullptr || main == nullptr || !main->HandleAllocated() || typed != main->Handle()) return typed;
  TForm* modal = zuvo::platform::InnermostModalForm();
  return modal != nullptr && modal->HandleAllocated() ? modal->Handle() : nullptr;
}

long long Overlap(const RECT& a, const RECT& b) {
  const long long across = std::max(0L, std::min<long>(a.right, b.right) - std::max<long>(a.left, b.left));
  const long long down = std::max(0L, std::min<long>(a.bottom, b.bottom) - std::max<long>(a.top, b.top));
  return across * down;
}

// Moves a pop-up that would cover the window the trader types into during a modal run (the
// keyboard wizard, a dialog, the picker) beside it on the work area: beside the whole chain of
// windows the run was opened from (up to the main window) where there is room, else beside the
// keyboard window alone, else where it covers least of it (the stacking then keeps it below that
// window, above the main window).
void KeepClearOfModalRun(TForm* form) {
  const HWND typed = KeyboardWindow();
  if (typed == nullptr || typed == form->Handle()) return;
  RECT avoid{};
  if (!GetWindowRect(typed, &avoid)) return;
  std::vector<RECT> chain{avoid};
  RECT around = avoid;
  for (HWND window : zuvo::platform::ModalChain()) {
    RECT r{};
    if (window == form->Handle() || window == typed || !GetWindowRect(window, &r)) continue;
    chain.push_back(r);
    UnionRect(&around, &around, &r);
  }
  // What it covers is its window on the screen (a window manager's frame, when there is one,
  // lies outside it).
  RECT shown{};
  if (!GetWindowRect(form->Handle(), &shown)) return;
  const int width = shown.right - shown.left;
  const int height = shown.bottom - shown.top;
  auto at = [width, height](int x, int y) { return RECT{x, y, x + width, y + height}; };
  // Least over the keyboard window first, then least over the others of the chain.
  auto cost = [&](const RECT& place) {
    long long others = 0;
    for (std::size_t i = 1; i < chain.size(); ++i) others += Overlap(place, chain[i]);
    return std::make_pair(Overlap(place, avoid), others);
  };
  const int x = shown.left;
  const int y = shown.top;
  RECT work{};
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) return;
  auto clampX = [&](int v) { return std::max<int>(work.left, std::min<int>(v, work.right - width)); };
  auto clampY = [&](int v) { return std::max<int>(work.top, std::min<int>(v, work.bottom - height)); };
  std::vector<POINT> places{{x, y}};
  for (const RECT& r : {around, avoid}) {
    places.push_back({clampX(x), static_cast<int>(r.top) - height});
    places.push_back({static_cast<int>(r.left) - width, clampY(y)});
    places.push_back({clampX(x), static_cast<int>(r.bottom)});
    places.push_back({static_cast<int>(r.right), clampY(y)});
  }
  POINT best{x, y};
  auto least = cost(at(x, y));
  if (least.first == 0 && least.second == 0) return;
  for (const POINT& place : places) {
    const bool onWork = place.x >= work.left && place.y >= work.top && place.x + width <= work.right &&
                        place.y + height <= work.bottom;
    if (!onWork) continue;
    const auto covered = cost(at(place.x, place.y));
    if (covered < least) {
      best = place;
      least = covered;
    }
  }
  if (best.x != x || best.y != y) form->SetBounds(form->Left() + best.x - x, form->Top() + best.y - y, form->Width(), form->Height());
}

// A message box or a standard dialog waits for an answer: it is a modal run as far as the windows
// that come up on their own go.
bool BoxOpen() {
  const std::vector<zuvo::platform::StackedWindow> shown = zuvo::platform::StackedWindows();
  return std::any_of(shown.begin(), shown.end(),
                     [](const zuvo::platform::StackedWindow& w) { return w.messageBox || w.standardDialog; });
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
  // trader types into.
  HWND window = form->Handle();
  if (window == nullptr) return;
  // With no dialog, picker or wizard open it comes to the front with the keyboard, so that the
  // keys its buttons invite act in it, shown or raised again; but for a window whose Return would
  // do harm.
  if (!ModalRunOpen() && !BoxOpen() && !form->WaitsForAClick()) {
    form->Show();
    return;
  }
  // Otherwise beside the window the trader types into, in sight, the keyboard left where it is;
  // placed again after the show, which centres a form shown the first time.
  KeepClearOfModalRun(form);
  if (form->Showing()) {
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
