// Frees a page window made by a test, then what its cells were given (attribute history and
// view data), which the page's owner frees in the program; `keep` is view data the test owns.
#pragma once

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
