#include "views/AdjttForm.h"

#include "platform/windows/MessageBox.h"

#include "shell/ModalDialog.h"
#include "shell/ViewHelpers.h"

#include <algorithm>
#include <string>

namespace {

using zuvo::views::kSchemeCount;

constexpr int kPageStripHeight = 24;
// Posted to the form by a field refused on being left.
constexpr UINT kRefuseLeftField = WM_APP + 0x61;

TButton* MakeTitleButton(TAdjTitle* form, const char* name, const char* caption, int left, int top) {
  return PlaceCaptioned<TButton>(form, name, caption, left, top, 75, 25);
}

TLabel* MakeTitleLabel(TAdjTitle* form, const char* name, const char* caption, int left, int top) {
  return PlaceCaptioned<TLabel>(form, name, caption, left, top, 80, 16);
}

TEdit* MakeEdit(TAdjTitle* form, const char* name, int left, int top, int width) {
  auto* edit = new TEdit(form);
  edit->SetName(name);
  edit->SetParent(form);
  edit->SetBounds(left, top, width, 21);
  return edit;
}

TUpDown* MakeUpDown(TAdjTitle* form, const char* name, TEdit* edit, int low, int high) {
  auto* upDown = new TUpDown(form);
  upDown->SetName(name);
  upDown->SetParent(form);
  upDown->SetMin(low);
  upDown->SetMax(high);
  upDown->SetAssociate(edit);
  return upDown;
}

}  // namespace

TAdjTitle::TAdjTitle(TComponent* owner) : TForm(owner) {
  SetName("AdjTitle");
  SetCaption("编辑栏目");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(420);
  SetClientHeight(372);

  PageControl1 = new TPageControl(this);
  PageControl1->SetName("PageControl1");
  PageControl1->SetParent(this);
  PageControl1->SetBounds(8, 8, 404, kPageStripHeight);
  for (int s = 0; s < kSchemeCount; ++s) {
    Pages[s] = new TTabSheet(this);
    Pages[s]->SetName("TabSheet" + std::to_string(s + 1));
    Pages[s]->SetTag(s);
    Pages[s]->SetPageControl(PageControl1);
  }
  // Another page shows other values in the fields: theirs are taken first, or the page stays.
  PageControl1->OnChanging = [this](TObject*, bool& allow) { allow = TakeFields(); };
  PageControl1->OnChange = [this](TObject*) {
    const TTabSheet* page = PageControl1->ActivePage();
    if (page != nullptr) ShowScheme(page->Tag());
  };

  SelectedLabel = MakeTitleLabel(this, "SelectedLabel", "已选栏目", 8, 40);
  SelectedList = new TListBox(this);
  SelectedList->SetName("SelectedList");
  SelectedList->SetParent(this);
  SelectedList->SetBounds(8, 58, 130, 260);
  SelectedList->SetMultiSelect(true);
  SelectedList->SetExtendedSelect(true);
  SelectedList->OnClick = [this](TObject* s) { SelectedListClick(s); };
  SelectedList->OnDblClick = [this](TObject* s) { RemoveButtonClick(s); };

  AvailableLabel = MakeTitleLabel(this, "AvailableLabel", "可选栏目", 230, 40);
  AvailableList = new TListBox(this);
  AvailableList->SetName("AvailableList");
  AvailableList->SetParent(this);
  AvailableList->SetBounds(230, 58, 130, 260);
  AvailableList->SetMultiSelect(true);
  AvailableList->SetExtendedSelect(true);
  AvailableList->OnDblClick = [this](TObject* s) { AddButtonClick(s); };

  AddButton = MakeTitleButton(this, "AddButton", "添加 <-", 147, 70);
  AddButton->OnClick = [this](TObject* s) { AddButtonClick(s); };
  RemoveButton = MakeTitleButton(this, "RemoveButton", "删除 ->", 147, 102);
  RemoveButton->OnClick = [this](TObject* s) { RemoveButtonClick(s); };
  UpButton = MakeTitleButton(this, "UpButton", "上移", 147, 150);
  UpButton->OnClick = [this](TObject* s) { UpButtonClick(s); };
  DownButton = MakeTitleButton(this, "DownButton", "下移", 147, 182);
  DownButton->OnClick = [this](TObject* s) { DownButtonClick(s); };

  WidthLabel = MakeTitleLabel(this, "WidthLabel", "栏目宽度", 8, 328);
  WidthEdit = MakeEdit(this, "WidthEdit", 64, 326, 40);
  WidthUpDown = MakeUpDown(this, "WidthUpDown", WidthEdit, zuvo::views::kMinColumnWidth, zuvo::views::kMaxColumnWidth);
  WidthEdit->OnExit = [this](TObject* s) { NumberFieldExit(s); };
  FixedLabel = MakeTitleLabel(this, "FixedLabel", "固定栏数", 124, 328);
  FixedEdit = MakeEdit(this, "FixedEdit", 180, 326, 30);
  FixedUpDown = MakeUpDown(this, "FixedUpDown", FixedEdit, 0, zuvo::views::kMaxFixedColumns);
  FixedEdit->OnExit = [this](TObject* s) { NumberFieldExit(s); };
  NameLabel = MakeTitleLabel(this, "NameLabel", "方案名称", 230, 328);
  NameEdit = MakeEdit(this, "NameEdit", 290, 326, 70);
  NameEdit->SetMaxLength(zuvo::views::kSchemeNameBytes);
  NameEdit->OnChange = [this](TObject* s) { NameEditChange(s); };

  OkButton = MakeTitleButton(this, "OkButton", "确定", 337, 250);
  OkButton->SetDefault(true);
  OkButton->OnClick = [this](TObject* s) { OkButtonClick(s); };
  CancelButton = MakeTitleButton(this, "CancelButton", "取消", 337, 282);
  CancelButton->SetCancel(true);
  CancelButton->SetModalResult(mrCancel);
  // The buttons sit right of the available list; the list is narrowed for them.
  AvailableList->SetWidth(100);

  RefreshCaptions();
  ShowScheme(0);
}

