// The column evaluator: postfix code reduced over whole columns (over a long range a block of
// bars at a time), function calls through their kernels or their bar-by-bar evaluators,
// scratch columns reused from run to run, and the per-call-site state that lets an incremental
// calculation compute only its bars.
#include "formula/ColumnEval.h"

#include "core/GuardedAlloc.h"
#include "formula/ColumnKernel.h"
#include "formula/FunctionEvaluators.h"
#include "formula/FunctionSupport.h"
#include "formula/IndexEval.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

void RegisterBuiltinColumnKernels();

namespace {

bool columnEvaluatorEnabled = true;

// ---- Kernel registry --------------------------------------------------------------------------

std::unordered_map<IndexEvaluator, ColumnKernelEntry>& KernelRegistry() {
  static std::unordered_map<IndexEvaluator, ColumnKernelEntry> registry;
  return registry;
}

void EnsureBuiltinKernels() {
  static const bool registered = [] {
    RegisterBuiltinColumnKernels();
    return true;
  }();
  (void)registered;
}

// ---- Scratch columns ----------------------------------------------------------------------------

// Columns indexed by bar, all of one capacity, kept from run to run. A run takes and gives back
// columns; the capacity grows (in steps of 64k bars) only when none is taken.
class ScratchColumns {
 public:
  ~ScratchColumns() { FreeAll(); }

  double* Take(std::uint32_t end) {
    if (end > capacity_) {
      if (taken_ != 0) return nullptr;
      FreeAll();
      capacity_ = (end + kStep - 1) / kStep * kStep;
    }
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      if (!inUse_[i]) {
        inUse_[i] = 1;
        ++taken_;
        return columns_[i];
      }
    }
    double* column = new (std::nothrow) double[capacity_];
    if (!column) return nullptr;
    columns_.push_back(column);
    inUse_.push_back(1);
    ++taken_;
    return column;
  }

  void Give(double* column) {
    if (!column) return;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      if (columns_[i] == column && inUse_[i]) {
        inUse_[i] = 0;
        --taken_;
        return;
      }
    }
  }

 private:
  static constexpr std::uint32_t kStep = 65536;

  void FreeAll() {
    for (double* column : columns_) delete[] column;
    columns_.clear();
    inUse_.clear();
    capacity_ = 0;
  }

  std::vector<double*> columns_;
  std::vector<char> inUse_;
  std::uint32_t capacity_ = 0;
  int taken_ = 0;
};

ScratchColumns& Scratch() {
  static ScratchColumns scratch;
  return scratch;
}

// Columns of calls without arguments (quote fields, the bar number) kept for one calculation,
// whose bars do not change while it lasts: every variable's run reads them from here.
struct SharedColumn {
  IndexEvaluator evaluator;
  const ChartBar* bars;
  std::uint32_t priceDivisor;
  std::uint32_t lo;
  std::uint32_t end;
  double* column;
};
int calculationScopes = 0;
// Counts outermost scopes: a call computed ahead of its own run in this calculation is marked
// with it, so that its run does not take it for stale.
std::uint32_t calculationSerial = 0;
std::vector<SharedColumn>& SharedColumns() {
  static std::vector<SharedColumn> columns;
  return columns;
}

// Calls computed during the calculation, by what they compute: a second call of the same
// function on the same arguments (BOLL's two STDP(C,20)) reads the first one's values.
struct SharedCall {
  const CZvIndexFunction* call;
  const CZvIndex* indicator;   // whose parameters the arguments read
  const ChartBar* bars;
  std::uint32_t priceDivisor;
  std::uint32_t end;
};
std::vector<SharedCall>& SharedCalls() {
  static std::vector<SharedCall> calls;
  return calls;
}

bool SameExpression(const CZvIndexExpression* a, const CZvIndexExpression* b);

// The same function on the same arguments, none of which reads a variable or another
// instrument (whose values may differ between the two calls' runs).
bool SameCall(const CZvIndexFunction* a, const CZvIndexFunction* b) {
  if (!a || !b || a->evaluator != b->evaluator) return false;
  const CZvIndexFunctionParam* x = a->arguments;
  const CZvIndexFunctionParam* y = b->arguments;
  for (; x && y; x = x->next, y = y->next) {
    if (!SameExpression(x, y)) return false;
  }
  return !x && !y;
}

bool SameExpression(const CZvIndexExpression* a, const CZvIndexExpression* b) {
  if (!a || !b || a->itemCount != b->itemCount) return false;
  for (std::uint32_t i = 0; i < a->itemCount; ++i) {
    const PostfixItem& p = a->items[i];
    const PostfixItem& q = b->items[i];
    if (p.kind != q.kind) return false;
    switch (p.kind) {
      case kItemOperator:
        if (p.op != q.op) return false;
        break;
      case kItemConstant:
        if (std::memcmp(&p.constant, &q.constant, sizeof p.constant) != 0) return false;
        break;
      case kItemParameter:
        if (p.index != q.index) return false;
        break;
      case kItemFunction:
        if (!SameCall(a->GetFunction(p.index), b->GetFunction(q.index))) return false;
        break;
      default:
        return false;
    }
  }
  return true;
}

// ---- Expression walks -------------------------------------------------------------------------

template <typename Visit>
void ForEachCall(const CZvIndexExpression* expression, const Visit& visit) {
  if (!expression) return;
  for (const CZvIndexExpressionFunction* call = expression->functions; call; call = call->next) {
    visit(*call);
    for (const CZvIndexFunctionParam* argument = call->arguments; argument; argument = argument->next)
      ForEachCall(argument, visit);
  }
}

bool ReadsOwnVariable(const CZvIndexExpression* expression) {
  if (!expression) return false;
  for (std::uint32_t i = 0; i < expression->itemCount; ++i) {
    const PostfixItem& item = expression->items[i];
    if (item.kind == kItemVariable && item.index == kOwnVariable) return true;
  }
  for (const CZvIndexExpressionFunction* call = expression->functions; call; call = call->next) {
    for (const CZvIndexFunctionParam* argument = call->arguments; argument; argument = argument->next) {
      if (ReadsOwnVariable(argument)) return true;
    }
  }
  return false;
}

// Bars from `first` on are recalculated: what every call site holds from there is void.
void TrimStates(const CZvIndexExpression* expression, std::uint32_t first) {
  ForEachCall(expression, [first](const CZvIndexFunction& call) {
    CallSiteState* state = call.columnState.get();
    if (!state) return;
    if (calculationScopes > 0 && state->calculation == calculationSerial) return;
    if (state->validEnd > first) state->validEnd = first;
    if (state->validFrom >= state->validEnd) state->validFrom = state->validEnd = 0;
  });
}

