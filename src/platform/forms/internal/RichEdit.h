// Platform-internal: the state of a "RichEdit20A" window (the Qt editor it hosts, the link
// underlining, the selection and colours it answers from), shared by the class's procedure
// (RichEditWindow.cpp) and the class library's TRichEdit, whose lines work on the editor's
// document directly (RichEdit.cpp). UI thread only.
#pragma once

#include "platform/internal/Guard.h"

#include "platform/forms/RichEdit.h"
#include "platform/text/Text.h"
#include "platform/windows/internal/Window.h"
#include "platform/windows/internal/Wrapped.h"

#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

namespace zuvo::platform::win {

// Edit messages and styles shared with the edit class (same numbers).
constexpr UINT kEmGetSel = 0x00B0;
constexpr UINT kEmSetSel = 0x00B1;
constexpr UINT kEmScroll = 0x00B5;
constexpr UINT kEmGetLineCount = 0x00BA;
constexpr UINT kEmLineIndex = 0x00BB;
constexpr UINT kEmLineLength = 0x00C1;
constexpr UINT kEmReplaceSel = 0x00C2;
constexpr UINT kEmCanUndo = 0x00C6;
constexpr UINT kEmUndo = 0x00C7;
constexpr UINT kEmEmptyUndoBuffer = 0x00CD;
constexpr UINT kEmGetFirstVisibleLine = 0x00CE;
constexpr UINT kEmSetReadOnly = 0x00CF;
constexpr UINT kWmUndo = 0x0304;
constexpr WORD kEnChange = 0x0300;
constexpr DWORD kEsMultiline = 0x0004;
constexpr DWORD kEsAutoHScroll = 0x0080;
constexpr DWORD kEsNoHideSel = 0x0100;
constexpr DWORD kEsReadOnly = 0x0800;
constexpr DWORD kEsDisableNoScroll = 0x2000;

inline std::u16string_view View(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

inline QColor ToColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Text for the editor: line breaks of every kind become paragraphs, and a zero byte (which no
// shown text holds) shows as U+FFFD like the bytes GBK has no character for.
inline QString Displayable(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QChar(u'\r'), QChar(u'\n'));
  text.replace(QChar(u'\0'), QChar(0xFFFD));
  return text;
}

// The editor: plain text only, and nothing arrives by Qt's own drops or selection paste (text
// comes in through our input chain and clipboard, which check it).
class PlainView : public QPlainTextEdit {
 public:
  PlainView() = default;
  // Where a paragraph lies in the viewport.
  QRectF BlockRect(const QTextBlock& block) const { return blockBoundingGeometry(block).translated(contentOffset()); }
  // The vertical bar as the window's style asks for it.
  void SetVerticalBar(Qt::ScrollBarPolicy policy) {
    wantedVertical_ = policy;
    FitVerticalBar();
  }

 protected:
  bool canInsertFromMimeData(const QMimeData*) const override { return false; }
  void insertFromMimeData(const QMimeData*) override {}
  void resizeEvent(QResizeEvent* event) override {
    FitVerticalBar();
    QPlainTextEdit::resizeEvent(event);
  }

 private:
  // A bar shown as needed beside wrapped text stays hidden while the view is no wider than the
  // bar: beside it the text would have no width and lay out short, the bar would hide, the text
  // wrap tall at the whole width and the bar show again, for ever (a cell dragged narrow).
  void FitVerticalBar() {
    Qt::ScrollBarPolicy policy = wantedVertical_;
    const int besideBar = contentsRect().width() - verticalScrollBar()->sizeHint().width();
    if (policy == Qt::ScrollBarAsNeeded && lineWrapMode() != NoWrap && besideBar <= 0) policy = Qt::ScrollBarAlwaysOff;
    if (verticalScrollBarPolicy() != policy) setVerticalScrollBarPolicy(policy);
  }
  Qt::ScrollBarPolicy wantedVertical_ = Qt::ScrollBarAsNeeded;
};

// Underlines the links of each paragraph as it changes; the document itself is not changed, so
// detection never enters the undo history nor counts as a change of the text.
class LinkHighlighter : public QSyntaxHighlighter {
 public:
  explicit LinkHighlighter(QObject* parent) : QSyntaxHighlighter(parent) {
    format_.setFontUnderline(true);
    format_.setForeground(QColor(0, 0, 255));
  }

 protected:
  void highlightBlock(const QString& text) override {
    for (const CHARRANGE& r : FindLinks(View(text))) setFormat(r.cpMin, r.cpMax - r.cpMin, format_);
  }

 private:
  QTextCharFormat format_;
};

class RichEditControl : public WrappedControl {
 public:
  RichEditControl(HWND host, PlainView* view, DWORD style) : WrappedControl(host, view), view_(view) {
    view->setFrameShape(QFrame::NoFrame);
    view->setTabChangesFocus(false);
    view->setUndoRedoEnabled(true);
    view->document()->setDocumentMargin(2);
    view->setReadOnly((style & kEsReadOnly) != 0);
    view->setLineWrapMode((style & kEsAutoHScroll) != 0 ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    const auto policy = [style](DWORD bar) {
      if ((style & bar) == 0) return Qt::ScrollBarAlwaysOff;
      return (style & kEsDisableNoScroll) != 0 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded;
    };
    view->SetVerticalBar(policy(WS_VSCROLL));
    view->setHorizontalScrollBarPolicy(policy(WS_HSCROLL));
    background_ = GetSysColor(COLOR_WINDOW);
    textColor_ = GetSysColor(COLOR_WINDOWTEXT);
    // Hidden until the window has the focus, unless the style keeps it shown.
    selectionHidden_ = (style & kEsNoHideSel) == 0;
    UpdatePalette();
    QObject::connect(view->document(), &QTextDocument::contentsChange, this, [this](int, int removed, int added) {
      if ((removed != 0 || added != 0) && (eventMask_ & ENM_CHANGE) != 0) NotifyParent(kEnChange);
    });
  }

  PlainView* view() const { return view_; }
  QTextDocument* document() const { return view_->document(); }

  // The highest position: the text's length in characters.
  int End() const { return std::max(0, document()->characterCount() - 1); }
  int Clamp(LONG position) const { return position < 0 ? End() : std::min<int>(position, End()); }

  void SetAllText(const QString& text) { view_->setPlainText(Displayable(text)); }

  // The text between two positions, one CR per paragraph break.
  QString Range(int from, int to) const {
    from = std::clamp(from, 0, End());
    to = std::clamp(to, 0, End());
    if (to <= from) return {};
    QTextCursor cursor(document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    QString text = cursor.selectedText();
    text.replace(QChar(0x2029), QChar(u'\r'));
    return text;
  }

  // The whole text with CR LF breaks, as WM_GETTEXT gives it.
  std::string WindowText() const {
    QString text = document()->toPlainText();
    text.replace(QChar(u'\n'), QStringLiteral("\r\n"));
    return ToGbk(text);
  }

  CHARRANGE Selection() const {
    const QTextCursor c = view_->textCursor();
    return CHARRANGE{c.selectionStart(), c.selectionEnd()};
  }

  // EM_EXSETSEL's rules: {0, -1} selects everything, a negative start selects nothing (the caret
  // at the selection's end), the rest is held to the text. The caret goes to cpMax.
  LONG SetSelection(LONG first, LONG last) {
    QTextCursor cursor = view_->textCursor();
    if (first < 0) {
      cursor.setPosition(cursor.selectionEnd());
    } else {
      cursor.setPosition(Clamp(first));
      cursor.setPosition(Clamp(last), QTextCursor::KeepAnchor);
    }
    view_->setTextCursor(cursor);
    return cursor.position();
  }

  void SetEventMask(DWORD mask) { eventMask_ = mask; }
  DWORD eventMask() const { return eventMask_; }

  void SetAutoUrlDetect(bool on) {
    if (on == (highlighter_ != nullptr)) return;
    if (on) {
      highlighter_ = new LinkHighlighter(view_);
      highlighter_->setDocument(document());
      highlighter_->rehighlight();
    } else {
      highlighter_->setDocument(nullptr);
      delete highlighter_;
      highlighter_ = nullptr;
    }
  }
  bool autoUrlDetect() const { return highlighter_ != nullptr; }

  // The link under a client point; false when the point is over no link's characters.
  bool LinkAt(QPoint client, CHARRANGE* range) const {
    if (highlighter_ == nullptr) return false;
    QWidget* viewport = view_->viewport();
    const QPoint at = viewport->mapFrom(view_, client);
    if (!viewport->rect().contains(at)) return false;
    const QTextBlock block = view_->cursorForPosition(at).block();
    if (!block.isValid() || !block.isVisible() || block.layout() == nullptr) return false;
    const QTextLayout* layout = block.layout();
    const QPointF inBlock = QPointF(at) - view_->BlockRect(block).topLeft() - layout->position();
    for (int i = 0; i < layout->lineCount(); ++i) {
      const QTextLine line = layout->lineAt(i);
      if (inBlock.y() < line.y() || inBlock.y() >= line.y() + line.height()) continue;
      if (inBlock.x() < line.x() || inBlock.x() >= line.x() + line.naturalTextWidth()) return false;
      const int index = line.xToCursor(inBlock.x(), QTextLine::CursorOnCharacter);
      for (const CHARRANGE& r : FindLinks(View(block.text()))) {
        if (index >= r.cpMin && index < r.cpMax) {
          *range = CHARRANGE{block.position() + r.cpMin, block.position() + r.cpMax};
          return true;
        }
      }
      return false;
    }
    return false;
  }

  // Offers a mouse message over a link to the parent; true when the parent swallowed it.
  bool OfferLink(UINT message, WPARAM wParam, LPARAM lParam) {
    if ((eventMask_ & ENM_LINK) == 0) return false;
    CHARRANGE range{};
    const QPoint at(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
    if (!LinkAt(at, &range)) return false;
    HWND parent = GetParent(host());
    if (parent == nullptr) return false;
    ENLINK link{};
    link.nmhdr.hwndFrom = host();
    link.nmhdr.idFrom = static_cast<UINT_PTR>(GetWindowLongA(host(), GWL_ID));
    link.nmhdr.code = EN_LINK;
    link.msg = message;
    link.wParam = wParam;
    link.lParam = lParam;
    link.chrg = range;
    return SendMessageA(parent, WM_NOTIFY, link.nmhdr.idFrom, reinterpret_cast<LPARAM>(&link)) != 0;
  }

  COLORREF SetBackground(COLORREF color) {
    const COLORREF old = background_;
    background_ = color;
    UpdatePalette();
    return old;
  }
  void SetTextColor(COLORREF color) {
    textColor_ = color;
    UpdatePalette();
  }
  void HideSelection(bool hide) {
    if (hide == selectionHidden_) return;
    selectionHidden_ = hide;
    UpdatePalette();
  }

 protected:
  // Line breaks come out as U+2029, which the clipboard action turns into CR LF.
  QString SelectedText() const override { return view_->textCursor().selectedText(); }

 private:
  void UpdatePalette() {
    QPalette palette = view_->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
      palette.setColor(group, QPalette::Base, ToColor(background_));
      palette.setColor(group, QPalette::Text, ToColor(textColor_));
      palette.setColor(group, QPalette::Highlight,
                       selectionHidden_ ? ToColor(background_) : ToColor(GetSysColor(COLOR_HIGHLIGHT)));
      palette.setColor(group, QPalette::HighlightedText,
                       selectionHidden_ ? ToColor(textColor_) : ToColor(GetSysColor(COLOR_HIGHLIGHTTEXT)));
    }
    view_->setPalette(palette);
  }

  PlainView* view_;
  LinkHighlighter* highlighter_ = nullptr;
  DWORD eventMask_ = ENM_NONE;
  COLORREF background_ = 0;
  COLORREF textColor_ = 0;
  bool selectionHidden_ = false;
};

// The rich-edit state of a window, or null (not a rich edit, or gone).
inline std::shared_ptr<RichEditControl> RichEditOf(HWND window) {
  return std::dynamic_pointer_cast<RichEditControl>(WrappedShared(window));
}

}  // namespace zuvo::platform::win
