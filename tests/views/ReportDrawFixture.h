// The quote list on screen for the tests that read its painting back: the small market of
// ReportFixture, every colour entry its own colour (so that a pixel names the entry it was drawn
// with), Tahoma 14 px for the list's fonts, a fake shell host, a page and a list of the stock
// market on it, painted, with the clock driven.
#pragma once

#include "ReportFixture.h"
#include "platform/windows/DrivenClock.h"
#include "platform/windows/Message.h"
#include "platform/windows/WinUser.h"
#include "shell/FakeShellHost.h"
#include "shell/PageWindow.h"
#include "shell/ShellHost.h"
#include "views/Reptform.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace viewstest {

class ReportDrawFixture : public ReportFixture {
 protected:
  void SetUp() override {
    ReportFixture::SetUp();
    savedColours.assign(ColorTable, ColorTable + kColorCount);
    savedFonts.assign(FontTable, FontTable + kFontCount);
    for (int entry = 0; entry < kColorCount; ++entry)
      ColorTable[entry] = RGB(4 * entry + 1, 250 - 3 * entry, (37 * entry) % 256);
    for (int entry = 11; entry <= 13; ++entry) {
      FontTable[entry] = FontRecord{};
      std::strcpy(FontTable[entry].face, "Tahoma");
      FontTable[entry].height = 14;
    }
    previousHost = SetShellHost(&host);
    page = new TMultiViewMain(nullptr);
    page->SetBounds(0, 0, 1700, 400);
    page->Show();
    zuvo::platform::ProcessPendingMessages();
  }
  void TearDown() override {
    TComponent::Free(page);
    zuvo::platform::ProcessPendingMessages();
    for (EArray<VIEW_ATTR_12>* history : histories) delete history;
    SetShellHost(previousHost);
    std::copy(savedColours.begin(), savedColours.end(), ColorTable);
    std::copy(savedFonts.begin(), savedFonts.end(), FontTable);
    ReportFixture::TearDown();
  }

  // A list of the stock market (six rows, the default sixteen columns) in a window of the size,
  // initialised and painted.
  ::TReportView* MakeView(int width, int height) {
    const VIEW_ATTR_12 attr = Attr({marketBlock->id}, marketBlock->id, STKPTR(0, 0, 0));
    view = new ::TReportView(page, &attr, &data, nullptr, nullptr, &client);
    histories.push_back(view->history);
    view->SetBounds(0, 0, width, height);
    view->Show();
    zuvo::platform::ProcessPendingMessages();
    view->InitView();
    Paint();
    return view;
  }
  // The whole grid painted now.
  void Paint() {
    InvalidateRect(view->DrawGrid1->Handle(), nullptr, FALSE);
    UpdateWindow(view->DrawGrid1->Handle());
  }
  // The grid column showing column id `id`; -1 when none.
  int ColumnOf(int id) const {
    for (std::uint32_t c = 0; c < view->attr.columnCount; ++c)
      if (view->attr.columnIds[c] == id) return static_cast<int>(c);
    return -1;
  }

  zuvo::platform::ScopedDrivenClock clock;
  shelltest::FakeShellHost host;
  IShellHost* previousHost = nullptr;
  std::vector<COLORREF> savedColours;
  std::vector<FontRecord> savedFonts;
  TMultiViewMain* page = nullptr;
  MVCDATA_12 data;
  std::vector<EArray<VIEW_ATTR_12>*> histories;
  ::TReportView* view = nullptr;
};

}  // namespace viewstest
