// How a built-in function is computed over a whole range of bars by the column evaluator
// (ColumnEval.h): the kernel signature, what a kernel sees of its call (ColumnCall), and the
// registration that plugs a kernel in for a function's evaluator.
//
// A function without a kernel (or whose kernel declines a call) is still run by the column
// evaluator: its bar-by-bar evaluator is called at each bar of the range in one run, so every
// function is available; a kernel only makes it faster. A kernel must give exactly the values
// its bar-by-bar evaluator gives (the same operations in the same order); running sums rebuilt
// at another bar may differ by rounding only.
//
// Two kinds of kernel:
//   - elementwise: the value at a bar depends only on the arguments at that bar and the bar's
//     own record (ABS, MAX, IF, fields...). Computed over whatever range a consumer asks for,
//     into a scratch column; no state is kept.
//   - call site: anything that looks at other bars (windows, recurrences, REF, CROSS, scans,
//     SAR, ...). The call keeps its values and a carry across calculations (CallSiteState.h);
//     the kernel computes only bars Start() .. End() - 1 of its own column.
//
// Plugging a kernel in (e.g. in the file of the function's evaluators):
//
//   namespace {
//   bool SarColumn(ColumnCall& call) {
//     double n, s, m;
//     if (!call.ConstantArgument(0, &n) || ...) return false;    // declined: bar by bar
//     const std::uint32_t start = call.Start();                  // 0, or the resume bar
//     const SarCarry* carry = static_cast<const SarCarry*>(call.Carry());  // null: from bar 0
//     double* out = call.Out();                                  // indexed by bar
//     for (std::uint32_t bar = start; bar < call.End(); ++bar) {
//       if (bar == call.ResumeBar()) call.SaveCarry(&state, sizeof state);  // state after bar-1
//       out[bar] = ...;
//     }
//     return true;
//   }
//   const bool sarKernel = RegisterColumnKernel(&EvalSar, &SarColumn, ColumnKernelKind::kCallSite);
//   }  // namespace
//
// When Carry() is null and Start() > 0 the kernel either recomputes from bar 0 (it may rewrite
// Out()[0 .. Start()) with the same values) or reads what it needs from Out() below Start().
//
// User-interface thread only. Registration is safe from static initialisers (the registry is a
// function-local static).
#pragma once

#include "formula/CallSiteState.h"
#include "formula/FunctionTable.h"

#include <cstdint>

class ColumnRun;
class CZvIndexFunction;
struct ChartBar;

// One call of a function over one range, as its kernel sees it.
class ColumnCall {
 public:
  ColumnCall(ColumnRun& run, const CZvIndexFunction& call, CallSiteState* state, std::uint32_t start,
             std::uint32_t end, double* out)
      : run_(run), call_(call), state_(state), start_(start), end_(end), out_(out) {}

  // The first bar the kernel must compute, and one past the last. Elementwise kernels compute
  // exactly [Start(), End()); call-site kernels may also rewrite earlier bars of Out().
  std::uint32_t Start() const { return start_; }
  std::uint32_t End() const { return end_; }
  // The result, indexed by bar (bars 0 .. End() - 1 addressable for a call-site kernel, Start()
  // .. End() - 1 for an elementwise one).
  double* Out() const { return out_; }

  // The run: its bars (bars 0 .. End() - 1), price divisor, and the bar-by-bar context for
  // what a kernel evaluates at single bars (its barCount is End(), currentBar is Start()).
  const ChartBar* Bars() const;
  std::uint32_t PriceDivisor() const;
  IndexEvalContext Context() const;

  // Number of arguments of the call.
  int ArgumentCount() const;
  // Argument k evaluated over bars from .. End() - 1 (from is clamped to End()), indexed by bar;
  // null when the column could not be had (the kernel should then return false). The column
  // stays valid until the kernel returns.
  const double* Argument(int k, std::uint32_t from);
  // When argument k is a bare price of the bar (C, O, H, L, the settlement) that this run (or
  // calculation) has no column of yet: that column, for the kernel to fill itself over bars
  // from .. End() - 1 with FillPrices before it reads them (so that the divisions overlap its
  // own loop); it is the price's column for every later reader, so a kernel that takes it must
  // fill all of it. Null otherwise: read the argument with Argument.
  double* PriceArgumentToFill(int k, std::uint32_t from);
  // Fills bars from .. to - 1 of the column had from PriceArgumentToFill.
  void FillPrices(double* column, std::uint32_t from, std::uint32_t to) const;
  // True, with its value, when argument k is the same at every bar (made of constants and
  // parameters only): what the bar-by-bar evaluator would read at any bar.
  bool ConstantArgument(int k, double* value) const;

  // The carry saved at the bar this call starts from, or null (then start from bar 0).
  const void* Carry() const;
  // The first bar of the next incremental calculation: when the kernel's walk reaches this bar
  // it saves its state after bar ResumeBar() - 1 with SaveCarry (at most kCallSiteCarrySize
  // bytes). kNoCarry when no state is kept (elementwise kernels, or a run that keeps none).
  std::uint32_t ResumeBar() const;
  void SaveCarry(const void* data, std::size_t size);

 private:
  friend class ColumnRun;

  ColumnRun& run_;
  const CZvIndexFunction& call_;
  CallSiteState* state_;
  std::uint32_t start_;
  std::uint32_t end_;
  double* out_;
  const void* carryIn_ = nullptr;
  std::size_t fillOffset_ = 0;   // the price field PriceArgumentToFill gave a column of
};

// Recurrences with constant parameters (EMA, SMA, DMA) over at least this many bars are
// stepped by their kernel as pieces side by side, which outruns stepping several of them in
// one loop; shorter runs (live bars) take the one loop.
constexpr std::uint32_t kSideBySideRecurrenceBars = 16384;

// A kernel: fills Out() over [Start(), End()) and returns true, or returns false having written
// nothing it relies on (then the call is evaluated bar by bar over the range).
using ColumnKernel = bool (*)(ColumnCall& call);

enum class ColumnKernelKind : std::uint8_t { kElementwise, kCallSite };

// Plugs `kernel` in for every call whose evaluator is `evaluator` (a later registration for the
// same evaluator replaces the earlier one). Returns true, so that it can initialise a static.
bool RegisterColumnKernel(IndexEvaluator evaluator, ColumnKernel kernel, ColumnKernelKind kind);

struct ColumnKernelEntry {
  ColumnKernel kernel = nullptr;
  ColumnKernelKind kind = ColumnKernelKind::kCallSite;
};
// The kernel for an evaluator ({null, kCallSite} when none is registered).
ColumnKernelEntry FindColumnKernel(IndexEvaluator evaluator);

// True, with the field's place in a ChartBar, when the evaluator gives a stored price of the bar
// over the price divisor.
bool PriceFieldOf(IndexEvaluator evaluator, std::size_t* offset);
// Bars from .. to - 1 of that price (the field at offset) over divisor into out[bar], as the
// price's own kernel computes them.
void FillPriceColumn(const ChartBar* bars, std::size_t offset, std::uint32_t divisor, std::uint32_t from,
                     std::uint32_t to, double* out);
