// The built-in functions that keep nothing between calls: quote fields, bar position and shape,
// time, arithmetic and mathematics, logic, REF and COLORRGB. Arguments are evaluated only when a
// function needs them, in the order each function states.
#include "core/PackedTime.h"
#include "formula/FunctionEvaluators.h"
#include "formula/FunctionSupport.h"
#include "platform/kernel/Kernel.h"

#include <cmath>
#include <cstdint>

#define ZUVO_EVALUATOR(name) double name(const IndexEvalContext& context, const CZvIndexFunctionParam* firstArgument)

namespace {

double BarPrice(const IndexEvalContext& context, std::uint32_t ChartBar::* field) {
  const ChartBar* bar = CurrentBarRecord(context);
  // A divisor of 0 gives what floating-point division gives; the line shows it as it is.
  return bar ? static_cast<double>(bar->*field) / static_cast<double>(context.priceDivisor) : 0.0;
}

PackedTime CurrentTime(const IndexEvalContext& context) {
  const ChartBar* bar = CurrentBarRecord(context);
  return bar ? bar->time : 0;
}


// A formula value as the unsigned whole number the time conversions work in: truncated toward
// zero and saturated to 32 bits, then taken as unsigned (so a negative value wraps).
std::uint32_t TruncateToUint32Bits(double value) { return static_cast<std::uint32_t>(TruncateToInt32(value)); }

// The low 8 bits of a colour component rounded half up.
std::uint32_t ColourComponent(double value) {
  return static_cast<std::uint32_t>(TruncateToInt32(value + 0.5)) & 0xFFu;
}

}  // namespace

// ---- Quote fields ---------------------------------------------------------------------------

ZUVO_EVALUATOR(EvalClose) { return BarPrice(context, &ChartBar::close); }
ZUVO_EVALUATOR(EvalOpen) { return BarPrice(context, &ChartBar::open); }
ZUVO_EVALUATOR(EvalHigh) { return BarPrice(context, &ChartBar::high); }
ZUVO_EVALUATOR(EvalLow) { return BarPrice(context, &ChartBar::low); }
ZUVO_EVALUATOR(EvalSettle) { return BarPrice(context, &ChartBar::settlement); }

// Volume and amount are stored as they are meant to be read: never divided.
ZUVO_EVALUATOR(EvalVolume) {
  const ChartBar* bar = CurrentBarRecord(context);
  return bar ? static_cast<double>(bar->volume) : 0.0;
}
ZUVO_EVALUATOR(EvalAmount) {
  const ChartBar* bar = CurrentBarRecord(context);
  return bar ? static_cast<double>(bar->amount) : 0.0;
}

// ---- Bar position and shape -----------------------------------------------------------------

ZUVO_EVALUATOR(EvalBarPos) { return static_cast<double>(context.currentBar) + 1.0; }

// The bars up to and including the current one. Its optional argument is never evaluated, and
// the run's bar count is not used: a value at a bar must not depend on how many bars follow it.
ZUVO_EVALUATOR(EvalBarsCount) { return static_cast<double>(context.currentBar) + 1.0; }

ZUVO_EVALUATOR(EvalBarStatus) {
  if (context.currentBar == 0) return 1.0;
  return context.currentBar + 1 == context.barCount ? 2.0 : 0.0;
}

ZUVO_EVALUATOR(EvalIsLastBar) { return Truth(context.barCount != 0 && context.currentBar + 1 == context.barCount); }

// The stored integer prices are compared: no division, no rounding.
ZUVO_EVALUATOR(EvalIsUp) {
  const ChartBar* bar = CurrentBarRecord(context);
  return Truth(bar && bar->close > bar->open);
}
ZUVO_EVALUATOR(EvalIsDown) {
  const ChartBar* bar = CurrentBarRecord(context);
  return Truth(bar && bar->close < bar->open);
}
ZUVO_EVALUATOR(EvalIsEqual) {
  const ChartBar* bar = CurrentBarRecord(context);
  return Truth(bar && bar->close == bar->open);
}

// ---- Time -----------------------------------------------------------------------------------

ZUVO_EVALUATOR(EvalYear) { return PackedYear(CurrentTime(context)); }
ZUVO_EVALUATOR(EvalMonth) { return PackedMonth(CurrentTime(context)); }
ZUVO_EVALUATOR(EvalDay) { return PackedDay(CurrentTime(context)); }
ZUVO_EVALUATOR(EvalHour) { return PackedHour(CurrentTime(context)); }
ZUVO_EVALUATOR(EvalMinute) { return PackedMinute(CurrentTime(context)); }
ZUVO_EVALUATOR(EvalWeekday) { return GetWeekday(CurrentTime(context)); }

