// Cursor handles and pictures, the virtual pointer, ClipCursor, hover tracking and the
// default WM_SETCURSOR's parent question.
#include "platform/windows/Cursor.h"

#include "platform/windows/internal/Cursor.h"
#include "platform/windows/internal/Window.h"
#include "platform/windows/internal/WindowRegistry.h"

#include "platform/kernel/Application.h"
#include "platform/drawing/Gdi.h"
#include "platform/kernel/Kernel.h"
#include "platform/kernel/Paths.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace zuvo::platform::cursor {
namespace {

// One cursor: a Qt shape or a picture with its hot spot. The handle is its address.
struct CursorObject {
  UINT_PTR id = 0;   // the system or library number; 0 for a picture
  Qt::CursorShape shape = Qt::ArrowCursor;
  std::optional<QCursor> picture;
};

struct SystemEntry {
  UINT_PTR id;
  Qt::CursorShape shape;
};
const SystemEntry kSystem[] = {
    {32512, Qt::ArrowCursor},     {32513, Qt::IBeamCursor},     {32514, Qt::WaitCursor},
    {32515, Qt::CrossCursor},     {32516, Qt::UpArrowCursor},   {32642, Qt::SizeFDiagCursor},
    {32643, Qt::SizeBDiagCursor}, {32644, Qt::SizeHorCursor},   {32645, Qt::SizeVerCursor},
    {32646, Qt::SizeAllCursor},   {32648, Qt::ForbiddenCursor}, {32649, Qt::PointingHandCursor},
    {32650, Qt::BusyCursor},
    // The class library's shapes (LibraryCursorName): drag, no-drop, the split cursors, multi-drag.
    {static_cast<WORD>(-12), Qt::DragMoveCursor},
    {static_cast<WORD>(-13), Qt::ForbiddenCursor},
    {static_cast<WORD>(-14), Qt::SplitHCursor},
    {static_cast<WORD>(-15), Qt::SplitVCursor},
    {static_cast<WORD>(-16), Qt::DragCopyCursor},
};

// The cursors made so far; never freed, so a handle stays valid for the whole run. Deliberately
// leaked: a window destroyed from another static's destructor may still show one.
struct Table {
  std::mutex mutex;
  std::map<UINT_PTR, std::unique_ptr<CursorObject>> system;
  std::map<std::string, std::unique_ptr<CursorObject>> pictures;   // by upper-case name
  std::map<const void*, const CursorObject*> live;
};
Table& TheTable() {
  static Table* table = new Table();
  return *table;
}

const CursorObject* Remember(Table& t, std::unique_ptr<CursorObject>& slot, std::unique_ptr<CursorObject> made) {
  slot = std::move(made);
  t.live[slot.get()] = slot.get();
  return slot.get();
}

const CursorObject* SystemCursor(UINT_PTR id) {
  const SystemEntry* entry = nullptr;
  for (const SystemEntry& e : kSystem) {
    if (e.id == id) entry = &e;
  }
  if (entry == nullptr) return nullptr;
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  auto& slot = t.system[id];
  if (slot) return slot.get();
  auto made = std::make_unique<CursorObject>();
  made->id = id;
  made->shape = entry->shape;
  return Remember(t, slot, std::move(made));
}

// A cursor name of the program: letters, digits and '_' (so no path can be made of it).
std::optional<std::string> UpperName(LPCSTR name) {
  std::string upper;
  for (const char* p = name; *p != '\0'; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (!std::isalnum(c) && c != '_') return std::nullopt;
    if (upper.size() >= 64) return std::nullopt;
    upper += static_cast<char>(std::toupper(c));
  }
  if (upper.empty()) return std::nullopt;
  return upper;
}

// The hot spot of a picture from its "HotSpot" text, held inside the picture; the top-left
// corner when the text is missing or wrong.
QPoint HotSpot(const QImage& image) {
  const QStringList parts = image.text(QStringLiteral("HotSpot")).split(QLatin1Char(','));
  if (parts.size() != 2) return QPoint(0, 0);
  bool okX = false, okY = false;
  const int x = parts[0].trimmed().toInt(&okX);
  const int y = parts[1].trimmed().toInt(&okY);
  if (!okX || !okY) return QPoint(0, 0);
  return QPoint(std::clamp(x, 0, image.width() - 1), std::clamp(y, 0, image.height() - 1));
}

// A cursor picture larger than this is refused (a cursor is 32 x 32).
constexpr int kMaxCursorSide = 256;

const CursorObject* PictureCursor(LPCSTR name) {
  std::optional<std::string> upper = UpperName(name);
  if (!upper) return nullptr;
  Table& t = TheTable();
  {
    std::lock_guard lock(t.mutex);
    if (auto it = t.pictures.find(*upper); it != t.pictures.end()) return it->second.get();
  }
  // Pictures become Qt cursors, which need the application.
  if (!EnsureApplication()) return nullptr;
  const std::string file = paths::Resolve(paths::InstallRoot() + "/bin/cursors/" + *upper + ".png");
  QImage image;
  if (!image.load(QString::fromStdString(file), "PNG") || image.isNull() || image.width() > kMaxCursorSide ||
      image.height() > kMaxCursorSide) {
    return nullptr;
  }
  const QPoint hot = HotSpot(image);
  auto made = std::make_unique<CursorObject>();
  made->picture = QCursor(QPixmap::fromImage(image), hot.x(), hot.y());
  std::lock_guard lock(t.mutex);
  auto& slot = t.pictures[*upper];
  if (slot) return slot.get();   // another thread loaded it meanwhile
  return Remember(t, slot, std::move(made));
}

// ---- The virtual pointer and the clip rectangle ----------------------------------------------

struct PointerState {
  std::mutex mutex;
  bool known = false;   // read from the windowing system on first use
  POINT at{0, 0};
  std::optional<RECT> clip;
  MoveEchoes echoes;
};
PointerState& ThePointer() {
  static PointerState* state = new PointerState();
  return *state;
}

POINT ClampLocked(const PointerState& s, POINT p) {
  if (!s.clip) return p;
  const RECT& r = *s.clip;
  p.x = std::clamp<LONG>(p.x, r.left, std::max(r.left, r.right - 1));
  p.y = std::clamp<LONG>(p.y, r.top, std::max(r.top, r.bottom - 1));
  return p;
}

void EnsureKnown(PointerState& s) {
  if (s.known) return;
  s.known = true;
  if (IsUiThread() && QGuiApplication::instance() != nullptr) {
    const QPoint real = QCursor::pos();
    s.at = POINT{real.x(), real.y()};
  }
}

// ---- Hover --------------------------------------------------------------------------------------

struct Hover {
  HWND window = nullptr;   // null: not armed
  POINT box{0, 0};         // where the pointer was when the box began
  DWORD time = kHoverDefaultTime;
  DWORD since = 0;         // tick when the box began
  UINT_PTR timer = 0;
};
Hover& TheHover() {
  static Hover* hover = new Hover();
  return *hover;
}

void StopHover() {
  Hover& h = TheHover();
  if (h.timer != 0) KillTimer(nullptr, h.timer);
  h = Hover{};
}

bool InBox(const Hover& h, POINT p) {
  const int half = kHoverBoxSize / 2;
  return p.x >= h.box.x - half && p.x < h.box.x + half && p.y >= h.box.y - half && p.y < h.box.y + half;
}

WPARAM MouseKeyState() {
  WPARAM keys = 0;
  if (GetKeyState(VK_LBUTTON) & 0x8000) keys |= MK_LBUTTON;
  if (GetKeyState(VK_RBUTTON) & 0x8000) keys |= MK_RBUTTON;
  if (GetKeyState(VK_MBUTTON) & 0x8000) keys |= MK_MBUTTON;
  if (GetKeyState(VK_SHIFT) & 0x8000) keys |= MK_SHIFT;
  if (GetKeyState(VK_CONTROL) & 0x8000) keys |= MK_CONTROL;
  return keys;
}

void HoverTimer(HWND, UINT, UINT_PTR, DWORD) {
  Hover& h = TheHover();
  if (h.window == nullptr) return;
  if (GetTickCount() - h.since < h.time) return;   // a late tick of a restarted box
  const HWND window = h.window;
  StopHover();
  POINT client = Pointer();
  if (!ScreenToClient(window, &client)) return;
  PostMessageA(window, WM_MOUSEHOVER, MouseKeyState(),
               MAKELPARAM(static_cast<WORD>(static_cast<short>(client.x)), static_cast<WORD>(static_cast<short>(client.y))));
}

void StartBox(POINT at) {
  Hover& h = TheHover();
  h.box = at;
  h.since = GetTickCount();
  h.timer = SetTimer(nullptr, h.timer, h.time, &HoverTimer);
}

// ---- Startup feedback ------------------------------------------------------------------------------

struct Feedback {
  std::mutex mutex;
  std::map<UINT_PTR, DWORD> pending;   // by token: when it ends by itself (platform ticks)
  UINT_PTR next = 0;
  UINT_PTR timer = 0;                  // UI thread: due when the first pending one times out
};
Feedback& TheFeedback() {
  static Feedback* feedback = new Feedback();
  return *feedback;
}

// Drops what timed out; true while something is pending. `untilFirst` gets the milliseconds until
// the first pending one times out.
bool DropTimedOut(Feedback& f, DWORD* untilFirst = nullptr) {
  const DWORD now = GetTickCount();
  DWORD first = 0;
  for (auto it = f.pending.begin(); it != f.pending.end();) {
    const auto left = static_cast<std::int32_t>(it->second - now);
    if (left <= 0) {
      it = f.pending.erase(it);
      continue;
    }
    if (first == 0 || static_cast<DWORD>(left) < first) first = static_cast<DWORD>(left);
    ++it;
  }
  if (untilFirst != nullptr) *untilFirst = first;
  return !f.pending.empty();
}

void FeedbackTimer(HWND, UINT, UINT_PTR, DWORD);

// The window under the pointer sets its cursor again, as at a move (its arrow then shows busy
// or plain). The pointer may rest where no move of ours saw it arrive (a menu closed under it),
// so where it is comes from the windowing system when it has a real one.
void SetCursorUnderPointer() {
  if (const HWND capture = win::CaptureWindow(); capture != nullptr) {
    win::ApplyCursor(capture);
    return;
  }
  POINT at = Pointer();
  if (CanMoveRealPointer()) {
    const QPoint real = QCursor::pos();
    at = POINT{real.x(), real.y()};
  }
  const HWND under = WindowFromPoint(at);
  if (under == nullptr || !win::Find(under)) return;
  win::MouseOver(under);
  const LPARAM where = MAKELPARAM(static_cast<WORD>(static_cast<short>(at.x)), static_cast<WORD>(static_cast<short>(at.y)));
  const LRESULT hit = SendMessageA(under, WM_NCHITTEST, 0, where);
  if (!IsWindow(under)) return;
  SendMessageA(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under), MAKELPARAM(static_cast<WORD>(hit), WM_MOUSEMOVE));
}

