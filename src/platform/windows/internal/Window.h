// Platform-internal: the window registry shared by the window, message, input and drawing
// units. A window's record lives in the registry from its WM_NCCREATE until its WM_NCDESTROY has
// returned; holders keep it alive with a shared pointer. Records are changed on the UI thread
// only (the members that keep an invariant check it); the registry itself may be searched from
// any thread.
#pragma once

#include "platform/internal/Guard.h"

#include "platform/kernel/Application.h"
#include "platform/windows/Message.h"
#include "platform/windows/WinUser.h"

#include <QEvent>
#include <QImage>
#include <QPoint>
#include <QRect>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zuvo::platform::win {

struct WindowClass {
  std::string name;
  std::string menuName;
  WNDCLASSA info{};
  WORD atom = 0;
  // A class argument names a class by its name (without regard to ASCII case) or, below
  // 0x10000, by its atom.
  bool Matches(LPCSTR nameOrAtom) const;
};

class HostWidget;
class FrameWidget;
class WrappedControl;

// SetWindowPos's own notes in WM_WINDOWPOSCHANGED: the client area kept its size / its position
// (the window's may have changed with its edges). The default handling sends WM_SIZE / WM_MOVE
// only when the client area changed.
constexpr UINT kSwpNoClientSize = 0x0800;
constexpr UINT kSwpNoClientMove = 0x1000;
// WM_NCHITTEST's answer for a point on a window's edge.
constexpr LRESULT kHitBorder = HTBORDER;

// One window's record. The plain fields are the window's words and geometry, read and written
// by the Windows calls on the UI thread. The invalid area, the child list, the backing image and
// the destroying mark keep rules of their own and are reached through members; the members that
// change them stop the program when called off the UI thread.
class Window {
 public:
  HWND handle = nullptr;
  std::shared_ptr<WindowClass> windowClass;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = nullptr;   // WS_CHILD windows
  HWND owner = nullptr;    // top-level windows
  RECT rect{};             // in the parent's client coordinates, or on the screen
  // The client area in window coordinates: inside the non-client edges of a child window (the
  // answer to WM_NCCALCSIZE), the whole window for a top-level one (the window manager draws
  // its frame outside the window).
  RECT clientArea{};
  RECT normalRect{};       // a top-level window's rectangle before it was maximised or minimised
  bool fullScreen = false;  // a top-level window's own full-screen state (SetWindowFullScreen)
  std::string text;        // GBK
  LONG_PTR id = 0;         // GWL_ID (the menu argument of a child)
  LONG_PTR userData = 0;
  std::vector<unsigned char> extraBytes;
  bool trackLeave = false;
  // A top-level window shown without activation and not activated since: the windowing system's
  // own activation of it (the offscreen platform, or a window manager, activates what it maps)
  // is not taken; an explicit activation (a click on it, SetActiveWindow) is.
  bool shownQuietly = false;
  // A top-level window pressed by the mouse (in it or in a window inside it) since it was last
  // shown: the trader chose it, which a key sent to it does not say.
  bool pressedSinceShown = false;
  // A top-level window: the window inside it that had the keys when it was last deactivated,
  // given them back when it is activated again.
  HWND focusAtDeactivation = nullptr;
  HFONT font = nullptr;    // WM_SETFONT / WM_GETFONT of the default processing
  // Shows the client area, and takes its input. A child window with edges has it inside a frame
  // widget that shows the edges; the frame is the widget placed in the parent's.
  HostWidget* widget = nullptr;
  FrameWidget* frame = nullptr;
  // A window that shows a Qt widget (the text controls): the widget fills the client area, the
  // overlay widget above it shows the backing image, which is transparent where nothing was
  // drawn. Null for the others.
  QWidget* hosted = nullptr;
  QWidget* overlay = nullptr;
  std::shared_ptr<WrappedControl> wrapper;

