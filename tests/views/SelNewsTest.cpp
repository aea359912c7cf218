// The news-type picker: the two lists filled from the file, moves between them, and the
// selection flow that writes the filter and reloads the type list only on OK after a change.
#include "views/Selnews.h"

#include "platform/kernel/FileFaults.h"
#include "platform/forms/Form.h"
#include "platform/forms/ListBox.h"
#include "platform/windows/Message.h"
#include "shell/ModalDialog.h"
#include "support/TempInstall.h"
#include "widgets/Xpbutton.h"
#include "widgets/Xplistbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace zuvo::views;

namespace {

// Types 1..5 named, 1 and 4 chosen; 6 chosen without a name.
const char kFile[] =
    "[NEWSTYPE]\r\n"
    "Filter=41,0,0,0\r\n"
    "ID1=综合\r\n"
    "ID2=股票\r\n"
    "ID3=期货\r\n"
    "ID4=外汇\r\n"
    "ID5=债券\r\n"
    "ID6=\r\n"
    "ID4_BRANCH1=美元,美元\r\n";

std::vector<int> EntryIds(const std::vector<NewsTypePicker::Entry>& entries) {
  std::vector<int> ids;
  for (const auto& entry : entries) ids.push_back(entry.id);
  return ids;
}

std::vector<std::string> Rows(TListBox* box) {
  std::vector<std::string> rows;
  for (int i = 0; i < box->Items()->Count(); ++i) rows.push_back(box->Items()->Get(i));
  return rows;
}

TEST(SelNewsPickerTest, FillSplitsNamedTypesByTheFilter) {
  NewsTypePicker picker;
  picker.Fill(NewsTypeTextReader(kFile));
  EXPECT_EQ(EntryIds(picker.Chosen()), (std::vector<int>{1, 4}));
  EXPECT_EQ(EntryIds(picker.Available()), (std::vector<int>{2, 3, 5}));
  EXPECT_EQ(picker.Chosen()[1].name, "外汇");
  EXPECT_EQ(picker.ChosenSelected(), 0);
  EXPECT_EQ(picker.AvailableSelected(), 0);
  EXPECT_FALSE(picker.Changed());
  // Type 6 is chosen without a name: in neither list, so the filter leaves it out.
  EXPECT_EQ(picker.Filter().Format(), "9,0,0,0");
}

TEST(SelNewsPickerTest, MovesAppendToTheOtherListAndSelectTheRowBefore) {
  struct Step {
    bool add;      // 添加 <- (else 删除 ->)
    int select;    // the row selected first in the source list
    std::vector<int> chosen, available;
    int chosenSelected, availableSelected;
  };
  const Step steps[] = {
      {true, 1, {1, 4, 3}, {2, 5}, 0, 0},      // 期货 over; the row before it selected
      {true, 0, {1, 4, 3, 2}, {5}, 0, 0},      // row 0 stays selected
      {false, 2, {1, 4, 2}, {5, 3}, 1, 0},
      {true, 1, {1, 4, 2, 3}, {5}, 1, 0},
      {true, 0, {1, 4, 2, 3, 5}, {}, 1, -1},   // the available list is empty now
      {true, 0, {1, 4, 2, 3, 5}, {}, 1, -1},   // nothing to add: nothing happens
      {false, 4, {1, 4, 2, 3}, {5}, 3, 0},     // the emptied list gets a selection again
  };
  NewsTypePicker picker;
  picker.Fill(NewsTypeTextReader(kFile));
  int n = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(n++);
    if (step.add) {
      picker.SelectAvailable(step.select);
      picker.Add();
    } else {
      picker.SelectChosen(step.select);
      picker.Remove();
    }
    EXPECT_EQ(EntryIds(picker.Chosen()), step.chosen);
    EXPECT_EQ(EntryIds(picker.Available()), step.available);
    EXPECT_EQ(picker.ChosenSelected(), step.chosenSelected);
    EXPECT_EQ(picker.AvailableSelected(), step.availableSelected);
    EXPECT_TRUE(picker.Changed());
  }
  EXPECT_EQ(picker.Filter().Format(), "15,0,0,0");

  NewsTypePicker empty;
  empty.Fill(NewsTypeTextReader("[NEWSTYPE]\nFilter=-1,-1,-1,-1\n"));
  EXPECT_FALSE(empty.Add());
  EXPECT_FALSE(empty.Remove());
  EXPECT_FALSE(empty.Changed());
  EXPECT_EQ(empty.ChosenSelected(), -1);
}

// ---- the form and the selection flow ----
class SelNewsFlowTest : public testing::Test {
 protected:
  void SetUp() override {
    runner->OnFailure = [](const std::string& text) { ADD_FAILURE() << text; };
    testsupport::WriteWholeFile(file, kFile, sizeof kFile - 1);
    LoadNewsTypes();
    owner = NewForm<TForm>(nullptr);
    owner->SetName("NewsViewStandIn");
  }
  void TearDown() override {
    TComponent::Free(owner);
    zuvo::platform::ProcessPendingMessages();
    FreeNewsTypes();
  }
  std::string FileBytes() const { return testsupport::ReadBytes(file); }
  std::vector<std::string> CfgFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(install.cfg()))
      names.push_back(entry.path().filename().string());
    return names;
  }
  // Runs the flow with `script` as the user; returns what the flow returned.
  template <class Script>
  bool Run(Script script) {
    runner->Add("TSelNewsTypes", [script](TForm& form) mutable {
      EXPECT_EQ(ModalDialogDepth(), 1);
      script(static_cast<TSelNewsTypes&>(form));
    });
    const std::size_t ranBefore = runner->Ran().size();
    const bool written = RunNewsTypePicker(owner);
    EXPECT_EQ(ModalDialogDepth(), 0);
    EXPECT_EQ(runner->Ran().size(), ranBefore + 1);
    return written;
  }

  testsupport::TempInstall install;
  std::filesystem::path file = install.cfg() / "NewsType.INI";
  zuvo::platform::ScopedScriptedModalRunner runner;
  TForm* owner = nullptr;
};