// On the UI thread: the timer armed for the next time-out, and the cursor shown again where the
// pointer is.
void ShowFeedbackChange() {
  Feedback& f = TheFeedback();
  UINT_PTR old = 0;
  DWORD untilFirst = 0;
  {
    std::lock_guard lock(f.mutex);
    DropTimedOut(f, &untilFirst);
    old = std::exchange(f.timer, 0);
  }
  if (old != 0) KillTimer(nullptr, old);
  if (untilFirst != 0) {
    const UINT_PTR timer = SetTimer(nullptr, 0, untilFirst, &FeedbackTimer);
    std::lock_guard lock(f.mutex);
    f.timer = timer;
  }
  SetCursorUnderPointer();
}

void FeedbackTimer(HWND, UINT, UINT_PTR, DWORD) { ShowFeedbackChange(); }

void FeedbackChanged() {
  if (IsUiThread()) {
    ShowFeedbackChange();
  } else {
    queue::PostToUiThread(&ShowFeedbackChange);
  }
}

}  // namespace

HCURSOR Shown(HCURSOR set) {
  if (set == nullptr || set != LoadCursorA(nullptr, IDC_ARROW)) return set;
  Feedback& f = TheFeedback();
  {
    std::lock_guard lock(f.mutex);
    if (!DropTimedOut(f)) return set;
  }
  return LoadCursorA(nullptr, IDC_APPSTARTING);
}

