// The form class library's application, screen and mouse objects, and the process's one of
// each.
#include "platform/forms/Form.h"
#include "platform/forms/ModalRuns.h"

#include "platform/forms/internal/Form.h"
#include "platform/kernel/Application.h"
#include "platform/kernel/Files.h"
#include "platform/windows/Cursor.h"
#include "platform/windows/Message.h"
#include "platform/windows/MessageBox.h"
#include "platform/windows/internal/Stacking.h"
#include "platform/windows/internal/Window.h"

#include <algorithm>
#include <string>

using namespace zuvo::platform::forms;

namespace {

// What an exception shows the trader: the program's own failures say what went wrong in
// Chinese and are shown as they are; the class library's texts are English words for
// programmers, which the trader would not read: a plain notice stands for them.
std::string ShownExceptionText(const std::exception& e) {
  const std::string text = e.what() != nullptr ? e.what() : "";
  const bool chinese = std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  return chinese ? text : std::string("程序内部出错，刚才的操作没有完成。");
}

// The long part of a hint ("short|long"), as the status line shows it.
std::string LongHint(const std::string& hint) {
  auto bar = hint.find('|');
  return bar == std::string::npos ? hint : hint.substr(bar + 1);
}

bool CancelApplicationHint() { return Application != nullptr && Application->CancelHint(); }

// The window of the innermost modal run, else the main form's (null when neither is made).
HWND ModalOrMainWindow() {
  if (TForm* modal = zuvo::platform::InnermostModalForm()) return modal->Handle();
  TForm* main = Application->MainForm();
  return main != nullptr && main->HandleAllocated() ? main->Handle() : nullptr;
}

}  // namespace

// ---- TApplication ---------------------------------------------------------------------------

TApplication::TApplication() : TComponent(nullptr) {
  // A top-level form that closes or hides while active, with no owner that can take the
  // keyboard, hands it to the window of the innermost modal run (the main form is held by it),
  // else to the main form, as the system hands it to the next window.
  zuvo::platform::win::SetActivationFallback(&ModalOrMainWindow);
  // A message box asked for without an owner (a worker's) is shown over the window of the
  // innermost modal run, else over the main form.
  zuvo::platform::SetBoxOwnerFinder(&ModalOrMainWindow);
  // The stacking keeps the windows that stay on top over the main form, not over the windows
  // of the modal runs and those they were opened from.
  zuvo::platform::win::SetStackingFinders(
      []() -> HWND {
        TForm* main = Application->MainForm();
        return main != nullptr && main->HandleAllocated() ? main->Handle() : nullptr;
      },
      &zuvo::platform::ModalChain);
  // A click on a window behind a modal run brings the run's form forward.
  zuvo::platform::win::SetModalWindowFinder([]() -> HWND {
    TForm* modal = zuvo::platform::InnermostModalForm();
    return modal != nullptr ? modal->Handle() : nullptr;
  });
  // A window coming up, or the screen read, puts the hint away.
  zuvo::platform::win::SetHintCanceller(&CancelApplicationHint);
  hookId_ = zuvo::platform::AddMessageHook([this](MSG& msg) {
    if (!OnMessage) return false;
    bool handled = false;
    try {
      OnMessage(msg, handled);
    } catch (const std::exception& e) {
      HandleException(this, e);
      return true;
    }
    return handled;
  });
}

TApplication::~TApplication() {
  zuvo::platform::win::SetActivationFallback(nullptr);
  zuvo::platform::win::SetModalWindowFinder(nullptr);
  zuvo::platform::win::SetHintCanceller(nullptr);
  zuvo::platform::win::SetStackingFinders(nullptr, nullptr);
  zuvo::platform::SetBoxOwnerFinder(nullptr);
  zuvo::platform::RemoveMessageHook(hookId_);
}

void TApplication::Initialize() {
  zuvo::platform::EnsureApplication();
  terminated_ = false;
}

bool TApplication::LoadIcon(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // An icon file starts with reserved 0, type 1 and a non-zero image count (16 bits each, LE).
  unsigned char header[6] = {};
  DWORD read = 0;
  const BOOL ok = ReadFile(file, header, sizeof header, &read, nullptr);
  CloseHandle(file);
  if (!ok || read != sizeof header) return false;
  return header[0] == 0 && header[1] == 0 && header[2] == 1 && header[3] == 0 && (header[4] != 0 || header[5] != 0);
}

void TApplication::AddCreatedForm(TForm* form) {
  form->AfterConstruction();
  if (mainForm_ == nullptr && form != nullptr && !form->Destroying()) mainForm_ = form;
}

void TApplication::Run() {
  if (mainForm_ != nullptr && !terminated_) mainForm_->Show();
  zuvo::platform::RunMessageLoop();
  terminated_ = true;
}

void TApplication::Terminate() {
  terminated_ = true;
  PostQuitMessage(0);
}

void TApplication::ProcessMessages() { zuvo::platform::ProcessPendingMessages(); }

