// Column kernels of the built-in functions: quote fields, arithmetic, mathematics and logic
// elementwise; REF and CROSS by index arithmetic; BARSLAST by one forward scan; the windows by
// running sums (corrected by subtraction and summed afresh over a window of one value, as the
// bar-by-bar caches do) and a monotonic queue for the extremes; the variances by the same
// per-window sums the bar-by-bar evaluator forms, a few bars side by side; one loop per
// recurrence, or over a long range pieces of it stepped side by side and checked bit for bit
// against the one chain. Each gives the values of its bar-by-bar evaluator (FunctionsBasic.cpp,
// FunctionsStats.cpp, FunctionsScan.cpp) with the same operations in the same order; only
// windows longer than the bar-by-bar caches hold (which that evaluator sums afresh at every bar)
// differ, by rounding.
#include "formula/ColumnKernel.h"
#include "formula/FunctionEvaluators.h"
#include "formula/FunctionSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {


// Saves a copy of the carried value: the loops keep theirs in registers (never address-taken).
template <typename T>
void SaveCarryOf(ColumnCall& call, T value) {
  call.SaveCarry(&value, sizeof value);
}

// The bar a call-site kernel starts from: Start() with the carried value copied into `value`,
// or 0 (value untouched) when the call holds no carry.
template <typename T>
std::uint32_t TakeCarryOf(const ColumnCall& call, T& value) {
  const void* carry = call.Carry();
  if (!carry) return 0;
  std::memcpy(&value, carry, sizeof value);
  return call.Start();
}

// ---- Elementwise ----------------------------------------------------------------------------------


// Processors with 256- and 512-bit vectors get their own builds of the loops below, chosen when
// the program starts; every lane does its own IEEE operations, so each build gives the same
// values. (The build never contracts a multiply and an add into one rounding.)
// The fuzzing build has none: its instrumented clone resolvers would run before the address
// sanitizer has mapped its memory, when the program is loaded.
#if (defined(__x86_64__) || defined(__i386__)) && !defined(ZUVO_NO_TARGET_CLONES)
#define ZUVO_WIDE_CLONES __attribute__((target_clones("avx512f", "avx2", "default"), optimize("fp-contract=off")))
#else
#define ZUVO_WIDE_CLONES
#endif

// Eight doubles: one register with 512-bit vectors, two or four with narrower ones.
using Eight = double __attribute__((vector_size(64)));

// Stored prices at `offset` in bars from .. to - 1 over the divisor, eight bars per vector
// division (each lane its own quotient): the division unit, not the bars, bounds the loop.
ZUVO_WIDE_CLONES void DividePrices(const ChartBar* bars, std::size_t offset, double divisor, std::uint32_t from,
                                   std::uint32_t to, double* out) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(bars) + offset;
  const auto price = [bytes](std::uint32_t bar) {
    std::uint32_t value;
    std::memcpy(&value, bytes + std::size_t{bar} * sizeof(ChartBar), sizeof value);
    return static_cast<double>(value);
  };
  std::uint32_t b = from;
  for (; b + 8 <= to; b += 8) {
    const Eight prices = {price(b),     price(b + 1), price(b + 2), price(b + 3),
                          price(b + 4), price(b + 5), price(b + 6), price(b + 7)};
    const Eight quotients = prices / divisor;
    std::memcpy(out + b, &quotients, sizeof quotients);
  }
  for (; b < to; ++b) out[b] = price(b) / divisor;
}

// p[0 .. count) divided by d in place, eight at a time.
ZUVO_WIDE_CLONES void DivideInPlace(double* p, std::size_t count, double d) {
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    Eight v;
    std::memcpy(&v, p + i, sizeof v);
    v = v / d;
    std::memcpy(p + i, &v, sizeof v);
  }
  for (; i < count; ++i) p[i] = p[i] / d;
}

template <std::uint32_t ChartBar::* Field>
std::size_t OffsetOf() {
  // The field's place in a bar (the pointer to member has no offset of its own).
  static const ChartBar bar{};
  return static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(&(bar.*Field)) -
                                  reinterpret_cast<const unsigned char*>(&bar));
}

template <std::uint32_t ChartBar::* Field>
bool PriceColumn(ColumnCall& call) {
  const ChartBar* bars = call.Bars();
  if (!bars) return false;
  DividePrices(bars, OffsetOf<Field>(), static_cast<double>(call.PriceDivisor()), call.Start(), call.End(),
               call.Out());
  return true;
}

template <float ChartBar::* Field>
bool QuantityColumn(ColumnCall& call) {
  const ChartBar* bars = call.Bars();
  if (!bars) return false;
  double* out = call.Out();
  for (std::uint32_t b = call.Start(); b < call.End(); ++b) out[b] = static_cast<double>(bars[b].*Field);
  return true;
}

bool BarNumberColumn(ColumnCall& call) {
  double* out = call.Out();
  for (std::uint32_t b = call.Start(); b < call.End(); ++b) out[b] = static_cast<double>(b) + 1.0;
  return true;
}

template <double (*F)(double)>
bool UnaryColumn(ColumnCall& call) {
  const double* x = call.Argument(0, call.Start());
  if (!x) return false;
  double* out = call.Out();
  for (std::uint32_t b = call.Start(); b < call.End(); ++b) out[b] = F(x[b]);
  return true;
}