QCursor QtCursorOf(HCURSOR cursor) {
  if (cursor == nullptr) return QCursor(Qt::BlankCursor);
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  auto it = t.live.find(cursor);
  if (it == t.live.end()) return QCursor(Qt::ArrowCursor);
  const CursorObject& c = *it->second;
  return c.picture ? *c.picture : QCursor(c.shape);
}

POINT Pointer() {
  PointerState& s = ThePointer();
  std::lock_guard lock(s.mutex);
  EnsureKnown(s);
  return s.at;
}

POINT Clamp(POINT screen) {
  PointerState& s = ThePointer();
  std::lock_guard lock(s.mutex);
  return ClampLocked(s, screen);
}

void PointerMoved(HWND window, POINT screen, bool isMove) {
  {
    PointerState& s = ThePointer();
    std::lock_guard lock(s.mutex);
    s.known = true;
    s.at = screen;
  }
  Hover& h = TheHover();
  if (h.window == nullptr) return;
  if (window != h.window) {
    // Hovering belongs to the window under the pointer (the capture keeps it).
    if (win::CaptureWindow() != h.window) StopHover();
    return;
  }
  if (isMove && !InBox(h, screen)) StartBox(screen);
}

void MouseLeft(HWND window) {
  if (TheHover().window == window && win::CaptureWindow() != window) StopHover();
}

