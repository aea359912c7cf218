// The formula editor "指标编辑器": name, description, password, placement, up to 16 parameters,
// the formula and its usage text of one indicator. It works on a copy of its own (Indicator())
// and never touches the manager's definitions: after ShowModal returns mrOk the caller reads the
// editor's indicator - compiled, with the dialog's name, description, password, flags,
// parameters and usage text - and copies it where it belongs.
//
// Opened as constructed, the editor edits a new indicator; SetIndex loads an existing one and
// makes the name read-only. OK refuses to close while the test ("测试(&T)") fails, and for a new
// indicator while the name is empty or already taken. A failed test leaves the editor's indicator
// cleared (a failed compile clears it) until the next test refills it. OK therefore builds the
// flags from those SetIndex loaded: placement, password and (for overlays) own-scale bits from
// the dialog, the future bit from this compile, every other bit (the system bit, an own-scale bit
// of another placement) as loaded.
//
// Compile errors carry a byte position and length in the GBK text the formula box gives; the
// box selects by characters, so the span is translated through that text (a Chinese character
// being two bytes and one character, a line break CR LF two bytes and one character).
//
// The help button opens the formula help page shipped with the program (kHelpPage, relative to
// the program's folder) with the desktop's opener. UI thread only; all text is GBK.
#pragma once

#include "formula/IndexModel.h"
#include "platform/forms/Form.h"

#include <string>
#include <string_view>

class TLabel;
class TStaticText;
class TXPEdit;
class TXPMemo;
class TXPRichEdit;
class TXPStringGrid;
class TXPTabControl;
class TPopupMenu;
class TMenuItem;
namespace zuvo::widgets {
class TXPButton;
class TXPCheckBox;
class TXPRadioButton;
}  // namespace zuvo::widgets

// The text a chosen function or keyword puts into a formula, and how many characters the caret
// moves back from the end of it so that it lands where the user types next.
struct FormulaTemplate {
  std::string text;
  int caretBack = 0;
};

// The template for an entry of the function table or the keyword table (by its name and, for
// built-in functions, its maximum argument count). An entry with an empty name gives "".
FormulaTemplate MakeFormulaTemplate(const IndexFunctionEntry& entry);

// Translates a byte span of a GBK text into the character span an edit box selects: a
// double-byte character and a CR LF pair each count one. A position past the text is held to
// its end; a span reaching past the end is cut there; negative values count as 0.
void ByteSpanToCharSpan(std::string_view gbkText, int bytePosition, int byteLength, int* charPosition,
                        int* charLength);

class TIndexEditorDlg : public TForm {
 public:
  static constexpr int kParamRows = kMaxIndexParams + 1;   // header row and 16 parameter rows
  static constexpr int kParamColumns = 5;
  static constexpr int kMaxNameLength = kIndexNameSize - 1;
  static constexpr int kMaxDescriptionLength = kIndexDescriptionSize - 1;
  static constexpr int kMaxPasswordLength = kIndexPasswordSize - 1;
  static constexpr int kMaxParamNameLength = 31;
  // Relative to the program's folder; made by the build from the function and keyword tables.
  static constexpr const char* kHelpPage = ".\\help\\formula.htm";

  // Builds the form with an empty indicator: grid headers and row labels, the password box
  // unchecked (Edit3 disabled), "副图" chosen, the formula tab shown.
  explicit TIndexEditorDlg(TComponent* owner);
  ~TIndexEditorDlg() override;
  const char* ClassName() const override { return "TIndexEditorDlg"; }

  // Loads an existing indicator (text only, not compiled) into the editor and the controls; the
  // name becomes read-only. A null indicator changes nothing.
  void SetIndex(const CZvIndex* indicator);
  // The editor's working indicator.
  CZvIndex& Indicator() { return indicator_; }
  const CZvIndex& Indicator() const { return indicator_; }

  // Reads the parameter rows into the indicator and compiles the formula box; true when it
  // compiled. Shows the outcome in StaticText1 and selects a compile error in the formula box.
  bool TestFormula();
  // Fills the parameter rows from the indicator's parameters (other rows emptied).
  void FillParamGrid();
  // Puts text into the formula box at its caret (replacing any selection) and moves the caret
  // back by caretBack characters from the end of what was put in.
  void InsertFormulaText(const std::string& text, int caretBack);