double AbsOf(double x) { return std::fabs(x); }
double CeilingOf(double x) { return std::ceil(x); }
double FloorOf(double x) { return std::floor(x); }
double IntPartOf(double x) { return x >= 0.0 ? std::floor(x) : std::ceil(x); }
double FracPartOf(double x) { return x >= 0.0 ? x - std::floor(x) : x - std::ceil(x); }
double ReverseOf(double x) { return 0.0 - x; }
double SgnOf(double x) { return x > 0.0 ? 1.0 : (x < 0.0 ? -1.0 : 0.0); }
double SqrtOf(double x) { return x > 0.0 ? std::sqrt(x) : 0.0; }
double ExpOf(double x) { return std::exp(x); }
double LnOf(double x) { return std::log(x); }
double LogOf(double x) { return std::log10(x); }
double SinOf(double x) { return std::sin(x); }
double CosOf(double x) { return std::cos(x); }
double TanOf(double x) { return std::tan(x); }
double AsinOf(double x) { return std::asin(x); }
double AcosOf(double x) { return std::acos(x); }
double AtanOf(double x) { return std::atan(x); }
double NotOf(double x) { return Truth(!IsTrueValue(x)); }

// MAX and MIN over 2..16 arguments, left to right.
template <bool Highest>
bool ExtremeOfArguments(ColumnCall& call) {
  const int count = call.ArgumentCount();
  const double* first = call.Argument(0, call.Start());
  if (!first) return false;
  double* out = call.Out();
  std::copy(first + call.Start(), first + call.End(), out + call.Start());
  for (int k = 1; k < count; ++k) {
    const double* x = call.Argument(k, call.Start());
    if (!x) return false;
    for (std::uint32_t b = call.Start(); b < call.End(); ++b) {
      if (Highest) {
        if (!(out[b] >= x[b])) out[b] = x[b];
      } else {
        if (out[b] > x[b]) out[b] = x[b];
      }
    }
  }
  return true;
}

// Both branches are computed; the value is the chosen one's.
bool IfColumn(ColumnCall& call) {
  const double* c = call.Argument(0, call.Start());
  const double* a = call.Argument(1, call.Start());
  const double* z = call.Argument(2, call.Start());
  if (!c || !a || !z) return false;
  double* out = call.Out();
  for (std::uint32_t b = call.Start(); b < call.End(); ++b) out[b] = IsTrueValue(c[b]) ? a[b] : z[b];
  return true;
}

template <typename Op>
bool BinaryColumn(ColumnCall& call, Op op) {
  const double* a = call.Argument(0, call.Start());
  const double* z = call.Argument(1, call.Start());
  if (!a || !z) return false;
  double* out = call.Out();
  for (std::uint32_t b = call.Start(); b < call.End(); ++b) out[b] = op(a[b], z[b]);
  return true;
}

bool ModColumn(ColumnCall& call) {
  return BinaryColumn(call, [](double a, double b) { return b == 0.0 || b != b ? 0.0 : std::fmod(a, b); });
}
bool PowColumn(ColumnCall& call) {
  return BinaryColumn(call, [](double a, double b) { return a == 0.0 && !(b >= 0.0) ? 0.0 : std::pow(a, b); });
}

template <bool EitherOrder>
bool BoundsColumn(ColumnCall& call) {
  const double* a = call.Argument(0, call.Start());
  const double* lo = call.Argument(1, call.Start());
  const double* hi = call.Argument(2, call.Start());
  if (!a || !lo || !hi) return false;
  double* out = call.Out();
  for (std::uint32_t b = call.Start(); b < call.End(); ++b) {
    if (EitherOrder) {
      out[b] = Truth((lo[b] <= a[b] && a[b] <= hi[b]) || (hi[b] <= a[b] && a[b] <= lo[b]));
    } else {
      out[b] = Truth(!(lo[b] > a[b]) && a[b] <= hi[b]);
    }
  }
  return true;
}

// ---- Index arithmetic -----------------------------------------------------------------------------

void Fill(ColumnCall& call, std::uint32_t from, double value) {
  std::fill(call.Out() + from, call.Out() + call.End(), value);
}

// A count argument as the bar-by-bar windows read it: negative or NaN gives none.
bool WindowLength(double value, std::uint32_t* n) {
  if (!(value >= 0.0)) return false;
  *n = static_cast<std::uint32_t>(TruncateToInt32(value));
  return true;
}

bool RefColumn(ColumnCall& call) {
  double count;
  if (!call.ConstantArgument(1, &count)) return false;
  const std::uint32_t s = call.Start();
  std::uint32_t n;
  if (!WindowLength(count, &n)) {
    Fill(call, s, 0.0);
    return true;
  }
  const double* x = call.Argument(0, s > n ? s - n : 0);
  if (!x) return false;
  double* out = call.Out();
  for (std::uint32_t b = s; b < call.End(); ++b) out[b] = x[n < b ? b - n : 0];
  return true;
}

bool CrossColumn(ColumnCall& call) {
  const std::uint32_t s = call.Start();
  const std::uint32_t from = s > 0 ? s - 1 : 0;
  const double* a = call.Argument(0, from);
  const double* z = call.Argument(1, from);
  if (!a || !z) return false;
  double* out = call.Out();
  for (std::uint32_t b = s; b < call.End(); ++b) {
    if (b == 0 || !(z[b - 1] > a[b - 1])) {
      out[b] = 0.0;
    } else {
      out[b] = Truth(a[b] >= z[b]);
    }
  }
  return true;
}

