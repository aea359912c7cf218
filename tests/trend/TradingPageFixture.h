// The trader's page against the local quote server over loopback: the real main window on the
// sample markets with the real K-line chart, the real trend view and the real quote list, and a
// modal runner that takes what is queued, so that keys typed as the windowing system delivers
// them go through the real queue, the main window's key hook and the modal runs (the keyboard
// wizard, the dialogs, the instrument picker).
#pragma once

#include "trend/TrendServerFixture.h"

#include "chart/Techfm.h"
#include "data/BlockGroup.h"
#include "data/HotKeys.h"
#include "formula/IndexManager.h"
#include "platform/forms/Form.h"
#include "platform/windows/Input.h"
#include "platform/windows/Message.h"
#include "shell/PageWindow.h"
#include "shell/SplitTree.h"
#include "shell/ViewFactory.h"
#include "views/Reptform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tradingpage {

using zuvo::chart::TTechFormView;
using zuvo::trend::TDynForm;

// Runs a modal form as the program's loop does, on what is queued already: one message at a
// time through the hooks, the result looked at between them. The form's class may have a script
// for when it is shown, one for when the queue has run dry with the form still open (it types
// more keys, or gives up on the form: cancelled) and one for when its run ends; a form left open with no such script did not get the keys meant
// for it: reported and cancelled, so a test never waits.
class QueuedRunner : public ModalRunner {
 public:
  // Returns true when it acted (the run goes on), false to give up on the form.
  using IdleScript = std::function<bool(TForm&)>;

  void Run(TForm& form) override {
    ran.push_back(form.ClassName());
    if (auto shown = whenShown.find(form.ClassName()); shown != whenShown.end()) shown->second(form);
    int idle = 0;
    for (;;) {
      if (form.ModalResult() != mrNone) {
        form.CloseModal();
        if (form.ModalResult() != mrNone) {
          if (auto after = afterRun.find(form.ClassName()); after != afterRun.end()) after->second(form);
          return;
        }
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
      idle = 0;
      auto script = whenIdle.find(form.ClassName());
      if (script != whenIdle.end() && script->second(form)) continue;
      if (script == whenIdle.end()) ADD_FAILURE() << "the modal form " << form.ClassName() << " was left open";
      form.SetModalResult(mrCancel);
    }
  }
  std::map<std::string, std::function<void(TForm&)>> whenShown;
  std::map<std::string, IdleScript> whenIdle;
  std::map<std::string, std::function<void(TForm&)>> afterRun;   // as the run ends, closed
  std::vector<std::string> ran;
};

class TradingPageTest : public trendservertest::TrendServerTest {
 protected:
  // `indicatorFile`: the shipped system indicators the build made (the test's
  // ZUVO_SYSTEM_INDICATOR_FILE), which the K-line chart calculates.
  explicit TradingPageTest(const char* indicatorFile) : indicatorFile_(indicatorFile) {}
  void SetUp() override {
    TrendServerTest::SetUp();
    previousKLine_ = RegisterViewFactory(VIEW_KLINE, &zuvo::chart::MakeKLineView);
    previousReport_ = RegisterViewFactory(VIEW_REPORT, &zuvo::views::MakeReportView);
    CreateIndexManager();
    std::filesystem::copy_file(indicatorFile_, install_.cfg() / "ZvIndexS.dat",
                               std::filesystem::copy_options::overwrite_existing);
  }
  void TearDown() override {
    if (previousRunner_ != nullptr) zuvo::platform::SetModalRunner(previousRunner_);
    TrendServerTest::TearDown();
    DestroyIndexManager();
    RegisterViewFactory(VIEW_REPORT, previousReport_);
    RegisterViewFactory(VIEW_KLINE, previousKLine_);
  }

