// The alarm's triggered window and the triggered-order dialog pop up on their own, when a pushed
// quote from the local quote server fires an alarm or an order, while the trader types a code
// into the keyboard wizard over the real main window and the real trend view: every key typed is
// the wizard's and Enter takes the code; the window is there after it, and once it is closed the
// trend takes the keys again. Keys are typed as the windowing system delivers them, into the
// main window's top-level window, through the real queue and the wizard's modal run.
#include "trend/TrendServerFixture.h"

#include "platform/forms/Form.h"
#include "platform/windows/Input.h"
#include "platform/windows/Message.h"
#include "shell/Alarms.h"
#include "shell/PageWindow.h"
#include "shell/SmartKB.h"
#include "shell/Subscription.h"
#include "support/shell/FrameStandIns.h"
#include "trading/Alarm.h"
#include "trading/Alarmwindow.h"
#include "trading/Smartdealtriggered.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using zuvo::platform::SimulateKey;

// Runs a modal form on what is queued: one message at a time through the hooks, the result
// looked at between them; `whenShown` acts first. A form left open when the queue has run dry
// did not get the keys meant for it: reported and cancelled, so the test never waits.
class WizardRunRunner : public ModalRunner {
 public:
  void Run(TForm& form) override {
    ran.push_back(form.ClassName());
    if (whenShown) {
      auto act = std::move(whenShown);
      whenShown = nullptr;
      act(form);
    }
    int idle = 0;
    for (;;) {
      if (form.ModalResult() != mrNone) {
        form.CloseModal();
        if (form.ModalResult() != mrNone) return;
      }
      MSG msg{};
      if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        idle = 0;
        if (msg.message == WM_QUIT) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        continue;
      }
      if (++idle < 20) continue;
      ADD_FAILURE() << "the modal form " << form.ClassName() << " was left open: its keys went elsewhere";
      form.SetModalResult(mrCancel);
    }
  }
  std::function<void(TForm&)> whenShown;
  std::vector<std::string> ran;
};

enum class Fired { kAlarm, kOrder };

class PopUpKeysEndToEnd : public trendservertest::TrendServerTest, public testing::WithParamInterface<Fired> {
 protected:
  void SetUp() override {
    TrendServerTest::SetUp();
    previousMakers_ = RegisterAlarmMakers(StandInAlarmMakers());
    zuvo::trading::RegisterAlarmEngine();
    AlarmMakers makers = RegisterAlarmMakers(AlarmMakers{});
    makers.triggeredWindow = &zuvo::trading::NewTriggeredAlarmWindow;
    makers.triggeredOrders = &zuvo::trading::NewTriggeredOrderDialog;
    RegisterAlarmMakers(makers);
  }
  void TearDown() override {
    if (previousRunner_ != nullptr) zuvo::platform::SetModalRunner(previousRunner_);
    // The triggered-alarm window has no owner: it would outlive the main window.
    if (frame_ != nullptr) frame_->CloseAlarmWindows();
    TrendServerTest::TearDown();
    RegisterAlarmMakers(previousMakers_);
  }

  // An alarm or an order on 600100 that any traded price fires, its quote cleared, and the
  // push client connected: the page's subscription brings the quote that fires it.
  void Arm(zuvo::trading::TAlarm& engine) {
    const int index = Index(0, "600100");
    ASSERT_GE(index, 0);
    const STKPTR instrument(0, 0, static_cast<unsigned short>(index));
    Table(0)->quotes[index].last = 0;
    if (GetParam() == Fired::kAlarm) {
      AlarmData alarm;
      alarm.stk = instrument;
      alarm.priceUpper = 0.01f;
      alarm.priceLower = std::nanf("");
      alarm.tradeVolUpper = std::nanf("");
      alarm.volumeUpper = std::nanf("");
      alarm.amountUpper = std::nanf("");
      ASSERT_EQ(engine.AddAlarm(&alarm), 0);
    } else {
      DealData deal;
      deal.kind = 1;
      deal.stk1 = instrument;
      deal.direction1 = 1;
      deal.openClose1 = 0;
      deal.lots1 = 2;
      deal.compare = 0;
      deal.trigger = 0.01f;
      deal.watchPrice = 0;
      deal.priceKind = 0;
      ASSERT_EQ(engine.AddDeal(deal), 0);
    }
    ConnectPushClient();
  }
  TForm* PopUp() const {
    return GetParam() == Fired::kAlarm ? static_cast<TForm*>(AlarmWin) : static_cast<TForm*>(SmartDealTriggeredDlg);
  }
  void Press(int key, const char* text = nullptr) {
    SimulateKey(frame_->Handle(), key, true, 0, text);
    SimulateKey(frame_->Handle(), key, false, 0);
  }
  void TypeCode(const char* code) {
    for (const char* c = code; *c != 0; ++c) {
      const char text[2] = {*c, 0};
      Press(*c, text);
    }
  }