bool IsConstantExpression(const CZvIndexExpression* expression) {
  if (!expression) return true;
  for (std::uint32_t i = 0; i < expression->itemCount; ++i) {
    const std::uint8_t kind = expression->items[i].kind;
    if (kind != kItemConstant && kind != kItemParameter && kind != kItemOperator) return false;
  }
  return true;
}


// ---- Operators on columns ---------------------------------------------------------------------

template <typename Op>
void Apply(double* out, const double* l, double ls, const double* r, double rs, std::uint32_t lo,
           std::uint32_t end, Op op) {
  if (l && r) {
    for (std::uint32_t b = lo; b < end; ++b) out[b] = op(l[b], r[b]);
  } else if (l) {
    for (std::uint32_t b = lo; b < end; ++b) out[b] = op(l[b], rs);
  } else {
    for (std::uint32_t b = lo; b < end; ++b) out[b] = op(ls, r[b]);
  }
}

void ApplyColumns(std::uint8_t code, double* out, const double* l, double ls, const double* r, double rs,
                  std::uint32_t lo, std::uint32_t end) {
  switch (code) {
    case kOpMultiply: Apply(out, l, ls, r, rs, lo, end, [](double a, double b) { return a * b; }); return;
    case kOpDivide: Apply(out, l, ls, r, rs, lo, end, [](double a, double b) { return b == 0.0 ? 0.0 : a / b; }); return;
    case kOpAdd: Apply(out, l, ls, r, rs, lo, end, [](double a, double b) { return a + b; }); return;
    case kOpSubtract: Apply(out, l, ls, r, rs, lo, end, [](double a, double b) { return a - b; }); return;
    default:
      Apply(out, l, ls, r, rs, lo, end, [code](double a, double b) { return ApplyOperator(code, a, b); });
      return;
  }
}

}  // namespace

// ---- The run ------------------------------------------------------------------------------------

namespace {
struct FusedRecurrence;
struct PipelinedStatement;
}  // namespace

// One value on the reduction stack: a scalar (the same at every bar) or a column indexed by bar,
// owned (a scratch column to give back) or borrowed (a value array, a call site's values).
struct ColumnOperand {
  const double* column = nullptr;
  double scalar = 0.0;
  double* owned = nullptr;
};

// The reduction stack of one expression: on the C++ stack for the usual few items, so that a
// live update allocates nothing per statement.
class OperandStack {
 public:
  explicit OperandStack(std::uint32_t items) {
    if (items > kInline) {
      spill_.resize(items);
      data_ = spill_.data();
    }
  }
  OperandStack(const OperandStack&) = delete;
  OperandStack& operator=(const OperandStack&) = delete;
  void push_back(const ColumnOperand& operand) { data_[size_++] = operand; }
  void pop_back() { --size_; }
  ColumnOperand& back() { return data_[size_ - 1]; }
  std::size_t size() const { return size_; }
  const ColumnOperand* begin() const { return data_; }
  const ColumnOperand* end() const { return data_ + size_; }

 private:
  static constexpr std::uint32_t kInline = 32;
  ColumnOperand inline_[kInline];
  std::vector<ColumnOperand> spill_;
  ColumnOperand* data_ = inline_;
  std::size_t size_ = 0;
};

// Blocks of the elementwise reduction: bars per block, intermediate buffers, items of the code.
constexpr std::uint32_t kBlockBars = 512;
constexpr std::uint32_t kMostBlockTemps = 8;
constexpr std::uint32_t kMostBlockItems = 32;
constexpr std::uint32_t kLeastBlockedBars = 4 * kBlockBars;

class ColumnRun {
 public:
  ColumnRun(const ChartBar* bars, std::uint32_t priceDivisor, CZvIndex* indicator, std::uint32_t first,
            std::uint32_t end)
      : bars_(bars), priceDivisor_(priceDivisor), indicator_(indicator), first_(first), end_(end),
        pass_(TakePassNumber()) {}
  ~ColumnRun() {
    for (double* column : held_) Scratch().Give(column);
    for (const CachedColumn& cached : cached_) Scratch().Give(cached.column);
  }
  ColumnRun(const ColumnRun&) = delete;
  ColumnRun& operator=(const ColumnRun&) = delete;

  bool Failed() const { return failed_; }
  std::uint32_t End() const { return end_; }
  const ChartBar* Bars() const { return bars_; }
  std::uint32_t PriceDivisor() const { return priceDivisor_; }
  IndexEvalContext Context(std::uint32_t bar) const {
    return IndexEvalContext{bars_, end_, bar, priceDivisor_, indicator_, pass_};
  }

  // The expression over bars lo .. end - 1.
  // dest, when given, is where the root's values go (an operator or a call then writes there
  // directly): the value array of the variable being calculated.
  ColumnOperand Evaluate(const CZvIndexExpression* expression, std::uint32_t lo, double* dest = nullptr);
  // As a column (a scalar spread over the range); null on failure. Owned columns are kept in
  // `held` until the holder gives them back.
  const double* EvaluateColumn(const CZvIndexExpression* expression, std::uint32_t lo, std::vector<double*>& held,
                               double* dest = nullptr);

  // A statement that reads its own variable, bar by bar into out (its value array): the calls
  // that do not read it are computed as columns first, the rest at each bar as the bar-by-bar
  // evaluator would. False when a column could not be had.
  bool EvaluateReadingOwn(const CZvIndexExpression* expression, std::uint32_t lo, double* out);

  // A column for the price `evaluator` gives from bar lo on, registered as this run's (or
  // calculation's) column of it before it is filled; null when one is there already or none
  // could be had.
  double* ClaimPriceColumn(IndexEvaluator evaluator, std::uint32_t lo) {
    for (const CachedColumn& cached : cached_) {
      if (cached.evaluator == evaluator) return nullptr;
    }
    for (const SharedColumn& shared : SharedColumns()) {
      if (shared.evaluator == evaluator && shared.bars == bars_ && shared.priceDivisor == priceDivisor_ &&
          shared.end == end_)
        return nullptr;
    }
    double* column = Scratch().Take(end_);
    if (!column) return nullptr;
    if (calculationScopes > 0) {
      SharedColumns().push_back(SharedColumn{evaluator, bars_, priceDivisor_, lo, end_, column});
    } else {
      cached_.push_back(CachedColumn{evaluator, lo, column});
    }
    return column;
  }