void TAdjTitle::RefreshCaptions() {
  for (int s = 0; s < kSchemeCount; ++s) Pages[s]->SetCaption(model_.Scheme(s).name);
}

std::vector<bool> TAdjTitle::SelectedRows(TListBox* list) const {
  std::vector<bool> rows(static_cast<std::size_t>(list->Items()->Count()), false);
  for (int i = 0; i < list->Items()->Count(); ++i) rows[static_cast<std::size_t>(i)] = list->Selected(i);
  return rows;
}

void TAdjTitle::FillLists(const std::vector<bool>& selected, int availableSelected) {
  const zuvo::views::WorkingScheme& w = model_.Scheme(model_.Current());
  filling_ = true;
  SelectedList->Items()->Clear();
  for (int c = 0; c < w.count; ++c) SelectedList->Items()->Add(zuvo::views::EditorTitle(w.ids[c]));
  AvailableList->Items()->Clear();
  for (int id : model_.Available()) AvailableList->Items()->Add(zuvo::views::EditorTitle(id));
  int caret = -1;
  for (int c = 0; c < w.count && c < static_cast<int>(selected.size()); ++c) {
    if (!selected[static_cast<std::size_t>(c)]) continue;
    if (caret < 0) SelectedList->SetItemIndex(c);
    SelectedList->SetSelected(c, true);
    caret = c;
  }
  const int available = AvailableList->Items()->Count();
  if (available > 0) {
    const int index = std::clamp(availableSelected, 0, available - 1);
    AvailableList->SetItemIndex(index);
    AvailableList->SetSelected(index, true);
  }
  filling_ = false;
  ShowWidthOf(caret);
}

void TAdjTitle::ShowWidthOf(int column) {
  const zuvo::views::WorkingScheme& w = model_.Scheme(model_.Current());
  widthColumn_ = column >= 0 && column < w.count ? column : -1;
  filling_ = true;
  WidthEdit->SetText(widthColumn_ >= 0 ? std::to_string(w.widths[widthColumn_]) : std::string());
  filling_ = false;
}

void TAdjTitle::ShowScheme(int index) {
  model_.ShowScheme(index);
  const int s = model_.Current();
  if (PageControl1->ActivePage() != Pages[s]) PageControl1->SetActivePage(Pages[s]);
  const zuvo::views::WorkingScheme& w = model_.Scheme(s);
  filling_ = true;
  Pages[s]->SetCaption(w.name);
  NameEdit->SetText(w.name);
  FixedEdit->SetText(std::to_string(w.fixed));
  filling_ = false;
  std::vector<bool> first(static_cast<std::size_t>(w.count), false);
  if (w.count > 0) first[0] = true;
  FillLists(first, 0);
}

void TAdjTitle::AddButtonClick(TObject*) {
  if (!TakeFields()) return;
  std::vector<int> places;
  for (int i = 0; i < AvailableList->Items()->Count(); ++i)
    if (AvailableList->Selected(i)) places.push_back(i);
  if (places.empty()) return;
  model_.AddColumns(places);
  const int count = model_.Scheme(model_.Current()).count;
  std::vector<bool> last(static_cast<std::size_t>(count), false);
  if (count > 0) last.back() = true;
  FillLists(last, places.front());
}

