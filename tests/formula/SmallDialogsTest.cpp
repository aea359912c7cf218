// The parameter dialog (caption, layout, the range check with its Yes/No correction, defaults,
// an indicator without parameters), the reference-line dialog (cells read as numbers, Enter and
// Esc in a grid) and the one-line input dialog (Setup, password entry, limit, check box).
#include "core/TypedNumber.h"
#include "formula/DialogNumbers.h"
#include "formula/IndexModel.h"
#include "formula/Indexparam.h"
#include "formula/Indexrefline.h"
#include "formula/Inputtext.h"

#include "FormulaTestUtil.h"
#include "dialogs/SmallDialogFixture.h"
#include "platform/forms/Grid.h"
#include "platform/windows/Input.h"
#include "platform/windows/Sound.h"
#include "support/TypedNumbers.h"
#include "platform/forms/Panel.h"
#include "platform/windows/WinUser.h"
#include "widgets/Xpbutton.h"
#include "widgets/Xpcheckbox.h"
#include "widgets/Xpedit.h"
#include "widgets/Xpmemo.h"
#include "widgets/Xpstringgrid.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace smalldialogstest {

using dialogtest::SmallDialogTest;
using formulatest::Param;

std::unique_ptr<CZvIndex> Indicator(const char* name, std::initializer_list<CZvIndexParam> params,
                                    const char* usage = "") {
  auto index = std::make_unique<CZvIndex>();
  std::strncpy(index->name, name, sizeof index->name - 1);
  for (const CZvIndexParam& param : params) index->AddParam(param);
  index->SetUsageText(usage);
  return index;
}

// ---- Parameter dialog --------------------------------------------------------------------------

using ParamDialogTest = SmallDialogTest;

TEST_F(ParamDialogTest, CaptionNamesTheIndicatorAndEveryPeriod) {
  const char* names[] = {"即时", "1分", "3分", "任意分", "5分", "15分", "30分", "60分",
                         "日线", "周线", "月线", "季线", "任意天", "120分", "240分"};
  auto index = Indicator("MACD", {Param("SHORT", 2, 200, 12, 12)});
  for (int cycle = 0; cycle < 15; ++cycle) {
    auto* form = new TIndexParamDlg(owner, index.get(), cycle);
    EXPECT_EQ(form->Caption(), std::string("MACD 指标参数（") + names[cycle] + "）");
    TComponent::Free(form);
  }
  // A code outside the table names no period rather than reading past it.
  auto* form = new TIndexParamDlg(owner, index.get(), 15);
  EXPECT_EQ(form->Caption(), "MACD 指标参数（）");
  TComponent::Free(form);
}

