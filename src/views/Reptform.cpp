#include "views/Reptform.h"

#include "shell/ViewFactory.h"

TReportView::TReportView(TMultiViewMain* owner, const VIEW_ATTR_12* source, MVCDATA_12* data,
                         EArray<VIEW_ATTR_12>* history, PageNode* node,
                         zuvo::views::IServerSortClient* sortClient)
    : TReport(owner, source, data, history, node),
      sortClient_(sortClient != nullptr ? sortClient : &zuvo::views::DefaultServerSortClient()) {
  model_ = std::make_unique<zuvo::views::ReportModel>(source, data, sortClient_);
  attr = model_->attr;
  AttachDrawingHandlers();
  AttachInputHandlers();
  AttachNotificationHandlers();
}

TReportView::~TReportView() = default;

void TReportView::InitView() { model_->InitView(); }
void TReportView::N1Click(TObject*) { model_->N1Click(); }
void TReportView::N3Click(TObject*) { model_->N3Click(); }
void TReportView::N10Click(TObject*) {}
void TReportView::AddSelectedToBlock(int blockId) { model_->AddSelectedToBlock(blockId); }
void TReportView::RemoveBlockTab(int blockId) { model_->RemoveBlockTab(blockId); }
void TReportView::SortReport() { model_->SortReport(); }
int TReportView::CurrentRow() const { return model_->grid.row; }
void TReportView::SetCurrentRow(int row) { model_->grid.row = row; }
int TReportView::TopRow() const { return model_->grid.topRow; }
int TReportView::RowCount() const { return model_->RowCount(); }
STKPTR TReportView::RowInstrument(int row) const { return model_->RowInstrument(row); }
int TReportView::TabCount() const { return model_->TabCount(); }
std::string TReportView::TabText(int tab) const {
  return tab >= 0 && tab < model_->TabCount() ? model_->TabText(tab) : std::string();
}
void TReportView::TabsChange(TObject*, int newTab, bool&) { model_->TabsChange(newTab); }
void TReportView::N9Click(TObject*) { model_->N9Click(); }
void TReportView::H1Click(TObject*) { model_->H1Click(); }
void TReportView::W1Click(TObject*) { model_->W1Click(); }
void TReportView::DrawGrid1ColumnMoved(TObject*, int from, int to) { model_->ColumnMoved(from, to); }
void TReportView::FormClose(TObject* sender, TCloseAction& action) { TChildView::FormClose(sender, action); }
void TReportView::WndProc(TMessage& message) { TReport::WndProc(message); }
void TReportView::MirrorGridToControl() {}
void TReportView::MirrorControlToGrid() {}
void TReportView::SyncTabsToControl() {}
int TReportView::VisibleDataRows() const { return model_->grid.visibleRows; }

namespace zuvo::views {
TChildView* MakeReportView(TMultiViewMain* owner, const VIEW_ATTR_12* source, MVCDATA_12* data,
                           EArray<VIEW_ATTR_12>* history, PageNode* node) {
  return new TReportView(owner, source, data, history, node);
}
}  // namespace zuvo::views
