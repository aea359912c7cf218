#include "formula/Indexeditor.h"

#include "core/TypedNumber.h"

#include "formula/DialogNumbers.h"
#include "formula/IndexKeywords.h"
#include "formula/IndexManager.h"
#include "formula/Indexfunction.h"
#include "platform/windows/Clipboard.h"
#include "platform/forms/CommonDialog.h"
#include "platform/drawing/Gdi.h"
#include "platform/forms/Menu.h"
#include "platform/windows/MessageBox.h"
#include "platform/forms/Panel.h"
#include "platform/desktop/Shell.h"
#include "platform/text/Text.h"
#include "platform/windows/WinUser.h"
#include "widgets/Xpbutton.h"
#include "widgets/Xpcheckbox.h"
#include "widgets/Xpedit.h"
#include "widgets/Xpmemo.h"
#include "widgets/Xpradiobutton.h"
#include "widgets/Xprichedit.h"
#include "widgets/Xpstringgrid.h"
#include "widgets/Xptabcontrol.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

using zuvo::widgets::TXPButton;
using zuvo::widgets::TXPCheckBox;
using zuvo::widgets::TXPRadioButton;
namespace gbk = zuvo::platform::gbk;

namespace {

constexpr int kFormulaTab = 0;
constexpr int kUsageTab = 1;
constexpr int kColumnWidths[TIndexEditorDlg::kParamColumns] = {35, 48, 48, 48, 48};
constexpr const char* kColumnTitles[TIndexEditorDlg::kParamColumns] = {" 参数", " 名称", " 最小值", " 最大值", " 缺省值"};
enum ParamColumn { kNameColumn = 1, kMinColumn = 2, kMaxColumn = 3, kDefaultColumn = 4 };

// Flags the dialog decides; every other bit of a loaded indicator is kept as it was.
constexpr std::uint32_t kDialogFlags = kIndexGraphTypeMask | kIndexHasPassword | kIndexRelativeOverlay | kIndexFuture;

bool IsNameLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

// Letters, "_", digits after the first character and GBK double-byte characters only.
bool IsValidParamName(std::string_view name) {
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t length = gbk::CharLength(name, at);
    if (length == 1) {
      const unsigned char c = static_cast<unsigned char>(name[at]);
      const bool digit = c >= '0' && c <= '9';
      if (!IsNameLetter(c) && !(digit && at > 0)) return false;
    }
    at += length;
  }
  return true;
}

// Copies at most size - 1 bytes cut on a character boundary, zero-filling the rest.
void CopyEditorField(char* field, std::size_t size, const std::string& text) {
  const std::size_t length = gbk::CutLength(text, size - 1);
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), length);
}

std::string EditorFieldText(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

// The text exactly as the compiler reads it from the window (line breaks as CR LF).
std::string WindowText(HWND window) {
  const int length = std::max(GetWindowTextLengthA(window), 0);
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  const int copied = GetWindowTextA(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(std::clamp(copied, 0, length)));
  return text;
}

}  // namespace

FormulaTemplate MakeFormulaTemplate(const IndexFunctionEntry& entry) {
  const std::string name(entry.name, strnlen(entry.name, sizeof entry.name));
  if (name.empty()) return {};
  const auto is = [&name](std::initializer_list<const char*> names) {
    for (const char* candidate : names) {
      if (name == candidate) return true;
    }
    return false;
  };
  if (is({"DRAWTEXT", "DRAWBMP"})) return {name + "(,,'')", 5};
  if (is({"DRAWICON"})) return {name + "(,,)", 3};
  if (is({"DRAWBKBMP"})) return {name + "(,'')", 4};
  if (is({"DRAWGBK", "DRAWKLINE"})) return {name + "(,,,)", 4};
  if (is({"STICKLINE"})) return {name + "(,,,,)", 5};
  if (is({"ALIGN", "VALIGN", "LINETHICK", "CIRCLEDOT", "COLORSTICK", "CROSSDOT", "POINTDOT", "STICK", "VOLSTICK",
          "PRECIS", "COLOR"})) {
    return {"," + name, 0};
  }
  if (is({"+", "-", "*", "/", "<", ">", "<=", ">=", "=", "<>"})) return {name, 0};
  if (is({"()", "{}"})) return {name, 1};
  if (is({"\"\""})) return {"\"$\"", 2};
  if (is({"AND", "OR"})) return {" " + name + " ", 0};
  if (is({"REFLINE"})) return {name + ":;", 1};
  if (is({"MAX", "MIN"}) || entry.maxArguments == 2) return {name + "(,)", 2};
  if (entry.maxArguments == 0) return {name, 0};
  if (entry.maxArguments == 3) return {name + "(,,)", 3};
  return {name + "()", 1};
}

