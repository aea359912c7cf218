// The indicator catalog of the test programs (the program registers the formula engine's
// manager at start-up): the common indicators in three groups, enough for default chart panes
// and the menus. Registered as IndicatorCatalog() before main runs (IndicatorStandIn.cpp).
#pragma once

#include "shell/IndicatorCatalog.h"

// The process-wide stand-in catalog (made on first use).
IIndicatorCatalog& IndicatorStandIn();
