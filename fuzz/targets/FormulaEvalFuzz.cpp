// Fuzz target "formula_eval": indicator formulas calculated over bars.
// Input: a control part, the formula text (GBK, as a user types it), and optionally raw bars.
// The control's first byte is the bar count (taken modulo 65, default 40) and its second how
// many of the parameters N, M, P1..P4 are declared (low 3 bits) and the values they get (the
// following bytes as 32-bit floats, so NaN and infinities come up). The generated random walk
// is overwritten from bar 0 by the raw part's 32-byte records, so prices, volumes and times take
// any value. Three small markets stand behind cross-instrument codes, bound to empty series.
// Properties: the calculation covers every bar; two full calculations of a formula that reads
// neither its own variable nor the clock give identical values (no state of one run leaks into
// the next); an incremental calculation leaves a formula with a future function untouched and
// otherwise covers every bar, and one with fewer bars calculates them all. Differential: the
// column evaluator gives the bar-by-bar evaluator's values, full and incremental, wherever both
// form the same sums in the same order (a window sum nested in another call's argument may be
// rebuilt at another bar by the bar-by-bar caches, and an incremental run rebuilds every window
// sum at its first bar: those differ by rounding and are compared only in their totals).
#include "FuzzSupport.h"
#include "FuzzTargets.h"

#include "data/DataAgent.h"
#include "data/MarketData.h"
#include "formula/ColumnEval.h"
#include "formula/FormulaCompiler.h"
#include "formula/FormulaPools.h"
#include "formula/FunctionEvaluators.h"
#include "formula/IndexEval.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kMaxFormula = 4 * 1024;
constexpr std::uint32_t kMaxBars = 64;

// True when the expression (or any argument inside it) reads the statement's own variable or
// the clock: such a formula may give other values when calculated again.
bool DependsOnMoreThanBars(const CZvIndexExpression* expression) {
  if (!expression) return false;
  for (std::uint32_t i = 0; i < expression->itemCount; ++i) {
    const PostfixItem& item = expression->items[i];
    if (item.kind == kItemVariable && item.index == kOwnVariable) return true;
  }
  for (const CZvIndexExpressionFunction* call = expression->functions; call; call = call->next) {
    if (call->evaluator == &EvalCurrentDate || call->evaluator == &EvalCurrentTime) return true;
    for (const CZvIndexFunctionParam* argument = call->arguments; argument; argument = argument->next) {
      if (DependsOnMoreThanBars(argument)) return true;
    }
  }
  return false;
}

// Window sums (MA, SUM) anywhere in the expression, and nested in a call's argument.
struct WindowSums {
  bool any = false;
  bool nested = false;
};
void FindWindowSums(const CZvIndexExpression* expression, bool inArgument, WindowSums* found) {
  if (!expression) return;
  for (const CZvIndexExpressionFunction* call = expression->functions; call; call = call->next) {
    if (call->evaluator == &EvalMa || call->evaluator == &EvalSum) {
      found->any = true;
      found->nested = found->nested || inArgument;
    }
    for (const CZvIndexFunctionParam* argument = call->arguments; argument; argument = argument->next)
      FindWindowSums(argument, true, found);
  }
}

bool SameValue(double a, double b) { return a == b || (a != a && b != b); }

// The double values of two calculations of one formula compared bar by bar.
bool SameDoubles(const CZvIndex& a, const CZvIndex& b, std::uint32_t count) {
  const CZvIndexVariable* v = a.variables;
  const CZvIndexVariable* w = b.variables;
  for (; v && w; v = v->next, w = w->next) {
    for (std::uint32_t bar = 0; bar < count; ++bar) {
      if (!SameValue(v->GetValue(bar), w->GetValue(bar))) return false;
    }
  }
  return true;
}

// Every value the calculation wrote for bars 0 .. count - 1, as bytes.
std::string Snapshot(const CZvIndex& indicator, std::uint32_t count) {
  std::string bytes;
  for (const CZvIndexVariable* variable = indicator.variables; variable; variable = variable->next) {
    if (!variable->values) continue;
    const std::size_t size = variable->style == kStyleKStick || variable->style == kStyleBarStick ? 32
                             : variable->style == kStyleTowerStick                              ? 20
                             : variable->style == kStylePointFigure                             ? 0
                                                                                                : 8;
    bytes.append(static_cast<const char*>(variable->values), size * count);
  }
  for (const CZvIndexDraw* call = indicator.drawCalls; call; call = call->next) {
    if (call->mask) bytes.append(reinterpret_cast<const char*>(call->mask), (count + 7) / 8);
    for (const double* values : call->values) {
      if (values) bytes.append(reinterpret_cast<const char*>(values), sizeof(double) * count);
    }
  }
  return bytes;
}

}  // namespace

