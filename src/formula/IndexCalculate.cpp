// Calculation of whole indicators: binding of cross-instrument references to data series, the
// value arrays and masks sized in steps of 2048 bars, the per-variable and per-drawing-call
// runs, partial recalculation of the last bars, and the deferred out-of-memory message.
#include "core/GuardedAlloc.h"
#include "data/DataAgent.h"
#include "data/MarketData.h"
#include "formula/ColumnEval.h"
#include "formula/IndexEval.h"
#include "platform/windows/WinUser.h"

#include <algorithm>
#include <cstring>

namespace {

// Plain cross-instrument codes are looked up from this market upward.
constexpr int kFirstMarketOfPlainCodes = 2;

// ---- Tower records ---------------------------------------------------------------------------

// The record of the first bar of a tower line.
TowerRecord FirstTower(std::uint32_t open, std::uint32_t close) {
  TowerRecord r{};
  if (open < close) {
    r.state = 1;
    r.a = close;
    r.b = open;
  } else if (close < open) {
    r.state = 4;
    r.c = close;
    r.d = open;
  } else {
    r = TowerRecord{0, close, open, close, open};
  }
  return r;
}

// The record after p for a bar closing at close. Members a state does not name keep p's.
TowerRecord NextTower(const TowerRecord& p, std::uint32_t close) {
  TowerRecord r = p;
  const auto risingFrom = [&](std::uint32_t top, std::uint32_t bottom) {
    r.a = top;
    r.b = bottom;
  };
  const auto fallingFrom = [&](std::uint32_t bottom, std::uint32_t top) {
    r.c = bottom;
    r.d = top;
  };
  const auto turnDown = [&] {   // rising part p.b..p.a, falling part p.b down to close
    r.state = 3;
    risingFrom(p.a, p.b);
    fallingFrom(close, p.b);
  };
  const auto turnUp = [&] {     // falling part p.d..p.c, rising part p.d up to close
    r.state = 6;
    fallingFrom(p.d, p.c);
    risingFrom(close, p.d);
  };
  const auto fallOn = [&] {     // from the falling rules: lower, higher, or between
    if (close < p.c) {
      r.state = 4;
      fallingFrom(close, p.c);
    } else if (p.d < close) {
      turnUp();
    } else {
      r.state = 5;
      fallingFrom(p.c, close);
    }
  };
  switch (p.state) {
    case 0:
    case 1:
    case 2:
      if (p.a < close) {
        r.state = 1;
        risingFrom(close, p.a);
      } else if (close < p.b) {
        turnDown();
      } else {
        r.state = 2;
        risingFrom(p.a, close);
      }
      break;
    case 3:
      if (p.b < close) {
        turnUp();
      } else if (close < p.c) {
        r.state = 4;
        fallingFrom(close, p.c);
      } else {
        r.state = 5;
        fallingFrom(p.c, close);
      }
      break;
    case 4:
      fallOn();
      break;
    case 5:
      if (p.d < close) {
        turnUp();
      } else if (close < p.c) {
        r.state = 4;
        fallingFrom(close, p.c);
      } else {
        r.state = 5;
        fallingFrom(p.c, close);
      }
      break;
    case 6:
      if (close < p.b) {
        turnDown();
      } else if (p.a < close) {
        r.state = 1;
        risingFrom(close, p.a);
      } else {
        r.state = 2;
        risingFrom(p.a, close);
      }
      break;
    default:
      r = TowerRecord{0, close, close, close, close};
      break;
  }
  return r;
}

// ---- Value arrays -------------------------------------------------------------------------

std::uint32_t ElementSize(std::uint8_t style) {
  switch (style) {
    case kStyleKStick:
    case kStyleBarStick:
      return sizeof(ChartBar);
    case kStyleTowerStick:
      return sizeof(TowerRecord);
    case kStylePointFigure:
      return 16;
    default:
      return sizeof(double);
  }
}

// Makes `block` hold at least `needed` bytes. A smaller block is resized to `replacement`
// bytes keeping the old contents, the rest zero-filled (an incremental run reads the bars
// before its first one: own-variable reads, tower records, values of earlier variables); the
// heap grows a large block in place or by remapping its pages, so a long series is neither
// copied nor faulted in again. False when the allocator refuses; the old block then stays.
bool EnsureBlock(void*& block, std::uint64_t needed, std::uint64_t replacement) {
  if (block && GuardedSize(block) >= needed) return true;
  if (replacement > UINT32_MAX) return false;
  void* grown = GuardedReAlloc(block, static_cast<std::uint32_t>(replacement));
  if (!grown) return false;
  block = grown;
  return true;
}

template <typename T>
bool EnsureArray(T*& array, std::uint64_t needed, std::uint64_t replacement) {
  void* block = array;
  const bool ok = EnsureBlock(block, needed, replacement);
  array = static_cast<T*>(block);
  return ok;
}

bool HasMask(std::int32_t kind) {
  return kind == kDrawText || kind == kDrawIcon || kind == kDrawBmp || kind == kDrawStickLine;
}
int ValueArrayCount(std::int32_t kind) {
  if (kind == kDrawText || kind == kDrawIcon || kind == kDrawBmp) return 1;
  if (kind == kDrawStickLine || kind == kDrawKLine) return 4;
  return 0;
}

// Sizes every value array and mask of the indicator for barCount bars; false when one could
// not be had (the arrays obtained before it stay, they are only larger). Arrays that already
// held bars (`growing`: live bars appended) are replaced by ones with an eighth more room, still
// a multiple of 2048 bars, so that a long series is not copied again every 2048 appended bars.
bool EnsureValueArrays(CZvIndex* indicator, std::uint32_t barCount, bool growing) {
  const auto steps = [](std::uint64_t bars) {
    return (bars + kIndexValueGrowth - 1) / kIndexValueGrowth * kIndexValueGrowth;
  };
  const std::uint64_t exact = steps(barCount);
  const std::uint64_t roomy = growing ? steps(barCount + barCount / 8ull) : exact;
  // The room asked for an element size, within what one block can hold.
  const auto room = [&](std::uint64_t size) { return roomy * size <= UINT32_MAX ? roomy * size : exact * size; };
  bool ok = true;
  for (CZvIndexVariable* variable = indicator->variables; variable; variable = variable->next) {
    const std::uint32_t size = ElementSize(variable->style);
    ok = EnsureBlock(variable->values, barCount * std::uint64_t{size}, room(size)) && ok;
  }
  for (CZvIndexDraw* call = indicator->drawCalls; call; call = call->next) {
    if (call->kind == kDrawBkBmp || call->kind == kDrawGbk) continue;
    if (HasMask(call->kind)) ok = EnsureArray(call->mask, (barCount + 7ull) / 8, room(1) / 8) && ok;
    for (int k = 0; k < ValueArrayCount(call->kind); ++k)
      ok = EnsureArray(call->values[k], barCount * std::uint64_t{sizeof(double)}, room(sizeof(double))) && ok;
  }
  return ok;
}

// ---- The deferred out-of-memory message ---------------------------------------------------

// Depth of nested CalculateIndicator calls and the failure recorded during the outermost one.
int calculationDepth = 0;
bool failureRecorded = false;
HWND failureOwner = nullptr;
// A message waits to be shown (or is being shown): later failures add no second one.
bool messagePending = false;
UINT_PTR messageTimer = 0;

void ShowOutOfMemoryMessage(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  messageTimer = 0;
  // Shown from the message loop, outside every calculation: the box's own loop may run the
  // charts' timers, which then calculate afresh without meeting half-done caches.
  HWND owner = failureOwner;
  failureOwner = nullptr;
  if (owner && !IsWindow(owner)) owner = nullptr;
  MessageBoxA(owner, kIndexOutOfMemoryMessage, "错误", MB_OK | MB_ICONERROR);
  messagePending = false;
}

void PostOutOfMemoryMessage(HWND owner) {
  if (messagePending) return;
  messagePending = true;
  failureOwner = owner;
  messageTimer = SetTimer(nullptr, 0, 0, &ShowOutOfMemoryMessage);
  if (messageTimer == 0) messagePending = false;
}

}  // namespace

