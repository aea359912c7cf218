// The calling thread's last error, as the platform's calls leave it.
#include "platform/kernel/WinBase.h"

namespace {
thread_local DWORD lastError = ERROR_SUCCESS;
}  // namespace

DWORD GetLastError() { return lastError; }

void SetLastError(DWORD code) { lastError = code; }
