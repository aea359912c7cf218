// The information-link dialog "信息地雷": the dated information items of one instrument (its
// information index of a kind other than 1, newest 128 records) in a list, and the text of a
// chosen item in a read-only text pane; exactly one of the two shows at a time. There is one
// dialog for the process: the K-line chart makes it with the main window as owner and then
// reuses it through ShowInstrument; closing only hides it. The main window reaches it through
// InfoLinkDlg (shell/InfoLinkSurface.h), which the constructor sets and the destructor clears.
//
// Texts come from the instrument's information files (InfoMineFile.h), read into memory. The
// K-line chart keeps its instrument's index current; an opener without a chart (the quote list)
// asks for it through AskForIndex, and the list says it is on its way, then fills when the main
// window reloads it. An empty list says there is nothing (or the server's refusal). A text is
// asked for only when the user opened an item whose text is missing. The dialog's list or text
// takes the keyboard whenever the dialog shows. UI thread only.
#pragma once

#include "platform/forms/ListBox.h"
#include "platform/forms/RichEdit.h"
#include "shell/InfoLinkSurface.h"
#include "views/InfoMineFile.h"
#include "views/TextPane.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TInfoLinkDlg final : public TInfoLinkSurface {
 public:
  // Makes the form with `owner` (FormCreate turns on links in the pane), takes instrument and
  // kind, applies the colours and loads the list; when `position` (taken as unsigned; callers
  // pass -1 for none) is below the count, selects list row count - 1 - position. Becomes
  // InfoLinkDlg (a dialog made before it is forgotten by the pointer, not destroyed).
  TInfoLinkDlg(int kind, TComponent* owner, int position, STKPTR instrument);
  // Clears InfoLinkDlg when it is this dialog.
  ~TInfoLinkDlg() override;
  const char* ClassName() const override { return "TInfoLinkDlg"; }

  // Takes another instrument or kind (reloading the list only when either differs), selects
  // row count - 1 - position when the position is below the count, and shows the list. The
  // caller then shows and focuses the dialog.
  void ShowInstrument(int kind, int position, STKPTR instrument);
  // Loads the newest 128 whole records of the index file (none when it is missing).
  void LoadRecords();
  // Clears the list, shows it, loads the records and fills the list newest first:
  // "%u.%02u.%02u %s (%i字)" (date) for kind 2, "%02u:%02u:%02u %s (%i字)" (time) for others.
  // Without records its one row says why: kNoItemsText, or the server's refusal of the index.
  // An awaited index is no longer awaited.
  void LoadItemList() override;
  // Asks the server for the instrument's index of the dialog's kind when the local one is
  // missing or stale, as the K-line chart does (a request client, markets 0 and 1, the market
  // right). True when asked: until the index arrives and the list is reloaded, an empty list's
  // row is kAwaitingText.
  bool AskForIndex();
  static constexpr const char* kNoItemsText = "该品种暂无信息地雷。";
  static constexpr const char* kAwaitingText = "正在向服务器读取信息地雷……";
  // Shows record `record` (0 = the oldest held) in the text pane, read into memory; a missing
  // text file or an empty section leaves the pane empty and, with `ask`, requests the text;
  // without `ask`, a text the server refused shows the refusal.
  // Nothing for a record outside those held or an instrument without a record.
  void OpenItem(int record, bool ask);
  // Asks the server for the text of record `record` when a request client exists, the
  // instrument has a record and the user has the market right (request tag 0).
  void RequestItemText(int record);
  void RefreshItemText(int kind, STKPTR instrument) override;
  void ApplyColors() override;

  // ---- Form ----
  TListBox* ListBox1 = nullptr;
  TRichEdit* RichEdit1 = nullptr;

  void FormCreate(TObject* sender);
  void FormClose(TObject* sender, TCloseAction& action);   // hides
  // Opens the selected row; `sender` non-null asks for a missing text (a user's double click or
  // Enter); RefreshItemText passes null so an arriving text never asks again.
  void ListBox1DblClick(TObject* sender);
  void ListBox1KeyDown(TObject* sender, WORD& key, TShiftState shift);   // Enter opens, Esc hides
  void RichEdit1KeyDown(TObject* sender, WORD& key, TShiftState shift);  // Esc, Enter: the list
  void RichEdit1MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void WndProc(TMessage& message) override;
  // The list or the text pane, whichever shows, takes the keyboard with the form.
  void DoShow() override;

  // ---- State the tests read ----
  int RecordCount() const { return static_cast<int>(records_.size()); }
  const std::vector<InfoMineRecord>& Records() const { return records_; }
  zuvo::views::TTextPane& Pane() { return *pane_; }
  // The list row's text of record `record` as the list shows it.
  std::string RowText(int record) const;
  // The one stored first press of the double press in the text pane.
  static zuvo::views::DoublePress& TextDoublePress();

 private:
  void ShowList();
  void ShowText();
  void SelectPosition(int position);
  // The server's refusal of the record's text, when it refused it.
  std::optional<std::string> ItemRefusal(int record) const;
  // The one row of an empty list: why it is empty.
  void ShowEmptyListReason();
  // The list or the text pane, whichever shows, takes the keyboard.
  void FocusShownControl();

  std::unique_ptr<zuvo::views::TTextPane> pane_;
  std::vector<InfoMineRecord> records_;   // the newest of the index file, oldest first
  bool indexAwaited_ = false;             // asked for by AskForIndex, not arrived yet
};