TEST_F(ParamDialogTest, ShowsEachParameterAndLaysOutBelowTheLastRow) {
  auto index = Indicator("KDJ",
                         {Param("N", 1, 100, 9, 9), Param("M1", 2, 40, 3, 3.5), Param("LONGNAME", 1, 100, 3, 7)},
                         "usage text");
  const int rightEdge = [&] {
    auto* bare = new TIndexParamDlg(owner, nullptr, 8);
    const int edge = bare->Edits[1]->Left() + bare->Edits[1]->Width();
    TComponent::Free(bare);
    return edge;
  }();
  auto* form = new TIndexParamDlg(owner, index.get(), 8);
  EXPECT_EQ(form->Labels[0]->Caption(), "N:");
  EXPECT_EQ(form->Labels[1]->Caption(), "M1:");
  EXPECT_EQ(form->Labels[2]->Caption(), "LONGNAME:");
  EXPECT_EQ(form->Edits[0]->Text(), "9");
  EXPECT_EQ(form->Edits[1]->Text(), "3.5");
  EXPECT_EQ(form->Edits[2]->Text(), "7");
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(form->Labels[i]->Visible());
    EXPECT_TRUE(form->Edits[i]->Visible());
    EXPECT_EQ(form->Edits[i]->MaxLength(), 63);
  }
  for (int i = 3; i < 16; ++i) {
    EXPECT_FALSE(form->Labels[i]->Visible()) << i;
    EXPECT_FALSE(form->Edits[i]->Visible()) << i;
  }
  // The left edits start 3 pixels right of the widest left label; every edit keeps its right edge.
  const int widest = std::max(form->Labels[0]->Left() + form->Labels[0]->Width(),
                              form->Labels[2]->Left() + form->Labels[2]->Width());
  EXPECT_EQ(form->Edits[0]->Left(), widest + 3);
  EXPECT_EQ(form->Edits[2]->Left(), widest + 3);
  EXPECT_EQ(form->Edits[1]->Left() + form->Edits[1]->Width(), rightEdge);
  EXPECT_EQ(form->Memo1->Text(), "usage text");
  EXPECT_TRUE(form->Memo1->ReadOnly());
  EXPECT_EQ(form->CheckBox1->Caption(), "应用到所有周期");
  EXPECT_EQ(form->CheckBox1->Top(), form->Edits[2]->Top() + form->Edits[2]->Height() + 11);
  EXPECT_EQ(form->Memo1->Top(), form->CheckBox1->Top() + 27);
  EXPECT_EQ(form->Button1->Top(), form->Memo1->Top() + form->Memo1->Height() + 8);
  EXPECT_EQ(form->Button3->Top(), form->Button1->Top());
  EXPECT_EQ(form->Height(), form->Button1->Top() + form->Button1->Height() + 40);
  EXPECT_EQ(form->Button3->Caption(), "恢复默认值");
  TComponent::Free(form);
}

