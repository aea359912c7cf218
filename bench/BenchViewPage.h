// The teardown of a benchmark scene that puts one view on a page window.
#pragma once

#include "platform/windows/Message.h"
#include "shell/PageWindow.h"

namespace benchsupport {

// Frees `page` with `view` on it, then the view's history and data, which the page does not own
// (a cell would), and lets the messages the teardown posted run.
template <class View>
void FreePageWithView(TMultiViewMain* page, View* view) {
  auto* history = view->history;
  auto* data = view->viewData;
  TComponent::Free(page);
  delete history;
  delete data;
  zuvo::platform::ProcessPendingMessages();
}

}  // namespace benchsupport
