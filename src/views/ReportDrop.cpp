// The quote list's side of dragging instruments: the drag out of the grid, the list's drop
// target, and a drop taken into the shown user block.
#include "views/Reptform.h"

#include "data/BlockGroup.h"
#include "data/MarketData.h"
#include "data/Messages.h"
#include "platform/windows/MessageBox.h"
#include "shell/DropSource.h"
#include "shell/ShellHost.h"
#include "shell/ViewHelpers.h"
#include "views/ReportDragDrop.h"
#include "views/ViewsShared.h"

#include <cstring>

namespace {

using zuvo::views::kTagPress;
constexpr int kTagIdle = 0;

bool IsSystemBlockKind(const BlockRecord* block) { return block->kind != kBlockUser; }

// Positions 0..n-1 in block order; the row copies' change marks start clean.
void RenumberMembers(BlockRecord* block) {
  for (int m = 0; m < block->memberCount; ++m) {
    block->members[m].position = static_cast<std::uint16_t>(m);
    block->members[m].changeTick = 0;
    block->members[m].changeFlags = 0;
  }
}

int MemberPlace(const BlockRecord* block, STKPTR instrument) {
  for (int m = 0; m < block->memberCount; ++m)
    if (block->members[m].market == instrument.market && block->members[m].index == instrument.index) return m;
  return -1;
}

void ShowDropError(const char* text) {
  IShellHost* host = ShellHost();
  MessageBoxA(host != nullptr ? host->MainWindowHandle() : nullptr, text, "错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
}

}  // namespace

void TReportView::AttachDragDropHandlers() {
  if (DrawGrid1 == nullptr) return;
  // Whoever took the grid's mouse move before keeps it; the drag runs after it.
  TMouseMoveEvent previous = std::move(DrawGrid1->OnMouseMove);
  DrawGrid1->OnMouseMove = [this, previous = std::move(previous)](TObject* s, TShiftState shift, int x, int y) {
    if (previous) previous(s, shift, x, y);
    DrawGrid1MouseMove(s, shift, x, y);
  };
}

void TReportView::RegisterDropTarget() {
  if (dropTarget_ != nullptr) return;
  HWND window = Handle();
  if (window == nullptr) return;
  auto* target = new CReportViewDropTarget(window);
  if (FAILED(RegisterDragDrop(window, target))) {
    target->Release();
    return;
  }
  dropTarget_ = target;
  dropWindow_ = window;
}

void TReportView::RevokeDropTarget() {
  if (dropTarget_ == nullptr) return;
  // A window already destroyed has withdrawn the registration (and its reference) itself.
  if (IsWindow(dropWindow_)) RevokeDragDrop(dropWindow_);
  dropTarget_->Release();
  dropTarget_ = nullptr;
  dropWindow_ = nullptr;
}

void TReportView::DrawGrid1MouseMove(TObject*, TShiftState shift, int, int) {
  if (DrawGrid1 == nullptr || !shift.Contains(ssLeft) || DrawGrid1->Tag() != kTagPress) return;
  const int index = Model().grid.row - Model().grid.fixedRows;
  if (ReportViewDropSource == nullptr || index < 0 || index >= Model().RowCount()) return;
  const std::string text = zuvo::views::InstrumentDragText(Model().RowInstrument(index));
  CDragDropStringObject* data = CDragDropStringObject::Create(text.c_str());
  if (text.empty() || data == nullptr) {
    if (data != nullptr) data->Release();
    return;
  }
  DWORD effect = DROPEFFECT_NONE;
  DoDragDrop(data, ReportViewDropSource, DROPEFFECT_COPY, &effect);
  data->Release();
  DrawGrid1->SetTag(kTagIdle);
}

void TReportView::TakeDropMessage(TMessage& message) {
  Activate();
  const POINT point = zuvo::views::DropPointOf(message.LParam);
  message.Result = DropIntoReport(static_cast<std::uint32_t>(message.WParam), point.x, point.y);
}

int TReportView::BlockPlaceOfRow(const BlockRecord* block, int row) const {
  if (row < 0 || row >= Model().RowCount()) return -1;
  const ReportRow& shown = Model().Rows()[row];
  // The row keeps its member's position: under any sort but the block's own order the display
  // row is not the block place.
  const int position = shown.positionKey;
  if (position < block->memberCount && block->members[position].market == shown.market &&
      block->members[position].index == shown.index)
    return position;
  return MemberPlace(block, shown.Instrument());
}

void TReportView::SelectDroppedInstrument(STKPTR instrument) {
  // The block-changed notification has reloaded this list when the host reached it; a list
  // that still lacks the instrument reloads itself.
  if (Model().FindRowOf(instrument) < 0 && Model().TabCount() > 0) {
    bool allow = true;
    TabsChange(Tabs, Model().ShownTab(), allow);
  }
  const int row = Model().FindRowOf(instrument);
  if (row >= 0 && DrawGrid1 != nullptr) {
    const int gridRow = row + DrawGrid1->FixedRows();
    if (DrawGrid1->Row() != gridRow) MakeRowCurrent(gridRow);
    attr.instrument = Model().RowInstrument(row);
  }
  if (DrawGrid1 != nullptr) {
    DrawGrid1->Invalidate();
    DrawGrid1->Update();
  }
}

int TReportView::DropIntoReport(std::uint32_t fileNumber, int x, int y) {
  STKPTR instrument;
  if (!zuvo::views::TakeDroppedInstrument(fileNumber, &instrument)) return -1;
  const BlockRecord* shown = Model().ShownBlock();
  BlockRecord* block = shown != nullptr ? FindBlockById(shown->id) : nullptr;
  if (block == nullptr || block->members == nullptr || DrawGrid1 == nullptr) return -1;

  // The place under the point: the member shown in that row; -1 off the rows.
  int target = -1;
  POINT point{x, y};
  if (DrawGrid1->HandleAllocated() && ::ScreenToClient(DrawGrid1->Handle(), &point)) {
    int col = -1;
    int row = -1;
    DrawGrid1->MouseToCell(point.x, point.y, col, row);
    const int dataRow = row - DrawGrid1->FixedRows();
    if (col >= 0 && dataRow >= 0 && dataRow < block->memberCount) target = BlockPlaceOfRow(block, dataRow);
  }

  const int place = MemberPlace(block, instrument);
  if (place >= 0) {
    if (IsSystemBlockKind(block)) return -1;
    if (target < 0) target = block->memberCount - 1;
    if (place == target) {
      SelectDroppedInstrument(instrument);
      return 0;
    }
    const BlockMember moved = block->members[place];
    if (place < target) {
      std::memmove(block->members + place, block->members + place + 1, sizeof(BlockMember) * (target - place));
    } else {
      std::memmove(block->members + target + 1, block->members + target, sizeof(BlockMember) * (place - target));
    }
    block->members[target] = moved;
  } else {
    if (IsSystemBlockKind(block)) {
      ShowDropError("不能向系统板块中添加品种。  ");
      return -1;
    }
    if (block->memberCount >= kMaxBlockMembers) {
      ShowDropError("自选品种数量太多，请加至其它自选板块。  ");
      return -1;
    }
    if (target < 0) target = block->memberCount;
    std::memmove(block->members + target + 1, block->members + target,
                 sizeof(BlockMember) * (block->memberCount - target));
    block->members[target] = BlockMember{instrument.market, instrument.category, instrument.index, 0, 0, 0};
    ++block->memberCount;
  }
  RenumberMembers(block);
  SaveUserBlocksOrTell(HandleAllocated() ? Handle() : nullptr);
  Model().resetToTop = false;
  if (IShellHost* host = ShellHost()) host->NotifyViews(VN_BLOCKCHANGED, instrument, block->id, 0);
  SelectDroppedInstrument(instrument);
  return 0;
}
