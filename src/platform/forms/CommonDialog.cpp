#include "platform/forms/CommonDialog.h"
#include "platform/forms/ModalRuns.h"

#include "platform/kernel/Application.h"
#include "platform/drawing/Gdi.h"
#include "platform/windows/Message.h"
#include "platform/kernel/Paths.h"
#include "platform/text/Text.h"
#include "platform/windows/WinUser.h"
#include "platform/drawing/internal/GdiRegistry.h"
#include "platform/windows/internal/HostWidget.h"
#include "platform/windows/internal/Stacking.h"
#include "platform/kernel/internal/Ownership.h"
#include "platform/windows/internal/Window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#if defined(ZUVO_HAVE_QT_PRINTSUPPORT) && __has_include(<QPrinterInfo>)
#define ZUVO_SYSTEM_PRINTERS 1
#include <QPrinterInfo>
#endif

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;
using namespace zuvo::platform;

namespace {

thread_local DWORD lastDialogError = 0;

struct OptionFlag {
  TOpenOption option;
  DWORD flag;
};
// How long FileDialogRow waits for the folder's rows at most, and at most between looks.
constexpr qint64 kFileRowSafetyNetMs = 10000;
constexpr int kFileRowPollMs = 50;

constexpr OptionFlag kOptionFlags[] = {
    {ofReadOnly, OFN_READONLY},
    {ofOverwritePrompt, OFN_OVERWRITEPROMPT},
    {ofHideReadOnly, OFN_HIDEREADONLY},
    {ofNoChangeDir, OFN_NOCHANGEDIR},
    {ofShowHelp, OFN_SHOWHELP},
    {ofNoValidate, OFN_NOVALIDATE},
    {ofAllowMultiSelect, OFN_ALLOWMULTISELECT},
    {ofExtensionDifferent, OFN_EXTENSIONDIFFERENT},
    {ofPathMustExist, OFN_PATHMUSTEXIST},
    {ofFileMustExist, OFN_FILEMUSTEXIST},
    {ofCreatePrompt, OFN_CREATEPROMPT},
    {ofShareAware, OFN_SHAREAWARE},
    {ofNoReadOnlyReturn, OFN_NOREADONLYRETURN},
    {ofNoTestFileCreate, OFN_NOTESTFILECREATE},
    {ofNoNetworkButton, OFN_NONETWORKBUTTON},
    {ofNoLongNames, OFN_NOLONGNAMES},
    {ofNoDereferenceLinks, OFN_NODEREFERENCELINKS},
    {ofEnableIncludeNotify, OFN_ENABLEINCLUDENOTIFY},
    {ofEnableSizing, OFN_ENABLESIZING},
    {ofDontAddToRecent, OFN_DONTADDTORECENT},
    {ofForceShowHidden, OFN_FORCESHOWHIDDEN},
};

std::vector<FileFilter> PairUp(const std::vector<std::string>& texts) {
  std::vector<FileFilter> filters;
  // A lone description at the end has no pattern: the list ends at the last complete pair.
  for (std::size_t i = 0; i + 1 < texts.size(); i += 2) filters.push_back(FileFilter{texts[i], texts[i + 1]});
  return filters;
}

// "desc|*.ext|desc|*.ext". A trail byte of a GBK character may be '|' (0x7C): split only on
// a '|' that is a character of its own.
std::vector<FileFilter> ParsePipeFilter(const std::string& filter) {
  std::vector<std::string> texts;
  if (filter.empty()) return {};
  std::string current;
  for (std::size_t i = 0; i < filter.size();) {
    const std::size_t length = gbk::CharLength(filter, i);
    if (length == 1 && filter[i] == '|') {
      texts.push_back(std::move(current));
      current.clear();
    } else {
      current.append(filter, i, length);
    }
    i += length;
  }
  texts.push_back(std::move(current));
  return PairUp(texts);
}

// Texts ended by NUL, the list by an empty text. Read no further than kMaxFilterListBytes, so a
// list without its closing empty text cannot lead the reader through foreign memory; a text
// cut by that bound is dropped.
std::vector<FileFilter> ParseNulFilter(const char* list) {
  if (list == nullptr) return {};
  std::vector<std::string> texts;
  std::size_t at = 0;
  while (at < kMaxFilterListBytes) {
    std::size_t end = at;
    while (end < kMaxFilterListBytes && list[end] != '\0') ++end;
    if (end >= kMaxFilterListBytes) break;   // unterminated
    if (end == at) break;                    // the closing empty text
    texts.emplace_back(list + at, end - at);
    at = end + 1;
  }
  return PairUp(texts);
}

int IndexInList(int index, std::size_t count) {
  return index >= 1 && static_cast<std::size_t>(index) <= count ? index : 1;
}

std::string CurrentFolder() {
  std::error_code error;
  fs::path cwd = fs::current_path(error);
  return error ? std::string("/") : cwd.string();
}

// The folder the dialog opens in: the given one when it exists, else the program's folder
// (the current directory; ".\" names it too).
std::string InitialFolder(const std::string& initialDir) {
  if (initialDir.empty()) return CurrentFolder();
  const std::string resolved = paths::Resolve(initialDir);
  std::error_code error;
  if (!resolved.empty() && fs::is_directory(resolved, error)) return fs::path(resolved).lexically_normal().string();
  return CurrentFolder();
}

bool UnderFolder(const fs::path& file, const fs::path& folder, fs::path* relative) {
  if (folder.empty()) return false;
  fs::path rel = file.lexically_relative(folder);
  if (rel.empty() || rel == ".") return false;
  auto first = rel.begin();
  if (first != rel.end() && *first == "..") return false;
  *relative = rel;
  return true;
}

// A folder as written and with its links followed: a file is inside it in either spelling.
std::vector<fs::path> Spellings(const fs::path& folder) {
  std::vector<fs::path> spellings{folder.lexically_normal()};
  std::error_code error;
  fs::path canonical = fs::weakly_canonical(folder, error);
  if (!error && canonical != spellings.front()) spellings.push_back(canonical.lexically_normal());
  return spellings;
}

// Collects the top-level windows a modal dialog disables.
BOOL CollectEnabled(HWND window, LPARAM param) {
  if (IsWindowVisible(window) && IsWindowEnabled(window)) reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
  return TRUE;
}

// Shows the dialog modally, as a form's modal run goes: every other top-level window disabled
// while it runs, and after, the keyboard back where it was (the window active before, the
// control in it that had the keys).
DialogAnswer ShowModally(const DialogRequest& request) {
  DialogAnswer answer;
  RunOnUiThread([&] {
    std::shared_ptr<DialogService> service = GetDialogService();
    const KeyboardPlace keyboard = KeyboardBeforeRun();
    std::vector<HWND> disabled;
    EnumWindows(CollectEnabled, reinterpret_cast<LPARAM>(&disabled));
    for (HWND w : disabled) EnableWindow(w, FALSE);
    struct Restore {
      std::vector<HWND>& windows;
      const KeyboardPlace& keyboard;
      ~Restore() {
        for (HWND w : windows) {
          if (IsWindow(w)) EnableWindow(w, TRUE);
        }
        GiveKeyboardBack(keyboard, nullptr);
      }
    } restore{disabled, keyboard};
    answer = service->Show(request);
  });
  return answer;
}

// A file dialog's outcome: the chosen file in the program's form and the filter chosen.
struct FileChoice {
  bool ok = false;
  DWORD error = 0;
  std::string path;   // GBK
  int filterIndex = 1;
};

FileChoice RunFileDialog(DialogRequest& request) {
  request.filterIndex = IndexInList(request.filterIndex, request.filters.size());
  request.initialFolder = InitialFolder(request.initialDir);
  const DialogAnswer answer = ShowModally(request);
  FileChoice choice;
  if (!answer.ok) return choice;
  fs::path chosen(answer.path);
  if (chosen.is_relative()) chosen = fs::path(request.initialFolder) / chosen;
  chosen = chosen.lexically_normal();
  std::string name = chosen.filename().string();
  if (answer.path.empty() || name.empty() || name == "." || name == "..") {
    choice.error = FNERR_INVALIDFILENAME;
    return choice;
  }
  // A name typed without an extension gets the default one.
  if (!request.defaultExt.empty() && name.find('.') == std::string::npos) {
    chosen += "." + gbk::ToUtf8(request.defaultExt);
  }
  choice.ok = true;
  choice.path = ProgramFormOf(chosen.string());
  choice.filterIndex = answer.filterIndex == 0 ? request.filterIndex
                                               : IndexInList(answer.filterIndex, request.filters.size());
  return choice;
}

// Where the name starts in a Windows-form path: after its last separator.
std::size_t NameOffset(const std::string& path) {
  std::size_t offset = 0;
  for (std::size_t i = 0; i < path.size();) {
    const std::size_t length = gbk::CharLength(path, i);
    if (length == 1 && (path[i] == '\\' || path[i] == '/' || path[i] == ':')) offset = i + 1;
    i += length;
  }
  return offset;
}

// Where the extension starts (after the name's last dot); the end of the path without one.
std::size_t ExtensionOffset(const std::string& path, std::size_t nameOffset) {
  std::size_t dot = std::string::npos;
  for (std::size_t i = nameOffset; i < path.size();) {
    const std::size_t length = gbk::CharLength(path, i);
    if (length == 1 && path[i] == '.') dot = i;
    i += length;
  }
  return dot == std::string::npos ? path.size() : dot + 1;
}

BOOL FileNameCall(OPENFILENAMEA* record, DialogKind kind) {
  lastDialogError = 0;
  if (record == nullptr || record->lpstrFile == nullptr) {
    lastDialogError = CDERR_INITIALIZATION;
    return FALSE;
  }
  if (record->lStructSize != sizeof(OPENFILENAMEA) && record->lStructSize != OPENFILENAME_SIZE_VERSION_400A) {
    lastDialogError = CDERR_STRUCTSIZE;
    return FALSE;
  }
  DialogRequest request;
  request.kind = kind;
  request.owner = record->hwndOwner;
  request.title = record->lpstrTitle != nullptr ? record->lpstrTitle : "";
  request.filters = ParseNulFilter(record->lpstrFilter);
  request.filterIndex = static_cast<int>(std::min<DWORD>(record->nFilterIndex, 0x7FFFFFFF));
  request.initialDir = record->lpstrInitialDir != nullptr ? record->lpstrInitialDir : "";
  // The start name counts only when it ends within the buffer.
  const std::size_t startLength = strnlen(record->lpstrFile, record->nMaxFile);
  if (startLength < record->nMaxFile) request.fileName.assign(record->lpstrFile, startLength);
  request.defaultExt = record->lpstrDefExt != nullptr ? record->lpstrDefExt : "";
  request.options = TOpenOptions::FromFlags(record->Flags);

  const FileChoice choice = RunFileDialog(request);
  if (!choice.ok) {
    lastDialogError = choice.error;
    return FALSE;
  }
  const std::size_t nameOffset = NameOffset(choice.path);
  const std::size_t needed = choice.path.size() + 1;
  const std::size_t titleNeeded = choice.path.size() - nameOffset + 1;
  // Never cut: a cut path would name another file.
  if (needed > record->nMaxFile || needed > 0xFFFF ||
      (record->lpstrFileTitle != nullptr && titleNeeded > record->nMaxFileTitle)) {
    if (needed > record->nMaxFile && record->nMaxFile >= 2) {
      const WORD size = static_cast<WORD>(std::min<std::size_t>(needed, 0xFFFF));
      std::memcpy(record->lpstrFile, &size, sizeof size);
    }
    lastDialogError = FNERR_BUFFERTOOSMALL;
    return FALSE;
  }
  std::memcpy(record->lpstrFile, choice.path.c_str(), needed);
  if (record->lpstrFileTitle != nullptr) std::memcpy(record->lpstrFileTitle, choice.path.c_str() + nameOffset, titleNeeded);
  record->nFilterIndex = static_cast<DWORD>(choice.filterIndex);
  record->nFileOffset = static_cast<WORD>(nameOffset);
  record->nFileExtension = static_cast<WORD>(ExtensionOffset(choice.path, nameOffset));
  record->Flags &= ~OFN_READONLY;
  return TRUE;
}

// ---- Qt's dialogs ------------------------------------------------------------------------------

bool Headless() {
  const QString name = QGuiApplication::platformName();
  return name == QLatin1String("offscreen") || name == QLatin1String("minimal");
}

QString Qs(const std::string& gbkText) { return QString::fromStdU16String(gbk::ToUtf16(gbkText)); }
QString FromNative(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size())); }
std::string ToNative(const QString& text) { return text.toUtf8().toStdString(); }