struct ScanCarry {
  std::uint32_t found;
  std::uint32_t bar;
};

bool BarsLastColumn(ColumnCall& call) {
  ScanCarry state{0, 0};
  const std::uint32_t s = TakeCarryOf(call, state);
  const double* x = call.Argument(0, s);
  if (!x) return false;
  double* out = call.Out();
  const std::uint32_t resume = call.ResumeBar();
  for (std::uint32_t b = s; b < call.End(); ++b) {
    if (b == resume) SaveCarryOf(call, state);
    out[b] = state.found ? static_cast<double>(b - state.bar) : static_cast<double>(b);
    if (IsTrueValue(x[b])) state = ScanCarry{1, b};
  }
  return true;
}

// ---- Windows --------------------------------------------------------------------------------------

// Bars computed side by side where their windows are full (lane j of a vector is bar b + j,
// with that bar's own operations in its own order).
constexpr std::uint32_t kSide = 8;
using Lanes = double __attribute__((vector_size(16)));
using LaneMask = long long __attribute__((vector_size(16)));
inline Lanes LoadLanes(const double* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

enum class KernelWindow { kLowest, kHighest, kSum, kCount, kMean };

constexpr bool IsSumWindow(KernelWindow w) { return w != KernelWindow::kLowest && w != KernelWindow::kHighest; }

// Indices of the monotonic queue, reused from call to call.
std::vector<std::uint32_t>& QueueBuffer() {
  static std::vector<std::uint32_t> buffer;
  return buffer;
}

template <KernelWindow W>
double Input(double x) {
  if constexpr (W == KernelWindow::kCount) return IsTrueValue(x) ? 1.0 : 0.0;
  return x;
}

template <KernelWindow W>
double Combine(double extreme, double value) {
  if constexpr (W == KernelWindow::kLowest) return value >= extreme ? extreme : value;
  return value <= extreme ? extreme : value;
}

// The running mode (n = 0): the window starts at bar 0.
template <KernelWindow W>
bool RunningWindow(ColumnCall& call) {
  double running = 0.0;
  const std::uint32_t s = TakeCarryOf(call, running);
  const double* x = call.Argument(0, s);
  if (!x) return false;
  double* out = call.Out();
  const std::uint32_t resume = call.ResumeBar();
  for (std::uint32_t b = s; b < call.End(); ++b) {
    if (b == resume) SaveCarryOf(call, running);
    const double value = Input<W>(x[b]);
    if constexpr (IsSumWindow(W)) {
      running = (b == 0 ? 0.0 : running) + value;
    } else {
      running = b == 0 ? value : Combine<W>(running, value);
    }
    out[b] = W == KernelWindow::kMean ? running / static_cast<double>(b + 1) : running;
  }
  return true;
}

template <KernelWindow W>
bool SumWindow(ColumnCall& call, std::uint32_t n) {
  const std::uint32_t s = call.Start();
  const std::uint32_t ws = n > s ? 0 : s - n + 1;
  // Over a long range a bare price is divided a few bars ahead inside the loop, where the chain
  // of additions leaves the division unit idle.
  double* fill = call.End() - ws >= kSideBySideRecurrenceBars ? call.PriceArgumentToFill(0, ws) : nullptr;
  if (fill) call.FillPrices(fill, ws, s + 1);
  const double* x = fill ? fill : call.Argument(0, ws);
  if (!x) return false;
  double* out = call.Out();
  // At the first bar the window is summed from its oldest value, as a fresh bar-by-bar call.
  // `same` counts the newest values (from ws on) equal to the newest one: a full window of one
  // value is summed as afresh, as the bar-by-bar step does.
  double running = 0.0;
  double newest = 0.0;
  std::uint32_t same = 0;
  for (std::uint32_t bar = ws; bar <= s; ++bar) {
    const double value = Input<W>(x[bar]);
    same = bar > ws && value == newest ? same + 1 : 1;
    newest = value;
    running += value;
  }
  std::uint32_t held = s - ws + 1;
  out[s] = W == KernelWindow::kMean ? running / static_cast<double>(held) : running;
  // The mean's divisions by a full window's n leave the chain of additions: a block's sums are
  // stored, then divided eight to a vector while they are still in the cache.
  constexpr std::uint32_t kBlock = 2048;
  const double full = static_cast<double>(n);
  for (std::uint32_t from = s + 1; from < call.End(); from += kBlock) {
    const std::uint32_t to = from + std::min(kBlock, call.End() - from);
    std::uint32_t sumsFrom = to;
    constexpr std::uint32_t kAhead = 32;
    for (std::uint32_t b = from; b < to; ++b) {
      if (fill && (b - from) % kAhead == 0) call.FillPrices(fill, b, b + std::min(kAhead, to - b));
      const double value = Input<W>(x[b]);
      same = value == newest ? same + 1 : 1;
      newest = value;
      if (held == n && same < n) [[likely]] {
        running -= Input<W>(x[b - n]);
        running += value;
      } else if (held < n) {
        ++held;
        running += value;
      } else if (same == n) {
        // The window now holds only this value: n of it added from 0, as afresh.
        running = 0.0;
        for (std::uint32_t t = 0; t < n; ++t) running += value;
      }
      // Else the window held only this value before too: its sum (as afresh) stands.

      // An infinity or NaN that entered would stay in a corrected sum after it left the window.
      if (!std::isfinite(running)) {
        running = 0.0;
        for (std::uint32_t bar = b + 1 - held; bar <= b; ++bar) running += Input<W>(x[bar]);
      }
      if (W == KernelWindow::kMean && held < n) {
        out[b] = running / static_cast<double>(held);
      } else {
        if (sumsFrom == to) sumsFrom = b;
        out[b] = running;
      }
    }
    if (W == KernelWindow::kMean && sumsFrom < to) DivideInPlace(out + sumsFrom, to - sumsFrom, full);
  }
  return true;
}

// The extreme of the window as the bar-by-bar fold from the oldest value gives it: the oldest of
// equal extremes; a NaN replaces the extreme and is replaced by the next value, so only the
// values after the newest NaN count (and a NaN as the newest value is the result).
template <KernelWindow W>
bool ExtremeWindow(ColumnCall& call, std::uint32_t n) {
  const std::uint32_t s = call.Start();
  const std::uint32_t ws = n > s ? 0 : s - n + 1;
  const double* x = call.Argument(0, ws);
  if (!x) return false;
  double* out = call.Out();
  std::vector<std::uint32_t>& queue = QueueBuffer();
  queue.resize(call.End() - ws + 1);
  std::size_t head = 0;
  std::size_t tail = 0;
  const auto push = [&](std::uint32_t bar) {
    const double v = x[bar];
    if (v != v) {
      head = tail = 0;
      return false;
    }
    // A newer value replaces the queued ones it beats (strictly); equal ones stay older first.
    if constexpr (W == KernelWindow::kLowest) {
      while (tail > head && x[queue[tail - 1]] > v) --tail;
    } else {
      while (tail > head && x[queue[tail - 1]] < v) --tail;
    }
    queue[tail++] = bar;
    return true;
  };
  bool newestIsNan = false;
  for (std::uint32_t bar = ws; bar < s; ++bar) newestIsNan = !push(bar);
  for (std::uint32_t b = s; b < call.End(); ++b) {
    newestIsNan = !push(b);
    const std::uint32_t oldest = n > b ? 0 : b - n + 1;
    while (tail > head && queue[head] < oldest) ++head;
    out[b] = newestIsNan ? x[b] : x[queue[head]];
  }
  return true;
}

// Short windows: the fold from the oldest value at every bar, as the bar-by-bar ring rescans it
// (the extreme is replaced unless the next value is at least as low, or as high), eight bars
// side by side.
constexpr std::uint32_t kShortWindow = 16;

template <KernelWindow W>
Lanes FoldLanes(Lanes extreme, Lanes value) {
  LaneMask keep;
  if constexpr (W == KernelWindow::kLowest) {
    keep = value >= extreme;
  } else {
    keep = value <= extreme;
  }
  return reinterpret_cast<Lanes>((reinterpret_cast<LaneMask>(extreme) & keep) |
                                 (reinterpret_cast<LaneMask>(value) & ~keep));
}

template <KernelWindow W>
bool ShortExtremeWindow(ColumnCall& call, std::uint32_t n) {
  const std::uint32_t s = call.Start();
  const std::uint32_t ws = n > s ? 0 : s - n + 1;
  const double* x = call.Argument(0, ws);
  if (!x) return false;
  double* out = call.Out();
  const std::uint32_t end = call.End();
  std::uint32_t b = s;
  while (b < end) {
    if (b + 1 >= n && b + kSide <= end) {
      const double* w = x + (b + 1 - n);
      Lanes e0 = LoadLanes(w), e1 = LoadLanes(w + 2), e2 = LoadLanes(w + 4), e3 = LoadLanes(w + 6);
      for (std::uint32_t t = 1; t < n; ++t) {
        ++w;
        e0 = FoldLanes<W>(e0, LoadLanes(w));
        e1 = FoldLanes<W>(e1, LoadLanes(w + 2));
        e2 = FoldLanes<W>(e2, LoadLanes(w + 4));
        e3 = FoldLanes<W>(e3, LoadLanes(w + 6));
      }
      std::memcpy(out + b, &e0, sizeof e0);
      std::memcpy(out + b + 2, &e1, sizeof e1);
      std::memcpy(out + b + 4, &e2, sizeof e2);
      std::memcpy(out + b + 6, &e3, sizeof e3);
      b += kSide;
      continue;
    }
    const std::uint32_t first = n > b ? 0 : b - n + 1;
    double extreme = x[first];
    for (std::uint32_t bar = first + 1; bar <= b; ++bar) extreme = Combine<W>(extreme, x[bar]);
    out[b] = extreme;
    ++b;
  }
  return true;
}

template <KernelWindow W>
bool WindowColumn(ColumnCall& call) {
  double count;
  if (!call.ConstantArgument(1, &count)) return false;
  std::uint32_t n;
  if (!WindowLength(count, &n)) {
    Fill(call, call.Start(), 0.0);
    return true;
  }
  if (n == 0) return RunningWindow<W>(call);
  if constexpr (IsSumWindow(W)) {
    return SumWindow<W>(call, n);
  } else {
    return n <= kShortWindow ? ShortExtremeWindow<W>(call, n) : ExtremeWindow<W>(call, n);
  }
}

// ---- Variances ------------------------------------------------------------------------------------

enum class Spread { kSample, kPopulation, kSampleRoot, kPopulationRoot };

// The variances of the windows of n values (n > 1) starting at w, w + 1, ..., w + 31 (the
// windows of 32 consecutive bars) into out[0 .. 32): each window's sums of values and of
// squares from its oldest value, then SpreadOf's operations on them. Lane j of the vectors is
// window j with its own operations in their own order, so every lane width gives the same
// values; the 32 windows' chains of additions overlap. Their roots are RootsInPlace's: a
// variance of at most zero (or NaN) gives the root of +0, the 0 that SpreadOf gives.
constexpr std::uint32_t kSpreadSide = 32;
ZUVO_WIDE_CLONES void SideBySideVariances(const double* w, std::uint32_t n, bool sample, double* out) {
  Eight s0{}, s1{}, s2{}, s3{}, q0{}, q1{}, q2{}, q3{};
  for (std::uint32_t t = 0; t < n; ++t, ++w) {
    Eight v0, v1, v2, v3;
    std::memcpy(&v0, w, sizeof v0);
    std::memcpy(&v1, w + 8, sizeof v1);
    std::memcpy(&v2, w + 16, sizeof v2);
    std::memcpy(&v3, w + 24, sizeof v3);
    s0 += v0;
    q0 += v0 * v0;
    s1 += v1;
    q1 += v1 * v1;
    s2 += v2;
    q2 += v2 * v2;
    s3 += v3;
    q3 += v3 * v3;
  }
  const double count = static_cast<double>(n);
  const double divisor = sample ? count * (count - 1.0) : count * count;
  const Eight v[4] = {(count * q0 - s0 * s0) / divisor, (count * q1 - s1 * s1) / divisor,
                      (count * q2 - s2 * s2) / divisor, (count * q3 - s3 * s3) / divisor};
  std::memcpy(out, v, sizeof v);
}

// p[i] = p[i] > 0 ? sqrt(p[i]) : 0 over p[0 .. count), as wide as the processor goes: the
// root of each lane is the correctly rounded one at every width. (The vectorised roots are
// called by name: the compiler keeps a scalar root for its error reporting otherwise.)
void ScalarRoots(double* p, std::size_t from, std::size_t count) {
  for (std::size_t i = from; i < count; ++i) p[i] = p[i] > 0.0 ? std::sqrt(p[i]) : 0.0;
}
#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx512f"))) void Roots512(double* p, std::size_t count) {
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    Eight v;
    std::memcpy(&v, p + i, sizeof v);
    v = v > 0.0 ? v : 0.0;
    v = _mm512_mask_sqrt_pd(v, static_cast<__mmask8>(0xFF), v);
    std::memcpy(p + i, &v, sizeof v);
  }
  ScalarRoots(p, i, count);
}
__attribute__((target("avx"))) void Roots256(double* p, std::size_t count) {
  using Four = double __attribute__((vector_size(32)));
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    Four v;
    std::memcpy(&v, p + i, sizeof v);
    v = v > 0.0 ? v : 0.0;
    v = _mm256_sqrt_pd(v);
    std::memcpy(p + i, &v, sizeof v);
  }
  ScalarRoots(p, i, count);
}
void Roots128(double* p, std::size_t count) {
  using Two = double __attribute__((vector_size(16)));
  std::size_t i = 0;
  for (; i + 2 <= count; i += 2) {
    Two v;
    std::memcpy(&v, p + i, sizeof v);
    v = v > 0.0 ? v : 0.0;
    v = _mm_sqrt_pd(v);
    std::memcpy(p + i, &v, sizeof v);
  }
  ScalarRoots(p, i, count);
}
#endif

