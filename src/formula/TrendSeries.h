// The path-dependent functions SAR, SAR_ZUVO, ZIG, BACKSET and FILTER as plain loops over bars
// and value arrays. The bar-by-bar evaluators (FunctionsTrend.cpp) and the column kernels call
// the same routines, so both give the same values by construction: every window extreme is
// taken on the bars' raw integers (exact whichever way it is found: a scan, a monotonic deque or
// blocks of the window's width), and every floating-point expression is written once, here.
//
// Prices are a bar's field over the price divisor, as the quote-field functions give them.
// No routine here allocates per bar; ZIG's turning points and the signal bits come from the
// guarded allocator, so that a refused allocation can be told apart (the caller gives 0).
#pragma once

#include "data/Records.h"

#include <cstdint>
#include <vector>

// ---- SAR and SAR_ZUVO ---------------------------------------------------------------------------

enum class SarMethod : std::uint8_t {
  kParabolic,  // SAR: the stop follows the leg's extreme point
  kZuvo,       // SAR_ZUVO: the stop follows the window's extreme, decided on closes
};

// The trend after a bar. state 0: none (the next bar starts afresh from its window); 2 rising,
// -2 falling, 1 a rise begins at the next bar, -1 a fall begins at the next bar. extreme is SAR's
// extreme point (0 in states 1 and -1 and for SAR_ZUVO), factor the acceleration factor, stop
// the value of the bar.
struct SarState {
  std::int32_t state = 0;
  double extreme = 0.0;
  double factor = 0.0;
  double stop = 0.0;
};

// The window length of a bar from N: N truncated (saturating) when N is above 0 and truncates to
// at least 1; 0 when the bar gives 0 and ends the trend.
std::uint32_t SarWindowLength(double n);

// The raw extremes SAR needs at bar i for window n >= 1: the lowest low and highest high of the
// window s..e (s = max(0, i - n), e = max(0, i - 1)), and of the extreme-point window
// min(s + 1, i) .. i.
struct SarExtremes {
  std::uint32_t lowestLow = 0;
  std::uint32_t highestHigh = 0;
  std::uint32_t extremeLow = 0;
  std::uint32_t extremeHigh = 0;
};

// Sliding extremes for bars visited in ascending order with one window length: each next bar
// costs amortised constant time; a jump or another length rebuilds from the window (O(n)).
class SarWindows {
 public:
  // The extremes of bar i (bars 0 .. i must exist).
  const SarExtremes& Seek(const ChartBar* bars, std::uint32_t i, std::uint32_t n);

 private:
  // A monotonic deque of (bar, value) on a growable ring: the extreme of the last n bars pushed.
  class Deque {
   public:
    void Clear() { head_ = tail_ = 0; }
    void Push(std::uint32_t bar, std::uint32_t value, std::uint32_t n, bool highest);
    std::uint32_t Front() const { return values_[head_ & mask_]; }

   private:
    void Grow();
    std::vector<std::uint32_t> bars_;
    std::vector<std::uint32_t> values_;
    std::uint32_t mask_ = 0;
    std::uint32_t head_ = 0;
    std::uint32_t tail_ = 0;
  };

  void Rebuild(const ChartBar* bars, std::uint32_t i, std::uint32_t n);
  void Advance(const ChartBar* bars, std::uint32_t i);
  void Collect(const ChartBar* bars, std::uint32_t i);

  Deque highs_;
  Deque lows_;
  // Extremes of the windows ending at the bar before the current one, and of bars 1 .. i.
  std::uint32_t previousHigh_ = 0;
  std::uint32_t previousLow_ = 0;
  std::uint32_t fromOneHigh_ = 0;
  std::uint32_t fromOneLow_ = 0;
  std::uint32_t n_ = 0;
  std::uint32_t next_ = 0;
  bool valid_ = false;
  SarExtremes extremes_;
};

// The extremes of bar i found by scanning the windows (what a single step uses).
SarExtremes ScanSarExtremes(const ChartBar* bars, std::uint32_t i, std::uint32_t n);

// One bar: the stop at bar i from the trend after bar i - 1, with this bar's arguments (s and m
// as given, in percent) and its extremes for window n (n >= 1); the trend becomes the one after
// bar i.
double SarStep(SarMethod method, const ChartBar* bars, std::uint32_t divisor, std::uint32_t i, std::uint32_t n,
               double s, double m, const SarExtremes& extremes, SarState& trend);

// The arguments of one bar.
struct SarArguments {
  double n = 0.0;
  double s = 0.0;
  double m = 0.0;
};

// Bars from .. to - 1 from the trend after bar from - 1 (state 0 at bar 0): out[bar] receives
// each stop (out may be null), argumentsAt(bar) gives the bar's arguments. A bar whose N gives no
// window gives 0 and ends the trend. saveAt/saved: when the walk reaches bar saveAt, *saved
// receives the trend after saveAt - 1. windows gives each bar's extremes (a SarWindows, or
// anything with the same Seek).
template <typename ArgumentsAt, typename Windows>
double RunSar(SarMethod method, const ChartBar* bars, std::uint32_t divisor, std::uint32_t from, std::uint32_t to,
              ArgumentsAt&& argumentsAt, SarState& trend, Windows& windows, double* out,
              std::uint32_t saveAt = 0xFFFFFFFFu, SarState* saved = nullptr) {
  double stop = 0.0;
  for (std::uint32_t bar = from; bar < to; ++bar) {
    if (bar == saveAt && saved) *saved = trend;
    const SarArguments a = argumentsAt(bar);
    const std::uint32_t n = SarWindowLength(a.n);
    if (n == 0) {
      trend = SarState{};
      stop = 0.0;
    } else {
      stop = SarStep(method, bars, divisor, bar, n, a.s, a.m, windows.Seek(bars, bar, n), trend);
    }
    if (out) out[bar] = stop;
  }
  return stop;
}