  double* Take() {
    double* column = Scratch().Take(end_);
    if (!column) failed_ = true;
    return column;
  }
  void Give(double* column) { Scratch().Give(column); }

 private:
  friend class ColumnCall;

  ColumnOperand Leaf(const CZvIndexExpression* expression, const PostfixItem& item, std::uint32_t lo,
                     double* dest = nullptr);
  ColumnOperand Call(const CZvIndexFunction& call, std::uint32_t lo, double* dest = nullptr);
  void BarByBar(const CZvIndexFunction& call, std::uint32_t lo, double* out) const {
    IndexEvalContext context = Context(lo);
    for (std::uint32_t bar = lo; bar < end_; ++bar) {
      context.currentBar = bar;
      out[bar] = call.Call(context);
    }
  }
  // A call's state with room for the run's bars. With dest (the call is the whole expression)
  // its values are the variable's own value array, which holds them from run to run.
  CallSiteState* StateFor(const CZvIndexFunction& call, double* dest = nullptr);
  bool RunKernel(ColumnKernel kernel, ColumnCall& call);
  // Code of elementwise operators on operands reduced a block of bars at a time into dest (or
  // an owned column), without a column per intermediate value. False, having evaluated
  // nothing, when the code does not fit the block buffers; else *result is the value (zero on
  // failure, with failed_ set).
  bool EvaluateInBlocks(const CZvIndexExpression* expression, std::uint32_t lo, double* dest, ColumnOperand* result);
  // True when it also left the statement's values in dest (bars lo .. end - 1).
  bool FuseRecurrences(const CZvIndexExpression* expression, std::uint32_t lo, double* dest);
  // A later statement that is one recurrence of the statement being calculated, which the
  // fused loop then computes too (false when there is none, or it cannot join).
  bool PipelineFollower(const CZvIndexExpression* expression, FusedRecurrence* fused, int k, std::uint32_t start,
                        PipelinedStatement* statement, FusedRecurrence* follower);

  // Calls without arguments (the quote fields, the bar number) computed once per run.
  struct CachedColumn {
    IndexEvaluator evaluator;
    std::uint32_t lo;
    double* column;
  };

  const ChartBar* bars_;
  std::uint32_t priceDivisor_;
  CZvIndex* indicator_;
  std::uint32_t first_;
  std::uint32_t end_;
  std::uint32_t pass_;
  bool failed_ = false;
  std::vector<double*> held_;   // the columns a kernel asked for, given back when it returns
  std::vector<CachedColumn> cached_;
};

ColumnOperand ColumnRun::Leaf(const CZvIndexExpression* expression, const PostfixItem& item, std::uint32_t lo,
                              double* dest) {
  ColumnOperand operand;
  switch (item.kind) {
    case kItemConstant:
      operand.scalar = item.constant;
      return operand;
    case kItemParameter: {
      const CZvIndexParam* param = indicator_ ? indicator_->GetParam(item.index) : nullptr;
      operand.scalar = param ? param->value : 0.0;
      return operand;
    }
    case kItemFunction: {
      const CZvIndexExpressionFunction* call = expression->GetFunction(item.index);
      if (!call || !call->evaluator) return operand;
      return Call(*call, lo, dest);
    }
    case kItemVariable: {
      const CZvIndexVariable* variable = indicator_ ? indicator_->GetVariable(item.index) : nullptr;
      if (!variable || !variable->values || !HoldsDoubles(variable->style)) return operand;
      if (std::uint64_t{end_} * sizeof(double) <= GuardedSize(variable->values)) {
        operand.column = static_cast<const double*>(variable->values);
        return operand;
      }
      double* out = Take();
      if (!out) return operand;
      for (std::uint32_t bar = lo; bar < end_; ++bar) out[bar] = variable->GetValue(bar);
      operand.column = operand.owned = out;
      return operand;
    }
    case kItemRefother: {
      const CZvIndexRefother* reference = expression->GetRefother(item.index);
      double* out = Take();
      if (!out) return operand;
      IndexEvalContext context = Context(lo);
      for (std::uint32_t bar = lo; bar < end_; ++bar) {
        context.currentBar = bar;
        out[bar] = EvalRefotherAtBar(context, reference);
      }
      operand.column = operand.owned = out;
      return operand;
    }
    default:
      return operand;
  }
}

CallSiteState* ColumnRun::StateFor(const CZvIndexFunction& call, double* dest) {
  CallSiteState* state = call.columnState.get();
  if (!state) {
    state = new (std::nothrow) CallSiteState;
    if (!state) return nullptr;
    call.columnState.reset(state);
  }
  if (dest) {
    if (!state->borrowed) {
      delete[] state->values;
      state->validFrom = state->validEnd = 0;
      state->carryBar = kNoCarry;
      state->borrowed = true;
    }
    // The array may have moved (grown), keeping its contents.
    state->values = dest;
    state->capacity = end_;
    return state;
  }
  if (state->borrowed) {
    state->values = nullptr;
    state->capacity = state->validFrom = state->validEnd = 0;
    state->carryBar = kNoCarry;
    state->borrowed = false;
  }
  if (state->capacity < end_) {
    const std::uint64_t wanted = (std::uint64_t{end_} + end_ / 8 + kIndexValueGrowth - 1) / kIndexValueGrowth *
                                 kIndexValueGrowth;
    const auto capacity = static_cast<std::uint32_t>(std::min<std::uint64_t>(wanted, UINT32_MAX));
    double* grown = new (std::nothrow) double[capacity];
    if (!grown) return nullptr;
    const std::uint32_t kept = std::min(state->validEnd, state->capacity);
    if (state->values && kept) std::memcpy(grown, state->values, kept * sizeof(double));
    delete[] state->values;
    state->values = grown;
    state->capacity = capacity;
    state->validEnd = kept;
    if (state->validFrom >= kept) state->validFrom = state->validEnd = 0;
  }
  return state;
}

bool ColumnRun::RunKernel(ColumnKernel kernel, ColumnCall& call) {
  if (!kernel) return false;
  const std::size_t mark = held_.size();
  const bool ok = kernel(call);
  for (std::size_t i = mark; i < held_.size(); ++i) Give(held_[i]);
  held_.resize(mark);
  return ok && !failed_;
}

