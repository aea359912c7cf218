// The indicator manager of the formula engine as the shell's indicator catalog: registered by
// StartupStaticObjects after CreateIndexManager, withdrawn before DestroyIndexManager.
#pragma once

#include "shell/IndicatorCatalog.h"

// The catalog over IndexManager() (empty while there is no manager). Its definitions are read
// on the user-interface thread, as the manager's lookups are; a returned definition stays valid
// while the manager's definition of it exists, and shows its current name, description and flags
// as of the call that returned it.
IIndicatorCatalog& IndexManagerCatalog();