ZUVO_EVALUATOR(EvalDate) {
  const PackedTime t = CurrentTime(context);
  return (PackedYear(t) - 1900) * 10000.0 + PackedMonth(t) * 100.0 + PackedDay(t);
}
ZUVO_EVALUATOR(EvalTime) {
  const PackedTime t = CurrentTime(context);
  return PackedHour(t) * 10000.0 + PackedMinute(t) * 100.0;
}
ZUVO_EVALUATOR(EvalTime0) {
  const PackedTime t = CurrentTime(context);
  return PackedHour(t) * 3600.0 + PackedMinute(t) * 60.0;
}

// The machine's local clock at the moment of the calculation (the platform clock, which tests
// drive).
ZUVO_EVALUATOR(EvalCurrentDate) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return (now.wYear - 1900) * 10000.0 + now.wMonth * 100.0 + now.wDay;
}
ZUVO_EVALUATOR(EvalCurrentTime) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return now.wHour * 10000.0 + now.wMinute * 100.0 + now.wSecond;
}

// Worked in 64 bits: hours beyond 429496 would wrap a 32-bit product into a small number.
ZUVO_EVALUATOR(EvalT0ToTime) {
  const std::uint64_t s = TruncateToUint32Bits(ArgumentValue(context, firstArgument));
  return static_cast<double>((s / 3600u) * 10000u + ((s % 3600u) / 60u) * 100u + s % 60u);
}
ZUVO_EVALUATOR(EvalTimeToT0) {
  const std::uint32_t t = TruncateToUint32Bits(ArgumentValue(context, firstArgument));
  return static_cast<double>((t / 10000u) * 3600u + ((t % 10000u) / 100u) * 60u + t % 100u);
}

// ---- Arithmetic and mathematics -------------------------------------------------------------

ZUVO_EVALUATOR(EvalAbs) { return std::fabs(ArgumentValue(context, firstArgument)); }
ZUVO_EVALUATOR(EvalCeiling) { return std::ceil(ArgumentValue(context, firstArgument)); }
ZUVO_EVALUATOR(EvalFloor) { return std::floor(ArgumentValue(context, firstArgument)); }

ZUVO_EVALUATOR(EvalIntPart) {
  const double x = ArgumentValue(context, firstArgument);
  return x >= 0.0 ? std::floor(x) : std::ceil(x);
}
ZUVO_EVALUATOR(EvalFracPart) {
  const double x = ArgumentValue(context, firstArgument);
  return x >= 0.0 ? x - std::floor(x) : x - std::ceil(x);
}

ZUVO_EVALUATOR(EvalReverse) { return 0.0 - ArgumentValue(context, firstArgument); }

ZUVO_EVALUATOR(EvalSgn) {
  const double x = ArgumentValue(context, firstArgument);
  if (x > 0.0) return 1.0;
  if (x < 0.0) return -1.0;
  return 0.0;   // 0 and NaN
}

// The divisor first: by 0 (or NaN) the dividend is never evaluated.
ZUVO_EVALUATOR(EvalMod) {
  const double b = ArgumentValue(context, NextArgument(firstArgument));
  if (b == 0.0 || b != b) return 0.0;
  return std::fmod(ArgumentValue(context, firstArgument), b);
}

// Left to right; the result takes the next argument unless it is already at least as large.
ZUVO_EVALUATOR(EvalMax) {
  double result = ArgumentValue(context, firstArgument);
  for (const CZvIndexFunctionParam* argument = NextArgument(firstArgument); argument; argument = argument->next) {
    const double value = ArgumentValue(context, argument);
    if (!(result >= value)) result = value;
  }
  return result;
}
ZUVO_EVALUATOR(EvalMin) {
  double result = ArgumentValue(context, firstArgument);
  for (const CZvIndexFunctionParam* argument = NextArgument(firstArgument); argument; argument = argument->next) {
    const double value = ArgumentValue(context, argument);
    if (result > value) result = value;
  }
  return result;
}

ZUVO_EVALUATOR(EvalSqrt) {
  const double x = ArgumentValue(context, firstArgument);
  return x > 0.0 ? std::sqrt(x) : 0.0;
}

ZUVO_EVALUATOR(EvalPow) {
  const double a = ArgumentValue(context, firstArgument);
  const double b = ArgumentValue(context, NextArgument(firstArgument));
  if (a == 0.0 && !(b >= 0.0)) return 0.0;   // 0 to a negative (or NaN) power
  return std::pow(a, b);
}

