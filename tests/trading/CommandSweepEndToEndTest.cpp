// Every command a trader can click, against the local quote server over loopback: the real main
// window with every real view, chart, dialog and alarm window of the program, on a page of every
// view kind over the sample markets, with the settings the install ships. Every item of every
// menu of the main window (through its menu bar, as a click opens them) and every tool button,
// each with every kind of view of the page the active one in turn, every item of its status
// bar's menu and of every view's right-click menu, is clicked; each must do something the
// trader sees: a window or dialog opens, a box says something, the screen
// changes, a setting changes. The desktop here has no program to open anything with (its opener
// starts and then ends in failure, as xdg-open does on a bare desktop) and no outside program
// can be started, so every hand-off to them must say that it failed.
//
// Also: digits typed after a click into any control of any view open the keyboard wizard, unless
// the control is an edit box the trader can type into.
#include "trend/TrendServerFixture.h"

#include "chart/RegisterCharts.h"
#include "chart/Techfm.h"
#include "core/TypedNumber.h"
#include "data/BlockGroup.h"
#include "data/HotKeys.h"
#include "data/MarketData.h"
#include "data/Messages.h"
#include "data/NewsIndex.h"
#include "data/UtilData.h"
#include "formula/IndexManager.h"
#include "platform/desktop/Shell.h"
#include "platform/drawing/Gdi.h"
#include "platform/forms/Button.h"
#include "platform/forms/Canvas.h"
#include "platform/forms/ComboBox.h"
#include "platform/forms/CommonDialog.h"
#include "platform/forms/Edit.h"
#include "platform/forms/EditTip.h"
#include "platform/forms/Form.h"
#include "platform/forms/ListBox.h"
#include "platform/forms/Menu.h"
#include "platform/forms/Printer.h"
#include "platform/forms/RichEdit.h"
#include "platform/forms/ScrollBar.h"
#include "platform/forms/TabControl.h"
#include "platform/forms/ToolBar.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/Profile.h"
#include "platform/windows/Clipboard.h"
#include "platform/windows/Cursor.h"
#include "platform/windows/Input.h"
#include "platform/windows/Message.h"
#include "platform/windows/MessageBox.h"
#include "platform/windows/Screen.h"
#include "shell/Alarms.h"
#include "shell/Cell.h"
#include "shell/Commands.h"
#include "shell/EMenuBar.h"
#include "shell/EQuickDeal.h"
#include "shell/MainFrame.h"
#include "shell/MessageWindows.h"
#include "shell/ModalDialog.h"
#include "shell/PageFile.h"
#include "shell/PageWindow.h"
#include "shell/SplitTree.h"
#include "shell/TimerRules.h"
#include "shell/ViewFactory.h"
#include "support/CommandKinds.h"
#include "support/MarketKinds.h"
#include "support/TypedNumbers.h"
#include "support/install/SourceTree.h"
#include "trading/RegisterTrading.h"
#include "trading/Smartdeal.h"
#include "trend/RegisterTrend.h"
#include "views/ColumnSchemes.h"
#include "views/F10form.h"
#include "views/Infolink.h"
#include "views/Msgeform.h"
#include "views/ReportModel.h"
#include "views/Reptform.h"
#include "widgets/Xpcombobox.h"
#include "widgets/Zvpagetab.h"
#include "views/RegisterViews.h"
#include "views/Zqnote.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using zuvo::chart::TTechFormView;
using zuvo::platform::SimulateKey;
using zuvo::platform::SimulateMouse;

// ---- The doubles: what the trader would see, recorded ----------------------------------------

// Message boxes: recorded and answered as a careful trader would, with the button that changes
// nothing (No, Cancel), or OK where that is the only one.
class CarefulBoxes : public zuvo::platform::MessageBoxService {
 public:
  int Show(const zuvo::platform::MessageBoxRequest& request) override {
    std::lock_guard<std::mutex> lock(mutex_);
    shown_.push_back(request);
    if (!answers_.empty()) {
      const int answer = answers_.front();
      answers_.erase(answers_.begin());
      return answer;
    }
    if (answering) {
      if (const int answer = answering(request); answer != 0) return answer;
    }
    return CarefulAnswer(request.buttons);
  }
  // The button that changes nothing (No, Cancel), or OK where that is the only one.
  static int CarefulAnswer(UINT buttons) {
    switch (buttons) {
      case MB_OKCANCEL:
      case MB_YESNOCANCEL:
      case MB_RETRYCANCEL: return IDCANCEL;
      case MB_YESNO: return IDNO;
      case MB_ABORTRETRYIGNORE: return IDIGNORE;
      default: return IDOK;
    }
  }
  std::vector<zuvo::platform::MessageBoxRequest> Shown() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return shown_;
  }
  // The next box gets this answer instead.
  void Answer(int button) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_.push_back(button);
  }
  // Answers the boxes it gives an answer for (0: the careful one). Set while no box shows.
  std::function<int(const zuvo::platform::MessageBoxRequest&)> answering;

 private:
  mutable std::mutex mutex_;
  std::vector<zuvo::platform::MessageBoxRequest> shown_;
  std::vector<int> answers_;
};

// Modal forms: recorded, looked at by `whenShown`, run on what is queued, then cancelled when
// the queue rests, so that a test never waits on one.
class CancellingRunner : public ModalRunner {
 public:
  void Run(TForm& form) override {
    ran.push_back(form.ClassName());
    if (whenShown) whenShown(form);
    if (onRun) onRun(form);
    int idle = 0;
    int taken = 0;
    for (;;) {
      if (form.ModalResult() != mrNone) {
        form.CloseModal();
        if (form.ModalResult() != mrNone) return;
      }
      MSG msg{};
      if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        idle = 0;
        if (++taken > kMessagesPerRun) {
          ADD_FAILURE() << "the modal form " << form.ClassName() << " never idles";
          form.SetModalResult(mrCancel);
          continue;
        }
        if (msg.message == WM_QUIT) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        continue;
      }
      if (++idle < 20) continue;
      form.SetModalResult(mrCancel);
    }
  }
  std::vector<std::string> ran;
  std::function<void(TForm&)> whenShown;
  std::function<void(TForm&)> onRun;   // run on each form as it opens, before it idles
  static constexpr int kMessagesPerRun = 5000;
};

// The common dialogs (open, save, colour, font, print): recorded and cancelled.
class CancellingDialogs : public zuvo::platform::DialogService {
 public:
  zuvo::platform::DialogAnswer Show(const zuvo::platform::DialogRequest& request) override {
    std::lock_guard<std::mutex> lock(mutex_);
    asked.push_back(zuvo::platform::DialogKindName(request.kind));
    return {};
  }
  std::size_t Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return asked.size();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> asked;
};

// One item of a menu as the presenter showed it, with the captions that lead to it.
struct MenuLeaf {
  std::vector<std::string> path;
  bool enabled = true;
  bool checked = false;
  bool radio = false;
  std::string Text() const {
    std::string text;
    for (const std::string& step : path) text += (text.empty() ? "" : " > ") + step;
    return text;
  }
};

// The menu presenter: lists every item of a menu shown (every level opened, as a trader looking
// through it would) and cancels, or chooses the item of a path of captions.
class SweepingMenus : public zuvo::platform::MenuPresenter {
 public:
  std::vector<int> Show(zuvo::platform::MenuLevels& levels, int, int) override {
    ++shown;
    if (!choice.empty()) {
      std::vector<std::string> wanted;
      wanted.swap(choice);
      std::vector<int> path;
      for (const std::string& caption : wanted) {
        const std::vector<zuvo::platform::ShownMenuItem> items = levels.Open(path);
        int found = -1;
        for (std::size_t i = 0; i < items.size(); ++i) {
          if (items[i].visible && !items[i].separator && items[i].enabled && items[i].caption == caption) {
            found = static_cast<int>(i);
            break;
          }
        }
        if (found < 0) {
          missed = true;
          return {};
        }
        path.push_back(found);
      }
      chosen = true;
      return path;
    }
    leaves.clear();
    List(levels, {}, {});
    return {};
  }

  // The next menu shown chooses the item at the end of `path`.
  void Choose(std::vector<std::string> path) {
    choice = std::move(path);
    chosen = false;
    missed = false;
  }

  std::vector<MenuLeaf> leaves;   // of the last menu listed
  int shown = 0;
  bool chosen = false;
  bool missed = false;

 private:
  void List(zuvo::platform::MenuLevels& levels, const std::vector<int>& at, const std::vector<std::string>& captions) {
    const std::vector<zuvo::platform::ShownMenuItem> items = levels.Open(at);
    for (std::size_t i = 0; i < items.size(); ++i) {
      const zuvo::platform::ShownMenuItem& item = items[i];
      if (!item.visible || item.separator) continue;
      std::vector<int> next = at;
      next.push_back(static_cast<int>(i));
      std::vector<std::string> named = captions;
      named.push_back(item.caption);
      if (item.hasItems && item.enabled) {
        List(levels, next, named);
        continue;
      }
      leaves.push_back(MenuLeaf{named, item.enabled, item.checked, item.radio});
    }
  }

  std::vector<std::string> choice;
};

// The desktop's opener as on a desktop without a program for anything: it starts, and when the
// test lets it end, it ends in failure (xdg-open's "no method available").
class FailingOpeners {
 public:
  FailingOpeners()
      : scoped_([this](const std::string& target, zuvo::platform::OpenerEnded ended) {
          std::lock_guard<std::mutex> lock(mutex_);
          targets_.push_back(target);
          if (ended) running_.push_back(std::move(ended));
          return true;
        }) {}
  // Every opener started so far ends, in failure.
  void EndAll() {
    std::vector<zuvo::platform::OpenerEnded> ending;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ending.swap(running_);
    }
    for (auto& ended : ending) ended(false);
  }
  std::vector<std::string> Targets() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return targets_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> targets_;
  std::vector<zuvo::platform::OpenerEnded> running_;
  zuvo::platform::ScopedDesktopOpener scoped_;
};

// ---- What the trader sees ------------------------------------------------------------------------

// The windows shown under a window (its own shown children, each before its own).
BOOL CollectShownChild(HWND window, LPARAM list) {
  if (IsWindowVisible(window)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

RECT ClientOnScreen(HWND window) {
  RECT area{};
  GetClientRect(window, &area);
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&area), 2);
  return area;
}

// True when the window's direct children, together, hide all of its client area: its own
// pixels cannot be seen.
bool HiddenByChildren(HWND window, const std::vector<HWND>& shown) {
  const RECT area = ClientOnScreen(window);
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  if (width <= 0 || height <= 0) return true;
  constexpr int kStep = 4;
  const int columns = (width + kStep - 1) / kStep;
  const int rows = (height + kStep - 1) / kStep;
  std::vector<bool> covered(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), false);
  for (HWND child : shown) {
    if (GetParent(child) != window) continue;
    RECT place{};
    GetWindowRect(child, &place);
    // Only cells wholly inside the child count as covered.
    const int left = std::max(0, (static_cast<int>(place.left) - static_cast<int>(area.left) + kStep - 1) / kStep);
    const int top = std::max(0, (static_cast<int>(place.top) - static_cast<int>(area.top) + kStep - 1) / kStep);
    const int right = std::min(columns, (static_cast<int>(place.right) - static_cast<int>(area.left)) / kStep);
    const int bottom = std::min(rows, (static_cast<int>(place.bottom) - static_cast<int>(area.top)) / kStep);
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) covered[static_cast<std::size_t>(y) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(x)] = true;
  }
  // The last partial row and column are too thin to matter.
  for (int y = 0; y + 1 < rows; ++y)
    for (int x = 0; x + 1 < columns; ++x)
      if (!covered[static_cast<std::size_t>(y) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(x)]) return false;
  return true;
}

// A window's place and, unless its children hide them, its own pixels (its client area, as it
// painted them), into a hash.
void HashWindow(HWND window, const std::vector<HWND>& shown, std::uint64_t& hash) {
  RECT place{};
  GetWindowRect(window, &place);
  auto mix = [&hash](std::uint64_t value) { hash = (hash ^ value) * 1099511628211ull; };
  mix(static_cast<std::uint64_t>(static_cast<std::uint32_t>(place.left)) << 32 | static_cast<std::uint32_t>(place.top));
  mix(static_cast<std::uint64_t>(static_cast<std::uint32_t>(place.right)) << 32 | static_cast<std::uint32_t>(place.bottom));
  // A text control's text lies on a widget of its own, not in the window's pixels: what it shows
  // is its text in its font.
  if (SendMessageA(window, EM_GETLINECOUNT, 0, 0) >= 1) {
    std::string text(static_cast<std::size_t>(std::max(GetWindowTextLengthA(window), 0)) + 1, '\0');
    text.resize(static_cast<std::size_t>(std::max(GetWindowTextA(window, text.data(), static_cast<int>(text.size())), 0)));
    mix(std::hash<std::string>{}(text));
    LOGFONTA font{};
    if (auto handle = reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0));
        handle != nullptr && GetObjectA(handle, sizeof font, &font) == sizeof font) {
      mix(static_cast<std::uint64_t>(static_cast<std::uint32_t>(font.lfHeight)) << 32 | static_cast<std::uint32_t>(font.lfWeight));
      mix(std::hash<std::string_view>{}(std::string_view(font.lfFaceName, strnlen(font.lfFaceName, sizeof font.lfFaceName))));
    }
  }
  if (HiddenByChildren(window, shown)) return;
  RECT client{};
  GetClientRect(window, &client);
  const int width = client.right;
  const int height = client.bottom;
  if (width <= 0 || height <= 0) return;
  // One bitmap and pixel buffer per size, kept for the next look: a sweep looks at every window
  // a few times per command, and fresh surfaces of the main window's size each time would cost
  // more than the commands themselves.
  struct Surface {
    HDC memory = nullptr;
    HBITMAP bitmap = nullptr;
    std::vector<std::uint32_t> pixels;
  };
  static std::map<std::pair<int, int>, Surface> surfaces;
  HDC dc = GetDC(window);
  Surface& surface = surfaces[{width, height}];
  if (surface.memory == nullptr) {
    surface.memory = CreateCompatibleDC(dc);
    surface.bitmap = CreateCompatibleBitmap(dc, width, height);
    surface.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  }
  HGDIOBJ old = SelectObject(surface.memory, surface.bitmap);
  BitBlt(surface.memory, 0, 0, width, height, dc, 0, 0, SRCCOPY);
  SelectObject(surface.memory, old);
  ReleaseDC(window, dc);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<std::uint32_t>& pixels = surface.pixels;
  GetDIBits(surface.memory, surface.bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
  mix(std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(pixels.data()), pixels.size() * sizeof pixels[0])));
}

// What a top-level window and its shown children look like, as one hash: each window's place
// and the pixels of it that can be seen (the test screen is smaller than the main window, so it
// is not read whole).
std::uint64_t LookOfWindow(HWND top) {
  std::vector<HWND> shown;
  EnumChildWindows(top, &CollectShownChild, reinterpret_cast<LPARAM>(&shown));
  std::uint64_t hash = 1469598103934665603ull;
  HashWindow(top, shown, hash);
  for (HWND window : shown) HashWindow(window, shown, hash);
  return hash;
}

// The colour most of a window's visible pixels have, over the window and its shown children
// (each window's own pixels counted where its children leave them seen), sampled every third
// pixel.
COLORREF GroundOfWindow(HWND top) {
  std::vector<HWND> shown{top};
  EnumChildWindows(top, &CollectShownChild, reinterpret_cast<LPARAM>(&shown));
  std::map<COLORREF, long> counts;
  for (HWND window : shown) {
    if (HiddenByChildren(window, shown)) continue;
    RECT client{};
    GetClientRect(window, &client);
    HDC dc = GetDC(window);
    for (int y = 0; y < client.bottom; y += 3)
      for (int x = 0; x < client.right; x += 3) ++counts[GetPixel(dc, x, y)];
    ReleaseDC(window, dc);
  }
  COLORREF most = 0;
  long best = -1;
  for (const auto& [colour, count] : counts) {
    if (count > best) {
      best = count;
      most = colour;
    }
  }
  return most;
}

bool IsLight(COLORREF colour) { return GetRValue(colour) + GetGValue(colour) + GetBValue(colour) >= 3 * 0x80; }

BOOL CollectShown(HWND window, LPARAM list) {
  if (IsWindowVisible(window)) reinterpret_cast<std::set<HWND>*>(list)->insert(window);
  return TRUE;
}

// Our top-level windows on the screen.
std::set<HWND> ShownWindows() {
  std::set<HWND> shown;
  EnumWindows(&CollectShown, reinterpret_cast<LPARAM>(&shown));
  return shown;
}

// The files of a folder, each by its path and a hash of its contents, as one text. A file's
// contents are read again only when its size or time of change moved: the sweep looks at the
// folders a few times per command.
std::string FolderContents(const fs::path& folder) {
  struct Known {
    std::uintmax_t size = 0;
    fs::file_time_type changed;
    std::size_t hash = 0;
  };
  static std::map<std::string, Known> known;
  std::string all;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (!it->is_regular_file()) continue;
    const std::string path = it->path().string();
    std::error_code statError;
    const std::uintmax_t size = fs::file_size(it->path(), statError);
    const fs::file_time_type changed = fs::last_write_time(it->path(), statError);
    auto found = known.find(path);
    std::size_t hash = 0;
    if (!statError && found != known.end() && found->second.size == size && found->second.changed == changed) {
      hash = found->second.hash;
    } else {
      hash = std::hash<std::string>{}(testsupport::ReadBytes(it->path()));
      if (!statError) known.insert_or_assign(path, Known{size, changed, hash});
    }
    all += path + " " + std::to_string(hash) + "\n";
  }
  return all;
}

// Every item of a menu tree with its check, enabled and visible states.
void MenuStates(TMenuItem* item, std::string& out) {
  if (item == nullptr) return;
  for (int i = 0; i < item->Count(); ++i) {
    TMenuItem* sub = item->Items(i);
    out += sub->Caption() + (sub->Checked() ? "+" : "-") + (sub->Enabled() ? "e" : "d") + (sub->Visible() ? "v" : "h") + "|";
    MenuStates(sub, out);
  }
}

// The middle of the part of a control that its parents leave on the screen (in the control's
// client coordinates); false when nothing of it shows.
bool ShownMiddle(TWinControl* control, POINT& middle) {
  RECT shown = ClientOnScreen(control->Handle());
  for (HWND window = control->Handle(); (GetWindowLongA(window, GWL_STYLE) & WS_CHILD) != 0;) {
    const HWND parent = GetParent(window);
    if (parent == nullptr) break;
    const RECT area = ClientOnScreen(parent);
    if (!IntersectRect(&shown, &shown, &area)) return false;
    window = parent;
  }
  middle = POINT{(shown.left + shown.right) / 2, (shown.top + shown.bottom) / 2};
  ScreenToClient(control->Handle(), &middle);
  return true;
}

// The windowed controls of a cell that are on the screen and take input, the cell first, each
// before its own controls.
void ShownControls(TWinControl* parent, std::vector<TWinControl*>& out) {
  if (!parent->HandleAllocated() || !IsWindowVisible(parent->Handle()) || !IsWindowEnabled(parent->Handle())) return;
  out.push_back(parent);
  for (int i = 0; i < parent->ControlCount(); ++i) {
    if (auto* child = dynamic_cast<TWinControl*>(parent->Controls(i))) ShownControls(child, out);
  }
}

// The focused window is an edit box the trader can type into (an edit, or a combo box with one).
bool FocusTakesText() {
  const HWND focus = GetFocus();
  if (focus == nullptr) return false;
  if (auto* combo = dynamic_cast<TCustomComboBox*>(TWinControl::FromHandle(focus))) return combo->Style() == csDropDown;
  return SendMessageA(focus, EM_GETLINECOUNT, 0, 0) >= 1 && (GetWindowLongA(focus, GWL_STYLE) & ES_READONLY) == 0;
}

// ---- The fixture ------------------------------------------------------------------------------------

class CommandSweep : public trendservertest::TrendServerTest {
 protected:
  void SetUp() override {
    TrendServerTest::SetUp();
    for (ViewKind kind : {VIEW_REPORT, VIEW_F10, VIEW_INTESORT, VIEW_NOTE, VIEW_NEWS, VIEW_KLINE, VIEW_TREND})
      previousViews_.push_back({kind, RegisterViewFactory(kind, nullptr)});
    previousAlarmMakers_ = RegisterAlarmMakers(AlarmMakers{});
    RegisterAlarmMakers(previousAlarmMakers_);
    // The program's own registrations, as its entry makes them.
    zuvo::views::RegisterViews();
    zuvo::chart::RegisterCharts();
    zuvo::trend::RegisterTrendViews();
    zuvo::trading::RegisterTrading();
    CreateIndexManager();
    fs::copy_file(ZUVO_SYSTEM_INDICATOR_FILE, install_.cfg() / "ZvIndexS.dat", fs::copy_options::overwrite_existing);
    // The settings the install ships, copied for the user as the first start copies them.
    for (const fs::path& to : {install_.cfg() / "SETTING.INI", install_.user() / "SETTING.INI"})
      fs::copy_file(testsupport::SourceTop() / "dist" / "cfg" / "SETTING.INI", to, fs::copy_options::overwrite_existing);
    zuvo::platform::profile::ClearCache();
    LoadUserSettings();
    // The real routing of the shell's requests, onto the failing opener.
    previousShell_ = zuvo::platform::SetShellService(nullptr);
  }
  void TearDown() override {
    if (frame_ != nullptr) frame_->CloseAlarmWindows();
    if (previousRunner_) zuvo::platform::SetModalRunner(previousRunner_);
    if (installedBoxes_) zuvo::platform::SetMessageBoxService(previousBoxes_);
    zuvo::platform::SetShellService(previousShell_);
    TrendServerTest::TearDown();
    DestroyIndexManager();
    for (auto it = previousViews_.rbegin(); it != previousViews_.rend(); ++it) RegisterViewFactory(it->first, it->second);
    RegisterAlarmMakers(previousAlarmMakers_);
  }

  // A trading program installed, an alarm listed (no condition: it never fires; 修改 has it to
  // edit) and an order fired and waiting in the triggered-order dialog, its row selected: a
  // Return that reached the dialog would hand it to the trading program.
  void ArmTriggeredOrder() {
    testsupport::WriteBytes(install_.cfg() / "TRADING.INI",
                            testsupport::CrlfLines({"[CONSIGN]", "Company=3", "Name0=xd", "Exe0=..\\trade\\xd.exe"}));
    testsupport::WriteBytes(install_.root() / "trade" / "xd.exe", "MZ");
    testsupport::WriteBytes(install_.root() / "trade" / "xd.ini", "[Config]\r\n");
    zuvo::platform::profile::ClearCache();
    ASSERT_NE(Alarm, nullptr);
    AlarmData alarm;
    alarm.stk = Instrument(0, "600600");
    ASSERT_GE(Alarm->AddAlarm(&alarm), 0);
    DealData deal;
    deal.kind = 1;
    deal.stk1 = Instrument(0, "600100");
    deal.lots1 = 1;
    deal.trigger = 0.01f;
    ASSERT_EQ(Alarm->AddDeal(deal), 0);
    ASSERT_GE(Alarm->deals.GetSize(), 1);
    Alarm->deals[Alarm->deals.GetSize() - 1].state = kDealTriggered;
  }

  // The frame started, our doubles in place of the fixture's, and the page of every kind shown.
  void StartSweep(bool userBlock = true) {
    StartSweepFrame(userBlock);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(OpenPageOfEveryKind());
    // What the start showed on its own (the server's system message) is read and closed.
    for (HWND window : ShownWindows()) {
      if (window != frame_->Handle()) SendMessageA(window, WM_CLOSE, 0, 0);
    }
    Settle();
    // Every dialog the sweep opens is tried against clicks behind it.
    runner->whenShown = [this](TForm& form) { ExpectMainWindowHeld(form); };
  }
  // The frame started as the login leaves it, shown, with our doubles in place of the fixture's.
  // `systemActivates`: the windowing system activates the main window as it is shown, as a real
  // screen does, before anything the server sends after the login is handled.
  void StartSweepFrame(bool userBlock = true, bool systemActivates = false) {
    // The user's block file as the first start writes it: one empty user block (or, when the
    // trader has deleted it, none).
    testsupport::WriteBytes(install_.user() / "blocks.ini",
                            userBlock ? "[FileInfo]\r\nVersion=1\r\n\r\n[我的板块]\r\n" : "[FileInfo]\r\nVersion=1\r\n");
    StartFrame();
    ASSERT_FALSE(HasFatalFailure());
    UseSweepDoubles();
    frame_->Show();
    if (systemActivates) {
      ASSERT_TRUE(zuvo::platform::SimulateSystemActivation(frame_->Handle()));
    }
    frame_->SetBounds(0, 0, 1280, 1000);
    Settle();
    GetWindowRect(frame_->Handle(), &frameBounds_);
  }

  // Our runner and boxes in place of the fixture's.
  void UseSweepDoubles() {
    previousRunner_ = zuvo::platform::SetModalRunner(runner);
    previousBoxes_ = zuvo::platform::SetMessageBoxService(boxes);
    installedBoxes_ = true;
  }

