// alarm-sound <output>: writes the default alarm sound (alarm.wav). Exit status 0 when written,
// 1 (the reason on standard error) when it cannot be written, 2 for a bad command line.
#include "AlarmSound.h"

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output>\n", argv[0]);
    return 2;
  }
  const std::string error = zuvo::tools::alarmsound::WriteAlarmSound(argv[1]);
  if (!error.empty()) {
    std::fprintf(stderr, "alarm-sound: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