  // The window's size (edges included).
  int width() const { return rect.right - rect.left; }
  int height() const { return rect.bottom - rect.top; }
  int clientWidth() const { return clientArea.right - clientArea.left; }
  int clientHeight() const { return clientArea.bottom - clientArea.top; }
  // The client area's top-left corner in window coordinates.
  QPoint clientOffset() const { return QPoint(clientArea.left, clientArea.top); }
  // The client area in window (= backing image) coordinates.
  QRect clientRect() const { return QRect(clientArea.left, clientArea.top, clientWidth(), clientHeight()); }
  // The window has a non-client area (edges) around its client area.
  bool HasEdges() const {
    return clientArea.left != 0 || clientArea.top != 0 || clientArea.right != width() ||
           clientArea.bottom != height();
  }

  // ---- Children: z-order bottom first, so the last is the top child.
  const std::vector<HWND>& children() const { return children_; }
  // The children top first: the order in which they are destroyed.
  std::vector<HWND> ChildrenTopFirst() const { return {children_.rbegin(), children_.rend()}; }
  void AddChildOnTop(HWND child);
  void AddChildAtBottom(HWND child);
  // Just below `above` (which must be a child already).
  void AddChildBelow(HWND child, HWND above);
  void RemoveChild(HWND child);

  // ---- Backing image: the whole window (edges included), white where nothing was drawn yet.
  // Client contexts draw on its client part; window contexts (GetWindowDC) on all of it.
  QImage& image() {
    SettleImage();
    return image_;
  }
  const QImage& image() const {
    SettleImage();
    return image_;
  }
  // Follows the window size, keeping what was drawn in the part that stays. The new image is
  // made when the image is next asked for, so that a window resized many times in a row (a
  // layout, a maximised window's first show) makes one image instead of one per size; it is the
  // image the resizes one by one would have made.
  void ResizeImage();

  // ---- Invalid frame: the edges need WM_NCPAINT, sent ahead of the next WM_ERASEBKGND and
  // WM_PAINT. Only a window with edges keeps it (one without gets no WM_NCPAINT).
  bool frameInvalid() const { return frameInvalid_; }
  void InvalidateFrame();
  // Hands over the mark: true when WM_NCPAINT is due now.
  bool TakeFrameInvalid();

  // ---- Invalid area: one rectangle in client coordinates (the union of what was invalidated),
  // empty when the window is valid. Nonempty wakes the queue so that WM_PAINT follows.
  const QRect& invalid() const { return invalid_; }
  bool eraseRequested() const { return eraseRequested_; }
  // Adds the part of `area` inside the client area; `erase` asks for WM_ERASEBKGND.
  void Invalidate(const QRect& area, bool erase);
  void InvalidateWhole(bool erase);
  // Validates everything; BeginPaint's hand-over: returns the invalid part of the client area
  // and whether an erase was asked.
  QRect TakeUpdate(bool* erase);
  // Validates the client area and the frame.
  void Validate();
  // The invalid area is one rectangle: only a cover of it validates it.
  void ValidateIfCovered(const QRect& area);
  // After WM_PAINT: a handler that did not validate gets no second WM_PAINT for the same damage,
  // while damage added during the paint (the area changed) is kept for the next round.
  void ValidateIfUnchanged(const QRect& before);
  // Visible, not being destroyed, and invalid (client area or frame): painting is due.
  bool NeedsPaint() const;

  // ---- Destruction: WM_DESTROY goes parent first, then the children top first; WM_NCDESTROY
  // children first; the record leaves the registry after its own WM_NCDESTROY.
  bool destroying() const { return destroying_; }
  // Marks the window as being destroyed; false when it already was, so that a second
  // DestroyWindow (from a handler of the first) does nothing.
  bool BeginDestroying();
  // After WM_NCDESTROY: the widget and the image go; the record stays readable to holders.
  void ReleaseResources();

 private:
  // Makes the image of the sizes asked since it was last made.
  void SettleImage() const;

  std::vector<HWND> children_;
  // The image, and the resizes not made yet: the size and format asked last, and the part of
  // the image every size asked since kept (its top-left corner; the rest is filled).
  mutable QImage image_;
  mutable bool resizePending_ = false;
  QSize pendingSize_;
  bool pendingOverlay_ = false;
  QSize keptSize_;
  QRect invalid_;
  bool eraseRequested_ = false;
  bool frameInvalid_ = false;
  bool destroying_ = false;
};

using WindowPtr = std::shared_ptr<Window>;

