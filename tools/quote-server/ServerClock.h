// The quote server's clock: UTC seconds since 1970, replaceable so that tests decide what "now"
// is. Everything the server derives from time (the login block's expiry, the last completed
// trading day, today's trades, the quotes it pushes) asks this clock.
//
// LiveClock runs the server's time from a source (the system's UTC clock, or a replacement) in
// one of four ways: real (the source as it is, or sped up from the moment it was set), from a
// chosen moment (a time of today's UTC date, HH:MM, or any moment, such as the replay --clock
// auto picks, then N times real time), and manual (moves only when stepped, for tests).
// Speeding up and starting elsewhere count elapsed time on a monotonic ticker, so a change of
// the system's clock does not make the server's jump.
//
// AutoClockStart is the rule of --clock auto: real time while the market trades, else a replay
// of its most recent trading day.
#pragma once

#include <cstdint>
#include <functional>

namespace zuvo::model {
class MarketModel;
}

namespace zuvo::quoteserver {

using ServerClock = std::function<std::int64_t()>;
// Milliseconds of a monotonic clock.
using Ticker = std::function<std::int64_t()>;

// The system's UTC time.
std::int64_t SystemUtcSeconds();
// The system's monotonic clock in milliseconds.
std::int64_t SteadyMilliseconds();

struct UtcDateTime {
  int year;
  int month;
  int day;
  int hour;
  int minute;
  int second;
  int weekday;   // 0 Sunday .. 6 Saturday
};
UtcDateTime BreakDownUtc(std::int64_t seconds);

enum class ClockMode { kReal, kAt, kManual };

class LiveClock {
 public:
  LiveClock(ServerClock source, Ticker ticker);

  // Real time, sped up `speed` times from now on (speed 1: exactly the source).
  void SetReal(int speed);
  // Today's UTC date (of the server's current time) at minute `minuteOfDay` (0..1439), running
  // `speed` times real time.
  void SetTimeOfDay(int minuteOfDay, int speed);
  // At `utc` now, running `speed` times real time from there.
  void SetFrom(std::int64_t utc, int speed);
  // Frozen at `utc` until stepped or set again.
  void SetManual(std::int64_t utc);
  // Moves the time by `seconds` (any mode).
  void Step(std::int64_t seconds);
  // The speed from now on (0 freezes the clock); the time goes on from where it is.
  void SetSpeed(int speed);

  std::int64_t Now() const;
  ClockMode mode() const { return mode_; }
  int speed() const { return speed_; }

 private:
  // Anchors the running time at `utc` from now.
  void Anchor(std::int64_t utcMs);
  std::int64_t NowMs() const;

  ServerClock source_;
  Ticker ticker_;
  ClockMode mode_ = ClockMode::kReal;
  int speed_ = 1;
  bool plainReal_ = true;        // real at speed 1, never moved: the source itself
  std::int64_t anchorUtcMs_ = 0;
  std::int64_t anchorTickMs_ = 0;
};

// Where --clock auto starts the server's time, decided once at the start from the sessions of
// the market's category in the model:
// - while one of its trading sessions runs on a day the model trades: `now` itself (real time);
// - at any other moment (a weekend, the night, the lunch break, before the open, a day the model
//   does not trade): five minutes after the first open of the most recent trading day that has
//   opened by now, to run from there at the clock's speed: a replay of that day, so that the
//   quotes, ticks, trend, bars and news move as they did on it. Everything the server answers
//   follows its clock, so it all agrees with the replayed moment.
// `now` itself, no replay, when the category has no trading minutes, the market is unknown or no
// trading day has opened by now (before the model's epoch).
struct AutoStart {
  std::int64_t utc = 0;
  bool replay = false;
};
constexpr std::int64_t kReplayLeadSeconds = 5 * 60;   // the replay starts this long after the open
AutoStart AutoClockStart(const model::MarketModel& model, int market, int category, std::int64_t now);

}  // namespace zuvo::quoteserver
