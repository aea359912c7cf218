// The K-line chart's indicator commands: parameters, reference lines and the formula editor, the
// indicator menu that offers them, and the rule that picks the indicator they act on.
#include "chart/Techfm.h"

#include "chart/ChartShared.h"
#include "chart/LineFiles.h"
#include "core/AutoLock.h"
#include "data/Messages.h"
#include "formula/DialogNumbers.h"
#include "formula/IndexManager.h"
#include "formula/IndexManagerActions.h"
#include "formula/IndexManagerDlg.h"
#include "formula/IndexModel.h"
#include "formula/Indexparam.h"
#include "formula/Indexrefline.h"
#include "platform/forms/Form.h"
#include "platform/forms/Menu.h"
#include "platform/windows/MessageBox.h"
#include "shell/ModalDialog.h"
#include "shell/ShellHost.h"
#include "widgets/Xpcheckbox.h"
#include "widgets/Xpedit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace zuvo::chart {

namespace {

constexpr char kNoticeCaption[] = "提示";
constexpr char kParamsArbitrageText[] = "套利分析无需设置参数。  ";
constexpr char kParamsNoneText[] = "请先选中要修改参数的指标。  ";
constexpr char kFormulaArbitrageText[] = "套利分析的公式不可修改。  ";
constexpr char kFormulaNoneText[] = "请先选中要修改的指标。  ";

// A dialog freed when the command leaves, whichever way it leaves.
struct FreeForm {
  void operator()(TComponent* form) const { TComponent::Free(form); }
};
template <class Dialog>
using DialogHolder = std::unique_ptr<Dialog, FreeForm>;

// Runs a dialog modally with the process's modal-dialog flag set meanwhile.
bool RunModalOk(TForm& dialog) {
  ModalDialogScope modal;
  return dialog.ShowModal() == mrOk;
}

using zuvo::chart::FirstSelected;

HWND MainWindow() {
  IShellHost* host = ShellHost();
  return host != nullptr ? host->MainWindowHandle() : nullptr;
}

}  // namespace

void TTechFormView::BuildIndicatorMenu() {
  auto item = [this](const char* name, const char* caption, void (TTechFormView::*handler)(TObject*)) {
    auto* made = new TMenuItem(this);
    made->SetName(name);
    made->SetCaption(caption);
    made->OnClick = [this, handler](TObject* sender) { (this->*handler)(sender); };
    PopupMenu2->Items()->Add(made);
    return made;
  };
  D2 = item("D2", "删除指标(&D)", &TTechFormView::EraseIdxClick);
  P2 = item("P2", "指标参数(&P)", &TTechFormView::N3Click);
  F1 = item("F1", "修改公式(&F)", &TTechFormView::F1Click);
}

TTechFormView::IndicatorTarget TTechFormView::SelectedIndicator() const {
  IndicatorTarget target;
  CZvIndex* head = panes[0];
  if (head != nullptr && head->selected != 0) {
    target.found = true;
    target.arbitrage = InArbitrage();
    target.index = head;
    return target;
  }
  for (const COverlappedStock* overlay = overlayList; overlay != nullptr; overlay = overlay->next) {
    if (overlay->indicator != nullptr && overlay->indicator->selected != 0) {
      // The overlays are copies of pane 0's head: their parameters and formula are its own.
      target.found = true;
      target.index = head;
      return target;
    }
  }
  // Over overlaid instruments (or arbitrage) the main pane's further indicators are not drawn.
  if (overlayList == nullptr && head != nullptr) {
    if (const CZvIndex* chained = FirstSelected(head->next)) {
      target.found = true;
      target.index = const_cast<CZvIndex*>(chained);
      return target;
    }
  }
  const int count = std::clamp(paneCount, 1, kMaxPanes);
  for (int pane = 1; pane < count; ++pane) {
    if (const CZvIndex* selected = FirstSelected(panes[pane])) {
      target.found = true;
      target.index = const_cast<CZvIndex*>(selected);
      return target;
    }
  }
  return target;
}

int TTechFormView::ShowNotice(const char* text, UINT icon) {
  return MessageBoxA(HandleAllocated() ? Handle() : nullptr, text, kNoticeCaption, MB_OK | icon | MB_TOPMOST);
}

