// The process-wide objects that exist before the entry runs and go after it returns, built and
// destroyed explicitly in one order (no work happens in static constructors).
#include "shell/MainFrame.h"

#include "core/EWnd.h"
#include "data/DataAgent.h"
#include "data/NewsIndex.h"
#include "data/TimeZones.h"
#include "data/UtilData.h"
#include "formula/FormulaPools.h"
#include "formula/IndexManager.h"
#include "platform/windows/WinUser.h"
#include "shell/IndexManagerCatalog.h"

namespace {
bool started = false;
// The catalog registered before start-up (none in the program): the manager's takes its place
// until shut-down puts it back.
IIndicatorCatalog* catalogBeforeStartup = nullptr;
}  // namespace

void StartupStaticObjects(const char* programDir) {
  if (started) return;
  started = true;
  // The settings settle the user directory, which the time-zone choice is read from.
  if (TUtilData::Startup(programDir) == UserDirStatus::NotWritable) {
    const std::string text = UserDirNotWritableText();
    MessageBoxA(nullptr, text.c_str(), "错误", MB_OK | MB_ICONERROR);
  }
  LoadTimeZoneTable(&TimeZones);
  EWndHandleMap();
  (void)NewsIndex;
  GetAgentRegistry();
  CreateIndexManager();
  catalogBeforeStartup = SetIndicatorCatalog(&IndexManagerCatalog());
  CreateFormulaPools();
}

void ShutdownStaticObjects() {
  if (!started) return;
  started = false;
  DestroyFormulaPools();
  if (&IndicatorCatalog() == &IndexManagerCatalog()) SetIndicatorCatalog(catalogBeforeStartup);
  catalogBeforeStartup = nullptr;
  DestroyIndexManager();
  FreeAllAgents();
  NewsIndex.Save();
  TUtilData::Shutdown();
}
