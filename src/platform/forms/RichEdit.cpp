// The class library's rich edit, TRichEdit, and its lines, over a "RichEdit20A" window.
#include "platform/forms/RichEdit.h"

#include "platform/forms/internal/RichEdit.h"

#include "platform/kernel/Files.h"

#include <QString>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <string>
#include <vector>

// ---- Lines, for the class library's control ----------------------------------------------------

namespace zuvo::platform::win {
namespace {

// The lines of the text as TRichEdit's Lines sees them: every paragraph, except an empty last one
// (the break after the last line).
int LineCount(const RichEditControl& edit) {
  QTextDocument* doc = edit.document();
  const int blocks = doc->blockCount();
  return doc->lastBlock().length() <= 1 ? blocks - 1 : blocks;
}

std::vector<std::string> ReadLines(const RichEditControl& edit) {
  std::vector<std::string> lines;
  const int count = LineCount(edit);
  lines.reserve(static_cast<std::size_t>(count));
  QTextBlock block = edit.document()->begin();
  for (int i = 0; i < count && block.isValid(); ++i, block = block.next()) lines.push_back(ToGbk(block.text()));
  return lines;
}

// Each line followed by its break, as the lines of a rich edit are kept.
QString JoinLines(const std::vector<std::string>& lines) {
  std::string all;
  std::size_t size = 0;
  for (const std::string& line : lines) size += line.size() + 1;
  all.reserve(size);
  for (const std::string& line : lines) {
    all += line;
    all += '\n';
  }
  return FromGbk(all);
}

QString LineText(const std::string& s) { return Displayable(FromGbk(s)); }

}  // namespace

}  // namespace zuvo::platform::win

namespace win = zuvo::platform::win;
using win::kEmCanUndo;
using win::kEmEmptyUndoBuffer;
using win::kEmReplaceSel;
using win::kEmSetReadOnly;
using win::kEmUndo;
using win::kEnChange;
using win::kEsAutoHScroll;
using win::kEsMultiline;
using win::kEsNoHideSel;
using win::kEsReadOnly;

// ---- TRichEditStrings -----------------------------------------------------------------------

HWND TRichEditStrings::Window() const { return edit_->HandleAllocated() ? edit_->handle_ : nullptr; }

void TRichEditStrings::Check(int index, int count) const {
  if (index < 0 || index >= count) throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
}

void TRichEditStrings::Hold() {
  if (held_) return;
  auto edit = win::RichEditOf(Window());
  buffer_ = edit ? win::ReadLines(*edit) : std::vector<std::string>{};
  held_ = true;
  dirty_ = false;
}

void TRichEditStrings::Release() {
  auto edit = win::RichEditOf(Window());
  if (!held_ || !edit || updateCount_ > 0) return;
  if (dirty_) edit->SetAllText(win::JoinLines(buffer_));
  buffer_.clear();
  buffer_.shrink_to_fit();
  held_ = false;
  dirty_ = false;
}

void TRichEditStrings::SetUpdateState(bool updating) {
  if (updating) {
    Hold();
  } else {
    Release();
  }
}

int TRichEditStrings::Count() const {
  if (held_) return static_cast<int>(buffer_.size());
  auto edit = win::RichEditOf(Window());
  return edit ? win::LineCount(*edit) : 0;
}

std::string TRichEditStrings::Get(int index) const {
  Check(index, Count());
  if (held_) return buffer_[static_cast<std::size_t>(index)];
  auto edit = win::RichEditOf(Window());
  return win::ToGbk(edit->document()->findBlockByNumber(index).text());
}

void* TRichEditStrings::GetObject(int index) const {
  Check(index, Count());
  return nullptr;
}

void TRichEditStrings::PutObject(int index, void*) { Check(index, Count()); }

void TRichEditStrings::Put(int index, const std::string& s) {
  Check(index, Count());
  if (held_) {
    buffer_[static_cast<std::size_t>(index)] = s;
    dirty_ = true;
    return;
  }
  auto edit = win::RichEditOf(Window());
  QTextCursor cursor(edit->document()->findBlockByNumber(index));
  cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  cursor.insertText(win::LineText(s));
}

void TRichEditStrings::Insert(int index, const std::string& s) {
  const int count = Count();
  if (index != count) Check(index, count);
  if (held_) {
    buffer_.insert(buffer_.begin() + index, s);
    dirty_ = true;
    return;
  }
  auto edit = win::RichEditOf(Window());
  QTextDocument* doc = edit->document();
  const QString line = win::LineText(s);
  QTextCursor cursor(doc);
  if (index < count) {
    cursor.setPosition(doc->findBlockByNumber(index).position());
    cursor.insertText(line + QChar(u'\n'));
  } else if (doc->lastBlock().length() <= 1) {
    // The empty paragraph after the last break: the new line goes before it.
    cursor.setPosition(doc->lastBlock().position());
    cursor.insertText(line + QChar(u'\n'));
  } else {
    // The last line has no break after it yet.
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QChar(u'\n') + line + QChar(u'\n'));
  }
}

