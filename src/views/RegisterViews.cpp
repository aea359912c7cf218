#include "views/RegisterViews.h"

#include "shell/ColumnSchemeSaver.h"
#include "shell/ViewFactory.h"
#include "views/ColumnSchemes.h"
#include "views/Editblock.h"
#include "views/F10form.h"
#include "views/Integsort.h"
#include "views/Msgeform.h"
#include "views/Reptform.h"
#include "views/Zqnote.h"

namespace zuvo::views {

void RegisterViews() {
  RegisterViewFactory(VIEW_REPORT, &MakeReportView);
  RegisterViewFactory(VIEW_F10, &MakeF10View);
  RegisterViewFactory(VIEW_INTESORT, &MakeInteSortView);
  RegisterViewFactory(VIEW_NOTE, &MakeNotesView);
  RegisterViewFactory(VIEW_NEWS, &MakeNewsView);
  SetColumnSchemeSaver(&SaveTableDefs);
  InstallBlockDialogs();
}

}  // namespace zuvo::views