void RootsInPlace(double* p, std::size_t count) {
#if defined(__x86_64__) || defined(__i386__)
  using Roots = void (*)(double*, std::size_t);
  static const Roots roots = __builtin_cpu_supports("avx512f") ? &Roots512
                             : __builtin_cpu_supports("avx")   ? &Roots256
                                                               : &Roots128;
  roots(p, count);
#else
  ScalarRoots(p, 0, count);
#endif
}

template <Spread S>
double SpreadOf(double sum, double squares, std::uint32_t k) {
  double variance = 0.0;
  if (k > 1) {
    const double count = static_cast<double>(k);
    const double numerator = count * squares - sum * sum;
    variance = S == Spread::kSample || S == Spread::kSampleRoot ? numerator / (count * (count - 1.0))
                                                                : numerator / (count * count);
  }
  if constexpr (S == Spread::kSampleRoot || S == Spread::kPopulationRoot) {
    return variance > 0.0 ? std::sqrt(variance) : 0.0;
  }
  return variance;
}

// The sums of every window in one pass from its oldest value, as the bar-by-bar evaluator forms
// them; kSpreadSide bars at a time when their windows are full, so that their sums proceed side
// by side (each bar's own sums in its own order: the same values).

template <Spread S>
bool SpreadColumn(ColumnCall& call) {
  double count;
  if (!call.ConstantArgument(1, &count)) return false;
  const std::uint32_t s = call.Start();
  std::uint32_t n;
  if (!WindowLength(count, &n)) {
    Fill(call, s, 0.0);
    return true;
  }
  const auto held = [n](std::uint32_t b) { return n == 0 || n > b ? b + 1 : n; };
  const std::uint32_t ws = s + 1 - held(s);
  const double* x = call.Argument(0, ws);
  if (!x) return false;
  double* out = call.Out();
  const std::uint32_t end = call.End();
  std::uint32_t b = s;
  while (b < end) {
    if (n > 1 && b + 1 >= n && b + kSpreadSide <= end) {
      SideBySideVariances(x + (b + 1 - n), n, S == Spread::kSample || S == Spread::kSampleRoot, out + b);
      if (S == Spread::kSampleRoot || S == Spread::kPopulationRoot) RootsInPlace(out + b, kSpreadSide);
      b += kSpreadSide;
      continue;
    }
    const std::uint32_t k = held(b);
    double sum = 0.0;
    double squares = 0.0;
    for (std::uint32_t bar = b + 1 - k; bar <= b; ++bar) {
      sum += x[bar];
      squares += x[bar] * x[bar];
    }
    out[b] = SpreadOf<S>(sum, squares, k);
    ++b;
  }
  return true;
}

