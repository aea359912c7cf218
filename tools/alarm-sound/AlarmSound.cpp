#include "AlarmSound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace zuvo::tools::alarmsound {

namespace {

void Put16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
}

void PutText(std::vector<std::uint8_t>& out, const char* text) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(text[i]));
}

// One tone with 5 ms ramps at both ends, so that it starts and stops without a click.
void AddTone(std::vector<std::int16_t>& samples, int hz, int milliseconds) {
  const int count = static_cast<int>(kSampleRate) * milliseconds / 1000;
  const int ramp = static_cast<int>(kSampleRate) * 5 / 1000;
  for (int i = 0; i < count; ++i) {
    const double envelope = std::min({1.0, static_cast<double>(i) / ramp, static_cast<double>(count - 1 - i) / ramp});
    const double phase = 2.0 * std::numbers::pi * hz * i / kSampleRate;
    samples.push_back(static_cast<std::int16_t>(std::lround(12000.0 * envelope * std::sin(phase))));
  }
}

void AddSilence(std::vector<std::int16_t>& samples, int milliseconds) {
  samples.insert(samples.end(), static_cast<std::size_t>(kSampleRate) * milliseconds / 1000, 0);
}

}  // namespace

std::vector<std::uint8_t> AlarmSoundFile() {
  std::vector<std::int16_t> samples;
  for (int pair = 0; pair < kPairs; ++pair) {
    AddTone(samples, kHighHz, kToneMs);
    AddSilence(samples, kGapMs);
    AddTone(samples, kLowHz, kToneMs);
    AddSilence(samples, kGapMs);
  }
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::vector<std::uint8_t> file;
  file.reserve(44 + dataBytes);
  PutText(file, "RIFF");
  Put32(file, 36 + dataBytes);
  PutText(file, "WAVE");
  PutText(file, "fmt ");
  Put32(file, 16);
  Put16(file, 1);                // PCM
  Put16(file, 1);                // mono
  Put32(file, kSampleRate);
  Put32(file, kSampleRate * 2);  // bytes a second
  Put16(file, 2);                // bytes a frame
  Put16(file, 16);               // bits a sample
  PutText(file, "data");
  Put32(file, dataBytes);
  for (std::int16_t sample : samples) Put16(file, static_cast<std::uint16_t>(sample));
  return file;
}

std::string WriteAlarmSound(const std::string& path) {
  const std::vector<std::uint8_t> bytes = AlarmSoundFile();
  const std::string temporary = path + ".tmp";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) return "cannot create " + temporary;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return "cannot write " + path;
  }
  return {};
}

}  // namespace zuvo::tools::alarmsound
