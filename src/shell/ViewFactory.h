// The view factory: makes the view of a kind in a cell. Each view folder registers its maker at
// start-up (the program registers every kind before the main window makes its first page); a
// kind nobody registered makes no view. The shell creates views only through here, so it never
// includes a view's own header.
//
// UI thread only.
#pragma once

#include "core/EArray.h"
#include "shell/ViewTypes.h"

class TChildView;
class TMultiViewMain;
struct PageNode;

// Makes a view with the five constructor arguments every view takes: owner page window, source
// attributes or none, view data or none, cell history or none, page node.
using ViewMaker = TChildView* (*)(TMultiViewMain* owner, const VIEW_ATTR_12* source,
                                  MVCDATA_12* data, EArray<VIEW_ATTR_12>* history,
                                  PageNode* node);

// The view of `kind` made by its registered maker; null for a kind without one (0 included).
TChildView* CreateView(ViewKind kind, TMultiViewMain* owner, const VIEW_ATTR_12* source,
                       MVCDATA_12* data, EArray<VIEW_ATTR_12>* history, PageNode* node);

// Registers the maker of a kind and returns the one it replaces (null when none). Registering
// null removes the kind's maker.
ViewMaker RegisterViewFactory(ViewKind kind, ViewMaker maker);
