// The column-scheme editor dialog "编辑栏目": one page per scheme over the working copy of
// AdjTitleModel, the lists 已选栏目 and 可选栏目, the buttons that move columns between and
// within them, the width, fixed-count and name fields, and 确定 / 取消. UI thread only.
//
// The width and the fixed count are read whole when the trader leaves their field (a click on
// another control, Tab, another row or tab) and at 确定, never keystroke by keystroke: "12x" is
// not 12. A text that is no number in the field's range is refused with a box naming the field;
// the stored value stays as it was, and the field gets the keys back with its text selected, the
// row and the page it belongs to still shown.
#pragma once

#include "platform/forms/Button.h"
#include "platform/forms/Edit.h"
#include "platform/forms/Form.h"
#include "platform/forms/ListBox.h"
#include "platform/forms/Panel.h"
#include "platform/forms/ScrollBar.h"
#include "platform/forms/TabControl.h"
#include "views/Adjtt.h"

#include <vector>

class TWinControl;

class TAdjTitle : public TForm {
 public:
  explicit TAdjTitle(TComponent* owner);
  const char* ClassName() const override { return "TAdjTitle"; }

  // Makes the page of scheme `index` (0..6) the shown one and fills the lists and fields.
  void ShowScheme(int index);
  zuvo::views::AdjTitleModel& Model() { return model_; }

  TPageControl* PageControl1 = nullptr;
  TTabSheet* Pages[zuvo::views::kSchemeCount] = {};
  TLabel* SelectedLabel = nullptr;    // 已选栏目
  TListBox* SelectedList = nullptr;
  TLabel* AvailableLabel = nullptr;   // 可选栏目
  TListBox* AvailableList = nullptr;
  TButton* AddButton = nullptr;       // 添加 <-
  TButton* RemoveButton = nullptr;    // 删除 ->
  TButton* UpButton = nullptr;        // 上移
  TButton* DownButton = nullptr;      // 下移
  TLabel* WidthLabel = nullptr;
  TEdit* WidthEdit = nullptr;
  TUpDown* WidthUpDown = nullptr;     // 1..20
  TLabel* FixedLabel = nullptr;
  TEdit* FixedEdit = nullptr;
  TUpDown* FixedUpDown = nullptr;     // 0..5
  TLabel* NameLabel = nullptr;        // 方案名称
  TEdit* NameEdit = nullptr;
  TButton* OkButton = nullptr;        // 确定
  TButton* CancelButton = nullptr;    // 取消

  void AddButtonClick(TObject* sender);
  void RemoveButtonClick(TObject* sender);
  void UpButtonClick(TObject* sender);
  void DownButtonClick(TObject* sender);
  void SelectedListClick(TObject* sender);
  void NameEditChange(TObject* sender);
  // Leaving the width or the fixed-count field: its text is taken, or refused.
  void NumberFieldExit(TObject* sender);
  // 确定: the width and the fixed count shown must be whole numbers in their ranges, or a box
  // names the field and the dialog stays open.
  void OkButtonClick(TObject* sender);

  void WndProc(TMessage& message) override;

 private:
  // The width field's text into the column it shows, the fixed count's into the page; false,
  // nothing stored, when the text is no such number.
  bool TakeWidth();
  bool TakeFixed();
  // Both fields taken before an action that shows other values in them (another row, page,
  // columns moved, 确定); false when one is refused: by its box now, or by the one already on
  // its way from leaving the field.
  bool TakeFields();
  // The box naming `field`, and the keys back in it with its text selected.
  void Refuse(TEdit* field);
  // The two lists from the working scheme; `selected` marks the rows of 已选栏目 to select.
  void FillLists(const std::vector<bool>& selected, int availableSelected);
  void ShowWidthOf(int column);
  void RefreshCaptions();
  std::vector<bool> SelectedRows(TListBox* list) const;

  zuvo::views::AdjTitleModel model_;
  bool filling_ = false;   // the fields are being set from the model, not typed
  int widthColumn_ = -1;   // the column of 已选栏目 whose width the width field shows
  // A field refused on being left: its box is posted, shown once the input that left the field
  // (a click on a row, a tab, a button) is over, so that the input's own action neither shows a
  // second box nor replaces the field's text.
  TEdit* pendingRefusal_ = nullptr;
};

namespace zuvo::views {
// Runs the editor modally on scheme `scheme` under ModalDialogScope, owned by `owner`; on 确定
// the working copy goes into TableDefs and the names into the settings. True for 确定.
bool RunAdjTitle(TWinControl* owner, int scheme);
}  // namespace zuvo::views
