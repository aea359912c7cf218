// The Qt application behind the window system: created on first use by whichever thread first
// needs a window (that thread becomes the UI thread) or explicitly by the program's entry.
// Headless runs set QT_QPA_PLATFORM=offscreen.
#pragma once

#include <string>

namespace zuvo::platform {

// Creates the application when there is none (idempotent), with Qt's own texts in Chinese
// (LoadQtChineseTexts). Returns false when it could not be created (no display and no
// offscreen platform).
bool EnsureApplication();
// Qt's own texts (the captions, labels and buttons of its file, colour and font dialogs and of
// its standard buttons) in Chinese, like every other word of the program: "qtbase_zh_CN.qm" from
// `folder` (UTF-8; empty: Qt's translations folder) replaces the Chinese texts loaded before.
// False when there is no application or the file is missing or unreadable: Qt's English texts
// then stay (those loaded before are dropped). UI thread.
bool LoadQtChineseTexts(const std::string& folder = {});
// True on the thread that created the application; before it exists, on the process's main
// thread.
bool IsUiThread();
// Runs the message loop until PostQuitMessage; returns its exit code.
int RunMessageLoop();

}  // namespace zuvo::platform
