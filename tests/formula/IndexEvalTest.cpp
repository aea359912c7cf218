// Bar-by-bar evaluation: the operators and their bindings (division by zero, NaN truth), every
// kind of operand, long and malformed postfix code, the run counter, and the search for the
// bar at or before a time.
#include "IndexEvalTestUtil.h"

#include "core/GuardedAlloc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace indexevaltest {

using evaltest::Compile;
using evaltest::MakeBars;
using evaltest::Near;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The value of the first statement's expression at one bar.
double ValueAt(CZvIndex& indicator, const std::vector<ChartBar>& bars, std::uint32_t bar) {
  const IndexEvalContext context{bars.data(), static_cast<std::uint32_t>(bars.size()), bar, 100, &indicator,
                                 TakePassNumber()};
  return EvalExpressionAtBar(context, indicator.GetVariable(0)->expression);
}

struct OperatorCase {
  const char* expression;
  double expected;
};

TEST(IndexEval, OperatorsAndTheirBindings) {
  const OperatorCase cases[] = {
      {"1/0", 0},          {"0/0", 0},          {"7/2", 3.5},        {"8/4/2", 1},
      {"2-3*4", -10},      {"(2-3)*4", -4},     {"10-4-3", 3},       {"2+3*4-1", 13},
      {"2>1", 1},          {"1>2", 0},          {"2<=2", 1},         {"3>=4", 0},
      {"1<2", 1},          {"1<>2", 1},         {"1<>1", 0},         {"1=3>2", 1},
      {"1=1 AND 0", 0},    {"1=1 AND 2", 1},    {"-1 AND 1", 1},     {"0 AND 1/0", 0},
      {"0 OR 0", 0},       {"0 OR -3", 1},      {"1 OR 0", 1},       {"2 OR 1 AND 0", 1},
      // NaN is false wherever truth is asked; comparisons with it do not hold, except <>.
      {"PNAN AND 1", 0},   {"1 AND PNAN", 0},   {"PNAN OR 0", 0},    {"0 OR PNAN", 0},
      {"PNAN OR 1", 1},    {"PNAN/0", 0},       {"PNAN>1", 0},       {"PNAN=PNAN", 0},
      {"PNAN<>1", 1},      {"1/PNAN", kNaN},    {"PNAN+1", kNaN},    {"PNAN*0", kNaN},
      // Infinities are true and compare as numbers; their undefined forms are NaN.
      {"PINF>1000", 1},    {"PINF AND 1", 1},   {"1/PINF", 0},       {"PINF-PINF", kNaN},
      {"0*PINF", kNaN},    {"PINF/PINF", kNaN}, {"1/(0-PINF)", 0},   {"(0-PINF)<0", 1},
  };
  const std::vector<ChartBar> bars = MakeBars(3);
  for (const OperatorCase& c : cases) {
    auto indicator = Compile(std::string("X: ") + c.expression + ";", {"PNAN", "PINF"});
    indicator->GetParam(0)->value = kNaN;
    indicator->GetParam(1)->value = kInf;
    const double value = ValueAt(*indicator, bars, 1);
    EXPECT_TRUE(Near(value, c.expected)) << c.expression << " gave " << value << ", expected " << c.expected;
    // ApplyOperator's result is always one of the two truth values for the logical operators.
    if (std::string(c.expression).find("AND") != std::string::npos ||
        std::string(c.expression).find("OR") != std::string::npos) {
      EXPECT_TRUE(value == 0.0 || value == 1.0) << c.expression;
    }
  }
  EXPECT_EQ(ApplyOperator(99, 1, 2), 0.0);
  EXPECT_EQ(ApplyOperator(kOpOpenParen, 1, 2), 0.0);
}

// Arguments a function receives: the sum of ten times its first argument and its second.
double TenTimesFirstPlusSecond(const IndexEvalContext& context, const CZvIndexFunctionParam* first) {
  return 10 * EvalExpressionAtBar(context, first) + EvalExpressionAtBar(context, first ? first->next : nullptr);
}