ColumnOperand ColumnRun::Call(const CZvIndexFunction& call, std::uint32_t lo, double* dest) {
  ColumnOperand operand;
  const ColumnKernelEntry entry = FindColumnKernel(call.evaluator);
  if (entry.kind == ColumnKernelKind::kElementwise) {
    const bool cacheable = !call.arguments && !dest;
    if (cacheable) {
      for (const CachedColumn& cached : cached_) {
        if (cached.evaluator == call.evaluator && cached.lo <= lo) {
          operand.column = cached.column;
          return operand;
        }
      }
      for (const SharedColumn& shared : SharedColumns()) {
        if (shared.evaluator == call.evaluator && shared.bars == bars_ && shared.priceDivisor == priceDivisor_ &&
            shared.end == end_ && shared.lo <= lo) {
          operand.column = shared.column;
          return operand;
        }
      }
    }
    double* out = dest ? dest : Take();
    if (!out) return operand;
    ColumnCall kernelCall(*this, call, nullptr, lo, end_, out);
    if (!RunKernel(entry.kernel, kernelCall)) {
      if (failed_) {
        if (out != dest) Give(out);
        return operand;
      }
      BarByBar(call, lo, out);
    }
    if (out == dest) {
      operand.column = out;
      return operand;
    }
    if (cacheable) {
      if (calculationScopes > 0) {
        SharedColumns().push_back(SharedColumn{call.evaluator, bars_, priceDivisor_, lo, end_, out});
      } else {
        cached_.push_back(CachedColumn{call.evaluator, lo, out});
      }
      operand.column = out;
      return operand;
    }
    operand.column = operand.owned = out;
    return operand;
  }
  if (calculationScopes > 0 && !dest) {
    for (const SharedCall& shared : SharedCalls()) {
      const CallSiteState* computed = shared.call->columnState.get();
      if (shared.call != &call && shared.indicator == indicator_ && shared.bars == bars_ &&
          shared.priceDivisor == priceDivisor_ &&
          shared.end == end_ && computed && computed->validFrom <= lo && computed->validEnd >= end_ &&
          SameCall(shared.call, &call)) {
        // This call's own state no longer follows the bars: it starts afresh if ever asked.
        if (CallSiteState* own = call.columnState.get()) {
          own->validFrom = own->validEnd = 0;
          own->carryBar = kNoCarry;
        }
        operand.column = computed->values;
        return operand;
      }
    }
  }
  CallSiteState* state = StateFor(call, dest);
  if (!state) {
    failed_ = true;
    return operand;
  }
  operand.column = state->values;
  if (calculationScopes > 0) SharedCalls().push_back(SharedCall{&call, indicator_, bars_, priceDivisor_, end_});
  // Computed once per run: a second request finds the bars it needs.
  if (state->validFrom <= lo && state->validEnd >= end_) return operand;
  if (entry.kernel) {
    // A kernel continues a valid prefix (with its carry when it kept one), else starts at 0.
    const std::uint32_t start = state->validFrom == 0 ? std::min(state->validEnd, end_) : 0;
    ColumnCall kernelCall(*this, call, state, start, end_, state->values);
    alignas(8) unsigned char carry[kCallSiteCarrySize];
    if (state->carryBar == start) {
      std::memcpy(carry, state->carry, sizeof carry);
      kernelCall.carryIn_ = carry;
    }
    state->carryBar = kNoCarry;
    const std::uint32_t keptFrom = state->validFrom;
    const std::uint32_t keptEnd = state->validEnd;
    state->validFrom = state->validEnd = 0;
    if (RunKernel(entry.kernel, kernelCall)) {
      state->validFrom = 0;
      state->validEnd = end_;
      return operand;
    }
    if (failed_) return operand;
    state->carryBar = kNoCarry;
    state->validFrom = keptFrom;
    state->validEnd = keptEnd;
  }
  // Bar by bar: any bar can be computed alone, so only the bars asked for that are missing.
  if (state->validFrom <= lo && lo <= state->validEnd) {
    BarByBar(call, state->validEnd, state->values);
  } else {
    BarByBar(call, lo, state->values);
    state->validFrom = lo;
  }
  state->validEnd = end_;
  return operand;
}

// Recurrences side by side. Each EMA, SMA or DMA steps as (X * a + b * Y) / c (for DMA c is 1,
// whose division changes nothing): a chain of a division per bar. Two or more of them in one
// expression (MACD's EMA(C,12)-EMA(C,26)) are stepped in one loop, so that their chains overlap.
// Only calls with constant parameters in range that start at the same bar take part; the others
// are left to their kernels, and so are long ranges (kSideBySideRecurrenceBars), where each
// kernel steps pieces of its own chain side by side, faster still.
namespace {
struct FusedRecurrence {
  CallSiteState* state;
  const double* x;
  double a, b, c, y;
};

template <int K>
void StepFused(FusedRecurrence* r, std::uint32_t from, std::uint32_t to) {
  double y[K];
  for (int i = 0; i < K; ++i) y[i] = r[i].y;
  for (std::uint32_t bar = from; bar < to; ++bar) {
    for (int i = 0; i < K; ++i) {
      y[i] = (r[i].x[bar] * r[i].a + r[i].b * y[i]) / r[i].c;
      r[i].state->values[bar] = y[i];
    }
  }
  for (int i = 0; i < K; ++i) r[i].y = y[i];
}

void StepFused(FusedRecurrence* r, int k, std::uint32_t from, std::uint32_t to) {
  switch (k) {
    case 2: StepFused<2>(r, from, to); return;
    case 3: StepFused<3>(r, from, to); return;
    default: StepFused<4>(r, from, to); return;
  }
}
}  // namespace

