// The process-wide "a modal dialog is open" state. While it is set the application key hook
// leaves keys and characters alone, so hot keys and the keyboard wizard cannot act behind a
// dialog. It is a nesting count held by scope guards: a dialog opened from inside another
// cannot clear it for the outer one, and activating a cell does not touch it.
#pragma once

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