CZvIndex* TTechFormView::CommandTarget(const char* arbitrageText, const char* noneText) {
  const IndicatorTarget target = SelectedIndicator();
  if (target.found && target.arbitrage) {
    ShowNotice(arbitrageText, MB_ICONINFORMATION);
    return nullptr;
  }
  if (!target.found || target.index == nullptr) {
    ShowNotice(noneText, MB_ICONINFORMATION);
    return nullptr;
  }
  return target.index;
}

// ---- 指标参数 ------------------------------------------------------------------------------------

void TTechFormView::N3Click(TObject*) {
  CZvIndex* index = CommandTarget(kParamsArbitrageText, kParamsNoneText);
  if (index == nullptr) return;
  const int period = attr.cycle;

  DialogHolder<TIndexParamDlg> dialog(NewForm<TIndexParamDlg>(this, index, period));
  if (!RunModalOk(*dialog)) return;
  // The dialog only checks the ranges (and may correct a value); the values are taken here, and
  // a value it let through out of range is still dropped.
  const int count = std::min(static_cast<int>(index->paramCount), TIndexParamDlg::kSlots);
  bool changed = false;
  for (int i = 0; i < count; ++i) {
    CZvIndexParam param = *index->GetParam(i);
    double value = 0;
    if (!ReadParamNumber(dialog->Edits[i]->Text(), &value)) continue;
    if (value == param.value || !(value >= param.minimum && value <= param.maximum)) continue;
    param.value = value;
    index->SetParam(i, param);
    changed = true;
  }
  const bool allPeriods = dialog->CheckBox1->Checked();
  dialog.reset();
  if (!changed && !allPeriods) return;

  index->SaveParams(allPeriods ? 0 : period);
  if (index == panes[0] && !InArbitrage()) {
    for (COverlappedStock* record = overlayList; record != nullptr; record = record->next) {
      CZvIndex* copy = record->indicator;
      if (copy == nullptr) continue;
      const int shared = std::min(count, static_cast<int>(copy->paramCount));
      for (int i = 0; i < shared; ++i) copy->SetParam(i, *index->GetParam(i));
      CalculateOverlay(record, false, false);
    }
  }
  CalculateOnChart(index, false, false);
  PaintChart();
  PresentChart();
  if (HWND main = MainWindow())
    PostMessageA(main, MsgIndicatorParamsChanged, reinterpret_cast<WPARAM>(this), allPeriods ? 0 : period);
}

// ---- 参考线 ---------------------------------------------------------------------------------------

void TTechFormView::R3Click(TObject*) {
  // A page-key step still waiting for its reload would save the lines under the old instrument.
  CompleteInstrumentChange();
  CZvIndex* head = panes[0];
  if (head == nullptr || head->name[0] == 0) return;
  DialogHolder<TIndexRefLineDlg> dialog(NewForm<TIndexRefLineDlg>(this, head));
  const bool ok = RunModalOk(*dialog);
  dialog.reset();
  if (!ok) return;
  PaintChart();
  PresentChart();
  FillLineHost();
  SaveRefLines(lineHost);
}

// ---- 修改公式 ------------------------------------------------------------------------------------

void TTechFormView::F1Click(TObject*) {
  CZvIndex* index = CommandTarget(kFormulaArbitrageText, kFormulaNoneText);
  if (index == nullptr) return;
  const std::string name(index->name, strnlen(index->name, sizeof index->name));
  if (IsUnmodifiableIndicator(name)) {
    char text[96];
    std::snprintf(text, sizeof text, index_manager_texts::kNotModifiableFormat, name.c_str());
    ShowNotice(text, MB_ICONWARNING);
    return;
  }
  CZvIndexManager* manager = IndexManager();
  if (manager == nullptr) return;

  // Held until the command returns, dialogs included, so the save worker never writes the files
  // while a definition is half edited. The section is recursive: a command nested in this one on
  // the same thread may take it again.
  EAutoLock lock(&manager->lock);
  if (!lock.held()) return;   // never edit what the save worker may be writing
  IndexManagerSelection selection;
  selection.index = manager->FindIndex(name.c_str());
  if (selection.index == nullptr) return;
  TIndexManagerQuestions questions(*this, [] { return MainWindow(); });
  IndexManagerActions actions(*manager, questions);
  IndexManagerChange change;
  {
    ModalDialogScope modal;
    change = actions.ModifyIndicator(selection);
  }
  if (change.changed) manager->SaveInBackground();
}

}  // namespace zuvo::chart
