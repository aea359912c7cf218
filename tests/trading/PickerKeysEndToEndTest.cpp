// Keys typed into the instrument picker 选择商品, opened by each of its callers over the trader's
// page (the real K-line chart clicked into, the real trend view and quote list) against the local
// quote server: the keyboard wizard it brings up serves the picker only. A command's code ("1"
// 1分钟线, "5" 60分钟线, "71" 上交所公告), a page or an indicator typed there acts on nothing
// behind the picker, and the picker's own keys (Home, End) are its own; an instrument's code goes
// into the picker. Keys are typed as the windowing system delivers them, through the real queue,
// the main window's key hook and the modal runs.
#include "trend/TradingPageFixture.h"

#include "chart/Selstock.h"
#include "data/MarketData.h"
#include "platform/forms/Button.h"
#include "platform/forms/Edit.h"
#include "platform/forms/Menu.h"
#include "platform/forms/ToolBar.h"
#include "platform/windows/MessageBox.h"
#include "shell/Alarms.h"
#include "shell/MainFrame.h"
#include "shell/SmartKB.h"
#include "support/shell/FrameStandIns.h"
#include "trading/Alarm.h"
#include "trading/Alarmform.h"
#include "trading/Alarmodi.h"
#include "trading/Alarmwindow.h"
#include "trading/RealAlarmWindows.h"
#include "trading/Smartdeal.h"
#include "trading/Smartdealtriggered.h"
#include "widgets/Xplistbox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using tradingpage::TradingPageTest;

// The callers of the picker.
enum class Opener { kAlarmList, kOrderWizard, kOverlay, kArbitrage, kChangeInstrument };

std::string OpenerName(const testing::TestParamInfo<Opener>& info) {
  switch (info.param) {
    case Opener::kAlarmList: return "AlarmListAdd";
    case Opener::kOrderWizard: return "OrderWizardInstrument";
    case Opener::kOverlay: return "KLineOverlay";
    case Opener::kArbitrage: return "KLineArbitrage";
    case Opener::kChangeInstrument: return "ChartChangeInstrument";
  }
  return "";
}

// What the trader types into the picker: characters (each opens or feeds the wizard, which then
// gets Enter), or a key of the picker's own.
struct Typed {
  const char* what;
  const char* text;   // characters, or null for `key`
  int key;
};

constexpr Typed kTyped[] = {
    {"1 (1分钟线)", "1", 0},
    {"5 (60分钟线)", "5", 0},
    {"71 (上交所公告)", "71", 0},
    {".0 (the default page)", ".0", 0},
    {"MACD (an indicator)", "MACD", 0},
    {"Home", nullptr, VK_HOME},
    {"End", nullptr, VK_END},
};

class PickerKeysEndToEnd : public realalarms::WithRealAlarmWindows<TradingPageTest>,
                           public testing::WithParamInterface<Opener> {
 protected:
  PickerKeysEndToEnd() : WithRealAlarmWindows(ZUVO_SYSTEM_INDICATOR_FILE) {}

  // The K-line cell is still on the page, the active cell.
  bool KLineOnPage() const {
    TMultiViewMain* page = frame_->PageWindow();
    for (int i = 0; i < page->cells.GetSize(); ++i)
      if (page->cells[i] == kline_) return true;
    return false;
  }

  // Opens the picker as its caller does; the picker's run, the wizard's and the dialogs' after
  // it take their scripts from the queued runner.
  void OpenPicker() {
    switch (GetParam()) {
      case Opener::kAlarmList: {
        // 工具 > 行情预警 > 预警设置, then its 添加 clicked.
        frame_->O1->SetChecked(true);
        frame_->S1->Click();
        auto* list = dynamic_cast<zuvo::trading::TAlartfm*>(Alartfm);
        ASSERT_NE(list, nullptr);
        auto* bar = dynamic_cast<TWinControl*>(list->BAdd->Parent());
        ASSERT_NE(bar, nullptr);
        Click(bar->Handle(), list->BAdd->Left() + list->BAdd->Width() / 2, list->BAdd->Top() + list->BAdd->Height() / 2);
        main_.Pump();
        list->Close();
        return;
      }
      case Opener::kOrderWizard: {
        // 交易 > 下单精灵, its 品种 "…" clicked; the wizard closed after.
        TMenuItem* item = nullptr;
        for (int i = 0; i < frame_->Trade1->Count(); ++i)
          if (frame_->Trade1->Items(i)->Tag() == 101) item = frame_->Trade1->Items(i);
        ASSERT_NE(item, nullptr);
        queued_->whenShown["TDealForm"] = [this](TForm& form) {
          auto& wizard = static_cast<zuvo::trading::TDealForm&>(form);
          wizard.StockBtn1Click(wizard.StockBtn1);
          orderWizardInstrument_ = wizard.Edit12->Text();
          wizard.SetModalResult(mrCancel);
        };
        item->Click();
        return;
      }
      case Opener::kOverlay: kline_->N29Click(nullptr); return;
      case Opener::kArbitrage: kline_->N20Click(nullptr); return;
      case Opener::kChangeInstrument: kline_->N2->Click(); return;
    }
  }

  // The scripts of one try: what is typed into the picker once it shows; the wizard's hits
  // taken down and Enter pressed, then Esc should it stay open; a picker left open cancelled.
  void ScriptRuns(const Typed& typed) {
    hitKinds_.clear();
    pickerLeftOpen_ = false;
    chosen_ = STKPTR();
    queued_->ran.clear();
    queued_->whenShown["TSelStockDlg"] = [typed](TForm& form) {
      auto& picker = static_cast<TSelStockDlg&>(form);
      HWND target = picker.ListBox1->Handle();
      if (typed.text != nullptr) TypeIn(target, typed.text); else PressIn(target, typed.key);
    };
    queued_->whenIdle["TSelStockDlg"] = [this](TForm&) {
      pickerLeftOpen_ = true;
      return false;
    };
    int wizardIdle = 0;
    queued_->whenIdle["TSmartKB"] = [this, wizardIdle](TForm& form) mutable {
      auto& wizard = static_cast<TSmartKB&>(form);
      if (wizardIdle++ == 0) {
        for (int i = 0; i < wizard.Search().hitCount; ++i) hitKinds_.push_back(wizard.Search().hits[i].kind);
        if (wizard.Search().hitCount > 0 && wizard.Search().hits[0].kind == kSmartKBHitInstrument) {
          const InstrumentRecord& first = wizard.Search().instruments[wizard.Search().hits[0].index];
          firstHit_ = STKPTR(first.market, first.category, first.index);
        }
        PressIn(wizard.Handle(), VK_RETURN, "\r");
        return true;
      }
      if (wizardIdle == 2) {
        PressIn(wizard.Handle(), VK_ESCAPE, "\x1b");
        return true;
      }
      return false;
    };
    // What the picker handed its caller, read as its run ends.
    queued_->afterRun["TSelStockDlg"] = [this](TForm& form) {
      auto& picker = static_cast<TSelStockDlg&>(form);
      if (picker.ModalResult() == mrOk) chosen_ = picker.chosen;
    };
    // The dialogs after the picker (the alarm editor) are left unconfirmed.
    queued_->whenIdle["TModifyAlert"] = [](TForm&) { return false; };
  }

  std::vector<int> hitKinds_;
  bool pickerLeftOpen_ = false;
  STKPTR chosen_;
  STKPTR firstHit_;
  std::string orderWizardInstrument_;
};

