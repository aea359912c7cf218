#include "core/AutoLock.h"

int AcquireLock(CRITICAL_SECTION* section) {
  if (!section) return 0;
  try {
    EnterCriticalSection(section);
  } catch (...) {
    // The section could not be entered (the recursion limit, a damaged lock): not held, and
    // the holder must not leave it.
    return 0;
  }
  return 1;
}

EAutoLock::~EAutoLock() {
  if (held_ && section_) LeaveCriticalSection(section_);
}
