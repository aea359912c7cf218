// The quick-order bar in Panel4.
#include "data/Messages.h"
#include "shell/EQuickDeal.h"
#include "shell/MainFrame.h"

namespace {

// The buttons' picture shipped with the program; the form's own drawn images stay when it is
// missing or of another size.
const char kQuickDealImages[] = ".\\images\\QuickDeal.bmp";

}  // namespace

// Makes the bar object and its window in Panel4, sized to the panel.
void TMFrame::CreateQuickDealWindow() {
  if (QuickDeal != nullptr || Panel4 == nullptr || QuickDealImages == nullptr) return;
  LoadQuickDealImages(QuickDealImages, kQuickDealImages);
  QuickDeal = new EQuickDeal(MsgQuickDeal, QuickDealImages->Handle(), QuickDealImages->Width(),
                             QuickDealImages->Height());
  const int w = Panel4->Width();
  const int h = Panel4->Height();
  // Extended style 0: a plain left-aligned child.
  if (QuickDeal->Create(0, WS_CHILD | WS_VISIBLE, 0, 0, w, h, Panel4->Handle()) == 0) {
    delete QuickDeal;
    QuickDeal = nullptr;
    return;
  }
  SendMessageA(QuickDeal->handle, WM_SIZE, SIZE_RESTORED, static_cast<LPARAM>(MAKELONG(static_cast<WORD>(w),
                                                                                       static_cast<WORD>(h))));
  if (!Panel4->OnResize) Panel4->OnResize = [this](TObject*) { ResizeQuickDealWindow(); };
}

void TMFrame::ResizeQuickDealWindow() {
  if (QuickDeal == nullptr || QuickDeal->handle == nullptr || Panel4 == nullptr) return;
  SetWindowPos(QuickDeal->handle, nullptr, 0, 0, Panel4->Width(), Panel4->Height(),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

// Destroys the quick-order bar's window and object (the window's close; again harmless).
void TMFrame::DestroyQuickDealWindow() {
  delete QuickDeal;
  QuickDeal = nullptr;
}
