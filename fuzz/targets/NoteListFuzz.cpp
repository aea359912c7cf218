// Fuzz target "notelist": the notes list read from a notes file.
// Placeholder until its parser lands: accepts every input.
#include "FuzzTargets.h"

#include <cstddef>
#include <cstdint>

int FuzzNoteList(const std::uint8_t* data, std::size_t size) {
  (void)data;
  (void)size;
  return 0;
}
