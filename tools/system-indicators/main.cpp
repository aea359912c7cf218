// system-indicators <source> <output>: compiles every indicator of the source (indicators.txt)
// and writes the enciphered system definition file. Exit status 0 when written, 1 (the reason
// on standard error) when the source has a fault or the file cannot be written, 2 for a bad
// command line.
#include "SystemIndicators.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <source> <output>\n", argv[0]);
    return 2;
  }
  const std::string error = zuvo::tools::sysind::WriteSystemIndicatorFile(argv[1], argv[2]);
  if (!error.empty()) {
    std::fprintf(stderr, "system-indicators: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