// The widget of the owner's top-level window, for placing the dialog over it.
QWidget* OwnerWidget(HWND owner) {
  if (owner == nullptr) owner = GetActiveWindow();
  if (owner == nullptr) return nullptr;
  win::WindowPtr window = win::Find(win::RootOf(owner));
  return window ? static_cast<QWidget*>(window->widget) : nullptr;
}

LOGFONTA LogFontOf(const FontChoice& font) {
  LOGFONTA lf{};
  lf.lfHeight = font.height;
  lf.lfWeight = (font.style & (1u << fsBold)) != 0 ? 700 : 400;
  lf.lfItalic = (font.style & (1u << fsItalic)) != 0 ? 1 : 0;
  lf.lfUnderline = (font.style & (1u << fsUnderline)) != 0 ? 1 : 0;
  lf.lfStrikeOut = (font.style & (1u << fsStrikeOut)) != 0 ? 1 : 0;
  lf.lfCharSet = 134;
  const std::size_t length = gbk::CutLength(font.name, LF_FACESIZE - 1);
  std::memcpy(lf.lfFaceName, font.name.data(), length);
  return lf;
}

// Each dialog as the user sees it, set up from the request; shown by the service below and
// read by StandardDialogTexts.

// The file dialog's details as a Chinese system shows them, whatever the system's language:
// the size in whole KB (rounded up), the type as "PPG 文件" or "文件夹" and the date as
// 2026-12-11 09:46, in place of the sizes in KiB, the types from the system's MIME comments and
// the dates with English month names that Qt takes from the system's locale.
class ChineseFileDetails : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  QVariant data(const QModelIndex& index, int role) const override {
    auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || files == nullptr || index.column() < kSizeColumn || index.column() > kDateColumn)
      return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    const QFileInfo info = files->fileInfo(source);
    if (index.column() == kSizeColumn) {
      if (info.isDir()) return QString();
      const qint64 kilobytes = (std::max<qint64>(info.size(), 0) + 1023) / 1024;
      return QLocale(QLocale::Chinese, QLocale::China).toString(kilobytes) + QStringLiteral(" KB");
    }
    if (index.column() == kTypeColumn) {
      if (info.isDir()) return QString::fromUtf16(u"文件夹");
      const QString suffix = info.suffix().toUpper();
      return suffix.isEmpty() ? QString::fromUtf16(u"文件") : suffix + QString::fromUtf16(u" 文件");
    }
    const QDateTime modified = files->lastModified(source);
    return modified.isValid() ? modified.toString(QString::fromLatin1(kDateFormat)) : QString();
  }

  // "大小" over the sizes, as a Chinese system heads them.
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section == kSizeColumn) return QString::fromUtf16(u"大小");
    return QIdentityProxyModel::headerData(section, orientation, role);
  }

  static constexpr char kDateFormat[] = "yyyy-MM-dd hh:mm";
  static constexpr int kDateColumn = 3;

 private:
  static constexpr int kSizeColumn = 1;
  static constexpr int kTypeColumn = 2;
};