namespace {

// An EMA, SMA or DMA call with constant parameters in range, as (X * a + b * Y) / c.
bool ReadRecurrence(const CZvIndexFunction& call, const IndexEvalContext& context, FusedRecurrence* r) {
  const bool ema = call.evaluator == &EvalEma;
  const bool sma = call.evaluator == &EvalSma;
  const bool dma = call.evaluator == &EvalDma;
  if (!ema && !sma && !dma) return false;
  if (FindColumnKernel(call.evaluator).kind != ColumnKernelKind::kCallSite) return false;
  const CZvIndexFunctionParam* x = call.arguments;
  const CZvIndexFunctionParam* second = x ? x->next : nullptr;
  const CZvIndexFunctionParam* third = second ? second->next : nullptr;
  if (!x || !IsConstantExpression(second) || (sma && !IsConstantExpression(third))) return false;
  const double p = EvalExpressionAtBar(context, second);
  const double m = sma ? EvalExpressionAtBar(context, third) : 0.0;
  if (dma) {
    if (!(p > 0.0 && p <= 1.0)) return false;
    r->a = p;
    r->b = 1.0 - p;
    r->c = 1.0;
    return true;
  }
  if (!(p > 0.0) || TruncateToInt32(p) < 1) return false;
  const double period = TruncateToInt32(p);
  if (ema) {
    r->a = 2.0;
    r->b = period - 1.0;
    r->c = period + 1.0;
  } else {
    if (!(m > 0.0 && m <= period)) return false;
    r->a = m;
    r->b = period - m;
    r->c = period;
  }
  return true;
}

// A statement made only of fused recurrences, constants and parameters (MACD's DIF), reduced at
// one bar from the recurrences' values: slot[i] is the recurrence of item i (or -1).
constexpr std::uint32_t kMostPipelinedItems = 16;
struct PipelinedStatement {
  const PostfixItem* items = nullptr;
  std::uint32_t count = 0;
  int slot[kMostPipelinedItems] = {};
  double constant[kMostPipelinedItems] = {};
};

double ReduceAt(const PipelinedStatement& statement, const double* y) {
  double stack[kMostPipelinedItems];
  std::uint32_t depth = 0;
  for (std::uint32_t i = 0; i < statement.count; ++i) {
    const PostfixItem& item = statement.items[i];
    if (item.kind == kItemOperator) {
      --depth;
      stack[depth - 1] = ApplyOperator(item.op, stack[depth - 1], stack[depth]);
    } else {
      stack[depth++] = statement.slot[i] >= 0 ? y[statement.slot[i]] : statement.constant[i];
    }
  }
  return stack[depth - 1];
}

// The recurrences, the statement made of them and the recurrence of a later statement that
// reads this one (MACD's DEA: EMA(DIF,9)), all in one loop. Value gives the statement at a bar.
template <int K, typename Value>
void StepPipelined(FusedRecurrence* r, FusedRecurrence& follower, double* statementOut, std::uint32_t from,
                   std::uint32_t to, const Value& value) {
  double y[K];
  for (int i = 0; i < K; ++i) y[i] = r[i].y;
  double f = follower.y;
  for (std::uint32_t bar = from; bar < to; ++bar) {
    for (int i = 0; i < K; ++i) {
      y[i] = (r[i].x[bar] * r[i].a + r[i].b * y[i]) / r[i].c;
      r[i].state->values[bar] = y[i];
    }
    const double v = value(y);
    statementOut[bar] = v;
    f = (v * follower.a + follower.b * f) / follower.c;
    follower.state->values[bar] = f;
  }
  for (int i = 0; i < K; ++i) r[i].y = y[i];
  follower.y = f;
}

template <int K>
void StepPipelined(FusedRecurrence* r, const PipelinedStatement& statement, FusedRecurrence& follower,
                   double* statementOut, std::uint32_t from, std::uint32_t to) {
  // The usual shape, one recurrence against another (MACD's DIF), without the reduction loop.
  if (statement.count == 3 && statement.slot[0] >= 0 && statement.slot[1] >= 0 &&
      statement.items[2].kind == kItemOperator) {
    const int a = statement.slot[0];
    const int b = statement.slot[1];
    switch (statement.items[2].op) {
      case kOpSubtract:
        StepPipelined<K>(r, follower, statementOut, from, to, [a, b](const double* y) { return y[a] - y[b]; });
        return;
      case kOpAdd:
        StepPipelined<K>(r, follower, statementOut, from, to, [a, b](const double* y) { return y[a] + y[b]; });
        return;
      default:
        break;
    }
  }
  StepPipelined<K>(r, follower, statementOut, from, to,
                   [&statement](const double* y) { return ReduceAt(statement, y); });
}

void StepPipelined(FusedRecurrence* r, int k, const PipelinedStatement& statement, FusedRecurrence& follower,
                   double* statementOut, std::uint32_t from, std::uint32_t to) {
  switch (k) {
    case 2: StepPipelined<2>(r, statement, follower, statementOut, from, to); return;
    case 3: StepPipelined<3>(r, statement, follower, statementOut, from, to); return;
    default: StepPipelined<4>(r, statement, follower, statementOut, from, to); return;
  }
}

}  // namespace

namespace {
// Where a recurrence resumes: its valid prefix when it kept a carry there, else bar 0.
std::uint32_t ResumeStart(const CallSiteState& state, std::uint32_t end) {
  std::uint32_t s = state.validFrom == 0 ? std::min(state.validEnd, end) : 0;
  if (s > 0 && state.carryBar != s) s = 0;
  return s;
}
}  // namespace

bool ColumnRun::PipelineFollower(const CZvIndexExpression* expression, FusedRecurrence* fused, int k,
                                 std::uint32_t start, PipelinedStatement* statement, FusedRecurrence* follower) {
  CZvIndexVariable* current = indicator_ ? indicator_->currentVariable : nullptr;
  if (calculationScopes == 0 || !current || current->expression != expression || !HoldsDoubles(current->style))
    return false;
  const std::uint32_t n = expression->itemCount;
  if (n > kMostPipelinedItems) return false;
  // Every function of the statement is one of the fused recurrences; the code reduces.
  int depth = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    const PostfixItem& item = expression->items[i];
    statement->slot[i] = -1;
    switch (item.kind) {
      case kItemOperator:
        if (depth < 2) return false;
        --depth;
        continue;
      case kItemConstant:
        statement->constant[i] = item.constant;
        break;
      case kItemParameter: {
        const CZvIndexParam* param = indicator_->GetParam(item.index);
        statement->constant[i] = param ? param->value : 0.0;
        break;
      }
      case kItemFunction: {
        const CZvIndexExpressionFunction* call = expression->GetFunction(item.index);
        const CallSiteState* state = call ? call->columnState.get() : nullptr;
        for (int j = 0; j < k && state; ++j) {
          if (fused[j].state == state) statement->slot[i] = j;
        }
        if (statement->slot[i] < 0) return false;
        break;
      }
      default:
        return false;
    }
    ++depth;
  }
  if (depth != 1) return false;
  statement->items = expression->items;
  statement->count = n;
  // The first later statement that is one recurrence of this one.
  int index = 0;
  for (CZvIndexVariable* v = indicator_->variables; v && v != current; v = v->next) ++index;
  for (CZvIndexVariable* v = current->next; v; v = v->next) {
    const CZvIndexExpression* e = v->expression;
    if (!e || e->itemCount != 1 || e->items[0].kind != kItemFunction || !HoldsDoubles(v->style) || !v->values ||
        std::uint64_t{end_} * sizeof(double) > GuardedSize(v->values))
      continue;
    const CZvIndexExpressionFunction* call = e->GetFunction(e->items[0].index);
    if (!call || !ReadRecurrence(*call, Context(0), follower)) continue;
    const CZvIndexFunctionParam* x = call->arguments;
    if (x->itemCount != 1 || x->items[0].kind != kItemVariable || x->items[0].index != index) continue;
    CallSiteState* state = StateFor(*call, static_cast<double*>(v->values));
    if (!state) return false;
    // What its own run would do first: bars from the run's first one on are recalculated.
    if (state->calculation != calculationSerial) {
      if (state->validEnd > first_) state->validEnd = first_;
      if (state->validFrom >= state->validEnd) state->validFrom = state->validEnd = 0;
    }
    if (ResumeStart(*state, end_) != start) return false;
    follower->state = state;
    return true;
  }
  return false;
}

