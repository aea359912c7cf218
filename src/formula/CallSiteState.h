// What one call of a built-in function keeps from one calculation to the next when the column
// evaluator (ColumnEval.h) runs it: its values by bar and, for a function that carries a state
// along the bars (a recurrence, a scan, a path), that state at the bar where the next
// incremental calculation will start. A live update then costs the bars it recalculates, not
// the history.
//
// The resume rule. An incremental calculation recalculates from bar `first` = the previous
// calculated count - 2 (IndexEval.h, CalculateIndicator). Bars before `first` are unchanged, so
// a call site's values there stay valid; the values at `first` and later are recalculated. At
// the start of every run the evaluator trims each call site's valid prefix to the run's first
// bar (0 for a full calculation), and the kernel computes from the end of that prefix:
//   - values[0 .. validEnd) hold this call's values from earlier runs over the same bars (a
//     call without a kernel, run bar by bar, may hold only validFrom .. validEnd - 1);
//   - carry holds the kernel's private state after bar carryBar - 1 (its "resume point"),
//     meaningful only when carryBar == the bar the kernel starts from (ColumnCall::Start()).
// While a kernel walks a run over [start, end) it saves its carry when it reaches
// ColumnCall::ResumeBar() (= end - 2, the first bar of the next incremental calculation), so
// the next live update finds it. A kernel without a matching carry starts again from bar 0.
//
// Ownership: the state hangs on its call (CZvIndexFunction::columnState) and dies with it. Not
// shared between threads (user-interface thread only, like every calculation).
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes of private state a kernel may keep at its resume point (SAR's trend, extreme point and
// factor, a scan's found bar, a recurrence's value, ...).
constexpr std::size_t kCallSiteCarrySize = 64;

// carryBar when no carry is held.
constexpr std::uint32_t kNoCarry = 0xFFFFFFFFu;

struct CallSiteState {
  double* values = nullptr;         // by bar; capacity bars (heap, never the guarded allocator)
  std::uint32_t capacity = 0;
  bool borrowed = false;            // values is the value array of the variable the call makes
  std::uint32_t validFrom = 0;      // values[validFrom .. validEnd) are valid; a kernel resumes
  std::uint32_t validEnd = 0;       // only from a valid prefix (validFrom 0)
  std::uint32_t carryBar = kNoCarry;  // carry describes the state after bar carryBar - 1
  std::uint32_t calculation = 0;    // the calculation that computed it ahead of its own run
  alignas(8) unsigned char carry[kCallSiteCarrySize] = {};
};

// Frees a state and its values (the deleter of CZvIndexFunction::columnState).
struct CallSiteStateDeleter {
  void operator()(CallSiteState* state) const noexcept;
};
