#include "platform/windows/MessageBox.h"

#include "platform/kernel/Application.h"
#include "platform/windows/Message.h"
#include "platform/text/Text.h"
#include "platform/kernel/internal/Ownership.h"
#include "platform/windows/internal/HostWidget.h"
#include "platform/windows/internal/Stacking.h"
#include "platform/windows/internal/Window.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace zuvo::platform {
namespace {

// The buttons of a box type, in order; the default button indexes them.
std::vector<int> ButtonsOf(UINT buttons) {
  switch (buttons) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
  }
}

int DefaultAnswer(const MessageBoxRequest& request) {
  std::vector<int> buttons = ButtonsOf(request.buttons);
  std::size_t index = request.defaultButton >> 8;
  return index < buttons.size() ? buttons[index] : buttons.front();
}

bool Headless() {
  QString name = QGuiApplication::platformName();
  return name == QLatin1String("offscreen") || name == QLatin1String("minimal");
}

QString Qs(const std::string& gbkText) { return QString::fromStdU16String(gbk::ToUtf16(gbkText)); }

std::atomic<BoxOwnerFinder> boxOwnerFinder{nullptr};

// The tests' answerer of real boxes (ScopedLiveMessageBoxes); empty otherwise.
Guarded<ScopedLiveMessageBoxes::Answer>& LiveAnswer() {
  static auto* answer = new Guarded<ScopedLiveMessageBoxes::Answer>;
  return *answer;
}

// The window a box is shown over: the one asked for while it lives, else the finder's. UI thread.
HWND BoxOwner(HWND asked) {
  if (asked != nullptr && IsWindow(asked)) return asked;
  if (BoxOwnerFinder finder = boxOwnerFinder.load()) {
    HWND found = finder();
    if (found != nullptr && IsWindow(found)) return found;
  }
  return nullptr;
}

// The top-level widget that shows the owner's top-level window; null when there is none.
QWidget* OwnerWidget(HWND owner) {
  if (owner == nullptr) return nullptr;
  win::WindowPtr root = win::Find(win::RootOf(owner));
  return root ? win::OuterWidget(*root) : nullptr;
}

// A box centred over its owner's window once it has its size, and kept on top from then on.
class OwnedMessageBox : public QMessageBox {
 public:
  OwnedMessageBox(const MessageBoxRequest& request, QWidget* over) : request_(request), over_(over) {}

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    if (!over_.isNull() && over_->isVisible()) {
      const QRect area = over_->frameGeometry();
      move(area.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    }
    win::NoteBoxOpened(this, request_.owner, request_.caption);
  }

 private:
  const MessageBoxRequest& request_;
  QPointer<QWidget> over_;
};

// The index of the button that answers `answer`, else of the box's default button.
std::size_t ButtonIndex(const std::vector<int>& ids, const MessageBoxRequest& request, int answer) {
  auto it = std::find(ids.begin(), ids.end(), answer);
  if (it == ids.end()) it = std::find(ids.begin(), ids.end(), DefaultAnswer(request));
  return static_cast<std::size_t>(it - ids.begin());
}

// The real dialog. Without a screen nobody could answer it, so it answers with the default
// button at once (and says so on standard error) instead of hanging.
class DialogService : public MessageBoxService {
 public:
  int Show(const MessageBoxRequest& request) override {
    if (!EnsureApplication()) return 0;
    const ScopedLiveMessageBoxes::Answer live = *LiveAnswer().Lock();
    if (Headless() && !live) {
      std::fprintf(stderr, "message box \"%s\": %s\n", gbk::ToUtf8(request.caption).c_str(),
                   gbk::ToUtf8(request.text).c_str());
      return DefaultAnswer(request);
    }
    QWidget* over = OwnerWidget(request.owner);
    OwnedMessageBox box(request, over);
    box.setWindowTitle(Qs(request.caption));
    box.setText(Qs(request.text));
    switch (request.icon) {
      case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
      case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
      case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
      case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
      default: box.setIcon(QMessageBox::NoIcon); break;
    }
    // While it waits for its answer the box takes the program's input: no window may cover it, not
    // even one that stays on top (the online notice).
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    std::vector<int> ids = ButtonsOf(request.buttons);
    std::vector<QAbstractButton*> buttons;
    for (int id : ids) {
      // The captions of the system's Chinese boxes, whatever the machine's locale.
      QMessageBox::StandardButton standard = QMessageBox::Ok;
      const char16_t* caption = u"确定";
      switch (id) {
        case IDOK: standard = QMessageBox::Ok; caption = u"确定"; break;
        case IDCANCEL: standard = QMessageBox::Cancel; caption = u"取消"; break;
        case IDABORT: standard = QMessageBox::Abort; caption = u"中止(&A)"; break;
        case IDRETRY: standard = QMessageBox::Retry; caption = u"重试(&R)"; break;
        case IDIGNORE: standard = QMessageBox::Ignore; caption = u"忽略(&I)"; break;
        case IDYES: standard = QMessageBox::Yes; caption = u"是(&Y)"; break;
        case IDNO: standard = QMessageBox::No; caption = u"否(&N)"; break;
      }
      QAbstractButton* button = box.addButton(standard);
      button->setText(QString::fromUtf16(caption));
      buttons.push_back(button);
    }
    std::size_t defaultIndex = request.defaultButton >> 8;
    if (defaultIndex < buttons.size()) box.setDefaultButton(static_cast<QPushButton*>(buttons[defaultIndex]));
    // Above its owner for the window system too, where one keeps dialogs over their owners.
    if (over != nullptr && over->windowHandle() != nullptr) {
      box.winId();
      if (box.windowHandle() != nullptr) box.windowHandle()->setTransientParent(over->windowHandle());
    }
    if (live) {
      QTimer::singleShot(0, &box, [&buttons, &ids, &request, live] {
        const std::size_t index = ButtonIndex(ids, request, live(request));
        if (index < buttons.size()) buttons[index]->click();
      });
    }
    queue::ModalScope scope;
    box.exec();
    win::NoteBoxClosed(&box);
    QAbstractButton* clicked = box.clickedButton();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      if (buttons[i] == clicked) return ids[i];
    }
    // Closed with Escape or the close box.
    bool hasCancel = std::find(ids.begin(), ids.end(), IDCANCEL) != ids.end();
    return hasCancel ? IDCANCEL : (ids.size() == 1 ? ids.front() : 0);
  }
};

