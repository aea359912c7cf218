// The window class "RichEdit20A": the procedure over the editor state of internal/RichEdit.h.
#include "platform/forms/RichEdit.h"

#include "platform/forms/internal/RichEdit.h"
#include "platform/forms/internal/WindowClasses.h"

#include "platform/text/Text.h"
#include "platform/windows/internal/Window.h"
#include "platform/windows/internal/Wrapped.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstring>
#include <memory>

// ---- The window class -------------------------------------------------------------------------

namespace zuvo::platform::win {
namespace {

// Copies GBK text into a caller's buffer of `capacity` bytes, whole characters only, with the
// terminating zero; returns the bytes copied.
LRESULT CopyOut(const std::string& text, char* buffer, std::size_t capacity) {
  if (buffer == nullptr || capacity == 0) return 0;
  const std::size_t n = gbk::CutLength(text, capacity - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return static_cast<LRESULT>(n);
}

bool IsMouseButtonOrMove(UINT message) {
  switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
      return true;
    default:
      return false;
  }
}

// Copies a range's GBK bytes into a caller's buffer with a terminating zero.
LRESULT CopyRange(const RichEditControl& edit, int from, int to, char* buffer) {
  if (buffer == nullptr) return 0;
  const std::string bytes = ToGbk(edit.Range(from, to));
  std::memcpy(buffer, bytes.data(), bytes.size());
  buffer[bytes.size()] = 0;
  return static_cast<LRESULT>(bytes.size());
}

}  // namespace

LRESULT RichEditWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    const DWORD style = create != nullptr ? static_cast<DWORD>(create->style) : 0;
    auto control = std::make_shared<RichEditControl>(window, new PlainView(), style);
    AttachWrapped(window, control);
    if (create != nullptr && create->lpszName != nullptr && create->lpszName[0] != 0) {
      control->SetAllText(FromGbk(create->lpszName));
    }
    return DefWindowProcA(window, message, wParam, lParam);
  }
  std::shared_ptr<RichEditControl> edit = RichEditOf(window);
  if (!edit) return DefWindowProcA(window, message, wParam, lParam);
  PlainView* view = edit->view();
  // A mouse message over a link is the parent's first.
  if (IsMouseButtonOrMove(message) && edit->OfferLink(message, wParam, lParam)) return 0;
  switch (message) {
    case WM_GETTEXT:
      return CopyOut(edit->WindowText(), reinterpret_cast<char*>(lParam), wParam);
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(edit->WindowText().size());
    case WM_SETTEXT:
      edit->SetAllText(lParam != 0 ? FromGbk(reinterpret_cast<const char*>(lParam)) : QString());
      return TRUE;
    case EM_EXGETSEL:
      if (lParam != 0) *reinterpret_cast<CHARRANGE*>(lParam) = edit->Selection();
      return 0;
    case EM_EXSETSEL: {
      if (lParam == 0) return 0;
      const auto* range = reinterpret_cast<const CHARRANGE*>(lParam);
      return edit->SetSelection(range->cpMin, range->cpMax);
    }
    case kEmGetSel: {
      const CHARRANGE r = edit->Selection();
      if (wParam != 0) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(r.cpMin);
      if (lParam != 0) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(r.cpMax);
      return MAKELONG(std::min<LONG>(r.cpMin, 0xFFFF), std::min<LONG>(r.cpMax, 0xFFFF));
    }
    case kEmSetSel:
      edit->SetSelection(static_cast<LONG>(static_cast<int>(wParam)), static_cast<LONG>(static_cast<int>(lParam)));
      return 0;
    case EM_GETTEXTRANGE: {
      if (lParam == 0) return 0;
      const auto* range = reinterpret_cast<const TEXTRANGEA*>(lParam);
      const int to = range->chrg.cpMax < 0 ? edit->End() : range->chrg.cpMax;
      return CopyRange(*edit, range->chrg.cpMin, to, range->lpstrText);
    }
    case EM_GETSELTEXT: {
      const CHARRANGE r = edit->Selection();
      return CopyRange(*edit, r.cpMin, r.cpMax, reinterpret_cast<char*>(lParam));
    }
    case kEmReplaceSel: {
      QTextCursor cursor = view->textCursor();
      cursor.insertText(Displayable(lParam != 0 ? FromGbk(reinterpret_cast<const char*>(lParam)) : QString()));
      view->setTextCursor(cursor);
      return 0;
    }
    case WM_COPY:
      edit->Copy();
      return 0;
    case WM_CUT:
      edit->Cut();
      return 0;
    case WM_PASTE:
      edit->Paste();
      return 0;
    case WM_CLEAR:
      if (!view->isReadOnly()) view->textCursor().removeSelectedText();
      return 0;
    case kEmCanUndo:
      return edit->document()->isUndoAvailable() ? TRUE : FALSE;
    case kEmUndo:
    case kWmUndo:
      if (view->isReadOnly() || !edit->document()->isUndoAvailable()) return FALSE;
      view->undo();
      return TRUE;
    case kEmEmptyUndoBuffer:
      edit->document()->clearUndoRedoStacks();
      return 0;
    case kEmSetReadOnly: {
      view->setReadOnly(wParam != 0);
      const LONG style = GetWindowLongA(window, GWL_STYLE);
      SetWindowLongA(window, GWL_STYLE,
                     wParam != 0 ? (style | static_cast<LONG>(kEsReadOnly)) : (style & ~static_cast<LONG>(kEsReadOnly)));
      return TRUE;
    }
    case kEmGetLineCount:
      return edit->document()->blockCount();
    case kEmLineIndex: {
      const int line = static_cast<int>(wParam) < 0 ? view->textCursor().blockNumber() : static_cast<int>(wParam);
      const QTextBlock block = edit->document()->findBlockByNumber(line);
      return block.isValid() ? block.position() : -1;
    }
    case kEmLineLength: {
      const int at = static_cast<int>(wParam);
      if (at < 0) return 0;
      const QTextBlock block = edit->document()->findBlock(edit->Clamp(at));
      return block.isValid() ? block.length() - 1 : 0;
    }
    case kEmGetFirstVisibleLine:
      return view->verticalScrollBar()->value();
    case kEmScroll: {
      QScrollBar* bar = view->verticalScrollBar();
      switch (LOWORD(wParam)) {
        case SB_LINEUP: bar->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
        case SB_LINEDOWN: bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
        case SB_PAGEUP: bar->triggerAction(QAbstractSlider::SliderPageStepSub); break;
        case SB_PAGEDOWN: bar->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
        default: return 0;
      }
      return TRUE;
    }
    case EM_SETBKGNDCOLOR:
      return edit->SetBackground(wParam != 0 ? GetSysColor(COLOR_WINDOW) : static_cast<COLORREF>(lParam));
    case EM_SETCHARFORMAT: {
      const auto* format = reinterpret_cast<const CHARFORMATA*>(lParam);
      if (format == nullptr || (format->dwMask & CFM_COLOR) == 0) return 0;
      edit->SetTextColor((format->dwEffects & CFE_AUTOCOLOR) != 0 ? GetSysColor(COLOR_WINDOWTEXT) : format->crTextColor);
      return TRUE;
    }
    case EM_SETEVENTMASK: {
      const DWORD old = edit->eventMask();
      edit->SetEventMask(static_cast<DWORD>(lParam));
      return static_cast<LRESULT>(old);
    }
    case EM_GETEVENTMASK:
      return static_cast<LRESULT>(edit->eventMask());
    case EM_AUTOURLDETECT:
      edit->SetAutoUrlDetect((wParam & AURL_ENABLEURL) != 0);
      return 0;
    case EM_GETAUTOURLDETECT:
      return edit->autoUrlDetect() ? TRUE : FALSE;
    case EM_HIDESELECTION:
      edit->HideSelection(wParam != 0);
      return 0;
    case EM_EXLIMITTEXT:
      return 0;
    case WM_SETFOCUS:
      edit->HideSelection(false);
      return edit->DefaultProc(message, wParam, lParam);
    case WM_KILLFOCUS:
      if ((GetWindowLongA(window, GWL_STYLE) & kEsNoHideSel) == 0) edit->HideSelection(true);
      return edit->DefaultProc(message, wParam, lParam);
    case WM_SETCURSOR: {
      if (LOWORD(lParam) != HTCLIENT || reinterpret_cast<HWND>(wParam) != window) break;
      POINT point{};
      GetCursorPos(&point);
      ScreenToClient(window, &point);
      CHARRANGE range{};
      const bool overLink = edit->LinkAt(QPoint(point.x, point.y), &range);
      SetCursor(LoadCursorA(nullptr, overLink ? IDC_HAND : IDC_IBEAM));
      return TRUE;
    }
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_WANTARROWS;
      if ((GetWindowLongA(window, GWL_STYLE) & kEsMultiline) != 0) code |= DLGC_WANTTAB | DLGC_WANTALLKEYS;
      return code;
    }
    default:
      break;
  }
  return edit->DefaultProc(message, wParam, lParam);
}

}  // namespace zuvo::platform::win