bool ColumnRun::FuseRecurrences(const CZvIndexExpression* expression, std::uint32_t lo, double* dest) {
  constexpr int kMost = 4;
  FusedRecurrence fused[kMost];
  int k = 0;
  std::uint32_t start = 0;
  for (const CZvIndexExpressionFunction* call = expression->functions; call && k < kMost; call = call->next) {
    FusedRecurrence r{};
    if (!ReadRecurrence(*call, Context(0), &r)) continue;
    CallSiteState* state = StateFor(*call);
    if (!state || (state->validFrom == 0 && state->validEnd >= end_)) continue;
    const std::uint32_t s = ResumeStart(*state, end_);
    if (s >= end_) continue;
    if (k > 0 && s != start) continue;
    start = s;
    r.state = state;
    fused[k++] = r;   // its X is evaluated below, once the group is known
  }
  if (k < 2 || end_ - start >= kSideBySideRecurrenceBars) return false;
  std::vector<const CZvIndexFunctionParam*> arguments;
  for (const CZvIndexExpressionFunction* call = expression->functions; call; call = call->next) {
    for (int i = 0; i < k; ++i) {
      if (call->columnState.get() == fused[i].state) arguments.push_back(call->arguments);
    }
  }
  for (int i = 0; i < k; ++i) {
    fused[i].x = EvaluateColumn(arguments[static_cast<std::size_t>(i)], start, held_);
    if (!fused[i].x) return false;   // failed: the run falls back as a whole
  }
  PipelinedStatement statement;
  FusedRecurrence follower{};
  // The statement's own values go straight to its value array (dest) from the first bar on.
  const bool pipelined = dest && start <= lo && indicator_ && indicator_->currentVariable &&
                         dest == indicator_->currentVariable->values &&
                         PipelineFollower(expression, fused, k, start, &statement, &follower);
  const std::uint32_t resume = end_ >= 3 ? end_ - 2 : kNoCarry;
  std::uint32_t bar = start;
  for (int i = 0; i < k; ++i) {
    CallSiteState& state = *fused[i].state;
    if (start == 0) {
      fused[i].y = fused[i].x[0];
      state.values[0] = fused[i].y;
    } else {
      std::memcpy(&fused[i].y, state.carry, sizeof(double));
    }
    state.carryBar = kNoCarry;
  }
  if (pipelined) {
    if (start == 0) {
      double y[kMost];
      for (int i = 0; i < k; ++i) y[i] = fused[i].y;
      follower.y = ReduceAt(statement, y);
      follower.state->values[0] = follower.y;
      dest[0] = follower.y;
    } else {
      std::memcpy(&follower.y, follower.state->carry, sizeof(double));
    }
    follower.state->carryBar = kNoCarry;
  }
  if (start == 0) bar = 1;
  const std::uint32_t split = resume != kNoCarry && resume >= bar && resume < end_ ? resume : end_;
  const auto step = [&](std::uint32_t from, std::uint32_t to) {
    if (pipelined) {
      StepPipelined(fused, k, statement, follower, dest, from, to);
    } else {
      StepFused(fused, k, from, to);
    }
  };
  step(bar, split);
  if (split < end_) {
    for (int i = 0; i < k; ++i) {
      std::memcpy(fused[i].state->carry, &fused[i].y, sizeof(double));
      fused[i].state->carryBar = split;
    }
    if (pipelined) {
      std::memcpy(follower.state->carry, &follower.y, sizeof(double));
      follower.state->carryBar = split;
    }
    step(split, end_);
  }
  for (int i = 0; i < k; ++i) {
    fused[i].state->validFrom = 0;
    fused[i].state->validEnd = end_;
  }
  if (pipelined) {
    follower.state->validFrom = 0;
    follower.state->validEnd = end_;
    follower.state->calculation = calculationSerial;
  }
  return pipelined;
}

ColumnOperand ColumnRun::Evaluate(const CZvIndexExpression* expression, std::uint32_t lo, double* dest) {
  ColumnOperand zero;
  if (!expression || !expression->items || expression->itemCount == 0) return zero;
  const std::uint32_t n = expression->itemCount;
  if (n == 1) {
    const PostfixItem& item = expression->items[0];
    return item.kind == kItemOperator ? zero : Leaf(expression, item, lo, dest);
  }
  if (expression->items[n - 1].kind != kItemOperator) return zero;
  if (expression->functions && expression->functions->next && FuseRecurrences(expression, lo, dest)) {
    ColumnOperand done;
    done.column = dest;
    return done;
  }
  if (ColumnOperand blocked; EvaluateInBlocks(expression, lo, dest, &blocked)) return blocked;
  OperandStack stack(n);
  const auto release = [this, &stack] {
    for (const ColumnOperand& operand : stack) Give(operand.owned);
  };
  for (std::uint32_t i = 0; i < n; ++i) {
    const PostfixItem& item = expression->items[i];
    if (item.kind != kItemOperator) {
      stack.push_back(Leaf(expression, item, lo));
      if (failed_) {
        release();
        return zero;
      }
      continue;
    }
    if (stack.size() < 2) {
      release();
      return zero;
    }
    ColumnOperand right = stack.back();
    stack.pop_back();
    ColumnOperand& left = stack.back();
    if (!left.column && !right.column) {
      left.scalar = ApplyOperator(item.op, left.scalar, right.scalar);
      continue;
    }
    double* out = i + 1 == n && dest ? dest : (left.owned ? left.owned : right.owned);
    if (!out) out = Take();
    if (!out) {
      Give(right.owned);
      release();
      return zero;
    }
    ApplyColumns(item.op, out, left.column, left.scalar, right.column, right.scalar, lo, end_);
    if (right.owned && right.owned != out) Give(right.owned);
    if (left.owned && left.owned != out) Give(left.owned);
    left.column = out;
    left.owned = out == dest ? nullptr : out;
  }
  ColumnOperand result = stack.back();
  stack.pop_back();
  release();
  return result;
}

