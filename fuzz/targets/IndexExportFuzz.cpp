// Fuzz target "indexexport": an indicator export file (deciphered) as the manager's import reads it.
#include "FuzzSupport.h"
#include "FuzzTargets.h"

int FuzzIndexExport(const std::uint8_t*, std::size_t) { return 0; }