// ---- Recurrences ----------------------------------------------------------------------------------

enum class KernelRecurrence { kSmoothed, kDynamic, kExponential };

struct KernelStep {
  bool valid = false;
  double first = 0.0;
  double second = 0.0;
};

bool Period(double value, double* period) {
  if (!(value > 0.0)) return false;
  const std::int32_t n = TruncateToInt32(value);
  if (n < 1) return false;
  *period = static_cast<double>(n);
  return true;
}

template <KernelRecurrence R>
KernelStep ReadStep(double a, double m) {
  KernelStep p;
  if constexpr (R == KernelRecurrence::kSmoothed) {
    p.valid = Period(a, &p.first) && m > 0.0 && m <= p.first;
    p.second = m;
  } else if constexpr (R == KernelRecurrence::kDynamic) {
    p.valid = a > 0.0 && a <= 1.0;
    p.first = a;
  } else {
    p.valid = Period(a, &p.first);
  }
  return p;
}

template <KernelRecurrence R>
double Advance(const KernelStep& p, double x, double y) {
  if constexpr (R == KernelRecurrence::kSmoothed) return (x * p.second + (p.first - p.second) * y) / p.first;
  if constexpr (R == KernelRecurrence::kDynamic) return x * p.first + (1.0 - p.first) * y;
  return (2.0 * x + (p.first - 1.0) * y) / (p.first + 1.0);
}