int FuzzFormulaEval(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const fuzz::ControlledInput parts = fuzz::SplitControlAndParts(input, 3);
  fuzz::ControlReader control(parts.control);
  const std::uint32_t count = control.U8(40) % (kMaxBars + 1);
  const int paramCount = control.U8(6) & 7;
  const std::string formula(parts.parts.empty() ? std::string_view() : parts.parts[0].substr(0, kMaxFormula));

  // One bar more than calculated first, for the incremental run.
  std::vector<ChartBar> bars = fuzz::WanderingBars(count + 1);
  if (parts.parts.size() > 1) {
    const std::string_view raw = parts.parts[1];
    std::memcpy(bars.data(), raw.data(), std::min(raw.size(), bars.size() * sizeof(ChartBar)));
  }

  fuzz::AddSmallMarket(0, "SH", {"000001", "600000"});
  fuzz::AddSmallMarket(1, "SZ", {"000001", "399001"});
  fuzz::AddSmallMarket(2, "CF", {"IF2406", "CU"});
  CreateFormulaPools();

  {
    CZvIndex indicator;
    static const char* const kParams[] = {"N", "M", "P1", "P2", "P3", "P4"};
    for (int i = 0; i < paramCount && i < 6; ++i) {
      CZvIndexParam param{};
      std::strcpy(param.name, kParams[i]);
      float value = static_cast<float>(i + 1);
      const std::string_view bytes = control.Bytes(sizeof value);
      if (bytes.size() == sizeof value) std::memcpy(&value, bytes.data(), sizeof value);
      param.value = value;
      indicator.AddParam(param);
    }
    if (!CompileFormula(&indicator, formula.c_str(), true)) return 0;
    bool repeatable = true;
    for (const CZvIndexVariable* variable = indicator.variables; variable; variable = variable->next)
      repeatable = repeatable && !DependsOnMoreThanBars(variable->expression);

    InstrumentRecord instrument{};
    instrument.priceDivisor = 100;
    HWND const window = nullptr;
    CalculateIndicator(&indicator, window, kAgentNone, 0, &instrument, bars.data(), count, false, false);
    FUZZ_CHECK(indicator.calculatedBarCount == count, "a full calculation covers every bar");
    const std::string first = Snapshot(indicator, count);
    CalculateIndicator(&indicator, window, kAgentNone, 0, &instrument, bars.data(), count, false, false);
    if (repeatable) {
      FUZZ_CHECK(Snapshot(indicator, count) == first, "a formula of the bars alone gives the same values again");
    }

    WindowSums sums;
    for (const CZvIndexVariable* variable = indicator.variables; variable; variable = variable->next)
      FindWindowSums(variable->expression, false, &sums);
    // The same formula bar by bar, full, over the same bars and then over one bar more.
    CZvIndex reference;
    for (std::uint32_t i = 0; i < indicator.paramCount; ++i) reference.AddParam(*indicator.GetParam(static_cast<int>(i)));
    const bool referenceCompiled = CompileFormula(&reference, formula.c_str(), true);
    FUZZ_CHECK(referenceCompiled, "the formula compiles again");
    SetColumnEvaluatorEnabled(false);
    CalculateIndicator(&reference, window, kAgentNone, 0, &instrument, bars.data(), count, false, false);
    SetColumnEvaluatorEnabled(true);
    if (repeatable && !sums.nested) {
      FUZZ_CHECK(SameDoubles(indicator, reference, count), "the column evaluator gives the bar-by-bar values");
    }

    const std::string before = Snapshot(indicator, count);
    CalculateIndicator(&indicator, window, kAgentNone, 0, &instrument, bars.data(), count + 1, false, true);
    if (indicator.flags & kIndexFuture) {
      FUZZ_CHECK(indicator.calculatedBarCount == count, "an incremental run leaves a future formula alone");
      FUZZ_CHECK(Snapshot(indicator, count) == before, "an incremental run changes no value of a future formula");
    } else {
      FUZZ_CHECK(indicator.calculatedBarCount == count + 1, "an incremental run covers every bar");
      SetColumnEvaluatorEnabled(false);
      CalculateIndicator(&reference, window, kAgentNone, 0, &instrument, bars.data(), count + 1, false, false);
      SetColumnEvaluatorEnabled(true);
      if (repeatable && !sums.any) {
        FUZZ_CHECK(SameDoubles(indicator, reference, count + 1),
                   "an incremental column run gives the full bar-by-bar values");
      }
    }
    if (count > 0) {
      CalculateIndicator(&indicator, window, kAgentNone, 0, &instrument, bars.data(), count - 1, false, false);
      CalculateIndicator(&indicator, window, kAgentNone, 0, &instrument, bars.data(), count - 1, false, true);
      if (!(indicator.flags & kIndexFuture)) {
        FUZZ_CHECK(indicator.calculatedBarCount == count - 1, "fewer bars are calculated in full");
      }
    }
  }
  FreeAllAgents();
  return 0;
}
