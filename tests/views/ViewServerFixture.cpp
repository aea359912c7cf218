#include "views/ViewServerFixture.h"

#include "net/RequestQueue.h"
#include "platform/windows/Message.h"
#include "shell/Cell.h"
#include "shell/Commands.h"
#include "views/RegisterViews.h"
#include "support/Waits.h"

#include <chrono>

namespace viewservertest {
namespace {

bool QueueIdle() {
  const zuvo::net::RequestQueueState state = zuvo::net::GetRequestQueueState();
  return state.inFlight == 0 && state.pending == 0;
}

}  // namespace

void ViewServerTest::SetUp() {
  FrameServerTest::SetUp();
  zuvo::views::RegisterViews();
}

void ViewServerTest::StartFrame(std::int64_t utc, int clockBehind) {
  FrameServerTest::StartFrame(utc);
  if (HasFatalFailure()) return;
  frame_->ReplacePageWindow(PAGE_OPEN_EMPTY);
  ASSERT_NE(frame_->PageWindow(), nullptr);
  frame_->PageWindow()->SetBounds(0, 0, 1000, 700);
  frame_->PageWindow()->LayoutPage();
  if (clockBehind != 0) SetClock(utc - 60 * static_cast<std::int64_t>(clockBehind));
  Settle(0, 0);
}

TMultiViewChild* ViewServerTest::Show(VIEW_ATTR_12 attr) {
  TMultiViewChild* view = frame_->ShowViewOfKind(attr, ShowViewVariant{});
  if (view == nullptr) return nullptr;
  Pump([view]() -> bool { return view->initialised; });
  return view;
}

void ViewServerTest::Settle(std::uint8_t type, std::uint64_t before, std::uint64_t most) {
  // The hub hands the replies over in posted messages, and a view may ask again there: the
  // queue counts as settled only when it stays idle after everything posted was handled.
  const auto deadline = std::chrono::steady_clock::now() + testsupport::kSafetyNet;
  int idleRounds = 0;
  while (idleRounds < 3 && std::chrono::steady_clock::now() < deadline && (type == 0 || Asked(type) <= before + most)) {
    Pump(QueueIdle);
    zuvo::platform::ProcessPendingMessages();
    idleRounds = QueueIdle() ? idleRounds + 1 : 0;
  }
}

}  // namespace viewservertest