TEST_F(SelNewsFlowTest, TheFormShowsThePickersListsAndDoubleClicksMoveTypes) {
  auto* form = NewForm<TSelNewsTypes>(owner);
  EXPECT_EQ(form->Caption(), "选择新闻类型");
  EXPECT_EQ(form->Label1->Caption(), "已选择的类型:");
  EXPECT_EQ(form->Button1->Caption(), "添加 <-");
  EXPECT_EQ(Rows(form->ListBox1), (std::vector<std::string>{"综合", "外汇"}));
  EXPECT_EQ(Rows(form->ListBox2), (std::vector<std::string>{"股票", "期货", "债券"}));
  EXPECT_EQ(form->ListBox1->ItemIndex(), 0);
  EXPECT_EQ(form->ListBox2->ItemIndex(), 0);

  form->ListBox2->SetItemIndex(2);
  form->ListBox2DblClick(form->ListBox2);
  EXPECT_EQ(Rows(form->ListBox1), (std::vector<std::string>{"综合", "外汇", "债券"}));
  EXPECT_EQ(Rows(form->ListBox2), (std::vector<std::string>{"股票", "期货"}));
  EXPECT_EQ(form->ListBox2->ItemIndex(), 1);

  form->ListBox1->SetItemIndex(0);
  form->Button2->Click();
  EXPECT_EQ(Rows(form->ListBox1), (std::vector<std::string>{"外汇", "债券"}));
  EXPECT_EQ(Rows(form->ListBox2), (std::vector<std::string>{"股票", "期货", "综合"}));
  EXPECT_EQ(form->ListBox1->ItemIndex(), 0);
  EXPECT_TRUE(form->Picker().Changed());
  TComponent::Free(form);
}

TEST_F(SelNewsFlowTest, OkAfterMovesWritesTheFilterAndReloadsTheList) {
  int told = 0;
  NewsTypesSubscription view([&told] { ++told; });
  const bool written = Run([](TSelNewsTypes& form) {
    form.ListBox2->SetItemIndex(1);   // 期货
    form.Button1->Click();
    form.ListBox1->SetItemIndex(0);   // 综合
    form.ListBox1DblClick(form.ListBox1);
    form.Button3->Click();
  });
  EXPECT_TRUE(written);
  EXPECT_EQ(told, 1);
  std::vector<int> ids;
  for (const auto& type : NewsTypes()) ids.push_back(type.id);
  EXPECT_EQ(ids, (std::vector<int>{3, 4}));
  EXPECT_EQ(NewsBranchCount(4), 1);
  EXPECT_NE(FileBytes().find("Filter=12,0,0,0\r\n"), std::string::npos);
  // Written through the upper-case name, into the one file the readers open.
  EXPECT_EQ(CfgFiles(), (std::vector<std::string>{"NewsType.INI"}));
}

TEST_F(SelNewsFlowTest, OkWithoutAChangeAndCancelAfterMovesChangeNothing) {
  const std::string before = FileBytes();
  int told = 0;
  NewsTypesSubscription view([&told] { ++told; });

  EXPECT_FALSE(Run([](TSelNewsTypes& form) { form.Button3->Click(); }));
  EXPECT_FALSE(Run([](TSelNewsTypes& form) {
    form.Button1->Click();
    form.Button1->Click();
    form.Button2->Click();
    form.Button4->Click();
  }));
  EXPECT_EQ(FileBytes(), before);
  EXPECT_EQ(told, 0);
  std::vector<int> ids;
  for (const auto& type : NewsTypes()) ids.push_back(type.id);
  EXPECT_EQ(ids, (std::vector<int>{1, 4}));
}

TEST_F(SelNewsFlowTest, AFilterThatCannotBeWrittenIsNotTakenOver) {
  const std::string before = FileBytes();
  int told = 0;
  NewsTypesSubscription view([&told] { ++told; });
  zuvo::platform::files::ScopedFileFault fullDisk(zuvo::platform::files::FileCall::kWrite, 1,
                                                  zuvo::platform::files::FaultRepeat::kEveryCallFromNth, ENOSPC);
  EXPECT_FALSE(Run([](TSelNewsTypes& form) {
    form.Button1->Click();
    form.Button3->Click();
  }));
  EXPECT_GT(fullDisk.Failures(), 0);
  EXPECT_EQ(FileBytes(), before);
  EXPECT_EQ(told, 0);
  ASSERT_EQ(NewsTypes().size(), 2u);
  EXPECT_EQ(NewsTypes()[1].id, 4);
}

}  // namespace
