// Platform-internal: the cursor unit's side of the input path. The input unit tells it where
// the pointer went (virtual pointer, hover) and asks it to clamp; the focus unit shows cursors
// through it.
#pragma once

#include "platform/internal/Guard.h"

#include "platform/windows/WinUser.h"

#include <QCursor>

#include <bitset>
#include <cstddef>
#include <deque>

namespace zuvo::platform::cursor {

// Where SetCursorPos moved the real pointer while the windowing system may still report those
// moves, oldest first. The system reports them in the order they were made, never one to where
// the pointer already was, and may leave some out (a later report in its queue stands for them).
// The trader's own moves come between the reports anyhow: a trader's move seen first may have
// been made before the system carried out a move of the program's, whose report is then still on
// its way. A report tells only where the pointer went, so a move stays awaited until the report
// of it or of a later move comes, whatever the trader does and however many moves are awaited; a
// move to the point of one awaited is taken for its report (a trader's too: the two cannot be
// told apart). As what was taken may thus have been the trader's move, the report of the move it
// was taken for, or of the moves it passed over, may still come after it. So moves stay listed
// when taken or passed over: such a late report is never taken for a later move to the same
// point, passing over the moves between, whose reports would then come unawaited and be
// delivered as the trader's moves.
class MoveEchoes {
 public:
  // Moves listed one by one; beyond them the oldest are kept as marks of their points.
  static constexpr std::size_t kListed = 16;

  void Made(POINT at);
  // True when a reported move is taken for the report of one of them. The moves still awaited
  // before the first listed at its point are passed over (their reports came or never will,
  // unless this is the trader's move). Then the first entry at its point, in order, that is not
  // all taken decides. One with moves passed over may be reported late: this may be its report,
  // so nothing is taken off, and it is taken while a later move to the point is awaited (it may
  // be that one's). An awaited one has its earliest move taken for it; the moves between are not
  // passed over, as this may be the late report of a move taken before. Such a report comes only
  // when a trader's move to the point was taken in its stead, and then stands for that move:
  // either way one of the two is delivered as the trader's. With no move awaited at its point it
  // is the trader's move: false. A move to the point of one kept as a mark is taken too, but
  // takes none off, as which it is cannot be told. False for the trader's own move elsewhere.
  bool Take(POINT at);

 private:
  // Consecutive moves to one point are one entry: each may still be reported, as the trader may
  // have moved the pointer away between them. Its moves taken or passed over are older than those
  // it still awaits; an entry whose moves were all taken stays listed as the first at its point.
  struct Run {
    POINT at;
    std::size_t awaited;
    bool passed;   // some were passed over while awaited
  };
  // The marks of the moves no longer listed that were still awaited: one bit per point's hash, so
  // a bit set may take a trader's move, but no report of theirs goes untaken. Cleared by a report
  // at a listed point: theirs come before it. Moves that leave the list taken or passed over are
  // forgotten, like the marked ones when the marks are cleared: a late report of theirs (which
  // comes only after a trader's move was taken in the stead of a report) is then taken as any.
  static constexpr int kMarkBits = 12;
  static std::size_t Mark(POINT at);

  std::deque<Run> runs_;
  std::bitset<std::size_t{1} << kMarkBits> older_;
};

// The Qt cursor of a cursor handle: blank for null, the arrow for a handle that is no cursor.
QCursor QtCursorOf(HCURSOR cursor);

// The cursor shown for the cursor set: the arrow turns into IDC_APPSTARTING while startup
// feedback is pending (any thread).
HCURSOR Shown(HCURSOR set);

// The virtual pointer (any thread).
POINT Pointer();
// A point held inside ClipCursor's rectangle (itself when none is set).
POINT Clamp(POINT screen);
// A real mouse event at `screen` (clamped already) over `window`: the virtual pointer follows,
// and hover tracking looks at it. `isMove` says whether the event is a move. UI thread.
void PointerMoved(HWND window, POINT screen, bool isMove);
// The pointer left the window (to another or off our windows): its hover ends. UI thread.
void MouseLeft(HWND window);
// True when a real move is the windowing system's echo of a move SetCursorPos made of the real
// pointer (MoveEchoes), which SetCursorPos delivered already; also when the program moved the
// pointer again since, so that the move is no longer where the pointer is. Neither the trader's
// moves nor presses end the wait for an echo: it may still be on its way.
bool TakeMoveEcho(POINT screen);

// TrackMouseEvent's TME_HOVER part (UI thread): arms (time 0 or HOVER_DEFAULT: the default) or,
// with `cancel`, withdraws it. False for a dead window.
bool TrackHover(HWND window, DWORD hoverTime, bool cancel);

// The class cursor default of WM_SETCURSOR: asks the parent of a child window first and gives
// its answer when non-zero; 0 when there is no parent or it did not answer.
LRESULT AskParent(HWND window, WPARAM wParam, LPARAM lParam);

}  // namespace zuvo::platform::cursor

namespace zuvo::platform::input {
// Hands a mouse event at a screen point to `window`'s widget, as the windowing system would
// deliver it: `message` WM_MOUSEMOVE or WM_[LR]BUTTONDOWN/UP; `keys` the MK_ flags held after
// it. False when the window has no widget. UI thread.
bool DeliverMouseAt(HWND window, UINT message, POINT screen, WPARAM keys);
// A key typed on a US keyboard layout, as the windowing system would deliver it to the focus
// window (or the active window when nothing has the focus); `modifiers` (MK_SHIFT, MK_CONTROL,
// kSimulatedAlt) are the modifier keys held, Shift giving the shifted character. False when no
// window of ours takes keys. UI thread.
bool DeliverKey(BYTE virtualKey, BYTE scanCode, bool down, UINT modifiers);
}  // namespace zuvo::platform::input
