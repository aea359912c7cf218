// The process-wide "a modal dialog is open" state. While it is set the application key hook
// leaves keys and characters alone, so hot keys and the keyboard wizard cannot act behind a
// dialog. It is a nesting count held by scope guards: a dialog opened from inside another
// cannot clear it for the outer one, and activating a cell does not touch it.
#pragma once

#include "platform/windows/WinUser.h"

#include <functional>
#include <string>
#include <vector>

class TForm;

class ModalDialogScope {
 public:
  ModalDialogScope();
  ~ModalDialogScope();
  ModalDialogScope(const ModalDialogScope&) = delete;
  ModalDialogScope& operator=(const ModalDialogScope&) = delete;
};

// Lifts the count for its lifetime and puts it back after: for a dialog that must take typed
// codes through the keyboard wizard (the instrument picker) although its opener holds a scope.
// Scopes made inside it count from zero and are gone before it ends.
class ModalDialogPause {
 public:
  ModalDialogPause();
  ~ModalDialogPause();
  ModalDialogPause(const ModalDialogPause&) = delete;
  ModalDialogPause& operator=(const ModalDialogPause&) = delete;

 private:
  int saved_;
};

// True while at least one ModalDialogScope lives.
bool ModalDialogOpen();
int ModalDialogDepth();
// True while a scope lives or a form's modal run goes on (the instrument picker runs with the
// count lifted, and is a modal run all the same).
bool ModalRunOpen();

// The trader types into a field: the control with the keys takes typed text (an edit, a combo
// box's edit, the quick-order bar's lots fields), in any window of the program.
bool TypingIntoAField();
// The keys are the trader's for now, and nothing that comes up on its own may take them: a modal
// run or a box is open, or the trader types into a field.
bool TraderHoldsTheKeys();

// Windows that pop up on their own (a message from the server, a triggered alarm, a fired
// order). While the keys are not the trader's (TraderHoldsTheKeys false: the keys on a view at
// rest) such a window is shown and brought to the front with the keyboard, so that Esc and Return
// act in it. Otherwise it never takes the keyboard from the window or field the trader types
// into: it is shown without activation, placed beside that window (or field) and the windows it
// was opened from, and where no place on the work area clears it, the stacking keeps it below that
// window (above the main window). A form that waits for a click (TForm::WaitsForAClick: Return
// there is 下单) is always shown so. A click on it activates it, and only then do keys go to it.
void ShowPopUpWindow(TForm* form);
// The window the trader types into, for a window of the program to take the keyboard back to
// (from another program's window that came in front): the program's active window when it
// takes input, else the window of the innermost modal run (the main window is held by it),
// else `fallback`.
HWND WindowTypedInto(HWND fallback);
// A question that pops up on its own (a modal message box: the lost connection's): `message`
// is posted to `window` once the keys are no longer the trader's (TraderHoldsTheKeys: no modal
// run left, the keys out of the field typed into), so that the keys typed do not answer it; at
// once when they are not.
void PostAfterModalRuns(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Posts the held questions when the keys are no longer the trader's; the main window's
// one-second timer calls it, since leaving a field ends no run.
void AskHeldQuestions();

// The windows that come up on their own, each named and with what brings it up the way its
// source does (the message the source posts to the main window, or the source's own call).
// The unit that owns such a window registers it, once; tests walk them all. UI thread.
struct PopUpSource {
  std::string name;   // GBK
  std::function<void()> bringUp;
};
// Registers a source; returns true (for a static registration).
bool AddPopUpSource(PopUpSource source);
const std::vector<PopUpSource>& PopUpSources();