bool ColumnRun::EvaluateInBlocks(const CZvIndexExpression* expression, std::uint32_t lo, double* dest,
                                 ColumnOperand* result) {
  // Only well-formed code within the block buffers: every operator finds two operands, one
  // value remains.
  const std::uint32_t n = expression->itemCount;
  // A few bars (a live update) take the column-at-a-time reduction, which sets nothing up.
  if (n > kMostBlockItems || end_ - std::min(lo, end_) < kLeastBlockedBars) return false;
  std::uint32_t depth = 0;
  std::uint32_t deepest = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    if (expression->items[i].kind != kItemOperator) {
      deepest = std::max(deepest, ++depth);
    } else if (depth < 2) {
      return false;
    } else {
      --depth;
    }
  }
  if (depth != 1 || deepest > kMostBlockTemps) return false;
  // The operands: calls, variables and references as columns, constants and parameters as
  // scalars.
  ColumnOperand leaves[kMostBlockItems];
  bool anyColumn = false;
  const auto release = [&] {
    for (std::uint32_t i = 0; i < n; ++i) Give(leaves[i].owned);
  };
  for (std::uint32_t i = 0; i < n; ++i) {
    const PostfixItem& item = expression->items[i];
    if (item.kind == kItemOperator) continue;
    leaves[i] = Leaf(expression, item, lo);
    if (failed_) {
      release();
      *result = ColumnOperand{};
      return true;
    }
    anyColumn = anyColumn || leaves[i].column;
  }
  if (!anyColumn) {
    double stack[kMostBlockItems];
    std::uint32_t top = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
      const PostfixItem& item = expression->items[i];
      if (item.kind != kItemOperator) {
        stack[top++] = leaves[i].scalar;
      } else {
        --top;
        stack[top - 1] = ApplyOperator(item.op, stack[top - 1], stack[top]);
      }
    }
    *result = ColumnOperand{};
    result->scalar = stack[0];
    return true;
  }
  double* out = dest ? dest : Take();
  if (!out) {
    release();
    *result = ColumnOperand{};
    return true;
  }
  // One block of bars at a time through the whole code, its intermediate values in buffers
  // that stay in the cache; each bar sees the operations of the column-at-a-time reduction.
  struct Slot {
    const double* column;   // at the block's first bar, or null for a scalar
    double scalar;
    int temp;               // the buffer it is, or -1
  };
  alignas(64) double temps[kMostBlockTemps][kBlockBars];
  for (std::uint32_t from = lo; from < end_; from += kBlockBars) {
    const std::uint32_t count = std::min(kBlockBars, end_ - from);
    Slot stack[kMostBlockItems];
    int freeTemps[kMostBlockTemps];
    int freeCount = 0;
    for (int t = static_cast<int>(kMostBlockTemps) - 1; t >= 0; --t) freeTemps[freeCount++] = t;
    std::uint32_t top = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
      const PostfixItem& item = expression->items[i];
      if (item.kind != kItemOperator) {
        const ColumnOperand& leaf = leaves[i];
        stack[top++] = Slot{leaf.column ? leaf.column + from : nullptr, leaf.scalar, -1};
        continue;
      }
      const Slot right = stack[--top];
      Slot& left = stack[top - 1];
      if (!left.column && !right.column) {
        left.scalar = ApplyOperator(item.op, left.scalar, right.scalar);
        continue;
      }
      int temp = left.temp >= 0 ? left.temp : right.temp;
      if (temp < 0) temp = freeTemps[--freeCount];
      double* target = i + 1 == n ? out + from : temps[temp];
      ApplyColumns(item.op, target, left.column, left.scalar, right.column, right.scalar, 0, count);
      if (right.temp >= 0 && right.temp != temp) freeTemps[freeCount++] = right.temp;
      if (left.temp >= 0 && left.temp != temp) freeTemps[freeCount++] = left.temp;
      left = Slot{target, 0.0, temp};
    }
  }
  release();
  *result = ColumnOperand{};
  result->column = out;
  result->owned = out == dest ? nullptr : out;
  return true;
}

bool ColumnRun::EvaluateReadingOwn(const CZvIndexExpression* expression, std::uint32_t lo, double* out) {
  if (!expression || !expression->items || expression->itemCount == 0) {
    std::fill(out + lo, out + end_, 0.0);
    return true;
  }
  std::vector<const double*> columns;
  for (const CZvIndexExpressionFunction* call = expression->functions; call; call = call->next) {
    bool own = false;
    for (const CZvIndexFunctionParam* argument = call->arguments; argument && !own; argument = argument->next)
      own = ReadsOwnVariable(argument);
    const double* column = nullptr;
    if (!own && call->evaluator) {
      const ColumnOperand operand = Call(*call, lo);
      if (failed_) return false;
      if (operand.owned) held_.push_back(operand.owned);
      column = operand.column;
    }
    columns.push_back(column);
  }
  const std::uint32_t n = expression->itemCount;
  std::vector<double> stack(n);
  IndexEvalContext context = Context(lo);
  for (std::uint32_t bar = lo; bar < end_; ++bar) {
    context.currentBar = bar;
    const auto operandAt = [&](const PostfixItem& item) -> double {
      switch (item.kind) {
        case kItemConstant:
          return item.constant;
        case kItemParameter: {
          const CZvIndexParam* param = indicator_ ? indicator_->GetParam(item.index) : nullptr;
          return param ? param->value : 0.0;
        }
        case kItemFunction: {
          if (item.index >= 0 && static_cast<std::size_t>(item.index) < columns.size() && columns[item.index])
            return columns[item.index][bar];
          const CZvIndexExpressionFunction* call = expression->GetFunction(item.index);
          return call ? call->Call(context) : 0.0;
        }
        case kItemVariable: {
          // Index -1: this run's values at earlier bars, the stored one at this bar.
          const CZvIndexVariable* variable = indicator_ ? indicator_->GetVariable(item.index) : nullptr;
          return variable ? variable->GetValue(bar) : 0.0;
        }
        case kItemRefother:
          return EvalRefotherAtBar(context, expression->GetRefother(item.index));
        default:
          return 0.0;
      }
    };
    double value = 0.0;
    if (n == 1) {
      value = expression->items[0].kind == kItemOperator ? 0.0 : operandAt(expression->items[0]);
    } else if (expression->items[n - 1].kind == kItemOperator) {
      std::uint32_t depth = 0;
      bool broken = false;
      for (std::uint32_t i = 0; i < n && !broken; ++i) {
        const PostfixItem& item = expression->items[i];
        if (item.kind != kItemOperator) {
          stack[depth++] = operandAt(item);
        } else if (depth < 2) {
          broken = true;
        } else {
          --depth;
          stack[depth - 1] = ApplyOperator(item.op, stack[depth - 1], stack[depth]);
        }
      }
      value = broken ? 0.0 : stack[depth - 1];
    }
    out[bar] = value;
  }
  return true;
}

