// The controls that host a Qt widget (edit, rich edit, combo box, tree, calendar, date picker)
// replay what reaches their default processing into the widget. Qt hands an event the widget
// ignores on to its parents as a copy: the copy must not come back as new input, or the control
// posts itself the same message for ever and the queue never rests. The queue's repost watch,
// which the end-to-end tests use to catch such cycles anywhere, is tested here too.
#include "platform/forms/ComboBox.h"
#include "platform/forms/DateControl.h"
#include "platform/forms/Edit.h"
#include "platform/forms/TreeView.h"
#include "platform/windows/Input.h"
#include "platform/windows/Message.h"
#include "platform/windows/WinUser.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using zuvo::platform::ProcessPendingMessages;
using zuvo::platform::QueuedMessageCount;
using zuvo::platform::SimulateMouse;
using zuvo::platform::SimulateWheel;

// A top-level window of a plain class that takes what its controls tell it and does nothing.
class ReplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool registered = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = DefWindowProcA;
      wc.lpszClassName = "ReplayTestParent";
      return RegisterClassA(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    parent_ = CreateWindowExA(0, "ReplayTestParent", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300,
                              nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent_, nullptr);
    watch_ = std::make_unique<zuvo::platform::ScopedRepostWatch>(kRepostLimit, [](const MSG& message, int count) {
      ADD_FAILURE() << "message " << message.message << " posted back to its window " << count << " times in a row";
    });
    hook_ = zuvo::platform::AddMessageHook([this](MSG& message) {
      if (message.message >= WM_MOUSEFIRST && message.message <= WM_MOUSELAST) ++taken_[message.hwnd];
      return false;
    });
  }
  void TearDown() override {
    zuvo::platform::RemoveMessageHook(hook_);
    DestroyWindow(parent_);
    ProcessPendingMessages();
    watch_.reset();
  }
  static constexpr int kRepostLimit = 8;

  // Pumps until the queue is empty, at most `rounds` times; the mouse messages the window took
  // from the queue meanwhile.
  int Settle(HWND window, int rounds = 40) {
    taken_.clear();
    for (int i = 0; i < rounds; ++i) {
      ProcessPendingMessages();
      if (QueuedMessageCount() == 0) break;
    }
    return taken_[window];
  }

  HWND parent_ = nullptr;
  int hook_ = 0;
  std::map<HWND, int> taken_;
  std::unique_ptr<zuvo::platform::ScopedRepostWatch> watch_;
};

struct ControlCase {
  const char* name;
  const char* windowClass;
  DWORD style;
};

// What a trader does with the mouse over a control: the messages, and how many queued mouse
// messages they make.
struct Gesture {
  const char* name;
  std::vector<std::pair<UINT, WPARAM>> messages;
};