void RecordCalculationFailure() {
  if (calculationDepth > 0) {
    failureRecorded = true;
  } else {
    PostOutOfMemoryMessage(nullptr);
  }
}

namespace {

// ---- Calculation of one indicator ---------------------------------------------------------

void CalculateOne(CZvIndex* indicator, HWND window, int kind, std::uint32_t period,
                  const InstrumentRecord* instrument, const ChartBar* bars, std::uint32_t barCount,
                  bool incremental) {
  if (!incremental) {
    for (CZvIndexVariable* variable = indicator->variables; variable; variable = variable->next)
      BindSeries(variable, window, kind, period);
    for (CZvIndexDraw* call = indicator->drawCalls; call; call = call->next) BindSeries(call, window, kind, period);
  }
  indicator->instrument = instrument;
  const std::uint32_t previous = indicator->calculatedBarCount;
  std::uint32_t first = 0;
  // With fewer bars than before (a reload, a shorter series) the bars before the previous end
  // are not the ones calculated: calculate everything.
  if (incremental && previous >= 3 && barCount >= previous) first = previous - 2;
  indicator->calculatedBarCount = 0;
  if (!instrument || !bars || barCount == 0) return;
  if (!EnsureValueArrays(indicator, barCount, previous > 0)) {
    failureRecorded = true;
    failureOwner = window;
    return;
  }
  indicator->calculatedBarCount = barCount;
  const std::uint32_t count = barCount - first;
  const std::uint32_t divisor = instrument->priceDivisor;
  for (CZvIndexVariable* variable = indicator->variables; variable; variable = variable->next) {
    indicator->currentVariable = variable;
    variable->Calculate(indicator, bars, first, count, divisor);
    indicator->currentVariable = nullptr;
  }
  for (CZvIndexDraw* call = indicator->drawCalls; call; call = call->next)
    call->Calculate(indicator, bars, first, count, divisor);
}

}  // namespace

