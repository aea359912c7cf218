// Forms: their life and events, size and frame, window, showing, closing and messages. Their
// focus and dialog keys are in FormFocus.cpp, modal runs in FormModal.cpp, timers and the
// utility window in FormUtilityWindow.cpp, the application, screen and mouse in
// FormApplication.cpp.
#include "platform/forms/Form.h"

#include "platform/forms/Menu.h"
#include "platform/forms/internal/Form.h"

#include <algorithm>
#include <cstdint>

using namespace zuvo::platform::forms;

namespace {

std::uint64_t NextFormSerial() {
  static std::uint64_t serial = 0;
  return ++serial;
}

}  // namespace

TForm* GetParentForm(TControl* control) {
  for (TControl* c = control; c != nullptr; c = c->Parent()) {
    if (auto* form = dynamic_cast<TForm*>(c)) return form;
  }
  return nullptr;
}

// ---- TForm ----------------------------------------------------------------------------------

TForm::TForm(TComponent* owner) : TWinControl(owner), life_(std::make_shared<TFormLife>()) {
  visible_ = false;
  width_ = 320;
  height_ = 240;
  explicitWidth_ = width_;
  explicitHeight_ = height_;
  parentFont_ = false;
  life_->serial = NextFormSerial();
  LiveForms()[life_->serial] = this;
  Screen->AddForm(this);
}

TForm::~TForm() {
  destroying_ = true;
  life_->alive = false;
  life_->lastResult = modalResult_;
  LiveForms().erase(life_->serial);
  Screen->RemoveForm(this);
  if (Application->MainForm() == this) Application->SetMainForm(nullptr);
}

void TForm::BeforeDestruction() {
  if (!Destroying()) {
    try {
      if (OnDestroy) OnDestroy(this);
    } catch (const std::exception& e) {
      Application->HandleException(this, e);
    }
  }
  Screen->RemoveForm(this);
  TWinControl::BeforeDestruction();
}

void TForm::AfterConstruction() {
  if (created_) return;
  created_ = true;
  try {
    if (OnCreate) OnCreate(this);
  } catch (const std::exception& e) {
    Application->HandleException(this, e);
  }
}

void TForm::Notification(TComponent* component, bool inserted) {
  TWinControl::Notification(component, inserted);
  if (inserted) return;
  if (component == activeControl_) activeControl_ = nullptr;
  if (component == focusedControl_) focusedControl_ = nullptr;
  if (component == menuBar_) menuBar_ = nullptr;
  if (component == menu_) {
    menu_ = nullptr;
    if (menuBar_ != nullptr && !Destroying()) {
      menuBar_->SetVisible(false);
      Realign();
    }
  }
}

// ---- Main menu ----------------------------------------------------------------------------------

void TForm::SetMenu(TMainMenu* menu) {
  if (menu == menu_) return;
  if (menu_ != nullptr) menu_->RemoveFreeNotification(this);
  menu_ = menu;
  if (menu_ != nullptr) menu_->FreeNotification(this);
  if (menuBar_ == nullptr && menu_ != nullptr) {
    menuBar_ = new TMenuBar(this);
    menuBar_->FreeNotification(this);
    menuBar_->SetParent(this);
    // Bottom of the z-order: its mnemonics are offered before the controls' (as a menu's
    // are), and a control placed over the band stays in sight.
    menuBar_->SendToBack();
  }
  if (menuBar_ == nullptr) return;
  menuBar_->SetMenu(menu_);
  menuBar_->SetVisible(menu_ != nullptr);
  PlaceMenuBar();
  Realign();
}

int TForm::MenuBarHeight() const {
  return menuBar_ != nullptr && menuBar_->Visible() ? menuBar_->Height() : 0;
}

bool TForm::MenuKey(UINT message, WORD key) {
  return menuBar_ != nullptr && menuBar_->Visible() && menuBar_->SystemKey(message, key);
}

