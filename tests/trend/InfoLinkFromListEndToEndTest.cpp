// 信息地雷 opened from the quote list for a share no chart has shown, against the local quote
// server over loopback, on the trader's page: its information index is not on disk, so the
// dialog asks the server for it, says so while it waits and lists the items when they arrive;
// without a server it says there are none. Opened from the menu over the list, the dialog takes
// the keyboard at once: Down moves in its list and Esc closes it.
#include "trend/TradingPageFixture.h"

#include "data/CacheFiles.h"
#include "platform/forms/Menu.h"
#include "shell/InfoLinkSurface.h"
#include "shell/MainFrame.h"
#include "views/InfoMineFile.h"
#include "views/InfoRequests.h"
#include "views/Infolink.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using tradingpage::TradingPageTest;

// Requests without a server: offline browsing.
class OfflineRequests final : public zuvo::views::IInfoRequests {
 public:
  bool Connected() override { return false; }
  bool RequestInfoMineIndex(int, int, int, std::uint32_t) override {
    ++asked;
    return false;
  }
  void RequestInfoMineText(int, int, int, const char*, std::uint32_t, std::uint32_t, std::uint32_t) override {}
  int asked = 0;
};

class InfoLinkFromList : public TradingPageTest {
 protected:
  InfoLinkFromList() : TradingPageTest(ZUVO_SYSTEM_INDICATOR_FILE) {}
  void TearDown() override {
    if (InfoLinkDlg != nullptr) TComponent::Free(InfoLinkDlg);
    TradingPageTest::TearDown();
  }
  // Down in the quote list until its selected row is a share whose index of kind 2 is not on
  // disk (none of the page's charts shows it); that share.
  STKPTR SelectShareWithoutIndex() {
    for (int step = 0; step < 20; ++step) {
      Press(VK_DOWN);
      main_.Pump();
      const int row = report_->Model().grid.row - report_->Model().grid.fixedRows;
      const STKPTR shown = report_->RowInstrument(row);
      const InstrumentRecord* record = GetInstrumentRecord(shown);
      std::string indexPath;
      if (record == nullptr || shown == kline_->attr.instrument || shown == trend_->attr.instrument) continue;
      if (InstrumentCode(record).rfind('6', 0) != 0) continue;   // a share, not an index
      if (!zuvo::views::InfoMinePaths(shown, 2, &indexPath, nullptr) || std::filesystem::exists(indexPath)) continue;
      return shown;
    }
    ADD_FAILURE() << "no share without an information index in the list";
    return STKPTR();
  }
  TInfoLinkDlg* Dialog() const { return dynamic_cast<TInfoLinkDlg*>(InfoLinkDlg); }
  // The trader clicks into the quote list, selects a share without an index (SelectShareWithoutIndex)
  // and chooses 新闻 > 信息地雷: the dialog, shown for that share; null (a failure reported) when
  // it did not come up.
  TInfoLinkDlg* OpenFromTheList() {
    ClickInto(report_);
    if (frame_->PageWindow()->activeCell != report_) {
      ADD_FAILURE() << "the click made the quote list the active cell";
      return nullptr;
    }
    const STKPTR share = SelectShareWithoutIndex();
    if (HasFailure()) return nullptr;
    frame_->N161->Click();
    main_.Pump();
    TInfoLinkDlg* dialog = Dialog();
    if (dialog == nullptr || !dialog->Visible()) {
      ADD_FAILURE() << "新闻 > 信息地雷 shows the dialog";
      return nullptr;
    }
    EXPECT_EQ(dialog->instrument, share);
    return dialog;
  }
  // The dialog has the keyboard: Down moves its selection, Esc closes it.
  void ExpectKeysReachTheDialog() {
    TInfoLinkDlg* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(GetFocus(), dialog->ListBox1->Handle()) << "the list has the keyboard";
    const int selected = dialog->ListBox1->ItemIndex();
    if (dialog->ListBox1->Items()->Count() > 1) {
      Press(VK_DOWN);
      main_.Pump();
      EXPECT_EQ(dialog->ListBox1->ItemIndex(), selected + 1) << "Down moves in the list";
    }
    PressIn(GetFocus() != nullptr ? GetFocus() : frame_->Handle(), VK_ESCAPE, "\x1b");
    main_.Pump();
    EXPECT_FALSE(dialog->Visible()) << "Esc closes the dialog";
  }
  // Typed as the windowing system delivers keys: to the window that has the keyboard.
  void Press(int key, const char* text = nullptr) {
    HWND focus = GetFocus();
    PressIn(focus != nullptr ? focus : frame_->Handle(), key, text);
  }
};

TEST_F(InfoLinkFromList, AskedForTheIndexFilledWhenItArrivesAndTakesTheKeyboard) {
  StartFrame();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(MakeTradingPage());
  TInfoLinkDlg* dialog = OpenFromTheList();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(Pump([&] { return dialog->RecordCount() > 0; })) << "the server's index fills the dialog";
  EXPECT_EQ(dialog->ListBox1->Items()->Count(), dialog->RecordCount());
  EXPECT_EQ(dialog->ListBox1->Items()->Get(0), dialog->RowText(dialog->RecordCount() - 1)) << "newest first";
  ExpectKeysReachTheDialog();
}

// After a restart the dialog is made anew and the share's index is on disk already: nothing
// arrives later to fill the list, and the dialog opened by its hot key (16 Enter typed over the
// list, through the keyboard wizard) takes the keyboard all the same.
TEST_F(InfoLinkFromList, OpenedByItsHotKeyAfterARestartTakesTheKeyboard) {
  StartFrame();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(MakeTradingPage());
  TInfoLinkDlg* dialog = OpenFromTheList();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(Pump([&] { return dialog->RecordCount() > 0; })) << "the server's index is on disk";
  const STKPTR share = dialog->instrument;
  TComponent::Free(InfoLinkDlg);
  main_.Pump();
  ASSERT_EQ(InfoLinkDlg, nullptr);

  ClickInto(report_);
  ASSERT_EQ(report_->attr.instrument, share) << "the list keeps the share selected";
  queued_->ran.clear();
  TypeIn(GetFocus(), "16");
  Press(VK_RETURN, "\r");
  main_.Pump();
  EXPECT_EQ(queued_->ran, std::vector<std::string>{"TSmartKB"});
  dialog = Dialog();
  ASSERT_NE(dialog, nullptr) << "16 opens 信息地雷";
  ASSERT_TRUE(dialog->Visible());
  EXPECT_EQ(dialog->instrument, share);
  EXPECT_GT(dialog->RecordCount(), 0) << "listed from disk at once";
  ExpectKeysReachTheDialog();
}

TEST_F(InfoLinkFromList, WithoutAServerTheDialogSaysThereIsNoneAndTakesTheKeyboard) {
  StartFrame();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(MakeTradingPage());
  OfflineRequests offline;
  zuvo::views::ScopedInfoRequests requests(&offline);
  TInfoLinkDlg* dialog = OpenFromTheList();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->RecordCount(), 0);
  ASSERT_EQ(dialog->ListBox1->Items()->Count(), 1);
  EXPECT_EQ(dialog->ListBox1->Items()->Get(0), TInfoLinkDlg::kNoItemsText);
  ExpectKeysReachTheDialog();
}

}  // namespace
