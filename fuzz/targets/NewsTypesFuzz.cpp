// Fuzz target "newstypes": the news-type list read from NewsType.INI.
// Placeholder until its parser lands: accepts every input.
#include "FuzzTargets.h"

#include <cstddef>
#include <cstdint>

int FuzzNewsTypes(const std::uint8_t* data, std::size_t size) {
  (void)data;
  (void)size;
  return 0;
}