ServiceSlot<MessageBoxService, DialogService>& boxService() {
  // Never destroyed: a worker may show a box while the process exits.
  static auto* slot = new ServiceSlot<MessageBoxService, DialogService>;
  return *slot;
}

}  // namespace

std::shared_ptr<MessageBoxService> SetMessageBoxService(std::shared_ptr<MessageBoxService> service) {
  return boxService().Set(std::move(service));
}

std::shared_ptr<MessageBoxService> GetMessageBoxService() { return boxService().Get(); }

void SetBoxOwnerFinder(BoxOwnerFinder finder) { boxOwnerFinder.store(finder); }

ScopedLiveMessageBoxes::ScopedLiveMessageBoxes(Answer answer) : previous_(SetMessageBoxService(nullptr)) {
  *LiveAnswer().Lock() = std::move(answer);
}

ScopedLiveMessageBoxes::~ScopedLiveMessageBoxes() {
  *LiveAnswer().Lock() = nullptr;
  SetMessageBoxService(previous_);
}

void ScriptedMessageBoxes::Answer(int button) {
  std::lock_guard<std::mutex> lock(mutex_);
  answers_.push_back(button);
}

int ScriptedMessageBoxes::Show(const MessageBoxRequest& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  shown_.push_back(request);
  if (answers_.empty()) return DefaultAnswer(request);
  int answer = answers_.front();
  answers_.pop_front();
  return answer;
}

std::vector<MessageBoxRequest> ScriptedMessageBoxes::Shown() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return shown_;
}

std::size_t ScriptedMessageBoxes::Count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return shown_.size();
}

}  // namespace zuvo::platform

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  zuvo::platform::MessageBoxRequest request;
  request.askedOwner = owner;
  request.text = text != nullptr ? text : "";
  request.caption = caption != nullptr ? caption : "错误";
  request.buttons = type & MB_TYPEMASK;
  request.icon = type & MB_ICONMASK;
  request.defaultButton = type & MB_DEFMASK;
  request.topMost = (type & (MB_TOPMOST | MB_SYSTEMMODAL)) != 0;
  request.type = type;
  int answer = 0;
  // Shown by the UI thread; a worker waits for the answer.
  zuvo::platform::RunOnUiThread([&] {
    std::shared_ptr<zuvo::platform::MessageBoxService> service = zuvo::platform::GetMessageBoxService();
    // Found on the UI thread, where the modal runs and the main form are known.
    request.owner = zuvo::platform::BoxOwner(owner);
    HWND root = request.owner != nullptr ? zuvo::platform::win::RootOf(request.owner) : nullptr;
    bool disabled = root != nullptr && IsWindowEnabled(root);
    // Disabling the owner takes the focus from it: given back after the box, as the dialog
    // manager does, so that the keys reach that window again without a click.
    HWND focus = GetFocus();
    if (disabled) EnableWindow(root, FALSE);
    answer = service->Show(request);
    if (disabled && IsWindow(root)) EnableWindow(root, TRUE);
    if (disabled && focus != nullptr && GetFocus() == nullptr && IsWindow(focus) && IsWindowVisible(focus) &&
        IsWindowEnabled(focus)) {
      SetFocus(focus);
    }
  });
  return answer;
}
