#include "BlockEditFixture.h"

#include "data/Messages.h"
#include "platform/forms/Form.h"
#include "platform/windows/Message.h"
#include "shell/ShellDialogs.h"
#include "shell/ViewTypes.h"
#include "views/Editblock.h"
#include "views/Modifybk.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace zuvo::views;
using viewstest::BlockEditFixture;
using zuvo::platform::ScopedScriptedMessageBoxes;
using zuvo::platform::ScopedScriptedModalRunner;

namespace {

// The main window as far as the block dialog goes: records the blocks it is told were deleted.
class DeletedBlocksWindow : public TForm {
 public:
  explicit DeletedBlocksWindow(TComponent* owner) : TForm(owner) {}
  void WndProc(TMessage& message) override {
    if (message.Msg == MsgBlockDeleted) {
      deleted.push_back(static_cast<int>(message.WParam));
      return;
    }
    TForm::WndProc(message);
  }
  std::vector<int> deleted;
};

class EditBlock : public BlockEditFixture {
 protected:
  void SetUp() override {
    BlockEditFixture::SetUp();
    previousHost = SetShellHost(&host);
    runner->OnFailure = [](const std::string& text) { ADD_FAILURE() << text; };
  }
  void TearDown() override {
    SetShellHost(previousHost);
    BlockEditFixture::TearDown();
  }
  static std::vector<std::string> Rows(TEdtBlk* dialog) {
    std::vector<std::string> rows;
    for (int i = 0; i < dialog->ListBox1->Items()->Count(); ++i) rows.push_back(dialog->ListBox1->Items()->Get(i));
    return rows;
  }
  // Selects the row of the block named `name`.
  static void SelectRow(TEdtBlk* dialog, const std::string& name) {
    const int row = dialog->ListBox1->Items()->IndexOf(name);
    ASSERT_GE(row, 0) << name;
    dialog->ListBox1->SetItemIndex(row);
  }

  viewstest::BlockHost host;
  IShellHost* previousHost = nullptr;
  ScopedScriptedModalRunner runner;
  ScopedScriptedMessageBoxes boxes;
};

TEST_F(EditBlock, ChoosingModeListsTheKindsAskedFor) {
  auto* all = new TEdtBlk(nullptr, 3, 0, 0);
  EXPECT_EQ(all->Caption(), "选择板块");
  EXPECT_FALSE(all->NewButton->Visible());
  EXPECT_FALSE(all->ModifyButton->Visible());
  EXPECT_FALSE(all->DeleteButton->Visible());
  // Table order: the per-market and per-category blocks, the preset block, the user blocks.
  ASSERT_GE(all->BlockIds().size(), 5u);
  EXPECT_EQ(all->BlockIds()[0], FindBlockByKey(kBlockPerMarket, 0)->id);
  EXPECT_EQ(all->ListBox1->ItemIndex(), 0);
  EXPECT_EQ(Rows(all).back(), "MyBlk");
  TComponent::Free(all);

  auto* users = new TEdtBlk(nullptr, 3, 3, 0);
  EXPECT_EQ(Rows(users), (std::vector<std::string>{"自选", "MyBlk"}));
  users->ListBox1->SetItemIndex(1);
  users->OkClick(nullptr);
  EXPECT_TRUE(users->Chosen());
  EXPECT_EQ(users->ChosenBlock(), myBlk->id);
  EXPECT_EQ(users->ModalResult(), mrOk);
  TComponent::Free(users);

  // Editing mode lists only user blocks, whatever kinds are asked for.
  auto* editing = new TEdtBlk(nullptr, 3, 0, 1);
  EXPECT_EQ(editing->Caption(), "编辑板块");
  EXPECT_TRUE(editing->NewButton->Visible());
  EXPECT_EQ(Rows(editing), (std::vector<std::string>{"自选", "MyBlk"}));
  TComponent::Free(editing);
}

TEST_F(EditBlock, TheSeamRunsTheChooser) {
  InstallBlockDialogs();
  runner->Add("EdtBlk", [](TForm& f) {
    auto& dialog = dynamic_cast<TEdtBlk&>(f);
    EXPECT_EQ(dialog.Caption(), "加入板块");
    dialog.ListBox1->SetItemIndex(1);
    dialog.ListBox1DblClick(nullptr);   // confirms in choosing mode
  });
  runner->Add("EdtBlk", [](TForm& f) { f.SetModalResult(mrCancel); });
  BlockChooserRequest request;
  request.lowestKind = kBlockUser;
  request.highestKind = kBlockUser;
  request.caption = "加入板块";
  EXPECT_EQ(ShellDialogs().ChooseBlock(nullptr, request), std::optional<std::uint16_t>(myBlk->id));
  EXPECT_EQ(ShellDialogs().ChooseBlock(nullptr, request), std::nullopt);
  RemoveBlockDialogs();
}

TEST_F(EditBlock, NewBlockIsSavedListedAndSelected) {
  runner->Add("ModiBk", [](TForm& f) {
    auto& editor = dynamic_cast<TModiBk&>(f);
    EXPECT_EQ(editor.Edit1->Text(), "新板块");
    editor.Edit1->SetText("新自选");
    editor.ListBox2->SetItemIndex(2);
    editor.ListBox2->SetSelected(0, false);
    editor.ListBox2->SetSelected(2, true);
    editor.AddClick(nullptr);   // 中信国安
    editor.OkClick(nullptr);
  });
  auto* dialog = new TEdtBlk(nullptr, 3, 3, 1);
  dialog->NewClick(nullptr);
  EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"自选", "MyBlk", "新自选"}));
  EXPECT_EQ(dialog->ListBox1->ItemIndex(), 2);
  BlockRecord* block = FindBlockByName("新自选");
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->kind, kBlockUser);
  EXPECT_EQ(Codes(block), (std::vector<std::string>{"600002"}));
  const BlockGroupRecord* group = FindUserBlockGroup();
  ASSERT_EQ(group->blockCount, 3);
  EXPECT_EQ(group->blockIds[2], block->id);
  EXPECT_EQ(block->group, group->id);
  EXPECT_EQ(block->key, 2);
  EXPECT_NE(UserFile().find("[新自选]\r\nI1=SH 600002\r\n"), std::string::npos);
  TComponent::Free(dialog);

  // Read back from the file.
  RebuildBlocks();
  ASSERT_NE(FindBlockByName("新自选"), nullptr);
  EXPECT_EQ(Codes(FindBlockByName("新自选")), (std::vector<std::string>{"600002"}));
}

