#include "shell/LineToolBox.h"

TLineToolBox::TLineToolBox(TComponent* owner) : TForm(owner) {
  SetCaption("画线工具");
  SetBounds(0, 0, kWidth, 340);
}

bool TLineToolBox::ButtonDown(int tag) const {
  return tag >= kFirstTool && tag <= kLastTool && down_[static_cast<std::size_t>(tag)];
}

void TLineToolBox::SetButtonDown(int tag, bool down) {
  if (tag < kFirstTool || tag > kLastTool) return;
  down_[static_cast<std::size_t>(tag)] = down;
  Invalidate();
}

void TLineToolBox::ReleaseToolButton(int currentTool) { SetButtonDown(currentTool, false); }
