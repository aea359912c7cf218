// The formula editor and the function picker, driven headless: the parameter rows' checks with
// their messages, the formula test and a compile error selected by characters after Chinese
// text, OK's name checks and the flags it writes, loading an existing indicator, the templates
// and caret moves of inserted functions, the colour, the help page, the pop-up menu's items,
// the picker's categories and the keyword table.
#include "formula/Indexeditor.h"

#include "FormulaHelp.h"
#include "formula/FormulaCompiler.h"
#include "formula/IndexKeywords.h"
#include "formula/IndexManager.h"
#include "formula/Indexfunction.h"
#include "platform/windows/Clipboard.h"
#include "platform/forms/CommonDialog.h"
#include "platform/forms/Form.h"
#include "platform/forms/Menu.h"
#include "platform/windows/Input.h"
#include "platform/windows/Message.h"
#include "platform/windows/MessageBox.h"
#include "platform/forms/Panel.h"
#include "platform/desktop/Shell.h"
#include "platform/text/Text.h"
#include "platform/windows/WinUser.h"
#include "support/TempInstall.h"
#include "widgets/Xpbutton.h"
#include "widgets/Xpcheckbox.h"
#include "widgets/Xpedit.h"
#include "widgets/Xplistbox.h"
#include "widgets/Xpmemo.h"
#include "widgets/Xpradiobutton.h"
#include "widgets/Xprichedit.h"
#include "widgets/Xpstringgrid.h"
#include "widgets/Xptabcontrol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace indexeditordlgtest {

namespace platform = zuvo::platform;

struct Row {
  const char* name;
  const char* minimum;
  const char* maximum;
  const char* defaultValue;
};

std::string WindowText(TWinControl* control) {
  char text[8192] = {};
  GetWindowTextA(control->Handle(), text, sizeof text);
  return text;
}

class IndexEditorTest : public testing::Test {
 protected:
  void SetUp() override {
    runner->OnFailure = [](const std::string& text) { ADD_FAILURE() << text; };
    owner = NewForm<TForm>(nullptr);
    owner->SetName("ChartStandIn");
  }
  void TearDown() override {
    for (TForm* form : editors) TComponent::Free(form);
    TComponent::Free(owner);
    platform::ProcessPendingMessages();
    DestroyIndexManager();
  }

  TIndexEditorDlg* NewEditor() {
    auto* editor = NewForm<TIndexEditorDlg>(owner);
    editors.push_back(editor);
    return editor;
  }

  static void SetRows(TIndexEditorDlg* editor, std::initializer_list<Row> rows) {
    int row = 1;
    for (const Row& r : rows) {
      editor->StringGrid1->SetCells(1, row, r.name);
      editor->StringGrid1->SetCells(2, row, r.minimum);
      editor->StringGrid1->SetCells(3, row, r.maximum);
      editor->StringGrid1->SetCells(4, row, r.defaultValue);
      ++row;
    }
  }
  static void SetFormula(TIndexEditorDlg* editor, const std::string& text) {
    SetWindowTextA(editor->RichEdit1->Handle(), text.c_str());
  }
  static std::string Message(TIndexEditorDlg* editor) { return editor->StaticText1->Caption(); }

  // An indicator as the manager holds one.
  static void Fill(CZvIndex& indicator, const char* name, const char* formula, std::uint32_t flags) {
    std::strcpy(indicator.name, name);
    std::strcpy(indicator.description, "描述文字");
    indicator.flags = flags;
    indicator.SetFormulaText(formula);
    indicator.SetUsageText("用法\r\n第二行");
    CZvIndexParam n{};
    std::strcpy(n.name, "N");
    n.minimum = 1;
    n.maximum = 100;
    n.defaultValue = 12;
    n.step = 1;
    n.value = 12;
    indicator.AddParam(n);
  }

  testsupport::TempInstall install;
  platform::ScopedScriptedMessageBoxes boxes;
  platform::ScopedScriptedModalRunner runner;
  platform::ScopedScriptedDialogs dialogs;
  platform::ScopedRecordingShell shell;
  platform::ScopedInMemoryClipboard clipboard;
  TForm* owner = nullptr;
  std::vector<TForm*> editors;
};

// ---- Construction ----

TEST_F(IndexEditorTest, StartsAsANewIndicatorWithHeadersRowLabelsAndTheFormulaTab) {
  TIndexEditorDlg* editor = NewEditor();
  EXPECT_EQ(editor->Caption(), "指标编辑器");
  ASSERT_EQ(editor->StringGrid1->ColCount(), 5);
  ASSERT_EQ(editor->StringGrid1->RowCount(), 17);
  const char* headers[] = {" 参数", " 名称", " 最小值", " 最大值", " 缺省值"};
  const int widths[] = {35, 48, 48, 48, 48};
  for (int col = 0; col < 5; ++col) {
    EXPECT_EQ(editor->StringGrid1->Cells(col, 0), headers[col]);
    EXPECT_EQ(editor->StringGrid1->ColWidths(col), widths[col]);
  }
  EXPECT_EQ(editor->StringGrid1->Cells(0, 1), "   1");
  EXPECT_EQ(editor->StringGrid1->Cells(0, 16), "  16");
  EXPECT_TRUE(editor->Edit1->Enabled());
  EXPECT_FALSE(editor->Edit3->Enabled());
  EXPECT_EQ(editor->Edit3->Color(), clBtnFace);
  EXPECT_EQ(editor->Edit3->PasswordChar(), '*');
  EXPECT_EQ(editor->Edit1->MaxLength(), 15);
  EXPECT_EQ(editor->Edit2->MaxLength(), 511);
  EXPECT_EQ(editor->Edit3->MaxLength(), 31);
  EXPECT_TRUE(editor->RadioButton1->Checked());
  EXPECT_FALSE(editor->CheckBox2->Visible());
  EXPECT_EQ(editor->TabControl1->TabIndex(), 0);
  EXPECT_TRUE(editor->RichEdit1->Visible());
  EXPECT_FALSE(editor->Memo1->Visible());

  editor->CheckBox1->SetChecked(true);
  EXPECT_TRUE(editor->Edit3->Enabled());
  EXPECT_EQ(editor->Edit3->Color(), clWindow);

  // The own-scale box belongs to the overlay only; leaving it unchecks it.
  editor->RadioButton2->SetChecked(true);
  EXPECT_TRUE(editor->CheckBox2->Visible());
  editor->CheckBox2->SetChecked(true);
  editor->RadioButton3->SetChecked(true);
  EXPECT_FALSE(editor->CheckBox2->Visible());
  EXPECT_FALSE(editor->CheckBox2->Checked());

  editor->TabControl1->SetTabIndex(1);
  editor->TabControl1Change(editor->TabControl1);
  EXPECT_FALSE(editor->RichEdit1->Visible());
  EXPECT_TRUE(editor->Memo1->Visible());
}