// Room in a column of the file dialog's details beside its text (the cell's margins).
constexpr int kDetailMargins = 16;

// The file dialog; the filters it shows, in the request's order.
QStringList SetUpFileDialog(QFileDialog& dialog, const DialogRequest& request) {
  const bool saving = request.kind == DialogKind::Save;
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setProxyModel(new ChineseFileDetails(&dialog));
  // The date column as wide as a date: Qt sizes it for its own, shorter dates.
  if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
    const int wanted = details->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00")) + kDetailMargins;
    if (details->header()->sectionSize(ChineseFileDetails::kDateColumn) < wanted)
      details->header()->resizeSection(ChineseFileDetails::kDateColumn, wanted);
  }
  dialog.setWindowTitle(!request.title.empty() ? Qs(request.title) : saving ? QString::fromUtf16(u"另存为") : QString::fromUtf16(u"打开"));
  dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(!saving && request.options.Contains(ofFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.options.Contains(ofOverwritePrompt));
  dialog.setSizeGripEnabled(request.options.Contains(ofEnableSizing));
  // Only the description shows, as the caller wrote it; the patterns stay for the filtering.
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  dialog.setDirectory(FromNative(request.initialFolder));
  QStringList filters;
  for (const FileFilter& filter : request.filters) {
    // Qt reads the patterns from the last parenthesised group, separated by blanks.
    QString patterns = Qs(filter.pattern);
    patterns.replace(QChar(';'), QChar(' '));
    filters << Qs(filter.description) + QStringLiteral(" (") + patterns.simplified() + QChar(')');
  }
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.value(request.filterIndex - 1));
  }
  if (!request.fileName.empty()) {
    const bool hasFolder = request.fileName.find_first_of("\\/:") != std::string::npos;
    dialog.selectFile(hasFolder ? FromNative(paths::Resolve(request.fileName)) : Qs(request.fileName));
  }
  return filters;
}

