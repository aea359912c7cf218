// Stand-in evaluators: the path-dependent and future functions give 0 until their evaluators
// are written. The compiler needs only their addresses.
#include "formula/FunctionEvaluators.h"

#define ZUVO_STUB(name) \
  double name(const IndexEvalContext&, const CZvIndexFunctionParam*) { return 0.0; }

ZUVO_STUB(EvalSar)
ZUVO_STUB(EvalSarZuvo)
ZUVO_STUB(EvalZig)
ZUVO_STUB(EvalBackSet)
ZUVO_STUB(EvalFilter)

#undef ZUVO_STUB
