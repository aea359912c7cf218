// The notes view (view kind 8197): the exchange notices of one category in a cell, 上海信息 (list
// 0) or 深圳信息 (list 2). A top strip holds the two category radio buttons; below, either the
// list of dated titles (newest first) or the read-only text pane of the note opened from it.
// The list is the category's list file, which the request client refreshes on demand; a
// note's text is a file of its own, asked for when it is not there yet. The files are read with
// NoteList.h; the text pane's commands are TextPane.h's.
//
// The shell reaches the view through TZQNote (shell/ViewSurfaces.h): the main window calls
// LoadNoteList when a list has arrived, and the request client calls OpenNote with the view's
// pending note when a note text has been written. UI thread only.
#pragma once

#include "platform/forms/CommonDialog.h"
#include "platform/forms/ListBox.h"
#include "platform/forms/Menu.h"
#include "platform/forms/Panel.h"
#include "platform/forms/RichEdit.h"
#include "shell/ViewSurfaces.h"
#include "views/TextPane.h"

#include <memory>
#include <string>
#include <vector>

class TPrinter;

namespace zuvo::widgets {
class TXPRadioButton;
}

namespace zuvo::views {

// Makes the notes view of a cell (the view factory's maker for kind 8197).
TChildView* MakeNotesView(TMultiViewMain* owner, const VIEW_ATTR_12* source, MVCDATA_12* data,
                          EArray<VIEW_ATTR_12>* history, PageNode* node);

// The two categories of the radio buttons.
constexpr int kShanghaiNotes = 0;
constexpr int kShenzhenNotes = 2;
// Height of the strip with the radio buttons.
constexpr int kNotesStripHeight = 23;

}  // namespace zuvo::views

class TZQNoteView final : public TZQNote {
 public:
  // Copies the source's attributes (the kind always 8197) or takes the kind's defaults; the
  // category is the attributes' current block, and its radio button is selected (neither for a
  // category other than 0 and 2). Colours the command strip, applies the colours and the hot
  // keys. Loads nothing: the cell's one-time InitView does.
  TZQNoteView(TMultiViewMain* owner, const VIEW_ATTR_12* source, MVCDATA_12* data,
              EArray<VIEW_ATTR_12>* history, PageNode* node);
  ~TZQNoteView() override;
  const char* ClassName() const override { return "TZQNote"; }

  // ---- Form (built by the constructor) ----
  TPanel* Panel1 = nullptr;                          // the top strip
  zuvo::widgets::TXPRadioButton* RadioButton1 = nullptr;   // 上海信息, tag 0
  zuvo::widgets::TXPRadioButton* RadioButton2 = nullptr;   // 深圳信息, tag 2
  TListBox* NoteList = nullptr;                      // fixed row height, plain text rows
  TRichEdit* RichEdit1 = nullptr;                    // read-only, hidden at first
  TPopupMenu* PopupMenu1 = nullptr;                  // the form's and the list's
  TMenuItem* NMSGS2 = nullptr;                       // 联动(&S), invisible
  TMenuItem* B1 = nullptr;                           // 后退(&B)
  TMenuItem* N1 = nullptr;                           // separator
  TMenuItem* P1 = nullptr;                           // 打印(&P)
  TPopupMenu* PopupMenu2 = nullptr;                  // the text pane's
  TMenuItem* N8 = nullptr;                           // 后退        ESC
  TMenuItem* N10 = nullptr;                          // separator
  TMenuItem* N3 = nullptr;                           // 复制(&C)
  TMenuItem* N4 = nullptr;                           // 另存为(&A)
  TMenuItem* N9 = nullptr;                           // separator
  TMenuItem* N7 = nullptr;                           // 打印(&P)
  TMenuItem* NMSGS1 = nullptr;                       // 联动(&S), invisible
  TSaveDialog* SaveDialog1 = nullptr;
  TPrintDialog* PrintDialog1 = nullptr;              // exists; printing never shows it

