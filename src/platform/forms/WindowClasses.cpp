// The wrapped controls' window classes, added to the window layer (see internal/WindowClasses.h).
#include "platform/forms/internal/WindowClasses.h"

#include "platform/windows/internal/Wrapped.h"

#include <mutex>

namespace zuvo::platform::win {

void AddWrappedWindowClasses() {
  static std::once_flag added;
  std::call_once(added, [] {
    AddSystemClass("EDIT", EditWindowProc, IDC_IBEAM);
    AddSystemClass("RichEdit20A", RichEditWindowProc, IDC_IBEAM);
    AddSystemClass("COMBOBOX", ComboBoxWindowProc, IDC_ARROW);
    AddSystemClass("SysTreeView32", TreeViewWindowProc, IDC_ARROW);
    AddSystemClass("SysMonthCal32", MonthCalWindowProc, IDC_ARROW);
    AddSystemClass("SysDateTimePick32", DateTimePickWindowProc, IDC_ARROW);
  });
}

}  // namespace zuvo::platform::win
