// The first-painted marks of top-level windows, for the start-up benchmark of the real program.
#include "platform/windows/internal/PaintMarks.h"

#include "platform/windows/internal/Window.h"

#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unordered_set>

#include <fcntl.h>
#include <unistd.h>

namespace zuvo::platform::win {
namespace {

// The marks file, opened for appending on first use; -1 without the variable or on failure.
int MarksFile() {
  static const int file = [] {
    const char* path = std::getenv("ZUVO_PAINT_MARKS");
    if (path == nullptr || path[0] == '\0') return -1;
    return ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  }();
  return file;
}

bool PaintDueInTree(HWND root) {
  for (const WindowPtr& w : AllWindows()) {
    if (w->NeedsPaint() && IsVisibleChain(*w) && IsInSubtree(w->handle, root)) return true;
  }
  return false;
}

}  // namespace

bool PaintMarksWanted() { return MarksFile() >= 0; }

void MarkIfFirstPainted(HWND window, QWidget* widget) {
  static std::unordered_set<HWND> marked;
  if (MarksFile() < 0 || window == nullptr || widget == nullptr || marked.count(window) != 0) return;
  if (!widget->isVisible() || PaintDueInTree(window)) return;
  marked.insert(window);
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  char line[128];
  const int length = std::snprintf(line, sizeof line, "painted %llu %d %d %lld\n",
                                   static_cast<unsigned long long>(widget->winId()), widget->width(),
                                   widget->height(),
                                   static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
  // One write of the whole line: the reader never sees half of it. A failed write loses the mark
  // only (the reader waits in vain and says so).
  if (length > 0 && ::write(MarksFile(), line, static_cast<size_t>(length)) < 0) return;
}

}  // namespace zuvo::platform::win