void SetUpColorDialog(QColorDialog& dialog, const DialogRequest& request) {
  dialog.setOption(QColorDialog::DontUseNativeDialog, true);
  if (!request.title.empty()) dialog.setWindowTitle(Qs(request.title));
  const COLORREF start = static_cast<COLORREF>(request.color) & 0xFFFFFF;
  dialog.setCurrentColor(QColor(GetRValue(start), GetGValue(start), GetBValue(start)));
}

// The face as the drawing layer shows it: 宋体 appears as the family that draws it.
QFont StartFontOf(const DialogRequest& request) {
  return gdi::MakeFont(LogFontOf(request.font))->qfont.value_or(QFont());
}

void SetUpFontDialog(QFontDialog& dialog, const DialogRequest& request) {
  dialog.setOption(QFontDialog::DontUseNativeDialog, true);
  if (!request.title.empty()) dialog.setWindowTitle(Qs(request.title));
}

// A small chooser: the printers offered (`names`, the system's default printer as an empty
// name when none is known), the current one selected. The list.
QListWidget* SetUpPrinterDialog(QDialog& dialog, const DialogRequest& request, std::vector<std::string>& names) {
  dialog.setWindowTitle(!request.title.empty() ? Qs(request.title) : QString::fromUtf16(u"打印"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* list = new QListWidget(&dialog);
  names = request.printers;
  if (names.empty()) names.push_back(std::string());
  for (const std::string& name : names) {
    list->addItem(name.empty() ? QString::fromUtf16(u"默认打印机") : FromNative(name));
  }
  auto current = std::find(names.begin(), names.end(), request.currentPrinter);
  list->setCurrentRow(current != names.end() ? static_cast<int>(current - names.begin()) : 0);
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
  layout->addWidget(buttons);
  return list;
}

// The tests' onlooker of real dialogs (ScopedLiveDialogs); empty otherwise. UI thread.
ScopedLiveDialogs::Look& LiveLook() {
  static auto* look = new ScopedLiveDialogs::Look;
  return *look;
}

std::string GbkOf(const QString& text) { return gbk::FromUtf16(text.toStdU16String()); }

class LiveQtDialog final : public LiveDialog {
 public:
  LiveQtDialog(QDialog& dialog, const DialogRequest& request) : dialog_(&dialog), request_(request) {}
  const DialogRequest& Request() const override { return request_; }
  bool HasKeyboard() const override {
    QWidget* focus = QApplication::focusWidget();
    return !dialog_.isNull() && QApplication::activeWindow() == dialog_ && focus != nullptr &&
           (focus == dialog_ || dialog_->isAncestorOf(focus));
  }
  std::vector<std::string> Buttons() const override {
    std::vector<std::string> texts;
    for (QAbstractButton* button : ShownButtons()) texts.push_back(GbkOf(button->text()));
    return texts;
  }
  void PressEscape() override {
    QWidget* target = QApplication::focusWidget();
    if (target == nullptr) target = QApplication::activeWindow();
    if (target == nullptr) return;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    if (QWidget* now = QApplication::focusWidget()) QApplication::sendEvent(now, &release);
  }
  void CloseBox() override {
    if (!dialog_.isNull()) dialog_->close();
  }
  bool ClickButton(const std::string& text) override {
    for (QAbstractButton* button : ShownButtons()) {
      if (GbkOf(button->text()) != text) continue;
      button->click();
      return true;
    }
    return false;
  }
  bool Open() const override { return !dialog_.isNull() && dialog_->isVisible(); }

 private:
  std::vector<QAbstractButton*> ShownButtons() const {
    std::vector<QAbstractButton*> buttons;
    if (dialog_.isNull()) return buttons;
    for (QAbstractButton* button : dialog_->findChildren<QAbstractButton*>()) {
      if (button->isVisibleTo(dialog_) && button->isEnabled() && !button->text().isEmpty()) buttons.push_back(button);
    }
    return buttons;
  }
  QPointer<QDialog> dialog_;
  const DialogRequest& request_;
};

// A standard dialog is a dialog of the program as the others are: from its first showing on it
// lies over every window of the program in the stacking (with the message boxes, raised again
// after any window raised or activated behind it) and it takes the keyboard. Qt's own showing
// does neither: the window system maps it over the others, but the stacking, knowing nothing of
// it, raises the program's windows over it at the next activation or window shown.
class StandardDialogWatch final : public QObject {
 public:
  StandardDialogWatch(QDialog& dialog, const DialogRequest& request) : dialog_(dialog), request_(request) {
    dialog_.installEventFilter(this);
  }
  ~StandardDialogWatch() override {
    dialog_.removeEventFilter(this);
    win::NoteBoxClosed(&dialog_);
  }
  StandardDialogWatch(const StandardDialogWatch&) = delete;
  StandardDialogWatch& operator=(const StandardDialogWatch&) = delete;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (object != &dialog_) return false;
    if (event->type() == QEvent::Show) {
      win::NoteBoxOpened(&dialog_, request_.owner, GbkOf(dialog_.windowTitle()), true);
      // Once it is on the screen: the keyboard, unless its showing gave it already.
      QTimer::singleShot(0, &dialog_, [dialog = &dialog_] {
        if (dialog->isVisible() && !dialog->isActiveWindow()) dialog->activateWindow();
      });
    } else if (event->type() == QEvent::Hide) {
      win::NoteBoxClosed(&dialog_);
    }
    return false;
  }

 private:
  QDialog& dialog_;
  const DialogRequest& request_;
};

// A standard dialog's run: Qt's own modal loop, looked at by the tests' onlooker once it is up.
int RunDialog(QDialog& dialog, const DialogRequest& request) {
  StandardDialogWatch watch(dialog, request);
  if (const ScopedLiveDialogs::Look& look = LiveLook()) {
    QTimer::singleShot(0, &dialog, [&dialog, &request, look] {
      // Up as the user meets it: what its showing set going (its activation) has happened.
      QCoreApplication::processEvents();
      LiveQtDialog live(dialog, request);
      look(live);
      if (dialog.isVisible()) dialog.reject();
    });
  }
  return dialog.exec();
}

class QtDialogService : public DialogService {
 public:
  DialogAnswer Show(const DialogRequest& request) override {
    if (!EnsureApplication()) return {};
    if (Headless() && !LiveLook()) {
      // Nobody could answer it: cancelled at once rather than hanging.
      std::fprintf(stderr, "%s dialog \"%s\" cancelled: no screen\n", DialogKindName(request.kind),
                   gbk::ToUtf8(request.title).c_str());
      return {};
    }
    queue::ModalScope scope;
    switch (request.kind) {
      case DialogKind::Open:
      case DialogKind::Save: return ShowFile(request);
      case DialogKind::Color: return ShowColor(request);
      case DialogKind::Font: return ShowFont(request);
      case DialogKind::Print: return ShowPrinters(request);
    }
    return {};
  }

 private:
  static DialogAnswer ShowFile(const DialogRequest& request) {
    QFileDialog dialog(OwnerWidget(request.owner));
    const QStringList filters = SetUpFileDialog(dialog, request);
    for (;;) {
      if (RunDialog(dialog, request) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
      const QString file = dialog.selectedFiles().front();
      const QFileInfo info(file);
      QString refusal;
      if (request.options.Contains(ofPathMustExist) && !info.absoluteDir().exists()) {
        refusal = QString::fromUtf16(u"路径不存在：") + info.absolutePath();
      } else if (request.options.Contains(ofFileMustExist) && !info.exists()) {
        refusal = QString::fromUtf16(u"文件不存在：") + file;
      } else if (request.options.Contains(ofNoReadOnlyReturn) && info.exists() && !info.isWritable()) {
        refusal = QString::fromUtf16(u"文件是只读的：") + file;
      }
      if (refusal.isEmpty()) {
        DialogAnswer answer;
        answer.ok = true;
        answer.path = ToNative(file);
        answer.filterIndex = filters.isEmpty() ? 1 : static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
        if (answer.filterIndex < 1) answer.filterIndex = 1;
        return answer;
      }
      QMessageBox::warning(&dialog, dialog.windowTitle(), refusal);
    }
  }

  static DialogAnswer ShowColor(const DialogRequest& request) {
    QColorDialog dialog(OwnerWidget(request.owner));
    SetUpColorDialog(dialog, request);
    if (RunDialog(dialog, request) != QDialog::Accepted) return {};
    const QColor chosen = dialog.currentColor();
    DialogAnswer answer;
    answer.ok = true;
    answer.color = static_cast<TColor>(RGB(chosen.red(), chosen.green(), chosen.blue()));
    return answer;
  }

  static DialogAnswer ShowFont(const DialogRequest& request) {
    const QFont start = StartFontOf(request);
    QFontDialog dialog(start, OwnerWidget(request.owner));
    SetUpFontDialog(dialog, request);
    if (RunDialog(dialog, request) != QDialog::Accepted) return {};
    const QFont chosen = dialog.selectedFont();
    DialogAnswer answer;
    answer.ok = true;
    answer.font = request.font;
    if (chosen.family() != start.family()) {
      const std::string face = gbk::FromUtf16(chosen.family().toStdU16String());
      answer.font.name = face.substr(0, gbk::CutLength(face, LF_FACESIZE - 1));
    }
    if (chosen.pixelSize() > 0) {
      answer.font.height = -chosen.pixelSize();
    } else if (chosen.pointSizeF() > 0) {
      answer.font.height = -static_cast<int>(std::lround(chosen.pointSizeF() * 96.0 / 72.0));
    }
    TFontStyles style = 0;
    if (chosen.weight() >= QFont::DemiBold) style |= 1u << fsBold;
    if (chosen.italic()) style |= 1u << fsItalic;
    if (chosen.underline()) style |= 1u << fsUnderline;
    if (chosen.strikeOut()) style |= 1u << fsStrikeOut;
    answer.font.style = style;
    return answer;
  }

  static DialogAnswer ShowPrinters(const DialogRequest& request) {
    QDialog dialog(OwnerWidget(request.owner));
    std::vector<std::string> names;
    QListWidget* list = SetUpPrinterDialog(dialog, request, names);
    if (RunDialog(dialog, request) != QDialog::Accepted || list->currentRow() < 0) return {};
    DialogAnswer answer;
    answer.ok = true;
    answer.printer = names[static_cast<std::size_t>(list->currentRow())];
    return answer;
  }
};

ServiceSlot<DialogService, QtDialogService>& dialogService() {
  // Never destroyed: a dialog may be asked for while the process exits.
  static auto* slot = new ServiceSlot<DialogService, QtDialogService>;
  return *slot;
}

struct PrinterState {
  std::mutex mutex;
  std::string current;
  PrinterListSource source;
};
PrinterState& Printers() {
  static auto* state = new PrinterState;
  return *state;
}

// The print system's printers, by the names Qt's printer info knows them by.
std::vector<std::string> SystemPrinters() {
  std::vector<std::string> names;
#ifdef ZUVO_SYSTEM_PRINTERS
  if (!EnsureApplication()) return names;
  for (const QString& name : QPrinterInfo::availablePrinterNames()) names.push_back(name.toStdString());
#endif
  return names;
}

std::string Describe(const DialogRequest& r) {
  std::string text = std::string(DialogKindName(r.kind)) + " dialog \"" + gbk::ToUtf8(r.title) + "\"";
  switch (r.kind) {
    case DialogKind::Open:
    case DialogKind::Save:
      text += "\n  filters:";
      for (const FileFilter& f : r.filters) text += " [" + gbk::ToUtf8(f.description) + " | " + gbk::ToUtf8(f.pattern) + "]";
      text += "\n  filter index " + std::to_string(r.filterIndex) + ", initial dir \"" + gbk::ToUtf8(r.initialDir) +
              "\" (" + r.initialFolder + "), file \"" + gbk::ToUtf8(r.fileName) + "\", default ext \"" +
              gbk::ToUtf8(r.defaultExt) + "\", options 0x" ;
      {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(r.options.Bits()));
        text += hex;
      }
      break;
    case DialogKind::Color: {
      char hex[16];
      std::snprintf(hex, sizeof hex, "%06X", static_cast<unsigned>(r.color) & 0xFFFFFFu);
      text += "\n  colour 0x" + std::string(hex);
      break;
    }
    case DialogKind::Font:
      text += "\n  font \"" + gbk::ToUtf8(r.font.name) + "\" height " + std::to_string(r.font.height) + " style " +
              std::to_string(r.font.style) + " colour " + std::to_string(r.font.color);
      break;
    case DialogKind::Print:
      text += "\n  printers:";
      for (const std::string& p : r.printers) text += " \"" + p + "\"";
      text += ", current \"" + r.currentPrinter + "\"";
      break;
  }
  return text;
}

FontChoice ChoiceOf(TFont& font) {
  return FontChoice{font.Name(), font.Height(), font.Style(), font.Color()};
}

}  // namespace