void ByteSpanToCharSpan(std::string_view gbkText, int bytePosition, int byteLength, int* charPosition,
                        int* charLength) {
  const std::size_t start = std::min<std::size_t>(static_cast<std::size_t>(std::max(bytePosition, 0)), gbkText.size());
  const std::size_t end =
      std::min<std::size_t>(start + static_cast<std::size_t>(std::max(byteLength, 0)), gbkText.size());
  // A span starting or ending inside a character takes in the whole character.
  int characters = 0;
  int first = -1;
  int past = -1;
  for (std::size_t at = 0; at < gbkText.size();) {
    std::size_t length = gbk::CharLength(gbkText, at);
    if (length == 1 && gbkText[at] == '\r' && at + 1 < gbkText.size() && gbkText[at + 1] == '\n') length = 2;
    if (first < 0 && at + length > start) first = characters;
    if (past < 0 && at >= end) past = characters;
    if (first >= 0 && past >= 0) break;
    at += length;
    ++characters;
  }
  if (first < 0) first = characters;
  if (past < 0) past = characters;
  if (end == start) past = first;
  if (charPosition) *charPosition = first;
  if (charLength) *charLength = past - first;
}

TIndexEditorDlg::TIndexEditorDlg(TComponent* owner) : TForm(owner) {
  SetName("IndexEditorDlg");
  SetCaption("指标编辑器");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(642);
  SetClientHeight(470);

  Label1 = PlaceControl<TLabel>(this, this, "Label1", 8, 11, 60, 17);
  Label1->SetCaption("指标名称:");
  Edit1 = PlaceControl<TXPEdit>(this, this, "Edit1", 72, 8, 120, 21);
  Edit1->SetMaxLength(kMaxNameLength);
  CheckBox1 = PlaceControl<TXPCheckBox>(this, this, "CheckBox1", 204, 10, 52, 17);
  CheckBox1->SetCaption("密码:");
  CheckBox1->OnClick = Handler(this, &TIndexEditorDlg::CheckBox1Click);
  Edit3 = PlaceControl<TXPEdit>(this, this, "Edit3", 258, 8, 100, 21);
  Edit3->SetMaxLength(kMaxPasswordLength);
  Edit3->SetPasswordChar('*');

  Label2 = PlaceControl<TLabel>(this, this, "Label2", 8, 39, 60, 17);
  Label2->SetCaption("指标描述:");
  Edit2 = PlaceControl<TXPEdit>(this, this, "Edit2", 72, 36, 286, 21);
  Edit2->SetMaxLength(kMaxDescriptionLength);
  StaticText1 = PlaceControl<TStaticText>(this, this, "StaticText1", 8, 64, 350, 17);
  StaticText1->SetAutoSize(false);
  StaticText1->SetShowAccelChar(false);
  StaticText1->Font()->SetColor(clRed);
  StaticText1->SetCaption("");

  Label3 = PlaceControl<TLabel>(this, this, "Label3", 8, 90, 60, 17);
  Label3->SetCaption("画线方式:");
  RadioButton1 = PlaceControl<TXPRadioButton>(this, this, "RadioButton1", 72, 88, 56, 17);
  RadioButton1->SetCaption("副图");
  RadioButton2 = PlaceControl<TXPRadioButton>(this, this, "RadioButton2", 132, 88, 80, 17);
  RadioButton2->SetCaption("主图叠加");
  RadioButton3 = PlaceControl<TXPRadioButton>(this, this, "RadioButton3", 216, 88, 56, 17);
  RadioButton3->SetCaption("主图");
  CheckBox2 = PlaceControl<TXPCheckBox>(this, this, "CheckBox2", 72, 110, 140, 17);
  CheckBox2->SetCaption("以相对坐标叠加");
  CheckBox2->SetVisible(false);
  RadioButton1->SetChecked(true);
  for (TXPRadioButton* button : {RadioButton1, RadioButton2, RadioButton3}) {
    button->OnClick = Handler(this, &TIndexEditorDlg::RadioButtonClick);
  }

  StringGrid1 = PlaceControl<TXPStringGrid>(this, this, "StringGrid1", 368, 8, 266, 124);
  StringGrid1->SetColCount(kParamColumns);
  StringGrid1->SetRowCount(kParamRows);
  StringGrid1->SetFixedCols(1);
  StringGrid1->SetFixedRows(1);
  StringGrid1->SetDefaultRowHeight(18);
  for (int col = 0; col < kParamColumns; ++col) {
    StringGrid1->SetColWidths(col, kColumnWidths[col]);
    StringGrid1->SetCells(col, 0, kColumnTitles[col]);
  }
  for (int row = 1; row < kParamRows; ++row) {
    char label[16];
    std::snprintf(label, sizeof label, "%4d", row);
    StringGrid1->SetCells(0, row, label);
  }
  StringGrid1->SetOptions(StringGrid1->Options() | goEditing | goTabs);

  TabControl1 = PlaceControl<TXPTabControl>(this, this, "TabControl1", 8, 140, 626, 286);
  TabControl1->Tabs()->Add("指标公式");
  TabControl1->Tabs()->Add("用法说明");
  TabControl1->OnChange = Handler(this, &TIndexEditorDlg::TabControl1Change);
  RichEdit1 = new TXPRichEdit(this);
  RichEdit1->SetName("RichEdit1");
  RichEdit1->SetParent(TabControl1);
  RichEdit1->SetAlign(alClient);
  RichEdit1->Font()->SetName("新宋体");
  RichEdit1->Font()->SetCharset(GB2312_CHARSET);
  RichEdit1->SetScrollBars(ssVertical);
  RichEdit1->SetWordWrap(true);
  Memo1 = new TXPMemo(this);
  Memo1->SetName("Memo1");
  Memo1->SetParent(TabControl1);
  Memo1->SetAlign(alClient);
  Memo1->SetScrollBars(ssVertical);

  PopupMenu1 = new TPopupMenu(this);
  const auto item = [this](const char* name, const char* caption, void (TIndexEditorDlg::*handler)(TObject*)) {
    auto* menuItem = new TMenuItem(this);
    menuItem->SetName(name);
    menuItem->SetCaption(caption);
    menuItem->OnClick = Handler(this, handler);
    PopupMenu1->Items()->Add(menuItem);
    return menuItem;
  };
  Undo1 = item("Undo1", "撤销(&U)", &TIndexEditorDlg::Undo1Click);
  Cut1 = item("Cut1", "剪切(&T)", &TIndexEditorDlg::Cut1Click);
  Copy1 = item("Copy1", "复制(&C)", &TIndexEditorDlg::Copy1Click);
  Paste1 = item("Paste1", "粘贴(&P)", &TIndexEditorDlg::Paste1Click);
  Delete1 = item("Delete1", "删除(&D)", &TIndexEditorDlg::Delete1Click);
  SelectAll1 = item("SelectAll1", "全选(&A)", &TIndexEditorDlg::SelectAll1Click);
  PopupMenu1->OnPopup = Handler(this, &TIndexEditorDlg::PopupMenu1Popup);
  RichEdit1->SetPopupMenu(PopupMenu1);

  const auto button = [this](const char* name, const char* caption, int left) {
    auto* made = PlaceControl<TXPButton>(this, this, name, left, 436, 84, 25);
    made->SetCaption(caption);
    return made;
  };
  Button1 = button("Button1", "测试(&T)", 8);
  Button1->OnClick = Handler(this, &TIndexEditorDlg::Button1Click);
  Button2 = button("Button2", "插入函数(&F)", 98);
  Button2->OnClick = Handler(this, &TIndexEditorDlg::Button2Click);
  Button3 = button("Button3", "插入颜色(&C)", 188);
  Button3->OnClick = Handler(this, &TIndexEditorDlg::Button3Click);
  Button4 = button("Button4", "帮助(&H)", 278);
  Button4->OnClick = Handler(this, &TIndexEditorDlg::Button4Click);
  Button5 = button("Button5", "确定", 460);
  Button5->SetDefault(true);
  Button5->OnClick = Handler(this, &TIndexEditorDlg::Button5Click);
  Button6 = button("Button6", "取消", 550);
  Button6->SetCancel(true);
  Button6->SetModalResult(mrCancel);

  ApplyPasswordBox();
  TabControl1->SetTabIndex(kFormulaTab);
  TabControl1Change(TabControl1);
  // Making the box is no edit the user could undo.
  RichEdit1->HandleNeeded();
  RichEdit1->ClearUndo();
  SetActiveControl(Edit1);
}