// RunSar with the same arguments at every bar (what a column kernel, or a replay whose arguments
// are constants, runs): the windows slide in constant time per bar without a branch on the
// prices (the same extremes, so the same stops). Widths beyond 65536 bars go through RunSar.
double RunSarConstant(SarMethod method, const ChartBar* bars, std::uint32_t divisor, std::uint32_t from,
                      std::uint32_t to, const SarArguments& arguments, SarState& trend, double* out,
                      std::uint32_t saveAt = 0xFFFFFFFFu, SarState* saved = nullptr);

// ---- ZIG ----------------------------------------------------------------------------------------

// One turning point: the bar and its raw price.
struct ZigPoint {
  std::uint32_t bar;
  std::uint32_t price;
};

// The price kind from K: K + 0.5 truncated; NaN, -1 or less, and above 4 give 3 (close).
std::uint32_t ZigKind(double k);

// The turning points of bars 0 .. count - 1 (count >= 1) for a kind 0..4 and N in percent, in
// a block of the guarded allocator (free it with GuardedFree). Null when the block could not be
// had; *pointCount receives the number of points.
ZigPoint* ZigTurningPoints(const ChartBar* bars, std::uint32_t count, std::uint32_t kind, double n,
                           std::uint32_t* pointCount);

// The zigzag's value at bar i: the point's price at a point, the straight line between the two
// points around it, the first or last point's price outside them; over the price divisor.
double ZigValueAt(const ZigPoint* points, std::uint32_t pointCount, std::uint32_t i, std::uint32_t divisor);

// The values of bars from .. to - 1 in ascending order (the same arithmetic as ZigValueAt).
void ZigValues(const ZigPoint* points, std::uint32_t pointCount, std::uint32_t from, std::uint32_t to,
               std::uint32_t divisor, double* out);

// ---- BACKSET and FILTER ---------------------------------------------------------------------------

// The count of a signal function from N: N + 0.5 truncated (saturating); NaN gives 0.
std::int32_t SignalCount(double n);

// Bits (bit j of byte j / 8, least significant first) for bars 0 .. count - 1, cleared by the
// caller (the walks write whole bytes). truthAt(j) tells whether the signal holds on bar j; when
// it is asked, it is asked for every bar in ascending order (so that the signal's own caches walk
// forward). The walks build each byte in a register and choose without branching on the signal,
// which is as often true as not.
//
// BACKSET: each bar j on which the signal holds marks bars j - k + 1 .. j (not below 0; nothing
// when k is 0 or less). So bar j is marked when the signal holds on one of bars j .. j + k - 1:
// the truths are gathered first, then turned into marks from the last bar down.
template <typename TruthAt>
void MarkBackset(std::uint32_t count, std::int32_t k, TruthAt&& truthAt, std::uint8_t* bits) {
  if (k <= 0) return;
  // Each byte is put together in a register, eight bars at a time.
  const std::uint32_t bytes = static_cast<std::uint32_t>((std::uint64_t{count} + 7) / 8);
  for (std::uint32_t index = 0; index < bytes; ++index) {
    const std::uint32_t base = index * 8;
    const std::uint32_t held = count - base < 8 ? count - base : 8;
    unsigned byte = 0;
    for (std::uint32_t t = 0; t < held; ++t) byte |= (truthAt(base + t) ? 1u : 0u) << t;
    bits[index] = static_cast<std::uint8_t>(byte);
  }
  const std::uint64_t reach = static_cast<std::uint64_t>(k);
  std::uint64_t nextTrue = ~std::uint64_t{0};   // the nearest bar at or after j where it holds
  for (std::uint32_t index = bytes; index-- > 0;) {
    const std::uint32_t base = index * 8;
    const std::uint32_t held = count - base < 8 ? count - base : 8;
    const unsigned truths = bits[index];
    unsigned marks = 0;
    for (std::uint32_t t = held; t-- > 0;) {
      const std::uint64_t j = base + t;
      nextTrue = (truths >> t) & 1u ? j : nextTrue;
      marks |= (nextTrue - j < reach ? 1u : 0u) << t;
    }
    bits[index] = static_cast<std::uint8_t>(marks);
  }
}

// FILTER: from bar 0, a bar on which the signal holds is marked and the next k bars are passed
// over (a negative k counts as 0).
template <typename TruthAt>
void MarkFilter(std::uint32_t count, std::int32_t k, TruthAt&& truthAt, std::uint8_t* bits) {
  const std::uint64_t skip = k > 0 ? static_cast<std::uint64_t>(k) : 0;
  std::uint64_t blockedUntil = 0;   // bars below it are passed over
  const std::uint32_t bytes = static_cast<std::uint32_t>((std::uint64_t{count} + 7) / 8);
  for (std::uint32_t index = 0; index < bytes; ++index) {
    const std::uint32_t base = index * 8;
    const std::uint32_t held = count - base < 8 ? count - base : 8;
    unsigned byte = 0;
    for (std::uint32_t t = 0; t < held; ++t) {
      const std::uint64_t j = base + t;
      const bool marked = static_cast<bool>(truthAt(base + t)) & (j >= blockedUntil);
      byte |= (marked ? 1u : 0u) << t;
      blockedUntil = marked ? j + 1 + skip : blockedUntil;
    }
    bits[index] = static_cast<std::uint8_t>(byte);
  }
}

inline bool SignalBit(const std::uint8_t* bits, std::uint32_t bar) { return (bits[bar >> 3] >> (bar & 7)) & 1u; }
