// Evaluation of compiled formulas bar by bar: the value of an expression at the context's
// current bar, which the built-in functions also use to read their arguments.
#pragma once

#include "formula/FunctionTable.h"
#include "formula/IndexModel.h"

// The value of `expression` at context.currentBar (0 for a null or empty expression).
double EvalExpressionAtBar(const IndexEvalContext& context, const CZvIndexExpression* expression);