// ---- Options ---------------------------------------------------------------------------------

DWORD TOpenOptions::ToFlags() const {
  DWORD flags = 0;
  for (const OptionFlag& m : kOptionFlags) {
    if (Contains(m.option)) flags |= m.flag;
  }
  return flags;
}

TOpenOptions TOpenOptions::FromFlags(DWORD flags) {
  TOpenOptions options;
  for (const OptionFlag& m : kOptionFlags) {
    if ((flags & m.flag) != 0) options << m.option;
  }
  return options;
}

// ---- The file-dialog calls -------------------------------------------------------------------

BOOL GetOpenFileNameA(OPENFILENAMEA* record) { return FileNameCall(record, DialogKind::Open); }
BOOL GetSaveFileNameA(OPENFILENAMEA* record) { return FileNameCall(record, DialogKind::Save); }
DWORD CommDlgExtendedError() { return lastDialogError; }

// ---- The class library's dialogs -------------------------------------------------------------

bool TOpenDialog::Execute() {
  DialogRequest request;
  request.kind = Saving() ? DialogKind::Save : DialogKind::Open;
  request.owner = GetActiveWindow();
  request.title = title_;
  request.filters = ParsePipeFilter(filter_);
  request.filterIndex = filterIndex_;
  request.initialDir = initialDir_;
  request.fileName = fileName_;
  request.defaultExt = defaultExt_;
  request.options = options_;
  const FileChoice choice = RunFileDialog(request);
  if (!choice.ok) return false;
  fileName_ = choice.path;
  filterIndex_ = choice.filterIndex;
  return true;
}

