// Fuzz target "indexfile": the indicator definition files (system and user) read into the manager.
// Placeholder until its reader lands: accepts every input.
#include "FuzzTargets.h"

#include <cstddef>
#include <cstdint>

int FuzzIndexFile(const std::uint8_t* data, std::size_t size) {
  (void)data;
  (void)size;
  return 0;
}