// A recurrence with constant parameters as (X * a + b * Y) / c: the same operations as Advance
// (for DMA c is 1, whose division changes nothing).
template <KernelRecurrence R>
void Coefficients(const KernelStep& p, double* a, double* b, double* c) {
  if constexpr (R == KernelRecurrence::kSmoothed) {
    *a = p.second;
    *b = p.first - p.second;
    *c = p.first;
  } else if constexpr (R == KernelRecurrence::kDynamic) {
    *a = p.first;
    *b = 1.0 - p.first;
    *c = 1.0;
  } else {
    *a = 2.0;
    *b = p.first - 1.0;
    *c = p.first + 1.0;
  }
}

// Sixteen pieces of one chain stepped side by side, eight to a vector, the two vectors' chains
// of operations overlapping: piece j is bars start[j] .. start[j] + length - 1, from before[j]
// (its Y before its first bar). Each lane is its own chain of operations.
constexpr std::uint32_t kPieces = 16;
ZUVO_WIDE_CLONES void StepPieces(const double* x, double* out, const std::uint32_t* start, std::uint32_t length,
                                 const double* before, double a, double b, double c) {
  Eight y0;
  Eight y1;
  std::memcpy(&y0, before, sizeof y0);
  std::memcpy(&y1, before + 8, sizeof y1);
  const double* x0 = x + start[0];
  const std::uint32_t* s = start;
  const std::uint32_t d1 = s[1] - s[0], d2 = s[2] - s[0], d3 = s[3] - s[0], d4 = s[4] - s[0], d5 = s[5] - s[0],
                      d6 = s[6] - s[0], d7 = s[7] - s[0], d8 = s[8] - s[0];
  double* o0 = out + start[0];
  for (std::uint32_t t = 0; t < length; ++t) {
    const double* p = x0 + t;
    const double* q = p + d8;
    const Eight v0 = {p[0], p[d1], p[d2], p[d3], p[d4], p[d5], p[d6], p[d7]};
    const Eight v1 = {q[0], q[d1], q[d2], q[d3], q[d4], q[d5], q[d6], q[d7]};
    y0 = (v0 * a + b * y0) / c;
    y1 = (v1 * a + b * y1) / c;
    double* o = o0 + t;
    double* r = o + d8;
    o[0] = y0[0];
    o[d1] = y0[1];
    o[d2] = y0[2];
    o[d3] = y0[3];
    o[d4] = y0[4];
    o[d5] = y0[5];
    o[d6] = y0[6];
    o[d7] = y0[7];
    r[0] = y1[0];
    r[d1] = y1[1];
    r[d2] = y1[2];
    r[d3] = y1[3];
    r[d4] = y1[4];
    r[d5] = y1[5];
    r[d6] = y1[6];
    r[d7] = y1[7];
  }
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// out[bar] = Y stepped from `y` over bars from .. to - 1 (returns the last Y). One chain costs a
// division's latency per bar; a long range is cut into kPieces pieces stepped side by side, each
// piece but the first from a guess (the X before it as its Y). The pieces are then checked in
// order: from the true Y before a piece its exact chain is stepped until it gives the guessed
// chain's value bit for bit, from where the two are the same operations on the same values. A
// recurrence in range shrinks a difference of Y at every step, so the chains meet within a few
// hundred bars; one that never meets is stepped exactly to the piece's end. Every value is the
// one-chain value.
template <KernelRecurrence R>
double StepChain(const KernelStep& p, const double* x, double* out, std::uint32_t from, std::uint32_t to, double y) {
  if (to - from < kSideBySideRecurrenceBars) {
    for (std::uint32_t b = from; b < to; ++b) out[b] = y = Advance<R>(p, x[b], y);
    return y;
  }
  double a, b, c;
  Coefficients<R>(p, &a, &b, &c);
  // Pieces of equal length, so that piece j starts j lengths after the first.
  const std::uint32_t length = (to - from) / kPieces;
  std::uint32_t start[kPieces];
  double before[kPieces];
  for (std::uint32_t j = 0; j < kPieces; ++j) {
    start[j] = from + j * length;
    before[j] = j == 0 ? y : x[start[j] - 1];
  }
  StepPieces(x, out, start, length, before, a, b, c);
  for (std::uint32_t j = 1; j < kPieces; ++j) {
    double exact = out[start[j] - 1];
    for (std::uint32_t bar = start[j]; bar < start[j] + length; ++bar) {
      exact = Advance<R>(p, x[bar], exact);
      if (SameBits(exact, out[bar])) break;
      out[bar] = exact;
    }
  }
  y = out[from + kPieces * length - 1];
  for (std::uint32_t bar = from + kPieces * length; bar < to; ++bar) out[bar] = y = Advance<R>(p, x[bar], y);
  return y;
}

// Y starts with X at bar 0 and steps at every bar whose parameters are in range (read at that
// bar); a bar out of range keeps Y and shows 0. The carry is Y after the bar before the resume.
template <KernelRecurrence R>
bool RecurrenceColumn(ColumnCall& call) {
  constexpr bool kTwo = R == KernelRecurrence::kSmoothed;
  double y = 0.0;
  const std::uint32_t s = TakeCarryOf(call, y);
  double a = 0.0;
  double m = 0.0;
  const bool constant = call.ConstantArgument(1, &a) && (!kTwo || call.ConstantArgument(2, &m));
  const double* x = call.Argument(0, s);
  if (!x) return false;
  double* out = call.Out();
  const std::uint32_t end = call.End();
  const std::uint32_t resume = call.ResumeBar();
  std::uint32_t b = s;
  if (b == 0 && b < end) {
    y = x[0];
    ++b;
  }
  if (constant) {
    const KernelStep p = ReadStep<R>(a, m);
    if (s == 0) out[0] = p.valid ? y : 0.0;
    if (!p.valid) {
      // Y never moves: the carry is X at bar 0 from start to end.
      if (resume != kNoCarry && resume >= b && resume < end) SaveCarryOf(call, y);
      Fill(call, b, 0.0);
      return true;
    }
    // The carry is Y after the bar before the resume bar (before the first bar: Y as it came).
    const std::uint32_t split = resume != kNoCarry && resume >= b && resume < end ? resume : end;
    const double entering = y;
    StepChain<R>(p, x, out, b, end, y);
    if (split < end) SaveCarryOf(call, split > b ? out[split - 1] : entering);
    return true;
  }
  const double* first = call.Argument(1, s);
  const double* second = kTwo ? call.Argument(2, s) : nullptr;
  if (!first || (kTwo && !second)) return false;
  if (s == 0) {
    const KernelStep p0 = ReadStep<R>(first[0], kTwo ? second[0] : 0.0);
    out[0] = p0.valid ? y : 0.0;
  }
  for (; b < end; ++b) {
    if (b == resume) SaveCarryOf(call, y);
    const KernelStep p = ReadStep<R>(first[b], kTwo ? second[b] : 0.0);
    if (p.valid) y = Advance<R>(p, x[b], y);
    out[b] = p.valid ? y : 0.0;
  }
  return true;
}

}  // namespace