  // The page: the K-line chart of 600100 in day bars at the top left, the trend view of 600200
  // beside it and the quote list of market 0 across the bottom, laid out at 1000 x 800 and
  // initialised; the queued runner takes the modal runs from here. False (a failure reported)
  // when any view was not made or did not come up in time.
  bool MakeTradingPage() {
    VIEW_ATTR_12 attr{};
    DefaultViewAttr(VIEW_KLINE, &attr);
    attr.instrument = Instrument(0, "600100");
    attr.currentBlock = 0;
    attr.cycle = 8;   // days
    kline_ = dynamic_cast<TTechFormView*>(NewPageWithView(attr));
    if (kline_ == nullptr) return Missing("the K-line chart");
    TMultiViewMain* page = frame_->PageWindow();
    const BlockRecord* block = FindBlockByName(Table(0)->record.name);
    if (block == nullptr) return Missing("market 0's block");
    DefaultViewAttr(VIEW_REPORT, &attr);
    attr.blockTabs[0] = block->id;
    attr.blockTabCount = 1;
    attr.currentBlock = block->id;
    attr.topRowOrN = 1;
    report_ = dynamic_cast<TReportView*>(page->SplitCell(kline_->node, &attr, 0.4f, SPLIT_HORZ));
    DefaultViewAttr(VIEW_TREND, &attr);
    attr.instrument = Instrument(0, "600200");
    trend_ = dynamic_cast<TDynForm*>(page->SplitCell(kline_->node, &attr, 0.5f, NODE_RIGHT));
    if (report_ == nullptr) return Missing("the quote list");
    if (trend_ == nullptr) return Missing("the trend view");
    frame_->Show();
    page->SetBounds(0, 0, 1000, 800);
    page->LayoutPage();
    previousRunner_ = zuvo::platform::SetModalRunner(queued_);
    // The hot keys a new install has (the sample tree sets none of its own).
    std::memset(HotKeyTable, 0, sizeof HotKeyTable);
    for (int id = 1; id <= kHotKeyCount; ++id) {
      HotKeyRecord& record = HotKeyTable[id - 1];
      record.commandId = static_cast<std::uint8_t>(id);
      ParseHotKey(&record, DefaultHotKeyText(id));
    }
    if (Pump([&] {
          return kline_->initialised && trend_->initialised && report_->initialised && kline_->barCount > 0 &&
                 kline_->loadPercent == 100;
        }))
      return true;
    return Missing("initialised views with the chart's bars");
  }

  // The indicators of the K-line chart's panes, top down.
  static std::vector<std::string> PaneNames(const TTechFormView& chart) {
    std::vector<std::string> names;
    for (int i = 0; i < chart.paneCount && i < kMaxPanes; ++i)
      names.push_back(chart.panes[i] != nullptr ? std::string(chart.panes[i]->name) : std::string());
    return names;
  }

  static bool Missing(const char* what) {
    ADD_FAILURE() << "the page has no " << what;
    return false;
  }
  // A press and release typed into `window`'s top-level window, as the windowing system
  // delivers them to the window that has its keyboard; `text` is the character the key makes.
  static void PressIn(HWND window, int key, const char* text = nullptr, UINT modifiers = 0) {
    zuvo::platform::SimulateKey(window, key, true, modifiers, text);
    zuvo::platform::SimulateKey(window, key, false, modifiers);
  }
  static void TypeIn(HWND window, const char* typed) {
    for (const char* c = typed; *c != 0; ++c) {
      const char text[2] = {*c, 0};
      const int key = *c >= 'a' && *c <= 'z' ? *c - 'a' + 'A' : *c;
      PressIn(window, key, text);
    }
  }
  void Press(int key, const char* text = nullptr, UINT modifiers = 0) { PressIn(frame_->Handle(), key, text, modifiers); }
  static void Click(HWND window, int x, int y) {
    zuvo::platform::SimulateMouse(window, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    zuvo::platform::SimulateMouse(window, WM_LBUTTONUP, x, y, 0);
  }
  // The trader clicks into a cell: the cell becomes active and its view takes the keys.
  void ClickInto(TMultiViewChild* view) {
    Click(view->Handle(), view->ClientWidth() / 3, view->ClientHeight() / 2);
    main_.Pump();
  }

  TTechFormView* kline_ = nullptr;
  TDynForm* trend_ = nullptr;
  TReportView* report_ = nullptr;
  std::shared_ptr<QueuedRunner> queued_ = std::make_shared<QueuedRunner>();

 private:
  const char* indicatorFile_;
  ViewMaker previousKLine_ = nullptr;
  ViewMaker previousReport_ = nullptr;
  std::shared_ptr<ModalRunner> previousRunner_;
};

}  // namespace tradingpage