  // ---- The view interface ----
  // Code 1 with value 0 or 2: that category, its radio button, the list loaded (the pane is
  // left as it is). Code 8 with value 0 and the pane shown: the pane scrolls a page. Code 15:
  // the font-size step, the pane's and the list's fonts and the row height follow. Returns 0.
  int ViewNotify(int code, STKPTR instrument, int arg, std::intptr_t extra) override;
  // Straight to the printer: the pane's lines when it is shown, else the list's rows from its
  // top visible row on one page.
  void ViewPrint() override;
  // Link detection in the pane; the current category's list.
  void InitView() override;
  // Pane and list COLOR27 with FONT02's face at FONT02's size + step - 1 in COLOR28; the row
  // height is the text height of "啊" + 8.
  void ViewApplyColors() override;
  void ViewUpdateHotKeys() override { TZQNote::ViewUpdateHotKeys(); }

  // ---- The surface ----
  // Fills the list from the list file of `listCategory` (0..4; nothing otherwise), which becomes
  // the current one: at most 3000 whole records, newest first; then, online, asks for the list
  // (the client asks the server only when the local file needs it). A missing file gives an
  // empty list.
  void LoadNoteList(int listCategory) override;
  // The request client's call when a note text has been written: shows the note when it is the
  // one the pane is showing and its file can be read now. Never asks for it again (a text that
  // is still unreadable would otherwise ask the server in a loop).
  void OpenNote(const NoteRecord& note) override;

  // Opens a note from the list: the pane cleared and shown, the list hidden, the text loaded
  // when its file can be read; otherwise, online, the note becomes the pending one and is asked
  // for. A note whose file name is not a plain name shows an empty pane and is not asked for.
  void ShowNote(const NoteRecord& note);
  // Back to the list: the pane hidden, the list shown and focused.
  void ShowList();

  // ---- Form events ----
  void NoteListDblClick(TObject* sender);
  // Enter opens the selected note; Esc goes back to the page.
  void NoteListKeyDown(TObject* sender, WORD& key, TShiftState shift);
  void NoteListMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  // Either radio button: the cell active, the list shown; another category is loaded.
  void RadioClick(TObject* sender);
  void RichEdit1KeyDown(TObject* sender, WORD& key, TShiftState shift);
  // Every press activates the cell; a left double press (300 ms, one stored press for every
  // notes view) goes back to the list.
  void RichEdit1MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void FormActivate(TObject* sender);
  void FormMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  // The cell's close handling; the records are freed with the form (caFree).
  void FormClose(TObject* sender, TCloseAction& action);
  void N3Click(TObject* sender);       // copy, in black
  void N4Click(TObject* sender);       // save as
  void N7Click(TObject* sender);       // print
  void N8Click(TObject* sender);       // back to the list
  void P1Click(TObject* sender);       // print
  void B1Click(TObject* sender);       // back to the page
  void NMSGS1Click(TObject* sender);   // link flag
  void NMSGS2Click(TObject* sender);   // link flag
  void PopupMenu1Popup(TObject* sender);
  void PopupMenu2Popup(TObject* sender);
  // Link notifications of the pane are handled here; everything else goes to the cell.
  void WndProc(TMessage& message) override;

  // ---- State (read by tests) ----
  int RecordCount() const { return static_cast<int>(records_.size()); }
  // The record a list row shows (rows are newest first); null outside the list.
  const NoteRecord* RowRecord(int row) const;
  // The path of the note shown in the pane; empty when none (or its name is not plain).
  const std::string& ShownPath() const { return shownPath_; }
  zuvo::views::TTextPane& Pane() { return *pane_; }
  // The stored first press of the text panes' double press (shared by every notes view).
  static zuvo::views::DoublePress& PanePresses();

 private:
  void BuildForm();
  void SelectRadio(int listCategory);
  void SetPaneVisible(bool visible);
  void ApplyListFont();
  void PrintView();

  std::unique_ptr<zuvo::views::TTextPane> pane_;   // over RichEdit1
  std::vector<NoteRecord> records_;                 // file order; room for 3000 reserved
  std::string shownPath_;
  bool selectingRadio_ = false;   // the view itself selects a radio button
};