void TForm::PlaceMenuBar() {
  if (menuBar_ != nullptr) menuBar_->SetBounds(0, 0, ClientWidth(), TMenuBar::BarHeight());
}

void TForm::AdjustClientRect(TRect& rect) {
  TWinControl::AdjustClientRect(rect);
  rect.top += MenuBarHeight();
}

void TForm::Resize() {
  PlaceMenuBar();
  TWinControl::Resize();
}

// ---- Size and frame -------------------------------------------------------------------------

int TForm::FrameWidth() const {
  if (parent_ != nullptr) return 0;
  switch (borderStyle_) {
    case bsNone: return 0;
    case bsSizeable:
    case bsSizeToolWin: return 2 * GetSystemMetrics(SM_CXFRAME);
    case bsSingle:
    case bsDialog:
    case bsToolWindow: return 2 * GetSystemMetrics(SM_CXDLGFRAME);
  }
  return 0;
}

int TForm::FrameHeight() const {
  if (parent_ != nullptr) return 0;
  const bool tool = borderStyle_ == bsToolWindow || borderStyle_ == bsSizeToolWin;
  const int caption = GetSystemMetrics(tool ? SM_CYSMCAPTION : SM_CYCAPTION);
  switch (borderStyle_) {
    case bsNone: return 0;
    case bsSizeable:
    case bsSizeToolWin: return 2 * GetSystemMetrics(SM_CYFRAME) + caption;
    case bsSingle:
    case bsDialog:
    case bsToolWindow: return 2 * GetSystemMetrics(SM_CYDLGFRAME) + caption;
  }
  return 0;
}

int TForm::Width() const { return width_ + FrameWidth(); }
int TForm::Height() const { return height_ + FrameHeight(); }

void TForm::SetBounds(int left, int top, int width, int height) {
  TWinControl::SetBounds(left, top, std::max(0, width - FrameWidth()), std::max(0, height - FrameHeight()));
}

void TForm::SetClientWidth(int v) { SetBounds(left_, top_, v + FrameWidth(), Height()); }
void TForm::SetClientHeight(int v) { SetBounds(left_, top_, Width(), v + FrameHeight()); }

void TForm::SetBorderStyle(TFormBorderStyle style) {
  if (style == borderStyle_) return;
  // The outer size stays; the client area takes what the new frame leaves.
  const int width = Width();
  const int height = Height();
  borderStyle_ = style;
  SetBounds(left_, top_, width, height);
  RecreateWnd();
}