bool PriceFieldOf(IndexEvaluator evaluator, std::size_t* offset) {
  if (evaluator == &EvalClose) {
    *offset = OffsetOf<&ChartBar::close>();
  } else if (evaluator == &EvalOpen) {
    *offset = OffsetOf<&ChartBar::open>();
  } else if (evaluator == &EvalHigh) {
    *offset = OffsetOf<&ChartBar::high>();
  } else if (evaluator == &EvalLow) {
    *offset = OffsetOf<&ChartBar::low>();
  } else if (evaluator == &EvalSettle) {
    *offset = OffsetOf<&ChartBar::settlement>();
  } else {
    return false;
  }
  // Only while the price's kernel is the one that gives its column.
  return FindColumnKernel(evaluator).kind == ColumnKernelKind::kElementwise;
}

void FillPriceColumn(const ChartBar* bars, std::size_t offset, std::uint32_t divisor, std::uint32_t from,
                     std::uint32_t to, double* out) {
  DividePrices(bars, offset, static_cast<double>(divisor), from, to, out);
}

void RegisterBuiltinColumnKernels() {
  constexpr ColumnKernelKind kEach = ColumnKernelKind::kElementwise;
  constexpr ColumnKernelKind kSite = ColumnKernelKind::kCallSite;
  RegisterColumnKernel(&EvalClose, &PriceColumn<&ChartBar::close>, kEach);
  RegisterColumnKernel(&EvalOpen, &PriceColumn<&ChartBar::open>, kEach);
  RegisterColumnKernel(&EvalHigh, &PriceColumn<&ChartBar::high>, kEach);
  RegisterColumnKernel(&EvalLow, &PriceColumn<&ChartBar::low>, kEach);
  RegisterColumnKernel(&EvalSettle, &PriceColumn<&ChartBar::settlement>, kEach);
  RegisterColumnKernel(&EvalVolume, &QuantityColumn<&ChartBar::volume>, kEach);
  RegisterColumnKernel(&EvalAmount, &QuantityColumn<&ChartBar::amount>, kEach);
  RegisterColumnKernel(&EvalBarPos, &BarNumberColumn, kEach);
  RegisterColumnKernel(&EvalBarsCount, &BarNumberColumn, kEach);
  // Elementwise without a kernel of their own: called bar by bar over the asked range.
  for (IndexEvaluator evaluator :
       {&EvalBarStatus, &EvalIsLastBar, &EvalIsUp, &EvalIsDown, &EvalIsEqual, &EvalYear, &EvalMonth, &EvalDay,
        &EvalHour, &EvalMinute, &EvalWeekday, &EvalDate, &EvalTime, &EvalTime0, &EvalCurrentDate,
        &EvalCurrentTime, &EvalT0ToTime, &EvalTimeToT0, &EvalColorRgb}) {
    RegisterColumnKernel(evaluator, nullptr, kEach);
  }
  RegisterColumnKernel(&EvalAbs, &UnaryColumn<AbsOf>, kEach);
  RegisterColumnKernel(&EvalCeiling, &UnaryColumn<CeilingOf>, kEach);
  RegisterColumnKernel(&EvalFloor, &UnaryColumn<FloorOf>, kEach);
  RegisterColumnKernel(&EvalIntPart, &UnaryColumn<IntPartOf>, kEach);
  RegisterColumnKernel(&EvalFracPart, &UnaryColumn<FracPartOf>, kEach);
  RegisterColumnKernel(&EvalReverse, &UnaryColumn<ReverseOf>, kEach);
  RegisterColumnKernel(&EvalSgn, &UnaryColumn<SgnOf>, kEach);
  RegisterColumnKernel(&EvalSqrt, &UnaryColumn<SqrtOf>, kEach);
  RegisterColumnKernel(&EvalExp, &UnaryColumn<ExpOf>, kEach);
  RegisterColumnKernel(&EvalLn, &UnaryColumn<LnOf>, kEach);
  RegisterColumnKernel(&EvalLog, &UnaryColumn<LogOf>, kEach);
  RegisterColumnKernel(&EvalSin, &UnaryColumn<SinOf>, kEach);
  RegisterColumnKernel(&EvalCos, &UnaryColumn<CosOf>, kEach);
  RegisterColumnKernel(&EvalTan, &UnaryColumn<TanOf>, kEach);
  RegisterColumnKernel(&EvalAsin, &UnaryColumn<AsinOf>, kEach);
  RegisterColumnKernel(&EvalAcos, &UnaryColumn<AcosOf>, kEach);
  RegisterColumnKernel(&EvalAtan, &UnaryColumn<AtanOf>, kEach);
  RegisterColumnKernel(&EvalNot, &UnaryColumn<NotOf>, kEach);
  RegisterColumnKernel(&EvalMax, &ExtremeOfArguments<true>, kEach);
  RegisterColumnKernel(&EvalMin, &ExtremeOfArguments<false>, kEach);
  RegisterColumnKernel(&EvalIf, &IfColumn, kEach);
  RegisterColumnKernel(&EvalMod, &ModColumn, kEach);
  RegisterColumnKernel(&EvalPow, &PowColumn, kEach);
  RegisterColumnKernel(&EvalBetween, &BoundsColumn<true>, kEach);
  RegisterColumnKernel(&EvalRange, &BoundsColumn<false>, kEach);

  RegisterColumnKernel(&EvalRef, &RefColumn, kSite);
  RegisterColumnKernel(&EvalCross, &CrossColumn, kSite);
  RegisterColumnKernel(&EvalBarsLast, &BarsLastColumn, kSite);
  RegisterColumnKernel(&EvalLlv, &WindowColumn<KernelWindow::kLowest>, kSite);
  RegisterColumnKernel(&EvalHhv, &WindowColumn<KernelWindow::kHighest>, kSite);
  RegisterColumnKernel(&EvalSum, &WindowColumn<KernelWindow::kSum>, kSite);
  RegisterColumnKernel(&EvalCount, &WindowColumn<KernelWindow::kCount>, kSite);
  RegisterColumnKernel(&EvalMa, &WindowColumn<KernelWindow::kMean>, kSite);
  RegisterColumnKernel(&EvalVar, &SpreadColumn<Spread::kSample>, kSite);
  RegisterColumnKernel(&EvalVarP, &SpreadColumn<Spread::kPopulation>, kSite);
  RegisterColumnKernel(&EvalStd, &SpreadColumn<Spread::kSampleRoot>, kSite);
  RegisterColumnKernel(&EvalStdP, &SpreadColumn<Spread::kPopulationRoot>, kSite);
  RegisterColumnKernel(&EvalSma, &RecurrenceColumn<KernelRecurrence::kSmoothed>, kSite);
  RegisterColumnKernel(&EvalDma, &RecurrenceColumn<KernelRecurrence::kDynamic>, kSite);
  RegisterColumnKernel(&EvalEma, &RecurrenceColumn<KernelRecurrence::kExponential>, kSite);
}

#undef ZUVO_WIDE_CLONES