// ---- Testing the formula ----

TEST_F(IndexEditorTest, ParameterRowsAreCheckedInOrderWithTheRowsOwnNumber) {
  struct Case {
    const char* what;
    std::vector<Row> rows;
    const char* message;   // null: the test passes
  };
  const Case cases[] = {
      {"digit first", {{"1N", "1", "10", "5"}},
       "参数 1 名称错误。参数名称只能由字母、汉字、数字和下划线组成，并且首字符不能为数字。  "},
      {"digit later", {{"N1", "1", "10", "5"}}, nullptr},
      {"Chinese and underscore", {{"周期_A", "1", "10", "5"}}, nullptr},
      {"minus sign in a name", {{"N", "1", "10", "5"}, {"N-1", "1", "10", "5"}},
       "参数 2 名称错误。参数名称只能由字母、汉字、数字和下划线组成，并且首字符不能为数字。  "},
      {"blank in a name", {{"A B", "1", "10", "5"}},
       "参数 1 名称错误。参数名称只能由字母、汉字、数字和下划线组成，并且首字符不能为数字。  "},
      {"minimum above maximum", {{"N", "10", "1", "5"}}, "错误。参数 1 的最小值必须小于等于最大值。  "},
      {"default below minimum", {{"N", "1", "10", "0"}}, "错误。参数 1 的缺省值必须介于最小值与最大值之间。  "},
      {"default above maximum", {{"N", "1", "10", "10.5"}}, "错误。参数 1 的缺省值必须介于最小值与最大值之间。  "},
      {"all equal", {{"N", "5", "5", "5"}}, nullptr},
      {"duplicate by case", {{"N", "1", "10", "5"}, {"n", "1", "10", "5"}},
       "参数 2 名称与已有参数重复，请使用其它名称。  "},
      // A cell is a number as a whole or refused, never read for the number it starts with; an
      // empty cell is 0.
      {"number prefixes", {{"N", "2abc", "9.5x", ""}}, "错误。参数 1 的最小值不是有效的数值。  "},
      {"a thousands separator", {{"N", "1", "1,000", "5"}}, "错误。参数 1 的最大值不是有效的数值。  "},
      {"a default in exponent form", {{"N", "0", "1E20", "2e3"}}, nullptr},
      {"empty cells are 0", {{"N", "", "", ""}}, nullptr},
      // "nan" would pass every comparison.
      {"not a number", {{"N", "1", "nan", "1"}}, "错误。参数 1 的最大值不是有效的数值。  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TIndexEditorDlg* editor = NewEditor();
    int row = 1;
    for (const Row& r : c.rows) {
      editor->StringGrid1->SetCells(1, row, r.name);
      editor->StringGrid1->SetCells(2, row, r.minimum);
      editor->StringGrid1->SetCells(3, row, r.maximum);
      editor->StringGrid1->SetCells(4, row, r.defaultValue);
      ++row;
    }
    SetFormula(editor, "X:C;");
    const bool passed = editor->TestFormula();
    EXPECT_EQ(passed, c.message == nullptr);
    EXPECT_EQ(Message(editor), c.message ? c.message : "测试通过。");
  }
}

TEST_F(IndexEditorTest, EmptyRowsAreSkippedAndTheGridIsRefilledFromWhatWasAdded) {
  TIndexEditorDlg* editor = NewEditor();
  SetRows(editor, {{"N1", "1", "100", "12"}, {"", "7", "8", "9"}, {"M", "0.5", "1e20", "2.25"}});
  SetFormula(editor, "X:MA(C,N1)*M;");
  ASSERT_TRUE(editor->TestFormula()) << Message(editor);
  const CZvIndex& indicator = editor->Indicator();
  ASSERT_EQ(indicator.paramCount, 2u);
  EXPECT_STREQ(indicator.GetParam(0)->name, "N1");
  EXPECT_STREQ(indicator.GetParam(1)->name, "M");
  EXPECT_EQ(indicator.GetParam(1)->minimum, 0.5);
  EXPECT_EQ(indicator.GetParam(1)->maximum, 1e20);
  EXPECT_EQ(indicator.GetParam(1)->step, 1.0);
  EXPECT_EQ(indicator.GetParam(1)->value, 2.25);
  // The empty row is gone: M moves up, the third row is emptied.
  const std::vector<std::string> expected[] = {{"N1", "1", "100", "12"}, {"M", "0.5", "1E20", "2.25"}, {"", "", "", ""}};
  for (int row = 1; row <= 3; ++row) {
    for (int col = 1; col <= 4; ++col) {
      EXPECT_EQ(editor->StringGrid1->Cells(col, row), expected[row - 1][col - 1]) << row << "," << col;
    }
  }
  EXPECT_FALSE(indicator.variables == nullptr);
}

TEST_F(IndexEditorTest, ACompileErrorAfterChineseTextSelectsItsCharacters) {
  TIndexEditorDlg* editor = NewEditor();
  // The second 均线 starts at byte 9 (7 bytes, then CR LF) but at character 6.
  SetFormula(editor, "均线:C;\r\n均线:O;");
  EXPECT_FALSE(editor->TestFormula());
  EXPECT_EQ(Message(editor), "变量名称与已有变量相同，请使用其它名称。");
  EXPECT_EQ(editor->Indicator().errorPosition, 9);
  EXPECT_EQ(editor->Indicator().errorLength, 4);
  EXPECT_EQ(editor->RichEdit1->SelStart(), 6);
  EXPECT_EQ(editor->RichEdit1->SelLength(), 2);
  EXPECT_EQ(editor->RichEdit1->SelText(), "均线");
}

// A full-width mark typed by an input method (also after blanks, tabs, line breaks or other
// control bytes), a ";" left out or a name begun with a digit is named for what it is, not called
// a name no one defined or a sentence before left open; the fault is selected in the formula.
TEST_F(IndexEditorTest, AFullWidthMarkOrAMissingSemicolonIsNamed) {
  const struct {
    const char* formula;
    const char* message;
    const char* selected;
  } cases[] = {
      {"X:MA(C，5);", "语法错误，此处使用了全角符号“，”，请改用半角符号“,”。", "，"},
      {"X:MA(C,5)；Y:C;", "语法错误，此处使用了全角符号“；”，请改用半角符号“;”。", "；"},
      {"X：C;", "语法错误，此处使用了全角符号“：”，请改用半角符号“:”。", "："},
      {"MA5 ：MA(C,5);", "语法错误，此处使用了全角符号“：”，请改用半角符号“:”。", "："},
      {"MA5\t \t：MA(C,5);", "语法错误，此处使用了全角符号“：”，请改用半角符号“:”。", "："},
      {"MA5\r\n：MA(C,5);", "语法错误，此处使用了全角符号“：”，请改用半角符号“:”。", "："},
      {"MA5\x01：MA(C,5);", "语法错误，此处使用了全角符号“：”，请改用半角符号“:”。", "："},
      {"X:C;\r\nMA5 \r\n\t：MA(C,5);", "语法错误，此处使用了全角符号“：”，请改用半角符号“:”。", "："},
      {"1M:C;", "变量名不能以数字开头。", "1M"},
      {"X:MA(C ，5);", "语法错误，此处使用了全角符号“，”，请改用半角符号“,”。", "，"},
      {"X:C+（O);", "语法错误，此处使用了全角符号“（”，请改用半角符号“(”。", "（"},
      {"X:MA(C,5)\r\nY:MA(C,10);", "语法错误，上一句末尾缺少“;”。", "Y"},
      {"X:C O;", "语法错误，此处缺少运算符，或上一句末尾缺少“;”。", "O"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.formula);
    TIndexEditorDlg* editor = NewEditor();
    SetFormula(editor, c.formula);
    EXPECT_FALSE(editor->TestFormula());
    EXPECT_EQ(Message(editor), c.message);
    EXPECT_EQ(editor->RichEdit1->SelText(), c.selected);
  }
  // Inside quoted text and comments a full-width mark is text.
  TIndexEditorDlg* editor = NewEditor();
  SetFormula(editor, "{注释，说明}X:C; DRAWTEXT(C>O, L, '阳线，收涨');");
  EXPECT_TRUE(editor->TestFormula()) << Message(editor);
}

TEST_F(IndexEditorTest, ByteSpansBecomeCharacterSpans) {
  struct Case {
    const char* what;
    std::string text;
    int position, length, charPosition, charLength;
  };
  const Case cases[] = {
      {"ASCII", "ABCDEF", 2, 3, 2, 3},
      {"after two Chinese", "中文X", 4, 1, 2, 1},
      {"covering a Chinese", "A中B", 1, 2, 1, 1},
      {"starting inside a Chinese", "A中B", 2, 2, 1, 2},
      {"after a line break", "A\r\nB", 3, 1, 2, 1},
      {"past the end", "AB", 5, 3, 2, 0},
      {"reaching past the end", "A中", 1, 10, 1, 1},
      {"negative", "AB", -3, -1, 0, 0},
      {"empty span inside a Chinese", "A中B", 2, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int position = -1;
    int length = -1;
    ByteSpanToCharSpan(c.text, c.position, c.length, &position, &length);
    EXPECT_EQ(position, c.charPosition);
    EXPECT_EQ(length, c.charLength);
  }
}

// ---- OK ----

// Esc pressed in any control of the running editor (the formula and usage boxes and the
// parameter table with its cell editor included) cancels it, as 取消 does.
TEST_F(IndexEditorTest, EscFromEveryControlCancels) {
  TIndexEditorDlg* editor = NewEditor();
  SetRows(editor, {{"N", "1", "10", "5"}});
  editor->StringGrid1->SetOptions(editor->StringGrid1->Options() | goEditing);
  struct Case {
    const char* name;
    std::function<TWinControl*(TIndexEditorDlg&)> focus;
  };
  const Case cases[] = {
      {"name", [](TIndexEditorDlg& f) { return f.Edit1; }},
      {"description", [](TIndexEditorDlg& f) { return f.Edit2; }},
      {"password box", [](TIndexEditorDlg& f) { return f.CheckBox1; }},
      {"placement", [](TIndexEditorDlg& f) { return f.RadioButton2; }},
      {"parameter table", [](TIndexEditorDlg& f) { return f.StringGrid1; }},
      {"parameter cell editor",
       [](TIndexEditorDlg& f) -> TWinControl* {
         f.StringGrid1->SetFocus();
         f.StringGrid1->SetCol(1);
         f.StringGrid1->SetRow(1);
         f.StringGrid1->SetEditorMode(true);
         return f.StringGrid1->InplaceEditor();
       }},
      {"tabs", [](TIndexEditorDlg& f) { return f.TabControl1; }},
      {"formula", [](TIndexEditorDlg& f) { return f.RichEdit1; }},
      {"usage text",
       [](TIndexEditorDlg& f) -> TWinControl* {
         f.TabControl1->SetTabIndex(1);
         f.TabControl1Change(f.TabControl1);
         return f.Memo1;
       }},
      {"test button", [](TIndexEditorDlg& f) { return f.Button1; }},
      {"OK button", [](TIndexEditorDlg& f) { return f.Button5; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    runner->Add("TIndexEditorDlg", [&c](TForm& form) {
      auto& f = static_cast<TIndexEditorDlg&>(form);
      f.TabControl1->SetTabIndex(0);
      f.TabControl1Change(f.TabControl1);
      TWinControl* control = c.focus(f);
      ASSERT_NE(control, nullptr);
      control->SetFocus();
      ASSERT_EQ(GetFocus(), control->Handle());
      platform::SimulateKey(control->Handle(), VK_ESCAPE, true, 0);
      platform::SimulateKey(control->Handle(), VK_ESCAPE, false, 0);
      platform::ProcessPendingMessages();
      EXPECT_EQ(f.ModalResult(), mrCancel);
      if (f.ModalResult() == mrNone) f.Button6->Click();   // ends the run either way
    });
    EXPECT_EQ(editor->ShowModal(), mrCancel);
  }
}

// 测试 clicked in the shown editor: the message line shows an error in red ink and a passed test
// in the dialog's normal text colour, also after an error showed red.
TEST_F(IndexEditorTest, TheMessageLineIsRedOnlyForAnError) {
  struct Case {
    const char* what;
    const char* formula;
    bool error;
  };
  const Case cases[] = {
      {"a formula that compiles", "X:C;", false},
      {"an unknown name", "X:NOSUCHNAME;", true},
      {"a passed test after an error", "X:MA(C,5);", false},
  };
  TIndexEditorDlg* editor = NewEditor();
  runner->Add("TIndexEditorDlg", [&](TForm& form) {
    auto& f = static_cast<TIndexEditorDlg&>(form);
    HWND line = f.StaticText1->Handle();
    const RECT whole{0, 0, f.StaticText1->ClientWidth(), f.StaticText1->ClientHeight()};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      SetFormula(&f, c.formula);
      const int x = f.Button1->Width() / 2;
      const int y = f.Button1->Height() / 2;
      platform::SimulateMouse(f.Button1->Handle(), WM_LBUTTONDOWN, x, y, MK_LBUTTON);
      platform::SimulateMouse(f.Button1->Handle(), WM_LBUTTONUP, x, y, 0);
      platform::ProcessPendingMessages();
      UpdateWindow(line);
      EXPECT_EQ(Message(&f) == "测试通过。", !c.error) << Message(&f);
      bool red = false;
      bool ink = false;
      HDC dc = GetDC(line);
      for (int py = whole.top; py < whole.bottom; ++py) {
        for (int px = whole.left; px < whole.right; ++px) {
          const COLORREF pixel = GetPixel(dc, px, py);
          red = red || pixel == ColorToRGB(clRed);
          ink = ink || pixel == ColorToRGB(clWindowText);
        }
      }
      ReleaseDC(line, dc);
      EXPECT_EQ(red, c.error) << "red ink only for an error";
      if (!c.error) {
        EXPECT_TRUE(ink) << "the passed test in the window text colour";
      }
    }
    f.Button6->Click();
  });
  EXPECT_EQ(editor->ShowModal(), mrCancel);
}

TEST_F(IndexEditorTest, AnEmptyFormulaKeepsTheDialogOpen) {
  TIndexEditorDlg* editor = NewEditor();
  editor->Edit1->SetText("NEW1");
  SetRows(editor, {{"N", "1", "10", "5"}});
  runner->Add("TIndexEditorDlg", [](TForm& form) {
    auto& f = static_cast<TIndexEditorDlg&>(form);
    f.Button5->Click();
    EXPECT_EQ(f.ModalResult(), mrNone);
    EXPECT_EQ(f.StaticText1->Caption(), "指标公式不能为空。");
    f.Button6->Click();
  });
  EXPECT_EQ(editor->ShowModal(), mrCancel);
  EXPECT_TRUE(boxes->Shown().empty());
}

TEST_F(IndexEditorTest, ANewIndicatorNeedsAFreeName) {
  CreateIndexManager();
  auto* group = new CZvIndexGroup("常用");
  auto* taken = new CZvIndex;
  Fill(*taken, "MACD", "X:C;", kIndexSystem);
  group->AddIndex(taken);
  IndexManager()->AddGroup(group);

  struct Case {
    const char* name;
    const char* message;
  };
  const Case cases[] = {{"", "请指定指标的名称。  "}, {"macd", "指标名称已被占用，请使用其它名称。  "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = boxes->Shown().size();
    TIndexEditorDlg* editor = NewEditor();
    editor->Edit1->SetText(c.name);
    SetFormula(editor, "X:C;");
    editor->Button5Click(editor->Button5);
    EXPECT_EQ(editor->ModalResult(), mrNone);
    ASSERT_EQ(boxes->Shown().size(), before + 1);
    const platform::MessageBoxRequest box = boxes->Shown().back();
    EXPECT_EQ(box.text, c.message);
    EXPECT_EQ(box.caption, "错误");
    EXPECT_EQ(box.icon, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_TRUE(box.topMost);
  }
}

TEST_F(IndexEditorTest, OkWritesTheDialogIntoTheIndicator) {
  struct Case {
    const char* what;
    int radio;         // 1, 2, 3
    bool ownScale;
    bool password;
    std::uint32_t flags;
  };
  const Case cases[] = {
      {"sub pane", 1, false, false, 0},
      {"overlay", 2, false, false, 1},
      {"overlay with own scale", 2, true, false, 1 | kIndexRelativeOverlay},
      {"main chart with password", 3, false, true, 2 | kIndexHasPassword},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TIndexEditorDlg* editor = NewEditor();
    editor->Edit1->SetText("MYIND");
    editor->Edit2->SetText("我的指标");
    editor->Edit3->SetText("pw");
    editor->CheckBox1->SetChecked(c.password);
    (c.radio == 1 ? editor->RadioButton1 : c.radio == 2 ? editor->RadioButton2 : editor->RadioButton3)->SetChecked(true);
    editor->CheckBox2->SetChecked(c.ownScale);
    SetRows(editor, {{"N", "1", "100", "10"}});
    SetFormula(editor, "A:MA(C,N);");
    SetWindowTextA(editor->Memo1->Handle(), "说明");
    editor->Button5Click(editor->Button5);
    EXPECT_EQ(editor->ModalResult(), mrOk);
    const CZvIndex& indicator = editor->Indicator();
    EXPECT_EQ(indicator.flags, c.flags);
    EXPECT_STREQ(indicator.name, "MYIND");
    EXPECT_STREQ(indicator.description, "我的指标");
    EXPECT_STREQ(indicator.password, c.password ? "pw" : "");
    EXPECT_STREQ(indicator.GetUsageText(), "说明");
    EXPECT_EQ(indicator.paramCount, 1u);
    EXPECT_NE(indicator.variables, nullptr);
  }
  EXPECT_TRUE(boxes->Shown().empty());
}

TEST_F(IndexEditorTest, ChangingAnIndicatorLoadsItAndNeverAsksForTheName) {
  CreateIndexManager();
  auto* group = new CZvIndexGroup("常用");
  auto* definition = new CZvIndex;
  Fill(*definition, "KDJ", "K:MA(C,N);\r\n{末行}\r\n", kIndexSystem | kIndexHasPassword | 3 | kIndexRelativeOverlay);
  std::strcpy(definition->password, "secret");
  group->AddIndex(definition);
  IndexManager()->AddGroup(group);

  TIndexEditorDlg* editor = NewEditor();
  editor->SetIndex(definition);
  EXPECT_EQ(editor->Edit1->Text(), "KDJ");
  EXPECT_FALSE(editor->Edit1->Enabled());
  EXPECT_TRUE(editor->Edit1->ReadOnly());
  EXPECT_EQ(editor->Edit1->Color(), clBtnFace);
  EXPECT_TRUE(editor->CheckBox1->Checked());
  EXPECT_TRUE(editor->Edit3->Enabled());
  EXPECT_EQ(editor->Edit3->Text(), "secret");
  EXPECT_EQ(editor->Edit2->Text(), "描述文字");
  EXPECT_TRUE(editor->RadioButton2->Checked());
  EXPECT_TRUE(editor->CheckBox2->Visible());
  EXPECT_TRUE(editor->CheckBox2->Checked());
  EXPECT_EQ(editor->StringGrid1->Cells(1, 1), "N");
  EXPECT_EQ(editor->StringGrid1->Cells(4, 1), "12");
  EXPECT_EQ(editor->StringGrid1->Cells(1, 2), "");
  EXPECT_EQ(WindowText(editor->RichEdit1), "K:MA(C,N);\r\n{末行}\r\n");
  EXPECT_EQ(WindowText(editor->Memo1), "用法\r\n第二行");
  // Loaded as text: nothing compiled yet.
  EXPECT_EQ(editor->Indicator().variables, nullptr);

  runner->Add("TIndexEditorDlg", [](TForm& form) { static_cast<TIndexEditorDlg&>(form).Button5->Click(); });
  EXPECT_EQ(editor->ShowModal(), mrOk);
  EXPECT_TRUE(boxes->Shown().empty());
  const CZvIndex& indicator = editor->Indicator();
  EXPECT_STREQ(indicator.name, "KDJ");
  EXPECT_EQ(indicator.flags, kIndexSystem | kIndexHasPassword | 1 | kIndexRelativeOverlay);
  EXPECT_STREQ(indicator.password, "secret");
  EXPECT_NE(indicator.variables, nullptr);
}

TEST_F(IndexEditorTest, AFailedTestDoesNotLoseTheLoadedFlags) {
  CZvIndex definition;
  Fill(definition, "SYS1", "X:C;", kIndexSystem | kIndexRelativeOverlay | 2 | kIndexFuture);
  TIndexEditorDlg* editor = NewEditor();
  editor->SetIndex(&definition);
  SetFormula(editor, "X:C,COLORQQ;");
  EXPECT_FALSE(editor->TestFormula());
  EXPECT_EQ(editor->Indicator().flags, 0u);   // the failed compile cleared the working copy
  SetFormula(editor, "X:C;");
  editor->Button5Click(editor->Button5);
  ASSERT_EQ(editor->ModalResult(), mrOk);
  // System and own-scale bits kept; the future bit is this formula's (it has no future function).
  EXPECT_EQ(editor->Indicator().flags, kIndexSystem | kIndexRelativeOverlay | 2);
  EXPECT_STREQ(editor->Indicator().name, "SYS1");
}

// ---- Inserting ----

IndexFunctionEntry Entry(const char* name) {
  IndexFunctionEntry entry{};
  if (!FindFunctionByName(name, &entry)) FindKeywordByName(name, &entry);
  return entry;
}

TEST_F(IndexEditorTest, TemplatesOfFunctionsAndKeywords) {
  struct Case {
    const char* name;
    const char* text;
    int back;
  };
  const Case cases[] = {
      {"MA", "MA(,)", 2},           {"MAX", "MAX(,)", 2},         {"CLOSE", "CLOSE", 0},
      {"IF", "IF(,,)", 3},          {"ABS", "ABS()", 1},          {"COLORRGB", "COLORRGB(,,)", 3},
      {"REFLINE", "REFLINE:;", 1},  {"DRAWTEXT", "DRAWTEXT(,,'')", 5}, {"DRAWBMP", "DRAWBMP(,,'')", 5},
      {"DRAWICON", "DRAWICON(,,)", 3}, {"DRAWBKBMP", "DRAWBKBMP(,'')", 4}, {"DRAWGBK", "DRAWGBK(,,,)", 4},
      {"DRAWKLINE", "DRAWKLINE(,,,)", 4}, {"STICKLINE", "STICKLINE(,,,,)", 5}, {"COLOR", ",COLOR", 0},
      {"LINETHICK", ",LINETHICK", 0}, {"<>", "<>", 0},          {"()", "()", 1},
      {"{}", "{}", 1},              {"\"\"", "\"$\"", 2},         {"AND", " AND ", 0},
      {"OR", " OR ", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FormulaTemplate made = MakeFormulaTemplate(Entry(c.name));
    EXPECT_EQ(made.text, c.text);
    EXPECT_EQ(made.caretBack, c.back);
  }
  EXPECT_EQ(MakeFormulaTemplate(IndexFunctionEntry{}).text, "");
}

TEST_F(IndexEditorTest, TheChosenFunctionGoesInAtTheCaret) {
  struct Case {
    const char* before;
    int caret;
    const char* choice;
    const char* after;
    int caretAfter;
  };
  const Case cases[] = {
      {"X:", 2, "MA", "X:MA(,)", 5},               // after the "("
      {"AB", 1, "CLOSE", "ACLOSEB", 6},
      {"", 0, "REFLINE", "REFLINE:;", 8},          // before the ";"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    TIndexEditorDlg* editor = NewEditor();
    SetFormula(editor, c.before);
    editor->RichEdit1->SetSelStart(c.caret);
    const std::string choice = c.choice;
    runner->Add("TIndexFunctionDlg", [choice](TForm& form) {
      auto& picker = static_cast<TIndexFunctionDlg&>(form);
      ASSERT_TRUE(picker.SelectByName(choice));
      picker.Button1->Click();
    });
    editor->Button2Click(editor->Button2);
    EXPECT_EQ(WindowText(editor->RichEdit1), c.after);
    EXPECT_EQ(editor->RichEdit1->SelStart(), c.caretAfter);
    EXPECT_EQ(editor->RichEdit1->SelLength(), 0);
  }
  // Cancelled: nothing changes.
  TIndexEditorDlg* editor = NewEditor();
  SetFormula(editor, "X:");
  runner->Add("TIndexFunctionDlg", [](TForm& form) { static_cast<TIndexFunctionDlg&>(form).Button2->Click(); });
  editor->Button2Click(editor->Button2);
  EXPECT_EQ(WindowText(editor->RichEdit1), "X:");
}

TEST_F(IndexEditorTest, TheColourGoesInAsBlueGreenRed) {
  TIndexEditorDlg* editor = NewEditor();
  SetFormula(editor, "X:C");
  editor->RichEdit1->SetSelStart(3);
  dialogs->AnswerColor(static_cast<TColor>(0x00563412));   // red 0x12, green 0x34, blue 0x56
  editor->Button3Click(editor->Button3);
  EXPECT_EQ(WindowText(editor->RichEdit1), "X:C,COLOR563412");
  EXPECT_EQ(editor->RichEdit1->SelStart(), 15);

  dialogs->Cancel();
  editor->Button3Click(editor->Button3);
  EXPECT_EQ(WindowText(editor->RichEdit1), "X:C,COLOR563412");

  // With the usage text shown no dialog is opened.
  const std::size_t asked = dialogs->Count();
  editor->TabControl1->SetTabIndex(1);
  editor->TabControl1Change(editor->TabControl1);
  editor->Button3Click(editor->Button3);
  EXPECT_EQ(dialogs->Count(), asked);
}

// ---- Help and the pop-up menu ----

TEST_F(IndexEditorTest, HelpOpensTheShippedPageOrSaysTheBrowserCannotStart) {
  TIndexEditorDlg* editor = NewEditor();
  editor->Button4Click(editor->Button4);
  ASSERT_EQ(shell->Requests().size(), 1u);
  EXPECT_EQ(shell->Requests()[0].operation, "open");
  EXPECT_EQ(shell->Requests()[0].file, ".\\help\\formula.htm");
  EXPECT_TRUE(boxes->Shown().empty());

  shell->Script({SE_ERR_NOASSOC});
  editor->Button4Click(editor->Button4);
  ASSERT_EQ(boxes->Shown().size(), 1u);
  EXPECT_EQ(boxes->Shown()[0].text, "无法启动浏览器。  ");
  EXPECT_EQ(boxes->Shown()[0].caption, "错误");
  EXPECT_EQ(boxes->Shown()[0].icon, static_cast<UINT>(MB_ICONERROR));
  EXPECT_TRUE(boxes->Shown()[0].topMost);
}

TEST_F(IndexEditorTest, ThePopUpMenuOffersWhatTheBoxCanDo) {
  TIndexEditorDlg* editor = NewEditor();
  const auto enabled = [editor] {
    editor->PopupMenu1Popup(editor->PopupMenu1);
    std::string flags;
    for (TMenuItem* item : {editor->Undo1, editor->Cut1, editor->Copy1, editor->Paste1, editor->Delete1,
                            editor->SelectAll1}) {
      flags += item->Enabled() ? '1' : '0';
    }
    return flags;
  };
  EXPECT_EQ(enabled(), "000000");   // empty box, empty clipboard
  SetFormula(editor, "均线:C;");
  editor->RichEdit1->SetSelStart(0);
  editor->RichEdit1->SetSelLength(2);
  EXPECT_EQ(enabled().substr(1), "11011");
  editor->Copy1Click(editor->Copy1);
  EXPECT_EQ(enabled().substr(1), "11111");
  // All selected: nothing more to select.
  editor->SelectAll1Click(editor->SelectAll1);
  EXPECT_EQ(editor->RichEdit1->SelLength(), 5);
  EXPECT_EQ(enabled().substr(1), "11110");
  editor->Delete1Click(editor->Delete1);
  EXPECT_EQ(WindowText(editor->RichEdit1), "");
  editor->Paste1Click(editor->Paste1);
  EXPECT_EQ(WindowText(editor->RichEdit1), "均线");
  EXPECT_EQ(enabled()[0], '1');
  editor->Undo1Click(editor->Undo1);
  EXPECT_EQ(WindowText(editor->RichEdit1), "");
}

// ---- The function picker and the keyword table ----

class IndexFunctionPickerTest : public IndexEditorTest {
 protected:
  TIndexFunctionDlg* NewPicker() {
    auto* picker = NewForm<TIndexFunctionDlg>(owner);
    editors.push_back(picker);
    return picker;
  }
  static std::set<std::string> Names(TIndexFunctionDlg* picker) {
    std::set<std::string> names;
    for (int i = 0; i < picker->ListBox2->Items()->Count(); ++i) {
      const std::string head = picker->ListBox2->Items()->Get(i).substr(0, 16);
      names.insert(head.substr(0, head.find(' ')));
    }
    return names;
  }
};

TEST_F(IndexFunctionPickerTest, CategoriesListTheirFunctionsAndKeywords) {
  TIndexFunctionDlg* picker = NewPicker();
  EXPECT_EQ(picker->Caption(), "指标函数");
  ASSERT_EQ(picker->ListBox1->Items()->Count(), 10);
  EXPECT_EQ(picker->ListBox1->Items()->Get(9), "运算符");
  EXPECT_EQ(picker->ListBox1->ItemIndex(), 0);
  EXPECT_EQ(picker->ListBox2->Items()->Count(), kFunctionCount + kKeywordCount);
  EXPECT_EQ(picker->ListBox2->ItemIndex(), 0);
  EXPECT_NE(picker->SelectedEntry().name[0], 0);

  picker->SelectCategory(9);
  EXPECT_EQ(Names(picker), (std::set<std::string>{"()", "+", "-", "*", "/", "<", ">", "<=", ">=", "=", "<>", "AND", "OR",
                                                  "{}", "\"\""}));
  EXPECT_EQ(picker->ListBox2->Items()->Count(), 15);

  picker->SelectCategory(4);
  const std::set<std::string> drawing = Names(picker);
  EXPECT_EQ(drawing.size(), 20u);
  EXPECT_EQ(drawing.count("COLORRGB"), 1u);
  EXPECT_EQ(drawing.count("DRAWTEXT"), 1u);
  EXPECT_EQ(drawing.count("REFLINE"), 1u);

  // A category's list holds exactly the table rows of that category.
  for (int category = 1; category <= 8; ++category) {
    int expected = 0;
    for (int i = 0; i < kFunctionCount; ++i) expected += IndexFunctionTable[i].category == category;
    for (const IndexFunctionEntry& entry : IndexKeywordTable) expected += entry.category == category;
    picker->SelectCategory(category);
    EXPECT_EQ(picker->ListBox2->Items()->Count(), expected) << category;
  }
}

TEST_F(IndexFunctionPickerTest, AnItemShowsItsNameColumnTitleAndWholeHelp) {
  TIndexFunctionDlg* picker = NewPicker();
  picker->SelectCategory(4);
  ASSERT_TRUE(picker->SelectByName("DRAWTEXT"));
  const std::string item = picker->ListBox2->Items()->Get(picker->ListBox2->ItemIndex());
  EXPECT_EQ(item, "DRAWTEXT        输出文字。");
  EXPECT_STREQ(picker->SelectedEntry().name, "DRAWTEXT");
  EXPECT_EQ(picker->SelectedEntry().maxArguments, 3);
  EXPECT_EQ(picker->Memo1->Lines()->Count(), 4);
  EXPECT_EQ(picker->Memo1->Lines()->Get(1), "用法：DRAWTEXT(CON,P,T)");
  EXPECT_TRUE(picker->Memo1->ReadOnly());

  // Long titles are cut to 47 bytes on a character boundary.
  picker->SelectCategory(0);
  for (int i = 0; i < picker->ListBox2->Items()->Count(); ++i) {
    EXPECT_LE(picker->ListBox2->Items()->Get(i).size(), 16u + 47u);
  }
}

TEST(IndexKeywordTable, HoldsTheThirtyFourKeywordsWithTheirHelpInOneForm) {
  EXPECT_STREQ(IndexKeywordTable[0].help,
               "输出文字。\n用法：DRAWTEXT(CON,P,T)\n参数：CON、P可为变量或常数，T为字符串。\n"
               "说明：当CON不为0时，在P处输出文字T。例如，DRAWTEXT(CLOSE/REF(CLOSE,1)>=1.1,LOW,'涨停')。");
  IndexFunctionEntry refline{};
  ASSERT_TRUE(FindKeywordByName("refline", &refline));
  EXPECT_STREQ(refline.help, "设定指标参考线。\n用法：REFLINE:A,B,C...\n参数：A、B、C等均为常数。\n示例：REFLINE:-100,0,100;。");
  const std::pair<const char*, int> drawingArguments[] = {{"DRAWTEXT", 3}, {"DRAWICON", 3}, {"DRAWBMP", 3},
                                                          {"DRAWBKBMP", 2}, {"DRAWGBK", 4}, {"STICKLINE", 5},
                                                          {"DRAWKLINE", 4}};
  for (const auto& [name, arguments] : drawingArguments) {
    IndexFunctionEntry entry{};
    ASSERT_TRUE(FindKeywordByName(name, &entry)) << name;
    EXPECT_EQ(entry.maxArguments, arguments) << name;
  }
  std::set<std::string> names;
  for (const IndexFunctionEntry& entry : IndexKeywordTable) {
    SCOPED_TRACE(entry.name);
    names.insert(entry.name);
    EXPECT_EQ(entry.evaluator, nullptr);
    EXPECT_TRUE(entry.category == 4 || entry.category == 9);
    // Title, 用法, 参数, then 说明 or 示例.
    const std::string help = entry.help;
    std::vector<std::string> lines;
    for (std::size_t at = 0; at <= help.size();) {
      const std::size_t end = std::min(help.find('\n', at), help.size());
      lines.push_back(help.substr(at, end - at));
      at = end + 1;
    }
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].rfind("用法：", 0), 0u);
    EXPECT_EQ(lines[2].rfind("参数：", 0), 0u);
    EXPECT_TRUE(lines[3].rfind("说明：", 0) == 0 || lines[3].rfind("示例：", 0) == 0);
    // No keyword hides a built-in function.
    EXPECT_FALSE(FindFunctionByName(entry.name, nullptr));
  }
  EXPECT_EQ(names.size(), static_cast<std::size_t>(kKeywordCount));
}

// The examples in the keyword help are formulas the compiler accepts.
TEST(IndexKeywordTable, ExamplesCompile) {
  const char* examples[] = {
      "DRAWTEXT(CLOSE/REF(CLOSE,1)>=1.1,LOW,'涨停');", "DRAWICON(CROSS(MA(C,5),MA(C,10)),LOW,1);",
      "DRAWBMP(C>O,HIGH,'UP');", "DRAWTEXT(C>O,HIGH,'阳线'),ALIGN2;", "DRAWTEXT(C>O,HIGH,'阳线'),VALIGN2;",
      "MA5:MA(CLOSE,5),LINETHICK2;", "MA5:MA(CLOSE,5),CIRCLEDOT;", "MA5:MA(CLOSE,5),CROSSDOT;",
      "MA5:MA(CLOSE,5),POINTDOT;", "VOL,STICK;", "VOL,VOLSTICK;", "REFLINE:-100,0,100;",
      "MA5:MA(CLOSE,5),PRECIS2;", "MA5:MA(CLOSE,5),COLORRED;", "X:(H+L)/2;", "X:C>O AND C>REF(C,1);",
      "X:C>O OR C>REF(C,1);", "MA5:MA(C,5);{5日均线}", "DRAWKLINE(HIGH,OPEN,LOW,CLOSE);",
  };
  for (const char* example : examples) {
    SCOPED_TRACE(example);
    CZvIndex indicator;
    EXPECT_TRUE(CompileFormula(&indicator, example, true)) << indicator.errorText;
  }
}

TEST(FormulaHelpPage, ListsEveryFunctionAndKeywordWithEscapedText) {
  const std::string page = zuvo::platform::gbk::FromUtf8(zuvo::tools::formulahelp::BuildFormulaHelpPage());
  for (int i = 0; i < kFunctionCount; ++i) {
    EXPECT_NE(page.find(std::string("<h3>") + IndexFunctionTable[i].name + "</h3>"), std::string::npos)
        << IndexFunctionTable[i].name;
  }
  for (const char* escaped : {"<h3>&lt;&gt;</h3>", "<h3>&quot;&quot;</h3>", "<h3>DRAWTEXT</h3>", "<h3>{}</h3>"}) {
    EXPECT_NE(page.find(escaped), std::string::npos) << escaped;
  }
  EXPECT_NE(page.find("<p>用法：DRAWTEXT(CON,P,T)</p>"), std::string::npos);
}

}  // namespace indexeditordlgtest
