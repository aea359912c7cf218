// Bar-by-bar evaluation of postfix code, operand values and cross-instrument values.
#include "formula/IndexEval.h"

#include "data/DataAgent.h"
#include "formula/ColumnEval.h"

#include <vector>

namespace {

std::uint32_t passCounter = 0;

// Expressions up to this many items reduce on a stack array; longer ones in the upper half of
// their item array, which the compiler sizes to twice the item count.
constexpr std::uint32_t kLocalStackDepth = 64;

double OperandValue(const IndexEvalContext& context, const CZvIndexExpression* expression,
                    const PostfixItem& item) {
  switch (item.kind) {
    case kItemConstant:
      return item.constant;
    case kItemParameter: {
      const CZvIndexParam* param = context.indicator ? context.indicator->GetParam(item.index) : nullptr;
      return param ? param->value : 0.0;
    }
    case kItemFunction: {
      const CZvIndexExpressionFunction* call = expression->GetFunction(item.index);
      return call ? call->Call(context) : 0.0;
    }
    case kItemVariable: {
      // Index -1 is the variable being calculated: its stored value from before this run.
      const CZvIndexVariable* variable = context.indicator ? context.indicator->GetVariable(item.index) : nullptr;
      return variable ? variable->GetValue(context.currentBar) : 0.0;
    }
    case kItemRefother:
      return EvalRefotherAtBar(context, expression->GetRefother(item.index));
    default:
      return 0.0;
  }
}

// A value stack in the upper half of an item array: slot i is the constant of item i.
struct ItemSlots {
  PostfixItem* base;
  double& operator[](std::uint32_t i) const { return base[i].constant; }
};

// Reduces the postfix code with a value stack of at least itemCount slots: the result is the
// value the last operator leaves. A list that does not end in an operator, or an operator short
// of operands, gives 0 (the compiler makes neither).
template <typename Stack>
double Reduce(const IndexEvalContext& context, const CZvIndexExpression* expression, Stack stack) {
  const std::uint32_t n = expression->itemCount;
  std::uint32_t depth = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    const PostfixItem& item = expression->items[i];
    if (item.kind == kItemOperator) {
      if (depth < 2) return 0.0;
      --depth;
      stack[depth - 1] = ApplyOperator(item.op, stack[depth - 1], stack[depth]);
    } else {
      const double value = OperandValue(context, expression, item);
      stack[depth++] = value;
    }
  }
  if (expression->items[n - 1].kind != kItemOperator) return 0.0;
  return stack[depth - 1];
}

}  // namespace

std::uint32_t TakePassNumber() { return passCounter++; }

double ApplyOperator(std::uint8_t op, double left, double right) {
  switch (op) {
    case kOpMultiply: return left * right;
    case kOpDivide: return right == 0.0 ? 0.0 : left / right;
    case kOpAdd: return left + right;
    case kOpSubtract: return left - right;
    case kOpLess: return left < right ? 1.0 : 0.0;
    case kOpGreater: return left > right ? 1.0 : 0.0;
    case kOpLessEqual: return left <= right ? 1.0 : 0.0;
    case kOpGreaterEqual: return left >= right ? 1.0 : 0.0;
    case kOpEqual: return left == right ? 1.0 : 0.0;
    case kOpNotEqual: return left != right ? 1.0 : 0.0;
    case kOpAnd: return IsTrueValue(left) && IsTrueValue(right) ? 1.0 : 0.0;
    case kOpOr: return IsTrueValue(left) || IsTrueValue(right) ? 1.0 : 0.0;
    default: return 0.0;
  }
}

double EvalExpressionAtBar(const IndexEvalContext& context, const CZvIndexExpression* expression) {
  if (!expression || !expression->items || expression->itemCount == 0) return 0.0;
  const std::uint32_t n = expression->itemCount;
  if (n == 1) {
    const PostfixItem& item = expression->items[0];
    return item.kind == kItemOperator ? 0.0 : OperandValue(context, expression, item);
  }
  if (n <= kLocalStackDepth) {
    double stack[kLocalStackDepth];
    return Reduce(context, expression, stack);
  }
  if (expression->Capacity() / 2 >= n) {
    // The upper half is this expression's scratch space; no evaluation re-enters the same
    // expression (arguments are other expressions), so its slots are free for the reduction.
    return Reduce(context, expression, ItemSlots{expression->items + n});
  }
  // An item array not made by the compiler (too small for scratch space).
  std::vector<double> stack(n);
  return Reduce(context, expression, stack.data());
}

void EvalExpressionOverRange(const ChartBar* bars, std::uint32_t priceDivisor, CZvIndex* indicator,
                             const CZvIndexExpression* expression, std::uint32_t first, std::uint32_t count,
                             double* out) {
  if (count == 0) return;
  // The whole range at once wherever the expression allows it; bar by bar otherwise (and then
  // nothing the column evaluator kept for its calls outlives this run).
  if (EvalColumnOverRange(bars, priceDivisor, indicator, expression, first, count, out)) return;
  DropCallSiteStates(expression);
  IndexEvalContext context{bars, first + count, first, priceDivisor, indicator, TakePassNumber()};
  for (std::uint32_t bar = first; bar < first + count; ++bar) {
    context.currentBar = bar;
    out[bar] = EvalExpressionAtBar(context, expression);
  }
}

int FindBarAtOrBefore(const ChartBar* bars, int count, PackedTime t) {
  if (!bars || count <= 0 || t < bars[0].time) return -1;
  if (bars[count - 1].time <= t) return count - 1;
  // bars[lo].time <= t < bars[hi].time throughout.
  int lo = 0;
  int hi = count - 1;
  while (hi - lo > 1) {
    const int mid = lo + (hi - lo) / 2;
    if (bars[mid].time <= t) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return lo;
}

double EvalRefotherAtBar(const IndexEvalContext& context, const CZvIndexRefother* reference) {
  if (!reference || reference->series < 0 || !reference->fieldEvaluator) return 0.0;
  if (!context.bars || context.currentBar >= context.barCount) return 0.0;
  ChartBar* records = nullptr;
  int count = 0;
  CDataAgent::GetRecords(reference->series, &records, &count);
  const int found = FindBarAtOrBefore(records, count, context.bars[context.currentBar].time);
  if (found < 0) return 0.0;
  const IndexEvalContext referenced{records, static_cast<std::uint32_t>(count), static_cast<std::uint32_t>(found),
                                    reference->priceDivisor, context.indicator, TakePassNumber()};
  return reference->fieldEvaluator(referenced, nullptr);
}
