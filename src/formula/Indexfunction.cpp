#include "formula/Indexfunction.h"

#include "formula/IndexKeywords.h"
#include "platform/forms/Panel.h"
#include "platform/text/Text.h"
#include "widgets/Xpbutton.h"
#include "widgets/Xplistbox.h"
#include "widgets/Xpmemo.h"

#include <cstring>

using zuvo::widgets::TXPButton;
namespace gbk = zuvo::platform::gbk;

namespace {

constexpr const char* kCategoryNames[TIndexFunctionDlg::kCategoryCount] = {
    "全部", "行情", "算术", "数学", "绘图", "时间", "逻辑", "统计", "引用", "运算符"};

// "NAME" padded with blanks to the name column, then the help's first line (cut on a character
// boundary).
std::string ListItemText(const IndexFunctionEntry& entry) {
  std::string item(entry.name, strnlen(entry.name, sizeof entry.name));
  if (item.size() < TIndexFunctionDlg::kNameColumn) item.resize(TIndexFunctionDlg::kNameColumn, ' ');
  const std::string_view help(entry.help, strnlen(entry.help, sizeof entry.help));
  std::string_view title = help.substr(0, help.find('\n'));
  title = title.substr(0, gbk::CutLength(title, TIndexFunctionDlg::kMaxTitleBytes));
  item.append(title);
  return item;
}

TLabel* MakeLabel(TForm* form, const char* name, const char* caption, int left, int top) {
  auto* label = new TLabel(form);
  label->SetName(name);
  label->SetParent(form);
  label->SetBounds(left, top, 100, 17);
  label->SetCaption(caption);
  return label;
}

}  // namespace

TIndexFunctionDlg::TIndexFunctionDlg(TComponent* owner) : TForm(owner) {
  SetName("IndexFunctionDlg");
  SetCaption("指标函数");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(560);
  SetClientHeight(400);

  Label1 = MakeLabel(this, "Label1", "函数类型:", 8, 8);
  Label2 = MakeLabel(this, "Label2", "函数列表:", 120, 8);

  ListBox1 = PlaceControl<TXPListBox>(this, this, "ListBox1", 8, 28, 104, 220);
  for (const char* name : kCategoryNames) ListBox1->Items()->Add(name);
  ListBox1->OnClick = Handler(this, &TIndexFunctionDlg::ListBox1Click);

  ListBox2 = PlaceControl<TXPListBox>(this, this, "ListBox2", 120, 28, 432, 220);
  ListBox2->SetSorted(true);
  // Names are padded to 16 characters: a fixed-pitch font lines the help texts up.
  ListBox2->Font()->SetName("新宋体");
  ListBox2->Font()->SetCharset(GB2312_CHARSET);
  ListBox2->OnClick = Handler(this, &TIndexFunctionDlg::ListBox2Click);
  ListBox2->OnDblClick = [this](TObject*) {
    if (selected_.name[0]) SetModalResult(mrOk);
  };

  Memo1 = PlaceControl<TXPMemo>(this, this, "Memo1", 8, 256, 544, 104);
  Memo1->SetReadOnly(true);
  Memo1->SetScrollBars(ssVertical);

  Button1 = PlaceControl<TXPButton>(this, this, "Button1", 396, 368, 75, 25);
  Button1->SetCaption("确定");
  Button1->SetDefault(true);
  Button1->SetModalResult(mrOk);
  Button2 = PlaceControl<TXPButton>(this, this, "Button2", 477, 368, 75, 25);
  Button2->SetCaption("取消");
  Button2->SetCancel(true);
  Button2->SetModalResult(mrCancel);

  SelectCategory(0);
  SetActiveControl(ListBox2);
}

void TIndexFunctionDlg::SelectCategory(int category) {
  if (category < 0 || category >= kCategoryCount) return;
  ListBox1->SetItemIndex(category);
  ListBox1Click(ListBox1);
}

void TIndexFunctionDlg::SelectItem(int index) {
  if (index < 0 || index >= ListBox2->Items()->Count()) return;
  ListBox2->SetItemIndex(index);
  ListBox2Click(ListBox2);
}

bool TIndexFunctionDlg::SelectByName(const std::string& name) {
  for (int i = 0; i < ListBox2->Items()->Count(); ++i) {
    const std::string item = ListBox2->Items()->Get(i);
    const std::string head = item.substr(0, kNameColumn);
    if (gbk::EqualsNoCase(head.substr(0, head.find(' ')), name)) {
      SelectItem(i);
      return true;
    }
  }
  return false;
}

void TIndexFunctionDlg::ListBox1Click(TObject*) {
  const int category = ListBox1->ItemIndex();
  if (category == shownCategory_) return;
  shownCategory_ = category;
  FillList(category);
}

void TIndexFunctionDlg::ListBox2Click(TObject*) {
  const int index = ListBox2->ItemIndex();
  if (index == shownItem_) return;
  shownItem_ = index;
  ShowItem(index);
}

void TIndexFunctionDlg::FillList(int category) {
  ListBox2->Items()->Clear();
  selected_ = IndexFunctionEntry{};
  shownItem_ = -2;
  Memo1->Lines()->Clear();
  if (category < 0) return;
  ListBox2->Items()->BeginUpdate();
  for (int i = 0; i < GetFunctionCount(); ++i) {
    const IndexFunctionEntry& entry = IndexFunctionTable[i];
    if (category == 0 || entry.category == category) ListBox2->Items()->Add(ListItemText(entry));
  }
  for (const IndexFunctionEntry& entry : IndexKeywordTable) {
    if (category == 0 || entry.category == category) ListBox2->Items()->Add(ListItemText(entry));
  }
  ListBox2->Items()->EndUpdate();
  if (ListBox2->Items()->Count() > 0) SelectItem(0);
}

void TIndexFunctionDlg::ShowItem(int index) {
  selected_ = IndexFunctionEntry{};
  Memo1->Lines()->Clear();
  if (index < 0 || index >= ListBox2->Items()->Count()) return;
  // The name is the item's first column up to its first blank.
  const std::string head = ListBox2->Items()->Get(index).substr(0, kNameColumn);
  const std::string name = head.substr(0, head.find(' '));
  if (!FindFunctionByName(name.c_str(), &selected_) && !FindKeywordByName(name.c_str(), &selected_)) {
    selected_ = IndexFunctionEntry{};
    return;
  }
  Memo1->Lines()->SetText(std::string(selected_.help, strnlen(selected_.help, sizeof selected_.help)));
}