namespace {
bool SamePoint(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }
}  // namespace

std::size_t MoveEchoes::Mark(POINT at) {
  const std::uint64_t key =
      (std::uint64_t{static_cast<std::uint32_t>(at.x)} << 32) | static_cast<std::uint32_t>(at.y);
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> (64 - kMarkBits));
}

void MoveEchoes::Made(POINT at) {
  if (!runs_.empty() && SamePoint(runs_.back().at, at)) {
    ++runs_.back().awaited;
    return;
  }
  if (runs_.size() == kListed) {
    if (runs_.front().awaited > 0) older_.set(Mark(runs_.front().at));
    runs_.pop_front();
  }
  runs_.push_back(Run{at, 1, false});
}

bool MoveEchoes::Take(POINT at) {
  // Reports of the moves kept as marks come before any listed one's: a point marked may be
  // theirs, so nothing listed is taken off for it.
  if (older_.test(Mark(at))) return true;
  const auto atPoint = [&](const Run& run) { return SamePoint(run.at, at); };
  const auto first = std::find_if(runs_.begin(), runs_.end(), atPoint);
  if (first == runs_.end()) return false;
  older_.reset();
  for (auto run = runs_.begin(); run != first; ++run) {
    if (run->awaited == 0) continue;
    run->awaited = 0;
    run->passed = true;
  }
  for (auto run = first; run != runs_.end(); ++run) {
    if (!atPoint(*run)) continue;
    if (run->passed) {
      return std::any_of(run, runs_.end(), [&](const Run& later) { return atPoint(later) && later.awaited > 0; });
    }
    if (run->awaited > 0) {
      --run->awaited;
      return true;
    }
  }
  return false;
}

bool TakeMoveEcho(POINT screen) {
  PointerState& s = ThePointer();
  std::lock_guard lock(s.mutex);
  return s.echoes.Take(screen);
}

bool TrackHover(HWND window, DWORD hoverTime, bool cancel) {
  if (!win::Find(window)) return false;
  Hover& h = TheHover();
  if (cancel) {
    if (h.window == window) StopHover();
    return true;
  }
  if (h.window != nullptr && h.window != window) StopHover();
  h.window = window;
  h.time = hoverTime == 0 || hoverTime == HOVER_DEFAULT ? kHoverDefaultTime : hoverTime;
  StartBox(Pointer());
  return true;
}

LRESULT AskParent(HWND window, WPARAM wParam, LPARAM lParam) {
  win::WindowPtr w = win::Find(window);
  if (!w || (w->style & WS_CHILD) == 0 || w->parent == nullptr) return 0;
  const HWND parent = w->parent;
  w.reset();
  return SendMessageA(parent, WM_SETCURSOR, wParam, lParam);
}

}  // namespace zuvo::platform::cursor

