// Fuzz target "newslist": the news list built from news records.
// Placeholder until its parser lands: accepts every input.
#include "FuzzTargets.h"

#include <cstddef>
#include <cstdint>

int FuzzNewsList(const std::uint8_t* data, std::size_t size) {
  (void)data;
  (void)size;
  return 0;
}
