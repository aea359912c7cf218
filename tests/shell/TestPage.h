// Frees a page window made by a test, then what its cells were given (attribute history and
// view data), which the page's owner frees in the program; `keep` is view data the test owns.
// TakePosted takes a message a view posted to a window (the page window) without handling it.
#pragma once

#include "platform/windows/WinUser.h"
#include "shell/Cell.h"
#include "shell/PageWindow.h"

#include <utility>
#include <vector>

inline void FreeTestPage(TMultiViewMain* page, const MVCDATA_12* keep = nullptr) {
  if (page == nullptr) return;
  std::vector<std::pair<EArray<VIEW_ATTR_12>*, MVCDATA_12*>> made;
  for (int i = 0; i < page->cells.GetSize(); ++i) made.emplace_back(page->cells[i]->history, page->cells[i]->viewData);
  TComponent::Free(page);
  for (auto& [history, data] : made) {
    delete history;
    if (data != keep) delete data;
  }
}

// Takes the first `message` posted to `window` from the queue, unhandled, into `taken` when
// given; false when none waits.
inline bool TakePosted(HWND window, UINT message, MSG* taken = nullptr) {
  MSG msg{};
  if (!PeekMessageA(&msg, window, message, message, PM_REMOVE)) return false;
  if (taken != nullptr) *taken = msg;
  return true;
}