ZUVO_EVALUATOR(EvalExp) { return std::exp(ArgumentValue(context, firstArgument)); }
ZUVO_EVALUATOR(EvalLn) { return std::log(ArgumentValue(context, firstArgument)); }
ZUVO_EVALUATOR(EvalLog) { return std::log10(ArgumentValue(context, firstArgument)); }
ZUVO_EVALUATOR(EvalSin) { return std::sin(ArgumentValue(context, firstArgument)); }
ZUVO_EVALUATOR(EvalCos) { return std::cos(ArgumentValue(context, firstArgument)); }
ZUVO_EVALUATOR(EvalTan) { return std::tan(ArgumentValue(context, firstArgument)); }
ZUVO_EVALUATOR(EvalAsin) { return std::asin(ArgumentValue(context, firstArgument)); }
ZUVO_EVALUATOR(EvalAcos) { return std::acos(ArgumentValue(context, firstArgument)); }
ZUVO_EVALUATOR(EvalAtan) { return std::atan(ArgumentValue(context, firstArgument)); }

// ---- Logic ----------------------------------------------------------------------------------

// Only the chosen branch is evaluated; a NaN condition chooses the second.
ZUVO_EVALUATOR(EvalIf) {
  const CZvIndexFunctionParam* whenTrue = NextArgument(firstArgument);
  const CZvIndexFunctionParam* whenFalse = NextArgument(whenTrue);
  return ArgumentValue(context, IsTrueValue(ArgumentValue(context, firstArgument)) ? whenTrue : whenFalse);
}

ZUVO_EVALUATOR(EvalNot) { return Truth(!IsTrueValue(ArgumentValue(context, firstArgument))); }

// Bounds included, in either order.
ZUVO_EVALUATOR(EvalBetween) {
  const CZvIndexFunctionParam* second = NextArgument(firstArgument);
  const double a = ArgumentValue(context, firstArgument);
  const double b = ArgumentValue(context, second);
  const double c = ArgumentValue(context, NextArgument(second));
  return Truth((b <= a && a <= c) || (c <= a && a <= b));
}

// B <= A <= C without swapping the bounds; C is not evaluated when A is below B.
ZUVO_EVALUATOR(EvalRange) {
  const CZvIndexFunctionParam* second = NextArgument(firstArgument);
  const double a = ArgumentValue(context, firstArgument);
  const double b = ArgumentValue(context, second);
  if (b > a) return 0.0;
  return Truth(a <= ArgumentValue(context, NextArgument(second)));
}

// A below B on the previous bar and at or above it on this one (touching from below counts).
// Values that do not compare (NaN) make no cross.
ZUVO_EVALUATOR(EvalCross) {
  if (context.currentBar == 0) return 0.0;
  const CZvIndexFunctionParam* b = NextArgument(firstArgument);
  const std::uint32_t previous = context.currentBar - 1;
  const double previousA = ArgumentValueAt(context, firstArgument, previous);
  const double previousB = ArgumentValueAt(context, b, previous);
  if (!(previousB > previousA)) return 0.0;
  const double a = ArgumentValue(context, firstArgument);
  return Truth(a >= ArgumentValue(context, b));
}

// A below B on each of the n bars before this one, then at or above it on this one.
ZUVO_EVALUATOR(EvalLongCross) {
  const CZvIndexFunctionParam* b = NextArgument(firstArgument);
  const double span = ArgumentValue(context, NextArgument(b));
  // Taken as unsigned: a negative count is larger than any bar index and gives 0.
  const std::uint32_t n = static_cast<std::uint32_t>(TruncateToInt32(span));
  if (n == 0 || n > context.currentBar) return 0.0;
  for (std::uint32_t bar = context.currentBar - n; bar < context.currentBar; ++bar) {
    const double a = ArgumentValueAt(context, firstArgument, bar);
    if (!(ArgumentValueAt(context, b, bar) > a)) return 0.0;
  }
  const double a = ArgumentValue(context, firstArgument);
  return Truth(a >= ArgumentValue(context, b));
}

// ---- Reference and colour -------------------------------------------------------------------

// X n bars back; a count reaching past bar 0 reads bar 0, a negative (or NaN) count gives 0.
ZUVO_EVALUATOR(EvalRef) {
  const double count = ArgumentValue(context, NextArgument(firstArgument));
  if (!(count >= 0.0)) return 0.0;
  const std::uint32_t n = static_cast<std::uint32_t>(TruncateToInt32(count));
  const std::uint32_t target = n < context.currentBar ? context.currentBar - n : 0;
  return ArgumentValueAt(context, firstArgument, target);
}

// 0x00BBGGRR from three components, each rounded and cut to its low 8 bits.
ZUVO_EVALUATOR(EvalColorRgb) {
  const CZvIndexFunctionParam* green = NextArgument(firstArgument);
  const std::uint32_t r = ColourComponent(ArgumentValue(context, firstArgument));
  const std::uint32_t g = ColourComponent(ArgumentValue(context, green));
  const std::uint32_t b = ColourComponent(ArgumentValue(context, NextArgument(green)));
  return static_cast<double>(r + g * 256u + b * 65536u);
}

#undef ZUVO_EVALUATOR
