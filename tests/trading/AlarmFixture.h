// The alarm engine's test bench: a temporary install whose user directory is ..\user\, market 0
// "SHF" (CU01: prices in hundredths; AL01: prices in tenths; volumes in lots) and market 1 "SH"
// (600000: prices in thousandths, volumes in shares shown per 1000), a driven clock (the sound
// thread waits until the test moves it), the recording sound output, scripted message boxes and
// a main window that counts resubscriptions. Alarms, orders and quotes are built by small
// functions so that each test shows its data beside its checks.
#pragma once

#include "data/MarketTestUtil.h"
#include "data/UtilData.h"
#include "platform/windows/DrivenClock.h"
#include "platform/windows/MessageBox.h"
#include "platform/windows/Sound.h"
#include "shell/FakeShellHost.h"
#include "support/TempInstall.h"
#include "trading/Alarm.h"
#include "trading/AlarmFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace alarmtest {

constexpr float kUnset = std::numeric_limits<float>::quiet_NaN();

inline const STKPTR kCu01(0, 0, 0);
inline const STKPTR kAl01(0, 0, 1);
inline const STKPTR kPf(1, 0, 0);

class CountingHost : public shelltest::FakeShellHost {
 public:
  void PostResubscribe() override { ++resubscribes; }
  HWND MainWindowHandle() override { return window; }
  int resubscribes = 0;
  HWND window = nullptr;
};

struct Thresholds {
  float priceUpper = kUnset;
  float priceLower = kUnset;
  float tradeVolUpper = kUnset;
  float volumeUpper = kUnset;
  float amountUpper = kUnset;
};

inline AlarmData MakeAlarm(STKPTR stk, Thresholds t, const char* sound = "") {
  AlarmData alarm;
  alarm.stk = stk;
  alarm.priceUpper = t.priceUpper;
  alarm.priceLower = t.priceLower;
  alarm.tradeVolUpper = t.tradeVolUpper;
  alarm.volumeUpper = t.volumeUpper;
  alarm.amountUpper = t.amountUpper;
  std::snprintf(alarm.soundPath, sizeof alarm.soundPath, "%s", sound);
  return alarm;
}

// A price order on one instrument (kind 1) watching `watch` (0 last, 1 bid, 2 ask).
inline DealData PriceOrder(STKPTR stk, int compare, float trigger, int watch = 0) {
  DealData deal;
  deal.kind = 1;
  deal.stk1 = stk;
  deal.lots1 = 2;
  deal.compare = static_cast<std::int16_t>(compare);
  deal.trigger = trigger;
  deal.watchPrice = static_cast<std::int16_t>(watch);
  return deal;
}

inline DealData TwoLegOrder(int kind, STKPTR leg1, STKPTR leg2, int compare, float trigger, int lots1 = 1,
                            int lots2 = 1) {
  DealData deal;
  deal.kind = static_cast<std::int16_t>(kind);
  deal.stk1 = leg1;
  deal.stk2 = leg2;
  deal.over.leg2.direction2 = 1;
  deal.over.leg2.openClose2 = 0;
  deal.lots1 = static_cast<std::uint16_t>(lots1);
  deal.lots2 = static_cast<std::uint16_t>(lots2);
  deal.compare = static_cast<std::int16_t>(compare);
  deal.trigger = trigger;
  return deal;
}

inline QuoteRecord Quote(std::uint32_t last, float volume = 0, float lastVolume = 0, float amount = 0) {
  QuoteRecord quote{};
  quote.last = last;
  quote.volume = volume;
  quote.lastVolume = lastVolume;
  quote.amount = amount;
  return quote;
}

// A short valid WAV file (8-bit mono 8 kHz) of the given length.
inline std::string WaveBytes(std::uint32_t milliseconds) {
  const std::uint32_t frames = 8 * milliseconds;
  auto u32 = [](std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [](std::uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
  const std::string format = u16(1) + u16(1) + u32(8000) + u32(8000) + u16(1) + u16(8);
  const std::string chunks = "fmt " + u32(16) + format + "data" + u32(frames) + std::string(frames, '\x80') +
                             (frames % 2 ? std::string(1, '\0') : std::string());
  return "RIFF" + u32(static_cast<std::uint32_t>(4 + chunks.size())) + "WAVE" + chunks;
}

class AlarmFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::snprintf(UserDir, sizeof UserDir, "%s", "..\\user\\");
    auto cu = markettest::MakeInstrument("CU01");
    auto al = markettest::MakeInstrument("AL01");
    al.priceDivisor = 10;
    markets.Add(0, markettest::MakeRecord("SHF", 2), {cu, al});
    auto pf = markettest::MakeInstrument("600000");
    pf.priceDivisor = 1000;
    pf.volumeDivisor = 1000;
    markets.Add(1, markettest::MakeRecord("SH"), {pf});
    previousHost = SetShellHost(&host);
  }
  void TearDown() override {
    engine.reset();
    SetShellHost(previousHost);
  }

  // The engine, made on first use (it reads the files present then).
  zuvo::trading::TAlarm& Engine() {
    if (!engine) engine = std::make_unique<zuvo::trading::TAlarm>();
    return *engine;
  }
  std::filesystem::path UserFile(const char* name) const { return install.user() / name; }
  void WriteUserFile(const char* name, const std::string& bytes) {
    testsupport::WriteWholeFile(UserFile(name), bytes.data(), bytes.size());
  }
  std::string ReadUserFile(const char* name) const;

  // The quote of an instrument in its table (for the other leg of an order).
  QuoteRecord& TableQuote(STKPTR stk) { return MarketTables[stk.market]->quotes[stk.index]; }

  testsupport::TempInstall install;
  markettest::ScopedMarkets markets;
  zuvo::platform::ScopedDrivenClock clock;
  zuvo::platform::ScopedRecordedSounds sounds;
  zuvo::platform::ScopedScriptedMessageBoxes boxes;
  CountingHost host;
  IShellHost* previousHost = nullptr;
  std::unique_ptr<zuvo::trading::TAlarm> engine;
};

inline std::string AlarmFixture::ReadUserFile(const char* name) const {
  std::string bytes;
  if (FILE* file = std::fopen(UserFile(name).c_str(), "rb")) {
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, got);
    std::fclose(file);
  } else {
    return "<missing>";
  }
  return bytes;
}

}  // namespace alarmtest
