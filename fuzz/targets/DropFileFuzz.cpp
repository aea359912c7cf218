// Fuzz target "dropfile": a drop of instrument text (the drag data object and the drop file).
// Placeholder until its parser lands: accepts every input.
#include "FuzzTargets.h"

#include <cstddef>
#include <cstdint>

int FuzzDropFile(const std::uint8_t* data, std::size_t size) {
  (void)data;
  (void)size;
  return 0;
}