bool TColorDialog::Execute() {
  DialogRequest request;
  request.kind = DialogKind::Color;
  request.owner = GetActiveWindow();
  request.color = color_ & 0xFFFFFF;
  const DialogAnswer answer = ShowModally(request);
  if (!answer.ok) return false;
  color_ = answer.color & 0xFFFFFF;
  return true;
}

bool TFontDialog::Execute() {
  DialogRequest request;
  request.kind = DialogKind::Font;
  request.owner = GetActiveWindow();
  request.font = ChoiceOf(font_);
  const DialogAnswer answer = ShowModally(request);
  if (!answer.ok) return false;
  const FontChoice& chosen = answer.font;
  if (!chosen.name.empty()) font_.SetName(chosen.name.substr(0, gbk::CutLength(chosen.name, LF_FACESIZE - 1)));
  if (chosen.height != 0) font_.SetHeight(chosen.height);
  font_.SetStyle(chosen.style);
  font_.SetColor(chosen.color);
  return true;
}

bool TPrintDialog::Execute() {
  DialogRequest request;
  request.kind = DialogKind::Print;
  request.owner = GetActiveWindow();
  request.printers = AvailablePrinters();
  request.currentPrinter = CurrentPrinterName();
  const DialogAnswer answer = ShowModally(request);
  if (!answer.ok) return false;
  SetCurrentPrinterName(answer.printer);
  return true;
}

