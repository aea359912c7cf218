#include "support/shell/StubViews.h"

#include <algorithm>

bool StubRecorder::Called(const std::string& call) const {
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

ViewMaker StubViewMaker(ViewKind kind) {
  switch (kind) {
    case VIEW_REPORT: return &MakeReportStub;
    case VIEW_INTESORT: return &MakeInteSortStub;
    case VIEW_NEWS: return &MakeMsgFormStub;
    case VIEW_F10: return &MakeTextFormStub;
    case VIEW_NOTE: return &MakeZQNoteStub;
    case VIEW_TREND: return &MakeRendFormStub;
    default: return nullptr;
  }
}

namespace {

// Registered before main runs, so that every test starts with a view for each kind; a test that
// registers a real view puts the previous maker back when it ends.
bool RegisterStubViews() {
  for (ViewKind kind : kStubViewKinds) RegisterViewFactory(kind, StubViewMaker(kind));
  return true;
}
[[maybe_unused]] const bool stubViewsRegistered = RegisterStubViews();

}  // namespace
