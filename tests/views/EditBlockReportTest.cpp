// The block dialog as the quote list meets it: the list's 加入板块 command chooses through it, and
// a user block deleted in it leaves the open lists.
#include "ReportFixture.h"

#include "data/Messages.h"
#include "platform/forms/Form.h"
#include "platform/windows/Message.h"
#include "platform/windows/MessageBox.h"
#include "shell/FakeShellHost.h"
#include "shell/ShellDialogs.h"
#include "views/Editblock.h"

#include <gtest/gtest.h>

using namespace zuvo::views;
using viewstest::ReportFixture;

namespace {

// The main window's part: a deleted block's tab leaves the list.
class ListsWindow : public TForm {
 public:
  explicit ListsWindow(ReportModel* list) : TForm(nullptr), list_(list) {}
  void WndProc(TMessage& message) override {
    if (message.Msg == MsgBlockDeleted) {
      list_->RemoveBlockTab(static_cast<int>(message.WParam & 0xFFFF));
      return;
    }
    TForm::WndProc(message);
  }

 private:
  ReportModel* list_;
};

class Host final : public shelltest::FakeShellHost {
 public:
  HWND MainWindowHandle() override { return window; }
  HWND window = nullptr;
};

class EditBlockReport : public ReportFixture {
 protected:
  void SetUp() override {
    ReportFixture::SetUp();
    previousHost = SetShellHost(&host);
    InstallBlockDialogs();
    runner->OnFailure = [](const std::string& text) { ADD_FAILURE() << text; };
  }
  void TearDown() override {
    RemoveBlockDialogs();
    SetShellHost(previousHost);
    ReportFixture::TearDown();
  }
  std::unique_ptr<ReportModel> Open(std::vector<std::uint16_t> blocks, std::uint16_t current) {
    const VIEW_ATTR_12 attr = Attr(blocks, current, STKPTR(0, 0, 3));
    auto model = std::make_unique<ReportModel>(&attr, nullptr, &client);
    model->grid.visibleRows = 3;
    model->InitView();
    return model;
  }

  Host host;
  IShellHost* previousHost = nullptr;
  zuvo::platform::ScopedScriptedModalRunner runner;
  zuvo::platform::ScopedScriptedMessageBoxes boxes;
};

TEST_F(EditBlockReport, TheListsChooserIsTheBlockDialog) {
  auto list = Open({user->id}, user->id);
  runner->Add("EdtBlk", [this](TForm& f) {
    auto& dialog = dynamic_cast<TEdtBlk&>(f);
    EXPECT_EQ(dialog.Mode(), 0);
    const int row = dialog.ListBox1->Items()->IndexOf("预设");
    ASSERT_GE(row, 0);
    EXPECT_EQ(dialog.BlockIds()[static_cast<std::size_t>(row)], preset->id);
    dialog.ListBox1->SetItemIndex(row);
    dialog.OkClick(nullptr);
  });
  list->N1Click();
  ASSERT_EQ(list->TabCount(), 2);
  EXPECT_EQ(list->TabBlock(1), preset->id);
  EXPECT_EQ(list->ShownBlock(), preset);
}

TEST_F(EditBlockReport, ADeletedBlockInAListsOnlyTabGivesTheFirstSysBlock) {
  testsupport::WriteBytes(install.cfg() / "SETTING.INI", "[PARAMETER]\r\nSysBlocks=上海期货 预设\r\n");
  zuvo::platform::profile::ClearCache();
  auto list = Open({user->id}, user->id);
  auto* window = new ListsWindow(list.get());
  host.window = window->Handle();

  boxes->Answer(IDYES);
  runner->Add("EdtBlk", [](TForm& f) {
    auto& dialog = dynamic_cast<TEdtBlk&>(f);
    dialog.ListBox1->SetItemIndex(dialog.ListBox1->Items()->IndexOf("自选"));
    dialog.DeleteClick(nullptr);
    f.SetModalResult(mrCancel);
  });
  ShellDialogs().EditUserBlocks(nullptr);
  EXPECT_FALSE(user->used);
  ASSERT_EQ(list->TabCount(), 1);
  EXPECT_EQ(list->TabBlock(0), futuresBlock->id) << "the futures market's block is named 上海期货";
  TComponent::Free(window);
}

}  // namespace
