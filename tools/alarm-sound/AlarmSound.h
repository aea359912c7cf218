// The default alarm sound the install ships as bin/alarm.wav (played for an alarm without a
// sound file of its own, and by the alarm editor's play button with an empty path): a short
// two-tone alert, 16-bit mono PCM at 22050 samples a second. The same bytes every run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zuvo::tools::alarmsound {

constexpr std::uint32_t kSampleRate = 22050;
constexpr int kHighHz = 1175;
constexpr int kLowHz = 880;
// Two high-low pairs of 120 ms tones with 30 ms gaps: 0.6 s in all.
constexpr int kToneMs = 120;
constexpr int kGapMs = 30;
constexpr int kPairs = 2;

// The whole RIFF WAVE file.
std::vector<std::uint8_t> AlarmSoundFile();
// Writes it to `path` through a temporary file renamed over it; empty on success, else why not.
std::string WriteAlarmSound(const std::string& path);

}  // namespace zuvo::tools::alarmsound
