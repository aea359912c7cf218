#include "BlockEditFixture.h"

#include "platform/forms/Form.h"
#include "views/Modifybk.h"

#include <gtest/gtest.h>

using namespace zuvo::views;
using viewstest::BlockEditFixture;

namespace {

class ModiBk : public BlockEditFixture {
 protected:
  // Typing into the code field (a field without a window raises no change of its own).
  static void Type(TModiBk* form, const char* text) {
    form->Edit2->SetText(text);
    form->Edit2Change(form->Edit2);
  }
  std::vector<std::string> CandidateCodes(const ModiBkModel& model) const {
    std::vector<std::string> codes;
    for (const InstrumentRecord& r : model.CandidateRecords()) codes.push_back(r.code);
    return codes;
  }
};

TEST_F(ModiBk, SourcesAreThePerMarketBlocksAndTheFirstIsListed) {
  ModiBkModel model;
  ASSERT_EQ(model.SourceCount(), 2);
  EXPECT_EQ(model.Source(), 0);
  EXPECT_EQ(CandidateCodes(model),
            (std::vector<std::string>{"600000", "600001", "600002", "000002", "510050", "600100", "600003"}));
  model.SetSource(1);
  EXPECT_EQ(CandidateCodes(model), (std::vector<std::string>{"CU01", "AL01"}));
  EXPECT_EQ(model.Name(), "新板块");
  EXPECT_EQ(model.Kind(), kBlockUser);
  EXPECT_EQ(model.EditedBlock(), -1);
}

TEST_F(ModiBk, FilterByCodeNamePrefixAndPinyin) {
  ModiBkModel model;
  const struct {
    const char* typed;
    std::vector<std::string> codes;
  } cases[] = {
      {"600", {"600000", "600001", "600002", "600100", "600003"}},   // digits: code only
      {"6001", {"600100"}},
      {"万", {"000002"}},              // name prefix
      {"50e", {"510050"}},             // name prefix, any case
      {"ZG", {"600001"}},              // 中国 by initials
      {"zg", {"600001"}},
      {"Z.G", {"600002"}},             // 中 . 国 (中信国安)
      {"wka", {"000002"}},             // 万科A: the ASCII letter is its own cell
      {"PG", {"600100"}},              // full-width Ｐ and 股
      {"p", {"600000", "600001", "600100"}},
      {"XYZ", {}},
      {"", {"600000", "600001", "600002", "000002", "510050", "600100", "600003"}},
  };
  for (const auto& c : cases) {
    model.SetFilter(c.typed);
    EXPECT_EQ(CandidateCodes(model), c.codes) << c.typed;
    EXPECT_EQ(model.Candidates().size(), model.CandidateRecords().size());
  }
}

TEST_F(ModiBk, LevelTwoCharactersComeFromTheSettings) {
  ModiBkModel plain;
  plain.SetFilter("ZY");
  EXPECT_TRUE(plain.Candidates().empty());

  testsupport::WriteBytes(install.cfg() / "SETTING.INI", "[PYLEVEL2]\r\nZ=谮\r\n");
  zuvo::platform::profile::ClearCache();
  ModiBkModel model;
  EXPECT_TRUE(model.Level2().configured);
  model.SetFilter("ZY");
  EXPECT_EQ(CandidateCodes(model), (std::vector<std::string>{"600003"}));
}

TEST_F(ModiBk, AddingSkipsDuplicatesAndGoneInstruments) {
  ModiBkModel model;
  model.LoadBlock(Slot(user));
  EXPECT_EQ(model.Name(), "自选");
  EXPECT_EQ(Codes(model.Members()), (std::vector<std::string>{"600001", "000002", "CU01"}));
  // Rows 0 and 1 (600000, 600001): 600001 is held already; row 1 twice adds nothing either.
  EXPECT_EQ(model.AddCandidates({0, 1, 1, 99, -1}), 1);
  EXPECT_EQ(Codes(model.Members()), (std::vector<std::string>{"600001", "000002", "CU01", "600000"}));
  EXPECT_EQ(model.AddAllCandidates(), 4);
  EXPECT_EQ(model.Members().size(), 8u);

  // An instrument that leaves the market stays a member but is not listed, and is not added.
  sh->count = 6;   // 600003 is gone
  EXPECT_EQ(model.ListedMembers().size(), 7u);
  EXPECT_EQ(model.Members().size(), 8u);
  ModiBkModel fresh;
  fresh.SetFilter("");
  EXPECT_EQ(fresh.Candidates().size(), 6u);
}

TEST_F(ModiBk, RemoveClearAndMovesWithSeveralSelected) {
  ModiBkModel model;
  model.AddAllCandidates();   // 600000 600001 600002 000002 510050 600100 600003
  std::vector<bool> selected = {true, false, true, true, false, false, true};
  model.MoveUp(selected);   // the first stays; the others pass one unselected member each
  EXPECT_EQ(Codes(model.Members()),
            (std::vector<std::string>{"600000", "600002", "000002", "600001", "510050", "600003", "600100"}));
  EXPECT_EQ(selected, (std::vector<bool>{true, true, true, false, false, true, false}));
  model.MoveDown(selected);
  EXPECT_EQ(Codes(model.Members()),
            (std::vector<std::string>{"600001", "600000", "600002", "000002", "510050", "600100", "600003"}));
  EXPECT_EQ(selected, (std::vector<bool>{false, true, true, true, false, false, true}));

  model.RemoveMembers(selected);
  EXPECT_EQ(Codes(model.Members()), (std::vector<std::string>{"600001", "510050", "600100"}));
  model.ClearMembers();
  EXPECT_TRUE(model.Members().empty());
}

TEST_F(ModiBk, ConfirmRules) {
  ModiBkModel model;
  EXPECT_EQ(model.Confirm("新的"), ModiBkConfirm::kNoMembers);
  model.AddCandidates({2, 0});
  // Taken by another block in another letter case, or by a block of another kind.
  EXPECT_EQ(model.Confirm("myblk"), ModiBkConfirm::kNameTaken);
  EXPECT_EQ(model.Confirm("预设"), ModiBkConfirm::kNameTaken);
  EXPECT_FALSE(model.Confirmed());
  for (const char* bad : {"", "a]b", " lead", "two\r\nlines"}) {
    EXPECT_EQ(model.Confirm(bad), ModiBkConfirm::kNameInvalid) << bad;
  }
  // Sixteen bytes: cut to fifteen on a character boundary (seven characters).
  EXPECT_EQ(model.Confirm("一二三四五六七八"), ModiBkConfirm::kOk);
  EXPECT_TRUE(model.Confirmed());
  EXPECT_EQ(model.Name(), "一二三四五六七");
  EXPECT_EQ(model.Members()[0].position, 0);
  EXPECT_EQ(model.Members()[1].position, 1);

  // A block keeps its own name in another case.
  ModiBkModel edit;
  edit.LoadBlock(Slot(myBlk));
  EXPECT_EQ(edit.Confirm("MYBLK"), ModiBkConfirm::kOk);
  EXPECT_EQ(edit.Confirm("自选"), ModiBkConfirm::kNameTaken);
}

TEST_F(ModiBk, AFullBlockTakesNoMore) {
  std::vector<InstrumentRecord> many;
  char code[8];
  for (int i = 0; i < kMaxBlockMembers + 10; ++i) {
    std::snprintf(code, sizeof code, "%06d", i);
    many.push_back(markettest::MakeInstrument(code, 0, "股票"));
  }
  markets.Add(2, markettest::MakeRecord("BIG", 1, kMaxBlockMembers + 10, 1, "big"), many);
  RebuildBlocks();
  ModiBkModel model;
  ASSERT_EQ(model.SourceCount(), 3);
  model.SetSource(2);
  ASSERT_EQ(model.Candidates().size(), static_cast<std::size_t>(kMaxBlockMembers));
  model.LoadBlock(Slot(FindBlockByName("自选")));
  EXPECT_EQ(model.AddAllCandidates(), kMaxBlockMembers - 3);
  EXPECT_EQ(model.Members().size(), static_cast<std::size_t>(kMaxBlockMembers));
  model.SetSource(0);
  EXPECT_EQ(model.AddCandidates({0}), 0);
}

// ---- the form ----

TEST_F(ModiBk, FormListsNamesAndEnterAddsTheOnlyCandidate) {
  auto* form = NewForm<TModiBk>(nullptr);
  form->LoadBlock(Slot(user));
  EXPECT_EQ(form->Edit1->Text(), "自选");
  ASSERT_EQ(form->ComboBox1->Items()->Count(), 2);
  ASSERT_EQ(form->ListBox1->Items()->Count(), 3);
  EXPECT_EQ(form->ListBox1->Items()->Get(0), "中国平安");
  EXPECT_EQ(form->ListBox2->Items()->Count(), 7);
  EXPECT_EQ(form->ListBox2->ItemIndex(), 0);

  Type(form, "ZG");   // 中国平安, a member already: Enter adds nothing
  EXPECT_EQ(form->ListBox2->Items()->Count(), 1);
  WORD enter = VK_RETURN;
  form->Edit2KeyDown(form->Edit2, enter, TShiftState());
  EXPECT_EQ(form->Model().Members().size(), 3u);

  Type(form, "pf");
  ASSERT_EQ(form->ListBox2->Items()->Count(), 1);
  EXPECT_EQ(form->ListBox2->Items()->Get(0), "浦发银行");
  enter = VK_RETURN;
  form->Edit2KeyDown(form->Edit2, enter, TShiftState());
  EXPECT_EQ(form->Edit2->Text(), "");
  EXPECT_EQ(form->ListBox1->Items()->Count(), 4);
  EXPECT_EQ(form->ListBox1->Items()->Get(3), "浦发银行");
  EXPECT_EQ(form->ListBox2->Items()->Count(), 7);   // the cleared field lists the source again

  // Two candidates: Enter adds nothing.
  Type(form, "60000");
  EXPECT_EQ(form->ListBox2->Items()->Count(), 4);
  enter = VK_RETURN;
  form->Edit2KeyDown(form->Edit2, enter, TShiftState());
  EXPECT_EQ(form->Model().Members().size(), 4u);
  TComponent::Free(form);
}

TEST_F(ModiBk, FormMovesAndRemovesTheSelectedRows) {
  auto* form = NewForm<TModiBk>(nullptr);
  form->LoadBlock(Slot(user));   // 中国平安 万科A 沪铜
  form->ListBox1->SetSelected(0, false);
  form->ListBox1->SetSelected(2, true);
  form->UpClick(nullptr);
  EXPECT_EQ(Codes(form->Model().Members()), (std::vector<std::string>{"600001", "CU01", "000002"}));
  EXPECT_TRUE(form->ListBox1->Selected(1));
  EXPECT_FALSE(form->ListBox1->Selected(2));
  form->RemoveClick(nullptr);
  EXPECT_EQ(Codes(form->Model().Members()), (std::vector<std::string>{"600001", "000002"}));
  form->ClearClick(nullptr);
  EXPECT_EQ(form->ListBox1->Items()->Count(), 0);
  TComponent::Free(form);
}

TEST_F(ModiBk, RefusedConfirmStaysOpenWithItsMessage) {
  zuvo::platform::ScopedScriptedMessageBoxes boxes;
  zuvo::platform::ScopedScriptedModalRunner runner;
  runner->OnFailure = [](const std::string& text) { ADD_FAILURE() << text; };
  runner->Add("ModiBk", [](TForm& f) {
    auto& form = dynamic_cast<TModiBk&>(f);
    form.OkClick(nullptr);   // no members
    EXPECT_EQ(form.ModalResult(), mrNone);
    form.SelectAllClick(nullptr);
    form.Edit1->SetText("myBLK");
    form.OkClick(nullptr);
    EXPECT_EQ(form.ModalResult(), mrNone);
    form.Edit1->SetText("a]b");   // would not read back as its own section
    form.OkClick(nullptr);
    EXPECT_EQ(form.ModalResult(), mrNone);
    form.Edit1->SetText("新名");
    form.OkClick(nullptr);
  });
  auto* form = NewForm<TModiBk>(nullptr);
  EXPECT_EQ(form->ShowModal(), mrOk);
  EXPECT_TRUE(form->Model().Confirmed());
  EXPECT_EQ(form->Model().Name(), "新名");
  const auto shown = boxes->Shown();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].text, "请先选择商品。  ");
  EXPECT_EQ(shown[0].caption, "警告");
  EXPECT_EQ(shown[0].icon, static_cast<UINT>(MB_ICONWARNING));
  EXPECT_TRUE(shown[0].topMost);
  EXPECT_EQ(shown[1].text, "板块“myBLK”已存在，请使用其它的板块名称。  ");
  EXPECT_EQ(shown[2].caption, "警告");
  EXPECT_NE(shown[2].text.find("“]”"), std::string::npos);
  TComponent::Free(form);
}

}  // namespace
