// A scoped holder of a critical section: AcquireLock enters the section and returns the held
// flag, an EAutoLock keeps {held flag, section} and leaves the section when it ends, only when
// the flag is set. Guards the indicator definitions against the save worker and the alarm
// engine's lists. The platform's sections are recursive, so a thread that already holds the
// section may take it again (a nested command under a held lock does not deadlock).
#pragma once

#include "platform/kernel/Kernel.h"

// Enters the section and returns 1. Returns 0, without holding anything, for a null section or
// when entering fails (the platform reports it by an exception, which stops here).
int AcquireLock(CRITICAL_SECTION* section);

class EAutoLock {
 public:
  // Enters the section (AcquireLock) and keeps the result as the held flag.
  explicit EAutoLock(CRITICAL_SECTION* section) : held_(AcquireLock(section)), section_(section) {}
  // Adopts the result of an AcquireLock made by the caller on the same section.
  EAutoLock(int held, CRITICAL_SECTION* section) : held_(held), section_(section) {}
  // Leaves the section when it was entered.
  ~EAutoLock();
  EAutoLock(const EAutoLock&) = delete;
  EAutoLock& operator=(const EAutoLock&) = delete;

  // 1 while the section is held through this holder, else 0.
  int held() const { return held_; }

 private:
  int held_;
  CRITICAL_SECTION* section_;
};
