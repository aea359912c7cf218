// Platform-internal: how the form library's sources raise a control's event.
#pragma once

#include "platform/internal/Guard.h"

#include <utility>

namespace zuvo::platform {

// Raises an event through a copy of its handler: a handler that frees its own control still
// runs to its end.
template <class Event, class... Args>
void Raise(const Event& event, Args&&... args) {
  if (!event) return;
  Event handler = event;
  handler(std::forward<Args>(args)...);
}

}  // namespace zuvo::platform
