// 编辑栏目 on the trader's page, against the local quote server: the quote list scrolled down with
// the keys, the column editor opened from the list's menu and closed with a click on 确定. The
// list stays where it stood: the same rows in view and the same row selected.
#include "trend/TradingPageFixture.h"

#include "platform/forms/Menu.h"
#include "views/AdjttForm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tradingpage::TradingPageTest;

class QuoteListColumns : public TradingPageTest {
 protected:
  QuoteListColumns() : TradingPageTest(ZUVO_SYSTEM_INDICATOR_FILE) {}
};

TEST_F(QuoteListColumns, TheEditorsOkKeepsTheListsScrollAndSelectedRow) {
  StartFrame();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(MakeTradingPage());
  // A lower window: the list shows fewer rows than it has.
  frame_->PageWindow()->SetBounds(0, 0, 1000, 400);
  frame_->PageWindow()->LayoutPage();
  main_.Pump();
  ClickInto(report_);
  ASSERT_EQ(frame_->PageWindow()->activeCell, report_);
  const int shown = report_->Model().grid.visibleRows;
  ASSERT_GE(shown, 3);
  ASSERT_GT(report_->RowCount(), shown + 2) << "the list has more rows than it shows";
  // Down past the last shown row: the list scrolls with the selection.
  while (report_->TopRow() < 3) {
    const int before = report_->CurrentRow();
    PressIn(GetFocus(), VK_DOWN);
    main_.Pump();
    ASSERT_GT(report_->CurrentRow(), before) << "Down moves the selection";
  }
  const int top = report_->TopRow();
  const int row = report_->CurrentRow();
  const STKPTR selected = report_->attr.instrument;

  queued_->whenShown["TAdjTitle"] = [](TForm& form) {
    auto& editor = static_cast<TAdjTitle&>(form);
    Click(editor.OkButton->Handle(), 5, 5);
  };
  report_->N10->Click();
  main_.Pump();
  EXPECT_EQ(queued_->ran, std::vector<std::string>{"TAdjTitle"});
  EXPECT_EQ(report_->TopRow(), top) << "the same rows stay in view";
  EXPECT_EQ(report_->DrawGrid1->TopRow(), top);
  EXPECT_EQ(report_->CurrentRow(), row);
  EXPECT_EQ(report_->DrawGrid1->Row(), row);
  EXPECT_EQ(report_->attr.instrument, selected);
}

}  // namespace