TIndexEditorDlg::~TIndexEditorDlg() = default;

void TIndexEditorDlg::SetIndex(const CZvIndex* indicator) {
  if (!indicator) return;
  indicator_.Assign(*indicator);
  loadedFlags_ = indicator_.flags;

  Edit1->SetText(EditorFieldText(indicator_.name, sizeof indicator_.name));
  Edit1->SetReadOnly(true);
  Edit1->SetEnabled(false);
  Edit1->SetColor(clBtnFace);
  const bool hasPassword = (indicator_.flags & kIndexHasPassword) != 0;
  Edit3->SetText(hasPassword ? EditorFieldText(indicator_.password, sizeof indicator_.password) : std::string());
  CheckBox1->SetChecked(hasPassword);
  ApplyPasswordBox();
  Edit2->SetText(EditorFieldText(indicator_.description, sizeof indicator_.description));

  const std::uint32_t placement = indicator_.flags & kIndexGraphTypeMask;
  TXPRadioButton* chosen = placement == 0 ? RadioButton1 : placement == 2 ? RadioButton3 : RadioButton2;
  chosen->SetChecked(true);
  RadioButtonClick(chosen);
  if (chosen == RadioButton2) CheckBox2->SetChecked((indicator_.flags & kIndexRelativeOverlay) != 0);

  FillParamGrid();
  // The texts go in as they stand: a split into lines would drop a final line break.
  SetWindowTextA(RichEdit1->Handle(), indicator_.GetFormulaText());
  SetWindowTextA(Memo1->Handle(), indicator_.GetUsageText());
  // Undo must not take the loaded formula away.
  RichEdit1->ClearUndo();
  SetActiveControl(RichEdit1);
}