void TAdjTitle::RemoveButtonClick(TObject*) {
  if (!TakeFields()) return;
  std::vector<int> columns;
  for (int i = 0; i < SelectedList->Items()->Count(); ++i)
    if (SelectedList->Selected(i)) columns.push_back(i);
  if (columns.empty()) return;
  if (!model_.RemoveColumns(columns)) return;
  const int count = model_.Scheme(model_.Current()).count;
  std::vector<bool> next(static_cast<std::size_t>(count), false);
  if (count > 0) next[static_cast<std::size_t>(std::min(columns.front(), count - 1))] = true;
  FillLists(next, AvailableList->Items()->Count());
}

void TAdjTitle::UpButtonClick(TObject*) {
  if (!TakeFields()) return;
  std::vector<bool> selected = SelectedRows(SelectedList);
  model_.MoveUp(selected);
  FillLists(selected, AvailableList->ItemIndex());
}

void TAdjTitle::DownButtonClick(TObject*) {
  if (!TakeFields()) return;
  std::vector<bool> selected = SelectedRows(SelectedList);
  model_.MoveDown(selected);
  FillLists(selected, AvailableList->ItemIndex());
}

void TAdjTitle::SelectedListClick(TObject*) {
  if (filling_) return;
  if (!TakeFields()) {
    // The row whose width was refused stays the one shown, with the text typed for it.
    filling_ = true;
    SelectedList->ClearSelection();
    if (widthColumn_ >= 0) {
      SelectedList->SetItemIndex(widthColumn_);
      SelectedList->SetSelected(widthColumn_, true);
    }
    filling_ = false;
    return;
  }
  ShowWidthOf(SelectedList->ItemIndex());
}

bool TAdjTitle::TakeWidth() { return widthColumn_ < 0 || model_.SetWidth(widthColumn_, WidthEdit->Text()); }

bool TAdjTitle::TakeFixed() { return model_.SetFixed(FixedEdit->Text()); }

bool TAdjTitle::TakeFields() {
  TEdit* refused = !TakeWidth() ? WidthEdit : !TakeFixed() ? FixedEdit : nullptr;
  if (refused == nullptr) return true;
  if (pendingRefusal_ == nullptr) Refuse(refused);
  return false;
}

void TAdjTitle::NumberFieldExit(TObject* sender) {
  // 取消 discards every field: no box for a field left on the way to it.
  if (pendingRefusal_ != nullptr || ActiveControl() == CancelButton || ModalResult() != mrNone) return;
  auto* field = sender == FixedEdit ? FixedEdit : WidthEdit;
  if (field == WidthEdit ? TakeWidth() : TakeFixed()) return;
  // The box waits for the input that left the field to end: shown from inside the focus change
  // it would run while a row, a tab or a button is half-way through taking the click.
  pendingRefusal_ = field;
  PostMessageA(Handle(), kRefuseLeftField, 0, 0);
}

void TAdjTitle::WndProc(TMessage& message) {
  if (message.Msg != kRefuseLeftField) {
    TForm::WndProc(message);
    return;
  }
  TEdit* field = pendingRefusal_;
  pendingRefusal_ = nullptr;
  if (field == nullptr || ModalResult() != mrNone) return;
  // Taken meanwhile (an action's own check found it so): nothing to say.
  if (field == WidthEdit ? TakeWidth() : TakeFixed()) return;
  // As a box on the screen does, the box takes the mouse from a button held down: the press
  // that left the field clicks nothing.
  if (GetCapture() != nullptr) ReleaseCapture();
  Refuse(field);
}

void TAdjTitle::Refuse(TEdit* field) {
  const std::string text =
      field == WidthEdit ? "栏目宽度必须是" + std::to_string(zuvo::views::kMinColumnWidth) + "到" +
                               std::to_string(zuvo::views::kMaxColumnWidth) + "之间的整数。  "
                         : "固定栏数必须是0到" + std::to_string(model_.MostFixed()) + "之间的整数。  ";
  MessageBoxA(Handle(), text.c_str(), "提示", MB_OK | MB_ICONWARNING | MB_TOPMOST);
  SetActiveControl(field);
  field->SelectAll();
}

void TAdjTitle::NameEditChange(TObject*) {
  if (filling_) return;
  model_.SetName(NameEdit->Text());
  RefreshCaptions();
}

void TAdjTitle::OkButtonClick(TObject*) {
  // A width or count the model could not take is refused here, not kept as the old one unseen.
  if (!TakeFields()) return;
  SetModalResult(mrOk);
}

namespace zuvo::views {

bool RunAdjTitle(TWinControl* owner, int scheme) {
  auto* form = new TAdjTitle(owner);
  form->ShowScheme(scheme);
  TModalResult result = mrCancel;
  {
    ModalDialogScope modal;
    result = form->ShowModal();
  }
  if (result == mrOk) form->Model().Commit();
  TComponent::Free(form);
  return result == mrOk;
}

}  // namespace zuvo::views
