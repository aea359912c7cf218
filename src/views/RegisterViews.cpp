#include "views/RegisterViews.h"

#include "shell/ViewFactory.h"
#include "shell/stubs/FrameStandIns.h"
#include "views/ColumnSchemes.h"
#include "views/F10form.h"
#include "views/Reptform.h"

namespace zuvo::views {

void RegisterViews() {
  RegisterViewFactory(VIEW_REPORT, &MakeReportView);
  RegisterViewFactory(VIEW_F10, &MakeF10View);
  SetColumnSchemeSaver(&SaveTableDefs);
}

}  // namespace zuvo::views