void TIndexEditorDlg::FillParamGrid() {
  for (int row = 1; row < kParamRows; ++row) {
    const CZvIndexParam* param = row <= static_cast<int>(indicator_.paramCount) ? indicator_.GetParam(row - 1) : nullptr;
    StringGrid1->SetCells(kNameColumn, row, param ? EditorFieldText(param->name, sizeof param->name) : std::string());
    StringGrid1->SetCells(kMinColumn, row, param ? NumberText(param->minimum) : std::string());
    StringGrid1->SetCells(kMaxColumn, row, param ? NumberText(param->maximum) : std::string());
    StringGrid1->SetCells(kDefaultColumn, row, param ? NumberText(param->defaultValue) : std::string());
  }
}

bool TIndexEditorDlg::TestFormula() {
  indicator_.paramCount = 0;
  char message[160];
  for (int row = 1; row < kParamRows; ++row) {
    std::string name = StringGrid1->Cells(kNameColumn, row);
    name.resize(gbk::CutLength(name, kMaxParamNameLength));
    if (name.empty()) continue;
    if (!IsValidParamName(name)) {
      std::snprintf(message, sizeof message,
                    "参数 %d 名称错误。参数名称只能由字母、汉字、数字和下划线组成，并且首字符不能为数字。  ", row);
      ShowMessageLine(message);
      return false;
    }
    if (indicator_.FindParam(name.c_str()) >= 0) {
      std::snprintf(message, sizeof message, "参数 %d 名称与已有参数重复，请使用其它名称。  ", row);
      ShowMessageLine(message);
      return false;
    }
    // An empty cell is 0; any other cell must be a number as a whole ("1,000" is not 1).
    double bounds[3] = {0, 0, 0};
    const int columns[3] = {kMinColumn, kMaxColumn, kDefaultColumn};
    const char* const names[3] = {"最小值", "最大值", "缺省值"};
    for (int k = 0; k < 3; ++k) {
      const std::string text = StringGrid1->Cells(columns[k], row);
      if (zuvo::core::IsBlankText(text) || ReadDialogNumber(text, &bounds[k])) continue;
      std::snprintf(message, sizeof message, "错误。参数 %d 的%s不是有效的数值。  ", row, names[k]);
      ShowMessageLine(message);
      return false;
    }
    const double minimum = bounds[0];
    const double maximum = bounds[1];
    const double defaultValue = bounds[2];
    if (minimum > maximum) {
      std::snprintf(message, sizeof message, "错误。参数 %d 的最小值必须小于等于最大值。  ", row);
      ShowMessageLine(message);
      return false;
    }
    if (defaultValue < minimum || defaultValue > maximum) {
      std::snprintf(message, sizeof message, "错误。参数 %d 的缺省值必须介于最小值与最大值之间。  ", row);
      ShowMessageLine(message);
      return false;
    }
    CZvIndexParam param{};
    CopyEditorField(param.name, sizeof param.name, name);
    param.minimum = minimum;
    param.maximum = maximum;
    param.defaultValue = defaultValue;
    param.step = 1.0;
    param.value = defaultValue;
    indicator_.AddParam(param);
  }

  FillParamGrid();
  RichEdit1->SetSelLength(0);

  bool passed = false;
  if (RichEdit1->GetTextLen() == 0) {
    ShowMessageLine("指标公式不能为空。");
  } else {
    ShowMessageLine("");
    // The future flag is the compiler's finding for this text, not a leftover of an earlier one.
    indicator_.flags &= ~kIndexFuture;
    if (indicator_.CompileFromWindow(RichEdit1->Handle(), false)) {
      ShowMessageLine("测试通过。", false);
      passed = true;
    } else {
      char error[kIndexErrorSize] = {};
      int position = 0;
      int length = 0;
      indicator_.GetError(error, &position, &length);
      ShowMessageLine(error);
      // The compiler counts bytes of the text the box gave it; the box selects characters.
      const std::string text = WindowText(RichEdit1->Handle());
      int start = 0;
      int count = 0;
      ByteSpanToCharSpan(text, position, length, &start, &count);
      RichEdit1->SetSelStart(start);
      RichEdit1->SetSelLength(count);
    }
  }
  if (RichEdit1->CanFocus()) RichEdit1->SetFocus();
  return passed;
}