  // ---- Handlers ----
  void CheckBox1Click(TObject* Sender);      // password on or off
  void RadioButtonClick(TObject* Sender);    // placement; the own-scale box only for overlays
  void TabControl1Change(TObject* Sender);   // formula or usage text
  void Button1Click(TObject* Sender);        // 测试(&T)
  void Button2Click(TObject* Sender);        // 插入函数(&F)
  void Button3Click(TObject* Sender);        // 插入颜色(&C)
  void Button4Click(TObject* Sender);        // 帮助(&H)
  void Button5Click(TObject* Sender);        // 确定
  void PopupMenu1Popup(TObject* Sender);
  void Undo1Click(TObject* Sender);
  void Cut1Click(TObject* Sender);
  void Copy1Click(TObject* Sender);
  void Paste1Click(TObject* Sender);
  void Delete1Click(TObject* Sender);
  void SelectAll1Click(TObject* Sender);

  // ---- Controls ----
  TLabel* Label1 = nullptr;           // "指标名称:"
  TLabel* Label2 = nullptr;           // "指标描述:"
  TLabel* Label3 = nullptr;           // "画线方式:"
  TXPEdit* Edit1 = nullptr;           // name, at most 15
  TXPEdit* Edit2 = nullptr;           // description, at most 511
  zuvo::widgets::TXPCheckBox* CheckBox1 = nullptr;   // "密码:"
  TXPEdit* Edit3 = nullptr;           // password, at most 31, '*'
  zuvo::widgets::TXPRadioButton* RadioButton1 = nullptr;   // "副图" (placement 0)
  zuvo::widgets::TXPRadioButton* RadioButton2 = nullptr;   // "主图叠加" (placement 1)
  zuvo::widgets::TXPRadioButton* RadioButton3 = nullptr;   // "主图" (placement 2)
  zuvo::widgets::TXPCheckBox* CheckBox2 = nullptr;   // "以相对坐标叠加", only with 主图叠加
  TXPStringGrid* StringGrid1 = nullptr;   // 5 x 17 parameter table
  TStaticText* StaticText1 = nullptr;     // message line: errors red, a passed test in the window text
  TXPTabControl* TabControl1 = nullptr;   // "指标公式", "用法说明"
  TXPRichEdit* RichEdit1 = nullptr;       // the formula
  TXPMemo* Memo1 = nullptr;               // the usage text
  zuvo::widgets::TXPButton* Button1 = nullptr;   // "测试(&T)"
  zuvo::widgets::TXPButton* Button2 = nullptr;   // "插入函数(&F)"
  zuvo::widgets::TXPButton* Button3 = nullptr;   // "插入颜色(&C)"
  zuvo::widgets::TXPButton* Button4 = nullptr;   // "帮助(&H)"
  zuvo::widgets::TXPButton* Button5 = nullptr;   // "确定" (default)
  zuvo::widgets::TXPButton* Button6 = nullptr;   // "取消" (cancel)
  TPopupMenu* PopupMenu1 = nullptr;       // the formula box's menu
  TMenuItem* Undo1 = nullptr;             // "撤销(&U)"
  TMenuItem* Cut1 = nullptr;              // "剪切(&T)"
  TMenuItem* Copy1 = nullptr;             // "复制(&C)"
  TMenuItem* Paste1 = nullptr;            // "粘贴(&P)"
  TMenuItem* Delete1 = nullptr;           // "删除(&D)"
  TMenuItem* SelectAll1 = nullptr;        // "全选(&A)"

 private:
  void ApplyPasswordBox();
  // An error (or nothing) in red; a passed test in the dialog's normal text colour.
  void ShowMessageLine(const char* text, bool error = true);
  void Refuse(const char* text, TWinControl* focus);
  int Placement() const;

  CZvIndex indicator_;
  std::uint32_t loadedFlags_ = 0;   // the flags SetIndex loaded (0 for a new indicator)
};
