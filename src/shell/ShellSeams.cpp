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
#include <cstdlib>
#include <tuple>
#include <vector>

namespace {
int modalDepth = 0;
// Questions to ask when the last modal run ends.
std::vector<MSG> heldQuestions;

// The held questions are asked once no scope and no modal run of a form (the instrument picker
// runs with the count lifted) is left, and the trader types into no field.
void AfterLastModalRun() {
  if (TraderHoldsTheKeys() || heldQuestions.empty()) return;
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
  if (modal != nullptr && modal->HandleAllocated()) return modal->Handle();
  // The main window itself while the trader types into a field of it.
  return TypingIntoAField() ? typed : nullptr;
}

long long Overlap(const RECT& a, const RECT& b) {
  const long long across = std::max(0L, std::min<long>(a.right, b.right) - std::max<long>(a.left, b.left));
  const long long down = std::max(0L, std::min<long>(a.bottom, b.bottom) - std::max<long>(a.top, b.top));
  return across * down;
}

// Places a pop-up that comes up during a modal run whole on the work area, never over the control
// the trader types into: clear of every window of the run (the keyboard window and the chain it
// was opened from, up to the main window) where the work area has room, else clear of the
// keyboard window, else where it covers the least of that window (the stacking keeps it above
// that window then, since it leaves the control with the keys free). Among places alike, the one
// clear of the pop-ups up already, then the one nearest to where it came up.
void KeepClearOfModalRun(TForm* form) {
  const HWND typed = KeyboardWindow();
  if (typed == nullptr || typed == form->Handle()) return;
  RECT avoid{};
  if (!GetWindowRect(typed, &avoid)) return;
  // The control with the keys: the focus within the keyboard window, else that whole window.
  RECT keys = avoid;
  if (const HWND focus = GetFocus(); focus != nullptr && focus != typed && GetAncestor(focus, GA_ROOT) == typed) {
    RECT control{};
    if (GetWindowRect(focus, &control)) keys = control;
  }
  std::vector<RECT> chain;
  const std::vector<HWND> runWindows = zuvo::platform::ModalChain();
  for (HWND window : runWindows) {
    RECT r{};
    if (window == form->Handle() || window == typed || !GetWindowRect(window, &r)) continue;
    chain.push_back(r);
  }
  // The program's other windows in sight (pop-ups up already), which it keeps clear of too where
  // that costs the run nothing; the main window is what they all come up over.
  std::vector<RECT> shownOthers;
  TForm* main = Application->MainForm();
  const HWND mainWindow = main != nullptr && main->HandleAllocated() ? main->Handle() : nullptr;
  for (const zuvo::platform::StackedWindow& stacked : zuvo::platform::StackedWindows()) {
    const HWND window = stacked.window;
    RECT r{};
    if (window == nullptr || window == form->Handle() || window == typed || window == mainWindow ||
        std::find(runWindows.begin(), runWindows.end(), window) != runWindows.end() || !GetWindowRect(window, &r))
      continue;
    shownOthers.push_back(r);
  }
  // What it covers is its window on the screen (a window manager's frame, when there is one,
  // lies outside it).
  RECT shown{};
  if (!GetWindowRect(form->Handle(), &shown)) return;
  const int width = shown.right - shown.left;
  const int height = shown.bottom - shown.top;
  RECT work{};
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) return;
  auto clampX = [&](long v) { return static_cast<int>(std::max<long>(work.left, std::min<long>(v, work.right - width))); };
  auto clampY = [&](long v) { return static_cast<int>(std::max<long>(work.top, std::min<long>(v, work.bottom - height))); };
  // Where it came up, moved onto the work area; the work area's edges; and just beside each
  // window of the run, on each side.
  const POINT from{clampX(shown.left), clampY(shown.top)};
  std::vector<int> xs{static_cast<int>(from.x), static_cast<int>(work.left), static_cast<int>(work.right) - width};
  std::vector<int> ys{static_cast<int>(from.y), static_cast<int>(work.top), static_cast<int>(work.bottom) - height};
  std::vector<RECT> edges{avoid};
  edges.insert(edges.end(), chain.begin(), chain.end());
  edges.insert(edges.end(), shownOthers.begin(), shownOthers.end());
  for (const RECT& r : edges) {
    xs.push_back(static_cast<int>(r.left) - width);
    xs.push_back(static_cast<int>(r.right));
    ys.push_back(static_cast<int>(r.top) - height);
    ys.push_back(static_cast<int>(r.bottom));
  }
  // Over the control with the keys at all, then over the keyboard window, then over the rest of
  // the run, then over the other windows in sight, then the way from where it came up.
  auto cost = [&](int x, int y) {
    const RECT place{x, y, x + width, y + height};
    long long others = 0;
    for (const RECT& r : chain) others += Overlap(place, r);
    long long overShown = 0;
    for (const RECT& r : shownOthers) overShown += Overlap(place, r);
    const long long way = std::abs(static_cast<long long>(x) - from.x) + std::abs(static_cast<long long>(y) - from.y);
    return std::make_tuple(Overlap(place, keys) > 0, Overlap(place, avoid), others, overShown, way);
  };
  POINT best = from;
  auto least = cost(from.x, from.y);
  for (const int x : xs) {
    for (const int y : ys) {
      if (x < work.left || y < work.top || x + width > work.right || y + height > work.bottom) continue;
      const auto covered = cost(x, y);
      if (covered < least) {
        best = POINT{x, y};
        least = covered;
      }
    }
  }
  if (best.x != shown.left || best.y != shown.top)
    form->SetBounds(form->Left() + best.x - shown.left, form->Top() + best.y - shown.top, form->Width(), form->Height());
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
  if (!TraderHoldsTheKeys() && !form->WaitsForAClick()) {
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
  // Stacked again where it now lies (shown centred, it may have gone below the keyboard window).
  form->BringToFront();
}

HWND WindowTypedInto(HWND fallback) {
  const HWND active = GetActiveWindow();
  if (active != nullptr && IsWindowVisible(active) && IsWindowEnabled(active)) return active;
  if (TForm* modal = zuvo::platform::InnermostModalForm(); modal != nullptr && modal->HandleAllocated()) return modal->Handle();
  return fallback;
}

bool TypingIntoAField() {
  const HWND focus = GetFocus();
  if (focus == nullptr || SendMessageA(focus, EM_GETLINECOUNT, 0, 0) < 1) return false;
  return (GetWindowLongA(focus, GWL_STYLE) & ES_READONLY) == 0;
}

bool TraderHoldsTheKeys() { return ModalRunOpen() || BoxOpen() || TypingIntoAField(); }

void AskHeldQuestions() { AfterLastModalRun(); }

void PostAfterModalRuns(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  static const bool watching = [] {
    zuvo::platform::SetModalRunsEndedHandler(&AfterLastModalRun);
    return true;
  }();
  (void)watching;
  if (!TraderHoldsTheKeys()) {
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