  // The trader leaves the program as a trader does: 系统 > 退出系统 through the menu bar, 是 to
  // leaving (否 to saving the default page); the closed main window is then freed with what a
  // process leaves behind.
  void ExitThroughTheMenu() {
    const int system = frame_->MainMenu1->Items()->IndexOf(frame_->N1);
    boxes->answering = [](const zuvo::platform::MessageBoxRequest& request) {
      return request.buttons == MB_YESNO ? IDYES : IDNO;
    };
    const bool opened = OpenBarMenu(system, {frame_->MenuItem109->Caption()});
    Settle();
    boxes->answering = nullptr;
    ASSERT_TRUE(opened && menus->chosen) << "系统 > 退出系统";
    ASSERT_FALSE(IsWindowVisible(frame_->Handle())) << "the main window closed";
    window_.reset();
    TComponent::Free(frame_);
    frame_ = nullptr;
    delete RealDataClnt;
    RealDataClnt = nullptr;
    main_.Pump();
  }
  // The program started again on the same install, as a new process: the user's settings read
  // as the start reads them, the main window started on the stored markets (its login answered
  // by the fixture) and shown.
  void StartAgain() {
    zuvo::net::ResetPushState();
    zuvo::platform::profile::ClearCache();
    LoadUserSettings();
    zuvo::views::ResetTableDefsForTest();   // read once per process, by the first quote list
    zuvo::platform::SetModalRunner(previousRunner_);
    zuvo::platform::SetMessageBoxService(previousBoxes_);
    OpenFrameOnStoredMarkets();
    zuvo::platform::SetModalRunner(runner);
    zuvo::platform::SetMessageBoxService(boxes);
    ASSERT_FALSE(HasFatalFailure());
    frame_->Show();
    Quiet();
  }