void TIndexEditorDlg::InsertFormulaText(const std::string& text, int caretBack) {
  RichEdit1->SetSelText(text);
  const int caret = RichEdit1->SelStart();
  RichEdit1->SetSelStart(std::max(caret - caretBack, 0));
}

void TIndexEditorDlg::CheckBox1Click(TObject*) { ApplyPasswordBox(); }

void TIndexEditorDlg::ApplyPasswordBox() {
  const bool on = CheckBox1->Checked();
  Edit3->SetEnabled(on);
  Edit3->SetColor(on ? clWindow : clBtnFace);
}

void TIndexEditorDlg::RadioButtonClick(TObject*) {
  if (RadioButton2->Checked()) {
    CheckBox2->SetVisible(true);
    return;
  }
  CheckBox2->SetChecked(false);
  CheckBox2->SetVisible(false);
}

void TIndexEditorDlg::TabControl1Change(TObject*) {
  const bool formula = TabControl1->TabIndex() != kUsageTab;
  RichEdit1->SetVisible(formula);
  Memo1->SetVisible(!formula);
}

void TIndexEditorDlg::Button1Click(TObject*) { TestFormula(); }

void TIndexEditorDlg::Button2Click(TObject*) {
  auto* picker = NewForm<TIndexFunctionDlg>(this);
  const bool chosen = picker->ShowModal() == mrOk;
  const FormulaTemplate inserted = MakeFormulaTemplate(picker->SelectedEntry());
  TComponent::Free(picker);
  if (!chosen || inserted.text.empty()) return;
  // The template goes into the formula, which is shown for it.
  if (TabControl1->TabIndex() != kFormulaTab) {
    TabControl1->SetTabIndex(kFormulaTab);
    TabControl1Change(TabControl1);
  }
  InsertFormulaText(inserted.text, inserted.caretBack);
  if (RichEdit1->CanFocus()) RichEdit1->SetFocus();
}

void TIndexEditorDlg::Button3Click(TObject*) {
  if (TabControl1->TabIndex() != kFormulaTab) return;
  TColorDialog dialog(this);
  if (dialog.Execute()) {
    const std::uint32_t colour = static_cast<std::uint32_t>(dialog.Color()) & 0xFFFFFF;
    char text[16];
    // 0x00BBGGRR printed as it stands is BBGGRR, the order the formula's COLOR expects.
    std::snprintf(text, sizeof text, ",COLOR%06X", static_cast<unsigned>(colour));
    InsertFormulaText(text, 0);
  }
  if (RichEdit1->CanFocus()) RichEdit1->SetFocus();
}

