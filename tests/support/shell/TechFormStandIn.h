// The stand-in K-line chart of the shell's and the views' test programs: it records what the shell
// asks of a K-line cell and keeps what the page gave it (see TechFormStandIn.cpp). Linking it
// registers it for view kind 4098.
#pragma once

#include "core/EArray.h"
#include "shell/ViewTypes.h"

class TChildView;
class TMultiViewMain;
struct PageNode;

TChildView* MakeTechFormStub(TMultiViewMain* owner, const VIEW_ATTR_12* source, MVCDATA_12* data,
                             EArray<VIEW_ATTR_12>* history, PageNode* node);