  // A modal dialog holds the main window until it is answered: a click on the menu bar and on a
  // cell other than the active one does nothing (no menu, no other cell made active) and the
  // dialog stays the active window.
  void ExpectMainWindowHeld(TForm& form) {
    TMultiViewMain* page = frame_->PageWindow();
    EMenuBar* bar = frame_->MenuBar;
    if (page == nullptr || bar == nullptr || !form.HandleAllocated() || !IsWindowVisible(form.Handle())) return;
    const std::string what = std::string("behind the dialog ") + form.ClassName() + " \"" + form.Caption() + "\"";
    TMultiViewChild* active = page->activeCell;
    const int menusShown = menus->shown;
    const HWND dialog = GetActiveWindow();
    auto click = [](HWND window, POINT at) {
      SimulateMouse(window, WM_LBUTTONDOWN, at.x, at.y, MK_LBUTTON);
      SimulateMouse(window, WM_LBUTTONUP, at.x, at.y, 0);
    };
    if (bar->ItemRects().GetSize() > 0) {
      const RECT item = bar->ItemRects()[0];
      click(bar->handle, POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2});
    }
    // The middle of another cell, where the dialog does not cover it.
    for (int i = 0; i < page->cells.GetSize(); ++i) {
      TMultiViewChild* cell = page->cells[i];
      if (cell == active || !cell->HandleAllocated() || !IsWindowVisible(cell->Handle())) continue;
      POINT screen{cell->ClientWidth() / 2, cell->ClientHeight() / 2};
      ClientToScreen(cell->Handle(), &screen);
      const HWND under = WindowFromPoint(screen);
      if (under == nullptr || GetAncestor(under, GA_ROOT) != frame_->Handle()) continue;
      ScreenToClient(under, &screen);
      click(under, screen);
      break;
    }
    // The clicks themselves, handled as the run would handle them.
    MSG msg{};
    while (PeekMessageA(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    EXPECT_EQ(menus->shown, menusShown) << "the menu bar opened a menu " << what;
    EXPECT_EQ(page->activeCell, active) << "a click made another cell active " << what;
    EXPECT_EQ(GetActiveWindow(), dialog) << "the main window was activated " << what;
  }

  // A page of one cell of each view kind: the quote list and the K-line side by side on top (the
  // K-line wide enough for its side panel), the others side by side below.
  bool OpenPageOfEveryKind() {
    VIEW_ATTR_12 attr{};
    DefaultViewAttr(VIEW_REPORT, &attr);
    TMultiViewChild* list = NewPageWithView(attr);
    if (list == nullptr) return Failed("no quote list");
    TMultiViewMain* page = frame_->PageWindow();
    DefaultViewAttr(VIEW_TREND, &attr);
    attr.instrument = Instrument(0, "600200");
    TMultiViewChild* last = page->SplitCell(list->node, &attr, 0.5f, SPLIT_HORZ);
    if (last == nullptr) return Failed("no trend");
    DefaultViewAttr(VIEW_KLINE, &attr);
    attr.instrument = Instrument(0, "600100");
    if (page->SplitCell(list->node, &attr, 0.5f, NODE_RIGHT) == nullptr) return Failed("no K-line");
    const ViewKind below[] = {VIEW_NEWS, VIEW_F10, VIEW_INTESORT, VIEW_NOTE};
    for (std::size_t i = 0; i < std::size(below); ++i) {
      DefaultViewAttr(below[i], &attr);
      if (below[i] == VIEW_F10) attr.instrument = Instrument(0, "600200");
      const float left = static_cast<float>(std::size(below) - i);
      TMultiViewChild* next = page->SplitCell(last->node, &attr, left / (left + 1.0f), NODE_RIGHT);
      if (next == nullptr) return Failed("a cell was not made");
      last = next;
    }
    page->SetBounds(0, 0, 1280, 900);
    page->LayoutPage();
    if (!Pump([&] {
          for (int i = 0; i < page->cells.GetSize(); ++i) {
            if (!page->cells[i]->initialised) return false;
          }
          auto* kline = CellOf<TTechFormView>(VIEW_KLINE);
          return kline != nullptr && kline->barCount > 0 && kline->loadPercent == 100;
        }))
      return Failed("the page's views were not ready in time");
    Activate(VIEW_KLINE);
    Quiet();
    pageState_ = PageState();
    KeepPageCells();
    return true;
  }

  static bool Failed(const std::string& what) {
    ADD_FAILURE() << what;
    return false;
  }

  template <typename View>
  View* CellOf(ViewKind kind) {
    TMultiViewMain* page = frame_->PageWindow();
    if (page == nullptr) return nullptr;
    for (int i = 0; i < page->cells.GetSize(); ++i) {
      if (page->cells[i]->attr.kind == kind) return dynamic_cast<View*>(page->cells[i]);
    }
    return nullptr;
  }
  TMultiViewChild* Cell(ViewKind kind) { return CellOf<TMultiViewChild>(kind); }

  // The cell of the kind clicked, as the trader makes it the active one.
  void Activate(ViewKind kind) {
    TMultiViewChild* cell = Cell(kind);
    ASSERT_NE(cell, nullptr) << "the page has a view of kind " << kind;
    ClickAt(cell, cell->ClientWidth() / 3, cell->ClientHeight() / 2);
  }

  // Handles what is queued until the queue rests; while a command's own click runs, only the
  // input itself, so that what the command shows at once is looked at before anything else.
  void Settle() {
    if (holdQueue_) {
      MSG msg{};
      while (PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE) ||
             PeekMessageA(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
      return;
    }
    for (int round = 0; round < 200; ++round) {
      main_.Pump();
      if (zuvo::platform::QueuedMessageCount() == 0) return;
    }
  }
  // Nothing in flight, nothing queued: what was asked has come and been shown.
  void Quiet() {
    for (int round = 0; round < 2; ++round) {
      AwaitIdle();
      Settle();
    }
  }
  RECT FrameRect() {
    RECT area{};
    GetWindowRect(frame_->Handle(), &area);
    return area;
  }

  // A click at a point of a control, delivered to the deepest window under it.
  void ClickAt(TWinControl* control, int x, int y, bool right = false) {
    POINT screen{x, y};
    ClientToScreen(control->Handle(), &screen);
    if (clickThrough_ && WindowFromPoint(screen) != nullptr &&
        GetAncestor(WindowFromPoint(screen), GA_ROOT) != GetAncestor(control->Handle(), GA_ROOT)) {
      // Another window lies over the point: the control's own deepest shown window there.
      HWND target = control->Handle();
      for (HWND child = GetWindow(target, GW_CHILD); child != nullptr;) {
        RECT place{};
        GetWindowRect(child, &place);
        if (IsWindowVisible(child) && screen.x >= place.left && screen.x < place.right && screen.y >= place.top &&
            screen.y < place.bottom) {
          target = child;
          child = GetWindow(child, GW_CHILD);
        } else {
          child = GetWindow(child, GW_HWNDNEXT);
        }
      }
      ClickWindow(target, screen, right);
      return;
    }
    ClickScreen(screen, right);
  }
  void ClickScreen(POINT screen, bool right = false) {
    HWND target = WindowFromPoint(screen);
    ASSERT_NE(target, nullptr) << "a window under the point";
    ClickWindow(target, screen, right);
  }
  void ClickWindow(HWND target, POINT screen, bool right) {
    POINT client = screen;
    ScreenToClient(target, &client);
    SimulateMouse(target, WM_MOUSEMOVE, client.x, client.y, 0);
    SimulateMouse(target, right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, client.x, client.y, right ? MK_RBUTTON : MK_LBUTTON);
    SimulateMouse(target, right ? WM_RBUTTONUP : WM_LBUTTONUP, client.x, client.y, 0);
    Settle();
  }
  void Press(int key, const char* text = nullptr) {
    SimulateKey(frame_->Handle(), key, true, 0, text);
    SimulateKey(frame_->Handle(), key, false, 0);
    Settle();
  }

  // ---- What changed --------------------------------------------------------------------------

  // The page: the window, whether a cell is zoomed, and its cells' kinds and settings.
  std::string PageState() {
    TMultiViewMain* page = frame_->PageWindow();
    if (page == nullptr) return "no page";
    std::vector<std::string> cells;
    for (int i = 0; i < page->cells.GetSize(); ++i) {
      const VIEW_ATTR_12& attr = page->cells[i]->attr;
      cells.emplace_back(reinterpret_cast<const char*>(&attr), sizeof attr);
    }
    // A cell whose view was changed and changed back comes last in the list.
    std::sort(cells.begin(), cells.end());
    std::ostringstream out;
    out << page << ' ' << (page->zoomedCell != nullptr) << ' ' << cells.size() << ';';
    for (const std::string& cell : cells) out << cell << ';';
    return out.str();
  }
  // Each cell's place in the page tree and its view's settings as the sweep opened the page.
  void KeepPageCells() {
    pageCells_.clear();
    TMultiViewMain* page = frame_->PageWindow();
    for (int i = 0; i < page->cells.GetSize(); ++i) pageCells_.emplace_back(page->cells[i]->node, page->cells[i]->attr);
  }
  // The page as the sweep opened it again: a cell whose view changed gets its view back, or (the
  // page replaced, a cell closed or split, a cell zoomed) the page is made anew.
  void RestorePage() {
    if (PageState() == pageState_) return;
    TMultiViewMain* page = frame_->PageWindow();
    bool sameCells = page != nullptr && page->zoomedCell == nullptr && page->cells.GetSize() == static_cast<int>(pageCells_.size());
    std::set<PageNode*> nodes;
    for (int i = 0; sameCells && i < page->cells.GetSize(); ++i) nodes.insert(page->cells[i]->node);
    for (const auto& [node, attr] : pageCells_) sameCells = sameCells && nodes.count(node) == 1;
    if (sameCells) {
      for (const auto& [node, attr] : pageCells_) {
        if (std::memcmp(&node->cell->attr, &attr, sizeof attr) != 0) page->ChangeCellView(node, &attr, 0);
      }
      if (Pump([&] {
            for (int i = 0; i < page->cells.GetSize(); ++i) {
              if (!page->cells[i]->initialised) return false;
            }
            return true;
          }) &&
          PageState() == pageState_) {
        Quiet();
        return;
      }
    }
    ASSERT_TRUE(OpenPageOfEveryKind());
  }

  struct Look {
    std::size_t modalRuns = 0;
    std::size_t boxes = 0;
    std::size_t dialogs = 0;
    std::size_t printed = 0;
    std::uint64_t requests = 0;   // frames the quote server received on request connections
    std::set<HWND> windows;
    std::string page;
    std::string files;
    std::string menus;
    std::string clipboard;
    std::uint64_t screen = 0;
    RECT frame{};
  };
  // The look now; given an earlier look, the screen (the costly part) is read only when nothing
  // else differs from it, since a difference elsewhere already says something was seen.
  Look LookNow(const Look* earlier = nullptr, bool screen = true) {
    Look look;
    look.modalRuns = runner->ran.size();
    look.boxes = boxes->Shown().size();
    look.dialogs = dialogs->Count();
    look.printed = printer_.Documents().size();
    look.requests = ServerRequests();
    look.windows = ShownWindows();
    look.page = PageState();
    look.files = FolderContents(install_.cfg()) + FolderContents(install_.user());
    MenuStates(frame_->MainMenu1 != nullptr ? frame_->MainMenu1->Items() : nullptr, look.menus);
    if (frame_->PopupMenu1 != nullptr) MenuStates(frame_->PopupMenu1->Items(), look.menus);
    const std::u16string copied = clipboard_->Text().value_or(u"");
    look.clipboard = std::string(reinterpret_cast<const char*>(copied.data()), copied.size() * sizeof(char16_t));
    look.frame = FrameRect();
    if (earlier != nullptr) {
      look.screen = earlier->screen;
      if (!screen || !Difference(*earlier, look, runner->ran, boxes->Shown()).empty()) return look;
    }
    look.screen = LookOfWindow(frame_->Handle());
    return look;
  }
  // The frames the quote server has received on request connections so far (closed ones not
  // counted: a command that reconnects shows that otherwise).
  std::uint64_t ServerRequests() {
    std::uint64_t frames = 0;
    for (const auto& connection : server_->Connections()) {
      if (connection.role != zuvo::quoteserver::PortRole::kRequest) continue;
      for (std::uint64_t count : connection.received) frames += count;
    }
    return frames;
  }
  // What the trader saw change between two looks; empty for nothing.
  static std::string Difference(const Look& before, const Look& after, const std::vector<std::string>& ran,
                                const std::vector<zuvo::platform::MessageBoxRequest>& shown) {
    std::string seen;
    if (after.modalRuns > before.modalRuns) {
      seen += "a dialog (";
      for (std::size_t i = before.modalRuns; i < after.modalRuns && i < ran.size(); ++i) seen += ran[i] + " ";
      seen += ") ";
    }
    if (after.boxes > before.boxes) {
      seen += "a box (";
      for (std::size_t i = before.boxes; i < after.boxes && i < shown.size(); ++i) seen += shown[i].text + " ";
      seen += ") ";
    }
    if (after.dialogs > before.dialogs) seen += "a common dialog ";
    if (after.printed > before.printed) seen += "a print ";
    // Data asked of the server anew: a reload that brings the same picture still did its work.
    if (after.requests > before.requests) seen += "a request to the quote server ";
    if (after.windows != before.windows) seen += "a window shown or hidden ";
    if (after.page != before.page) seen += "the page ";
    if (after.files != before.files) seen += "a setting ";
    if (after.menus != before.menus) seen += "a menu check ";
    if (after.clipboard != before.clipboard) seen += "the clipboard ";
    if (after.screen != before.screen || std::memcmp(&after.frame, &before.frame, sizeof after.frame) != 0)
      seen += "the screen ";
    return seen;
  }

  // Runs one command (`click`) after `prepare` and says what the trader saw of it (empty:
  // nothing). Time passes first, as between two clicks of a trader. Afterwards the windows it
  // opened are closed and the page is made again when it changed.
  std::string Try(const std::function<void()>& prepare, const std::function<void()>& click) {
    clock_.FastForward(kBetweenClicksMs);
    if (prepare) prepare();
    Quiet();
    const Look before = LookNow();
    holdQueue_ = true;
    click();
    holdQueue_ = false;
    // What the command shows at once (a chart that reloads shows that it loads), then what it
    // shows when the queue has been handled.
    std::string seen = Difference(before, LookNow(&before), runner->ran, boxes->Shown());
    // What the command asked of the server has come and been shown.
    Quiet();
    // The desktop's programs end (in failure).
    openers_.EndAll();
    Settle();
    // Once something was seen, the screen is not read again: only the menus' checks are used.
    Look after = LookNow(&before, seen.empty());
    if (seen.empty()) seen = Difference(before, after, runner->ran, boxes->Shown());
    // The kind of view the command left active (one that switches the active cell to a kind
    // does nothing, rightly, with that kind active already).
    TMultiViewChild* activeAfter = frame_->PageWindow() != nullptr ? frame_->PageWindow()->activeCell : nullptr;
    lastActiveKind_ = activeAfter != nullptr ? activeAfter->attr.kind : 0;
    if (seen.empty()) {
      // What the command timed for later comes due; timers repaint on their own meanwhile, so
      // only what opens counts now.
      clock_.FastForward(kLaterMs);
      openers_.EndAll();
      Settle();
      after = LookNow(&before, false);
      after.screen = before.screen;
      after.frame = before.frame;
      after.files = before.files;
      after.requests = before.requests;
      seen = Difference(before, after, runner->ran, boxes->Shown());
    }
    lastMenus_ = after.menus != before.menus;
    Restore(before);
    return seen;
  }

  void Restore(const Look& before) {
    for (HWND window : ShownWindows()) {
      if (before.windows.count(window) == 0 && window != frame_->Handle()) SendMessageA(window, WM_CLOSE, 0, 0);
    }
    Settle();
    // The main window where the sweep put it (a full screen switched back leaves it elsewhere).
    if (frame_->FullScreen) frame_->MenuItem95Click(nullptr);
    RECT place{};
    GetWindowRect(frame_->Handle(), &place);
    if (place.left != frameBounds_.left || place.top != frameBounds_.top || place.right != frameBounds_.right ||
        place.bottom != frameBounds_.bottom) {
      frame_->SetWindowState(wsNormal);
      frame_->SetBounds(frameBounds_.left, frameBounds_.top, frameBounds_.right - frameBounds_.left,
                        frameBounds_.bottom - frameBounds_.top);
      Settle();
    }
    RestorePage();
  }

  // The command's verdict: something seen, or an item that names the state there is already (a
  // checked item that stays checked, a cycle button down): clicking it again changes nothing,
  // rightly.
  void ExpectSeen(const std::string& what, const std::string& seen, bool current) {
    if (current) return;
    EXPECT_FALSE(seen.empty()) << what << ": the trader sees nothing happen";
  }

  // ---- The menus --------------------------------------------------------------------------------

  // Opens the main menu's top-level item `index` (of the main menu's items) through the bar, as a
  // click on it does; the presenter lists it or chooses `path` in it. False when the bar does not
  // show the item.
  bool OpenBarMenu(int index, const std::vector<std::string>& path) {
    EMenuBar* bar = frame_->MenuBar;
    for (int shown = 0; shown < bar->ItemRects().GetSize(); ++shown) {
      const RECT item = bar->ItemRects()[shown];
      const int x = (item.left + item.right) / 2;
      const int y = (item.top + item.bottom) / 2;
      if (bar->HitMenuIndex(x, y) != index) continue;
      menus->Choose(path);
      SimulateMouse(bar->handle, WM_MOUSEMOVE, x, y, 0);
      SimulateMouse(bar->handle, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
      SimulateMouse(bar->handle, WM_LBUTTONUP, x, y, 0);
      Settle();
      return true;
    }
    return false;
  }

  // Right-clicks the middle of a view of the kind, the presenter listing the menu or choosing
  // `path` in it.
  void RightClickView(ViewKind kind, const std::vector<std::string>& path) {
    TMultiViewChild* cell = Cell(kind);
    ASSERT_NE(cell, nullptr);
    menus->Choose(path);
    ClickAt(cell, cell->ClientWidth() / 2, cell->ClientHeight() / 2, true);
  }

  // What one command did with each kind of view active: what was seen and whether the item
  // named the state already there (checked), and the kinds of view it left active.
  struct KindOutcomes {
    struct One {
      ViewKind active = 0;
      std::string seen;
      bool current = false;
    };
    std::vector<One> runs;
    std::set<ViewKind> leftActive;
  };
  // The verdicts: each run must show something, unless its item named the state there was, or
  // it ran with the kind of view active that the command makes active from other views.
  void ExpectSeenWithEveryKind(const std::map<std::string, KindOutcomes>& outcomes) {
    for (const auto& [what, outcome] : outcomes) {
      for (const KindOutcomes::One& run : outcome.runs) {
        const std::string named = what + " (view " + std::to_string(run.active) + " active)";
        const bool current = run.current || (run.seen.empty() && outcome.leftActive.count(run.active) != 0);
        ExpectSeen(named, run.seen, current);
      }
    }
  }

  // Every item of a menu that `open` shows (listing it first), clicked in turn: each must show
  // something. `prepare` runs before each click. With `outcomes`, the runs are recorded there
  // under the item's name (with `active` the kind of view active) for a verdict over every kind.
  void SweepMenu(const std::string& name, const std::function<void(const std::vector<std::string>&)>& open,
                 const std::function<void()>& prepare, ViewKind active = 0,
                 std::map<std::string, KindOutcomes>* outcomes = nullptr) {
    if (prepare) prepare();
    const int shownBefore = menus->shown;
    open({});
    if (menus->shown == shownBefore) {
      ADD_FAILURE() << name << ": the click shows no menu";
      return;
    }
    const std::vector<MenuLeaf> leaves = menus->leaves;
    EXPECT_FALSE(leaves.empty()) << name << ": the menu shows no item to click";
    for (const MenuLeaf& leaf : leaves) {
      const std::string what = name + " > " + leaf.Text();
      SCOPED_TRACE(what);
      if (!leaf.enabled) continue;
      std::string seen = Try(prepare, [&] {
        open(leaf.path);
        EXPECT_TRUE(menus->chosen) << "the item was found again";
      });
      if (HasFatalFailure()) return;
      const ViewKind leftActive = lastActiveKind_;
      // Its own check mark, seen when the menu opens next: looked at for an item that did nothing
      // else to see, and for a switch that is on (to be switched back).
      bool toggled = false;
      if (seen.empty() || leaf.checked || lastMenus_) {
        if (prepare) prepare();
        open({});
        for (const MenuLeaf& now : menus->leaves) toggled = toggled || (now.path == leaf.path && now.checked != leaf.checked);
      }
      if (seen.empty() && toggled) seen = "its check mark";
      if (seen.empty() && ShowsBlockAlready(leaf)) seen = "the active list shows that block already";
      if (outcomes != nullptr) {
        KindOutcomes& outcome = (*outcomes)[what];
        outcome.runs.push_back({active, seen, leaf.checked});
        if (!seen.empty()) outcome.leftActive.insert(leftActive);
      } else {
        ExpectSeen(what, seen, leaf.checked);
      }
      // A switch is switched back, so that the next items meet the state the sweep began with.
      if (toggled && !leaf.radio) {
        Try(prepare, [&] { open(leaf.path); });
        if (HasFatalFailure()) return;
      }
    }
  }

  // The item under `item` at the end of a path of captions; null when there is none.
  static TMenuItem* ItemOfPath(TMenuItem* item, const std::vector<std::string>& path) {
    for (const std::string& caption : path) {
      TMenuItem* next = nullptr;
      for (int i = 0; item != nullptr && i < item->Count() && next == nullptr; ++i) {
        if (item->Items(i)->Caption() == caption) next = item->Items(i);
      }
      item = next;
    }
    return item;
  }
  // An item of the block menu whose block the active quote list shows already: it does its
  // work (the list shows the block), and the screen rightly stays the same.
  bool ShowsBlockAlready(const MenuLeaf& leaf) {
    TMenuItem* item = frame_->BlockMenu1 != nullptr ? ItemOfPath(frame_->BlockMenu1, leaf.path) : nullptr;
    TMultiViewChild* active = frame_->PageWindow() != nullptr ? frame_->PageWindow()->activeCell : nullptr;
    return item != nullptr && active != nullptr && active->attr.kind == VIEW_REPORT &&
           active->attr.currentBlock == static_cast<std::uint32_t>(item->Tag());
  }

  // The K-line cell made the active one, as the main menu's commands act on it.
  void ActivateKLine() { ActivateKind(VIEW_KLINE); }
  // The cell of the kind made the active one, clicked as the trader does when it is not.
  void ActivateKind(ViewKind kind) {
    TMultiViewChild* cell = Cell(kind);
    if (cell != nullptr && frame_->PageWindow()->activeCell != cell) Activate(kind);
  }
  static constexpr ViewKind kEveryViewKind[] = {VIEW_KLINE, VIEW_TREND, VIEW_REPORT, VIEW_F10,
                                                VIEW_NEWS, VIEW_INTESORT, VIEW_NOTE};

  static constexpr DWORD kBetweenClicksMs = 500;
  static constexpr DWORD kLaterMs = 600;
  std::shared_ptr<CarefulBoxes> boxes = std::make_shared<CarefulBoxes>();
  std::shared_ptr<CancellingRunner> runner = std::make_shared<CancellingRunner>();
  zuvo::platform::ScopedDouble<SweepingMenus, zuvo::platform::MenuPresenter, &zuvo::platform::SetMenuPresenter> menus;
  zuvo::platform::ScopedDouble<CancellingDialogs, zuvo::platform::DialogService, &zuvo::platform::SetDialogService> dialogs;
  zuvo::platform::ScopedInMemoryClipboard clipboard_;
  zuvo::platform::ScopedRecordedPrinter printer_;
  FailingOpeners openers_;

  bool lastMenus_ = false;   // the last command changed a check of the main window's menus
  bool clickThrough_ = false;   // ClickAt reaches the control meant, whatever lies over it
  ViewKind lastActiveKind_ = 0;   // the kind of the active view the last command left
  RECT frameBounds_{};       // the main window's place on the screen
  std::string pageState_;   // the page as the sweep opened it
  std::vector<std::pair<PageNode*, VIEW_ATTR_12>> pageCells_;

 private:
  std::vector<std::pair<ViewKind, ViewMaker>> previousViews_;
  AlarmMakers previousAlarmMakers_;
  std::shared_ptr<ModalRunner> previousRunner_;
  std::shared_ptr<zuvo::platform::MessageBoxService> previousBoxes_;
  bool installedBoxes_ = false;
  std::shared_ptr<zuvo::platform::ShellService> previousShell_;
  bool holdQueue_ = false;
};

// ---- The main window's menus, through its menu bar -------------------------------------------------

class MainMenuSweep : public CommandSweep {
 protected:
  // The main menu's top-level items at these places, each command run with every kind of view
  // of the page the active one in turn, as a trader may click it with any cell active.
  void SweepTopLevel(std::initializer_list<int> places) {
    StartSweep();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(frame_->MenuBar, nullptr);
    TMenuItem* root = frame_->MainMenu1->Items();
    for (int place : places) {
      ASSERT_LT(place, root->Count());
      TMenuItem* top = root->Items(place);
      std::map<std::string, KindOutcomes> outcomes;
      for (const ViewKind active : kEveryViewKind) {
        SCOPED_TRACE("view " + std::to_string(active) + " active");
        // A menu the bar does not show (with this view active) cannot be clicked.
        ActivateKind(active);
        if (!top->Visible()) continue;
        SweepMenu(top->Caption(), [&](const std::vector<std::string>& path) { ASSERT_TRUE(OpenBarMenu(place, path)); },
                  [&] { ActivateKind(active); }, active, &outcomes);
        if (HasFatalFailure()) return;
      }
      ExpectSeenWithEveryKind(outcomes);
    }
  }
};

// 系统, 页面, 板块.
class SystemPageBlockMenusSweep : public MainMenuSweep {};
TEST_F(SystemPageBlockMenusSweep, EveryItemDoesSomethingTheTraderSees) { SweepTopLevel({0, 1, 2}); }

// 图表, 分析.
class ChartAnalysisMenusSweep : public MainMenuSweep {};
TEST_F(ChartAnalysisMenusSweep, EveryItemDoesSomethingTheTraderSees) { SweepTopLevel({3, 4}); }

// 新闻, 网站, 交易, 工具, 帮助.
class NewsToHelpMenusSweep : public MainMenuSweep {};
TEST_F(NewsToHelpMenusSweep, EveryItemDoesSomethingTheTraderSees) { SweepTopLevel({5, 6, 7, 8, 9}); }

// ---- The status bar's menu and the tool bar ----------------------------------------------------------

TEST_F(CommandSweep, EveryItemOfTheStatusBarMenuDoesSomethingTheTraderSees) {
  StartSweep();
  ASSERT_FALSE(HasFatalFailure());
  SweepMenu("status bar", [&](const std::vector<std::string>& path) {
    menus->Choose(path);
    ClickAt(frame_->StatusPanel1, 20, frame_->StatusPanel1->ClientHeight() / 2, true);
  }, [&] { ActivateKLine(); });
}

TEST_F(CommandSweep, EveryToolButtonDoesSomethingTheTraderSees) {
  StartSweep();
  ASSERT_FALSE(HasFatalFailure());
  TToolBar* bar = frame_->ToolBar1;
  for (int i = 0; i < bar->ButtonCount(); ++i) {
    TToolButton* button = bar->Buttons(i);
    if (!button->Visible() || !button->Enabled() || button->Style() == tbsSeparator || button->Style() == tbsDivider)
      continue;
    // Where the button is with the kind of view active: a chart shows its cycle buttons on the
    // bar, which moves the buttons after them.
    auto x = [&] { return button->Left() + button->Width() / 2; };
    auto y = [&] { return button->Top() + button->Height() / 2; };
    // With every kind of view the active one in turn.
    std::map<std::string, KindOutcomes> outcomes;
    const std::string what = "tool button " + button->Hint();
    for (const ViewKind active : kEveryViewKind) {
      SCOPED_TRACE(what + " (view " + std::to_string(active) + " active)");
      ActivateKind(active);
      if (!button->Visible() || !button->Enabled()) continue;
      // A cycle button already down names the active chart's cycle.
      const bool current = button->Grouped() && button->Down();
      const std::string seen = Try(
          [&] {
            ActivateKind(active);
            // The pointer on the button first: its highlight is no doing of the command.
            SimulateMouse(bar->Handle(), WM_MOUSEMOVE, x(), y(), 0);
            Settle();
          },
          [&] { ClickAt(bar, x(), y()); });
      if (HasFatalFailure()) return;
      KindOutcomes& outcome = outcomes[what];
      outcome.runs.push_back({active, seen, current});
      if (!seen.empty()) outcome.leftActive.insert(lastActiveKind_);
    }
    ExpectSeenWithEveryKind(outcomes);
  }
}

// ---- Every view's right-click menu -----------------------------------------------------------------

class ViewMenuSweep : public CommandSweep {
 protected:
  void SweepKinds(std::initializer_list<ViewKind> kinds) {
    StartSweep();
    ASSERT_FALSE(HasFatalFailure());
    for (const ViewKind kind : kinds) {
      SweepMenu("view " + std::to_string(kind), [&](const std::vector<std::string>& path) { RightClickView(kind, path); },
                [&] {
                  // The right click's own doings (the row under it chosen, the cell made active)
                  // happen before the look: only the item's are the item's.
                  RightClickView(kind, {});
                });
      if (HasFatalFailure()) return;
    }
  }
};

class ChartViewMenusSweep : public ViewMenuSweep {};
TEST_F(ChartViewMenusSweep, EveryItemOfTheRightClickMenuDoesSomethingTheTraderSees) { SweepKinds({VIEW_KLINE, VIEW_TREND}); }

class ListViewMenusSweep : public ViewMenuSweep {};
TEST_F(ListViewMenusSweep, EveryItemOfTheRightClickMenuDoesSomethingTheTraderSees) {
  SweepKinds({VIEW_REPORT, VIEW_NEWS, VIEW_F10, VIEW_INTESORT, VIEW_NOTE});
}

// ---- The commands mended, one by one ------------------------------------------------------------------

// 显示风格 offers the schemes the install ships by their names; the menu and the tool button
// switch between them, every view takes the new colours, and the choice is kept at close.
TEST_F(CommandSweep, ColourSchemesAreOfferedByNameAndSwitchedFromTheMenuAndTheButton) {
  StartSweep();
  ASSERT_FALSE(HasFatalFailure());
  const int tools = frame_->MainMenu1->Items()->IndexOf(frame_->MenuItem143);
  const std::string style = frame_->N68->Caption();
  ASSERT_TRUE(OpenBarMenu(tools, {}));
  std::vector<std::string> schemes;
  std::vector<bool> checks;
  for (const MenuLeaf& leaf : menus->leaves) {
    if (leaf.path.size() != 2 || leaf.path[0] != style) continue;
    schemes.push_back(leaf.path[1]);
    checks.push_back(leaf.checked);
  }
  EXPECT_EQ(schemes, (std::vector<std::string>{"经典黑底", "明亮白底", "深蓝底", "黑底绿格"}));
  EXPECT_EQ(checks, (std::vector<bool>{true, false, false, false}));
  // Four schemes a trader can tell apart: each has a background of its own.
  std::set<std::string> backgrounds;
  for (int n = 0; n < 4; ++n) {
    char value[32] = {};
    GetPrivateProfileStringA(("Color" + std::to_string(n)).c_str(), "COLOR01", "", value, sizeof value, "..\\user\\SETTING.INI");
    backgrounds.insert(value);
  }
  EXPECT_EQ(backgrounds.size(), 4u);

  TMultiViewMain* page = frame_->PageWindow();
  auto cellLooks = [&] {
    std::vector<std::uint64_t> looks;
    for (int i = 0; i < page->cells.GetSize(); ++i) looks.push_back(LookOfWindow(page->cells[i]->Handle()));
    return looks;
  };
  auto expectEveryViewRecoloured = [&](const std::vector<std::uint64_t>& before) {
    const std::vector<std::uint64_t> after = cellLooks();
    for (int i = 0; i < page->cells.GetSize(); ++i)
      EXPECT_NE(after[static_cast<std::size_t>(i)], before[static_cast<std::size_t>(i)]) << "view kind " << page->cells[i]->attr.kind;
  };

  Quiet();
  std::vector<std::uint64_t> before = cellLooks();
  ASSERT_TRUE(OpenBarMenu(tools, {style, "明亮白底"}));
  EXPECT_TRUE(menus->chosen);
  Quiet();
  EXPECT_EQ(LastTheme, 1);
  EXPECT_EQ(ColorTable[0], 0xFFFFFFu) << "the white scheme's background";
  EXPECT_TRUE(frame_->N68->Items(1)->Checked());
  expectEveryViewRecoloured(before);

  before = cellLooks();
  TToolButton* button = frame_->ToolButton15;
  ClickAt(frame_->ToolBar1, button->Left() + button->Width() / 2, button->Top() + button->Height() / 2);
  Quiet();
  EXPECT_EQ(LastTheme, 2) << "the button steps to the next scheme";
  EXPECT_EQ(ColorTable[0], static_cast<COLORREF>(GetPrivateProfileIntA("Color2", "COLOR01", -1, "..\\user\\SETTING.INI")));
  EXPECT_TRUE(frame_->N68->Items(2)->Checked());
  expectEveryViewRecoloured(before);

  // The scheme is the user's until changed: the close keeps it for the next start.
  bool canClose = true;
  boxes->Answer(IDNO);   // the page is not saved
  frame_->FormCloseQuery(frame_, canClose);
  ASSERT_TRUE(canClose);
  TCloseAction action = caHide;
  frame_->FormClose(frame_, action);
  zuvo::platform::profile::ClearCache();
  EXPECT_EQ(GetPrivateProfileIntA("Parameter", "LastTheme", -1, "..\\user\\SETTING.INI"), 2);
}

// The colour scheme is one: the scheme shown, the item 显示风格 checks and the scheme the exit
// keeps. 明亮白底 stays over two restarts, and 经典黑底 chosen after them switches back and is
// the scheme of the next start.
TEST_F(CommandSweep, TheSchemeShownCheckedAndKeptAtExitIsOneOverRestarts) {
  StartSweepFrame();
  ASSERT_FALSE(HasFatalFailure());
  const char* user = "..\\user\\SETTING.INI";
  auto tools = [&] { return frame_->MainMenu1->Items()->IndexOf(frame_->MenuItem143); };
  auto background = [&](int scheme) {
    return static_cast<COLORREF>(GetPrivateProfileIntA(("Color" + std::to_string(scheme)).c_str(), "COLOR01", -1, user));
  };
  ASSERT_NE(background(0), background(1)) << "the two schemes look different";
  // The scheme the trader sees: the background the views paint with and the one item checked.
  auto expectScheme = [&](int scheme, const std::string& when) {
    const std::string style = frame_->N68->Caption();
    ASSERT_TRUE(OpenBarMenu(tools(), {}));
    std::vector<std::string> names;
    std::vector<std::string> checked;
    for (const MenuLeaf& leaf : menus->leaves) {
      if (leaf.path.size() != 2 || leaf.path[0] != style) continue;
      names.push_back(leaf.path[1]);
      if (leaf.checked) checked.push_back(leaf.path[1]);
    }
    ASSERT_GT(names.size(), static_cast<std::size_t>(scheme));
    EXPECT_EQ(checked, std::vector<std::string>{names[static_cast<std::size_t>(scheme)]}) << when << ": the item checked";
    EXPECT_EQ(ColorTable[0], background(scheme)) << when << ": the scheme shown";
  };
  auto choose = [&](const char* scheme) {
    ASSERT_TRUE(OpenBarMenu(tools(), {frame_->N68->Caption(), scheme}));
    ASSERT_TRUE(menus->chosen) << scheme;
    Quiet();
  };
  auto restart = [&](int keptScheme, const std::string& when) {
    ExitThroughTheMenu();
    ASSERT_FALSE(HasFatalFailure());
    zuvo::platform::profile::ClearCache();
    EXPECT_EQ(GetPrivateProfileIntA("Parameter", "LastTheme", -1, user), keptScheme) << when << ": the scheme kept";
    StartAgain();
    ASSERT_FALSE(HasFatalFailure());
  };

  expectScheme(0, "at the first start");
  choose("明亮白底");
  expectScheme(1, "明亮白底 chosen");
  restart(1, "the first exit");
  expectScheme(1, "after one restart");
  restart(1, "the second exit");
  expectScheme(1, "after two restarts");
  choose("经典黑底");
  expectScheme(0, "经典黑底 chosen after two restarts");
  restart(0, "the third exit");
  expectScheme(0, "the start after 经典黑底");
}

// Every setting the main window writes at exit is the one its start took: a start and an exit
// with nothing changed leave the user's SETTING.INI as it was, key by key, whether it is the file
// the install ships or one where the trader changed every key the exit writes. The keys the exit
// writes are found by the exit itself: those it puts into a file emptied just before it.
TEST_F(CommandSweep, AStartAndAnExitWithNothingChangedLeaveTheUsersSettingsAsTheyWere) {
  const char* user = "..\\user\\SETTING.INI";
  const fs::path file = install_.user() / "SETTING.INI";
  using Keys = std::map<std::pair<std::string, std::string>, std::string>;   // [section] key: value
  auto upper = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  };
  auto read = [&] {
    zuvo::platform::profile::ClearCache();
    Keys keys;
    for (const std::string& section : zuvo::platform::profile::SectionNames(user)) {
      for (const std::string& line : zuvo::platform::profile::SectionLines(section.c_str(), user)) {
        const std::size_t equals = line.find('=');
        keys.emplace(std::make_pair(upper(section), upper(line.substr(0, equals))),
                     equals == std::string::npos ? std::string() : line.substr(equals + 1));
      }
    }
    return keys;
  };
  auto name = [](const Keys::key_type& key) { return "[" + key.first + "] " + key.second; };
  // What a start and an exit changed: every key kept with its value, none added or dropped.
  auto expectAsItWas = [&](const Keys& before, const std::string& what) {
    const Keys after = read();
    for (const auto& [key, value] : before) {
      const auto now = after.find(key);
      EXPECT_TRUE(now != after.end() && now->second == value)
          << what << ": " << name(key) << " was \"" << value << "\", after the exit \""
          << (now == after.end() ? "(gone)" : now->second) << "\"";
    }
    for (const auto& [key, value] : after) {
      EXPECT_TRUE(before.count(key) != 0) << what << ": " << name(key) << "=" << value << " added";
    }
  };
  auto bytes = [&] {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };

  // The first start on the settings the install ships; the file emptied before its exit keeps
  // what the exit writes.
  const std::string installedBytes = bytes();
  StartSweepFrame();
  ASSERT_FALSE(HasFatalFailure());
  const std::string marketBlock = Table(0)->record.name;
  testsupport::WriteBytes(file, "");
  ExitThroughTheMenu();
  ASSERT_FALSE(HasFatalFailure());
  const Keys written = read();
  ASSERT_FALSE(written.empty());
  testsupport::WriteBytes(file, installedBytes);
  const Keys installed = read();

  // From the installed file: what it holds stays, and what the exit adds the next start takes
  // back as it was.
  StartAgain();
  ASSERT_FALSE(HasFatalFailure());
  ExitThroughTheMenu();
  ASSERT_FALSE(HasFatalFailure());
  const Keys settled = read();
  for (const auto& [key, value] : installed) {
    const auto now = settled.find(key);
    EXPECT_TRUE(now != settled.end() && now->second == value) << "from the installed file: " << name(key);
  }
  StartAgain();
  ASSERT_FALSE(HasFatalFailure());
  ExitThroughTheMenu();
  ASSERT_FALSE(HasFatalFailure());
  expectAsItWas(settled, "the start after the installed file's first exit");

  // From a file where the trader changed every key the exit writes.
  const std::map<std::string, std::string> changed = {
      {"LASTTHEME", "1"},    {"TICKFIRST", "0"},  {"TRENDFIRST", "0"},
      {"DIRECTBYSELL", "1"}, {"QUOTEBOARD", "1"}, {"QUOTECOL", "3"},
      {"QUOTEBLOCK", marketBlock},                {"WNDPOS", "0,40,30,700,500"},
      // The quote lists' column schemes.
      {"COUNT", "4"},        {"FIXEDCOL", "1"},   {"ID", "0,1,3,6"},
      {"COLWIDTH", "7,9,11,12"},
  };
  for (const auto& [key, value] : written) {
    const auto change = changed.find(key.second);
    if (change == changed.end()) {
      ADD_FAILURE() << name(key) << " is written at exit: give the trader's file a value of its own for it";
      continue;
    }
    EXPECT_NE(change->second, value) << name(key) << ": the trader's value differs from the installed one";
    ASSERT_TRUE(WritePrivateProfileStringA(key.first.c_str(), key.second.c_str(), change->second.c_str(), user));
  }
  const Keys traders = read();
  StartAgain();
  ASSERT_FALSE(HasFatalFailure());
  ExitThroughTheMenu();
  ASSERT_FALSE(HasFatalFailure());
  expectAsItWas(traders, "from the trader's file");
}

// 明亮白底 is light in every view: each cell of the page of every kind, the news, notes and F10
// text views among them, lies mostly on a light ground once the scheme is chosen.
TEST_F(CommandSweep, TheLightSchemeIsLightInEveryView) {
  StartSweep();
  ASSERT_FALSE(HasFatalFailure());
  const int tools = frame_->MainMenu1->Items()->IndexOf(frame_->MenuItem143);
  ASSERT_TRUE(OpenBarMenu(tools, {frame_->N68->Caption(), "明亮白底"}));
  Quiet();
  ASSERT_EQ(LastTheme, 1);
  TMultiViewMain* page = frame_->PageWindow();
  ASSERT_GE(page->cells.GetSize(), 7);
  for (int i = 0; i < page->cells.GetSize(); ++i) {
    TMultiViewChild* cell = page->cells[i];
    const COLORREF ground = GroundOfWindow(cell->Handle());
    EXPECT_TRUE(IsLight(ground)) << "view kind " << cell->attr.kind << " lies on " << std::hex << ground;
  }
  // The news cell's type strip: its chosen tab ("所有类型") is light as well, its caption drawn in
  // dark ink.
  auto* news = dynamic_cast<TMsgFormView*>(Cell(VIEW_NEWS));
  ASSERT_NE(news, nullptr);
  TZVPageTab* types = news->SearchPageTab;
  ASSERT_GE(types->ActiveTitle(), 0);
  EXPECT_EQ(types->Titles()->Strings(types->ActiveTitle()), "所有类型");
  types->Repaint();
  const TRect tab = types->TabRect(types->ActiveTitle());
  ASSERT_LT(tab.left, tab.right);
  std::map<COLORREF, int> counts;
  HDC dc = GetDC(types->Handle());
  for (int y = tab.top + 2; y < tab.bottom - 2; ++y)
    for (int x = tab.left + 2; x < tab.right - 2; ++x) ++counts[GetPixel(dc, x, y)];
  ReleaseDC(types->Handle(), dc);
  // The tab's fill is its most common colour; the caption is what is dark.
  COLORREF fill = 0;
  int most = -1;
  int dark = 0;
  for (const auto& [colour, count] : counts) {
    if (count > most) {
      most = count;
      fill = colour;
    }
    if (!IsLight(colour)) dark += count;
  }
  EXPECT_TRUE(IsLight(fill)) << "the chosen type's tab is filled with " << std::hex << fill;
  EXPECT_GT(dark, 0) << "its caption shows";
}

// 数据刷新 and 信息地雷 with the quote list active: the first says it serves the charts, the
// second opens the information items of the list's selected row; with the news active, 信息地雷
// says which views it serves.
TEST_F(CommandSweep, RefreshAndInformationItemsWithTheQuoteListActiveActOrSayWhy) {
  StartSweep();
  ASSERT_FALSE(HasFatalFailure());
  const int tools = frame_->MainMenu1->Items()->IndexOf(frame_->MenuItem143);
  const int news = frame_->MainMenu1->Items()->IndexOf(frame_->News1);
  ASSERT_GE(tools, 0);
  ASSERT_GE(news, 0);
  Activate(VIEW_REPORT);
  auto* list = dynamic_cast<TReport*>(Cell(VIEW_REPORT));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(frame_->PageWindow()->activeCell, Cell(VIEW_REPORT));
  const STKPTR selected = list->attr.instrument;

  std::size_t boxesBefore = boxes->Shown().size();
  ASSERT_TRUE(OpenBarMenu(tools, {frame_->N22->Caption()}));
  EXPECT_TRUE(menus->chosen);
  ASSERT_EQ(boxes->Shown().size(), boxesBefore + 1);
  EXPECT_EQ(boxes->Shown().back().text, "数据刷新只用于走势图和K线图，请先点选一个图表窗口。  ");

  ASSERT_TRUE(OpenBarMenu(news, {frame_->N161->Caption()}));
  EXPECT_TRUE(menus->chosen);
  Settle();
  auto* dialog = dynamic_cast<TInfoLinkDlg*>(InfoLinkDlg);
  ASSERT_NE(dialog, nullptr) << "the information items open";
  EXPECT_TRUE(dialog->Visible());
  EXPECT_EQ(dialog->instrument, selected);
  dialog->Hide();
  Settle();

  Activate(VIEW_NEWS);
  boxesBefore = boxes->Shown().size();
  ASSERT_TRUE(OpenBarMenu(news, {frame_->N161->Caption()}));
  ASSERT_EQ(boxes->Shown().size(), boxesBefore + 1);
  EXPECT_EQ(boxes->Shown().back().text, "信息地雷只用于行情列表和K线图，请先点选其中一个窗口。  ");
}

// The ranking has no text sizes and nothing to print: 放大 and 缩小 say which views zoom, and
// 打印 is greyed while it is the active view (and offered again with the quote list). A trend of
// one live day says it cannot be zoomed in further.
TEST_F(CommandSweep, ZoomAndPrintThatCannotApplySayWhyOrAreGreyed) {
  StartSweep();
  ASSERT_FALSE(HasFatalFailure());
  Activate(VIEW_INTESORT);
  ASSERT_EQ(frame_->PageWindow()->activeCell, Cell(VIEW_INTESORT));
  const std::pair<TToolButton*, const char*> buttons[] = {
      {frame_->ZoomInBtn, "放大只用于行情列表、图表和资讯窗口，请先点选其中一个窗口。  "},
      {frame_->ZoomOutBtn, "缩小只用于行情列表、图表和资讯窗口，请先点选其中一个窗口。  "}};
  for (const auto& [button, text] : buttons) {
    const std::size_t before = boxes->Shown().size();
    ClickAt(frame_->ToolBar1, button->Left() + button->Width() / 2, button->Top() + button->Height() / 2);
    ASSERT_EQ(boxes->Shown().size(), before + 1) << button->Hint();
    EXPECT_EQ(boxes->Shown().back().text, text);
    EXPECT_EQ(boxes->Shown().back().owner, frame_->Handle());
  }
  auto printItem = [&] {
    EXPECT_TRUE(OpenBarMenu(0, {}));
    for (const MenuLeaf& leaf : menus->leaves) {
      if (leaf.path.back() == frame_->MenuItem90->Caption()) return leaf;
    }
    ADD_FAILURE() << "no 打印 on the 系统 menu";
    return MenuLeaf{};
  };
  EXPECT_FALSE(printItem().enabled) << "the ranking has nothing to print";
  Activate(VIEW_REPORT);
  EXPECT_TRUE(printItem().enabled) << "the quote list prints";

  // The trend of one live day: 缩小 adds the day before, 放大 takes it away again, and one more
  // 放大 says that one day is as close as it goes.
  Activate(VIEW_TREND);
  auto click = [&](TToolButton* button) {
    ClickAt(frame_->ToolBar1, button->Left() + button->Width() / 2, button->Top() + button->Height() / 2);
    Quiet();
  };
  std::size_t before = boxes->Shown().size();
  click(frame_->ZoomOutBtn);
  click(frame_->ZoomInBtn);
  EXPECT_EQ(boxes->Shown().size(), before) << "a day was added and taken away";
  click(frame_->ZoomInBtn);
  ASSERT_EQ(boxes->Shown().size(), before + 1);
  EXPECT_EQ(boxes->Shown().back().text, "走势图已是最近一天，不能再放大。  ");
  EXPECT_EQ(boxes->Shown().back().owner, frame_->Handle());
}

// The F10 view: after a click on a section tab, Esc typed at once goes back to the view before.
TEST_F(CommandSweep, EscAfterAClickOnAnF10SectionTabGoesBack) {
  StartSweep();
  ASSERT_FALSE(HasFatalFailure());
  TMultiViewChild* cell = Cell(VIEW_F10);
  ASSERT_NE(cell, nullptr);
  PageNode* node = cell->node;
  // The F10 cell came from a K-line: Esc goes back to it.
  VIEW_ATTR_12 attr{};
  DefaultViewAttr(VIEW_KLINE, &attr);
  attr.instrument = Instrument(0, "600200");
  frame_->PageWindow()->ChangeCellView(node, &attr, 0);
  Quiet();
  DefaultViewAttr(VIEW_F10, &attr);
  attr.instrument = Instrument(0, "600200");
  frame_->PageWindow()->ChangeCellView(node, &attr, 0);
  Quiet();
  auto* f10 = dynamic_cast<TF10View*>(node->cell);
  ASSERT_NE(f10, nullptr);
  // The cell zoomed to the page, wide enough for its section tabs.
  PostMessageA(frame_->PageWindow()->Handle(), MsgCellZoom, 0, reinterpret_cast<LPARAM>(static_cast<TMultiViewChild*>(f10)));
  Quiet();
  // A click on the second section's tab, as the trader clicks it.
  const int columns = zuvo::views::F10TabColumns(f10->ClientWidth());
  ASSERT_GT(columns, 1);
  ClickAt(f10, 95 + 75 + 30, 12);
  Quiet();
  ASSERT_TRUE(GetFocus() == f10->Handle() || IsChild(f10->Handle(), GetFocus())) << "the view has the keyboard";
  ASSERT_NE(GetFocus(), f10->RichEdit1->Handle()) << "the click leaves the keyboard on the view's header";
  SimulateKey(GetFocus(), VK_ESCAPE, true, 0);
  SimulateKey(GetFocus(), VK_ESCAPE, false, 0);
  Settle();
  Quiet();
  ASSERT_NE(node->cell, nullptr);
  EXPECT_EQ(node->cell->attr.kind, VIEW_KLINE) << "Esc went back";
}

// 我的目录 on a desktop whose opener starts and then, seconds later, finds no program for folders
// (xdg-open's "no method available"): the pointer over the main window is the busy arrow while
// the opener looks, then the main window says it could not open the folder, the arrow back.
TEST_F(CommandSweep, MyFolderThatTheDesktopCannotOpenIsReportedInABoxOfTheMainWindow) {
  StartSweep();
  ASSERT_FALSE(HasFatalFailure());
  const int tools = frame_->MainMenu1->Items()->IndexOf(frame_->MenuItem143);
  const std::size_t boxesBefore = boxes->Shown().size();
  auto shownCursor = [] {
    CURSORINFO info{};
    info.cbSize = sizeof info;
    GetCursorInfo(&info);
    return info.hCursor;
  };
  ASSERT_TRUE(OpenBarMenu(tools, {frame_->N300->Caption()}));
  EXPECT_TRUE(menus->chosen);
  const std::vector<std::string> targets = openers_.Targets();
  ASSERT_EQ(targets.size(), 1u) << "the folder went to the desktop's opener";
  EXPECT_EQ(fs::path(targets[0]), fs::canonical(install_.user()));
  EXPECT_EQ(boxes->Shown().size(), boxesBefore) << "nothing to say while the opener runs";
  // The pointer rests on the menu bar, where the arrow shows.
  EMenuBar* bar = frame_->MenuBar;
  ASSERT_GT(bar->ItemRects().GetSize(), 0);
  const RECT item = bar->ItemRects()[0];
  SimulateMouse(bar->handle, WM_MOUSEMOVE, (item.left + item.right) / 2, (item.top + item.bottom) / 2, 0);
  Settle();
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));
  EXPECT_EQ(shownCursor(), LoadCursorA(nullptr, IDC_APPSTARTING)) << "the busy arrow while the opener looks";
  clock_.FastForward(5000);
  EXPECT_EQ(shownCursor(), LoadCursorA(nullptr, IDC_APPSTARTING)) << "seconds later, still looking";

