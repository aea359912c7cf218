#include "chart/RegisterCharts.h"

#include "chart/Lineproperty.h"
#include "chart/Techfm.h"
#include "chart/Textline.h"
#include "shell/ViewFactory.h"

namespace zuvo::chart {

// The K-line chart makes the views of kind 4098, its text figures ask for their text through the
// text dialog and its line menu edits a figure in the property dialog; the trend view registers
// its own kind from its folder.
void RegisterCharts() {
  RegisterViewFactory(VIEW_KLINE, &MakeKLineView);
  InstallTextLineDialog();
  TTechFormView::SetLinePropertyRunner(&RunLinePropertyDialog);
}

}  // namespace zuvo::chart
