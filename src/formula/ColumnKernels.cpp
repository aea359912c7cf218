// Column kernels of the built-in functions: quote fields, arithmetic, mathematics and logic
// elementwise; REF and CROSS by index arithmetic; BARSLAST by one forward scan; the windows by
// running sums (corrected by subtraction, as the bar-by-bar caches do) and a monotonic queue for
// the extremes; the variances by the same per-window sums the bar-by-bar evaluator forms, a few
// bars side by side; one loop per recurrence. Each gives the values of its bar-by-bar evaluator
// (FunctionsBasic.cpp, FunctionsStats.cpp, FunctionsScan.cpp) with the same operations in the
// same order; only windows longer than the bar-by-bar caches hold (which that evaluator sums
// afresh at every bar) differ, by rounding.
#include "formula/ColumnKernel.h"
#include "formula/FunctionEvaluators.h"
#include "formula/FunctionSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

double Truth(bool condition) { return condition ? 1.0 : 0.0; }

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


// Stored price over the divisor: two bars per vector division (each lane its own quotient).
using PriceLanes = double __attribute__((vector_size(16)));

template <std::uint32_t ChartBar::* Field>
bool PriceColumn(ColumnCall& call) {
  const ChartBar* bars = call.Bars();
  if (!bars) return false;
  const double divisor = static_cast<double>(call.PriceDivisor());
  const PriceLanes divisors = {divisor, divisor};
  double* out = call.Out();
  std::uint32_t b = call.Start();
  for (; b + 2 <= call.End(); b += 2) {
    const PriceLanes prices = {static_cast<double>(bars[b].*Field), static_cast<double>(bars[b + 1].*Field)};
    const PriceLanes quotients = prices / divisors;
    std::memcpy(out + b, &quotients, sizeof quotients);
  }
  for (; b < call.End(); ++b) out[b] = static_cast<double>(bars[b].*Field) / divisor;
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

enum class Window { kLowest, kHighest, kSum, kCount, kMean };

constexpr bool IsSumKind(Window w) { return w != Window::kLowest && w != Window::kHighest; }

// Indices of the monotonic queue, reused from call to call.
std::vector<std::uint32_t>& QueueBuffer() {
  static std::vector<std::uint32_t> buffer;
  return buffer;
}

template <Window W>
double Input(double x) {
  if constexpr (W == Window::kCount) return IsTrueValue(x) ? 1.0 : 0.0;
  return x;
}

template <Window W>
double Combine(double extreme, double value) {
  if constexpr (W == Window::kLowest) return value >= extreme ? extreme : value;
  return value <= extreme ? extreme : value;
}

// The running mode (n = 0): the window starts at bar 0.
template <Window W>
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
    if constexpr (IsSumKind(W)) {
      running = (b == 0 ? 0.0 : running) + value;
    } else {
      running = b == 0 ? value : Combine<W>(running, value);
    }
    out[b] = W == Window::kMean ? running / static_cast<double>(b + 1) : running;
  }
  return true;
}

template <Window W>
bool SumWindow(ColumnCall& call, std::uint32_t n) {
  const std::uint32_t s = call.Start();
  const std::uint32_t ws = n > s ? 0 : s - n + 1;
  const double* x = call.Argument(0, ws);
  if (!x) return false;
  double* out = call.Out();
  // At the first bar the window is summed from its oldest value, as a fresh bar-by-bar call.
  double running = 0.0;
  for (std::uint32_t bar = ws; bar <= s; ++bar) running += Input<W>(x[bar]);
  std::uint32_t held = s - ws + 1;
  out[s] = W == Window::kMean ? running / static_cast<double>(held) : running;
  for (std::uint32_t b = s + 1; b < call.End(); ++b) {
    const double value = Input<W>(x[b]);
    if (held < n) {
      ++held;
    } else {
      running -= Input<W>(x[b - n]);
    }
    running += value;
    // An infinity or NaN that entered would stay in a corrected sum after it left the window.
    if (!std::isfinite(running)) {
      running = 0.0;
      for (std::uint32_t bar = b + 1 - held; bar <= b; ++bar) running += Input<W>(x[bar]);
    }
    out[b] = W == Window::kMean ? running / static_cast<double>(held) : running;
  }
  return true;
}

