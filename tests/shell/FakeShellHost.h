// A main window for tests: every request does nothing and every right is granted. Tests derive
// from it and override what they record.
#pragma once

#include "shell/ShellHost.h"

#include <set>

namespace shelltest {

class FakeShellHost : public IShellHost {
 public:
  HWND MainWindowHandle() override { return nullptr; }
  void SetInfoButtonVisible(bool) override {}
  void SetLineToolVisible(bool) override {}
  void SetBlockMenuVisible(bool) override {}
  void SetLineToolMenuItemVisible(bool) override {}
  void ShowLineToolBox(bool) override {}
  void SetCycleButtonsVisible(bool) override {}
  void SetToolGroupVisible(int, bool) override {}
  void RelayoutMenuBar() override {}
  void CheckPeriodItems(TMultiViewChild*) override {}
  bool HasMarketRight(int, int) override { return true; }
  void NotifyViews(int, STKPTR, int, std::intptr_t) override {}
  void PostResubscribe() override {}
  // The line tool box as a number: the current tool (-1 none), and how often it was released.
  int CurrentLineTool() override { return lineTool; }
  void ReleaseLineTool() override {
    if (lineTool != -1) ++releasedTools;
    lineTool = -1;
  }
  EToolTip* ToolTipWindow() override { return toolTip; }

  int lineTool = -1;
  int releasedTools = 0;
  EToolTip* toolTip = nullptr;   // not owned
};

// A main window whose rights are a set of market numbers.
class MarketRightsHost : public FakeShellHost {
 public:
  bool HasMarketRight(int market, int) override { return granted.count(market) != 0; }
  std::set<int> granted;
};

}  // namespace shelltest
