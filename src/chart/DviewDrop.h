// The chart views' instrument drop target: an instrument dragged from a quote list (or any text
// "<market code>,<instrument code>" from another program) and dropped on a chart is shown in
// that chart. The target never acts inside the drag loop: it hands the two codes over through a
// drop file of views/ReportDragDrop.h and posts MsgDropInstrument to the view's window, whose
// procedure takes the file on its own turn (ChartViewBase::ReceiveDroppedInstrument).
//
// The view creates the target in InitView and registers it on its window (RegisterDragDrop); a
// failed registration releases it and the view takes no drops. FormClose revokes and releases
// it. UI thread only.
#pragma once

#include "views/ReportDragDrop.h"

class CDrawViewDropTarget final : public CInstrumentDropTarget {
 public:
  explicit CDrawViewDropTarget(HWND view);   // reference count 1

  // The dropped text's codes, checked against the markets, handed to the view's window
  // (PostDroppedCodes). When the message was posted the drop is taken: effect := copy and S_OK.
  // Otherwise (data without CF_TEXT; a text of 64 bytes or more, without a comma or naming a
  // market or instrument that is not known; a drop file that could not be written; a window
  // gone) the source is told the drop was refused: effect := none and E_INVALIDARG, nothing
  // posted, no file left.
  HRESULT Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;

  // How many targets exist now (for tests that every view releases its target).
  static int LiveCount();

 private:
  ~CDrawViewDropTarget() override;
};