void TApplication::HandleException(TObject* sender, const std::exception& e) {
  if (OnException) {
    OnException(sender != nullptr ? sender : this, e);
  } else {
    ShowException(e);
  }
}

void TApplication::ShowException(const std::exception& e) {
  MessageBoxA(nullptr, ShownExceptionText(e).c_str(), title_.empty() ? nullptr : title_.c_str(), MB_OK | MB_ICONERROR);
}

void TApplication::HintMouseMessage(TControl* control) {
  const unsigned generation = ++hintGeneration_;
  if (control == nullptr) {
    if (!hint_.empty()) {
      if (HWND utility = UtilityWindow()) PostMessageA(utility, kClearHintMessage, generation, 0);
    }
    return;
  }
  std::string hint;
  for (TControl* c = control; c != nullptr; c = c->Parent()) {
    if (!c->Hint().empty()) {
      hint = LongHint(c->Hint());
      break;
    }
  }
  SetHint(hint);
}

bool TApplication::CancelHint() {
  if (hint_.empty()) return false;
  ++hintGeneration_;   // a clear still queued has nothing left to do
  SetHint("");
  return true;
}

void TApplication::SetHint(const std::string& hint) {
  if (hint == hint_) return;
  hint_ = hint;
  if (OnHint) OnHint(this);
}

// ---- TScreen --------------------------------------------------------------------------------

TScreen::TScreen() : TComponent(nullptr) {}

int TScreen::Width() const { return GetSystemMetrics(SM_CXSCREEN); }
int TScreen::Height() const { return GetSystemMetrics(SM_CYSCREEN); }

TRect TScreen::WorkAreaRect() const {
  RECT area{};
  if (SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0)) return TRect(area);
  return TRect(0, 0, Width(), Height());
}

void TScreen::SetCursor(TCursor cursor) {
  cursor_ = cursor;
  if (cursor != crDefault) {
    ::SetCursor(Cursors(cursor));
    return;
  }
  // Back to the cursor of what is under the pointer.
  POINT point{};
  HWND window = GetCursorPos(&point) ? WindowFromPoint(point) : nullptr;
  if (window != nullptr) {
    SendMessageA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  } else {
    ::SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  }
}

HCURSOR TScreen::Cursors(TCursor cursor) const {
  LPCSTR name = IDC_ARROW;
  switch (cursor) {
    case crNone: return nullptr;
    case crCross: name = IDC_CROSS; break;
    case crIBeam: name = IDC_IBEAM; break;
    case crSizeNESW: name = IDC_SIZENESW; break;
    case crSizeNS: name = IDC_SIZENS; break;
    case crSizeNWSE: name = IDC_SIZENWSE; break;
    case crSizeWE: name = IDC_SIZEWE; break;
    case crUpArrow: name = IDC_UPARROW; break;
    case crHourGlass:
    case crSQLWait:
    case crAppStart: name = IDC_WAIT; break;
    case crNo: name = IDC_NO; break;
    case crHandPoint: name = IDC_HAND; break;
    case crSizeAll: name = IDC_SIZEALL; break;
    // The class library's own shapes: the split bars and the drag cursors.
    case crDrag:
    case crNoDrop:
    case crHSplit:
    case crVSplit:
    case crMultiDrag: name = LibraryCursorName(cursor); break;
    default: name = IDC_ARROW; break;   // crDefault, crArrow, crHelp
  }
  return LoadCursorA(nullptr, name);
}

TForm* TScreen::ActiveForm() const {
  HWND active = GetActiveWindow();
  if (active == nullptr) return nullptr;
  for (TForm* form : forms_) {
    if (form->HandleAllocated() && form->Handle() == active) return form;
  }
  return nullptr;
}

TForm* TScreen::Forms(int index) const {
  if (index < 0 || index >= FormCount()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return forms_[static_cast<std::size_t>(index)];
}

void TScreen::AddForm(TForm* form) {
  if (std::find(forms_.begin(), forms_.end(), form) == forms_.end()) forms_.push_back(form);
}

void TScreen::RemoveForm(TForm* form) { forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end()); }

// ---- TMouse ---------------------------------------------------------------------------------

TPoint TMouse::CursorPos() const {
  POINT point{};
  GetCursorPos(&point);
  return TPoint(point);
}

void TMouse::SetCursorPos(const TPoint& point) { ::SetCursorPos(point.x, point.y); }

// ---- The global objects ---------------------------------------------------------------------
// Made on first use and never destroyed: forms still owned by the application at exit would
// otherwise destroy their windows after the window system is gone.

template <>
TApplication* GlobalObjectRef<TApplication>::Get() {
  static TApplication* application = new TApplication;
  return application;
}
template <>
TScreen* GlobalObjectRef<TScreen>::Get() {
  static TScreen* screen = new TScreen;
  return screen;
}
template <>
TMouse* GlobalObjectRef<TMouse>::Get() {
  static TMouse* mouse = new TMouse;
  return mouse;
}
