// The message-box service behind MessageBoxA. The default shows a real modal dialog on the UI
// thread; a test installs a scripted service that answers from a list and records every box
// (text, caption, buttons, icon, default button; GBK) without showing anything.
//
// Every box has an owner when the program has a window: a box asked for without one (or with
// one that is gone), as workers ask theirs, is shown over the window of the innermost modal run,
// else over the program's main window (SetBoxOwnerFinder). The real dialog is centred over its
// owner, stays above it, and lies on top of every window of the program while it is open: a
// window shown, raised or activated after it is put under it again (StackedWindows lists them).
#pragma once

#include "platform/kernel/ScopedDouble.h"
#include "platform/windows/WinUser.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zuvo::platform {

// One request for a box, as MessageBoxA received it (type split into its parts).
struct MessageBoxRequest {
  HWND owner = nullptr;           // the window the box is shown over (see above)
  HWND askedOwner = nullptr;      // the owner MessageBoxA was given
  std::string text;      // GBK
  std::string caption;   // GBK
  UINT buttons = MB_OK;           // type & MB_TYPEMASK
  UINT icon = 0;                  // type & MB_ICONMASK
  UINT defaultButton = MB_DEFBUTTON1;   // type & MB_DEFMASK
  bool topMost = false;           // MB_TOPMOST or MB_SYSTEMMODAL
  UINT type = 0;                  // the whole type word
};

// Shows one box and returns the button pressed (IDOK...), 0 when it cannot. Called on the UI
// thread only (MessageBoxA marshals workers' boxes there).
class MessageBoxService {
 public:
  virtual ~MessageBoxService() = default;
  virtual int Show(const MessageBoxRequest& request) = 0;
};

// Installs a service (null restores the default dialog) and returns the previous one (null when
// none was installed or asked for yet). Any thread.
std::shared_ptr<MessageBoxService> SetMessageBoxService(std::shared_ptr<MessageBoxService> service);
std::shared_ptr<MessageBoxService> GetMessageBoxService();

// A test double: answers in the order given, then with the box's default button (IDOK for
// MB_OK...). Records every request. Thread-safe.
class ScriptedMessageBoxes : public MessageBoxService {
 public:
  void Answer(int button);   // appends an answer
  int Show(const MessageBoxRequest& request) override;
  std::vector<MessageBoxRequest> Shown() const;
  std::size_t Count() const;

 private:
  mutable std::mutex mutex_;
  std::deque<int> answers_;
  std::vector<MessageBoxRequest> shown_;
};

// Installs a ScriptedMessageBoxes for the life of the object and restores the previous service.
using ScopedScriptedMessageBoxes = ScopedDouble<ScriptedMessageBoxes, MessageBoxService, &SetMessageBoxService>;

// The owner of a box asked for without a live one: installed by the form library (the window of
// the innermost modal run, else the main form). Returns null when there is none; the box is then
// shown without an owner. Called on the UI thread; installed from any thread (null removes it).
using BoxOwnerFinder = HWND (*)();
void SetBoxOwnerFinder(BoxOwnerFinder finder);

// One of the program's shown top-level windows, or one of its open message boxes, as they lie on
// the screen.
struct StackedWindow {
  HWND window = nullptr;     // null for a message box or a standard dialog
  HWND owner = nullptr;      // the box's owner, or the window's (GW_OWNER)
  bool messageBox = false;
  bool standardDialog = false;   // printer, file, colour or font dialog
  std::string caption;       // GBK
};
// The program's shown top-level windows and open boxes, top first. UI thread.
std::vector<StackedWindow> StackedWindows();

// Tests: for its life, boxes go to the real dialog, shown even without a screen; once a box is up
// (inside its modal run, on the UI thread) `answer` is asked for the button that closes it (a
// button the box does not have, or 0, closes it with its default button). It may pump messages
// and show other windows meanwhile. The previous service comes back at the end.
class ScopedLiveMessageBoxes {
 public:
  using Answer = std::function<int(const MessageBoxRequest& request)>;
  explicit ScopedLiveMessageBoxes(Answer answer);
  ~ScopedLiveMessageBoxes();
  ScopedLiveMessageBoxes(const ScopedLiveMessageBoxes&) = delete;
  ScopedLiveMessageBoxes& operator=(const ScopedLiveMessageBoxes&) = delete;

 private:
  std::shared_ptr<MessageBoxService> previous_;
};

}  // namespace zuvo::platform