TEST_F(ReplayTest, InputReplayedIntoAHostedWidgetNeverComesBackAsNewInput) {
  const ControlCase controls[] = {
      {"edit", "EDIT", ES_AUTOHSCROLL},
      {"multi-line edit", "EDIT", ES_MULTILINE | WS_VSCROLL},
      {"rich edit", "RichEdit20A", ES_MULTILINE | WS_VSCROLL},
      {"editable combo box", "COMBOBOX", CBS_DROPDOWN},
      {"list combo box", "COMBOBOX", CBS_DROPDOWNLIST},
      {"tree", "SysTreeView32", 0},
      {"date picker", "SysDateTimePick32", 0},
  };
  const Gesture gestures[] = {
      {"move", {{WM_MOUSEMOVE, 0}}},
      {"left click", {{WM_LBUTTONDOWN, MK_LBUTTON}, {WM_LBUTTONUP, 0}}},
      {"left drag", {{WM_LBUTTONDOWN, MK_LBUTTON}, {WM_MOUSEMOVE, MK_LBUTTON}, {WM_LBUTTONUP, 0}}},
      {"double click", {{WM_LBUTTONDOWN, MK_LBUTTON}, {WM_LBUTTONUP, 0}, {WM_LBUTTONDBLCLK, MK_LBUTTON}, {WM_LBUTTONUP, 0}}},
      {"right click", {{WM_RBUTTONDOWN, MK_RBUTTON}, {WM_RBUTTONUP, 0}}},
      {"middle click", {{WM_MBUTTONDOWN, MK_MBUTTON}, {WM_MBUTTONUP, 0}}},
  };
  for (const ControlCase& control : controls) {
    SCOPED_TRACE(control.name);
    const int width = 160;
    const int height = 24;
    HWND window = CreateWindowExA(0, control.windowClass, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | control.style, 10,
                                  10, width, height, parent_, reinterpret_cast<HMENU>(5), nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ProcessPendingMessages();
    // Inside the text, on the combo box's button, on the edge.
    const int xs[] = {20, width - 6, 1};
    for (const int x : xs) {
      for (const Gesture& gesture : gestures) {
        SCOPED_TRACE(std::string(gesture.name) + " at x " + std::to_string(x));
        Settle(window);
        for (const auto& [message, keys] : gesture.messages) SimulateMouse(window, message, x, height / 2, keys);
        const int taken = Settle(window);
        EXPECT_EQ(QueuedMessageCount(), 0) << "the queue rests";
        EXPECT_LE(taken, static_cast<int>(gesture.messages.size())) << "each event is taken once";
        // A list a press opened is closed again, as a click elsewhere would.
        SendMessageA(window, CB_SHOWDROPDOWN, FALSE, 0);
        if (GetCapture() != nullptr) ReleaseCapture();
      }
      Settle(window);
      SimulateWheel(window, 120, x, height / 2);
      EXPECT_LE(Settle(window), 1) << "the wheel is taken once";
      EXPECT_EQ(QueuedMessageCount(), 0) << "the queue rests after the wheel";
    }
    DestroyWindow(window);
    ProcessPendingMessages();
  }
}

}  // namespace

namespace {

// A window that posts itself WM_USER + 1 again each time it handles it, as often as `rounds`
// says (-1: for ever).
int g_rounds = 0;
int g_handled = 0;
LRESULT ReposterProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER + 1) {
    ++g_handled;
    if (g_rounds < 0 || g_rounds-- > 0) PostMessageA(window, WM_USER + 1, 0, 0);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST(RepostWatchTest, AMessageItsHandlingPostsAgainPastTheLimitIsReportedAndDropped) {
  static bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = ReposterProc;
    wc.lpszClassName = "RepostWatchReposter";
    return RegisterClassA(&wc) != 0;
  }();
  ASSERT_TRUE(registered);
  HWND window = CreateWindowExA(0, "RepostWatchReposter", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  struct Case {
    const char* name;
    int rounds;
    bool reported;
  };
  const Case cases[] = {{"a few times", 5, false}, {"up to the limit", 10, false}, {"for ever", -1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<UINT, int>> reports;
    {
      zuvo::platform::ScopedRepostWatch watch(10, [&](const MSG& message, int count) {
        reports.emplace_back(message.message, count);
      });
      g_rounds = c.rounds;
      g_handled = 0;
      PostMessageA(window, WM_USER + 1, 0, 0);
      for (int i = 0; i < 100 && QueuedMessageCount() > 0; ++i) ProcessPendingMessages();
      EXPECT_EQ(QueuedMessageCount(), 0) << "the queue rests";
    }
    if (c.reported) {
      ASSERT_EQ(reports.size(), 1u);
      EXPECT_EQ(reports[0].first, static_cast<UINT>(WM_USER + 1));
      EXPECT_EQ(reports[0].second, 11);
      EXPECT_EQ(g_handled, 11) << "the first post and the ten reposts the limit allows";
    } else {
      EXPECT_TRUE(reports.empty());
      EXPECT_EQ(g_handled, c.rounds + 1);
    }
  }
  // Without a watch nothing is dropped: the program's own reposting loops run as long as they do.
  g_rounds = 30;
  g_handled = 0;
  PostMessageA(window, WM_USER + 1, 0, 0);
  for (int i = 0; i < 100 && QueuedMessageCount() > 0; ++i) ProcessPendingMessages();
  EXPECT_EQ(g_handled, 31);
  DestroyWindow(window);
}

}  // namespace