  openers_.EndAll();
  Settle();
  EXPECT_EQ(shownCursor(), LoadCursorA(nullptr, IDC_ARROW)) << "the arrow once the opener gave up";
  const std::vector<zuvo::platform::MessageBoxRequest> shown = boxes->Shown();
  ASSERT_EQ(shown.size(), boxesBefore + 1);
  EXPECT_EQ(shown.back().text, "无法打开用户配置文件所在的目录。  ");
  EXPECT_EQ(shown.back().caption, "错误");
  EXPECT_EQ(shown.back().icon, static_cast<UINT>(MB_ICONERROR));
  EXPECT_EQ(shown.back().owner, frame_->Handle());
  EXPECT_TRUE(shown.back().topMost);
}

// Digits typed after a click into any control of any view open the keyboard wizard, unless the
// control clicked is an edit box the trader types into: read-only texts and lists keep no digits.
TEST_F(CommandSweep, DigitsTypedAfterAClickOpenTheKeyboardWizardUnlessAnEditBoxTakesThem) {
  StartSweep();
  ASSERT_FALSE(HasFatalFailure());
  // The text panes of the news and the notes, shown by opening the first item of their lists.
  auto* news = dynamic_cast<TMsgFormView*>(Cell(VIEW_NEWS));
  auto* notes = dynamic_cast<TZQNoteView*>(Cell(VIEW_NOTE));
  ASSERT_NE(news, nullptr);
  ASSERT_NE(notes, nullptr);
  const std::pair<TListBox*, TRichEdit*> panes[] = {{news->NewsList, news->RichEdit1}, {notes->NoteList, notes->RichEdit1}};
  for (const auto& [list, pane] : panes) {
    SCOPED_TRACE(std::string("the text pane beside ") + list->Name());
    ASSERT_GT(list->Items()->Count(), 0) << "the list shows items";
    // The first row that is an item (not a date line nor "more") opens with Enter.
    ClickAt(list, 30, 8);
    auto shown = [&] { return pane->HandleAllocated() && IsWindowVisible(pane->Handle()); };
    for (int row = 0; row < 5 && !shown(); ++row) {
      if (row > 0) Press(VK_DOWN);
      Press(VK_RETURN);
      Quiet();
    }
    ASSERT_TRUE(shown()) << "the item's text is shown";
    Quiet();
    ClickAt(pane, pane->ClientWidth() / 2, pane->ClientHeight() / 2);
    ASSERT_EQ(GetFocus(), pane->Handle()) << "the click put the keys in the text";
    const std::size_t runs = runner->ran.size();
    Press('6', "6");
    ASSERT_GT(runner->ran.size(), runs);
    EXPECT_EQ(runner->ran[runs], "TSmartKB") << "the digit opens the keyboard wizard";
  }
  ASSERT_TRUE(OpenPageOfEveryKind());

  // Every control of every view.
  for (const ViewKind kind : {VIEW_REPORT, VIEW_KLINE, VIEW_TREND, VIEW_NEWS, VIEW_F10, VIEW_INTESORT, VIEW_NOTE}) {
    for (std::size_t i = 0;; ++i) {
      TMultiViewChild* cell = Cell(kind);
      ASSERT_NE(cell, nullptr);
      std::vector<TWinControl*> controls;
      ShownControls(cell, controls);
      if (i >= controls.size()) break;
      TWinControl* control = controls[i];
      SCOPED_TRACE("view kind " + std::to_string(kind) + ", control " + control->ClassName() + " " + control->Name());
      POINT middle{};
      if (!ShownMiddle(control, middle)) continue;
      ClickAt(control, middle.x, middle.y);
      const bool takesText = FocusTakesText();
      const std::size_t runs = runner->ran.size();
      Press('6', "6");
      const bool wizard = runner->ran.size() > runs && runner->ran[runs] == "TSmartKB";
      if (takesText) {
        EXPECT_FALSE(wizard) << "the edit box keeps the digit";
      } else {
        EXPECT_TRUE(wizard) << "the digit opens the keyboard wizard";
      }
      // A click that changed the page (a tab, a button) leaves it as the sweep began.
      for (HWND window : ShownWindows()) {
        if (window != frame_->Handle()) SendMessageA(window, WM_CLOSE, 0, 0);
      }
      Settle();
      RestorePage();
      if (HasFatalFailure()) return;
    }
  }

}

// ---- Lists of one kind, from whatever view holds the active cell ----------------------------------

// Every command that opens a list of one kind (the wizard's 1-6, and 61-66 sorted by 幅度%) and
// every category item of the 板块 menu, given with each kind of view in the active cell, with a
// quote list elsewhere on the page and with none (the list's cell then holds that view, as after
// a code typed over the list): the list shows exactly the instruments of that category in the
// market's name table, with the block's tab selected, sorted as the command says.
class BlockListSweep : public CommandSweep {
 protected:
  // The instruments of a market's category, by the name the market's table gives it.
  static std::set<std::uint32_t> Members(const testsupport::NamedKind& kind) {
    std::set<std::uint32_t> members;
    for (int m = 0; m < MarketCount; ++m) {
      const TMarketData* table = GetMarketTable(m);
      for (int i = 0; table != nullptr && i < table->count; ++i) {
        const testsupport::NamedKind of = testsupport::KindOf(STKPTR(m, 0, static_cast<unsigned short>(i)));
        if (of.market == kind.market && of.category == kind.category) members.insert(static_cast<std::uint32_t>(m) << 16 | i);
      }
    }
    return members;
  }

  // The page for one case: the page of every kind, and without a list the list's cell given a
  // view of `kind` (its state saved first, as the program changes a cell's view); the cell of
  // that kind clicked. The cell that holds the list after the command is the one returned.
  TMultiViewChild* Prepare(ViewKind kind, bool listOnPage) {
    RestorePage();
    TMultiViewMain* page = frame_->PageWindow();
    TMultiViewChild* list = Cell(VIEW_REPORT);
    TMultiViewChild* target = Cell(kind);
    if (list == nullptr || target == nullptr) return nullptr;
    if (!listOnPage) {
      VIEW_ATTR_12 attr{};
      DefaultViewAttr(kind, &attr);
      attr.instrument = Instrument(0, "600200");
      target = page->ChangeCellView(list->node, &attr, 1);
      if (!Pump([&] { return page->KnownCell(target) != nullptr && target->initialised; })) return nullptr;
      Quiet();
    }
    ClickAt(target, target->ClientWidth() / 3, target->ClientHeight() / 2);
    Quiet();
    if (page->activeCell != target) return nullptr;
    return listOnPage ? list : target;
  }

  // What the active list shows against what the command asked; empty when they agree.
  std::string Check(const testsupport::NamedKind& kind, int blockId, bool byChange) {
    TMultiViewMain* page = frame_->PageWindow();
    auto* list = dynamic_cast<TReportView*>(page->activeCell);
    if (list == nullptr) return "the active cell holds no quote list";
    std::string wrong;
    std::set<std::uint32_t> rows;
    for (int r = 0; r < list->RowCount(); ++r) {
      const STKPTR row = list->RowInstrument(r);
      rows.insert(static_cast<std::uint32_t>(row.market) << 16 | row.index);
    }
    const std::set<std::uint32_t> members = Members(kind);
    if (members.empty()) wrong += "the market names no such category; ";
    if (rows != members)
      wrong += std::to_string(rows.size()) + " rows, not the " + std::to_string(members.size()) + " of the category; ";
    if (list->attr.currentBlock != static_cast<std::uint32_t>(blockId)) wrong += "another block is the current one; ";
    const int tab = list->Tabs != nullptr ? list->Tabs->TabIndex() : -1;
    const BlockRecord* block = FindBlockById(static_cast<std::uint16_t>(blockId));
    if (block == nullptr || tab < 0 || tab >= list->TabCount() || list->TabText(tab) != zuvo::views::BlockTabText(block))
      wrong += "the selected tab is \"" + (tab >= 0 && tab < list->TabCount() ? list->TabText(tab) : std::string()) + "\"; ";
    if (byChange) {
      if (list->attr.sortColumn != kChangeColumn || list->Model().directionFlag != 1) wrong += "not sorted by 幅度% downwards; ";
      // The order of the rows shown, by the change of the quotes the terminal holds.
      const auto change = [](STKPTR row) {
        const TMarketData* table = GetMarketTable(row.market);
        const QuoteRecord& quote = table->quotes[row.index];
        const double last = quote.last != 0 ? quote.last : quote.prevClose;
        return quote.prevClose != 0 ? (last - quote.prevClose) / quote.prevClose : 0.0;
      };
      for (int r = 1; r < list->RowCount(); ++r) {
        if (change(list->RowInstrument(r - 1)) < change(list->RowInstrument(r)) - 1e-9) {
          wrong += "rows " + std::to_string(r - 1) + " and " + std::to_string(r) + " out of order; ";
          break;
        }
      }
    }
    return wrong;
  }

  static constexpr std::uint32_t kChangeColumn = 11;   // 幅度%
};
class BlockListCommands : public BlockListSweep, public testing::WithParamInterface<ViewKind> {};
class BlockListWizard : public BlockListSweep {};

TEST_P(BlockListCommands, EveryCommandOfAKindShowsThatKindWithOrWithoutAListOnThePage) {
  StartSweep();
  ASSERT_FALSE(HasFatalFailure());
  struct Command {
    std::string name;
    std::function<void()> give;
    testsupport::NamedKind kind;
    int blockId;
    bool byChange;
  };
  std::vector<Command> commands;
  for (int i = 0; i < kHotKeyCount; ++i) {
    const HotKeyRecord& record = HotKeyTable[i];
    const int id = record.commandId;
    // The quote-list commands of one kind; the rankings (综合排名) open no list.
    if (CommandBlockId(id) < 0 || testsupport::FieldText(record.name, sizeof record.name).find("排名") != std::string::npos) continue;
    const std::string name = testsupport::FieldText(record.name, sizeof record.name);
    commands.push_back({name, [this, id] { frame_->ExecuteCommand(static_cast<std::int8_t>(id)); },
                        testsupport::KindOfCommandName(name), CommandBlockId(id), name.find("涨幅") != std::string::npos});
  }
  ASSERT_EQ(commands.size(), 12u) << "上证Ａ股 .. 深证债券 and their 涨幅 lists";
  // The 板块 menu's category items of the two exchanges.
  for (int m = 0; m < frame_->BlockMenu1->Count(); ++m) {
    TMenuItem* market = frame_->BlockMenu1->Items(m);
    // A market's sub-menu is named as its table names the market.
    const TMarketData* table = market->Count() > 0 ? testsupport::MarketOfMenuCaption(market->Caption()) : nullptr;
    const std::string code = table != nullptr ? testsupport::FieldText(table->record.code, sizeof table->record.code) : "";
    if (code != "SH" && code != "SZ") continue;
    for (int c = 0; c < market->Count(); ++c) {
      TMenuItem* item = market->Items(c);
      if (!item->OnClick || item->Caption() == "所有品种") continue;
      commands.push_back({"板块 > " + market->Caption() + " > " + item->Caption(), [item] { item->Click(); },
                          {code, item->Caption()}, item->Tag(), false});
    }
  }
  ASSERT_GT(commands.size(), 12u) << "the 板块 menu lists the exchanges' categories";

  const ViewKind kind = GetParam();
  for (const bool listOnPage : {false, true}) {
    for (const Command& command : commands) {
      const std::string what = command.name + " from view kind " + std::to_string(kind) + (listOnPage ? ", a list on the page" : ", no list on the page");
      SCOPED_TRACE(what);
      TMultiViewChild* expected = Prepare(kind, listOnPage);
      ASSERT_NE(expected, nullptr) << "the page made and the view clicked";
      const PageNode* node = expected->node;
      command.give();
      Quiet();
      ASSERT_NE(frame_->PageWindow()->activeCell, nullptr);
      EXPECT_EQ(frame_->PageWindow()->activeCell->node, node) << "the list in the cell expected";
      const std::string wrong = Check(command.kind, command.blockId, command.byChange);
      EXPECT_EQ(wrong, "");
    }
  }
}
INSTANTIATE_TEST_SUITE_P(FromEveryOtherView, BlockListCommands,
                         testing::Values(VIEW_KLINE, VIEW_TREND, VIEW_NEWS, VIEW_F10, VIEW_NOTE, VIEW_INTESORT),
                         [](const testing::TestParamInfo<ViewKind>& info) {
                           switch (info.param) {
                             case VIEW_KLINE: return std::string("KLine");
                             case VIEW_TREND: return std::string("Trend");
                             case VIEW_NEWS: return std::string("News");
                             case VIEW_F10: return std::string("F10");
                             case VIEW_NOTE: return std::string("Notes");
                             default: return std::string("Ranking");
                           }
                         });

// The trader's way there: a row of the list clicked, a code typed over it (6, Enter: the list's
// cell shows a K-line chart, no list is left on the page), then 62 and Enter through the keyboard
// wizard: the cell is a list of 上证Ｂ股 by 涨幅 with that tab selected; 61 typed over the trend
// then shows 上证Ａ股 in it. The page saved and opened again shows the same.
TEST_F(BlockListWizard, CodesTypedIntoTheWizardWhereNoListIsLeftShowTheirKind) {
  StartSweep();
  ASSERT_FALSE(HasFatalFailure());
  TMultiViewMain* page = frame_->PageWindow();
  auto* list = dynamic_cast<TReportView*>(Cell(VIEW_REPORT));
  ASSERT_NE(list, nullptr);
  const PageNode* node = list->node;
  ClickAt(list->DrawGrid1, list->DrawGrid1->ClientWidth() / 4, list->DrawGrid1->DefaultRowHeight() * 5 / 2);
  Quiet();
  // Keys typed into the main window; those after the first go to the wizard it opened.
  auto typeCode = [&](const std::string& code) {
    runner->onRun = [&](TForm& form) {
      if (std::string(form.ClassName()) != "TSmartKB") return;
      for (std::size_t i = 1; i < code.size(); ++i) {
        const char one[2] = {code[i], 0};
        SimulateKey(frame_->Handle(), code[i], true, 0, one);
        SimulateKey(frame_->Handle(), code[i], false, 0);
      }
      SimulateKey(frame_->Handle(), VK_RETURN, true, 0, "\r");
      SimulateKey(frame_->Handle(), VK_RETURN, false, 0);
    };
    const std::size_t runs = runner->ran.size();
    Press(code[0], code.substr(0, 1).c_str());
    Quiet();
    runner->onRun = nullptr;
    ASSERT_EQ(runner->ran.size(), runs + 1) << code << " opened the keyboard wizard";
    EXPECT_EQ(runner->ran[runs], "TSmartKB");
  };
  typeCode("6");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_NE(page->activeCell, nullptr);
  ASSERT_EQ(page->activeCell->node, node);
  ASSERT_NE(page->activeCell->attr.kind, VIEW_REPORT) << "6 shows a chart in the list's cell";
  ASSERT_EQ(Cell(VIEW_REPORT), nullptr) << "no list is left on the page";

  typeCode("62");
  ASSERT_FALSE(HasFatalFailure());
  const int bShares = CommandBlockId(23);
  EXPECT_EQ(page->activeCell->node, node);
  EXPECT_EQ(Check({"SH", "B股"}, bShares, true), "");

  Activate(VIEW_TREND);
  typeCode("61");
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(page->activeCell->node, node) << "the list on the page shows it";
  EXPECT_EQ(Check({"SH", "A股"}, CommandBlockId(22), true), "");

  // Saved and opened again: the list shows the block it showed.
  const std::string path = (install_.user() / "KINDS.PPG").string();
  page->pagePath = path;
  ASSERT_EQ(page->SavePage(kPageSaveNormal), PageSaveResult::kSaved);
  page->OpenPage(path, PAGE_OPEN_FILE);
  ASSERT_TRUE(Pump([&] {
    TMultiViewChild* shown = Cell(VIEW_REPORT);
    return shown != nullptr && shown->initialised;
  }));
  Quiet();
  auto* again = dynamic_cast<TReportView*>(Cell(VIEW_REPORT));
  ASSERT_NE(again, nullptr);
  again->Activate();
  Quiet();
  EXPECT_EQ(Check({"SH", "A股"}, CommandBlockId(22), true), "");
}

// The chart's right-click items that have nothing to act on are greyed: 加入自选 without a user
// block to add to, 大单提取 while the side trade list it picks from is hidden.
TEST_F(CommandSweep, ChartItemsWithNothingToActOnAreGreyed) {
  StartSweep(false);
  ASSERT_FALSE(HasFatalFailure());
  auto item = [&](const std::string& caption) {
    RightClickView(VIEW_KLINE, {});
    for (const MenuLeaf& leaf : menus->leaves) {
      if (leaf.path.back().rfind(caption, 0) == 0) return leaf;
    }
    ADD_FAILURE() << caption << " is not in the K-line's menu";
    return MenuLeaf{};
  };
  EXPECT_FALSE(item("加入自选").enabled) << "no user block";
  ASSERT_TRUE(item("大单提取").enabled) << "the side list is shown";
  const MenuLeaf sidePanel = item("信息窗口");
  RightClickView(VIEW_KLINE, sidePanel.path);
  Quiet();
  EXPECT_FALSE(item("大单提取").enabled) << "the side list is hidden";
  RightClickView(VIEW_KLINE, sidePanel.path);
  Quiet();
  EXPECT_TRUE(item("大单提取").enabled);
}

// ---- Every field a trader types a number into, through the commands that open it -------------------

// The texts the typed-number reader was asked to read, and what it read.
struct NumberRead {
  std::string text;
  std::optional<double> value;
};
std::vector<NumberRead>& NumberReads() {
  static std::vector<NumberRead> reads;
  return reads;
}
void RecordNumberRead(std::string_view text, const double* read) {
  NumberReads().push_back({std::string(text), read != nullptr ? std::optional<double>(*read) : std::nullopt});
}

std::string TrimmedText(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A window's whole text, however long.
std::string WholeText(HWND window) {
  std::string text(static_cast<std::size_t>(std::max(GetWindowTextLengthA(window), 0)) + 1, '\0');
  text.resize(static_cast<std::size_t>(std::max(GetWindowTextA(window, text.data(), static_cast<int>(text.size())), 0)));
  return text;
}

// Shown, enabled single-line edits a trader can type into, under a top-level window.
BOOL CollectTypable(HWND window, LPARAM list) {
  const LONG style = GetWindowLongA(window, GWL_STYLE);
  bool enabled = true;
  for (HWND w = window; w != nullptr && (GetWindowLongA(w, GWL_STYLE) & WS_CHILD) != 0; w = GetParent(w))
    enabled = enabled && IsWindowEnabled(w);
  if (IsWindowVisible(window) && enabled && (style & (ES_READONLY | ES_MULTILINE)) == 0 &&
      SendMessageA(window, EM_GETLINECOUNT, 0, 0) == 1 && dynamic_cast<TCustomComboBox*>(TWinControl::FromHandle(window)) == nullptr) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  }
  return TRUE;
}
std::vector<HWND> TypableEdits(HWND top) {
  std::vector<HWND> edits;
  EnumChildWindows(top, &CollectTypable, reinterpret_cast<LPARAM>(&edits));
  return edits;
}

// The windowed controls under a control, each before its own.
void AllControls(TWinControl* parent, std::vector<TWinControl*>& out) {
  out.push_back(parent);
  for (int i = 0; i < parent->ControlCount(); ++i) {
    if (auto* child = dynamic_cast<TWinControl*>(parent->Controls(i))) AllControls(child, out);
  }
}

class NumericFieldSweep : public CommandSweep {
 protected:
  void SetUp() override {
    CommandSweep::SetUp();
    previousWatcher_ = zuvo::core::SetTypedNumberWatcher(&RecordNumberRead);
  }
  void TearDown() override {
    zuvo::core::SetTypedNumberWatcher(previousWatcher_);
    CommandSweep::TearDown();
  }

  // A field's name for the report: its window's class and caption, and the control's name.
  static std::string FieldName(HWND edit) {
    HWND top = GetAncestor(edit, GA_ROOT);
    char className[64] = {};
    GetClassNameA(top, className, sizeof className);
    std::string name = std::string(className) + " \"" + WholeText(top) + "\" ";
    TWinControl* control = TWinControl::FromHandle(edit);
    name += control != nullptr && !control->Name().empty() ? control->Name() : "edit " + std::to_string(GetDlgCtrlID(edit));
    return name;
  }

  // The edit steps with an up-down beside it, or takes digits only: a field of numbers by its
  // looks, whether or not its form reads it through the typed-number reader.
  static bool NumberByLooks(HWND edit, TWinControl* form) {
    if ((GetWindowLongA(edit, GWL_STYLE) & ES_NUMBER) != 0) return true;
    if (form == nullptr) return false;
    std::vector<TWinControl*> controls;
    AllControls(form, controls);
    for (TWinControl* control : controls) {
      auto* upDown = dynamic_cast<TUpDown*>(control);
      if (upDown != nullptr && upDown->Associate() != nullptr && upDown->HandleAllocated() && upDown->Associate()->Handle() == edit)
        return true;
    }
    return false;
  }

  // The button that takes a form's fields: its default button, shown and enabled.
  static TButton* DefaultButton(TWinControl* form) {
    if (form == nullptr) return nullptr;
    std::vector<TWinControl*> controls;
    AllControls(form, controls);
    for (TWinControl* control : controls) {
      auto* button = dynamic_cast<TButton*>(control);
      if (button != nullptr && button->Default() && button->HandleAllocated() && IsWindowVisible(button->Handle()) &&
          IsWindowEnabled(button->Handle()))
        return button;
    }
    return nullptr;
  }

  // What a press of the button that takes the fields did with one input, kept for the verdict.
  struct Outcome {
    std::string field;
    std::string held;
    bool refused = false;
    std::optional<NumberRead> read;   // the typed-number reader's reading of the field's text
  };
  void KeepOutcome(const std::string& name, const std::string& held, bool refused) {
    Outcome outcome{name, held, refused, std::nullopt};
    const std::string typed = TrimmedText(held);
    for (const NumberRead& read : NumberReads()) {
      if (!typed.empty() && TrimmedText(read.text) == typed) outcome.read = read;
    }
    if (outcome.read) readsOf_[name].insert(typed);
    outcomes_.push_back(outcome);
  }

  // The verdict on every press: a field of numbers - one that looks so, or whose text the
  // typed-number reader read for two different inputs or more (one might be another field's
  // text by chance: a width committed by an earlier press shows as the field's "12") - either
  // refused the input with a box or took it read whole as the number it shows.
  void ExpectNumbersTakenAsTyped() {
    for (const auto& [name, texts] : readsOf_) {
      if (texts.size() >= 2) numericNames_.insert(name);
    }
    for (const Outcome& outcome : outcomes_) {
      if (numericNames_.count(outcome.field) == 0 || outcome.refused || TrimmedText(outcome.held).empty()) continue;
      SCOPED_TRACE(outcome.field);
      const std::string& held = outcome.held;
      const std::optional<double> meant = testsupport::PlainNumberOf(held);
      EXPECT_TRUE(meant.has_value()) << "\"" << held << "\" is no number, and was taken without a word";
      if (!meant) continue;
      if (!outcome.read) {
        ADD_FAILURE() << "\"" << held << "\" was taken, but not read whole as a number";
        continue;
      }
      EXPECT_TRUE(outcome.read->value.has_value() && *outcome.read->value == *meant)
          << "\"" << held << "\" was read as " << (outcome.read->value ? std::to_string(*outcome.read->value) : "no number");
    }
  }