INSTANTIATE_TEST_SUITE_P(Callers, PickerKeysEndToEnd,
                         testing::Values(Opener::kAlarmList, Opener::kOrderWizard, Opener::kOverlay,
                                         Opener::kArbitrage, Opener::kChangeInstrument),
                         OpenerName);

TEST_P(PickerKeysEndToEnd, WhatIsTypedServesThePickerAndNothingBehindIt) {
  StartFrame();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(MakeTradingPage());
  zuvo::platform::ScopedScriptedMessageBoxes boxes;
  ClickInto(kline_);
  ASSERT_EQ(frame_->PageWindow()->activeCell, kline_);
  TMultiViewMain* const page = frame_->PageWindow();

  for (const Typed& typed : kTyped) {
    SCOPED_TRACE(typed.what);
    const std::uint8_t cycle = kline_->attr.cycle;
    const std::vector<std::string> indicators = PaneNames(*kline_);
    ScriptRuns(typed);
    OpenPicker();
    main_.Pump();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(frame_->PageWindow(), page) << "no page opened";
    ASSERT_TRUE(KLineOnPage()) << "the K-line cell is not replaced";
    EXPECT_EQ(kline_->attr.kind, VIEW_KLINE);
    EXPECT_EQ(kline_->attr.cycle, cycle) << "the K-line's period is as it was";
    // 套利分析 puts the pair in the main pane once an instrument is chosen, as it is meant to.
    if (chosen_ == STKPTR() || GetParam() != Opener::kArbitrage) {
      EXPECT_EQ(PaneNames(*kline_), indicators) << "the K-line's indicators are as they were";
    }
    for (int kind : hitKinds_) EXPECT_EQ(kind, kSmartKBHitInstrument) << "the wizard lists instruments only";
    if (typed.text == nullptr) {
      EXPECT_TRUE(pickerLeftOpen_) << "the picker kept its own key";
      EXPECT_EQ(std::count(queued_->ran.begin(), queued_->ran.end(), "TSmartKB"), 0);
    } else if (!hitKinds_.empty()) {
      EXPECT_EQ(chosen_, firstHit_) << "the wizard's instrument went into the picker";
    } else {
      EXPECT_TRUE(pickerLeftOpen_) << "nothing matched: the picker stays";
    }
  }

  // A code typed into the picker: its instrument is the picker's choice.
  const Typed code{"600300", "600300", 0};
  ScriptRuns(code);
  OpenPicker();
  main_.Pump();
  EXPECT_FALSE(pickerLeftOpen_);
  EXPECT_EQ(chosen_, Instrument(0, "600300"));
  if (GetParam() == Opener::kOrderWizard) {
    EXPECT_NE(orderWizardInstrument_, "") << "the order wizard names it";
  }
}

}  // namespace
