// Platform-internal: what the control units share: the busy marks that keep a component freed
// by one of its own handlers readable until that handling returns, and the helpers of the
// message paths.
#pragma once

#include "platform/internal/Guard.h"

#include "platform/forms/Control.h"

#include <utility>
#include <vector>

// Marks a component busy while one of its messages (or a call that raises events) is handled;
// when the last one returns, a component freed meanwhile is deleted. The guards open now form a
// stack: a component deleted outright (a plain `delete` from its own handler) marks its guards,
// so nothing on the stack touches it again, even if a new component takes its address.
struct ComponentBusy {
  explicit ComponentBusy(TComponent* c) : component(c) {
    ++component->busy_;
    Open().push_back(this);
  }
  ~ComponentBusy() {
    Open().pop_back();
    if (deleted) return;
    if (--component->busy_ == 0 && component->freePending_) {
      component->freePending_ = false;   // its destructor's own messages must not delete it again
      delete component;
    }
  }
  ComponentBusy(const ComponentBusy&) = delete;
  ComponentBusy& operator=(const ComponentBusy&) = delete;

  static std::vector<ComponentBusy*>& Open() {
    static std::vector<ComponentBusy*> open;
    return open;
  }
  // Called by a component's destructor: the guards of its messages still open forget it.
  static void Deleted(const TComponent* c) {
    for (ComponentBusy* g : Open()) {
      if (g->component == c) g->deleted = true;
    }
  }
  // True when the component was freed (or deleted) by a handler of the message being handled.
  // Reads nothing of a deleted component: its newest open guard knows.
  static bool Gone(const TComponent* c) {
    auto& open = Open();
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
      if ((*it)->component == c) return (*it)->deleted || c->destroying_;
    }
    return c->destroying_;
  }

  TComponent* component;
  bool deleted = false;
};

namespace zuvo::platform::forms {

// True when the component was freed (or deleted) by a handler of the message being handled.
inline bool Gone(const TComponent* c) { return ComponentBusy::Gone(c); }

// Raises an event through a copy of its handler: a handler that deletes its own control (and so
// the member holding it) still runs to its end.
template <class Event, class... Args>
void Raise(const Event& event, Args&&... args) {
  if (!event) return;
  Event handler = event;
  handler(std::forward<Args>(args)...);
}

inline bool IsMouseMessage(UINT message) {
  return message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK;
}

constexpr WPARAM kButtonKeys = MK_LBUTTON | MK_RBUTTON | MK_MBUTTON;

}  // namespace zuvo::platform::forms