TEST(IndexEval, OperandsOfEveryKind) {
  const std::vector<ChartBar> bars = MakeBars(4);
  // Constants, parameters and earlier statements.
  auto indicator = Compile("A: 3; B: A*2+P; C1: B-A;", {"P"});
  indicator->GetParam(0)->value = 5;
  CZvIndexVariable* a = indicator->GetVariable(0);
  CZvIndexVariable* b = indicator->GetVariable(1);
  a->values = GuardedAlloc(4 * sizeof(double));
  b->values = GuardedAlloc(4 * sizeof(double));
  a->SetValue(2, 3);
  b->SetValue(2, 11);
  const IndexEvalContext context{bars.data(), 4, 2, 100, indicator.get(), TakePassNumber()};
  EXPECT_EQ(EvalExpressionAtBar(context, a->expression), 3.0);
  EXPECT_EQ(EvalExpressionAtBar(context, b->expression), 11.0);
  EXPECT_EQ(EvalExpressionAtBar(context, indicator->GetVariable(2)->expression), 8.0);
  // A variable read at a bar its array does not reach, and no indicator at all, give 0.
  const IndexEvalContext past{bars.data(), 4, 9, 100, indicator.get(), TakePassNumber()};
  EXPECT_EQ(EvalExpressionAtBar(past, indicator->GetVariable(2)->expression), 0.0);
  const IndexEvalContext alone{bars.data(), 4, 2, 100, nullptr, TakePassNumber()};
  EXPECT_EQ(EvalExpressionAtBar(alone, b->expression), 0.0);

  // Function calls: the call's evaluator with the context and its arguments; the quote field
  // divides by the context's price divisor.
  auto called = Compile("X: MAX(C, 5)+1;");
  called->GetVariable(0)->expression->GetFunction(0)->evaluator = &TenTimesFirstPlusSecond;
  const IndexEvalContext at3{bars.data(), 4, 3, 100, called.get(), TakePassNumber()};
  EXPECT_DOUBLE_EQ(EvalExpressionAtBar(at3, called->GetVariable(0)->expression), 10 * bars[3].close / 100.0 + 5 + 1);
  // A call without an evaluator is 0.
  called->GetVariable(0)->expression->GetFunction(0)->evaluator = nullptr;
  EXPECT_EQ(EvalExpressionAtBar(at3, called->GetVariable(0)->expression), 1.0);

  // An unbound cross-instrument reference is 0.
  auto referring = Compile("X: \"600000$CLOSE\"+1;");
  EXPECT_EQ(ValueAt(*referring, bars, 0), 1.0);

  // Null and empty expressions.
  EXPECT_EQ(EvalExpressionAtBar(context, nullptr), 0.0);
  CZvIndexExpression empty;
  EXPECT_EQ(EvalExpressionAtBar(context, &empty), 0.0);
}

TEST(IndexEval, TheOwnVariableReadsTheValueStoredBeforeTheRun) {
  const std::vector<ChartBar> bars = MakeBars(3);
  auto indicator = Compile("X: X*10+1;");
  CZvIndexVariable* x = indicator->GetVariable(0);
  const IndexEvalContext context{bars.data(), 3, 1, 100, indicator.get(), TakePassNumber()};
  // Not being calculated (no current variable) or without values: the own value is 0.
  EXPECT_EQ(EvalExpressionAtBar(context, x->expression), 1.0);
  indicator->currentVariable = x;
  EXPECT_EQ(EvalExpressionAtBar(context, x->expression), 1.0);
  x->values = GuardedAlloc(3 * sizeof(double));
  x->SetValue(1, 4);
  EXPECT_EQ(EvalExpressionAtBar(context, x->expression), 41.0);
  indicator->currentVariable = nullptr;
}

TEST(IndexEval, LongExpressionsReduceInTheirScratchSpace) {
  const std::vector<ChartBar> bars = MakeBars(2);
  // 100 - 1 - 1 ... (60 ones): 121 items, more than the stack array holds, left-associative.
  std::string formula = "X: 100";
  for (int i = 0; i < 60; ++i) formula += "-1";
  auto indicator = Compile(formula + ";");
  ASSERT_GT(indicator->GetVariable(0)->expression->itemCount, 64u);
  EXPECT_EQ(ValueAt(*indicator, bars, 0), 40.0);
  // And the reduction does not disturb the code: evaluated again, the same.
  EXPECT_EQ(ValueAt(*indicator, bars, 1), 40.0);

  // Nested: 30 levels of (a-(b-(c-...))) gives the alternating sum.
  std::string nested = "X: ";
  for (int i = 1; i <= 30; ++i) nested += std::to_string(i) + "-(";
  nested += "0";
  for (int i = 0; i < 30; ++i) nested += ")";
  auto deep = Compile(nested + ";");
  double expected = 0;
  for (int i = 30; i >= 1; --i) expected = i - expected;
  EXPECT_EQ(ValueAt(*deep, bars, 0), expected);
}

// An expression built by hand with exactly `items.size()` slots (no scratch half).
struct HandExpression {
  explicit HandExpression(const std::vector<PostfixItem>& items) {
    expression.items = static_cast<PostfixItem*>(GuardedAlloc(static_cast<std::uint32_t>(items.size() * sizeof(PostfixItem))));
    for (std::size_t i = 0; i < items.size(); ++i) expression.items[i] = items[i];
    expression.itemCount = static_cast<std::uint32_t>(items.size());
  }
  CZvIndexExpression expression;
};
double EvalHand(const IndexEvalContext& context, const std::vector<PostfixItem>& items) {
  HandExpression hand(items);
  return EvalExpressionAtBar(context, &hand.expression);
}
PostfixItem Constant(double value) {
  PostfixItem item{};
  item.kind = kItemConstant;
  item.constant = value;
  return item;
}
PostfixItem Operator(std::uint8_t op) {
  PostfixItem item{};
  item.kind = kItemOperator;
  item.op = op;
  return item;
}