TEST_F(EditBlock, ANewBlockAfterADeletionTakesAFreePlace) {
  // Delete 自选 (place 0): the group holds one block whose place is 1.
  boxes->Answer(IDYES);
  auto* dialog = new TEdtBlk(nullptr, 3, 3, 1);
  SelectRow(dialog, "自选");
  dialog->DeleteClick(nullptr);
  runner->Add("ModiBk", [](TForm& f) {
    auto& editor = dynamic_cast<TModiBk&>(f);
    editor.SelectAllClick(nullptr);
    editor.OkClick(nullptr);
  });
  dialog->NewClick(nullptr);
  const BlockRecord* created = FindBlockByName("新板块");
  ASSERT_NE(created, nullptr);
  EXPECT_NE(created->key, myBlk->key);
  EXPECT_EQ(FindBlockByKey(kBlockUser, created->key), created);
  TComponent::Free(dialog);
}

TEST_F(EditBlock, CancelledOrRefusedNewBlocksAddNothing) {
  const int before = BlockSlotCount;
  runner->Add("ModiBk", [](TForm& f) { f.SetModalResult(mrCancel); });
  auto* dialog = new TEdtBlk(nullptr, 3, 3, 1);
  dialog->NewClick(nullptr);
  EXPECT_EQ(BlockSlotCount, before);
  EXPECT_EQ(Rows(dialog).size(), 2u);

  // A full table: the message, and no editor.
  while (NewBlock() != nullptr) {
  }
  dialog->NewClick(nullptr);
  const auto shown = boxes->Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "自定义板块个数达到上限，无法添加。   ");
  EXPECT_EQ(shown[0].caption, "错误");
  EXPECT_EQ(shown[0].icon, static_cast<UINT>(MB_ICONERROR));
  EXPECT_TRUE(shown[0].topMost);
  EXPECT_EQ(runner->Ran().size(), 1u);
  TComponent::Free(dialog);
}