// The record of a live window, or null. Any thread.
WindowPtr Find(HWND window);
// Visible and every parent up to the top-level window visible too.
bool IsVisibleChain(const Window& window);
// Live windows in creation order (parents before their children). A snapshot: windows created
// or destroyed while the caller walks it are not reflected. Any thread.
std::vector<WindowPtr> AllWindows();
// True when `candidate` is `root` or a (WS_CHILD) descendant of it.
bool IsInSubtree(HWND candidate, HWND root);

// Calls the window's procedure. 0 for a dead window.
LRESULT CallProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The same for a record already found (null: 0); the record is let go before the call.
LRESULT CallProc(WindowPtr found, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The top-level window of a window (itself when top-level); null when dead.
HWND RootOf(HWND window);
// Screen position of the client area's top-left corner.
QPoint ClientOrigin(const Window& window);
// Screen position of the window's top-left corner (its edge, when it has one).
QPoint WindowOrigin(const Window& window);
// The window's backing image (null when dead), and where its client area lies in it. UI thread.
QImage* BackingImage(HWND window, QRect* clientArea = nullptr);
// Schedules the window's widget to show its image again after drawing: all of it, or only the
// part of the image that changed (image coordinates, edges included).
void ImageChanged(HWND window);
void ImageChanged(HWND window, const QRect& imageArea);

// Runs the call on the UI thread when made from another thread; the caller waits for it.
template <typename F>
auto OnUi(F&& f) -> decltype(f()) {
  if (platform::IsUiThread()) return f();
  decltype(f()) result{};
  platform::RunOnUiThread([&] { result = f(); });
  return result;
}

// Asks a top-level window for its maximised placement and tracking sizes (WM_GETMINMAXINFO,
// defaults from the work area, tracking sizes unbounded). UI thread.
MINMAXINFO AskMinMaxInfo(HWND window);
// A size held to the tracking sizes; the tracking minimum wins over a smaller maximum.
int ClampToTracking(int size, LONG minimum, LONG maximum);

// The client area a window's styles give it inside `windowRect` (WM_NCCALCSIZE's default): the
// edges of WS_BORDER, WS_EX_STATICEDGE, WS_EX_DLGMODALFRAME and WS_EX_CLIENTEDGE on a child
// window; a top-level window keeps all of it.
RECT DefaultClientArea(const Window& window, const RECT& windowRect);
// Asks a child window for its client area (WM_NCCALCSIZE) and keeps the answer, held inside the
// window; a top-level window's client area is the whole window. False when the window died.
bool CalcClientArea(HWND window);
// Sends WM_NCPAINT when the frame is invalid. UI thread.
void PaintFrameIfDue(HWND window);

// Focus, activation and capture. Changed on the UI thread only (checked); read from any thread.
HWND FocusWindow();
HWND ActiveWindow();
HWND CaptureWindow();
// Called by the input unit when Qt activates or deactivates a top-level widget.
void ActivateFromQt(HWND window, bool active);
// As the system does when the active top-level window is hidden or destroyed: its owner becomes
// active when it is alive, shown and enabled (so a closed modeless window hands the keyboard back);
// else the window activated before it that is still shown and enabled, going back along the
// activations; else the window the fallback names (the innermost modal run's, the main form's).
void PassActivationToOwner(HWND window, HWND owner);
// Installed by the form library; returns the window that takes the activation an ownerless
// window gives up (null: none).
// A top-level window hidden leaves the activations behind: shown again, it has not had the
// keyboard until it is activated again.
void NoteHidden(HWND window);
using ActivationFallback = HWND (*)();
void SetActivationFallback(ActivationFallback fallback);
// Installed by the form library; returns the window of the innermost modal run that is shown
// (null: none). That run holds the other windows disabled, and a click on them brings it forward.
using ModalWindowFinder = HWND (*)();
void SetModalWindowFinder(ModalWindowFinder finder);
// True when the window and every window it sits in are enabled: a disabled window disables its
// children for the mouse and the keyboard, as on the system (they keep their own enabled state).
bool TakesInput(HWND window);
// A button pressed on a window that takes no input (one a modal run holds disabled, say): a beep,
// and the modal run's window brought forward and activated, with the keys its own again, as the
// system does for a click on a window behind a modal dialog. UI thread.
void RefusePress(HWND window);
// Called when the mouse is over a window (for WM_MOUSELEAVE and cursors); null when it is over
// none of ours. UI thread.
void MouseOver(HWND window);
// Installed by the form library: takes the hint of the control under the pointer (and the tip its
// handler shows) off the screen at once; true when one was up. A hint belongs to a resting
// pointer: a window coming up (shown, raised, activated, a box opened) and a read of the
// screen's pixels put it away first, so it never lies over the window that came up nor in a
// picture of the screen.
using HintCanceller = bool (*)();
void SetHintCanceller(HintCanceller canceller);
// Calls the installed canceller on the UI thread; false elsewhere, or when none is installed or
// no hint was up.
bool CancelHint();
// The window the mouse was last over (null when none). UI thread.
HWND MouseWindow();
void ApplyCursor(HWND window);

}  // namespace zuvo::platform::win

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;
class QString;