TEST(IndexEval, MalformedCodeGivesZero) {
  const std::vector<ChartBar> bars = MakeBars(1);
  const IndexEvalContext context{bars.data(), 1, 0, 100, nullptr, TakePassNumber()};
  EXPECT_EQ(EvalHand(context, {Constant(1), Constant(2)}), 0.0);
  EXPECT_EQ(EvalHand(context, {Constant(1), Operator(kOpAdd)}), 0.0);
  EXPECT_EQ(EvalHand(context, {Operator(kOpAdd)}), 0.0);
  EXPECT_EQ(EvalHand(context, {Constant(7)}), 7.0);
  // The last operator takes the two values before it, as the left-to-right reduction did.
  EXPECT_EQ(EvalHand(context, {Constant(1), Constant(2), Constant(3), Operator(kOpAdd)}),
            5.0);
  // Long code in an array without a scratch half still reduces.
  std::vector<PostfixItem> sum{Constant(1)};
  for (int i = 2; i <= 70; ++i) {
    sum.push_back(Constant(i));
    sum.push_back(Operator(kOpAdd));
  }
  EXPECT_EQ(EvalHand(context, sum), 70.0 * 71 / 2);
}

std::vector<std::uint32_t> passesSeen;
double RecordPass(const IndexEvalContext& context, const CZvIndexFunctionParam*) {
  passesSeen.push_back(context.passNumber);
  return context.currentBar;
}

TEST(IndexEval, EveryRunTakesTheNextPassNumber) {
  const std::uint32_t first = TakePassNumber();
  EXPECT_EQ(TakePassNumber(), first + 1);
  const std::vector<ChartBar> bars = MakeBars(5);
  auto indicator = Compile("X: BARPOS;");
  indicator->GetVariable(0)->expression->GetFunction(0)->evaluator = &RecordPass;
  std::vector<double> out(5, -1);
  passesSeen.clear();
  EvalExpressionOverRange(bars.data(), 100, indicator.get(), indicator->GetVariable(0)->expression, 2, 3, out.data());
  EvalExpressionOverRange(bars.data(), 100, indicator.get(), indicator->GetVariable(0)->expression, 0, 1, out.data());
  // Bars 2..4 in one run, bar 0 in the next; bar 1 untouched.
  EXPECT_EQ(out, (std::vector<double>{0, -1, 2, 3, 4}));
  ASSERT_EQ(passesSeen.size(), 4u);
  EXPECT_EQ(passesSeen[0], first + 2);
  EXPECT_EQ(passesSeen[1], first + 2);
  EXPECT_EQ(passesSeen[2], first + 2);
  EXPECT_EQ(passesSeen[3], first + 3);
}

TEST(IndexEval, FindBarAtOrBefore) {
  std::vector<ChartBar> bars(3);
  bars[0].time = 100;
  bars[1].time = 200;
  bars[2].time = 300;
  const std::pair<PackedTime, int> cases[] = {{250, 1}, {350, 2}, {50, -1}, {100, 0}, {200, 1}, {300, 2}, {299, 1}, {101, 0}};
  for (const auto& [time, expected] : cases) EXPECT_EQ(FindBarAtOrBefore(bars.data(), 3, time), expected) << time;
  EXPECT_EQ(FindBarAtOrBefore(bars.data(), 0, 500), -1);
  EXPECT_EQ(FindBarAtOrBefore(nullptr, 3, 500), -1);
  EXPECT_EQ(FindBarAtOrBefore(bars.data(), 1, 150), 0);

  // Against a linear search, with repeated times (the last bar of equal time is found).
  std::mt19937 random(11);
  for (int round = 0; round < 200; ++round) {
    const int n = 1 + static_cast<int>(random() % 40);
    std::vector<ChartBar> series(static_cast<std::size_t>(n));
    PackedTime t = random() % 5;
    for (ChartBar& bar : series) {
      t += random() % 3;
      bar.time = t;
    }
    for (PackedTime probe = 0; probe <= t + 2; ++probe) {
      int expected = -1;
      for (int i = 0; i < n; ++i)
        if (series[static_cast<std::size_t>(i)].time <= probe) expected = i;
      ASSERT_EQ(FindBarAtOrBefore(series.data(), n, probe), expected) << "round " << round << " probe " << probe;
    }
  }
}

}  // namespace indexevaltest