  // ---- Leaving a field ---------------------------------------------------------------------------

  // A way out of a field the form offers: Tab, a click on another field, a click on another row
  // of a list or on another tab of a page control. `back` undoes what the way showed (the row or
  // the tab the field belongs to again); null for a way that shows nothing else.
  struct Leave {
    std::string name;
    std::function<void()> leave;
    std::function<void()> back;
  };
  static void ClickIn(HWND window, int x, int y) {
    SimulateMouse(window, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    SimulateMouse(window, WM_LBUTTONUP, x, y, 0);
    zuvo::platform::ProcessPendingMessages();
  }
  static bool Usable(TWinControl* control) {
    return control->HandleAllocated() && IsWindowVisible(control->Handle()) && IsWindowEnabled(control->Handle());
  }
  // The ways out of `edit` its form offers, found in the form: the first way presses the form's
  // button at once, as a trader pressing Enter does.
  static std::vector<Leave> WaysToLeave(HWND edit, TForm* form) {
    std::vector<Leave> ways{{"Enter at once", nullptr, nullptr}};
    if (form == nullptr || !form->HandleAllocated()) return ways;
    ways.push_back({"Tab", [edit] {
                      if (!IsWindow(edit)) return;
                      SimulateKey(GetFocus(), VK_TAB, true, 0, "\t");
                      SimulateKey(GetFocus(), VK_TAB, false, 0);
                      zuvo::platform::ProcessPendingMessages();
                    },
                    nullptr});
    for (HWND other : TypableEdits(form->Handle())) {
      if (other == edit) continue;
      ways.push_back({"a click on another field", [other] {
                        if (IsWindow(other) && IsWindowVisible(other)) ClickIn(other, 3, 3);
                      },
                      nullptr});
      break;
    }
    std::vector<TWinControl*> controls;
    AllControls(form, controls);
    for (TWinControl* control : controls) {
      if (auto* list = dynamic_cast<TCustomListBox*>(control); list != nullptr && Usable(list) && list->Items()->Count() >= 2) {
        const std::string name = "another row of " + list->Name();
        auto row = std::make_shared<int>(-1);
        auto clickRow = [list](int index) {
          const TRect r = list->ItemRect(index);
          ClickIn(list->Handle(), r.left + 4, (r.top + r.bottom) / 2);
        };
        ways.push_back({name,
                        [list, row, clickRow] {
                          *row = std::max(list->ItemIndex(), 0);
                          clickRow(*row == 0 ? 1 : 0);
                        },
                        [list, row, clickRow] {
                          if (*row >= 0 && *row < list->Items()->Count() && list->ItemIndex() != *row) clickRow(*row);
                        }});
      }
      if (auto* pages = dynamic_cast<TPageControl*>(control); pages != nullptr && Usable(pages) && pages->PageCount() >= 2) {
        auto tab = std::make_shared<int>(-1);
        auto clickTab = [pages](int index) {
          const TRect r = pages->TabRect(index);
          if (r.right > r.left) ClickIn(pages->Handle(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        };
        ways.push_back({"another tab of " + pages->Name(),
                        [pages, tab, clickTab] {
                          *tab = std::max(pages->ActivePageIndex(), 0);
                          clickTab(*tab == 0 ? 1 : 0);
                        },
                        [pages, tab, clickTab] {
                          if (*tab >= 0 && pages->ActivePageIndex() != *tab) clickTab(*tab);
                        }});
      }
    }
    return ways;
  }

  // Leaves a field of numbers holding `held` by `way`: a box on leaving refused the text and the
  // field keeps it; without one, what the field stands for once the row or tab it belongs to is
  // shown again is the number typed - never a part of the text read keystroke by keystroke ("1"
  // of "1e3") nor the old value kept under text the trader saw vanish without a word.
  void LeaveField(HWND edit, const Leave& way, const std::string& held, bool numeric) {
    if (!way.leave) return;
    SCOPED_TRACE("left by " + way.name);
    const std::size_t shown = boxes->Shown().size();
    way.leave();
    const bool refused = boxes->Shown().size() > shown;
    if (!IsWindow(edit) || !IsWindowVisible(edit)) return;
    if (refused) {
      EXPECT_EQ(WholeText(edit), held) << "refused on leaving, the field keeps what was typed";
      return;
    }
    if (!way.back) return;
    way.back();
    if (!numeric || !IsWindow(edit) || !IsWindowVisible(edit) || boxes->Shown().size() > shown) return;
    const std::string now = WholeText(edit);
    if (TrimmedText(now) == TrimmedText(held)) return;
    const std::optional<double> typed = testsupport::PlainNumberOf(held);
    const std::optional<double> shownNumber = testsupport::PlainNumberOf(now);
    EXPECT_TRUE(typed && shownNumber && *typed == *shownNumber)
        << "\"" << held << "\" was left without a word, and the field came back as \"" << now << "\"";
  }

  // The one table typed into a field (Ctrl+A over its text, then the keys): it shows exactly
  // the keys typed, or something said why not (a box, a tip at the field). Where its window has
  // a button that takes the fields (its default button), the field is left by one of the ways
  // its form offers (in turn from input to input, so that every way meets several inputs; see
  // LeaveField) and that button is pressed after each input: a field the form reads as a number
  // (through the typed-number reader, or one that looks like a number field) is then either
  // refused with a box or read whole as the number it shows. A press that closes the window ends
  // the sweep of the window for this opening: false, and the command is given again for the
  // inputs left (what the window's opener reads once it closed is looked at then).
  bool SweepField(HWND edit, TForm* form) {
    const std::string name = FieldName(edit);
    if (done_.count(name) != 0) return true;
    SCOPED_TRACE(name);
    if (next_.count(name) == 0) ++fields_;
    if (NumberByLooks(edit, form)) numericNames_.insert(name);
    const std::string original = WholeText(edit);
    const auto& inputs = testsupport::TypedNumberInputs();
    for (std::size_t i = next_[name]; i < inputs.size(); ++i) {
      SCOPED_TRACE(inputs[i].name);
      next_[name] = i + 1;
      if (i + 1 == inputs.size()) done_.insert(name);
      if (!IsWindow(edit) || !IsWindowVisible(edit)) return true;
      SetFocus(edit);
      zuvo::platform::ProcessPendingMessages();
      std::size_t shown = boxes->Shown().size();
      testsupport::SelectAllAndType(edit, inputs[i].text);
      const std::string held = WholeText(edit);
      const bool said = boxes->Shown().size() > shown || zuvo::platform::ShownEditTip(edit) != nullptr;
      EXPECT_TRUE(held == inputs[i].text || said) << "the field shows \"" << held << "\" for the keys \""
                                                  << inputs[i].text << "\", and nothing said why";
      TButton* button = form != nullptr && form->HandleAllocated() && IsWindowVisible(form->Handle()) ? DefaultButton(form) : nullptr;
      if (button == nullptr) continue;
      const std::vector<Leave> ways = WaysToLeave(edit, form);
      const Leave& way = ways[i % ways.size()];
      SCOPED_TRACE("left by " + way.name);
      bool numeric = numericNames_.count(name) != 0;
      for (const NumberRead& read : NumberReads()) numeric = numeric || TrimmedText(read.text) == TrimmedText(held);
      NumberReads().clear();
      LeaveField(edit, way, held, numeric);
      if (!form->HandleAllocated() || !IsWindowVisible(form->Handle()) || form->ModalResult() != mrNone) {
        closing_ = Closing{name, WholeText(edit), boxes->Shown().size()};
        return false;
      }
      const std::string pressed = IsWindow(edit) ? WholeText(edit) : held;
      NumberReads().clear();
      shown = boxes->Shown().size();
      button->Click();
      zuvo::platform::ProcessPendingMessages();
      if (form->ModalResult() != mrNone || !IsWindowVisible(form->Handle())) {
        closing_ = Closing{name, pressed, shown};
        return false;
      }
      KeepOutcome(name, pressed, boxes->Shown().size() > shown);
    }
    done_.insert(name);
    if (IsWindow(edit)) SetWindowTextA(edit, original.c_str());
    return true;
  }

  // The fields of a form, on each page of its page controls; false when a press closed it.
  bool SweepForm(TForm& form) {
    std::vector<TWinControl*> controls;
    AllControls(&form, controls);
    std::vector<TPageControl*> pages;
    for (TWinControl* control : controls) {
      if (auto* pageControl = dynamic_cast<TPageControl*>(control)) pages.push_back(pageControl);
    }
    auto sweepShown = [&] {
      if (!form.HandleAllocated()) return true;
      for (HWND edit : TypableEdits(form.Handle())) {
        if (!SweepField(edit, &form)) return false;
      }
      return true;
    };
    if (!sweepShown()) return false;
    for (TPageControl* pageControl : pages) {
      for (int i = 0; i < pageControl->PageCount(); ++i) {
        TTabSheet* page = pageControl->Pages(i);
        if (page == nullptr || page == pageControl->ActivePage() || !page->TabVisible()) continue;
        pageControl->SetActivePage(page);
        if (pageControl->OnChange) pageControl->OnChange(pageControl);
        zuvo::platform::ProcessPendingMessages();
        if (!sweepShown()) return false;
      }
    }
    return true;
  }

  // ---- A form's main menu, drawn as a bar ------------------------------------------------------

  // The letter a caption marks as its mnemonic ("控制(&C)": 'C'); 0 for none.
  static char MnemonicOf(const std::string& caption) {
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
      if (caption[i] != '&') continue;
      if (caption[i + 1] == '&') {
        ++i;
        continue;
      }
      const unsigned char letter = static_cast<unsigned char>(caption[i + 1]);
      return std::isalnum(letter) != 0 ? static_cast<char>(std::toupper(letter)) : '\0';
    }
    return '\0';
  }

  // A form the walk reached: when it has a main menu (each form class once), its bar is drawn,
  // and each top item opens by a click on it, by Alt with its letter and by Alt then the arrows.
  void MeetForm(TForm& form) {
    if (form.Menu() == nullptr || form.MenuBar() == nullptr || !form.HandleAllocated() || !IsWindowVisible(form.Handle()))
      return;
    if (!menuBarForms_.insert(form.ClassName()).second) return;
    SCOPED_TRACE(std::string("the menu bar of ") + form.ClassName() + " \"" + form.Caption() + "\"");
    TMenuBar* bar = form.MenuBar();
    ASSERT_TRUE(bar->Visible());
    ASSERT_TRUE(bar->HandleAllocated());
    const std::vector<TMenuBar::Place> places = bar->Places();
    ASSERT_FALSE(places.empty()) << "the bar shows the menu's items";
    auto pump = [] { zuvo::platform::ProcessPendingMessages(); };
    // Drawn: each item's caption in ink on the bar's face.
    bar->Repaint();
    pump();
    HDC dc = GetDC(bar->Handle());
    const COLORREF face = ColorToRGB(clBtnFace);
    for (const TMenuBar::Place& place : places) {
      int ink = 0;
      for (int y = place.rect.top; y < place.rect.bottom; ++y)
        for (int x = place.rect.left; x < place.rect.right; ++x) ink += GetPixel(dc, x, y) != face ? 1 : 0;
      EXPECT_GT(ink, 20) << place.item->Caption() << " is drawn";
    }
    ReleaseDC(bar->Handle(), dc);

    // The keys go where the trader's keyboard is: a control of the form.
    auto focusInForm = [&] {
      const HWND focus = GetFocus();
      if (focus == nullptr || GetAncestor(focus, GA_ROOT) != form.Handle()) ::SetFocus(form.Handle());
      pump();
      return GetFocus();
    };
    auto key = [&](int vk, bool down, UINT modifiers, const char* text = nullptr) {
      SimulateKey(GetFocus(), vk, down, modifiers, text);
      pump();
    };
    // The enabled items in the order the arrows step through them.
    std::vector<TMenuItem*> enabled;
    for (const TMenuBar::Place& place : places) {
      if (place.item->Enabled()) enabled.push_back(place.item);
    }
    for (std::size_t i = 0; i < places.size(); ++i) {
      TMenuItem* item = places[i].item;
      // An item without sub-items runs at once: a command, not a menu.
      if (!item->Enabled() || item->Count() == 0) continue;
      SCOPED_TRACE(item->Caption());
      const TRect r = places[i].rect;
      const char letter = MnemonicOf(item->Caption());
      const std::size_t step = static_cast<std::size_t>(std::find(enabled.begin(), enabled.end(), item) - enabled.begin());
      struct Way {
        const char* name;
        std::function<void()> open;
      };
      const std::vector<Way> ways = {
          {"a click",
           [&] {
             SimulateMouse(bar->Handle(), WM_LBUTTONDOWN, (r.left + r.right) / 2, (r.top + r.bottom) / 2, MK_LBUTTON);
             SimulateMouse(bar->Handle(), WM_LBUTTONUP, (r.left + r.right) / 2, (r.top + r.bottom) / 2, 0);
             pump();
           }},
          {"Alt and its letter",
           [&] {
             EXPECT_NE(letter, '\0') << "the caption marks a letter";
             if (letter == '\0') return;
             const char text[2] = {static_cast<char>(std::tolower(static_cast<unsigned char>(letter))), '\0'};
             key(VK_MENU, true, zuvo::platform::kSimulatedAlt);
             key(letter, true, zuvo::platform::kSimulatedAlt, text);
             key(letter, false, zuvo::platform::kSimulatedAlt);
             key(VK_MENU, false, 0);
           }},
          {"Alt, the arrows and Down",
           [&] {
             key(VK_MENU, true, zuvo::platform::kSimulatedAlt);
             key(VK_MENU, false, 0);
             ASSERT_TRUE(bar->Tracking()) << "Alt alone gives the bar the keyboard";
             for (std::size_t n = 0; n < step; ++n) {
               key(VK_RIGHT, true, 0);
               key(VK_RIGHT, false, 0);
             }
             EXPECT_EQ(bar->HotItem(), item);
             key(VK_DOWN, true, 0);
             key(VK_DOWN, false, 0);
           }},
      };
      for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        const HWND focus = focusInForm();
        const int shown = menus->shown;
        way.open();
        EXPECT_EQ(menus->shown, shown + 1) << "the item's menu opens";
        bool listed = false;
        for (const MenuLeaf& leaf : menus->leaves) listed = listed || leaf.path.size() >= 1;
        EXPECT_TRUE(listed) << "the menu shows its items";
        EXPECT_FALSE(bar->Tracking());
        EXPECT_EQ(GetFocus(), focus) << "the keyboard is back where it was";
        if (HasFatalFailure()) return;
      }
    }
  }

  // Edits on the screen now, in every shown top-level window.
  std::set<HWND> ShownEdits() {
    std::set<HWND> edits;
    for (HWND top : ShownWindows()) {
      for (HWND edit : TypableEdits(top)) edits.insert(edit);
    }
    return edits;
  }

  // One command: `click` runs with the fields of every form it opens swept, modal or not, and of
  // every bar it shows; then what it opened is closed and the page made as the sweep began. A
  // window closed by a press of its button is opened again by the command for the inputs left.
  void Command(const std::function<void()>& prepare, const std::function<void()>& click) {
    for (int opening = 0; opening < kMostOpenings; ++opening) {
      clock_.FastForward(kBetweenClicksMs);
      if (prepare) prepare();
      Quiet();
      Look before;
      before.windows = ShownWindows();
      const std::set<HWND> editsBefore = ShownEdits();
      bool inForm = false;
      closing_.reset();
      runner->onRun = [&](TForm& form) {
        if (inForm || closing_) return;   // a box or a dialog the sweep's own presses opened
        inForm = true;
        Settle();
        MeetForm(form);
        SweepForm(form);
        inForm = false;
      };
      click();
      Settle();
      openers_.EndAll();
      Settle();
      inForm = true;   // what the fields' presses open is cancelled
      // The windows the command left open.
      for (HWND window : ShownWindows()) {
        if (closing_) break;
        if (before.windows.count(window) != 0) continue;
        if (auto* form = dynamic_cast<TForm*>(TWinControl::FromHandle(window))) MeetForm(*form);
      }
      for (HWND edit : ShownEdits()) {
        if (closing_) break;
        if (editsBefore.count(edit) != 0 || !IsWindow(edit)) continue;
        auto* form = dynamic_cast<TForm*>(TWinControl::FromHandle(GetAncestor(edit, GA_ROOT)));
        SweepField(edit, form);
      }
      runner->onRun = nullptr;
      if (closing_) KeepOutcome(closing_->field, closing_->held, boxes->Shown().size() > closing_->boxes);
      const bool again = closing_.has_value();
      closing_.reset();
      Restore(before);
      if (!again || HasFatalFailure()) return;
    }
    ADD_FAILURE() << "the command was given " << kMostOpenings << " times and its fields are still not swept";
  }

  // Every item of the menu `open` shows, as a command.
  void Commands(const std::string& name, const std::function<void(const std::vector<std::string>&)>& open,
                const std::function<void()>& prepare) {
    if (prepare) prepare();
    open({});
    const std::vector<MenuLeaf> leaves = menus->leaves;
    EXPECT_FALSE(leaves.empty()) << name << ": the menu shows no item to click";
    for (const MenuLeaf& leaf : leaves) {
      if (!leaf.enabled) continue;
      SCOPED_TRACE(name + " > " + leaf.Text());
      Command(prepare, [&] { open(leaf.path); });
      if (HasFatalFailure()) return;
    }
  }

  // The verdict, and what the sweep found: the fields typed into, those of numbers.
  void Report() {
    ExpectNumbersTakenAsTyped();
    std::string all;
    for (const auto& [name, next] : next_) all += "\n  " + name + (numericNames_.count(name) != 0 ? " (numbers)" : "");
    std::cout << fields_ << " fields typed into:" << all << std::endl;
  }

  // A press that closed its window: the field, what it held, the boxes shown before the press.
  struct Closing {
    std::string field;
    std::string held;
    std::size_t boxes = 0;
  };
  static constexpr int kMostOpenings = 60;
  std::set<std::string> done_;               // fields typed every input into
  std::map<std::string, std::size_t> next_;  // the input each field is at
  std::optional<Closing> closing_;
  std::set<std::string> numericNames_;
  std::set<std::string> menuBarForms_;   // classes of the forms with a main menu met
  std::map<std::string, std::set<std::string>> readsOf_;   // texts of a field the reader read
  std::vector<Outcome> outcomes_;
  int fields_ = 0;

 private:
  zuvo::core::TypedNumberWatcher previousWatcher_ = nullptr;
};

// The main window's menus, through its menu bar, and the status bar's menu.
TEST_F(NumericFieldSweep, EveryFieldOpenedFromTheMenusShowsTheKeysTypedAndTakesTheNumberTypedOrSaysWhy) {
  StartSweep();
  ASSERT_FALSE(HasFatalFailure());
  TMenuItem* root = frame_->MainMenu1->Items();
  for (int place = 0; place < root->Count(); ++place) {
    if (!root->Items(place)->Visible()) continue;
    Commands(root->Items(place)->Caption(), [&](const std::vector<std::string>& path) { ASSERT_TRUE(OpenBarMenu(place, path)); },
             [&] { ActivateKLine(); });
    if (HasFatalFailure()) return;
  }
  Commands("status bar", [&](const std::vector<std::string>& path) {
    menus->Choose(path);
    ClickAt(frame_->StatusPanel1, 20, frame_->StatusPanel1->ClientHeight() / 2, true);
  }, [&] { ActivateKLine(); });
  Report();
  EXPECT_FALSE(numericNames_.empty()) << "the menus open fields of numbers";
  // The walk reaches at least the alarm list and the indicator manager, both with a main menu.
  EXPECT_EQ(menuBarForms_.count("TAlartfm"), 1u) << "the walk reached the alarm list";
  EXPECT_EQ(menuBarForms_.count("TIndexManagerDlg"), 1u) << "the walk reached the indicator manager";
  std::string met;
  for (const std::string& name : menuBarForms_) met += " " + name;
  std::cout << "forms with a main menu:" << met << std::endl;
}

// Every tool button, and every view's right-click menu.
TEST_F(NumericFieldSweep, EveryFieldOpenedFromTheToolBarAndTheViewsShowsTheKeysTypedAndTakesTheNumberTypedOrSaysWhy) {
  StartSweep();
  ASSERT_FALSE(HasFatalFailure());
  TToolBar* bar = frame_->ToolBar1;
  for (int i = 0; i < bar->ButtonCount(); ++i) {
    TToolButton* button = bar->Buttons(i);
    if (!button->Visible() || !button->Enabled() || button->Style() == tbsSeparator || button->Style() == tbsDivider)
      continue;
    SCOPED_TRACE("tool button " + button->Hint());
    const int x = button->Left() + button->Width() / 2;
    const int y = button->Top() + button->Height() / 2;
    Command([&] { ActivateKLine(); }, [&] { ClickAt(bar, x, y); });
    if (HasFatalFailure()) return;
  }
  for (const ViewKind kind : {VIEW_KLINE, VIEW_TREND, VIEW_REPORT, VIEW_NEWS, VIEW_F10, VIEW_INTESORT, VIEW_NOTE}) {
    Commands("view " + std::to_string(kind), [&](const std::vector<std::string>& path) { RightClickView(kind, path); },
             [&] { RightClickView(kind, {}); });
    if (HasFatalFailure()) return;
  }
  Report();
}


// ---- Dialogs on top with the keys, and the keys back where they were after ------------------------

// Every dialog and standard dialog (printer, file, colour, font: Qt's own, run for real) that the
// menus, the tool buttons, the views' right-click menus and the hot keys open: while it is up it
// is the topmost window of the program with the keyboard; closed by Esc, by its close box or by
// one of its buttons, the keyboard is back in the control that had it (an edit field of a view
// typed into before: its text and caret as they were, and what is typed next follows the text).
class DialogKeysSweep : public CommandSweep {
 protected:
  // The control with the keys when a command ran: what it held.
  struct ViewField {
    HWND edit = nullptr;
    bool takesText = false;
    std::string text;
    DWORD start = 0;
    DWORD end = 0;
  };
  static std::string TextOf(HWND window) {
    std::string text(static_cast<std::size_t>(std::max(GetWindowTextLengthA(window), 0)) + 1, '\0');
    text.resize(static_cast<std::size_t>(std::max(GetWindowTextA(window, text.data(), static_cast<int>(text.size())), 0)));
    return text;
  }
  // The caret and selection of an edit or of a combo box's edit, in bytes.
  static std::pair<DWORD, DWORD> SelectionOf(HWND window) {
    DWORD start = 0;
    DWORD end = 0;
    const bool combo = dynamic_cast<TCustomComboBox*>(TWinControl::FromHandle(window)) != nullptr;
    SendMessageA(window, combo ? CB_GETEDITSEL : EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
  }
  void TypeText(const std::string& text) {
    for (char c : text) {
      const char one[2] = {c, '\0'};
      Press(std::toupper(static_cast<unsigned char>(c)), one);
    }
  }
  static ViewField KeysNow() {
    ViewField field;
    field.edit = GetFocus();
    if (field.edit == nullptr) return field;
    field.takesText = FocusTakesText();
    field.text = TextOf(field.edit);
    std::tie(field.start, field.end) = SelectionOf(field.edit);
    return field;
  }
  // What became of the control after a dialog closed: empty when it has the keys with its text
  // and caret as they were, and (an edit) takes what is typed next after them.
  std::string FieldAfter(const ViewField& field, const std::string& more) {
    if (!IsWindow(field.edit)) return "the control is gone";
    std::string wrong;
    if (GetFocus() != field.edit) wrong += "it lost the keys; ";
    const auto [start, end] = SelectionOf(field.edit);
    if (TextOf(field.edit) != field.text || start != field.start || end != field.end)
      wrong += "it reads \"" + TextOf(field.edit) + "\" " + std::to_string(start) + "-" + std::to_string(end) + " (was \"" +
               field.text + "\" " + std::to_string(field.start) + "-" + std::to_string(field.end) + "); ";
    if (!field.takesText) return wrong;
    const std::size_t runs = runner->ran.size();
    TypeText(more);
    for (std::size_t i = runs; i < runner->ran.size(); ++i) wrong += "the keys opened " + runner->ran[i] + "; ";
    if (TextOf(field.edit) != field.text + more) wrong += "after typing it reads \"" + TextOf(field.edit) + "\"; ";
    return wrong;
  }
  void ClickToolButton(const std::string& hint) {
    TToolBar* bar = frame_->ToolBar1;
    for (int i = 0; i < bar->ButtonCount(); ++i) {
      TToolButton* button = bar->Buttons(i);
      if (button->Hint().rfind(hint, 0) != 0 || !button->Visible()) continue;
      ClickAt(bar, button->Left() + button->Width() / 2, button->Top() + button->Height() / 2);
      return;
    }
    ADD_FAILURE() << "no tool button " << hint;
  }

  // ---- The text fields of the main window ------------------------------------------------------

  // A field found by the walk: inside a view, the kind of its view and its place among the
  // view's shown controls (the view may be made anew between commands); elsewhere in the main
  // window (the quick-order bar's lots fields, plain edit windows), its window.
  struct FieldSpot {
    ViewKind kind = 0;   // 0: not in a view
    std::size_t index = 0;
    HWND window = nullptr;   // as found
    std::string name;
  };
  TWinControl* ControlAt(const FieldSpot& spot) {
    TMultiViewChild* cell = Cell(spot.kind);
    if (cell == nullptr) return nullptr;
    std::vector<TWinControl*> controls;
    ShownControls(cell, controls);
    return spot.index < controls.size() ? controls[spot.index] : nullptr;
  }
  // Every window of the main window that takes typed text after a click on it, found by walking
  // the main window's child windows.
  void FindFields() {
    // Walked again after every click: a click may change the page, which is then made again.
    const auto walkMainWindow = [this] {
      std::vector<HWND> windows;
      std::function<void(HWND)> walk = [&](HWND parent) {
        for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
          if (!IsWindowVisible(child) || !IsWindowEnabled(child)) continue;
          windows.push_back(child);
          walk(child);
        }
      };
      walk(frame_->Handle());
      return windows;
    };
    for (std::size_t i = 0;; ++i) {
      const std::vector<HWND> windows = walkMainWindow();
      if (i >= windows.size()) break;
      const HWND window = windows[i];
      // Where the window shows, clicked through whatever lies over it in the main window.
      RECT place{};
      GetWindowRect(window, &place);
      for (HWND up = GetParent(window); up != nullptr && up != frame_->Handle(); up = GetParent(up)) {
        RECT area{};
        GetWindowRect(up, &area);
        IntersectRect(&place, &place, &area);
      }
      if (IsRectEmpty(&place)) continue;
      const POINT middle{(place.left + place.right) / 2, (place.top + place.bottom) / 2};
      // The pointer goes there first, as the trader's does: the hint of the button clicked last
      // goes with it.
      SetCursorPos(middle.x, middle.y);
      Settle();
      if (WindowFromPoint(middle) != window) continue;
      ClickScreen(middle);
      // The field is the window with the keys: the one clicked, or the one it is part of (a
      // combo box's edit).
      const HWND field = GetFocus();
      const bool found = std::any_of(fields_.begin(), fields_.end(), [&](const FieldSpot& spot) { return spot.window == field; });
      if (!FocusTakesText() || (field != window && !IsChild(field, window)) || found) {
        CloseWhatCameUp();
        continue;
      }
      FieldSpot spot;
      spot.window = field;
      char className[64] = {};
      GetClassNameA(window, className, sizeof className);
      spot.name = className;
      // A field of a view is found again through its view.
      for (const ViewKind kind : kEveryViewKind) {
        TMultiViewChild* cell = Cell(kind);
        if (cell == nullptr || !IsChild(cell->Handle(), field)) continue;
        std::vector<TWinControl*> controls;
        ShownControls(cell, controls);
        for (std::size_t c = 0; c < controls.size(); ++c) {
          if (controls[c]->Handle() != field) continue;
          spot = {kind, c, field, "view " + std::to_string(kind) + " " + controls[c]->ClassName() + " " + controls[c]->Name()};
        }
      }
      if (spot.kind == 0) {
        for (int g = 0; frame_->QuickDeal != nullptr && g < EQuickDeal::kGroups; ++g)
          if (frame_->QuickDeal->edits[g] == field) spot.name = "the quick-order bar's " + QuickDealFieldName(g);
      }
      fields_.push_back(spot);
      CloseWhatCameUp();
      if (HasFatalFailure()) return;
    }
  }
  void CloseWhatCameUp() {
    for (HWND window : ShownWindows()) {
      if (window != frame_->Handle()) SendMessageA(window, WM_CLOSE, 0, 0);
    }
    Settle();
    RestorePage();
  }
  // The field clicked, emptied and `text` typed into it.
  bool TypeIntoField(const FieldSpot& spot, const std::string& text, ViewField& field) {
    if (spot.kind != 0) {
      TWinControl* control = ControlAt(spot);
      POINT middle{};
      if (control == nullptr || !ShownMiddle(control, middle)) return false;
      ClickAt(control, middle.x, middle.y);
    } else {
      if (!IsWindow(spot.window) || !IsWindowVisible(spot.window)) return false;
      RECT place{};
      GetWindowRect(spot.window, &place);
      ClickScreen(POINT{(place.left + place.right) / 2, (place.top + place.bottom) / 2});
      if (GetFocus() != spot.window) return false;
    }
    if (!FocusTakesText()) return false;
    SetWindowTextA(GetFocus(), "");
    Press(VK_END);
    TypeText(text);
    field = KeysNow();
    return field.text == text;
  }
  // The next field in turn clicked and "abc" typed into it; a view's cell made active.
  bool TypeIntoNextField(ViewField& field, std::string& name) {
    for (std::size_t tried = 0; tried < fields_.size(); ++tried) {
      const FieldSpot& spot = fields_[nextField_++ % fields_.size()];
      if (TypeIntoField(spot, "abc", field)) {
        name = spot.name;
        return true;
      }
    }
    return false;
  }