void TForm::SetFormStyle(TFormStyle style) {
  if (style == formStyle_) return;
  formStyle_ = style;
  if (HandleAllocated() && parent_ == nullptr) {
    SetWindowPos(handle_, style == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    LONG_PTR ex = GetWindowLongPtrA(handle_, GWL_EXSTYLE);
    ex = style == fsStayOnTop ? (ex | WS_EX_TOPMOST) : (ex & ~static_cast<LONG_PTR>(WS_EX_TOPMOST));
    SetWindowLongPtrA(handle_, GWL_EXSTYLE, ex);
  }
}

TWindowState TForm::WindowState() const {
  if (handle_ != nullptr && parent_ == nullptr && IsWindowVisible(handle_)) {
    if (IsZoomed(handle_)) return wsMaximized;
    if (IsIconic(handle_)) return wsMinimized;
    return wsNormal;
  }
  return windowState_;
}

void TForm::SetWindowState(TWindowState state) {
  windowState_ = state;
  if (handle_ != nullptr && parent_ == nullptr && IsWindowVisible(handle_)) ApplyWindowState();
}

void TForm::ApplyWindowState() {
  switch (windowState_) {
    case wsMaximized: ShowWindow(handle_, SW_MAXIMIZE); break;
    case wsMinimized: ShowWindow(handle_, SW_MINIMIZE); break;
    case wsNormal:
      if (IsZoomed(handle_) || IsIconic(handle_)) ShowWindow(handle_, SW_RESTORE);
      break;
  }
}

// ---- Window ---------------------------------------------------------------------------------

void TForm::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  // The window gets the client size: the layer's windows have no frame of their own.
  params.Width = width_;
  params.Height = height_;
  if (parent_ != nullptr) {
    params.Style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | (params.Style & (WS_VISIBLE | WS_DISABLED));
    params.ExStyle &= ~static_cast<DWORD>(WS_EX_TOPMOST);
    return;
  }
  // Made hidden: CreateWnd shows a visible form as Show does, with its window state.
  DWORD style = WS_CLIPCHILDREN | (params.Style & WS_DISABLED);
  DWORD ex = params.ExStyle;
  switch (borderStyle_) {
    case bsNone: style |= WS_POPUP; break;
    case bsSingle:
    case bsToolWindow: style |= WS_CAPTION | WS_BORDER; break;
    case bsSizeable:
    case bsSizeToolWin: style |= WS_CAPTION | WS_THICKFRAME; break;
    case bsDialog:
      style |= WS_POPUP | WS_CAPTION;
      ex |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
      break;
  }
  if (borderStyle_ == bsToolWindow || borderStyle_ == bsSizeToolWin) ex |= WS_EX_TOOLWINDOW;
  if (borderStyle_ != bsNone && (borderIcons_ & (1u << biSystemMenu)) != 0) {
    style |= WS_SYSMENU;
    if (borderStyle_ == bsSingle || borderStyle_ == bsSizeable) {
      if ((borderIcons_ & (1u << biMinimize)) != 0) style |= WS_MINIMIZEBOX;
      if ((borderIcons_ & (1u << biMaximize)) != 0) style |= WS_MAXIMIZEBOX;
    }
  }
  if (formStyle_ == fsStayOnTop) ex |= WS_EX_TOPMOST;
  params.Style = style;
  params.ExStyle = ex;
}

void TForm::CreateWnd() {
  // A form made with a plain `new` raises OnCreate before its window is first made.
  if (!created_) {
    auto life = life_;
    AfterConstruction();
    if (!life->alive || handle_ != nullptr) return;   // OnCreate made the window already
  }
  TWinControl::CreateWnd();
  if (handle_ != nullptr && parent_ == nullptr && visible_) ShowTopLevel();
}

void TForm::SetParent(TWinControl* parent) {
  TWinControl::SetParent(parent);
  if (handle_ == nullptr || Destroying()) return;
  const bool child = (GetWindowLongPtrA(handle_, GWL_STYLE) & WS_CHILD) != 0;
  if (child != (parent_ != nullptr)) RecreateWnd();
}

void TForm::ShowTopLevel() {
  int command = showingQuietly_ ? SW_SHOWNOACTIVATE : SW_SHOWNORMAL;
  if (windowState_ == wsMaximized) command = SW_SHOWMAXIMIZED;
  if (windowState_ == wsMinimized) command = SW_SHOWMINIMIZED;
  ShowWindow(handle_, command);
}

// ---- Showing --------------------------------------------------------------------------------