namespace zuvo::platform::input {
// What a mouse event of a host widget is.
enum class MouseAction { Press, Release, DoubleClick, Move };
// Qt events of a host widget become queued messages.
void KeyEvent(HWND window, QKeyEvent* event, bool press);
void MouseEvent(HWND window, QMouseEvent* event, MouseAction action);
void WheelEvent(HWND window, QWheelEvent* event);
void TextEvent(HWND window, const QString& text);
// The Qt key of a virtual key (0 when none); `keypad` says whether it is a keypad key.
int QtKeyOf(int virtualKey, bool* keypad);
// The Qt event type and button of a mouse button or move message; false for other messages.
bool QtMouseEventOf(UINT message, QEvent::Type* type, Qt::MouseButton* button);
// The Qt buttons held in the MK_ flags of a mouse message.
Qt::MouseButtons QtButtonsOf(WPARAM keys);
// Updates the key state from a message taken from the queue (modifiers snapshot or -1).
void ApplyInput(const MSG& message, int modifiers);
}  // namespace zuvo::platform::input

namespace zuvo::platform::queue {
// Posts with an input snapshot (modifier bits: 1 shift, 2 control, 4 alt). A typed key-down
// and the characters it makes are posted with one key press (NewKeyPress); other input with 0.
// A mouse move coalesces with a move of the same window, buttons and keys that is the last
// input still waiting.
bool PostInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int modifiers,
               std::uint32_t keyPress = 0);
std::uint32_t NewKeyPress();
// When `keyDown` is the typed key-down last taken from the queue, the characters it made and
// still waiting are dropped: the key was consumed before translation (by a hook, or as a dialog
// key), as the class library does. Anything else is left alone. UI thread.
void DropCharactersOf(const MSG& keyDown);
void Wake();
// Runs the message hooks on a message taken from the queue; true when one handled it.
bool RunHooks(MSG& message);
// Drops the window's waiting WM_TIMER and kills its timers.
void KillWindowTimers(HWND window);
// Completes every message a worker sent to the window and still waits on, with result 0 (the
// window has been destroyed: nothing will ever handle them).
void ReleaseSendsTo(HWND window);
// Runs the function on the UI thread: at once there, otherwise queued ahead of posted messages
// without waiting (for calls that do not block on Windows either).
void PostToUiThread(std::function<void()> function);
// Makes a nested modal loop handle messages even while a GetMessageA waits below it.
class ModalScope {
 public:
  ModalScope();
  ~ModalScope();
 private:
  int saved_;
};
}  // namespace zuvo::platform::queue

namespace zuvo::platform::gdi {
// A context on a window's client area (the screen's scratch image for null), clipped to `clip`
// (client coordinates) when given; `wholeWindow` makes it a context on the whole window, edges
// included, with its origin at the window's top-left corner (GetWindowDC).
HDC CreateWindowDc(HWND window, const QRect* clip, bool wholeWindow = false);
void DeleteWindowDc(HDC dc);
// The solid colour of a brush handle (including COLOR_xxx + 1); false when null or hollow.
bool BrushColor(HBRUSH brush, COLORREF* color);
QColor ToQColor(COLORREF color);
}  // namespace zuvo::platform::gdi