// The extreme of the window as the bar-by-bar fold from the oldest value gives it: the oldest of
// equal extremes; a NaN replaces the extreme and is replaced by the next value, so only the
// values after the newest NaN count (and a NaN as the newest value is the result).
template <Window W>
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
    if constexpr (W == Window::kLowest) {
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

template <Window W>
Lanes FoldLanes(Lanes extreme, Lanes value) {
  LaneMask keep;
  if constexpr (W == Window::kLowest) {
    keep = value >= extreme;
  } else {
    keep = value <= extreme;
  }
  return reinterpret_cast<Lanes>((reinterpret_cast<LaneMask>(extreme) & keep) |
                                 (reinterpret_cast<LaneMask>(value) & ~keep));
}

template <Window W>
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

template <Window W>
bool WindowColumn(ColumnCall& call) {
  double count;
  if (!call.ConstantArgument(1, &count)) return false;
  std::uint32_t n;
  if (!WindowLength(count, &n)) {
    Fill(call, call.Start(), 0.0);
    return true;
  }
  if (n == 0) return RunningWindow<W>(call);
  if constexpr (IsSumKind(W)) {
    return SumWindow<W>(call, n);
  } else {
    return n <= kShortWindow ? ShortExtremeWindow<W>(call, n) : ExtremeWindow<W>(call, n);
  }
}

// ---- Variances ------------------------------------------------------------------------------------

enum class Spread { kSample, kPopulation, kSampleRoot, kPopulationRoot };

// The sums of values and of squares of the windows of n values starting at w, w + 1, ...,
// w + 7 (the windows of eight consecutive bars), each from its oldest value: lane j of the
// vectors is window j with its own additions in its own order, so every lane width gives the
// same sums. Built also for processors with 256-bit vectors, chosen when the program starts.
#if defined(__x86_64__) || defined(__i386__)
#define ZUVO_WIDE_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define ZUVO_WIDE_CLONES
#endif
ZUVO_WIDE_CLONES void SideBySideSums(const double* w, std::uint32_t n,
                                                                      double* sums, double* squares) {
  using Wide = double __attribute__((vector_size(32)));
  Wide s0{}, s1{}, q0{}, q1{};
  for (std::uint32_t t = 0; t < n; ++t, ++w) {
    Wide v0;
    Wide v1;
    std::memcpy(&v0, w, sizeof v0);
    std::memcpy(&v1, w + 4, sizeof v1);
    s0 += v0;
    q0 += v0 * v0;
    s1 += v1;
    q1 += v1 * v1;
  }
  std::memcpy(sums, &s0, sizeof s0);
  std::memcpy(sums + 4, &s1, sizeof s1);
  std::memcpy(squares, &q0, sizeof q0);
  std::memcpy(squares + 4, &q1, sizeof q1);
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
// them; kSide bars at a time when their windows are full, so that their sums proceed side by
// side (each bar's own sums in its own order: the same values).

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
    if (n != 0 && b + 1 >= n && b + kSide <= end) {
      double sums[kSide];
      double squares[kSide];
      SideBySideSums(x + (b + 1 - n), n, sums, squares);
      for (std::uint32_t j = 0; j < kSide; ++j) out[b + j] = SpreadOf<S>(sums[j], squares[j], n);
      b += kSide;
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

enum class Recurrence { kSmoothed, kDynamic, kExponential };

struct Step {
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

template <Recurrence R>
Step ReadStep(double a, double m) {
  Step p;
  if constexpr (R == Recurrence::kSmoothed) {
    p.valid = Period(a, &p.first) && m > 0.0 && m <= p.first;
    p.second = m;
  } else if constexpr (R == Recurrence::kDynamic) {
    p.valid = a > 0.0 && a <= 1.0;
    p.first = a;
  } else {
    p.valid = Period(a, &p.first);
  }
  return p;
}

template <Recurrence R>
double Advance(const Step& p, double x, double y) {
  if constexpr (R == Recurrence::kSmoothed) return (x * p.second + (p.first - p.second) * y) / p.first;
  if constexpr (R == Recurrence::kDynamic) return x * p.first + (1.0 - p.first) * y;
  return (2.0 * x + (p.first - 1.0) * y) / (p.first + 1.0);
}

// Y starts with X at bar 0 and steps at every bar whose parameters are in range (read at that
// bar); a bar out of range keeps Y and shows 0. The carry is Y after the bar before the resume.
template <Recurrence R>
bool RecurrenceColumn(ColumnCall& call) {
  constexpr bool kTwo = R == Recurrence::kSmoothed;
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
    const Step p = ReadStep<R>(a, m);
    if (s == 0) out[0] = p.valid ? y : 0.0;
    if (!p.valid) {
      // Y never moves: the carry is X at bar 0 from start to end.
      if (resume != kNoCarry && resume >= b && resume < end) SaveCarryOf(call, y);
      Fill(call, b, 0.0);
      return true;
    }
    // Split at the resume bar, so that the loop itself carries nothing else.
    const std::uint32_t split = resume != kNoCarry && resume >= b && resume < end ? resume : end;
    for (; b < split; ++b) out[b] = y = Advance<R>(p, x[b], y);
    if (split < end) SaveCarryOf(call, y);
    for (; b < end; ++b) out[b] = y = Advance<R>(p, x[b], y);
    return true;
  }
  const double* first = call.Argument(1, s);
  const double* second = kTwo ? call.Argument(2, s) : nullptr;
  if (!first || (kTwo && !second)) return false;
  if (s == 0) {
    const Step p0 = ReadStep<R>(first[0], kTwo ? second[0] : 0.0);
    out[0] = p0.valid ? y : 0.0;
  }
  for (; b < end; ++b) {
    if (b == resume) SaveCarryOf(call, y);
    const Step p = ReadStep<R>(first[b], kTwo ? second[b] : 0.0);
    if (p.valid) y = Advance<R>(p, x[b], y);
    out[b] = p.valid ? y : 0.0;
  }
  return true;
}

}  // namespace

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
  RegisterColumnKernel(&EvalLlv, &WindowColumn<Window::kLowest>, kSite);
  RegisterColumnKernel(&EvalHhv, &WindowColumn<Window::kHighest>, kSite);
  RegisterColumnKernel(&EvalSum, &WindowColumn<Window::kSum>, kSite);
  RegisterColumnKernel(&EvalCount, &WindowColumn<Window::kCount>, kSite);
  RegisterColumnKernel(&EvalMa, &WindowColumn<Window::kMean>, kSite);
  RegisterColumnKernel(&EvalVar, &SpreadColumn<Spread::kSample>, kSite);
  RegisterColumnKernel(&EvalVarP, &SpreadColumn<Spread::kPopulation>, kSite);
  RegisterColumnKernel(&EvalStd, &SpreadColumn<Spread::kSampleRoot>, kSite);
  RegisterColumnKernel(&EvalStdP, &SpreadColumn<Spread::kPopulationRoot>, kSite);
  RegisterColumnKernel(&EvalSma, &RecurrenceColumn<Recurrence::kSmoothed>, kSite);
  RegisterColumnKernel(&EvalDma, &RecurrenceColumn<Recurrence::kDynamic>, kSite);
  RegisterColumnKernel(&EvalEma, &RecurrenceColumn<Recurrence::kExponential>, kSite);
}
