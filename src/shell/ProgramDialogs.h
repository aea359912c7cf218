// The program's own dialogs behind the shell's dialog seam (ShellDialogs.h): the options dialog
// filled from a QuoteOptionsFill and run modally; the block chooser answers "cancelled" until
// the block dialog exists. Also gives the dialogs the indicator lookup of IndicatorCatalog().
// UI thread only.
#pragma once

#include "shell/ShellDialogs.h"

class TQuoteOptionDlg;

class TProgramDialogs final : public IShellDialogs {
 public:
  std::optional<std::uint16_t> ChooseBlock(TWinControl* owner, const BlockChooserRequest& request) override;
  // Makes the options dialog owned by `owner` (its window receives MsgOptionsChanged), fills it,
  // runs it modally and frees it. The caller holds ModalDialogOpen().
  void ShowQuoteOptions(TWinControl* owner, const QuoteOptionsFill& fill) override;
  // The options dialog reduced to its wheel panel (ShapeWheelOptionDlg), run modally; the
  // combo box's item on OK (whose own handler also stores the choice as the user's default).
  std::optional<int> ChooseWheelOption(TWinControl* owner, STKPTR instrument, int item) override;
  // The indicator manager dialog (picker flag 0) over the process's indicator manager, run
  // modally and freed; nothing without a manager. The caller holds the manager's lock.
  void ManageIndicators(TWinControl* owner) override;
  // The one-line input dialog with the request's caption, prompt, text and limit, its buttons
  // relabelled (the second one without the cancel role), run modally and freed.
  InputTextAnswer InputText(TWinControl* owner, const InputTextRequest& request) override;
};

class TInputTextDlg;
// Puts a request into the input dialog: caption, prompt, no check box, plain entry, the limit,
// the text, and the two buttons relabelled and centred side by side (results 1 and 2).
void FillInputTextDlg(TInputTextDlg& dialog, const InputTextRequest& request);

// The quote list's wheel option: the page list, the first panel and both chart group boxes
// hidden, the second panel shown at the list's left edge, OK and Cancel 286 and 365 pixels
// right of the panel's left edge, the dialog as wide as the panel's right edge plus 10, the
// combo box at `item`.
void ShapeWheelOptionDlg(TQuoteOptionDlg& dialog, STKPTR instrument, int item);

// Puts the fill into the dialog's controls as the options command gives them: caption,
// instrument, the page list at its entry (and its click run), the "save as default" box shown or
// hidden, the check boxes, lists, edits and the detail rows with their ids.
void FillQuoteOptionDlg(TQuoteOptionDlg& dialog, const QuoteOptionsFill& fill);

// Called when the main window is made: registers the program's dialogs unless dialogs are
// registered already (a test's double stays in place), and the indicator lookup of
// IndicatorCatalog() for the dialogs unless one is registered already. Idempotent.
void InstallProgramDialogs();
// Called when the main window goes: takes back what InstallProgramDialogs registered, leaving
// anything registered by others.
void RemoveProgramDialogs();
