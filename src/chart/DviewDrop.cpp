// The chart's drop target and the view's side of a drop: the target writes the dropped codes
// into a drop file and posts their number; the view takes the file and shows the instrument.
#include "chart/DviewDrop.h"

#include "chart/Dview.h"
#include "platform/kernel/Kernel.h"
#include "shell/ViewTypes.h"
#include "views/ReportDragDrop.h"

#include <atomic>
#include <optional>

namespace {

std::atomic<int> liveTargets{0};

}  // namespace

CDrawViewDropTarget::CDrawViewDropTarget(HWND view) : CInstrumentDropTarget(view) { ++liveTargets; }

CDrawViewDropTarget::~CDrawViewDropTarget() { --liveTargets; }

int CDrawViewDropTarget::LiveCount() { return liveTargets.load(); }

HRESULT CDrawViewDropTarget::Drop(IDataObject* data, DWORD, POINTL point, DWORD* effect) {
  // An instrument the markets do not know is refused now, while the source can still be told;
  // the view resolves the codes again when it takes the file.
  const std::optional<zuvo::views::DroppedCodes> codes = zuvo::views::ReadDropText(data);
  STKPTR instrument;
  const bool posted = codes.has_value() && zuvo::views::ResolveDroppedInstrument(*codes, &instrument) &&
                      zuvo::views::PostDroppedCodes(*codes, view_, point);
  if (effect != nullptr) *effect = posted ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  return posted ? S_OK : E_INVALIDARG;
}

namespace zuvo::chart {

void ChartViewBase::ReceiveDroppedInstrument(std::uint32_t fileNumber) {
  view->Activate();
  // The file goes in every case, whether it named an instrument or not.
  STKPTR instrument;
  if (views::TakeDroppedInstrument(fileNumber, &instrument))
    view->ViewNotify(VN_SHOWINSTRUMENT, instrument, instrument.market, 0);
}

}  // namespace zuvo::chart