// ---- Binding ------------------------------------------------------------------------------

void BindSeries(CZvIndexRefother* reference, HWND window, int kind, std::uint32_t period) {
  if (!reference) return;
  const std::int32_t oldSeries = reference->series;
  HWND const oldWindow = reference->subscriber;
  reference->series = -1;
  if (reference->code[0] == '\0') {
    if (oldSeries >= 0) UnsubscribeAgent(oldSeries, oldWindow, kSubscribeWindow);
    reference->subscriber = nullptr;
    return;
  }
  reference->subscriber = window;
  char code[sizeof reference->code + 1] = {};
  std::memcpy(code, reference->code, sizeof reference->code);
  const InstrumentRecord* found = nullptr;
  if (reference->market == CZvIndexRefother::kAnyMarket) {
    // A code written without SH or SZ names no stock market: the two share codes ("000001" is
    // an index in one and a stock in the other), so only the markets from 2 upward are searched.
    // The market found is kept, so that a later binding finds the same instrument even when
    // another market has the code too.
    int market = kFirstMarketOfPlainCodes;
    found = FindInstrumentFromMarket(code, &market);
    if (found) reference->market = static_cast<std::uint8_t>(market);
  } else {
    found = FindInstrumentInMarket(code, reference->market);
  }
  if (found) {
    reference->instrument = STKPTR(reference->market, 0, found->index);
    reference->priceDivisor = found->priceDivisor;
    reference->series = SubscribeAgent(reference->instrument, kind, period, window, kSubscribeWindow);
  } else {
    reference->instrument = STKPTR();
  }
  // Only now: a rebinding to the same series never lets it go in between.
  if (oldSeries >= 0) UnsubscribeAgent(oldSeries, oldWindow, kSubscribeWindow);
}

void BindSeries(CZvIndexExpression* expression, HWND window, int kind, std::uint32_t period) {
  if (!expression) return;
  for (CZvIndexRefother* reference = expression->refothers; reference; reference = reference->next)
    BindSeries(reference, window, kind, period);
  for (CZvIndexExpressionFunction* call = expression->functions; call; call = call->next) {
    for (CZvIndexFunctionParam* argument = call->arguments; argument; argument = argument->next)
      BindSeries(argument, window, kind, period);
  }
}

void BindSeries(CZvIndexVariable* variable, HWND window, int kind, std::uint32_t period) {
  if (variable) BindSeries(variable->expression, window, kind, period);
}

void BindSeries(CZvIndexDraw* call, HWND window, int kind, std::uint32_t period) {
  if (!call) return;
  BindSeries(call->condition, window, kind, period);
  for (CZvIndexExpression* expression : call->expressions) BindSeries(expression, window, kind, period);
}

// ---- Variables and drawing calls ------------------------------------------------------------

