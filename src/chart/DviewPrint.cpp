// The chart's printout: the view's window as a two-colour image, turned and scaled onto one page
// within a frame. The chart repaints once for printing first, so that it can draw its image in
// the form the page wants, and asks for its normal image to be rebuilt afterwards.
#include "chart/Dview.h"

#include "platform/forms/CommonDialog.h"
#include "platform/windows/MessageBox.h"
#include "platform/forms/Printer.h"
#include "platform/windows/WinUser.h"
#include "views/WindowPrint.h"

#include <exception>
#include <memory>

namespace zuvo::chart {

namespace {

constexpr const char* kNoResourcesText = "系统资源不足，打印失败。  ";
constexpr const char* kPrintErrorText = "准备打印时出现错误。  ";
constexpr const char* kPrintErrorCaption = "错误";

enum class PrintOutcome { kPrinted, kNoResources, kError };

// Repaints the view and its child windows (the side panel) before returning.
void RepaintNow(HWND window) {
  if (window != nullptr) RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

}  // namespace

void ChartViewBase::ViewPrint() {
  TPrintDialog* dialog = PrintDialog1;
  std::unique_ptr<TPrintDialog> ownDialog;
  if (dialog == nullptr) {
    ownDialog = std::make_unique<TPrintDialog>(nullptr);
    dialog = ownDialog.get();
  }
  if (!dialog->Execute()) return;

  HWND window = view->HandleAllocated() ? view->Handle() : nullptr;
  TPrinter* printer = Printer();
  PrintOutcome outcome = PrintOutcome::kNoResources;
  try {
    RECT bounds{};
    if (window != nullptr && GetWindowRect(window, &bounds)) {
      // The chart draws its print form during this paint; the flag for a rebuilt screen image
      // stays until the chart has painted normally again.
      paintFlags = kPaintForPrinting | kPaintRebuildImage;
      RepaintNow(window);
      paintFlags = kPaintRebuildImage;
      printer->BeginDoc();
      if (views::PrintWindowImage(*printer, window, bounds, views::PrintedView::kChart)) {
        printer->EndDoc();
        outcome = PrintOutcome::kPrinted;
      }
    }
  } catch (const std::exception&) {
    outcome = PrintOutcome::kError;
  }
  paintFlags = kPaintRebuildImage;
  // A failed job is dropped: its half-made page never reaches the printer.
  if (outcome != PrintOutcome::kPrinted && printer->Printing()) printer->Abort();
  if (outcome != PrintOutcome::kPrinted) {
    MessageBoxA(window, outcome == PrintOutcome::kError ? kPrintErrorText : kNoResourcesText, kPrintErrorCaption,
                MB_OK | MB_ICONERROR | MB_TOPMOST);
  }
  RepaintNow(window);
}

}  // namespace zuvo::chart
