// The quote list window (view kind 8193): the grid, the block tabs, the two scroll-bar panels,
// the popup menu and the highlight timer over a ReportModel, which holds the rows, tabs, schemes
// and sorting. The grid's scroll state lives in the model's GridState and is mirrored to
// DrawGrid1 (MirrorGridToControl / MirrorControlToGrid), so the rules run without a window and the
// window only shows them. UI thread only.
//
// The view's code is split by concern over several files: construction, tabs, the model's glue
// and the window procedure (Reptform.cpp); cell drawing and highlights (ReportDraw.cpp); keys,
// mouse, scroll bars and menus (ReportInput.cpp); notifications, collection and printing
// (ReportNotify.cpp).
#pragma once

#include "platform/Form.h"
#include "platform/Gdi.h"
#include "platform/Grid.h"
#include "platform/Menu.h"
#include "platform/Panel.h"
#include "platform/ScrollBar.h"
#include "platform/TabControl.h"
#include "shell/ViewSurfaces.h"
#include "views/ReportModel.h"
#include "widgets/Msgdrawgrid.h"

#include <cstdint>
#include <memory>
#include <string>

class TPrintDialog;

namespace zuvo::views {
// Makes the quote list of a cell (the view factory's maker for kind 8193).
TChildView* MakeReportView(TMultiViewMain* owner, const VIEW_ATTR_12* source, MVCDATA_12* data,
                           EArray<VIEW_ATTR_12>* history, PageNode* node);
}  // namespace zuvo::views

class TReportView final : public TReport {
 public:
  TReportView(TMultiViewMain* owner, const VIEW_ATTR_12* source, MVCDATA_12* data,
              EArray<VIEW_ATTR_12>* history, PageNode* node,
              zuvo::views::IServerSortClient* sortClient = nullptr);
  ~TReportView() override;
  const char* ClassName() const override { return "TReport"; }

  zuvo::views::ReportModel& Model() { return *model_; }
  const zuvo::views::ReportModel& Model() const { return *model_; }

  // ---- form (built by the constructor, in creation order) ----
  TMsgDrawGrid* DrawGrid1 = nullptr;
  TPanel* ToolPanel = nullptr;
  TTabSet* Tabs = nullptr;
  TPanel* Panel1 = nullptr;
  TScrollBar* ScrollBar1 = nullptr;   // horizontal
  TPanel* Panel2 = nullptr;
  TScrollBar* ScrollBar2 = nullptr;   // vertical
  TPanel* Panel3 = nullptr;
  TPopupMenu* PopupMenu1 = nullptr;
  TMenuItem* P1 = nullptr;      // 变换画面(&P)
  TMenuItem* T1 = nullptr;      // 闪电图(&T)
  TMenuItem* M1 = nullptr;      // 分时图(&M)
  TMenuItem* KK1 = nullptr;     // K线图(&K)
  TMenuItem* N6 = nullptr;      // 新闻资讯
  TMenuItem* N12 = nullptr;     // 板块设置(&B)
  TMenuItem* A1 = nullptr;      // 加入自选
  TMenuItem* N8 = nullptr;      // 加入预警(&A)
  TMenuItem* N9 = nullptr;      // 删除(&D)
  TMenuItem* H1 = nullptr;      // 隐藏(&H)
  TMenuItem* W1 = nullptr;      // 取消隐藏(&W)
  TMenuItem* N10 = nullptr;     // 编辑栏目(&E)
  TMenuItem* NSync = nullptr;   // 联动(&S)
  TMenuItem* N11 = nullptr;     // 打印(&P)
  TMenuItem* O1 = nullptr;      // 属性(&O)
  TTimer* Timer1 = nullptr;     // 100 ms
  TPrintDialog* PrintDialog1 = nullptr;

  // ---- model glue, tabs, lifecycle (Reptform.cpp) ----
  void InitView() override;
  void N1Click(TObject* sender) override;
  void N3Click(TObject* sender) override;
  void N10Click(TObject* sender) override;
  void AddSelectedToBlock(int blockId) override;
  void RemoveBlockTab(int blockId) override;
  void SortReport() override;
  int CurrentRow() const override;
  void SetCurrentRow(int row) override;
  int TopRow() const override;
  int RowCount() const override;
  STKPTR RowInstrument(int row) const override;
  int TabCount() const override;
  std::string TabText(int tab) const override;

  void TabsChange(TObject* sender, int newTab, bool& allowChange);
  void N9Click(TObject* sender);   // 删除, also the Delete key
  void H1Click(TObject* sender);   // 隐藏
  void W1Click(TObject* sender);   // 取消隐藏
  void DrawGrid1ColumnMoved(TObject* sender, int from, int to);
  void FormClose(TObject* sender, TCloseAction& action);
  void WndProc(TMessage& message) override;

  // The model's grid state to the control (row count, columns, widths, top row, current row,
  // left column) and back (after the control moved by itself: column sizing, its own keys).
  void MirrorGridToControl();
  void MirrorControlToGrid();
  // The tab strip rebuilt from the model's tabs, the shown tab selected without running
  // TabsChange.
  void SyncTabsToControl();
  // The data row count that fits the grid's client height (at least 1).
  int VisibleDataRows() const;

  // ---- drawing (ReportDraw.cpp) ----
  void RedrawFastChangeColumn() override;
  void ViewApplyColors() override;
  void AttachDrawingHandlers();   // called by the constructor
  // ---- end of drawing ----

  // ---- input (ReportInput.cpp) ----
  void ViewUpdateHotKeys() override;
  void AttachInputHandlers();     // called by the constructor
  // ---- end of input ----

  // ---- notifications (ReportNotify.cpp) ----
  int ViewNotify(int code, STKPTR instrument, int arg, std::intptr_t extra) override;
  void ViewPrint() override;
  void ViewCollectInstruments(EArray<STKMS>& instruments) override;
  void CollectSnapshotRequests(EArray<STKMS>& snapshot) override;
  void AttachNotificationHandlers();   // called by the constructor
  // ---- end of notifications ----

 private:
  std::unique_ptr<zuvo::views::ReportModel> model_;
  zuvo::views::IServerSortClient* sortClient_;

  // ---- private: drawing ----
  // ---- end of private: drawing ----

  // ---- private: input ----
  // ---- end of private: input ----

  // ---- private: notifications ----
  // ---- end of private: notifications ----
};
