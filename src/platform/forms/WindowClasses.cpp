// The wrapped controls' window classes, added to the window layer (see internal/WindowClasses.h).
#include "platform/forms/internal/WindowClasses.h"

#include "platform/windows/internal/Window.h"
#include "platform/windows/internal/Wrapped.h"

#include <QPainter>

#include <mutex>

namespace zuvo::platform::win {

void ClearInvalidPart(HWND window) {
  RECT update{};
  if (!GetUpdateRect(window, &update, FALSE)) return;
  QRect client;
  QImage* image = BackingImage(window, &client);
  if (image == nullptr || image->format() != QImage::Format_ARGB32_Premultiplied) return;
  const QRect area = QRect(update.left, update.top, update.right - update.left, update.bottom - update.top)
                         .translated(client.topLeft()) & client;
  QPainter painter(image);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.fillRect(area, Qt::transparent);
}

void AddWrappedWindowClasses() {
  static std::once_flag added;
  std::call_once(added, [] {
    AddSystemClass("EDIT", EditWindowProc, IDC_IBEAM);
    AddSystemClass("RichEdit20A", RichEditWindowProc, IDC_IBEAM);
    AddSystemClass("COMBOBOX", ComboBoxWindowProc, IDC_ARROW);
    AddSystemClass("SysTreeView32", TreeViewWindowProc, IDC_ARROW);
    AddSystemClass("SysMonthCal32", MonthCalWindowProc, IDC_ARROW);
    AddSystemClass("SysDateTimePick32", DateTimePickWindowProc, IDC_ARROW);
  });
}

}  // namespace zuvo::platform::win