const double* ColumnRun::EvaluateColumn(const CZvIndexExpression* expression, std::uint32_t lo,
                                        std::vector<double*>& held, double* dest) {
  lo = std::min(lo, end_);
  ColumnOperand operand = Evaluate(expression, lo, dest);
  if (failed_) return nullptr;
  if (operand.owned) held.push_back(operand.owned);
  if (operand.column) return operand.column;
  double* out = Take();
  if (!out) return nullptr;
  held.push_back(out);
  std::fill(out + lo, out + end_, operand.scalar);
  return out;
}

// ---- ColumnCall ---------------------------------------------------------------------------------

const ChartBar* ColumnCall::Bars() const { return run_.Bars(); }
std::uint32_t ColumnCall::PriceDivisor() const { return run_.PriceDivisor(); }
IndexEvalContext ColumnCall::Context() const { return run_.Context(start_); }

int ColumnCall::ArgumentCount() const {
  int count = 0;
  for (const CZvIndexFunctionParam* argument = call_.arguments; argument; argument = argument->next) ++count;
  return count;
}

namespace {
const CZvIndexFunctionParam* ArgumentAt(const CZvIndexFunction& call, int k) {
  const CZvIndexFunctionParam* argument = call.arguments;
  for (; argument && k > 0; --k) argument = argument->next;
  return k == 0 ? argument : nullptr;
}
}  // namespace

const double* ColumnCall::Argument(int k, std::uint32_t from) {
  return run_.EvaluateColumn(ArgumentAt(call_, k), from, run_.held_);
}

double* ColumnCall::PriceArgumentToFill(int k, std::uint32_t from) {
  const CZvIndexFunctionParam* argument = ArgumentAt(call_, k);
  if (!argument || argument->itemCount != 1 || argument->items[0].kind != kItemFunction || !run_.Bars())
    return nullptr;
  const CZvIndexExpressionFunction* price = argument->GetFunction(argument->items[0].index);
  if (!price || price->arguments || !PriceFieldOf(price->evaluator, &fillOffset_)) return nullptr;
  return run_.ClaimPriceColumn(price->evaluator, std::min(from, end_));
}

void ColumnCall::FillPrices(double* column, std::uint32_t from, std::uint32_t to) const {
  FillPriceColumn(run_.Bars(), fillOffset_, run_.PriceDivisor(), from, std::min(to, end_), column);
}

bool ColumnCall::ConstantArgument(int k, double* value) const {
  const CZvIndexFunctionParam* argument = ArgumentAt(call_, k);
  if (!IsConstantExpression(argument)) return false;
  *value = EvalExpressionAtBar(run_.Context(start_), argument);
  return true;
}

const void* ColumnCall::Carry() const { return carryIn_; }

std::uint32_t ColumnCall::ResumeBar() const {
  if (!state_ || end_ < 3) return kNoCarry;
  return end_ - 2;
}

void ColumnCall::SaveCarry(const void* data, std::size_t size) {
  const std::uint32_t bar = ResumeBar();
  if (bar == kNoCarry || size > kCallSiteCarrySize) return;
  std::memcpy(state_->carry, data, size);
  state_->carryBar = bar;
}

// ---- Registry and entry points ------------------------------------------------------------------

bool RegisterColumnKernel(IndexEvaluator evaluator, ColumnKernel kernel, ColumnKernelKind kind) {
  if (evaluator) KernelRegistry()[evaluator] = ColumnKernelEntry{kernel, kind};
  return true;
}

ColumnKernelEntry FindColumnKernel(IndexEvaluator evaluator) {
  EnsureBuiltinKernels();
  const auto& registry = KernelRegistry();
  const auto found = registry.find(evaluator);
  return found == registry.end() ? ColumnKernelEntry{} : found->second;
}

void CallSiteStateDeleter::operator()(CallSiteState* state) const noexcept {
  if (!state) return;
  if (!state->borrowed) delete[] state->values;
  delete state;
}

bool IsColumnSafe(const CZvIndexExpression* expression) { return !ReadsOwnVariable(expression); }

void DropCallSiteStates(const CZvIndexExpression* expression) {
  ForEachCall(expression, [](const CZvIndexFunction& call) { call.columnState.reset(); });
}

ColumnCalculationScope::ColumnCalculationScope() {
  if (calculationScopes++ == 0) ++calculationSerial;
}

ColumnCalculationScope::~ColumnCalculationScope() {
  if (--calculationScopes > 0) return;
  for (const SharedColumn& shared : SharedColumns()) Scratch().Give(shared.column);
  SharedColumns().clear();
  SharedCalls().clear();
}

void SetColumnEvaluatorEnabled(bool enabled) { columnEvaluatorEnabled = enabled; }
bool ColumnEvaluatorEnabled() { return columnEvaluatorEnabled; }

bool EvalColumnOverRange(const ChartBar* bars, std::uint32_t priceDivisor, CZvIndex* indicator,
                         const CZvIndexExpression* expression, std::uint32_t first, std::uint32_t count,
                         double* out) {
  if (!columnEvaluatorEnabled || count == 0) return false;
  const std::uint32_t end = first + count;
  if (end < first) return false;
  TrimStates(expression, first);
  bool ok;
  {
    ColumnRun run(bars, priceDivisor, indicator, first, end);
    if (!IsColumnSafe(expression)) {
      ok = run.EvaluateReadingOwn(expression, first, out) && !run.Failed();
    } else {
      std::vector<double*> held;
      const double* column = run.EvaluateColumn(expression, first, held, out);
      ok = column && !run.Failed();
      if (ok && column != out) std::memcpy(out + first, column + first, count * sizeof(double));
      for (double* owned : held) run.Give(owned);
    }
  }
  if (!ok) DropCallSiteStates(expression);
  return ok;
}