void TRichEditStrings::Delete(int index) {
  Check(index, Count());
  if (held_) {
    buffer_.erase(buffer_.begin() + index);
    dirty_ = true;
    return;
  }
  auto edit = win::RichEditOf(Window());
  QTextDocument* doc = edit->document();
  const QTextBlock block = doc->findBlockByNumber(index);
  QTextCursor cursor(doc);
  if (block.next().isValid()) {
    cursor.setPosition(block.position());
    cursor.setPosition(block.next().position(), QTextCursor::KeepAnchor);
  } else if (block.previous().isValid()) {
    // The last line without a break after it: the break before it goes with it.
    cursor.setPosition(block.previous().position() + block.previous().length() - 1);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  } else {
    cursor.select(QTextCursor::Document);
  }
  cursor.removeSelectedText();
}

void TRichEditStrings::Clear() {
  if (held_) {
    if (!buffer_.empty()) dirty_ = true;
    buffer_.clear();
    return;
  }
  if (auto edit = win::RichEditOf(Window())) edit->SetAllText(QString());
}

// ---- TRichEdit ------------------------------------------------------------------------------

TRichEdit::TRichEdit(TComponent* owner) : TWinControl(owner) {
  width_ = 185;
  height_ = 89;
  explicitWidth_ = width_;
  explicitHeight_ = height_;
  color_ = clWindow;
  tabStop_ = true;
  InheritWindowClass("RichEdit20A");
}

TRichEdit::~TRichEdit() = default;

LRESULT TRichEdit::Send(UINT message, WPARAM wParam, LPARAM lParam) {
  return HandleAllocated() ? SendMessageA(handle_, message, wParam, lParam) : 0;
}

void TRichEdit::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.Style |= kEsMultiline;
  if (readOnly_) params.Style |= kEsReadOnly;
  if (!hideSelection_) params.Style |= kEsNoHideSel;
  if (!wordWrap_) params.Style |= kEsAutoHScroll;
  if (scrollBars_ == ssVertical || scrollBars_ == ssBoth) params.Style |= WS_VSCROLL;
  if (scrollBars_ == ssHorizontal || scrollBars_ == ssBoth) params.Style |= WS_HSCROLL;
  if (borderStyle_ == bsSingle) params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TRichEdit::CreateWnd() {
  TWinControl::CreateWnd();
  if (!HandleAllocated()) return;
  Send(EM_SETEVENTMASK, 0, static_cast<LPARAM>(ENM_CHANGE));
  ApplyFontAndColor();
  lines_.Release();
}

void TRichEdit::DestroyWnd() {
  // The text outlives the window (RecreateWnd makes it again with the same lines).
  if (HandleAllocated() && !lines_.held_) {
    lines_.Hold();
    lines_.dirty_ = true;
  }
  TWinControl::DestroyWnd();
}

void TRichEdit::ApplyFontAndColor() {
  if (!HandleAllocated()) return;
  Send(WM_SETFONT, reinterpret_cast<WPARAM>(Font()->Handle()), TRUE);
  CHARFORMATA format{};
  format.cbSize = sizeof format;
  format.dwMask = CFM_COLOR;
  format.crTextColor = ColorToRGB(Font()->Color());
  Send(EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
  Send(EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(ColorToRGB(Color())));
}

void TRichEdit::WndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_GETDLGCODE:
      DefaultHandler(message);
      if (!wantTabs_) message.Result &= ~static_cast<LRESULT>(DLGC_WANTTAB);
      // The key asked about: Tab, and without WantReturns Enter, go to the form; Esc always
      // does (a dialog closes with Esc from any of its controls). A read-only box has no use
      // for Enter either: the form's default and cancel buttons get the key first, and without
      // such a button it comes back to the box.
      if ((message.WParam == VK_TAB && !wantTabs_) || message.WParam == VK_ESCAPE ||
          (message.WParam == VK_RETURN && (!wantReturns_ || readOnly_))) {
        message.Result &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS);
      }
      return;
    case CN_COMMAND:
      if (message.WParamHi() == kEnChange) Change();
      message.Result = 0;
      return;
    case CM_FONTCHANGED:
    case CM_COLORCHANGED:
      TWinControl::WndProc(message);
      ApplyFontAndColor();
      return;
    default:
      TWinControl::WndProc(message);
  }
}

void TRichEdit::KeyPress(char& key) {
  TWinControl::KeyPress(key);
  if ((key == '\r' && !wantReturns_) || (key == '\t' && !wantTabs_)) key = 0;
}