  // ---- One command ---------------------------------------------------------------------------

  enum CloseBy { kEsc, kCloseBox, kButton };
  static std::string CloseName(CloseBy how, int button) {
    switch (how) {
      case kEsc: return "Esc";
      case kCloseBox: return "its close box";
      default: return "its button " + std::to_string(button + 1);
    }
  }
  void Found(const std::string& check, const std::string& what) { findings_[check].insert(what); }

  // The buttons of a form that close it: its cancel button and those that answer it.
  static std::vector<TButton*> ClosingButtons(HWND window) {
    std::vector<TButton*> buttons;
    auto* form = dynamic_cast<TForm*>(TWinControl::FromHandle(window));
    if (form == nullptr) return buttons;
    std::vector<TWinControl*> controls;
    ShownControls(form, controls);
    for (TWinControl* control : controls) {
      if (auto* button = dynamic_cast<TButton*>(control); button != nullptr && (button->Cancel() || button->ModalResult() != mrNone))
        buttons.push_back(button);
    }
    return buttons;
  }
  // The window (a form's, shown) is the topmost window of the program and has the keyboard.
  void LookAt(const std::string& name, HWND window) {
    Settle();
    const std::vector<zuvo::platform::StackedWindow> stacked = zuvo::platform::StackedWindows();
    for (const zuvo::platform::StackedWindow& above : stacked) {
      if (above.window == window) break;
      // Its own windows (a hint, a list it dropped down) may lie over it.
      if (above.window != nullptr && GetWindow(above.window, GW_OWNER) == window) continue;
      Found("not the topmost window of the program", name + " (under " + (above.standardDialog ? "a standard dialog " : "") + above.caption + ")");
      break;
    }
    const HWND focus = GetFocus();
    if (GetActiveWindow() != window || focus == nullptr || GetAncestor(focus, GA_ROOT) != window)
      Found("without the keyboard", name);
  }
  // Closes a window the way `how` says; false when it has no such way (no closing button of
  // that number).
  bool CloseWindow(const std::string& name, HWND window, CloseBy how, int button) {
    switch (how) {
      case kEsc:
        Press(VK_ESCAPE, "\x1b");
        break;
      case kCloseBox:
        zuvo::platform::SimulateCloseRequest(window);
        Settle();
        break;
      case kButton: {
        const std::vector<TButton*> buttons = ClosingButtons(window);
        if (button >= static_cast<int>(buttons.size())) return false;
        TButton* target = buttons[static_cast<std::size_t>(button)];
        SimulateMouse(target->Handle(), WM_LBUTTONDOWN, target->Width() / 2, target->Height() / 2, MK_LBUTTON);
        SimulateMouse(target->Handle(), WM_LBUTTONUP, target->Width() / 2, target->Height() / 2, 0);
        Settle();
        break;
      }
    }
    auto* form = dynamic_cast<TForm*>(TWinControl::FromHandle(window));
    // A modal run's form hides as its run ends, once it has its answer.
    const bool answered = form != nullptr && form->Modal() && form->ModalResult() != mrNone;
    if (IsWindow(window) && IsWindowVisible(window) && !answered) {
      // Still up: a box it asked (answered by the doubles) or a refusal keeps it; it is cancelled.
      if (how != kButton) Found("not closed by " + CloseName(how, button), name);
      if (form != nullptr && form->Modal()) {
        form->SetModalResult(mrCancel);
      } else {
        SendMessageA(window, WM_CLOSE, 0, 0);
      }
      Settle();
    }
    return true;
  }
  // The standard dialog up is the topmost window of the program with the keyboard.
  void LookAt(const std::string& name, zuvo::platform::LiveDialog& dialog) {
    const std::vector<zuvo::platform::StackedWindow> stacked = zuvo::platform::StackedWindows();
    if (stacked.empty() || !stacked.front().standardDialog) {
      const std::string over = stacked.empty()                               ? std::string("nothing on the screen")
                               : stacked.front().window == frame_->Handle() ? std::string("the main window")
                                                                            : "\"" + stacked.front().caption + "\"";
      Found("not the topmost window of the program", name + " (under " + over + ")");
    }
    if (!dialog.HasKeyboard()) Found("without the keyboard", name);
  }
  bool CloseDialog(const std::string& name, zuvo::platform::LiveDialog& dialog, CloseBy how, int button) {
    switch (how) {
      case kEsc: dialog.PressEscape(); break;
      case kCloseBox: dialog.CloseBox(); break;
      case kButton: {
        const std::vector<std::string> buttons = dialog.Buttons();
        if (button >= static_cast<int>(buttons.size())) return false;
        dialog.ClickButton(buttons[static_cast<std::size_t>(button)]);
        break;
      }
    }
    zuvo::platform::ProcessPendingMessages();
    if (dialog.Open() && how != kButton) Found("not closed by " + CloseName(how, button), name);
    return true;
  }

  // One command: `prepare` leaves the keys where the trader would have them (an edit field
  // typed into, or where a right click leaves them), `open` runs it. The dialog it opens (a
  // modal run, a standard dialog, a window of its own) is looked at and closed `how`; after, the
  // keys must be back. Returns whether it opened one, and the number of closing buttons seen.
  struct Outcome {
    bool opened = false;
    int buttons = 0;
    bool closedThatWay = true;
  };
  Outcome Check(const std::string& what, const std::function<void(ViewField&, std::string&)>& prepare,
                const std::function<void()>& open, CloseBy how, int button = 0) {
    SCOPED_TRACE(what);
    Outcome outcome;
    clock_.FastForward(kBetweenClicksMs);
    ViewField field;
    std::string fieldName;
    prepare(field, fieldName);
    Quiet();
    if (field.edit == nullptr) field = KeysNow();
    const std::string context = what + " (keys in " + (fieldName.empty() ? std::string("the control clicked") : fieldName) + ")";
    const std::set<HWND> before = ShownWindows();
    // A command that makes another view the active one (the status bar's, acting on a chart)
    // takes the keys there before its dialog: they go back there, not to the field.
    TMultiViewChild* const activeBefore = frame_->PageWindow() != nullptr ? frame_->PageWindow()->activeCell : nullptr;
    bool viewChanged = false;
    auto noteView = [&] {
      viewChanged = viewChanged || frame_->PageWindow() == nullptr || frame_->PageWindow()->activeCell != activeBefore;
    };
    int depth = 0;
    runner->onRun = [&](TForm& form) {
      if (depth++ > 0) return;   // a dialog it opens on its own is cancelled by the runner
      noteView();
      const std::string name = context + " > " + form.ClassName() + " \"" + form.Caption() + "\"";
      opening_ = std::string(form.ClassName()) + " \"" + form.Caption() + "\"";
      outcome.opened = true;
      LookAt(name, form.Handle());
      outcome.buttons = static_cast<int>(ClosingButtons(form.Handle()).size());
      outcome.closedThatWay = CloseWindow(name, form.Handle(), how, button);
      if (!outcome.closedThatWay) form.SetModalResult(mrCancel);
    };
    look_ = [&](zuvo::platform::LiveDialog& dialog) {
      if (depth++ > 0) return;
      noteView();
      const std::string name = context + " > the " + zuvo::platform::DialogKindName(dialog.Request().kind) + " dialog";
      opening_ = std::string("the standard ") + zuvo::platform::DialogKindName(dialog.Request().kind) + " dialog";
      outcome.opened = true;
      LookAt(name, dialog);
      outcome.buttons = static_cast<int>(dialog.Buttons().size());
      outcome.closedThatWay = CloseDialog(name, dialog, how, button);
    };
    // A box (a program that could not start, a question) is a real window here, answered as a
    // careful trader answers it.
    bool openedBox = false;
    std::optional<zuvo::platform::ScopedLiveMessageBoxes> liveBoxes;
    liveBoxes.emplace([&](const zuvo::platform::MessageBoxRequest& request) {
      if (depth++ > 0) return CarefulBoxes::CarefulAnswer(request.buttons);
      noteView();
      opening_ = "the box \"" + request.text + "\"";
      outcome.opened = true;
      openedBox = true;
      return CarefulBoxes::CarefulAnswer(request.buttons);
    });
    open();
    Settle();
    // A program the desktop's opener found none for says so when the opener ends.
    openers_.EndAll();
    Settle();
    liveBoxes.reset();
    runner->onRun = nullptr;
    look_ = nullptr;
    // A window of its own (not a modal run) that came up with the command, also after a box it
    // asked first (预警功能已禁用。要启用吗?). A command that showed another page or view gives
    // that view the keys.
    noteView();
    if (!outcome.opened || openedBox) {
      for (HWND window : ShownWindows()) {
        if (before.count(window) != 0 || !TakesInput(window)) continue;
        const std::string name = context + " > " + TextOf(window);
        opening_ = "the window \"" + TextOf(window) + "\"";
        outcome.opened = true;
        LookAt(name, window);
        outcome.buttons = static_cast<int>(ClosingButtons(window).size());
        outcome.closedThatWay = CloseWindow(name, window, how, button);
        break;
      }
    }
    if (outcome.opened && outcome.closedThatWay) {
      ++dialogs_;
      if (how == kEsc) opened_.insert(opening_);
      const std::string after = viewChanged ? std::string() : FieldAfter(field, "def");
      if (!after.empty()) Found("the keys not back after " + CloseName(how, button), context + ": " + after);
    }
    Look shown;
    shown.windows = before;
    Restore(shown);
    return outcome;
  }
  static bool TakesInput(HWND window) { return IsWindowVisible(window) && IsWindowEnabled(window); }

  // Every command of a menu `open` shows: first each with Esc (the session's first opening of each
  // dialog), then again each that opened one with its close box and with each of its buttons.
  void Commands(const std::string& name, const std::function<void(const std::vector<std::string>&)>& open,
                const std::function<void(ViewField&, std::string&)>& prepare) {
    ViewField ignored;
    std::string ignoredName;
    prepare(ignored, ignoredName);
    const int shownBefore = menus->shown;
    open({});
    if (menus->shown == shownBefore) {
      ADD_FAILURE() << name << ": the click shows no menu";
      return;
    }
    const std::vector<MenuLeaf> leaves = menus->leaves;
    std::vector<std::pair<MenuLeaf, int>> opening;
    for (const MenuLeaf& leaf : leaves) {
      if (!leaf.enabled) continue;
      const Outcome outcome = Check(name + " > " + leaf.Text(), prepare, [&] { open(leaf.path); }, kEsc);
      if (HasFatalFailure()) return;
      if (outcome.opened) opening.emplace_back(leaf, outcome.buttons);
    }
    for (const auto& [leaf, buttons] : opening) {
      Check(name + " > " + leaf.Text(), prepare, [&] { open(leaf.path); }, kCloseBox);
      for (int b = 0; b < buttons; ++b) Check(name + " > " + leaf.Text(), prepare, [&] { open(leaf.path); }, kButton, b);
      if (HasFatalFailure()) return;
    }
  }
  // The keys in the next field of a view before a command of the main window.
  std::function<void(ViewField&, std::string&)> InAField() {
    return [this](ViewField& field, std::string& name) {
      if (!TypeIntoNextField(field, name)) ADD_FAILURE() << "no field of a view takes the keys";
    };
  }

  void StartDialogSweep() {
    StartSweep();
    ASSERT_FALSE(HasFatalFailure());
    live_.emplace([this](zuvo::platform::LiveDialog& dialog) {
      if (look_) look_(dialog);
    });
    // The quick-order bar shown (交易 > 闪电手), its fields among those typed into.
    frame_->ShowQuickOrderBar(true);
    Settle();
    FindFields();
    ASSERT_FALSE(HasFatalFailure());
    std::string names;
    for (const FieldSpot& spot : fields_) names += " [" + spot.name + "]";
    std::cout << "text fields of the main window:" << names << std::endl;
    // The news view's search and the six lots fields of the quick-order bar at least.
    ASSERT_GE(fields_.size(), 1u + EQuickDeal::kGroups) << names;
  }
  void TearDown() override {
    live_.reset();
    CommandSweep::TearDown();
  }
  void Report() {
    std::string text;
    for (const auto& [check, what] : findings_) {
      text += "\n" + check + " [" + std::to_string(what.size()) + "]:";
      for (const std::string& one : what) text += "\n  " + one;
    }
    EXPECT_TRUE(findings_.empty()) << "of " << dialogs_ << " dialogs opened and closed:" << text;
    std::string names;
    for (const std::string& name : opened_) names += "\n  " + name;
    std::cout << dialogs_ << " dialogs opened and closed, of " << opened_.size() << " kinds:" << names << std::endl;
  }

  std::vector<FieldSpot> fields_;
  std::size_t nextField_ = 0;
  int dialogs_ = 0;
  std::map<std::string, std::set<std::string>> findings_;
  std::set<std::string> opened_;   // the dialogs the walk reached
  std::string opening_;
  std::function<void(zuvo::platform::LiveDialog&)> look_;
  std::optional<zuvo::platform::ScopedLiveDialogs> live_;
};

// The main window's menus through its menu bar, and the status bar's menu, the keys in an edit
// field of a view.
TEST_F(DialogKeysSweep, EveryDialogOfTheMenusIsOnTopWithTheKeysAndGivesThemBack) {
  StartDialogSweep();
  ASSERT_FALSE(HasFatalFailure());
  TMenuItem* root = frame_->MainMenu1->Items();
  for (int place = 0; place < root->Count(); ++place) {
    if (!root->Items(place)->Visible()) continue;
    Commands(root->Items(place)->Caption(), [&](const std::vector<std::string>& path) { ASSERT_TRUE(OpenBarMenu(place, path)); },
             InAField());
    if (HasFatalFailure()) return;
  }
  Commands("status bar", [&](const std::vector<std::string>& path) {
    menus->Choose(path);
    ClickAt(frame_->StatusPanel1, 20, frame_->StatusPanel1->ClientHeight() / 2, true);
  }, InAField());
  Report();
}

// Every tool button and every hot key (a chord; typed keys go to the field), the keys in an edit
// field of a view; every view's right-click menu, the keys where the right click leaves them.
TEST_F(DialogKeysSweep, EveryDialogOfTheToolButtonsHotKeysAndRightClickMenusIsOnTopWithTheKeysAndGivesThemBack) {
  StartDialogSweep();
  ASSERT_FALSE(HasFatalFailure());
  std::vector<std::pair<std::string, std::function<void()>>> commands;
  TToolBar* bar = frame_->ToolBar1;
  for (int i = 0; i < bar->ButtonCount(); ++i) {
    TToolButton* button = bar->Buttons(i);
    if (!button->Visible() || !button->Enabled() || button->Style() == tbsSeparator || button->Style() == tbsDivider)
      continue;
    commands.emplace_back("tool button " + button->Hint(), [this, button] {
      if (button->Visible() && button->Enabled())
        ClickAt(frame_->ToolBar1, button->Left() + button->Width() / 2, button->Top() + button->Height() / 2);
    });
  }
  for (int i = 0; i < kHotKeyCount; ++i) {
    const HotKeyRecord& record = HotKeyTable[i];
    if (record.commandId == 0 || (record.keyMask & kKeyEnter) != 0) continue;
    UINT modifiers = 0;
    if ((record.keyMask & kKeyCtrl) != 0) modifiers |= MK_CONTROL;
    if ((record.keyMask & kKeyShift) != 0) modifiers |= MK_SHIFT;
    if ((record.keyMask & kKeyAlt) != 0) modifiers |= zuvo::platform::kSimulatedAlt;
    int key = 0;
    for (int f = 1; f <= 12; ++f) {
      if ((record.keyMask & KeyF(f)) != 0) key = VK_F1 + f - 1;
    }
    if (key == 0 && modifiers != 0 && std::strlen(record.typedKeys) == 1) key = static_cast<unsigned char>(record.typedKeys[0]);
    // Typed keys and the caret keys of an edit are the field's own.
    if (key == 0) continue;
    char text[kHotKeyTextSize];
    FormatHotKey(record, text, sizeof text);
    commands.emplace_back(std::string("hot key ") + text + " " + record.name, [this, key, modifiers] {
      SimulateKey(frame_->Handle(), key, true, modifiers);
      SimulateKey(frame_->Handle(), key, false, modifiers);
      Settle();
    });
  }
  std::vector<std::pair<std::size_t, int>> opening;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const Outcome outcome = Check(commands[i].first, InAField(), commands[i].second, kEsc);
    if (HasFatalFailure()) return;
    if (outcome.opened) opening.emplace_back(i, outcome.buttons);
  }
  for (const auto& [i, buttons] : opening) {
    Check(commands[i].first, InAField(), commands[i].second, kCloseBox);
    for (int b = 0; b < buttons; ++b) Check(commands[i].first, InAField(), commands[i].second, kButton, b);
    if (HasFatalFailure()) return;
  }
  for (const ViewKind kind : kEveryViewKind) {
    Commands("view " + std::to_string(kind), [&](const std::vector<std::string>& path) { RightClickView(kind, path); },
             [&](ViewField&, std::string&) { RightClickView(kind, {}); });
    if (HasFatalFailure()) return;
  }
  Report();
}

// A field of the main window typed into (the news view's search, each lots field of the
// quick-order bar), then a dialog, a box from a program that could not start or a window of its
// own opened from the menu bar or the tool bar and closed by Esc: the field has the keys back
// with its text and caret, and what is typed next follows the text.
TEST_F(DialogKeysSweep, TextTypedIntoAFieldOfTheMainWindowGoesOnAfterADialogOrABoxClosedByEsc) {
  StartSweep();
  ASSERT_FALSE(HasFatalFailure());
  frame_->ShowQuickOrderBar(true);
  Settle();
  ASSERT_NE(frame_->QuickDeal, nullptr);
  auto* news = dynamic_cast<TMsgFormView*>(Cell(VIEW_NEWS));
  ASSERT_NE(news, nullptr);
  // The news search by its place in its view, which may be made anew between the commands.
  std::vector<TWinControl*> controls;
  ShownControls(news, controls);
  const auto search = std::find(controls.begin(), controls.end(), news->ComboBox1);
  ASSERT_NE(search, controls.end());
  std::vector<FieldSpot> fields = {{VIEW_NEWS, static_cast<std::size_t>(search - controls.begin()), nullptr, "the news search"}};
  for (int i = 0; i < EQuickDeal::kGroups; ++i) fields.push_back({0, 0, frame_->QuickDeal->edits[i], QuickDealFieldName(i)});
  const std::pair<const char*, std::function<void()>> openers[] = {
      {"帮助 > 用户信息", [&] { ASSERT_TRUE(OpenBarMenu(9, {"用户信息(&U)"})); }},
      {"工具 > 选项", [&] { ASSERT_TRUE(OpenBarMenu(8, {"选项(&O)"})); }},
      {"工具 > 计算器", [&] { ASSERT_TRUE(OpenBarMenu(8, {"计算器(&C)"})); }},
      {"预警 tool button", [&] { ClickToolButton("预警设置"); }},
  };
  // Boxes are real windows here, closed by Esc as the trader closes them.
  zuvo::platform::ScopedLiveMessageBoxes live([&](const zuvo::platform::MessageBoxRequest&) {
    Press(VK_ESCAPE, "\x1b");
    return 0;
  });
  for (const FieldSpot& spot : fields) {
    for (const auto& [name, open] : openers) {
      SCOPED_TRACE(spot.name + ", " + name);
      ViewField field;
      ASSERT_TRUE(TypeIntoField(spot, "abc", field));
      ASSERT_EQ(field.text, "abc");
      const std::set<HWND> before = ShownWindows();
      const std::size_t runs = runner->ran.size();
      runner->onRun = [&](TForm&) { Press(VK_ESCAPE, "\x1b"); };
      open();
      Settle();
      // A window that is not a modal run (the alarm list) is closed by Esc the same way.
      if (runner->ran.size() == runs) {
        for (HWND window : ShownWindows()) {
          if (before.count(window) == 0) Press(VK_ESCAPE, "\x1b");
        }
      }
      runner->onRun = nullptr;
      EXPECT_EQ(ShownWindows(), before) << "Esc closed what came up";
      EXPECT_EQ(FieldAfter(field, "def"), "");
      RestorePage();
    }
  }
}