void TForm::SetVisible(bool visible) {
  auto life = life_;
  if (!visible) {
    if (!visible_) return;
    DoHide();
    if (!life->alive) return;
    TWinControl::SetVisible(false);
    return;
  }
  if (visible_ && (parent_ != nullptr || (handle_ != nullptr && IsWindowVisible(handle_)))) return;
  if (!created_) {
    AfterConstruction();
    if (!life->alive) return;
  }
  if (!shownOnce_) {
    shownOnce_ = true;
    if (parent_ == nullptr) {
      TRect area(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
      TForm* over = nullptr;
      if (position_ == poMainFormCenter) over = Application->MainForm();
      if (position_ == poOwnerFormCenter) over = dynamic_cast<TForm*>(Owner());
      if (over == this) over = nullptr;
      if (over != nullptr && !over->Showing()) over = nullptr;
      if (over != nullptr) area = over->BoundsRect();
      if (position_ == poScreenCenter || position_ == poDesktopCenter || over != nullptr) {
        SetBounds(area.left + (area.Width() - Width()) / 2, area.top + (area.Height() - Height()) / 2, Width(),
                  Height());
      }
    }
  }
  DoShow();
  if (!life->alive) return;
  if (parent_ != nullptr) {
    // A view in a cell: a child window (made with its parent's), shown without activation.
    visible_ = false;
    TWinControl::SetVisible(true);
    return;
  }
  const bool hadWindow = handle_ != nullptr;
  visible_ = true;
  if (Handle() == nullptr || !life->alive) return;
  if (hadWindow) ShowTopLevel();   // a new window was shown by CreateWnd
  if (!life->alive) return;
  Perform(CM_VISIBLECHANGED, 1);
}

void TForm::Show() {
  auto life = life_;
  SetVisible(true);
  if (!life->alive || handle_ == nullptr || parent_ != nullptr) return;
  if ((GetWindowLongPtrA(handle_, GWL_EXSTYLE) & WS_EX_NOACTIVATE) == 0) {
    BringWindowToTop(handle_);
    SetActiveWindow(handle_);
  }
}

void TForm::ShowNoActivate() {
  auto life = life_;
  showingQuietly_ = true;
  SetVisible(true);
  if (!life->alive) return;
  showingQuietly_ = false;
  if (handle_ == nullptr || parent_ != nullptr || !IsWindowVisible(handle_)) return;
  SetWindowPos(handle_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TForm::Hide() { SetVisible(false); }

bool TForm::Active() const {
  return handle_ != nullptr && GetActiveWindow() != nullptr && GetAncestor(handle_, GA_ROOT) == GetActiveWindow();
}

// ---- Closing --------------------------------------------------------------------------------

bool TForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TForm::DoClose(TCloseAction& action) {
  if (OnClose) OnClose(this, action);
}

void TForm::Close() {
  if (modal_) {
    // The run ends: its runner asks OnCloseQuery and OnClose (CloseModal).
    modalResult_ = mrCancel;
    return;
  }
  auto life = life_;
  if (!CloseQuery() || !life->alive) return;
  TCloseAction action = caHide;
  DoClose(action);
  if (!life->alive || action == caNone) return;
  if (Application->MainForm() == this) {
    Application->Terminate();
    return;
  }
  switch (action) {
    case caHide: Hide(); break;
    case caMinimize: SetWindowState(wsMinimized); break;
    case caFree: Release(); break;
    case caNone: break;
  }
}

void TForm::CloseModal() {
  auto life = life_;
  TCloseAction action = caNone;
  try {
    if (CloseQuery() && life->alive) {
      action = caHide;
      DoClose(action);
    }
  } catch (const std::exception& e) {
    if (!life->alive) return;
    modalResult_ = mrNone;
    Application->HandleException(this, e);
    return;
  }
  if (!life->alive) return;
  if (action == caNone) modalResult_ = mrNone;
  if (action == caFree) Release();
}

void TForm::Release() {
  if (releasing_ || Destroying() || !life_->alive) return;
  HWND utility = UtilityWindow();
  if (utility == nullptr) return;
  releasing_ = true;
  PostMessageA(utility, CM_RELEASE, 0, static_cast<LPARAM>(life_->serial));
}

// ---- Messages -------------------------------------------------------------------------------

void TForm::WndProc(TMessage& message) { TWinControl::WndProc(message); }

void TForm::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case WM_CLOSE:
      // Closing goes through the form's rules; the window is never destroyed here.
      Close();
      message.Result = 0;
      return;
    case CM_RELEASE:
      if (!Destroying()) TComponent::Free(this);
      return;
    case CM_DIALOGKEY:
      message.Result = DialogKey(static_cast<WORD>(message.WParam), KeyboardShiftState()) ? 1 : 0;
      return;
    case CM_ACTIVATE:
    case CM_DEACTIVATE: {
      // The library's activation of a form that is no window of its own to activate (a view in
      // a cell, told by its main window): OnActivate, where a view puts the focus into the
      // control that takes its keys, or OnDeactivate. A control of the form that has the keys
      // already keeps them (clicked, or given them back as a dialog closed, its text, caret
      // and selection as they were): the activation is not raised for it.
      if (Destroying()) return;
      const HWND focus = GetFocus();
      if (message.Msg == CM_ACTIVATE && handle_ != nullptr && focus != nullptr && focus != handle_ && IsChild(handle_, focus))
        return;
      try {
        if (message.Msg == CM_ACTIVATE) DoActivate(); else Deactivate();
      } catch (const std::exception& e) {
        Application->HandleException(this, e);
      }
      return;
    }
    case WM_ACTIVATE: {
      auto life = life_;
      // Activated, the form gives the focus to its active control itself (SetWindowFocus): the
      // default handling would focus the form first, and the control would be entered afresh
      // (an edit selecting its whole text) instead of getting its keys back as it was.
      const bool activated = LOWORD(static_cast<DWORD_PTR>(message.WParam)) != WA_INACTIVE;
      if (!activated || handle_ == nullptr) TWinControl::Dispatch(message);
      // After OnDestroy (the window going) no more events.
      if (!life->alive || Destroying()) return;
      if (activated) {
        try {
          DoActivate();
        } catch (const std::exception& e) {
          Application->HandleException(this, e);
        }
        if (life->alive) SetWindowFocus();
      } else {
        Deactivate();
      }
      return;
    }
    case WM_SIZE:
      if (parent_ == nullptr) {
        if (message.WParam == SIZE_MAXIMIZED) windowState_ = wsMaximized;
        if (message.WParam == SIZE_MINIMIZED) windowState_ = wsMinimized;
        if (message.WParam == SIZE_RESTORED && handle_ != nullptr && !IsZoomed(handle_) && !IsIconic(handle_)) {
          windowState_ = wsNormal;
        }
      }
      TWinControl::Dispatch(message);
      return;
    case WM_SETFOCUS: {
      auto life = life_;
      TWinControl::Dispatch(message);
      if (life->alive && !Destroying()) FocusChanged(this);
      return;
    }
    case WM_PAINT: {
      // OnPaint on the form's canvas, then the windowless children over it; the paint is ended
      // even when a handler throws, so the window does not stay invalid.
      struct PaintScope {
        HWND window;
        HDC given;
        TCanvas* canvas;
        std::shared_ptr<TFormLife> life;
        PAINTSTRUCT paint{};
        HDC dc = nullptr;
        ~PaintScope() {
          if (life->alive) canvas->SetHandle(nullptr);
          if (given == nullptr && dc != nullptr) EndPaint(window, &paint);
        }
      } scope{handle_, reinterpret_cast<HDC>(message.WParam), &canvas_, life_};
      scope.dc = scope.given != nullptr ? scope.given : BeginPaint(handle_, &scope.paint);
      if (scope.dc == nullptr) return;
      canvas_.Font()->Assign(font_);
      canvas_.Brush()->SetColor(color_);
      canvas_.SetHandle(scope.dc);
      Paint();
      if (!scope.life->alive) return;
      canvas_.SetHandle(nullptr);
      PaintControls(scope.dc);
      message.Result = 0;
      return;
    }
    default: TWinControl::Dispatch(message);
  }
}

void TForm::Paint() {
  if (OnPaint) OnPaint(this);
}

void TForm::DoShow() {
  try {
    if (OnShow) OnShow(this);
  } catch (const std::exception& e) {
    Application->HandleException(this, e);
  }
}

void TForm::DoHide() {
  if (OnHide) OnHide(this);
}

void TForm::DoActivate() {
  if (OnActivate) OnActivate(this);
}

void TForm::Deactivate() {
  if (OnDeactivate) OnDeactivate(this);
}
