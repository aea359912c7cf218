// The quote list window in a shown page for the notification and printing tests: the small
// market of ReportFixture, a main window whose rights are a set of market numbers, a recording
// request client, and an empty cell beside the list to zoom instead of it.
#pragma once

#include "ReportFixture.h"
#include "shell/TestPage.h"
#include "platform/windows/Message.h"
#include "shell/FakeShellHost.h"
#include "shell/PageWindow.h"
#include "views/Reptform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace viewstest {

// A main window whose rights are a set of market numbers; resubscriptions are counted.
class RecordingHost final : public shelltest::MarketRightsHost {
 public:
  RecordingHost() { granted = {0, 1, 2}; }
  void PostResubscribe() override { ++resubscribes; }
  int resubscribes = 0;
};

class ReportViewFixture : public ReportFixture {
 protected:
  void SetUp() override {
    ReportFixture::SetUp();
    previousHost_ = SetShellHost(&host);
    page = new TMultiViewMain(nullptr);
    page->SetBounds(0, 0, 800, 600);
    page->Show();
    other = new TMultiViewChild(page, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    page->zoomedCell = nullptr;
    FreeTestPage(page);
    zuvo::platform::ProcessPendingMessages();
    SetShellHost(previousHost_);
    ReportFixture::TearDown();
  }

  // A list showing `blocks` as tabs, `current` shown, initialised as its cell would be.
  TReportView* Make(std::vector<std::uint16_t> blocks, std::uint16_t current, STKPTR instrument) {
    VIEW_ATTR_12 attr = Attr(blocks, current, instrument);
    auto* view = new TReportView(page, &attr, nullptr, nullptr, nullptr, &client);
    view->SetBounds(0, 0, 400, 300);
    view->InitView();
    view->initialised = true;
    return view;
  }
  TReportView* MakeUserList() { return Make({user->id}, user->id, STKPTR(0, 0, 3)); }

  // Shows exactly the given column ids, sorted by `sortColumn`.
  static void ShowColumns(TReportView* view, std::vector<std::uint8_t> ids, std::uint32_t sortColumn) {
    view->attr.columnCount = static_cast<std::uint32_t>(ids.size());
    std::copy(ids.begin(), ids.end(), view->attr.columnIds);
    view->attr.sortColumn = sortColumn;
  }
  static void ShowRows(TReportView* view, int top, int visible) {
    view->Model().grid.topRow = top;
    view->Model().grid.visibleRows = visible;
  }

  RecordingHost host;
  TMultiViewMain* page = nullptr;
  TMultiViewChild* other = nullptr;

 private:
  IShellHost* previousHost_ = nullptr;
};

}  // namespace viewstest
