// The quote list's wheel option through the program's dialogs: the options dialog reduced to its
// wheel panel, the chosen item on OK, nothing on Cancel.
#include "shell/ProgramDialogs.h"

#include "ShellSettingsFixture.h"
#include "dialogs/Quoteoption.h"
#include "platform/Form.h"
#include "platform/Panel.h"
#include "platform/Profile.h"
#include "widgets/Xpbutton.h"
#include "widgets/Xpcombobox.h"
#include "widgets/Xplistbox.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using shelltest::ShellSettings;
using zuvo::platform::ScopedScriptedModalRunner;

std::string Ui(const char* key) {
  char value[64] = {};
  GetPrivateProfileStringA("UI", key, "<none>", value, sizeof value, "..\\user\\defui.ini");
  return value;
}

class WheelOptionDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runner_->OnFailure = [](const std::string& text) { ADD_FAILURE() << text; };
    owner_ = NewForm<TForm>(nullptr);
  }
  void TearDown() override { TComponent::Free(owner_); }

  ShellSettings settings_;
  ScopedScriptedModalRunner runner_;
  TProgramDialogs dialogs_;
  TForm* owner_ = nullptr;
};

TEST_F(WheelOptionDialogTest, ShowsOnlyTheWheelPanelAndAnswersTheChosenItem) {
  settings_.SetUi("Property", "1");
  const STKPTR instrument(0, 0, 1);
  runner_->Add("QuoteOptionDlg", [&](TForm& form) {
    auto& dialog = static_cast<TQuoteOptionDlg&>(form);
    EXPECT_EQ(dialog.Instrument, instrument);
    EXPECT_FALSE(dialog.XPListBox1->Visible());
    EXPECT_FALSE(dialog.Panel1->Visible());
    EXPECT_FALSE(dialog.GroupBox1->Visible());
    EXPECT_FALSE(dialog.GroupBox2->Visible());
    EXPECT_TRUE(dialog.Panel2->Visible());
    EXPECT_EQ(dialog.Panel2->Left(), dialog.XPListBox1->Left());
    EXPECT_EQ(dialog.XPButton1->Left(), dialog.Panel2->Left() + 286);
    EXPECT_EQ(dialog.XPButton2->Left(), dialog.Panel2->Left() + 365);
    EXPECT_EQ(dialog.Width(), dialog.Panel2->Left() + dialog.Panel2->Width() + 10);
    EXPECT_EQ(dialog.XPComboBox2->ItemIndex(), 1);
    dialog.XPComboBox2->SetItemIndex(2);
    dialog.XPButton1->Click();
  });
  EXPECT_EQ(dialogs_.ChooseWheelOption(owner_, instrument, 1), std::optional<int>(2));
  // The dialog's OK keeps the choice as the user's default too, and only that.
  EXPECT_EQ(Ui("Property"), std::to_string(1 | 0x100));
  EXPECT_EQ(Ui("MainGraph"), "<none>");

  runner_->Add("QuoteOptionDlg", [](TForm& form) {
    auto& dialog = static_cast<TQuoteOptionDlg&>(form);
    dialog.XPComboBox2->SetItemIndex(0);
    dialog.XPButton2->Click();
  });
  EXPECT_EQ(dialogs_.ChooseWheelOption(owner_, instrument, 2), std::nullopt);
  EXPECT_EQ(Ui("Property"), std::to_string(1 | 0x100));
}

}  // namespace
