// The information-link dialog as the main window sees it: the one dialog of the process (made by
// the K-line chart, owned by the main window), reached through the process-wide pointer. The
// hub hands it arriving information indexes and texts of kinds other than 1 and the colour
// changes; the dialog itself lives in the views (views/Infolink.h) and sets the pointer when it
// is made and clears it when it is destroyed.
//
// UI thread only.
#pragma once

#include "data/Records.h"
#include "platform/forms/Form.h"

#include <cstdint>

class TInfoLinkSurface : public TForm {
 public:
  using TForm::TForm;

  // Reloads the list from the index file, newest first, and shows the list.
  virtual void LoadItemList() = 0;
  // An information text of `kind` arrived for `instrument`: when both are the dialog's and the
  // text pane is visible, the selected item is shown again, without asking the server.
  virtual void RefreshItemText(int kind, STKPTR instrument) = 0;
  // Applies the current colour scheme and view font.
  virtual void ApplyColors() = 0;

  // What the main window compares with an arriving index: the instrument (market and index) and
  // the information kind.
  STKPTR instrument;
  std::int32_t kind = 0;
};

// The dialog, null until one is made (and again after it was destroyed).
extern TInfoLinkSurface* InfoLinkDlg;