namespace zuvo::platform {

std::string CurrentPrinterName() {
  std::lock_guard lock(Printers().mutex);
  return Printers().current;
}

void SetCurrentPrinterName(const std::string& name) {
  std::lock_guard lock(Printers().mutex);
  Printers().current = name;
}

void SetPrinterListSource(PrinterListSource source) {
  std::lock_guard lock(Printers().mutex);
  Printers().source = std::move(source);
}

std::vector<std::string> AvailablePrinters() {
  PrinterListSource source;
  {
    std::lock_guard lock(Printers().mutex);
    source = Printers().source;
  }
  return source ? source() : SystemPrinters();
}

const char* DialogKindName(DialogKind kind) {
  switch (kind) {
    case DialogKind::Open: return "open";
    case DialogKind::Save: return "save";
    case DialogKind::Color: return "colour";
    case DialogKind::Font: return "font";
    case DialogKind::Print: return "print";
  }
  return "?";
}

std::shared_ptr<DialogService> SetDialogService(std::shared_ptr<DialogService> service) {
  return dialogService().Set(std::move(service));
}

std::shared_ptr<DialogService> GetDialogService() { return dialogService().Get(); }

std::vector<std::string> StandardDialogTexts(DialogKind kind) {
  std::vector<std::string> texts;
  if (!EnsureApplication()) return texts;
  DialogRequest request;
  request.kind = kind;
  auto read = [&texts](QDialog& dialog) {
    auto add = [&texts](const QString& text) {
      if (!text.isEmpty()) texts.push_back(gbk::FromUtf16(text.toStdU16String()));
    };
    add(dialog.windowTitle());
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
      if (button->isVisibleTo(&dialog)) add(button->text());
    }
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
      if (label->isVisibleTo(&dialog)) add(label->text());
    }
  };
  switch (kind) {
    case DialogKind::Open:
    case DialogKind::Save: {
      QFileDialog dialog;
      SetUpFileDialog(dialog, request);
      read(dialog);
      break;
    }
    case DialogKind::Color: {
      QColorDialog dialog;
      SetUpColorDialog(dialog, request);
      read(dialog);
      break;
    }
    case DialogKind::Font: {
      QFontDialog dialog(StartFontOf(request));
      SetUpFontDialog(dialog, request);
      read(dialog);
      break;
    }
    case DialogKind::Print: {
      QDialog dialog;
      std::vector<std::string> names;
      SetUpPrinterDialog(dialog, request, names);
      read(dialog);
      break;
    }
  }
  return texts;
}

std::vector<FileDialogColumn> FileDialogRow(const std::string& folder, const std::string& fileName) {
  std::vector<FileDialogColumn> columns;
  if (!EnsureApplication()) return columns;
  DialogRequest request;
  request.kind = DialogKind::Open;
  request.initialFolder = folder;
  QFileDialog dialog;
  SetUpFileDialog(dialog, request);
  auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (view == nullptr || view->model() == nullptr) return columns;
  QAbstractItemModel* model = view->model();
  const QString wanted = FromNative(fileName);
  // The folder is read on a thread of the model's: its rows and their details arrive through
  // the event loop, which runs until the file's row shows or the safety net ends the wait.
  auto find = [&] {
    const QModelIndex root = view->rootIndex();
    for (int r = 0; r < model->rowCount(root); ++r) {
      const QModelIndex name = model->index(r, 0, root);
      if (name.data().toString() == wanted && !model->index(r, ChineseFileDetails::kDateColumn, root).data().toString().isEmpty())
        return name;
    }
    return QModelIndex();
  };
  QElapsedTimer waited;
  waited.start();
  QModelIndex row = find();
  while (!row.isValid() && waited.elapsed() < kFileRowSafetyNetMs) {
    QEventLoop loop;
    QObject::connect(model, &QAbstractItemModel::rowsInserted, &loop, &QEventLoop::quit);
    QObject::connect(model, &QAbstractItemModel::dataChanged, &loop, &QEventLoop::quit);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, &loop, &QEventLoop::quit);
    QTimer::singleShot(kFileRowPollMs, &loop, &QEventLoop::quit);
    loop.exec();
    row = find();
  }
  if (!row.isValid()) return columns;
  const QFontMetrics metrics = view->fontMetrics();
  for (int c = 0; c < model->columnCount(row.parent()); ++c) {
    const QString text = model->index(row.row(), c, row.parent()).data().toString();
    FileDialogColumn column;
    column.header = gbk::FromUtf16(model->headerData(c, Qt::Horizontal).toString().toStdU16String());
    column.text = gbk::FromUtf16(text.toStdU16String());
    column.whole = metrics.horizontalAdvance(text) + kDetailMargins <= view->header()->sectionSize(c);
    columns.push_back(std::move(column));
  }
  return columns;
}

