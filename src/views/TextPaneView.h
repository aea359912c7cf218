// What the news and notes views build alike around their text pane: the read-only rich edit
// with its pane and handlers, the pane's pop-up menu (后退, 复制, 另存为, 打印, 联动 hidden) and
// the save and print dialogs. The view supplies the members and handlers of those names. UI
// thread only.
#pragma once

#include "platform/forms/CommonDialog.h"
#include "platform/forms/Menu.h"
#include "platform/forms/RichEdit.h"
#include "shell/ViewHelpers.h"
#include "views/TextPane.h"

#include <memory>

namespace zuvo::views {

// Builds RichEdit1 (on the view, client-aligned, events wired) and returns its pane.
template <typename View>
std::unique_ptr<TTextPane> BuildTextPane(View* view) {
  view->RichEdit1 = new TRichEdit(view);
  view->RichEdit1->SetName("RichEdit1");
  view->RichEdit1->SetParent(view);
  view->RichEdit1->SetAlign(alClient);
  auto pane = std::make_unique<TTextPane>(view->RichEdit1);
  pane->SetUpReadOnly(false, false);
  view->RichEdit1->OnKeyDown = [view](TObject* sender, WORD& key, TShiftState shift) {
    view->RichEdit1KeyDown(sender, key, shift);
  };
  view->RichEdit1->OnMouseDown = [view](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
    view->RichEdit1MouseDown(sender, button, shift, x, y);
  };
  return pane;
}

// PopupMenu2 (the pane's, set on RichEdit1), SaveDialog1 and PrintDialog1.
template <typename View>
void BuildTextPaneMenuAndDialogs(View* view) {
  const auto item = [view](const char* name, const char* caption, void (View::*handler)(TObject*)) {
    return AddPopupItem(view, view->PopupMenu2, name, caption, handler);
  };
  view->PopupMenu2 = new TPopupMenu(view);
  view->N8 = item("N8", "后退        ESC", &View::N8Click);
  view->N10 = item("N10", "-", nullptr);
  view->N3 = item("N3", "复制(&C)", &View::N3Click);
  view->N4 = item("N4", "另存为(&A)", &View::N4Click);
  view->N9 = item("N9", "-", nullptr);
  view->N7 = item("N7", "打印(&P)", &View::N7Click);
  view->NMSGS1 = item("NMSGS1", "联动(&S)", &View::NMSGS1Click);
  view->NMSGS1->SetVisible(false);
  view->PopupMenu2->OnPopup = [view](TObject* sender) { view->PopupMenu2Popup(sender); };
  view->RichEdit1->SetPopupMenu(view->PopupMenu2);

  view->SaveDialog1 = new TSaveDialog(view);
  view->SaveDialog1->SetOptions(TOpenOptions{ofOverwritePrompt, ofPathMustExist, ofNoReadOnlyReturn, ofNoChangeDir,
                                             ofHideReadOnly, ofEnableSizing});
  view->PrintDialog1 = new TPrintDialog(view);
}

}  // namespace zuvo::views