TEST_F(ParamDialogTest, OutOfRangeAsksAndNoCorrectsToTheNearerEnd) {
  struct Case {
    const char* name;
    const char* text;
    int answer;              // IDYES / IDNO
    TModalResult result;
    const char* corrected;   // Edit2 afterwards
    bool asked = true;
  };
  const Case cases[] = {
      {"200, No", "200", IDNO, mrOk, "100"},
      {"0, No", "0", IDNO, mrOk, "1"},
      {"200, Yes stays open", "200", IDYES, mrNone, "200"},
      {"1000, No", "1000", IDNO, mrOk, "100"},
      {"in range", "50", IDNO, mrOk, "50", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = boxes->Count();
    auto index = Indicator("T", {Param("A", 0, 10, 5, 5), Param("B", 1, 100, 10, 10)});
    auto* form = new TIndexParamDlg(owner, index.get(), 8);
    form->Edits[1]->SetText(c.text);
    boxes->Answer(c.answer);
    form->Button1Click(form->Button1);
    EXPECT_EQ(form->ModalResult(), c.result);
    EXPECT_EQ(form->Edits[1]->Text(), c.corrected);
    const auto shown = boxes->Shown();
    ASSERT_EQ(shown.size(), before + (c.asked ? 1 : 0));
    if (c.asked) {
      const auto& box = shown.back();
      EXPECT_EQ(box.text, "参数 B 超出了允许的取值范围，是否进行修改？如果点击“否”程序将自动修正。");
      EXPECT_EQ(box.caption, "警告");
      EXPECT_EQ(box.buttons, static_cast<UINT>(MB_YESNO));
      EXPECT_EQ(box.icon, static_cast<UINT>(MB_ICONWARNING));
      EXPECT_TRUE(box.topMost);
    }
    if (c.result == mrNone) {
      EXPECT_EQ(form->ActiveControl(), form->Edits[1]);
    }
    TComponent::Free(form);
  }
}

// A value is a number as a whole or refused: never read for the number it starts with, which a
// range check would then pass ("50x" as 50, "1,000" as 1).
TEST_F(ParamDialogTest, AValueThatIsNoNumberIsRefusedAndTheDialogStaysOpen) {
  for (const char* text : {"abc", "nan", "50x", "1,000", "0x10", "1.2.3", ".", "\xa3\xb5\xa3\xb0"}) {
    SCOPED_TRACE(text);
    const std::size_t before = boxes->Count();
    auto index = Indicator("T", {Param("A", 0, 10, 5, 5), Param("B", 1, 100, 10, 10)});
    auto* form = new TIndexParamDlg(owner, index.get(), 8);
    form->Edits[1]->SetText(text);
    form->Button1Click(form->Button1);
    EXPECT_EQ(form->ModalResult(), mrNone);
    EXPECT_EQ(form->Edits[1]->Text(), text) << "left as typed";
    ASSERT_EQ(boxes->Count(), before + 1);
    const auto box = boxes->Shown().back();
    EXPECT_EQ(box.text, "参数 B 不是有效的数值。  ");
    EXPECT_EQ(box.caption, "错误");
    EXPECT_EQ(box.icon, static_cast<UINT>(MB_ICONERROR));
    EXPECT_TRUE(box.topMost);
    EXPECT_EQ(form->ActiveControl(), form->Edits[1]);
    TComponent::Free(form);
  }
}

// The one table of typed inputs through the real edits (Ctrl+A over the old value, then the
// keys): a parameter holds exactly the number typed as the chart reads it after OK, or is refused
// with a message.
TEST_F(ParamDialogTest, EveryParameterHoldsTheNumberTypedOrRefusesIt) {
  auto index = Indicator("T", {Param("A", -1e12, 1e12, 5, 5), Param("B", -1e12, 1e12, 10, 10)});
  for (int field = 0; field < 2; ++field) {
    for (const auto& input : testsupport::TypedNumberInputs()) {
      SCOPED_TRACE(::testing::Message() << "P" << field + 1 << ": " << input.name);
      auto* form = new TIndexParamDlg(owner, index.get(), 8);
      form->Show();
      TXPEdit* edit = form->Edits[static_cast<std::size_t>(field)];
      edit->SetFocus();
      zuvo::platform::ProcessPendingMessages();
      testsupport::TypedNumberOutcome outcome;
      outcome.before = edit->Text();
      {
        zuvo::platform::ScopedRecordedBeeps beeps;
        testsupport::SelectAllAndType(edit->Handle(), input.text);
        outcome.beeps = beeps->Beeps().size();
      }
      outcome.held = edit->Text();
      const std::size_t before = boxes->Count();
      form->Button1Click(form->Button1);
      if (boxes->Count() > before) {
        outcome.refused = true;
        outcome.message = boxes->Shown().back().text;
        EXPECT_EQ(form->ModalResult(), mrNone);
      } else {
        EXPECT_EQ(form->ModalResult(), mrOk);
        double value = 0;
        if (ReadParamNumber(edit->Text(), &value)) outcome.stored = value;
      }
      testsupport::ExpectHeldOrRefused(input.text, outcome, 6);
      TComponent::Free(form);
    }
  }
}

// What a parameter keeps is what the indicator uses and its title shows: no exponent ("1e3" is a
// slip here as in every other field), and a count - a parameter whose range and default are whole -
// takes no fraction ("12.5" was kept while the title showed 12); a parameter with a fractional
// range takes one. Typed with the keys over the old value.
TEST_F(ParamDialogTest, AParameterTakesPlainNumbersAndACountOnlyWholeOnes) {
  struct Case {
    int param;
    const char* typed;
    const char* refusal;   // null: taken
    double value;
  } cases[] = {
      {0, "1e3", "参数 SHORT 不是有效的数值。  ", 0},
      {0, "1E1", "参数 SHORT 不是有效的数值。  ", 0},
      {0, "12.5", "参数 SHORT 必须是整数。  ", 0},
      // Whole as the digits say, though the double of each is a whole number.
      {0, "19.999999999999999", "参数 SHORT 必须是整数。  ", 0},
      {0, "12.00000000000000001", "参数 SHORT 必须是整数。  ", 0},
      {0, "13.0", nullptr, 13},
      {0, "13", nullptr, 13},
      {1, "0.25", nullptr, 0.25},
      {1, "2.5e-1", "参数 RATE 不是有效的数值。  ", 0},
  };
  auto index = Indicator("MACD", {Param("SHORT", 2, 200, 12, 12), Param("RATE", 0, 1, 0.5, 0.5)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    auto* form = new TIndexParamDlg(owner, index.get(), 8);
    form->Show();
    TXPEdit* edit = form->Edits[static_cast<std::size_t>(c.param)];
    edit->SetFocus();
    zuvo::platform::ProcessPendingMessages();
    testsupport::SelectAllAndType(edit->Handle(), c.typed);
    ASSERT_EQ(edit->Text(), c.typed);
    const std::size_t before = boxes->Count();
    form->Button1Click(form->Button1);
    if (c.refusal != nullptr) {
      ASSERT_EQ(boxes->Count(), before + 1);
      EXPECT_EQ(boxes->Shown().back().text, c.refusal);
      EXPECT_EQ(form->ModalResult(), mrNone);
      EXPECT_EQ(form->ActiveControl(), edit);
    } else {
      EXPECT_EQ(boxes->Count(), before);
      EXPECT_EQ(form->ModalResult(), mrOk);
      double value = 0;
      EXPECT_TRUE(ReadParamNumber(edit->Text(), &value));
      EXPECT_EQ(value, c.value);
    }
    TComponent::Free(form);
  }
}

// A value the dialog shows reads back as itself when OK is pressed unchanged: never in an
// exponent notation the dialog itself would refuse.
TEST_F(ParamDialogTest, ValuesAreShownInPlainNotationAndPassUnchanged) {
  auto index = Indicator("T", {Param("BIG", 0, 1e20, 1e20, 1e20), Param("SMALL", 0, 1, 0.00001, 0.00001)});
  auto* form = new TIndexParamDlg(owner, index.get(), 8);
  EXPECT_EQ(form->Edits[0]->Text(), "100000000000000000000");
  EXPECT_EQ(form->Edits[1]->Text(), "0.00001");
  form->Button1Click(form->Button1);
  EXPECT_EQ(form->ModalResult(), mrOk);
  EXPECT_EQ(boxes->Count(), 0u);
  for (int i = 0; i < 2; ++i) {
    double value = 0;
    ASSERT_TRUE(ReadParamNumber(form->Edits[i]->Text(), &value));
    EXPECT_EQ(value, index->params[i].value);
  }
  TComponent::Free(form);
}

TEST_F(ParamDialogTest, EmptyEditStopsTheCheckBeforeLaterParameters) {
  auto index = Indicator("T", {Param("A", 1, 100, 5, 5), Param("B", 1, 100, 10, 10)});
  auto* form = new TIndexParamDlg(owner, index.get(), 8);
  form->Edits[0]->SetText("");
  form->Edits[1]->SetText("500");
  form->Button1Click(form->Button1);
  EXPECT_EQ(form->ModalResult(), mrNone);
  ASSERT_EQ(boxes->Count(), 1u);
  EXPECT_EQ(boxes->Shown()[0].text, "参数 A 不能留空。  ");
  EXPECT_EQ(boxes->Shown()[0].caption, "错误");
  EXPECT_EQ(boxes->Shown()[0].icon, static_cast<UINT>(MB_ICONERROR));
  EXPECT_TRUE(boxes->Shown()[0].topMost);
  EXPECT_EQ(form->ActiveControl(), form->Edits[0]);
  EXPECT_EQ(form->Edits[1]->Text(), "500");   // not reached
  TComponent::Free(form);
}

TEST_F(ParamDialogTest, RestoreDefaultsThenOkThroughAModalRun) {
  auto index = Indicator("T", {Param("A", 1, 100, 5, 50), Param("B", 0.5, 9.5, 2.25, 7)});
  auto* form = new TIndexParamDlg(owner, index.get(), 8);
  const TModalResult result = Run(form, [](TIndexParamDlg& f) {
    f.Edits[0]->SetText("1000");
    f.Button3->Click();
    f.CheckBox1->SetChecked(true);
    f.Button1->Click();
  });
  EXPECT_EQ(result, mrOk);
  EXPECT_EQ(form->Edits[0]->Text(), "5");
  EXPECT_EQ(form->Edits[1]->Text(), "2.25");
  EXPECT_TRUE(form->CheckBox1->Checked());
  EXPECT_EQ(boxes->Count(), 0u);
  TComponent::Free(form);
}

TEST_F(ParamDialogTest, WithoutParametersOnlyACentredOk) {
  auto index = Indicator("VOL", {});
  auto* form = new TIndexParamDlg(owner, index.get(), 8);
  EXPECT_EQ(form->Labels[0]->Caption(), "此指标无需设置参数。");
  EXPECT_TRUE(form->Labels[0]->Visible());
  EXPECT_FALSE(form->Edits[0]->Visible());
  EXPECT_FALSE(form->CheckBox1->Visible());
  EXPECT_FALSE(form->Memo1->Visible());
  EXPECT_FALSE(form->Button2->Visible());
  EXPECT_FALSE(form->Button3->Visible());
  EXPECT_TRUE(form->Button1->Visible());
  EXPECT_EQ(form->Button1->Top(), form->Labels[0]->Top() + form->Labels[0]->Height() + 8);
  EXPECT_EQ(form->Button1->Left(), (form->ClientWidth() - form->Button1->Width()) / 2);
  EXPECT_EQ(form->Button1->TabOrder(), 0);
  EXPECT_EQ(form->Height(), form->Button1->Top() + form->Button1->Height() + 40);
  form->Button1Click(form->Button1);
  EXPECT_EQ(form->ModalResult(), mrOk);
  TComponent::Free(form);
}

// ---- Reference-line dialog -----------------------------------------------------------------------

TEST(RefLineCellTest, ReadsTheWholeCellAsOneNumber) {
  struct Case {
    const char* text;
    bool found;
    double value;
    int decimals;
  };
  const Case cases[] = {
      {"50", true, 50, 0},         {"+30.5", true, 30.5, 1},   {" 12.500 ", true, 12.5, 3},
      {"+.5", true, 0.5, 1},       {"2.5e-3", true, 0.0025, 4}, {"1E20", true, 1e20, 0},
      {"abc", false, 0, 0},        {"", false, 0, 0},          {"-0.25x", false, 0, 0},
      {"  x12.500y", false, 0, 0}, {"1.2.3", false, 0, 0},     {"5-3", false, 0, 0},
      {"--4", false, 0, 0},        {"-", false, 0, 0},         {".", false, 0, 0},
      {"1,000", false, 0, 0},      {"0x10", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    double value = -1;
    int decimals = -1;
    ASSERT_EQ(ParseRefLineCell(c.text, &value, &decimals), c.found);
    if (!c.found) continue;
    EXPECT_DOUBLE_EQ(value, c.value);
    EXPECT_EQ(decimals, c.decimals);
  }
  // A cell longer than the editor lets one type is no number.
  double value = 0;
  int decimals = 0;
  EXPECT_FALSE(ParseRefLineCell(std::string(63, ' ') + "7", &value, &decimals));
}

// An exponent of any length is read without overflow while the line's decimals are worked out.
TEST(RefLineCellTest, AnExponentOfAnyLengthGivesDecimalsWithinTheirRange) {
  struct Case {
    const char* text;
    int decimals;
  } cases[] = {
      {"0E2147483648", 0},   {"0E-2147483648", 10},  {"0E+99999999999999999999", 0},
      {"0.0E-4294967296", 10}, {"125E-2", 2},        {"1.5E1", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    double value = -1;
    int decimals = -1;
    ASSERT_TRUE(ParseRefLineCell(c.text, &value, &decimals));
    EXPECT_EQ(decimals, c.decimals);
  }
}

using RefLineDialogTest = SmallDialogTest;

TEST_F(RefLineDialogTest, ShowsTheLinesInTwoGrids) {
  auto index = Indicator("RSI", {});
  index->AddRefLine(20, 0);
  index->AddRefLine(80.5, 1);
  auto* form = new TIndexRefLineDlg(owner, index.get());
  EXPECT_EQ(form->Caption(), "参考线");
  for (TXPStringGrid* grid : {form->StringGrid1, form->StringGrid2}) {
    EXPECT_EQ(grid->ColCount(), 2);
    EXPECT_EQ(grid->RowCount(), 9);
    EXPECT_EQ(grid->ColWidths(0), 40);
    EXPECT_EQ(grid->ColWidths(1), 100);
    EXPECT_EQ(grid->Cells(0, 0), " 序号");
    EXPECT_EQ(grid->Cells(1, 0), " 值");
    EXPECT_NE(grid->Options() & goEditing, 0u);
  }
  EXPECT_EQ(form->StringGrid1->Cells(0, 1), "   1");
  EXPECT_EQ(form->StringGrid1->Cells(0, 8), "   8");
  EXPECT_EQ(form->StringGrid2->Cells(0, 1), "   9");
  EXPECT_EQ(form->StringGrid2->Cells(0, 8), "  16");
  EXPECT_EQ(form->StringGrid1->Cells(1, 1), "20");
  EXPECT_EQ(form->StringGrid1->Cells(1, 2), "80.5");
  EXPECT_EQ(form->StringGrid1->Cells(1, 3), "");
  TComponent::Free(form);
}

TEST_F(RefLineDialogTest, OkReplacesTheLinesWithTheNumbersOfTheCells) {
  auto index = Indicator("RSI", {});
  index->AddRefLine(99, 0);
  auto* form = new TIndexRefLineDlg(owner, index.get());
  const TModalResult result = Run(form, [](TIndexRefLineDlg& f) {
    f.StringGrid1->SetCells(1, 1, "50");
    f.StringGrid1->SetCells(1, 2, "+30.5");
    f.StringGrid1->SetCells(1, 4, "");
    f.StringGrid2->SetCells(1, 1, "-0.25");
    f.StringGrid2->SetCells(1, 8, "50");   // the same value again
    f.Button1->Click();
  });
  EXPECT_EQ(result, mrOk);
  ASSERT_EQ(index->refLineCount, 3u);
  EXPECT_DOUBLE_EQ(index->GetRefLine(0)->value, 50);
  EXPECT_EQ(index->GetRefLine(0)->decimals, 0);
  EXPECT_DOUBLE_EQ(index->GetRefLine(1)->value, 30.5);
  EXPECT_EQ(index->GetRefLine(1)->decimals, 1);
  EXPECT_DOUBLE_EQ(index->GetRefLine(2)->value, -0.25);
  EXPECT_EQ(index->GetRefLine(2)->decimals, 2);
  TComponent::Free(form);
}

// Each input of the shared table typed into a line's cell editor (Ctrl+A, then the keys): OK
// either takes exactly the number typed as the line, or says the line holds no number and keeps
// the dialog open with the old lines; a blank cell is no line.
TEST_F(RefLineDialogTest, EveryLineHoldsTheNumberTypedOrRefusesIt) {
  for (const auto& input : testsupport::TypedNumberInputs()) {
    SCOPED_TRACE(input.name);
    auto index = Indicator("RSI", {});
    index->AddRefLine(20, 0);
    auto* form = new TIndexRefLineDlg(owner, index.get());
    form->Show();
    TXPStringGrid* grid = form->StringGrid2;   // line 9 and on: the second grid counts on
    grid->SetFocus();
    grid->SetCol(1);
    grid->SetRow(3);
    grid->SetEditorMode(true);
    ASSERT_NE(grid->InplaceEditor(), nullptr);
    testsupport::TypedNumberOutcome outcome;
    {
      zuvo::platform::ScopedRecordedBeeps beeps;
      testsupport::SelectAllAndType(grid->InplaceEditor()->Handle(), input.text);
      outcome.beeps = beeps->Beeps().size();
    }
    outcome.held = grid->InplaceEditor()->Text();
    const std::size_t before = boxes->Count();
    form->Button1Click(form->Button1);
    if (zuvo::core::IsBlankText(outcome.held)) {
      EXPECT_EQ(boxes->Count(), before);
      EXPECT_EQ(index->refLineCount, 1u) << "a blank cell is no line";
      TComponent::Free(form);
      continue;
    }
    if (boxes->Count() > before) {
      outcome.refused = true;
      outcome.message = boxes->Shown().back().text;
      EXPECT_EQ(outcome.message, "参考线 11 不是有效的数值。  ");
      EXPECT_EQ(form->ModalResult(), mrNone);
      EXPECT_EQ(form->ActiveControl(), grid);
      EXPECT_EQ(grid->Row(), 3);
      ASSERT_EQ(index->refLineCount, 1u) << "the lines stay as they were";
      EXPECT_DOUBLE_EQ(index->GetRefLine(0)->value, 20);
    } else {
      EXPECT_EQ(form->ModalResult(), mrOk);
      if (index->refLineCount == 2u) outcome.stored = index->GetRefLine(1)->value;
    }
    testsupport::ExpectHeldOrRefused(input.text, outcome, 6, std::nullopt, true);
    TComponent::Free(form);
  }
}

TEST_F(RefLineDialogTest, EnterAndEscInAGridActAsOkAndCancel) {
  auto index = Indicator("RSI", {});
  index->AddRefLine(20, 0);
  {
    auto* form = new TIndexRefLineDlg(owner, index.get());
    form->StringGrid2->SetCells(1, 3, "70");
    WORD key = VK_ESCAPE;
    form->GridKeyDown(form->StringGrid2, key, TShiftState());
    EXPECT_EQ(key, 0);
    EXPECT_EQ(form->ModalResult(), mrCancel);
    TComponent::Free(form);
    ASSERT_EQ(index->refLineCount, 1u);   // untouched
  }
  auto* form = new TIndexRefLineDlg(owner, index.get());
  form->StringGrid2->SetCells(1, 3, "70");
  WORD key = VK_RETURN;
  form->GridKeyDown(form->StringGrid2, key, TShiftState());
  EXPECT_EQ(key, 0);
  EXPECT_EQ(form->ModalResult(), mrOk);
  ASSERT_EQ(index->refLineCount, 2u);
  EXPECT_DOUBLE_EQ(index->GetRefLine(1)->value, 70);
  // Other keys stay the grid's.
  WORD other = VK_DOWN;
  form->GridKeyDown(form->StringGrid1, other, TShiftState());
  EXPECT_EQ(other, VK_DOWN);
  TComponent::Free(form);
}

TEST_F(RefLineDialogTest, EnterTypedInACellEditorClosesWithTheTypedValue) {
  auto index = Indicator("RSI", {});
  index->AddRefLine(20, 0);
  auto* form = new TIndexRefLineDlg(owner, index.get());
  EXPECT_EQ(Run(form, [](TIndexRefLineDlg& f) {
    f.StringGrid2->SetFocus();
    f.StringGrid2->SetCol(1);
    f.StringGrid2->SetRow(2);
    f.StringGrid2->SetEditorMode(true);
    ASSERT_NE(f.StringGrid2->InplaceEditor(), nullptr);
    f.StringGrid2->InplaceEditor()->SetText("12.5");
    zuvo::platform::SimulateKey(f.StringGrid2->InplaceEditor()->Handle(), VK_RETURN, true, 0);
  }), mrOk);
  ASSERT_EQ(index->refLineCount, 2u);
  EXPECT_DOUBLE_EQ(index->GetRefLine(1)->value, 12.5);
  EXPECT_EQ(index->GetRefLine(1)->decimals, 1);
  TComponent::Free(form);

  form = new TIndexRefLineDlg(owner, index.get());
  EXPECT_EQ(Run(form, [](TIndexRefLineDlg& f) {
    f.StringGrid1->SetFocus();
    f.StringGrid1->SetCol(1);
    f.StringGrid1->SetRow(5);
    f.StringGrid1->SetEditorMode(true);
    f.StringGrid1->InplaceEditor()->SetText("99");
    zuvo::platform::SimulateKey(f.StringGrid1->InplaceEditor()->Handle(), VK_ESCAPE, true, 0);
  }), mrCancel);
  EXPECT_EQ(index->refLineCount, 2u);
  TComponent::Free(form);
}

// ---- Input dialog ----------------------------------------------------------------------------------

using InputTextDialogTest = SmallDialogTest;

TEST_F(InputTextDialogTest, StartsPlainWithItsDefaults) {
  auto* form = NewForm<TInputTextDlg>(owner);
  EXPECT_EQ(form->Label1->Caption(), "请输入:");
  EXPECT_EQ(form->CheckBox1->Caption(), "全部");
  EXPECT_TRUE(form->CheckBox1->Checked());
  EXPECT_EQ(form->Edit1->PasswordChar(), '\0');
  EXPECT_EQ(form->Button1->Caption(), "确定");
  EXPECT_EQ(form->Button2->Caption(), "取消");
  EXPECT_TRUE(form->Button1->Default());
  EXPECT_TRUE(form->Button2->Cancel());
  TComponent::Free(form);
}

TEST_F(InputTextDialogTest, PasswordModeLimitsAndHidesTheCheckBox) {
  auto* form = NewForm<TInputTextDlg>(owner);
  form->Edit1->SetText("left over");
  form->Setup("输入密码", "请输入指标公式的密码:", nullptr, 1, 31);
  EXPECT_EQ(form->Caption(), "输入密码");
  EXPECT_EQ(form->Label1->Caption(), "请输入指标公式的密码:");
  EXPECT_FALSE(form->CheckBox1->Visible());
  EXPECT_EQ(form->Edit1->Text(), "");
  EXPECT_EQ(form->Edit1->PasswordChar(), '*');
  EXPECT_EQ(form->Edit1->MaxLength(), 31);
  std::string typed;
  bool focused = false;
  const TModalResult result = Run(form, [&](TInputTextDlg& f) {
    focused = f.ActiveControl() == f.Edit1;
    f.Edit1->SetSelText(std::string(40, 'a'));
    typed = f.Edit1->Text();
    f.Button1->Click();
  });
  EXPECT_EQ(result, mrOk);
  EXPECT_TRUE(focused);
  EXPECT_EQ(typed, std::string(31, 'a'));
  TComponent::Free(form);
}

TEST_F(InputTextDialogTest, CheckCaptionShowsTheBoxAndNegativeLimitMeansNone) {
  auto* form = NewForm<TInputTextDlg>(owner);
  form->Setup("输入密码", "请输入指标 X 的密码:", "所有加密指标均使用此密码", 0, -1);
  EXPECT_TRUE(form->CheckBox1->Visible());
  EXPECT_EQ(form->CheckBox1->Caption(), "所有加密指标均使用此密码");
  EXPECT_EQ(form->Edit1->PasswordChar(), '\0');
  EXPECT_EQ(form->Edit1->MaxLength(), 0);
  const TModalResult result = Run(form, [](TInputTextDlg& f) {
    f.Edit1->SetSelText(std::string(300, 'b'));
    f.Button2->Click();
  });
  EXPECT_EQ(result, mrCancel);
  EXPECT_EQ(form->Edit1->Text().size(), 300u);
  TComponent::Free(form);
}

}  // namespace smalldialogstest