std::string ProgramFormOf(const std::string& nativePath) {
  const fs::path file = fs::path(nativePath).lexically_normal();
  const std::vector<fs::path> programSpellings = Spellings(CurrentFolder());
  fs::path relative;
  for (const fs::path& program : programSpellings) {
    if (UnderFolder(file, program, &relative)) return ".\\" + paths::ToWindows(relative.string());
  }
  const std::string root = paths::InstallRoot();
  if (root.empty()) return paths::ToWindows(file.string());
  for (const fs::path& rootSpelling : Spellings(root)) {
    if (!UnderFolder(file, rootSpelling, &relative)) continue;
    // A drive folder is the drive.
    const std::string first = relative.begin()->string();
    if (first.size() == 7 && first.compare(0, 6, "drive_") == 0 && std::isalpha(static_cast<unsigned char>(first[6]))) {
      const fs::path rest = relative.lexically_relative(first);
      const char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(first[6])));
      return std::string(1, drive) + ":\\" + (rest == "." ? std::string() : paths::ToWindows(rest.string()));
    }
    // Elsewhere in the tree: climbing from the program's folder ("..\user\a.pio"), as the
    // program names its own files.
    for (const fs::path& program : programSpellings) {
      fs::path programInRoot;
      if (!UnderFolder(program, rootSpelling, &programInRoot)) continue;
      std::string climb;
      for (auto it = programInRoot.begin(); it != programInRoot.end(); ++it) climb += "..\\";
      return climb + paths::ToWindows(relative.string());
    }
  }
  return paths::ToWindows(file.string());
}

// ---- The real dialogs, looked at by tests ----------------------------------------------------

ScopedLiveDialogs::ScopedLiveDialogs(Look look) : previous_(SetDialogService(nullptr)) { LiveLook() = std::move(look); }

ScopedLiveDialogs::~ScopedLiveDialogs() {
  LiveLook() = nullptr;
  SetDialogService(previous_);
}

// ---- The scripted double ---------------------------------------------------------------------

void ScriptedDialogs::AnswerFile(const std::string& nativePath, int filterIndex) {
  Scripted s;
  s.fileKind = true;
  s.answer.ok = true;
  s.answer.path = nativePath;
  s.answer.filterIndex = filterIndex;
  std::lock_guard lock(mutex_);
  answers_.push_back(std::move(s));
}

void ScriptedDialogs::AnswerColor(TColor color) {
  Scripted s;
  s.kind = DialogKind::Color;
  s.answer.ok = true;
  s.answer.color = color;
  std::lock_guard lock(mutex_);
  answers_.push_back(std::move(s));
}

void ScriptedDialogs::AnswerFont(const FontChoice& font) {
  Scripted s;
  s.kind = DialogKind::Font;
  s.answer.ok = true;
  s.answer.font = font;
  std::lock_guard lock(mutex_);
  answers_.push_back(std::move(s));
}

void ScriptedDialogs::AnswerPrinter(const std::string& printer) {
  Scripted s;
  s.kind = DialogKind::Print;
  s.answer.ok = true;
  s.answer.printer = printer;
  std::lock_guard lock(mutex_);
  answers_.push_back(std::move(s));
}

void ScriptedDialogs::Cancel() {
  Scripted s;
  s.any = true;
  std::lock_guard lock(mutex_);
  answers_.push_back(std::move(s));
}

DialogAnswer ScriptedDialogs::Show(const DialogRequest& request) {
  std::lock_guard lock(mutex_);
  asked_.push_back(request);
  const bool fileDialog = request.kind == DialogKind::Open || request.kind == DialogKind::Save;
  const char* problem = nullptr;
  if (answers_.empty()) {
    problem = "with no scripted answer";
  } else {
    const Scripted& next = answers_.front();
    if (!next.any && (next.fileKind ? !fileDialog : next.kind != request.kind)) problem = "with an answer for another kind";
  }
  if (problem != nullptr) {
    std::fprintf(stderr, "A %s\nwas shown %s.\n", Describe(request).c_str(), problem);
    std::fflush(stderr);
    std::abort();
  }
  DialogAnswer answer = answers_.front().answer;
  answers_.pop_front();
  return answer;
}

std::vector<DialogRequest> ScriptedDialogs::Asked() const {
  std::lock_guard lock(mutex_);
  return asked_;
}

std::size_t ScriptedDialogs::Count() const {
  std::lock_guard lock(mutex_);
  return asked_.size();
}

std::size_t ScriptedDialogs::Pending() const {
  std::lock_guard lock(mutex_);
  return answers_.size();
}

}  // namespace zuvo::platform

#undef ZUVO_SYSTEM_PRINTERS
