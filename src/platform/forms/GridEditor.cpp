// The draw grid's in-place editing and its editor, TInplaceEdit.
#include "platform/forms/Grid.h"

#include "platform/forms/internal/Events.h"
#include "platform/forms/internal/Grid.h"

#include "platform/windows/WinUser.h"

using zuvo::platform::Empty;
using zuvo::platform::Raise;

// ---- In-place editing ----------------------------------------------------------------------------

std::string TDrawGrid::GetEditText(int col, int row) {
  std::string value;
  Raise(OnGetEditText, static_cast<TObject*>(this), col, row, value);
  return value;
}

void TDrawGrid::SetEditText(int col, int row, const std::string& value) {
  Raise(OnSetEditText, static_cast<TObject*>(this), col, row, value);
}

bool TDrawGrid::CanEditShow() const {
  return (options_ & goEditing) && !(options_ & goRowSelect) && !Destroying();
}

void TDrawGrid::SetEditorMode(bool value) {
  if (value) ShowEditor();
  else HideEditor(true);
}

void TDrawGrid::ShowEditor() {
  if (!CanEditShow() || col_ < fixedCols_ || row_ < fixedRows_) return;
  if (editor_ == nullptr) editor_ = new TInplaceEdit(this);
  if (editorShown_ && (editCol_ != col_ || editRow_ != row_)) HideEditor(true);
  if (!editorShown_) {
    editCol_ = col_;
    editRow_ = row_;
    editOriginal_ = GetEditText(col_, row_);
    if (editor_ == nullptr || Destroying()) return;   // the handler freed it
    editor_->SetText(editOriginal_);
    editorShown_ = true;
  }
  PlaceEditor();
  if (HandleAllocated() && GetFocus() == handle_ && editor_->Visible()) editor_->SetFocus();
}

void TDrawGrid::HideEditor(bool commit) {
  if (!editorShown_ || editor_ == nullptr) {
    editorShown_ = false;
    return;
  }
  if (commit) CommitText();
  if (!editorShown_ || editor_ == nullptr) return;
  editorShown_ = false;
  const bool hadFocus = editor_->HandleAllocated() && GetFocus() == editor_->Handle();
  hidingEditor_ = true;
  if (hadFocus && CanFocus()) SetFocus();
  editor_->SetVisible(false);
  hidingEditor_ = false;
}

void TDrawGrid::CommitText() {
  if (!editorShown_ || editor_ == nullptr) return;
  const std::string text = editor_->Text();
  if (text == editOriginal_) return;
  editOriginal_ = text;
  SetEditText(editCol_, editRow_, text);
}

void TDrawGrid::CommitEditor() {
  CommitText();
  if (!(options_ & goAlwaysShowEditor)) HideEditor(false);
}

void TDrawGrid::RestoreEditor() {
  if (!editorShown_ || editor_ == nullptr) return;
  editor_->SetText(editOriginal_);
  if (!(options_ & goAlwaysShowEditor)) HideEditor(false);
}

bool TDrawGrid::EditorKeyEvent(WORD& key, TShiftState shift) {
  Raise(OnKeyDown, static_cast<TObject*>(this), key, shift);
  return key == 0 || Destroying();
}

void TDrawGrid::PlaceEditor() {
  if (!editorShown_ || editor_ == nullptr || Destroying()) return;
  const TRect r = CellRect(editCol_, editRow_);
  if (Empty(r)) {
    // Scrolled out of view: still editing, shown again when the cell comes back.
    if (editor_->HandleAllocated() && GetFocus() == editor_->Handle() && CanFocus()) {
      hidingEditor_ = true;
      SetFocus();
      hidingEditor_ = false;
    }
    editor_->SetVisible(false);
    return;
  }
  editor_->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
  editor_->SetVisible(true);
}

void TDrawGrid::KeyPress(char& key) {
  TCustomControl::KeyPress(key);
  if (key == 0 || static_cast<unsigned char>(key) < 32 || !CanEditShow()) return;
  if (editorShown_) {
    // The rest of what was typed as the editor opened (the trail byte of a GBK pair was
    // already on its way to the grid): it belongs to the editor's text.
    if (editor_ != nullptr && editor_->Visible()) {
      editor_->TypeChar(key);
      key = 0;
    }
    return;
  }
  // A typed character opens the editor and replaces the text.
  ShowEditor();
  if (!editorShown_ || editor_ == nullptr) return;
  editor_->SetText("");
  editor_->TypeChar(key);
  key = 0;
}

TInplaceEdit::TInplaceEdit(TDrawGrid* grid) : TCustomEdit(grid), grid_(grid) {
  tabStop_ = false;
  SetAutoSelect(false);
  SetVisible(false);
  SetParent(grid);
}

TInplaceEdit::~TInplaceEdit() = default;

void TInplaceEdit::CreateParams(TCreateParams& params) {
  TCustomEdit::CreateParams(params);
  params.ExStyle &= ~WS_EX_CLIENTEDGE;
  params.Style |= ES_AUTOHSCROLL;
}

void TInplaceEdit::SetCaption(const std::string& text) {
  TCustomEdit::SetCaption(text);
  if (HandleAllocated() && !Destroying()) SetSelStart(static_cast<int>(Text().size()));
}

void TInplaceEdit::TypeChar(char key) {
  if (!HandleAllocated()) return;
  SendMessageA(Handle(), WM_CHAR, static_cast<unsigned char>(key), 1);
}

void TInplaceEdit::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case WM_GETDLGCODE:
      // Esc is the form's cancel button's first (a dialog closes with Esc from any of its
      // controls); without one it comes back here and puts the cell's text back.
      message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | (message.WParam == VK_ESCAPE ? 0 : DLGC_WANTALLKEYS) |
                       ((grid_->Options() & goTabs) ? DLGC_WANTTAB : 0);
      return;
    case WM_KILLFOCUS: {
      TCustomEdit::Dispatch(message);
      // Focus leaving the grid altogether keeps what was typed.
      const HWND to = reinterpret_cast<HWND>(message.WParam);
      if (!Destroying() && !grid_->Destroying() && (!grid_->HandleAllocated() || to != grid_->Handle()))
        grid_->CommitText();
      return;
    }
    default: break;
  }
  TCustomEdit::Dispatch(message);
}

void TInplaceEdit::KeyDown(WORD& key, TShiftState shift) {
  TCustomEdit::KeyDown(key, shift);
  // Every key is the grid's OnKeyDown's first, as if pressed in the grid.
  if (key == 0 || grid_->EditorKeyEvent(key, shift)) return;
  const bool plain = !shift.Contains(ssShift) && !shift.Contains(ssCtrl) && !shift.Contains(ssAlt);
  const bool forward = plain && (grid_->Options() & goAlwaysShowEditor) != 0;
  const int length = GetWindowTextLengthA(Handle());
  const int start = SelStart();
  const int end = start + SelLength();
  switch (key) {
    case VK_RETURN: grid_->CommitEditor(); break;
    case VK_ESCAPE: grid_->RestoreEditor(); break;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_TAB:
      grid_->GridKey(key, shift);
      break;
    case VK_LEFT:
    case VK_HOME:
      if (!forward || start != 0 || (end != 0 && end != length)) return;
      grid_->GridKey(key, shift);
      break;
    case VK_RIGHT:
    case VK_END:
      if (!forward || end != length || (start != 0 && start != end)) return;
      grid_->GridKey(key, shift);
      break;
    default: return;
  }
  key = 0;
}
