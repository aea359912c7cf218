#include "platform/kernel/Application.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

namespace zuvo::platform {
namespace {

std::once_flag applicationOnce;
std::atomic<bool> uiThreadKnown{false};
std::thread::id uiThreadId;
QApplication* ownedApplication = nullptr;
// The Chinese texts installed, owned by the application; null while Qt speaks English.
QTranslator* installedTexts = nullptr;

}  // namespace

bool EnsureApplication() {
  std::call_once(applicationOnce, [] {
    uiThreadId = std::this_thread::get_id();
    uiThreadKnown.store(true, std::memory_order_release);
    if (QCoreApplication::instance() == nullptr) {
      // Without a display the application would abort; run offscreen instead.
      if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr &&
          std::getenv("WAYLAND_DISPLAY") == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
      }
      static int argc = 1;
      static char name[] = "zuvo";
      static char* argv[] = {name, nullptr};
      ownedApplication = new QApplication(argc, argv);
      QApplication::setQuitOnLastWindowClosed(false);
    }
    // Qt's own widgets name weekdays and months and write AM / PM as a Chinese system does,
    // whatever language the system's locale speaks.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    LoadQtChineseTexts();
  });
  return QCoreApplication::instance() != nullptr;
}

bool LoadQtChineseTexts(const std::string& folder) {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr) return false;
  if (installedTexts != nullptr) {
    QCoreApplication::removeTranslator(installedTexts);
    delete installedTexts;
    installedTexts = nullptr;
  }
  const QString where = folder.empty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath)
                                       : QString::fromUtf8(folder.data(), static_cast<qsizetype>(folder.size()));
  auto texts = std::make_unique<QTranslator>(application);
  // Without the file (the translations package not installed) Qt keeps its English texts.
  if (!texts->load(QStringLiteral("qtbase_zh_CN"), where)) return false;
  if (!QCoreApplication::installTranslator(texts.get())) return false;
  installedTexts = texts.release();
  return true;
}

bool IsUiThread() {
  // Before the application exists the process's main thread is taken as the UI thread, so that
  // a worker started early still marshals its calls.
  if (!uiThreadKnown.load(std::memory_order_acquire)) return syscall(SYS_gettid) == getpid();
  return std::this_thread::get_id() == uiThreadId;
}

}  // namespace zuvo::platform