void TRichEdit::Change() {
  if (OnChange) {
    TNotifyEvent handler = OnChange;
    handler(this);
  }
}

bool TRichEdit::LoadFromFile(const std::string& path) {
  std::string bytes;
  bool ok = false;
  {
    zuvo::platform::files::ScopedHandle file(
        CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (file.ok()) {
      ok = true;
      std::vector<char> chunk(64 * 1024);
      for (;;) {
        DWORD read = 0;
        if (!ReadFile(file.get(), chunk.data(), static_cast<DWORD>(chunk.size()), &read, nullptr)) {
          ok = false;
          break;
        }
        if (read == 0) break;
        bytes.append(chunk.data(), read);
      }
    }
  }
  if (!ok) bytes.clear();
  auto edit = win::RichEditOf(HandleAllocated() ? handle_ : nullptr);
  if (edit && !lines_.held_) {
    edit->SetAllText(win::FromGbk(bytes));
  } else {
    lines_.SetText(bytes);
  }
  return ok;
}

void TRichEdit::Clear() { lines_.Clear(); }

void TRichEdit::SetReadOnly(bool value) {
  readOnly_ = value;
  Send(kEmSetReadOnly, value ? TRUE : FALSE);
}

void TRichEdit::SetScrollBars(TScrollStyle value) {
  if (scrollBars_ == value) return;
  scrollBars_ = value;
  RecreateWnd();
}

void TRichEdit::SetWordWrap(bool value) {
  if (wordWrap_ == value) return;
  wordWrap_ = value;
  RecreateWnd();
}

void TRichEdit::SetBorderStyle(TBorderStyle value) {
  if (borderStyle_ == value) return;
  borderStyle_ = value;
  RecreateWnd();
}

void TRichEdit::SetHideSelection(bool value) {
  hideSelection_ = value;
  if (!HandleAllocated()) return;
  const LONG style = GetWindowLongA(handle_, GWL_STYLE);
  SetWindowLongA(handle_, GWL_STYLE,
                 value ? (style & ~static_cast<LONG>(kEsNoHideSel)) : (style | static_cast<LONG>(kEsNoHideSel)));
  Send(EM_HIDESELECTION, value && !Focused() ? TRUE : FALSE);
}

int TRichEdit::SelStart() {
  CHARRANGE r{0, 0};
  Send(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&r));
  return r.cpMin;
}

void TRichEdit::SetSelStart(int position) {
  CHARRANGE r{std::max(0, position), std::max(0, position)};
  Send(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
}

int TRichEdit::SelLength() {
  CHARRANGE r{0, 0};
  Send(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&r));
  return r.cpMax - r.cpMin;
}

void TRichEdit::SetSelLength(int length) {
  const int start = SelStart();
  CHARRANGE r{start, start + std::max(0, length)};
  Send(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
}

std::string TRichEdit::SelText() {
  const int length = SelLength();
  if (length <= 0) return {};
  std::string buffer(static_cast<std::size_t>(length) * 2 + 1, '\0');
  const LRESULT n = Send(EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(buffer.data()));
  buffer.resize(static_cast<std::size_t>(n));
  return buffer;
}

void TRichEdit::SetSelText(const std::string& text) { Send(kEmReplaceSel, TRUE, reinterpret_cast<LPARAM>(text.c_str())); }

void TRichEdit::SelectAll() {
  CHARRANGE r{0, -1};
  Send(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
}

std::string TRichEdit::TextRange(int start, int end) {
  if (!HandleAllocated()) return {};
  // The whole text's bytes (breaks as CR LF) are enough for any range, and so are two a character.
  std::size_t size = static_cast<std::size_t>(Send(WM_GETTEXTLENGTH)) + 1;
  if (end >= 0) size = std::min(size, static_cast<std::size_t>(std::max(0, end - std::max(0, start))) * 2 + 1);
  std::string buffer(size, '\0');
  TEXTRANGEA range{{start, end}, buffer.data()};
  const LRESULT n = Send(EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
  buffer.resize(static_cast<std::size_t>(n));
  return buffer;
}

int TRichEdit::GetTextLen() { return static_cast<int>(Send(WM_GETTEXTLENGTH)); }

void TRichEdit::CopyToClipboard() { Send(WM_COPY); }
void TRichEdit::CutToClipboard() { Send(WM_CUT); }
void TRichEdit::PasteFromClipboard() { Send(WM_PASTE); }
void TRichEdit::ClearSelection() { Send(WM_CLEAR); }
bool TRichEdit::CanUndo() { return Send(kEmCanUndo) != 0; }
void TRichEdit::Undo() { Send(kEmUndo); }
void TRichEdit::ClearUndo() { Send(kEmEmptyUndoBuffer); }