void TIndexEditorDlg::Button4Click(TObject*) {
  // The page's opener may start and then find no browser: that is said too.
  const HWND owner = Handle();
  auto refused = [owner] { MessageBoxA(owner, "无法启动浏览器。  ", "错误", MB_OK | MB_ICONERROR | MB_TOPMOST); };
  HINSTANCE result = zuvo::platform::ShellExecuteReportingA(owner, "open", kHelpPage, nullptr, nullptr, SW_SHOWNORMAL, refused);
  if (reinterpret_cast<INT_PTR>(result) > 32) return;
  refused();
}

void TIndexEditorDlg::Refuse(const char* text, TWinControl* focus) {
  MessageBoxA(Handle(), text, "错误", MB_OK | MB_ICONWARNING | MB_TOPMOST);
  if (focus->CanFocus()) focus->SetFocus();
  SetModalResult(mrNone);
}

void TIndexEditorDlg::Button5Click(TObject*) {
  SetModalResult(mrNone);
  std::string name = Edit1->Text();
  name.resize(gbk::CutLength(name, kMaxNameLength));
  if (Edit1->Enabled()) {
    if (name.empty()) {
      Refuse("请指定指标的名称。  ", Edit1);
      return;
    }
    CZvIndexManager* manager = IndexManager();
    if (manager && manager->FindIndex(name.c_str())) {
      Refuse("指标名称已被占用，请使用其它名称。  ", Edit1);
      return;
    }
  }
  if (!TestFormula()) return;

  CopyEditorField(indicator_.name, sizeof indicator_.name, name);
  CopyEditorField(indicator_.description, sizeof indicator_.description, Edit2->Text());
  const bool hasPassword = CheckBox1->Checked();
  CopyEditorField(indicator_.password, sizeof indicator_.password, hasPassword ? Edit3->Text() : std::string());
  // A failed test clears the working copy's flags, so they are rebuilt from the loaded ones.
  std::uint32_t flags = (loadedFlags_ & ~kDialogFlags) | (indicator_.flags & kIndexFuture);
  if (hasPassword) flags |= kIndexHasPassword;
  const int placement = Placement();
  flags |= static_cast<std::uint32_t>(placement);
  if (placement == 1) {
    if (CheckBox2->Checked()) flags |= kIndexRelativeOverlay;
  } else {
    flags |= loadedFlags_ & kIndexRelativeOverlay;
  }
  indicator_.flags = flags;
  indicator_.SetUsageTextFromWindow(Memo1->Handle());
  SetModalResult(mrOk);
}

int TIndexEditorDlg::Placement() const {
  if (RadioButton2->Checked()) return 1;
  if (RadioButton3->Checked()) return 2;
  return 0;
}

void TIndexEditorDlg::ShowMessageLine(const char* text, bool error) {
  // Red says something is wrong: a success in red reads as one more error.
  StaticText1->Font()->SetColor(error ? clRed : clWindowText);
  StaticText1->SetCaption(text);
}

void TIndexEditorDlg::PopupMenu1Popup(TObject*) {
  const std::string text = WindowText(RichEdit1->Handle());
  const int length = static_cast<int>(text.size());
  const int selection = RichEdit1->SelLength();
  Undo1->SetEnabled(RichEdit1->CanUndo());
  Copy1->SetEnabled(selection > 0);
  Cut1->SetEnabled(selection > 0);
  Delete1->SetEnabled(selection > 0);
  Paste1->SetEnabled(IsClipboardFormatAvailable(CF_TEXT) != FALSE);
  int characters = 0;
  ByteSpanToCharSpan(text, 0, length, nullptr, &characters);
  SelectAll1->SetEnabled(length > 0 && selection < characters);
}

void TIndexEditorDlg::Undo1Click(TObject*) { RichEdit1->Undo(); }
void TIndexEditorDlg::Cut1Click(TObject*) { RichEdit1->CutToClipboard(); }
void TIndexEditorDlg::Copy1Click(TObject*) { RichEdit1->CopyToClipboard(); }
void TIndexEditorDlg::Paste1Click(TObject*) { RichEdit1->PasteFromClipboard(); }
void TIndexEditorDlg::Delete1Click(TObject*) { RichEdit1->ClearSelection(); }
void TIndexEditorDlg::SelectAll1Click(TObject*) { RichEdit1->SelectAll(); }