  std::shared_ptr<WizardRunRunner> queued_ = std::make_shared<WizardRunRunner>();
  std::shared_ptr<ModalRunner> previousRunner_;

 private:
  AlarmMakers previousMakers_;
};

INSTANTIATE_TEST_SUITE_P(Windows, PopUpKeysEndToEnd, testing::Values(Fired::kAlarm, Fired::kOrder),
                         [](const testing::TestParamInfo<Fired>& info) -> std::string {
                           return info.param == Fired::kAlarm ? "TriggeredAlarms" : "TriggeredOrders";
                         });

TEST_P(PopUpKeysEndToEnd, EveryKeyIsTheWizardsAndTheTrendTakesKeysAfterTheWindowCloses) {
  const StartedPage started = StartWithTrendPage(0, "600200");
  zuvo::trend::TDynForm* trend = started.trend;
  ASSERT_NE(trend, nullptr);
  auto* engine = dynamic_cast<zuvo::trading::TAlarm*>(Alarm);
  ASSERT_NE(engine, nullptr) << "the main window made the real engine";
  Arm(*engine);
  ASSERT_FALSE(HasFatalFailure());
  Application->SetMainForm(frame_);   // as the program's entry makes it
  frame_->Show();
  TMultiViewMain* page = frame_->PageWindow();
  page->SetActiveCell(trend);
  trend->SetFocus();
  main_.Pump();
  previousRunner_ = zuvo::platform::SetModalRunner(queued_);

  // 6 opens the wizard; two digits later the page's subscription brings the quote that fires,
  // and the window pops up; the rest of the code and Enter follow.
  Press('6', "6");
  bool poppedUp = false;
  queued_->whenShown = [&](TForm& wizard) {
    TypeCode("00");
    UpdateSubscription(frame_, 0);
    poppedUp = Pump([&] { return PopUp() != nullptr && PopUp()->Showing(); });
    // Beside the wizard, not over the code the trader types.
    if (poppedUp) {
      const TForm& window = *PopUp();
      EXPECT_FALSE(window.Left() < wizard.Left() + wizard.Width() && wizard.Left() < window.Left() + window.Width() &&
                   window.Top() < wizard.Top() + wizard.Height() && wizard.Top() < window.Top() + window.Height())
          << "the window covers the wizard";
    }
    TypeCode("400");
    Press(VK_RETURN, "\r");
  };
  main_.Pump();
  ASSERT_TRUE(poppedUp) << "the pushed quote fired and the window popped up";
  EXPECT_EQ(queued_->ran, std::vector<std::string>{"TSmartKB"});
  const STKPTR typed = Instrument(0, "600400");
  EXPECT_EQ(trend->attr.instrument, typed) << "every digit and Enter reached the wizard";
  EXPECT_TRUE(SmartKB == nullptr || !SmartKB->Showing()) << "the wizard closed on Enter";

  // The window stays up; the trader closes it with its close box and pages the trend.
  TForm* window = PopUp();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->Showing());
  zuvo::platform::SimulateCloseRequest(window->Handle());
  main_.Pump();
  EXPECT_FALSE(window->Showing()) << "closed";
  const STKPTR shown = trend->attr.instrument;
  Press(VK_NEXT);
  main_.Pump();
  EXPECT_NE(trend->attr.instrument, shown) << "PgDn shows the next instrument";
  Application->SetMainForm(nullptr);
}

}  // namespace