// The trader types into a lots field of the quick-order bar, opens 新闻 > 系统消息, goes back to
// the main window, works in another program, comes back to the system message (the windowing
// system activates it), then opens 帮助 > 用户信息 from the main window's menu bar and closes it
// by Esc: the field has the keys back, as after any window of ours that closed, and the main
// window left for the other program and taken again by the windowing system gives them back the
// same way.
TEST_F(DialogKeysSweep, AFieldHasTheKeysBackAfterAnotherProgramAndThePopUpHadThem) {
  StartSweep();
  ASSERT_FALSE(HasFatalFailure());
  frame_->ShowQuickOrderBar(true);
  Settle();
  ASSERT_NE(frame_->QuickDeal, nullptr);
  int newsMenu = -1;
  for (int i = 0; i < frame_->MainMenu1->Items()->Count(); ++i) {
    if (frame_->MainMenu1->Items()->Items(i)->Caption() == "新闻") newsMenu = i;
  }
  ASSERT_GE(newsMenu, 0);
  const FieldSpot spot{0, 0, frame_->QuickDeal->edits[0], QuickDealFieldName(0)};

  {
    SCOPED_TRACE("the system message, another program, the message again, 用户信息");
    ViewField field;
    ASSERT_TRUE(TypeIntoField(spot, "1", field));
    ASSERT_TRUE(OpenBarMenu(newsMenu, {"系统消息(&S)"}));
    ASSERT_NE(SysMsgDlg, nullptr);
    const HWND popUp = SysMsgDlg->Handle();
    ASSERT_TRUE(IsWindowVisible(popUp));
    // The main window again, then another program, then the system message.
    ASSERT_TRUE(zuvo::platform::SimulateSystemActivation(frame_->Handle()));
    Settle();
    zuvo::platform::SimulateOtherProgramActive();
    Settle();
    EXPECT_EQ(GetActiveWindow(), nullptr) << "another program has the keyboard";
    ASSERT_TRUE(zuvo::platform::SimulateSystemActivation(popUp));
    Settle();
    EXPECT_EQ(GetActiveWindow(), popUp);
    runner->onRun = [&](TForm&) { Press(VK_ESCAPE, "\x1b"); };
    ASSERT_TRUE(OpenBarMenu(9, {"用户信息(&U)"}));
    runner->onRun = nullptr;
    EXPECT_EQ(FieldAfter(field, "2"), "");
    SendMessageA(popUp, WM_CLOSE, 0, 0);
    Settle();
  }
  {
    SCOPED_TRACE("another program, the main window again");
    ViewField field;
    ASSERT_TRUE(TypeIntoField(spot, "3", field));
    zuvo::platform::SimulateOtherProgramActive();
    Settle();
    ASSERT_TRUE(zuvo::platform::SimulateSystemActivation(frame_->Handle()));
    Settle();
    EXPECT_EQ(FieldAfter(field, "4"), "");
  }
}

// ---- Windows that come up on their own, and the pages the list cycles, over a field ------------------

// The fields of the main window as the walk finds them, the keys in one of them with "1" typed,
// then something the trader did not do: a window coming up on its own, the quote list paging
// on. The field keeps the keys, and the "2" typed next follows the "1".
class FieldsKeepTheKeysSweep : public DialogKeysSweep {
 protected:
  void SetUp() override {
    DialogKeysSweep::SetUp();
    // A question box that comes up is a real window, answered 否 (no reconnect) and noted.
    boxes_.emplace([this](const zuvo::platform::MessageBoxRequest& request) {
      asked_.push_back(request.text);
      return IDNO;
    });
  }
  void TearDown() override {
    boxes_.reset();
    DialogKeysSweep::TearDown();
  }
  // The field clicked and "1" typed into it: what it holds, or the reason it could not be.
  bool TypeOne(const FieldSpot& spot, ViewField& field) { return TypeIntoField(spot, "1", field); }
  // Each field found, in turn, with `happen` between the "1" and the "2". A row of the list is
  // clicked first, as the trader does, so that the list is the active cell and the field before
  // has let the keys go.
  void EachField(const std::string& what, const std::function<void()>& happen) {
    for (const FieldSpot& spot : fields_) {
      SCOPED_TRACE(what + " while " + spot.name + " has the keys");
      Activate(VIEW_REPORT);
      ASSERT_FALSE(HasFatalFailure());
      ASSERT_FALSE(ModalRunOpen()) << "the field before holds nothing";
      ViewField field;
      ASSERT_TRUE(TypeOne(spot, field));
      const std::set<HWND> shown = ShownWindows();
      const std::size_t askedBefore = asked_.size();
      happen();
      for (std::size_t i = askedBefore; i < asked_.size(); ++i) ADD_FAILURE() << "a box asked \"" << asked_[i] << "\"";
      EXPECT_EQ(FieldAfter(field, "2"), "");
      for (HWND window : ShownWindows()) {
        if (shown.count(window) == 0) SendMessageA(window, WM_CLOSE, 0, 0);
      }
      Settle();
      RestorePage();
      if (HasFatalFailure()) return;
    }
  }
  std::optional<zuvo::platform::ScopedLiveMessageBoxes> boxes_;
  std::vector<std::string> asked_;
};

// Every window the program brings up on its own (the alarm's 预警系统, the fired orders'
// dialog, the system message of a news push, the server's text, the note that the reconnects
// have stopped...), as its source brings it up, over every field: it comes up and the field keeps
// the keys. With the keys on a view at rest (the list's grid) the window takes them, so that its
// buttons' keys act in it.
TEST_F(FieldsKeepTheKeysSweep, AWindowThatComesUpOnItsOwnLeavesTheKeysInTheFieldTypedInto) {
  StartDialogSweep();
  ASSERT_FALSE(HasFatalFailure());
  ArmTriggeredOrder();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_GE(PopUpSources().size(), 6u) << "the windows that come up on their own are registered";
  for (const PopUpSource& source : PopUpSources()) {
    EachField(source.name, [&] {
      source.bringUp();
      Settle();
    });
    if (HasFatalFailure()) return;
  }
  SCOPED_TRACE("预警系统 with the keys on the list's grid");
  Activate(VIEW_REPORT);
  ASSERT_FALSE(HasFatalFailure());
  auto* list = dynamic_cast<TReportView*>(Cell(VIEW_REPORT));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(GetFocus(), list->DrawGrid1->Handle());
  const auto alarm = std::find_if(PopUpSources().begin(), PopUpSources().end(),
                                  [](const PopUpSource& source) { return source.name == "预警系统"; });
  ASSERT_NE(alarm, PopUpSources().end());
  alarm->bringUp();
  Settle();
  ASSERT_NE(AlarmWin, nullptr);
  EXPECT_TRUE(IsWindowVisible(AlarmWin->Handle()));
  EXPECT_EQ(GetActiveWindow(), AlarmWin->Handle()) << "a window that comes up over a view at rest has the keys";
}

// 工具 > 循环报价 on, the list the active cell: over two of its page steps a field keeps the keys,
// and the list has paged on.
TEST_F(FieldsKeepTheKeysSweep, TheListCyclingItsPagesLeavesTheKeysInTheFieldTypedInto) {
  StartDialogSweep();
  ASSERT_FALSE(HasFatalFailure());
  zuvo::shell::RefreshIntervals& intervals = zuvo::shell::ProcessRefreshIntervals();
  const int pageTime = intervals.pageTime;
  intervals.pageTime = 3;
  frame_->QuoteCycling = true;
  EachField("the pages cycling", [&] {
    // The list's rows all fit in its cell: the steps are seen in the K-line chart, which steps
    // to the next instrument at each.
    TMultiViewChild* chart = Cell(VIEW_KLINE);
    ASSERT_NE(chart, nullptr);
    int steps = 0;
    for (int second = 0; second < 2 * intervals.pageTime; ++second) {
      const STKPTR was = chart->attr.instrument;
      clock_.FastForward(1000);
      Settle();
      if (!(chart->attr.instrument == was)) ++steps;
    }
    // The news search holds the dialog state while it has the keys, and the charts take no
    // step behind a dialog.
    if (!ModalDialogOpen()) {
      EXPECT_EQ(steps, 2) << "the chart stepped on at each page step";
    }
  });
  frame_->QuoteCycling = false;
  intervals.pageTime = pageTime;
}

// A program that cannot start says so in a box (工具 > 计算器, 工具 > 颜色字体), over a field typed
// into. The main window's one-second tick may land at any step: after the box held the main
// window and before the windowing system activated the box, or after the box was answered. The
// field has the keys back each time, and the "2" typed follows the "1".
TEST_F(FieldsKeepTheKeysSweep, AFailedStartsBoxGivesTheKeysBackWhereverTheSecondsTickLands) {
  StartDialogSweep();
  ASSERT_FALSE(HasFatalFailure());
  // The box as the windowing system shows it, slow to come up: the tick first, then the answer.
  class SlowBoxes : public zuvo::platform::MessageBoxService {
   public:
    explicit SlowBoxes(std::function<void()> tick) : tick_(std::move(tick)) {}
    int Show(const zuvo::platform::MessageBoxRequest& request) override {
      texts.push_back(request.text);
      tick_();
      return IDOK;
    }
    std::vector<std::string> texts;

   private:
    std::function<void()> tick_;
  };
  bool tickInBox = false;
  auto boxes = std::make_shared<SlowBoxes>([&] {
    if (tickInBox) frame_->Timer1Timer(nullptr);
  });
  boxes_.reset();
  const std::shared_ptr<zuvo::platform::MessageBoxService> previous = zuvo::platform::SetMessageBoxService(boxes);
  const std::pair<const char*, std::vector<std::string>> openers[] = {{"工具 > 计算器", {"计算器(&C)"}},
                                                                       {"工具 > 颜色字体", {"颜色字体(&T)"}}};
  for (const bool inBox : {true, false}) {
    tickInBox = inBox;
    for (const auto& [name, path] : openers) {
      EachField(std::string(name) + (inBox ? ", the tick before the box is up" : ", the tick after the box"), [&] {
        const std::size_t shown = boxes->texts.size();
        ASSERT_TRUE(OpenBarMenu(8, path));
        Settle();
        ASSERT_EQ(boxes->texts.size(), shown + 1) << "the box said the program did not start";
        frame_->Timer1Timer(nullptr);
        Settle();
      });
      if (HasFatalFailure()) break;
    }
  }
  zuvo::platform::SetMessageBoxService(previous);
}

// ---- Windows that come up on their own, over every dialog ------------------------------------------

// Every window that comes up on its own (each registered source, brought up as its source does)
// with every dialog the commands open (the main menus, the status bar's menu, the tool bar, every
// view's right-click menu, the buttons of the windows they leave open: 预警设置's 添加 and 修改),
// the keyboard wizard and the order wizard's instrument picker, in both orders: the dialog open
// and the window coming up over it, and the window up and the trader opening the dialog then;
// and each dialog again as its own buttons grow it (the order wizard's lower panel, the login's
// 配置), open when the window comes up. On the trader's screen (1280 x 1024) a window that came up
// over the dialog lies whole on it under no other window, clear of the dialog where there is room
// beside it, and never over the control with the keyboard; a dialog the trader opens lies under
// no window. A digit typed lands in the dialog's field and no key reaches a window that came up,
// the main window or the trading program (the triggered order listed: Return there is 下单); once
// the window that came up is closed, by its close box, by Esc after a click on it or by its
// button, the keyboard is back in the field with its text, caret and selection as they were, and
// the next digit goes after the first. What is found is gathered and told at the end, by check,
// each with the pop-up, the dialog and the order.
class PopUpOverDialogsSweep : public CommandSweep {
 protected:
  void SetUp() override {
    CommandSweep::SetUp();
    keyHook_ = zuvo::platform::AddMessageHook([this](MSG& msg) {
      if (msg.message == WM_KEYDOWN || msg.message == WM_CHAR) keyRoots_.push_back(GetAncestor(msg.hwnd, GA_ROOT));
      return false;
    });
  }
  void TearDown() override {
    zuvo::platform::RemoveMessageHook(keyHook_);
    CommandSweep::TearDown();
  }

  static HWND FocusRoot() { return GetFocus() != nullptr ? GetAncestor(GetFocus(), GA_ROOT) : nullptr; }
  static std::string Caption(HWND window) {
    std::string text(static_cast<std::size_t>(std::max(GetWindowTextLengthA(window), 0)) + 1, '\0');
    text.resize(static_cast<std::size_t>(std::max(GetWindowTextA(window, text.data(), static_cast<int>(text.size())), 0)));
    return text;
  }
  static bool Shown(HWND window) { return window != nullptr && IsWindow(window) && IsWindowVisible(window); }

  // The windows a source brought up (new shown top-level windows).
  std::vector<HWND> BringUp(const PopUpSource& source, const std::set<HWND>& before) {
    source.bringUp();
    Settle();
    std::vector<HWND> up;
    for (HWND window : ShownWindows()) {
      if (before.count(window) == 0) up.push_back(window);
    }
    return up;
  }
  // The sources that bring up a window of their own when no dialog is open (the others ask a
  // question, answered by the doubles, or show nothing but the ticker).
  void FindWindowSources() {
    const std::vector<PopUpSource>& sources = PopUpSources();
    for (std::size_t i = 0; i < sources.size(); ++i) {
      const std::set<HWND> before = ShownWindows();
      const std::vector<HWND> up = BringUp(sources[i], before);
      if (!up.empty()) windowSources_.push_back(i);
      for (HWND window : up) SendMessageA(window, WM_CLOSE, 0, 0);
      Settle();
    }
  }

