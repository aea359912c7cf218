// What cells, views and the page commands ask of the main window: the shell host (the main
// window's handle, the tool groups and line tools, the period items, resubscription), the page
// host and the page list's host, and the active view they all start from.
#include "shell/MainFrame.h"

#include "data/Messages.h"
#include "platform/windows/WinUser.h"
#include "shell/Cell.h"
#include "shell/LineToolBox.h"
#include "shell/PageFile.h"

#include <string>
#include <vector>

TMultiViewChild* TMFrame::ActiveView() const { return pageWindow_ != nullptr ? pageWindow_->activeCell : nullptr; }

// ---- IShellHost ----------------------------------------------------------------------------------

HWND TMFrame::MainWindowHandle() { return HandleAllocated() ? Handle() : nullptr; }

void TMFrame::SetInfoButtonVisible(bool visible) {
  if (ToolButton22 != nullptr) ToolButton22->SetVisible(visible);
}

void TMFrame::SetLineToolVisible(bool visible) { SetToolGroupVisible(0, visible); }

void TMFrame::SetBlockMenuVisible(bool visible) { SetToolGroupVisible(3, visible); }

void TMFrame::SetLineToolMenuItemVisible(bool visible) {
  if (MenuItem128 != nullptr) MenuItem128->SetVisible(visible);
}

void TMFrame::ShowLineToolBox(bool forKLine) {
  if (LineToolBox == nullptr) return;
  LineToolBox->SetVisible(forKLine && LineBtn != nullptr && LineBtn->Down());
}

int TMFrame::CurrentLineTool() { return LineToolBox != nullptr ? LineTool : -1; }

void TMFrame::ReleaseLineTool() {
  if (auto* box = dynamic_cast<TLineToolBox*>(LineToolBox)) box->ReleaseToolButton(LineTool);
  LineTool = -1;
}

void TMFrame::SetCycleButtonsVisible(bool visible) { SetToolGroupVisible(2, visible); }

void TMFrame::SetToolGroupVisible(int group, bool visible) {
  switch (group) {
    case 0:
      if (LineBtn != nullptr) LineBtn->SetVisible(visible);
      if (MenuItem117 != nullptr) MenuItem117->SetVisible(visible);
      RelayoutMenuBar();
      break;
    case 2:
      for (TToolButton* button : Cycle) {
        if (button != nullptr) button->SetVisible(visible);
      }
      break;
    case 3:
      if (BlockMenu1 != nullptr) BlockMenu1->SetVisible(visible);
      RelayoutMenuBar();
      break;
    default:
      break;
  }
}

void TMFrame::CheckPeriodItems(TMultiViewChild* klineView) {
  if (klineView == nullptr || klineView->viewData == nullptr) return;
  // The period items follow the view's chart cycle.
  const int cycle = klineView->attr.cycle;
  for (TMenuItem* item : CycleItems) {
    if (item != nullptr && item->Tag() == cycle) item->SetChecked(true);
  }
  for (TToolButton* button : Cycle) {
    if (button != nullptr) button->SetDown(button->Tag() == cycle);
  }
}

void TMFrame::PostResubscribe() {
  if (HandleAllocated()) PostMessageA(Handle(), MsgResubscribe, 0, 0);
}

// ---- IPageHost -----------------------------------------------------------------------------------

bool TMFrame::AutoSavePage() { return N17 != nullptr && N17->Checked(); }

TWinControl* TMFrame::OverlayParent() {
  return ClientPanel != nullptr ? static_cast<TWinControl*>(ClientPanel) : this;
}

void TMFrame::ActivateMainWindow() {
  if (!HandleAllocated()) return;
  if (GetActiveWindow() != Handle()) {
    SetActiveWindow(Handle());   // its activation gives the active cell's view the keys
    return;
  }
  // Active already, with a new view in the active cell (a cell's view changed, a page opened):
  // the view has the focus and runs its activation step, as after the window's activation, so
  // that a quote list's grid takes the keys.
  TMultiViewChild* cell = ActiveView();
  if (cell == nullptr || !cell->HandleAllocated()) return;
  const HWND focus = GetFocus();
  if (focus != cell->Handle() && !IsChild(cell->Handle(), focus) && cell->CanFocus()) cell->SetFocus();
  PostMessageA(cell->Handle(), CM_ACTIVATE, 0, 0);
}

IPageSaveUi* TMFrame::PageSaveUi() { return &pages_; }

// ---- IPageListHost -------------------------------------------------------------------------------

std::string TMFrame::PagePath() { return pageWindow_ != nullptr ? pageWindow_->pagePath : std::string(); }

bool TMFrame::PageHasEmptyCell() {
  if (pageWindow_ == nullptr) return false;
  // From the last cell to the first, as the close query checks them.
  for (int i = pageWindow_->cells.GetSize() - 1; i >= 0; --i) {
    TMultiViewChild* cell = pageWindow_->cells[i];
    if (cell != nullptr && cell->attr.kind == VIEW_NONE) return true;
  }
  return false;
}

int TMFrame::SavePage(int mode) {
  if (pageWindow_ == nullptr) return static_cast<int>(PageSaveResult::kNoPath);
  return static_cast<int>(pageWindow_->SavePage(mode));
}

void TMFrame::OpenPage(const std::string& path, PageOpenMode mode) {
  if (pageWindow_ != nullptr) pageWindow_->OpenPage(path, mode);
}

void TMFrame::ReplacePageWindow(PageOpenMode mode) { MakePageWindow(mode, std::string()); }

void TMFrame::SetAutoSavePage(bool checked) {
  if (N17 != nullptr) N17->SetChecked(checked);
}

std::vector<TMenuItem*> TMFrame::PageMenus() {
  std::vector<TMenuItem*> menus;
  if (N8 != nullptr) menus.push_back(N8);
  if (PopupMenu2 != nullptr) menus.push_back(PopupMenu2->Items());
  return menus;
}

void TMFrame::ShowPageBoxText(const std::string& text) {
  PageBoxText = text;
  if (StatusBox2 != nullptr) StatusBox2->Invalidate();
}

TWinControl* TMFrame::DialogOwner() { return this; }