using namespace zuvo::platform;

namespace zuvo::platform {

bool CanMoveRealPointer() {
  return EnsureApplication() && QGuiApplication::platformName() == QLatin1String("xcb");
}

UINT_PTR BeginStartupFeedback(DWORD limit) {
  cursor::Feedback& f = cursor::TheFeedback();
  UINT_PTR token = 0;
  {
    std::lock_guard lock(f.mutex);
    token = ++f.next;
    f.pending[token] = GetTickCount() + std::max<DWORD>(limit, 1);
  }
  cursor::FeedbackChanged();
  return token;
}

void EndStartupFeedback(UINT_PTR feedback) {
  cursor::Feedback& f = cursor::TheFeedback();
  {
    std::lock_guard lock(f.mutex);
    if (f.pending.erase(feedback) == 0) return;
  }
  cursor::FeedbackChanged();
}

bool StartupFeedbackPending() {
  cursor::Feedback& f = cursor::TheFeedback();
  std::lock_guard lock(f.mutex);
  return cursor::DropTimedOut(f);
}

}  // namespace zuvo::platform

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
  if (name == nullptr) return nullptr;
  const auto id = reinterpret_cast<UINT_PTR>(name);
  const bool isNumber = id < 0x10000;
  const cursor::CursorObject* made = nullptr;
  if (instance == nullptr) {
    if (isNumber) made = cursor::SystemCursor(id);
  } else if (instance == GetModuleHandleA(nullptr) && !isNumber) {
    made = cursor::PictureCursor(name);
  }
  return reinterpret_cast<HCURSOR>(const_cast<cursor::CursorObject*>(made));
}

BOOL GetCursorInfo(CURSORINFO* info) {
  if (info == nullptr || info->cbSize != sizeof(CURSORINFO)) return FALSE;
  info->flags = win::WindowRegistry::Get().cursorShowCount.load() >= 0 ? CURSOR_SHOWING : 0;
  info->hCursor = cursor::Shown(GetCursor());
  info->ptScreenPos = cursor::Pointer();
  return TRUE;
}

BOOL GetCursorPos(POINT* point) {
  if (point == nullptr) return FALSE;
  *point = cursor::Pointer();
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  return win::OnUi([&]() -> BOOL {
    const POINT at = cursor::Clamp(POINT{x, y});
    {
      cursor::PointerState& s = cursor::ThePointer();
      std::lock_guard lock(s.mutex);
      s.known = true;
      s.at = at;
    }
    if (CanMoveRealPointer()) {
      {
        cursor::PointerState& s = cursor::ThePointer();
        std::lock_guard lock(s.mutex);
        s.echoes.Made(at);
      }
      QCursor::setPos(at.x, at.y);
    }
    HWND target = win::CaptureWindow();
    if (target == nullptr) target = WindowFromPoint(at);
    if (target != nullptr && win::Find(target)) {
      input::DeliverMouseAt(target, WM_MOUSEMOVE, at, cursor::MouseKeyState());
    } else {
      // Put where no window of ours lies: the window it was over is left (WM_MOUSELEAVE).
      win::MouseOver(nullptr);
    }
    return TRUE;
  });
}

BOOL ClipCursor(const RECT* rect) {
  cursor::PointerState& s = cursor::ThePointer();
  std::lock_guard lock(s.mutex);
  if (rect == nullptr) {
    s.clip.reset();
    return TRUE;
  }
  s.clip = RECT{std::min(rect->left, rect->right), std::min(rect->top, rect->bottom),
                std::max(rect->left, rect->right), std::max(rect->top, rect->bottom)};
  cursor::EnsureKnown(s);
  s.at = cursor::ClampLocked(s, s.at);
  return TRUE;
}

BOOL GetClipCursor(RECT* rect) {
  if (rect == nullptr) return FALSE;
  cursor::PointerState& s = cursor::ThePointer();
  std::lock_guard lock(s.mutex);
  if (s.clip) {
    *rect = *s.clip;
  } else {
    *rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  return TRUE;
}