  // A click on a cell of the main window behind the dialog.
  void ClickBehind() {
    TMultiViewMain* page = frame_->PageWindow();
    if (page == nullptr || page->cells.GetSize() == 0) return;
    TMultiViewChild* cell = page->cells[0];
    SimulateMouse(cell->Handle(), WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
    SimulateMouse(cell->Handle(), WM_LBUTTONUP, 5, 5, 0);
    Settle();
  }
  // A click straight on a window, at a point of its client area.
  void ClickOn(HWND window, int x, int y) {
    SimulateMouse(window, WM_MOUSEMOVE, x, y, 0);
    SimulateMouse(window, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    SimulateMouse(window, WM_LBUTTONUP, x, y, 0);
    Settle();
  }
  void Type(int key, const char* text = nullptr) {
    SimulateKey(frame_->Handle(), key, true, 0, text);
    SimulateKey(frame_->Handle(), key, false, 0);
    Settle();
  }

  // ---- What is found -------------------------------------------------------------------------

  // One pop-up with one dialog in one order.
  struct Pairing {
    std::string popUp;
    std::string dialog;
    const char* order;
  };
  void Found(const Pairing& pairing, const std::string& check, const std::string& detail = "") {
    findings_[check][pairing.popUp + " (" + pairing.order + ")"].insert(pairing.dialog + (detail.empty() ? "" : " " + detail));
  }
  // By check, then by pop-up and order: the dialogs.
  std::string Summary() const {
    std::string text;
    for (const auto& [check, byPopUp] : findings_) {
      std::size_t count = 0;
      for (const auto& entry : byPopUp) count += entry.second.size();
      text += "\n" + check + " [" + std::to_string(count) + "]:";
      for (const auto& [popUp, dialogs] : byPopUp) {
        text += "\n  " + popUp + ":";
        for (const std::string& dialog : dialogs) text += (dialog == *dialogs.begin() ? " " : "; ") + dialog;
      }
    }
    return text;
  }

  // The window with the keyboard lies under no shown window: none above it in the stacking
  // meets it on the screen.
  void CheckUncovered(const Pairing& pairing) {
    const HWND root = FocusRoot();
    if (root == nullptr) {
      Found(pairing, "no window has the keyboard");
      return;
    }
    const std::vector<zuvo::platform::StackedWindow> stacking = zuvo::platform::StackedWindows();
    if (std::none_of(stacking.begin(), stacking.end(), [root](const auto& stacked) { return stacked.window == root; })) {
      Found(pairing, "the window with the keyboard is not in the stacking");
      return;
    }
    RECT mine{};
    GetWindowRect(root, &mine);
    for (const std::string& caption : Over(root, mine))
      Found(pairing, "the window with the keyboard lies under another", "(" + Caption(root) + " under " + caption + ")");
  }

  // The shown windows above `window` in the stacking that meet `area` on the screen (boxes,
  // answered by the doubles here, have no window to read).
  static std::vector<std::string> Over(HWND window, const RECT& area) {
    std::vector<std::string> over;
    for (const zuvo::platform::StackedWindow& stacked : zuvo::platform::StackedWindows()) {
      if (stacked.window == window) break;
      if (stacked.window == nullptr || !Shown(stacked.window)) continue;
      RECT theirs{}, both{};
      GetWindowRect(stacked.window, &theirs);
      if (IntersectRect(&both, &area, &theirs)) over.push_back(stacked.caption);
    }
    return over;
  }
  // The control with the keyboard lies under no shown window.
  void CheckKeysInSight(const Pairing& pairing) {
    const HWND focus = GetFocus();
    if (focus == nullptr) {
      Found(pairing, "no window has the keyboard");
      return;
    }
    RECT keys{};
    GetWindowRect(focus, &keys);
    for (const std::string& caption : Over(FocusRoot(), keys))
      Found(pairing, "the control with the keyboard lies under another", "(" + Caption(FocusRoot()) + " under " + caption + ")");
  }
  // The work area has room for a window of `size` beside `area` (left, right, above or below it).
  static bool RoomBeside(const RECT& area, const RECT& size, const RECT& work) {
    const long width = size.right - size.left;
    const long height = size.bottom - size.top;
    return area.left - work.left >= width || work.right - area.right >= width || area.top - work.top >= height ||
           work.bottom - area.bottom >= height;
  }
  // Pop-ups that came up during the dialog's run: each lies whole on the work area under no other
  // window (under the window with the keyboard only where no place on the screen leaves the
  // control with the keys free: a dialog that is that control, the whole screen's capture), and
  // clear of the window with the keyboard when the work area has room for it beside that window;
  // the control with the keyboard lies under none.
  void CheckInSight(const Pairing& pairing, const std::vector<HWND>& up) {
    CheckKeysInSight(pairing);
    RECT work{}, keyboard{}, keys{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    const HWND root = FocusRoot();
    if (root != nullptr) {
      GetWindowRect(root, &keyboard);
      GetWindowRect(GetFocus(), &keys);
    }
    for (HWND window : up) {
      if (!Shown(window)) continue;
      RECT placed{}, both{};
      GetWindowRect(window, &placed);
      const std::string where = "(" + Caption(window) + " at " + std::to_string(placed.left) + "," + std::to_string(placed.top) + " " +
                                std::to_string(placed.right - placed.left) + "x" + std::to_string(placed.bottom - placed.top) + ")";
      if (placed.left < work.left || placed.top < work.top || placed.right > work.right || placed.bottom > work.bottom)
        Found(pairing, "the pop-up is not whole on the screen", where);
      for (const zuvo::platform::StackedWindow& stacked : zuvo::platform::StackedWindows()) {
        if (stacked.window == window) break;
        RECT theirs{};
        if (stacked.window == nullptr || !Shown(stacked.window) || !GetWindowRect(stacked.window, &theirs) ||
            !IntersectRect(&both, &placed, &theirs))
          continue;
        if (stacked.window == root && !RoomBeside(keys, placed, work)) continue;
        Found(pairing, "the pop-up lies under another window", "(" + Caption(window) + " under " + stacked.caption + ")");
      }
      if (root != nullptr && IntersectRect(&both, &placed, &keyboard) && RoomBeside(keyboard, placed, work))
        Found(pairing, "the pop-up meets the window with the keyboard though the screen has room beside it", where);
    }
  }

  // ---- The dialog's field ----------------------------------------------------------------------

  // The edit box of a dialog the trader types into, its text and selection (bytes) as they are.
  struct Field {
    HWND dialog = nullptr;
    HWND edit = nullptr;
    bool takesDigits = false;   // a digit typed there goes in at the caret
    std::string text;
    DWORD start = 0;
    DWORD end = 0;
  };
  static bool Writable(HWND window) {
    return Shown(window) && IsWindowEnabled(window) && SendMessageA(window, EM_GETLINECOUNT, 0, 0) >= 1 &&
           (GetWindowLongA(window, GWL_STYLE) & ES_READONLY) == 0;
  }
  static void Read(HWND edit, std::string& text, DWORD& start, DWORD& end) {
    text = Caption(edit);
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  }
  static std::string Describe(const std::string& text, DWORD start, DWORD end) {
    return "\"" + text + "\" " + std::to_string(start) + "-" + std::to_string(end);
  }
  // The field with the keyboard, else the dialog's first edit box, clicked (the caret put at
  // its end) and a digit typed into it.
  Field TypeIntoField(TForm& dialog) {
    Field field;
    field.dialog = dialog.Handle();
    if (GetFocus() != nullptr && FocusRoot() == field.dialog && Writable(GetFocus())) {
      field.edit = GetFocus();
    } else {
      std::vector<TWinControl*> controls;
      ShownControls(&dialog, controls);
      for (TWinControl* control : controls) {
        if (control != &dialog && Writable(control->Handle())) {
          field.edit = control->Handle();
          break;
        }
      }
    }
    if (field.edit == nullptr) return field;
    RECT area{};
    GetClientRect(field.edit, &area);
    ClickOn(field.edit, std::max<int>(1, area.right - 4), std::min<int>(8, area.bottom / 2));
    if (GetFocus() != field.edit) {
      field.edit = nullptr;
      return field;
    }
    Type(VK_END);
    Type('1', "1");
    Read(field.edit, field.text, field.start, field.end);
    // Whether the field takes a second digit at its caret (a field of one digit does not).
    field.takesDigits = TypeDigit(field) && Caption(field.edit) == Expected(field, '2');
    RestoreField(field);
    return field;
  }
  std::string Expected(const Field& field, char digit) const {
    std::string text = field.text;
    const std::size_t from = std::min<std::size_t>(field.start, text.size());
    const std::size_t to = std::min<std::size_t>(std::max(field.start, field.end), text.size());
    return text.substr(0, from) + digit + text.substr(to);
  }
  // '2' typed where the keyboard is; false (nothing typed) when it is not in the field.
  bool TypeDigit(const Field& field) {
    if (GetFocus() != field.edit) return false;
    Type('2', "2");
    return true;
  }
  // The field as it was: the digit taken out again, or the text and selection put back.
  void RestoreField(const Field& field) {
    if (field.edit == nullptr || !IsWindow(field.edit)) return;
    if (GetFocus() == field.edit && Caption(field.edit) == Expected(field, '2')) Type(VK_BACK, "\b");
    std::string text;
    DWORD start = 0, end = 0;
    Read(field.edit, text, start, end);
    if (text != field.text) SetWindowTextA(field.edit, field.text.c_str());
    if (text != field.text || start != field.start || end != field.end)
      SendMessageA(field.edit, EM_SETSEL, field.start, field.end);
    Settle();
  }

  // The keyboard put back where the sweep left it, for the next pairing: a click on the field
  // (or the dialog), its text and selection as they were.
  void Refocus(const Field& field) {
    if (!Shown(field.dialog)) return;
    if (field.edit != nullptr && Shown(field.edit)) {
      ClickOn(field.edit, 2, 2);
      RestoreField(field);
      if (field.edit != nullptr) SendMessageA(field.edit, EM_SETSEL, field.start, field.end);
    } else {
      ClickOn(field.dialog, 2, 2);
    }
  }

  // Keys typed now are the dialog's: a digit lands in its field; none reaches another window.
  void CheckKeys(const Field& field, const Pairing& pairing) {
    keyRoots_.clear();
    if (field.edit != nullptr && GetFocus() == field.edit) {
      Type('2', "2");
      if (field.takesDigits && Caption(field.edit) != Expected(field, '2'))
        Found(pairing, "a digit typed did not land in the field");
    } else {
      Type(VK_SHIFT);   // a key that does nothing anywhere
    }
    for (HWND root : keyRoots_) {
      if (root == field.dialog) continue;
      Found(pairing, root == frame_->Handle() ? "a key typed went to the main window" : "a key typed went to another window",
            "(" + Caption(root) + ")");
      break;
    }
    RestoreField(field);
  }

  // After the pop-up closed: the keyboard is back in the dialog, in its field with the text,
  // caret and selection as they were, and a digit typed goes after the first.
  void CheckBack(const Field& field, const Pairing& pairing, const std::string& how) {
    ++closings_;
    if (FocusRoot() != field.dialog) {
      Found(pairing, "after " + how + " the keyboard is not back in the dialog");
      Refocus(field);
      return;
    }
    if (field.edit == nullptr) return;
    if (GetFocus() != field.edit) {
      Found(pairing, "after " + how + " the keyboard is not back in the field");
      Refocus(field);
      return;
    }
    std::string text;
    DWORD start = 0, end = 0;
    Read(field.edit, text, start, end);
    if (text != field.text || start != field.start || end != field.end)
      Found(pairing, "after " + how + " the field's text and selection changed",
            "(" + Describe(field.text, field.start, field.end) + " became " + Describe(text, start, end) + ")");
    if (field.takesDigits && TypeDigit(field) && Caption(field.edit) != Expected(field, '2'))
      Found(pairing, "after " + how + " the next digit did not go after the text",
            "(\"" + field.text + "\" became \"" + Caption(field.edit) + "\")");
    RestoreField(field);
  }

  // ---- Closing a pop-up ------------------------------------------------------------------------

  enum CloseBy { kCloseBox, kEscAfterClick, kItsButton, kCloseWays };
  static const char* CloseName(int how) {
    switch (how) {
      case kCloseBox: return "a click on its close box";
      case kEscAfterClick: return "Esc after a click on it";
      default: return "a click on its button";
    }
  }
  // The button that closes a window (its cancel button); null when it has none.
  static TButton* CancelButton(HWND window) {
    auto* form = dynamic_cast<TForm*>(TWinControl::FromHandle(window));
    if (form == nullptr) return nullptr;
    std::vector<TWinControl*> controls;
    ShownControls(form, controls);
    for (TWinControl* control : controls) {
      if (auto* button = dynamic_cast<TButton*>(control); button != nullptr && button->Cancel()) return button;
    }
    return nullptr;
  }
  // Closes a window that came up, the way `how` says; false when that way does not apply (a
  // window without a button of its own).
  bool Close(HWND window, int how, const Pairing& pairing) {
    if (!Shown(window)) return true;
    switch (how) {
      case kCloseBox:
        zuvo::platform::SimulateCloseRequest(window);
        Settle();
        break;
      case kEscAfterClick:
        ClickOn(window, 2, 2);
        if (FocusRoot() != window) {
          // The Esc would go to the window that kept the keyboard.
          Found(pairing, "a click on the pop-up does not give it the keyboard");
          zuvo::platform::SimulateCloseRequest(window);
          Settle();
          break;
        }
        Type(VK_ESCAPE, "\x1b");
        break;
      default: {
        TButton* button = CancelButton(window);
        if (button == nullptr) return false;
        ClickOn(button->Handle(), button->Width() / 2, button->Height() / 2);
        break;
      }
    }
    if (Shown(window)) {
      Found(pairing, std::string(CloseName(how)) + " does not close the pop-up");
      SendMessageA(window, WM_CLOSE, 0, 0);
      Settle();
    }
    return true;
  }

  // ---- The dialog open first, the pop-up coming up over it --------------------------------------

  // The dialog's name in the findings: what opened it, its class, caption and shown buttons (one
  // class may open in more than one form: the page dialog for saving and for managing).
  std::string Key(TForm& form) const {
    std::string buttons;
    std::vector<TWinControl*> controls;
    ShownControls(&form, controls);
    for (TWinControl* control : controls) {
      if (auto* button = dynamic_cast<TButton*>(control)) buttons += (buttons.empty() ? "" : " ") + button->Caption();
    }
    return context_ + form.ClassName() + " \"" + form.Caption() + "\" [" + buttons + "]";
  }
  bool Swept(const std::string& opened) const {
    return std::any_of(swept_.begin(), swept_.end(), [&](const std::string& key) { return key.rfind(opened + " \"", 0) == 0; });
  }

  // The sweep over one dialog, each form of it once for each window and button it is opened from
  // (`context_`), so that the walk stays short.
  void Sweep(TForm& dialog) {
    if (!dialog.HandleAllocated() || !IsWindowVisible(dialog.Handle())) return;
    const std::string key = Key(dialog);
    if (!swept_.insert(key).second) return;
    const HWND self = dialog.Handle();
    Settle();
    if (GetActiveWindow() != self) return;   // a dialog the run has not shown in front
    ++dialogs_;
    sweptOrder_.push_back({key, nested_});
    const Field field = TypeIntoField(dialog);
    if (field.takesDigits) ++withField_;
    PairWithEveryPopUp(dialog, key, field);
    if (HasFatalFailure()) return;
    SweepGrown(dialog, key);
  }

  // Each pop-up brought up over the dialog that has the keyboard (`field` typed into), looked at,
  // then closed each way; and once more with a click behind the dialog.
  void PairWithEveryPopUp(TForm& dialog, const std::string& key, const Field& field) {
    const HWND self = dialog.Handle();
    for (const PopUpSource& source : PopUpSources()) {
      const Pairing pairing{source.name, key, "dialog first"};
      ++dialogFirst_;
      const std::size_t boxesBefore = boxes->Shown().size();
      const std::set<HWND> before = ShownWindows();
      std::vector<HWND> up = BringUp(source, before);
      if (GetActiveWindow() != self || FocusRoot() != self) Found(pairing, "the pop-up took the keyboard");
      if (boxes->Shown().size() != boxesBefore) Found(pairing, "a question was asked over the dialog");
      CheckInSight(pairing, up);
      CheckKeys(field, pairing);
      // Closed each way, up again before each but the first.
      for (int how = 0; how < kCloseWays && !up.empty(); ++how) {
        if (how > 0) up = BringUp(source, ShownWindows());
        bool closed = false;
        for (HWND window : up) closed = Close(window, how, pairing) || closed;
        if (closed) CheckBack(field, pairing, CloseName(how));
      }
      // Up again, then a click behind: the pop-up stays seen over the main window, the dialog
      // keeps the keyboard and lies under nothing.
      for (HWND window : BringUp(source, ShownWindows())) {
        ClickBehind();
        if (GetActiveWindow() != self) Found(pairing, "a click behind the dialog took the keyboard from it");
        if (Shown(window) && !Above(window, frame_->Handle())) Found(pairing, "the pop-up went under the main window");
        CheckUncovered(pairing);
        if (Shown(window)) SendMessageA(window, WM_CLOSE, 0, 0);
        Settle();
      }
      if (HasFatalFailure()) return;
    }
  }

  // The dialog as its own buttons grow it (the order wizard's 触发列表>>, the login's 配置): each
  // button that neither answers nor cancels the dialog clicked in turn, and each larger size it
  // takes swept again with every pop-up, the keyboard in its field as the trader leaves it.
  void SweepGrown(TForm& dialog, const std::string& key) {
    const HWND self = dialog.Handle();
    RECT opened{};
    GetWindowRect(self, &opened);
    std::set<std::pair<long, long>> sizes{{opened.right - opened.left, opened.bottom - opened.top}};
    std::vector<HWND> buttons;
    std::vector<TWinControl*> controls;
    ShownControls(&dialog, controls);
    for (TWinControl* control : controls) {
      auto* button = dynamic_cast<TButton*>(control);
      if (button != nullptr && !button->Default() && !button->Cancel() && button->ModalResult() == mrNone)
        buttons.push_back(button->Handle());
    }
    for (HWND handle : buttons) {
      if (!Shown(self) || GetActiveWindow() != self) return;
      auto* button = dynamic_cast<TButton*>(TWinControl::FromHandle(handle));
      POINT middle{};
      if (button == nullptr || !Shown(handle) || !IsWindowEnabled(handle) || !ShownMiddle(button, middle)) continue;
      const std::string caption = button->Caption();
      const std::set<HWND> before = ShownWindows();
      ClickAt(button, middle.x, middle.y);
      Settle();
      // What the click left open besides the dialog (a window of its own) is closed.
      for (HWND other : ShownWindows()) {
        if (before.count(other) == 0 && other != self) SendMessageA(other, WM_CLOSE, 0, 0);
      }
      Settle();
      if (!Shown(self) || GetActiveWindow() != self) return;
      RECT now{};
      GetWindowRect(self, &now);
      const long width = now.right - now.left;
      const long height = now.bottom - now.top;
      if ((width <= opened.right - opened.left && height <= opened.bottom - opened.top) || !sizes.insert({width, height}).second)
        continue;
      const std::string grownKey = key + " grown by " + caption + " to " + std::to_string(width) + "x" + std::to_string(height);
      grown_.insert(grownKey);
      const Field field = TypeIntoField(dialog);
      PairWithEveryPopUp(dialog, grownKey, field);
      if (HasFatalFailure()) return;
    }
  }

  // Every pop-up up at once over the dialog, the triggered-order dialog last (on top of the
  // others, its order selected: Return there is 下单), and the trader types a code and Return
  // into the dialog (which may take them as its answer: done last, on the dialog's last opening).
  void EveryPopUpAtOnce(TForm& dialog, const std::string& key) {
    const HWND self = dialog.Handle();
    const std::size_t launchesBefore = handOffs_.size();
    std::set<HWND> upAll;
    std::vector<PopUpSource> sources = PopUpSources();
    std::stable_partition(sources.begin(), sources.end(), [](const PopUpSource& s) { return s.name != "下单精灵"; });
    for (const PopUpSource& source : sources) {
      for (HWND window : BringUp(source, ShownWindows())) upAll.insert(window);
    }
    const Pairing every{"every pop-up", key, "at once"};
    CheckKeysInSight(every);
    keyRoots_.clear();
    for (const char c : std::string("600600")) {
      const char text[2] = {c, 0};
      SimulateKey(self, c, true, 0, text);
      SimulateKey(self, c, false, 0);
    }
    SimulateKey(self, VK_RETURN, true, 0, "\r");
    SimulateKey(self, VK_RETURN, false, 0);
    Settle();
    if (keyRoots_.empty()) Found(every, "the keys went nowhere");
    for (HWND root : keyRoots_) {
      if (upAll.count(root) != 0) Found(every, "a key went to a pop-up", "(" + Caption(root) + ")");
      if (root == frame_->Handle()) Found(every, "a key went to the main window");
    }
    if (handOffs_.size() != launchesBefore) Found(every, "a program was started", handOffs_.back().program);
    // A dialog the answer opens next comes with them all up (leftUp_); else they are closed.
    for (HWND window : upAll) {
      if (!Shown(window)) continue;
      if (Shown(self)) {
        SendMessageA(window, WM_CLOSE, 0, 0);
      } else {
        leftUp_.push_back(window);
      }
    }
    Settle();
  }

  // A dialog the walk meets only through another's answer (预警设置's 添加: the picker's 确定
  // opens the alarm editor), opened with every pop-up up, looked at as opened under them, then
  // swept with the dialog first.
  void MetThroughAnswer(TForm& dialog, const std::string& key) {
    const HWND self = dialog.Handle();
    if (!leftUp_.empty()) {
      const Pairing pairing{"every pop-up", key, "pop-up first"};
      ++popUpFirstPairings_;
      if (GetActiveWindow() != self || FocusRoot() != self) Found(pairing, "the dialog opened without the keyboard");
      CheckUncovered(pairing);
      const Field field = TypeIntoField(dialog);
      CheckKeys(field, pairing);
      for (HWND window : leftUp_) Close(window, kCloseBox, pairing);
      leftUp_.clear();
      CheckBack(field, pairing, CloseName(kCloseBox));
    }
    PopUpFirst* opening = opening_;
    opening_ = nullptr;
    Sweep(dialog);
    opening_ = opening;
  }

  static bool Above(HWND upper, HWND lower) {
    int upperAt = -1, lowerAt = -1;
    const std::vector<zuvo::platform::StackedWindow> stacked = zuvo::platform::StackedWindows();
    for (std::size_t i = 0; i < stacked.size(); ++i) {
      if (stacked[i].window == upper) upperAt = static_cast<int>(i);
      if (stacked[i].window == lower) lowerAt = static_cast<int>(i);
    }
    return upperAt >= 0 && lowerAt >= 0 && upperAt < lowerAt;
  }

  // ---- The pop-up up first, the trader opening the dialog then ------------------------------------

  struct PopUpFirst {
    std::size_t source = 0;
    std::vector<HWND> up;
    std::set<std::string> keys;   // the dialogs to look at, as the opening meets them
    int how = 0;                  // the way the pop-up is closed
    bool last = false;            // the dialogs' last opening
  };
  // The dialogs swept since `from` that were opened by the command itself (not inside another
  // dialog's run).
  std::set<std::string> OpenedSince(std::size_t from) const {
    std::set<std::string> keys;
    for (std::size_t i = from; i < sweptOrder_.size(); ++i) {
      if (!sweptOrder_[i].second) keys.insert(sweptOrder_[i].first);
    }
    return keys;
  }
  // For each source that brings up a window: `prepare`, the window up, then `open` (what opened
  // the dialogs `keys` before), each dialog looked at as it opens (PopUpFirstCheck); `cleanUp`
  // after each.
  void OpenUnderPopUps(const std::set<std::string>& keys, const std::function<void()>& prepare,
                       const std::function<void()>& open, const std::function<void()>& cleanUp) {
    if (keys.empty()) return;
    for (const std::size_t index : windowSources_) {
      clickThrough_ = true;
      PopUpFirst state;
      state.source = index;
      state.up = BringUp(PopUpSources()[index], ShownWindows());
      // The trader's own preparing click (the cell made active) comes after the pop-up.
      if (prepare) prepare();
      Quiet();
      state.keys = keys;
      state.last = index == windowSources_.back();
      state.how = static_cast<int>(popUpFirst_++ % kCloseWays);
      opening_ = &state;
      open();
      Settle();
      openers_.EndAll();
      Settle();
      opening_ = nullptr;
      clickThrough_ = false;
      leftUp_.clear();
      for (const std::string& key : state.keys)
        Found(Pairing{PopUpSources()[index].name, key, "pop-up first"}, "the dialog does not open with the pop-up up");
      if (cleanUp) cleanUp();
      if (HasFatalFailure()) return;
    }
  }
  // A dialog opened by the trader while a pop-up is up: it comes on top with the keyboard, the
  // keys typed are its own, and once the pop-up is closed (one way per pairing) the keyboard, the
  // text and the caret are back as they were.
  void PopUpFirstCheck(TForm& dialog) {
    if (!dialog.HandleAllocated() || !IsWindowVisible(dialog.Handle())) return;
    const std::string key = Key(dialog);
    if (opening_->keys.erase(key) == 0) {
      if (swept_.count(key) == 0) MetThroughAnswer(dialog, key);
      return;
    }
    Settle();
    ++popUpFirstPairings_;
    const Pairing pairing{PopUpSources()[opening_->source].name, key, "pop-up first"};
    const HWND self = dialog.Handle();
    if (GetActiveWindow() != self || FocusRoot() != self) Found(pairing, "the dialog opened without the keyboard");
    CheckUncovered(pairing);
    const Field field = TypeIntoField(dialog);
    CheckKeys(field, pairing);
    int how = opening_->how;
    bool closed = false;
    for (HWND window : opening_->up) {
      if (!Close(window, how, pairing)) {
        how = kCloseBox;
        Close(window, how, pairing);
      }
      closed = true;
    }
    if (closed) CheckBack(field, pairing, CloseName(how));
    if (opening_->last) EveryPopUpAtOnce(dialog, key);
  }

  // ---- The walk ----------------------------------------------------------------------------------

  // One command: `click` runs with the sweep over each dialog it opens, then each button of each
  // window it leaves open (each window class once) is clicked with the sweep over what that
  // opens; then what it opened is closed, and what it opened is opened again under each pop-up.
  void Command(const std::function<void()>& prepare, const std::function<void()>& click) {
    clock_.FastForward(kBetweenClicksMs);
    if (prepare) prepare();
    Quiet();
    Look before;
    before.windows = ShownWindows();
    const std::size_t sweptBefore = sweptOrder_.size();
    click();
    Settle();
    openers_.EndAll();
    Settle();
    const std::set<std::string> opened = OpenedSince(sweptBefore);
    for (HWND window : ShownWindows()) {
      if (before.windows.count(window) != 0 || !IsWindowVisible(window)) continue;
      auto* form = dynamic_cast<TForm*>(TWinControl::FromHandle(window));
      if (form != nullptr && walkedForms_.insert(form->ClassName()).second) ClickEveryButton(*form);
      if (HasFatalFailure()) return;
    }
    Restore(before);
    OpenUnderPopUps(opened, prepare, click, [&] { Restore(before); });
  }

  // Each tool button and push button of a window left open, clicked in turn while it is up.
  void ClickEveryButton(TForm& form) {
    const HWND window = form.Handle();
    std::vector<TWinControl*> controls;
    ShownControls(&form, controls);
    struct Target {
      std::string caption;
      std::function<void()> click;
    };
    std::vector<Target> targets;
    for (TWinControl* control : controls) {
      if (auto* bar = dynamic_cast<TToolBar*>(control)) {
        for (int i = 0; i < bar->ButtonCount(); ++i) {
          TToolButton* button = bar->Buttons(i);
          if (!button->Visible() || button->Style() == tbsSeparator || button->Style() == tbsDivider) continue;
          targets.push_back({button->Caption(), [this, bar, button] {
                               if (button->Enabled()) ClickAt(bar, button->Left() + button->Width() / 2, button->Top() + button->Height() / 2);
                             }});
        }
      } else if (auto* button = dynamic_cast<TButton*>(control)) {
        targets.push_back({button->Caption(), [this, button] {
                             POINT middle{};
                             if (ShownMiddle(button, middle)) ClickAt(button, middle.x, middle.y);
                           }});
      }
    }
    for (const Target& target : targets) {
      if (!IsWindow(window) || !IsWindowVisible(window)) return;
      const std::set<HWND> before = ShownWindows();
      const std::string context = std::string(form.ClassName()) + " " + target.caption + " > ";
      const auto click = [&] {
        context_ = context;
        target.click();
        Settle();
        context_.clear();
      };
      // What the button left open (not the window itself) is closed.
      const auto closeOpened = [&] {
        for (HWND other : ShownWindows()) {
          if (before.count(other) == 0 && other != window) SendMessageA(other, WM_CLOSE, 0, 0);
        }
        Settle();
      };
      const std::size_t sweptBefore = sweptOrder_.size();
      click();
      closeOpened();
      if (HasFatalFailure()) return;
      OpenUnderPopUps(OpenedSince(sweptBefore), nullptr, click, closeOpened);
      if (HasFatalFailure()) return;
    }
  }

  // Each item of the menu `open` shows, as a command.
  void Walk(const std::string& name, const std::function<void(const std::vector<std::string>&)>& open,
            const std::function<void()>& prepare) {
    if (prepare) prepare();
    open({});
    const std::vector<MenuLeaf> leaves = menus->leaves;
    for (const MenuLeaf& leaf : leaves) {
      if (!leaf.enabled) continue;
      SCOPED_TRACE(name + " > " + leaf.Text());
      Command(prepare, [&] { open(leaf.path); });
      if (HasFatalFailure()) return;
    }
  }

  // ---- A fresh login ------------------------------------------------------------------------------

  // The frame started as the trader logs in and shown, the server's 系统消息 up on its own with
  // nothing else open; `key` pressed: it closes the window at once and reaches nothing behind it.
  void PressAtLogin(int key, const char* text) {
    StartSweepFrame(true, true);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(Pump([] { return SysMsgDlg != nullptr && SysMsgDlg->Showing(); })) << "系统消息 came up after the login";
    Quiet();
    const HWND message = SysMsgDlg->Handle();
    Look before = LookNow();
    before.windows.erase(message);
    EXPECT_EQ(FocusRoot(), message) << "系统消息 came up with the keyboard (it is in "
                                    << (FocusRoot() == frame_->Handle() ? std::string("the main window") : "\"" + Caption(FocusRoot()) + "\"")
                                    << ")";
    Press(key, text);
    Quiet();
    EXPECT_FALSE(Shown(message)) << "the key closed 系统消息";
    Look after = LookNow(&before);
    after.windows.erase(message);
    EXPECT_EQ(Difference(before, after, runner->ran, boxes->Shown()), "") << "the key reached the page behind";
  }

  std::set<std::string> swept_;        // the dialogs swept
  std::vector<std::pair<std::string, bool>> sweptOrder_;   // each as swept; true: inside another's run
  std::set<std::string> walkedForms_;  // the classes of the windows whose buttons were clicked
  std::string context_;                // the window and button that open the dialogs now
  bool nested_ = false;                // dialogs open now inside another dialog's run
  std::vector<std::size_t> windowSources_;   // PopUpSources() that bring up a window
  PopUpFirst* opening_ = nullptr;     // the dialogs opened under a pop-up now
  std::vector<HWND> leftUp_;           // pop-ups left up for the dialog an answer opens next
  int dialogs_ = 0;
  std::size_t dialogFirst_ = 0;        // pairings walked with the dialog open first
  std::size_t popUpFirst_ = 0;         // openings under a pop-up
  std::size_t popUpFirstPairings_ = 0;   // of them, dialogs met
  std::size_t closings_ = 0;           // pop-ups closed over a dialog, the keyboard looked for after
  int withField_ = 0;                  // dialogs with a field that takes digits
  std::set<std::string> grown_;        // the dialogs swept again as their buttons grew them
  // By check, then by pop-up and order: the dialogs.
  std::map<std::string, std::map<std::string, std::set<std::string>>> findings_;
  std::vector<HWND> keyRoots_;
  // The trader's screen, 1280 x 1024: what lies whole on it, and where there is room beside a
  // dialog, as the trader sees it.
  zuvo::platform::screen::ScopedScreenSource screen_{zuvo::platform::screen::TestSource{
      .picture = zuvo::platform::screen::Picture{1280, 1024, std::vector<COLORREF>(1280 * 1024, RGB(0, 128, 128))}}};
  std::vector<zuvo::platform::ProcessLaunch> handOffs_;
  zuvo::platform::ScopedProcessLauncher launcher_{[this](const zuvo::platform::ProcessLaunch& launch) {
    handOffs_.push_back(launch);
    return zuvo::platform::LaunchResult{false, 0, 0};
  }};

 private:
  int keyHook_ = 0;
};

TEST_F(PopUpOverDialogsSweep, NoWindowThatComesUpOnItsOwnTakesTheKeysOfADialog) {
  StartSweep();
  ASSERT_FALSE(HasFatalFailure());
  ArmTriggeredOrder();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_GE(PopUpSources().size(), 6u) << "the windows that come up on their own are registered";
  FindWindowSources();
  ASSERT_GE(windowSources_.size(), 4u) << "系统消息, 在线通知, 预警系统 and 下单精灵 come up as windows";
  bool inDialog = false;
  runner->onRun = [&](TForm& form) {
    if (opening_ != nullptr) {
      PopUpFirstCheck(form);
      return;
    }
    if (inDialog) return;
    inDialog = true;
    Sweep(form);
    // The order wizard's 品种 "...": the picker, swept in its own run, then opened under each
    // pop-up.
    if (auto* wizard = dynamic_cast<zuvo::trading::TDealForm*>(&form); wizard != nullptr && IsWindow(form.Handle())) {
      const std::size_t sweptBefore = sweptOrder_.size();
      inDialog = false;
      nested_ = true;
      ClickAt(wizard->StockBtn1, 5, 5);
      inDialog = true;
      std::set<std::string> picker;
      for (std::size_t i = sweptBefore; i < sweptOrder_.size(); ++i) picker.insert(sweptOrder_[i].first);
      const std::set<HWND> open = ShownWindows();
      OpenUnderPopUps(picker, nullptr, [&] { ClickAt(wizard->StockBtn1, 5, 5); }, [&] {
        for (HWND window : ShownWindows()) {
          if (open.count(window) == 0) SendMessageA(window, WM_CLOSE, 0, 0);
        }
        Settle();
      });
      nested_ = false;
    }
    inDialog = false;
  };
  const auto activateKLine = [&] { ActivateKLine(); };
  // The keyboard wizard, opened by a digit typed into the page after a click on it, and under
  // each pop-up.
  Command([&] { Activate(VIEW_KLINE); }, [&] { Press('6', "6"); });
  ASSERT_FALSE(HasFatalFailure());
  TMenuItem* root = frame_->MainMenu1->Items();
  for (int place = 0; place < root->Count(); ++place) {
    if (!root->Items(place)->Visible()) continue;
    Walk(root->Items(place)->Caption(), [&](const std::vector<std::string>& path) { ASSERT_TRUE(OpenBarMenu(place, path)); },
         activateKLine);
    if (HasFatalFailure()) return;
  }
  Walk("status bar", [&](const std::vector<std::string>& path) {
    menus->Choose(path);
    ClickAt(frame_->StatusPanel1, 20, frame_->StatusPanel1->ClientHeight() / 2, true);
  }, activateKLine);
  if (HasFatalFailure()) return;
  TToolBar* bar = frame_->ToolBar1;
  for (int i = 0; i < bar->ButtonCount(); ++i) {
    TToolButton* button = bar->Buttons(i);
    if (!button->Visible() || !button->Enabled() || button->Style() == tbsSeparator || button->Style() == tbsDivider)
      continue;
    SCOPED_TRACE("tool button " + button->Hint());
    Command(activateKLine, [&] { ClickAt(bar, button->Left() + button->Width() / 2, button->Top() + button->Height() / 2); });
    if (HasFatalFailure()) return;
  }
  for (const ViewKind kind : kEveryViewKind) {
    Walk("view " + std::to_string(kind), [&](const std::vector<std::string>& path) { RightClickView(kind, path); },
         [&] { RightClickView(kind, {}); });
    if (HasFatalFailure()) return;
  }
  runner->onRun = nullptr;
  std::string met;
  for (const std::string& name : swept_) met += "\n  " + name;
  std::cout << dialogs_ << " dialogs swept with " << PopUpSources().size() << " pop-up sources (" << windowSources_.size()
            << " with a window): " << dialogFirst_ << " pairings with the dialog first, " << popUpFirstPairings_
            << " with the pop-up first (of " << popUpFirst_ << " openings); " << withField_
            << " dialogs with a field taking digits; " << closings_ << " closings looked at" << met << std::endl;
  std::string grown;
  for (const std::string& name : grown_) grown += "\n  " + name;
  std::cout << grown_.size() << " dialogs swept again as their buttons grew them:" << grown << std::endl;
  EXPECT_TRUE(Swept("TSmartKB")) << "the keyboard wizard";
  EXPECT_TRUE(Swept("TDealForm")) << "the order wizard";
  EXPECT_TRUE(Swept("TSelStockDlg")) << "the instrument picker";
  EXPECT_TRUE(Swept("TAlartfm 添加 > TSelStockDlg")) << "the picker of 预警设置's 添加";
  EXPECT_TRUE(Swept("TAlartfm 添加 > TModifyAlert")) << "the alarm editor of 预警设置's 添加";
  EXPECT_TRUE(Swept("TAlartfm 修改 > TModifyAlert")) << "the alarm editor of 预警设置's 修改";
  EXPECT_TRUE(std::any_of(grown_.begin(), grown_.end(), [](const std::string& name) { return name.rfind("TDealForm", 0) == 0; }))
      << "the order wizard with its lower panel open";
  EXPECT_TRUE(findings_.empty()) << "windows that come up on their own, with the dialogs the trader opens:" << Summary();
}

// At a fresh login 系统消息 comes up on its own with nothing else open: it has the keyboard, and
// Esc (its 关闭 is the cancel button) closes it at once, reaching nothing behind it.
TEST_F(PopUpOverDialogsSweep, EscAtAFreshLoginClosesTheSystemMessageAndNothingElse) { PressAtLogin(VK_ESCAPE, "\x1b"); }

// Likewise Return (its 关闭 is the default button).
TEST_F(PopUpOverDialogsSweep, ReturnAtAFreshLoginClosesTheSystemMessageAndNothingElse) { PressAtLogin(VK_RETURN, "\r"); }

}  // namespace