void CZvIndexVariable::Calculate(CZvIndex* indicator, const ChartBar* bars, std::uint32_t first,
                                 std::uint32_t count, std::uint32_t priceDivisor) {
  if (count == 0 || !values || !bars) return;
  switch (style) {
    case kStyleKStick:
    case kStyleBarStick:
      std::memcpy(static_cast<ChartBar*>(values) + first, bars + first, count * sizeof(ChartBar));
      return;
    case kStyleTowerStick: {
      auto* towers = static_cast<TowerRecord*>(values);
      std::uint32_t bar = first;
      // A partial run continues from the stored record before its first bar, so that it gives
      // the records of a full run.
      if (bar == 0) {
        towers[0] = FirstTower(bars[0].open, bars[0].close);
        ++bar;
      }
      for (; bar < first + count; ++bar) towers[bar] = NextTower(towers[bar - 1], bars[bar].close);
      return;
    }
    case kStylePointFigure:
      return;
    default:
      EvalExpressionOverRange(bars, priceDivisor, indicator, expression, first, count, static_cast<double*>(values));
      return;
  }
}

namespace {

// One run of an expression that stores only at the bars whose mask bit is set. Every bar of
// the range is evaluated, so the functions' caches walk forward bar by bar; the values at the
// other bars are not kept.
void EvalMasked(const ChartBar* bars, std::uint32_t priceDivisor, CZvIndex* indicator,
                const CZvIndexExpression* expression, std::uint32_t first, std::uint32_t count,
                const std::uint8_t* mask, double* out) {
  IndexEvalContext context{bars, first + count, first, priceDivisor, indicator, TakePassNumber()};
  for (std::uint32_t bar = first; bar < first + count; ++bar) {
    context.currentBar = bar;
    const double value = EvalExpressionAtBar(context, expression);
    if (mask[bar >> 3] & (1u << (bar & 7))) out[bar] = value;
  }
}

}  // namespace

void CZvIndexDraw::Calculate(CZvIndex* indicator, const ChartBar* bars, std::uint32_t first, std::uint32_t count,
                             std::uint32_t priceDivisor) {
  if (count == 0 || !bars || kind == kDrawBkBmp || kind == kDrawGbk) return;
  if (kind == kDrawKLine) {
    for (int k = 0; k < 4; ++k) {
      if (values[k]) EvalExpressionOverRange(bars, priceDivisor, indicator, expressions[k], first, count, values[k]);
    }
    return;
  }
  if (!HasMask(kind) || !mask) return;
  {
    IndexEvalContext context{bars, first + count, first, priceDivisor, indicator, TakePassNumber()};
    for (std::uint32_t bar = first; bar < first + count; ++bar) {
      context.currentBar = bar;
      const auto bit = static_cast<std::uint8_t>(1u << (bar & 7));
      if (IsTrueValue(EvalExpressionAtBar(context, condition))) {
        mask[bar >> 3] |= bit;
      } else {
        mask[bar >> 3] &= static_cast<std::uint8_t>(~bit);
      }
    }
  }
  const int arrays = ValueArrayCount(kind);
  for (int k = 0; k < arrays; ++k) {
    if (values[k]) EvalMasked(bars, priceDivisor, indicator, expressions[k], first, count, mask, values[k]);
  }
}

// ---- Whole indicators -----------------------------------------------------------------------

void CalculateIndicator(CZvIndex* indicator, HWND window, int kind, std::uint32_t period,
                        const InstrumentRecord* instrument, const ChartBar* bars, std::uint32_t barCount,
                        bool withChain, bool incremental) {
  if (calculationDepth == 0) {
    failureRecorded = false;
  }
  // The bars stay as they are during the calculation: its runs share quote columns and repeated
  // calls, and a statement may compute a later one's recurrence on it ahead (ColumnEval.h).
  const ColumnCalculationScope columns;
  ++calculationDepth;
  for (CZvIndex* current = indicator; current; current = withChain ? current->next : nullptr) {
    // A formula with a future function changes its values at earlier bars when bars arrive: it
    // waits for the next full calculation.
    if (incremental && (current->flags & kIndexFuture)) continue;
    CalculateOne(current, window, kind, period, instrument, bars, barCount, incremental);
    // Without an instrument the chain is not visited.
    if (!instrument) break;
  }
  --calculationDepth;
  if (calculationDepth == 0 && failureRecorded) {
    failureRecorded = false;
    PostOutOfMemoryMessage(failureOwner);
  }
}