TEST_F(EditBlock, EditingRenamesSavesAndNotifiesTheViews) {
  runner->Add("ModiBk", [](TForm& f) {
    auto& editor = dynamic_cast<TModiBk&>(f);
    EXPECT_EQ(editor.Edit1->Text(), "MyBlk");
    editor.Edit1->SetText("Mine");
    editor.SelectAllClick(nullptr);
    editor.OkClick(nullptr);
  });
  auto* dialog = new TEdtBlk(nullptr, 3, 3, 1);
  SelectRow(dialog, "MyBlk");
  dialog->ListBox1DblClick(nullptr);   // edits in editing mode
  EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"自选", "Mine"}));
  EXPECT_STREQ(myBlk->name, "Mine");
  EXPECT_EQ(myBlk->memberCount, 7);
  ASSERT_EQ(host.notifications.size(), 1u);
  EXPECT_EQ(host.notifications[0].code, VN_BLOCKCHANGED);
  EXPECT_EQ(host.notifications[0].arg, myBlk->id);
  EXPECT_EQ(host.notifications[0].instrument.market, 0);
  EXPECT_EQ(host.notifications[0].instrument.index, 0);
  EXPECT_NE(UserFile().find("[Mine]\r\nI1=SH 600000\r\nI2=SH 600001\r\n"), std::string::npos);
  EXPECT_EQ(UserFile().find("[MyBlk]"), std::string::npos);

  // Cancelled: nothing changes and no one is told.
  runner->Add("ModiBk", [](TForm& f) { f.SetModalResult(mrCancel); });
  dialog->ModifyClick(nullptr);
  EXPECT_EQ(host.notifications.size(), 1u);
  TComponent::Free(dialog);
}

TEST_F(EditBlock, DeletingAsksThenRemovesSavesAndTellsTheMainWindow) {
  auto* window = new DeletedBlocksWindow(nullptr);
  host.window = window->Handle();
  const std::uint16_t id = user->id;
  auto* dialog = new TEdtBlk(nullptr, 3, 3, 1);
  SelectRow(dialog, "自选");

  boxes->Answer(IDNO);
  dialog->DeleteClick(nullptr);
  EXPECT_EQ(Rows(dialog).size(), 2u);
  EXPECT_TRUE(user->used);
  ASSERT_EQ(boxes->Shown().size(), 1u);
  EXPECT_EQ(boxes->Shown()[0].text, "确实要删除选中的板块吗？  ");
  EXPECT_EQ(boxes->Shown()[0].caption, "确认");
  EXPECT_EQ(boxes->Shown()[0].buttons, static_cast<UINT>(MB_YESNO));
  EXPECT_EQ(boxes->Shown()[0].icon, static_cast<UINT>(MB_ICONWARNING));

  boxes->Answer(IDYES);
  dialog->DeleteClick(nullptr);
  EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"MyBlk"}));
  EXPECT_EQ(dialog->ListBox1->ItemIndex(), 0);
  EXPECT_FALSE(user->used);
  const BlockGroupRecord* group = FindUserBlockGroup();
  ASSERT_EQ(group->blockCount, 1);
  EXPECT_EQ(group->blockIds[0], myBlk->id);
  EXPECT_EQ(UserFile().find("[自选]"), std::string::npos);
  EXPECT_NE(UserFile().find("[MyBlk]"), std::string::npos);
  EXPECT_EQ(window->deleted, (std::vector<int>{id}));
  TComponent::Free(dialog);
  TComponent::Free(window);
}

TEST_F(EditBlock, AFailedSaveIsToldAndTheBlockStaysInMemory) {
  // The user's file cannot be read (a folder in its place), so it is never written over.
  std::filesystem::remove(install.user() / "blocks.ini");
  std::filesystem::create_directory(install.user() / "blocks.ini");
  runner->Add("ModiBk", [](TForm& f) {
    auto& editor = dynamic_cast<TModiBk&>(f);
    editor.Edit1->SetText("Mine");
    editor.SelectAllClick(nullptr);
    editor.OkClick(nullptr);
  });
  auto* dialog = new TEdtBlk(nullptr, 3, 3, 1);
  SelectRow(dialog, "MyBlk");
  dialog->ModifyClick(nullptr);
  EXPECT_STREQ(myBlk->name, "Mine");
  EXPECT_EQ(myBlk->memberCount, 7);
  ASSERT_EQ(boxes->Shown().size(), 1u);
  EXPECT_EQ(boxes->Shown()[0].caption, "错误");
  TComponent::Free(dialog);
}

}  // namespace
