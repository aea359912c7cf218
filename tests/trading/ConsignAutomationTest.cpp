// The window automation of the running program's order window on the fake desktop: the event
// script when the order window is open, when it is opened through the program window and when
// it cannot be found; the program not running; input unblocked on every way out; typing stopped
// when the order window leaves the front; bounded waits; every key released after it is pressed.
#include "trading/Consign.h"
#include "trading/EntrustLibrary.h"

#include "platform/desktop/Desktop.h"
#include "platform/desktop/FakeDesktop.h"
#include "platform/drawing/Gdi.h"
#include "platform/windows/Message.h"
#include "platform/windows/MessageBox.h"
#include "platform/kernel/Profile.h"
#include "platform/windows/WinUser.h"
#include "support/TempInstall.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

using namespace zuvo::trading;
using zuvo::platform::FakeDesktop;
using zuvo::platform::ScopedFakeDesktop;
using zuvo::platform::ScopedScriptedMessageBoxes;

namespace {

// Dialog styles of the outside program's windows.
constexpr DWORD DS_3DLOOK = 0x04;
constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_3DLOOK | DS_SETFONT;

LRESULT PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// Scripted boxes that also note whether the user's input was blocked when each one showed: a
// box shown under a block could not be answered.
class BoxesSeeingInput : public zuvo::platform::ScriptedMessageBoxes {
 public:
  int Show(const zuvo::platform::MessageBoxRequest& request) override {
    blockedWhenShown.push_back(desktop != nullptr && desktop->InputBlocked());
    return ScriptedMessageBoxes::Show(request);
  }
  FakeDesktop* desktop = nullptr;
  std::vector<bool> blockedWhenShown;
};
using ScopedBoxesSeeingInput =
    zuvo::platform::ScopedDouble<BoxesSeeingInput, zuvo::platform::MessageBoxService,
                                 &zuvo::platform::SetMessageBoxService>;

// The key events of the log in short: "v46" a key-down of 0x46, "^46" its key-up.
std::string Keys(const std::vector<FakeDesktop::InputEvent>& log) {
  std::string keys;
  for (const auto& event : log) {
    if (event.kind != FakeDesktop::InputKind::kKeyDown && event.kind != FakeDesktop::InputKind::kKeyUp) continue;
    char text[8];
    std::snprintf(text, sizeof text, "%s%02X ", event.kind == FakeDesktop::InputKind::kKeyDown ? "v" : "^",
                  event.virtualKey);
    keys += text;
  }
  return keys;
}

// The program "C:\Trade\XiaDan.exe" (slot 0 of TRADING.INI) with its program window at (20, 20)
// and, unless a test opens it later, its order window "委托下单" at (100, 60), with the items the
// steps click and type into. The program looks a typed code up and shows the instrument's name
// 250 ms later. Something else is in front when the automation starts.
class OrderWindowAutomation : public testing::Test {
 public:
  void SetUp() override {
    ResetEntrustLibraryForTest();
    TradeOrderWindow = nullptr;
    std::filesystem::create_directories(install.cfg());
    WritePrivateProfileStringA(kConsignSection, "Exe0", "C:\\Trade\\XiaDan.exe", kTradingIniFile);
    Build(*desktop);
    static const bool registered = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = PlainProc;
      wc.lpszClassName = "ConsignAutomationOwner";
      return RegisterClassA(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    owner.window = CreateWindowExA(0, "ConsignAutomationOwner", "main", WS_POPUP, 0, 0, 100, 50, nullptr, nullptr,
                                   nullptr, nullptr);
    ASSERT_NE(owner.window, nullptr);
  }
  void TearDown() override {
    TradeOrderWindow = nullptr;
    DestroyWindow(owner.window);
    zuvo::platform::ProcessPendingMessages();
  }

  // The running program and its program window on a desktop.
  void Build(FakeDesktop& desk) {
    d = &desk;
    TradeOrderWindow = nullptr;
    order = code = name = lots = price = nullptr;
    process = desk.AddProcess("c:\\trade\\XIADAN.EXE");
    program = desk.AddWindow(process, {.className = "#32770", .title = "交易系统", .style = kDialogStyle,
                                       .rect = {20, 20, 780, 580}});
  }

  void AddOrderWindow(FakeDesktop& d) {
    const int b = GetSystemMetrics(SM_CXBORDER), c = GetSystemMetrics(SM_CYCAPTION);
    order = d.AddWindow(process, {.className = "#32770", .title = "委托下单", .style = kDialogStyle,
                                  .rect = {100, 60, 700, 460}, .owner = program});
    code = d.AddItem(order, {.id = 1411, .text = "IF2312", .rect = {b + 60, c + 45, b + 140, c + 65}});
    name = d.AddItem(order, {.id = 1412, .className = "Static", .rect = {b + 150, c + 45, b + 260, c + 65}});
    lots = d.AddItem(order, {.id = 1413, .text = "1", .rect = {b + 130, c + 122, b + 200, c + 142}});
    price = d.AddItem(order, {.id = 1414, .rect = {b + 210, c + 122, b + 300, c + 142}});
    d.AddItem(order, {.id = 1421, .className = "Button", .rect = {b + 10, c + 80, b + 60, c + 95}});     // sell
    d.AddItem(order, {.id = 1420, .className = "Button", .rect = {b + 10, c + 104, b + 60, c + 118}});   // buy
    d.AddItem(order, {.id = 1430, .className = "Button", .rect = {b + 70, c + 80, b + 120, c + 95}});    // open
    d.AddItem(order, {.id = 1431, .className = "Button", .rect = {b + 70, c + 100, b + 120, c + 115}});  // close
    d.OnTyped(code, 250, [this](FakeDesktop& desk) {
      desk.SetText(name, desk.Text(code).size() >= 6 ? "沪深300" : "");
    });
  }

  OrderHandOff Run(int lotsValue = 2, double priceValue = 3456.2) {
    d->SetForeground(nullptr);
    return RunWindowAutomation(owner, "IF2403", 0, 0, lotsValue, priceValue);
  }

  // Every key-down is followed at once by the key-up of the same key, except Alt, which is held
  // over the two digits that follow it. With `frontLost` the last key-down went in just before
  // the order window left the front, and its key-up went to whatever came in front instead.
  static void ExpectEveryKeyReleased(const std::string& keys, bool frontLost = false) {
    std::vector<std::string> events;
    for (std::size_t at = 0; at + 3 <= keys.size(); at += 4) events.push_back(keys.substr(at, 3));
    if (frontLost) {
      ASSERT_FALSE(events.empty());
      EXPECT_EQ(events.back()[0], 'v') << keys;
      events.pop_back();
    }
    for (std::size_t i = 0; i < events.size(); ++i) {
      if (events[i] == "v12") {
        ASSERT_LE(i + 5, events.size()) << keys;
        EXPECT_EQ(events[i + 5], "^12") << keys;
        events.erase(events.begin() + static_cast<long>(i + 5));
        continue;
      }
      ASSERT_EQ(events[i][0], 'v') << keys;
      ASSERT_LT(i + 1, events.size()) << keys;
      std::string release = events[i];
      release[0] = '^';
      EXPECT_EQ(events[i + 1], release) << keys;
      ++i;
    }
  }

  testsupport::TempInstall install;
  ScopedFakeDesktop desktop;
  ScopedScriptedMessageBoxes boxes;
  FakeDesktop* d = nullptr;   // the desktop the program runs on
  HandOffOwner owner;
  DWORD process = 0;
  HWND program = nullptr, order = nullptr, code = nullptr, name = nullptr, lots = nullptr, price = nullptr;
};

TEST_F(OrderWindowAutomation, AnOpenOrderWindowIsFilledWithKeysAndClicksInOrder) {
  AddOrderWindow(*desktop);
  ASSERT_EQ(GetSystemMetrics(SM_CXBORDER), 1);
  ASSERT_EQ(GetSystemMetrics(SM_CYCAPTION), 19);
  EXPECT_EQ(Run(), OrderHandOff::kDelivered);

  EXPECT_EQ(desktop->Text(code), "IF2403");
  EXPECT_EQ(desktop->Text(name), "沪深300");
  EXPECT_EQ(desktop->Text(lots), "2");
  EXPECT_EQ(desktop->Text(price), "3456.20");
  EXPECT_FALSE(desktop->InputBlocked());
  EXPECT_EQ(boxes->Count(), 0U);
  EXPECT_EQ(TradeOrderWindow, program);
  POINT pointer{};
  GetCursorPos(&pointer);
  EXPECT_EQ(pointer.x, 100 + 1 + 428);
  EXPECT_EQ(pointer.y, 60 + 19 + 83);
  // The order window's caption clicked after the Sleep(100); the code field (1 + 91, 19 + 55)
  // cleared with one Delete (a click selects its text); the code typed; the lots; the wait for
  // the name (250 ms after the last typed key, polled every 10 ms); Tab to the price; buy
  // (y + 111) and open (y + 88); the pointer left on the order button.
  EXPECT_EQ(desktop->LogLines(), (std::vector<std::string>{
                                     "+0 block on",
                                     "+100 left-down 145,65 -> 委托下单",
                                     "+100 left-up 145,65 -> 委托下单",
                                     "+100 left-down 192,134 -> 1411",
                                     "+100 left-up 192,134 -> 1411",
                                     "+100 key-down 2E/0 -> 1411",
                                     "+100 key-up 2E/0 -> 1411",
                                     "+100 key-down 49/0 -> 1411",
                                     "+100 key-up 49/0 -> 1411",
                                     "+100 key-down 46/0 -> 1411",
                                     "+100 key-up 46/0 -> 1411",
                                     "+100 key-down 32/0 -> 1411",
                                     "+100 key-up 32/0 -> 1411",
                                     "+100 key-down 34/0 -> 1411",
                                     "+100 key-up 34/0 -> 1411",
                                     "+100 key-down 30/0 -> 1411",
                                     "+100 key-up 30/0 -> 1411",
                                     "+100 key-down 33/0 -> 1411",
                                     "+100 key-up 33/0 -> 1411",
                                     "+100 left-down 266,211 -> 1413",
                                     "+100 left-up 266,211 -> 1413",
                                     "+100 key-down 32/0 -> 1413",
                                     "+100 key-up 32/0 -> 1413",
                                     "+350 key-down 09/0 -> 1413",
                                     "+350 key-up 09/0 -> 1414",
                                     "+350 key-down 33/0 -> 1414",
                                     "+350 key-up 33/0 -> 1414",
                                     "+350 key-down 34/0 -> 1414",
                                     "+350 key-up 34/0 -> 1414",
                                     "+350 key-down 35/0 -> 1414",
                                     "+350 key-up 35/0 -> 1414",
                                     "+350 key-down 36/0 -> 1414",
                                     "+350 key-up 36/0 -> 1414",
                                     "+350 key-down 6E/0 -> 1414",
                                     "+350 key-up 6E/0 -> 1414",
                                     "+350 key-down 32/0 -> 1414",
                                     "+350 key-up 32/0 -> 1414",
                                     "+350 key-down 30/0 -> 1414",
                                     "+350 key-up 30/0 -> 1414",
                                     "+350 left-down 131,190 -> 1420",
                                     "+350 left-up 131,190 -> 1420",
                                     "+350 left-down 195,167 -> 1430",
                                     "+350 left-up 195,167 -> 1430",
                                     "+350 block off",
                                 }));
}

TEST_F(OrderWindowAutomation, AClosedOrderWindowIsOpenedThroughTheProgramWindow) {
  // The program's code field and the panel after it, which F2 shows 200 ms later; the order
  // window opens 300 ms after the double click on the menu entry (24, 251).
  const int b = GetSystemMetrics(SM_CXBORDER), c = GetSystemMetrics(SM_CYCAPTION);
  desktop->AddItem(program, {.id = 1446, .rect = {5, 5, 50, 20}});
  const HWND panel = desktop->AddItem(program, {.id = 1447, .className = "Static", .rect = {5, 30, 300, 500},
                                                .visible = false});
  desktop->OnKeyDown(VK_F2, 200, [panel](FakeDesktop& d) { d.SetVisible(panel, true); });
  desktop->AddItem(program, {.id = 1500, .className = "Button", .rect = {b + 14, c + 241, b + 34, c + 261}});
  bool opened = false;
  desktop->OnClick(program, 300, [this, &opened](FakeDesktop& d) {
    POINT at{};
    GetCursorPos(&at);
    if (opened || at.x != 20 + 1 + 24 || at.y != 20 + 19 + 251) return;
    opened = true;
    AddOrderWindow(d);
  });

  EXPECT_EQ(Run(5, 12.5), OrderHandOff::kDelivered);
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(desktop->Text(code), "IF2403");
  EXPECT_EQ(desktop->Text(lots), "5");
  EXPECT_EQ(desktop->Text(price), "12.50");
  EXPECT_FALSE(desktop->InputBlocked());
  EXPECT_EQ(boxes->Count(), 0U);

  const auto log = desktop->Log();
  // F2, Alt+6 Alt+5, Tab, Left, then '1' in the order window, Delete, the code, the lots, Tab
  // and the price.
  const std::string keys = Keys(log);
  EXPECT_EQ(keys,
            "v71 ^71 v12 v36 ^36 v35 ^35 ^12 v09 ^09 v25 ^25 v31 ^31 v2E ^2E "
            "v49 ^49 v46 ^46 v32 ^32 v34 ^34 v30 ^30 v33 ^33 v35 ^35 v09 ^09 v31 ^31 v32 ^32 v6E ^6E v35 ^35 v30 ^30 ");
  ExpectEveryKeyReleased(keys);
  // The double click at (15, bottom - 15) of the program window comes first.
  ASSERT_GE(log.size(), 5U);
  EXPECT_EQ(log[0].kind, FakeDesktop::InputKind::kBlockOn);
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(log[static_cast<std::size_t>(i)].pointer.x, 35);
    EXPECT_EQ(log[static_cast<std::size_t>(i)].pointer.y, 565);
  }
  EXPECT_EQ(log.back().kind, FakeDesktop::InputKind::kBlockOff);
}

TEST_F(OrderWindowAutomation, EveryWayOutSendsNothingUnblocksInputAndSaysWhy) {
  const std::string lostText = "下单窗口不在最前，已停止输入，本笔委托未完成。  ";
  struct Case {
    const char* name;
    std::function<void(OrderWindowAutomation&)> arrange;
    std::string text;
    bool blocked;          // whether input was blocked at all
    std::string lastKeys;  // the last key events sent
  };
  const auto loseFrontOn = [](BYTE key) {
    return [key](OrderWindowAutomation& t) {
      t.AddOrderWindow(*t.d);
      t.d->OnKeyDown(key, 0, [](FakeDesktop& desk) { desk.SetForeground(nullptr); }, t.order);
    };
  };
  const Case cases[] = {
      {"program not running", [](OrderWindowAutomation& t) { t.d->EndProcess(t.process); },
       kProgramStartedLaterText, false, ""},
      {"order window never appears", [](OrderWindowAutomation&) {}, kNoOrderWindowText, true, "v25 ^25 "},
      {"front lost while typing the code", loseFrontOn(0x46), lostText, true, "v49 ^49 v46 "},
      {"front lost while typing the lots", loseFrontOn(0x31), lostText, true, "v33 ^33 v31 "},
      {"front lost while typing the price", loseFrontOn(VK_DECIMAL), lostText, true, "v31 ^31 v6E "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A desktop and message boxes of the case's own.
    ScopedFakeDesktop caseDesktop;
    ScopedBoxesSeeingInput caseBoxes;
    caseBoxes->desktop = &*caseDesktop;
    Build(*caseDesktop);
    c.arrange(*this);
    std::vector<MSG> posted;
    const int hook = zuvo::platform::AddMessageHook([&posted, this](MSG& m) {
      if (m.hwnd != owner.window) return false;
      posted.push_back(m);
      return true;
    });
    EXPECT_EQ(Run(13, 1.5), OrderHandOff::kNotSent);
    zuvo::platform::ProcessPendingMessages();
    zuvo::platform::RemoveMessageHook(hook);

    ASSERT_EQ(caseBoxes->Count(), 1U);
    EXPECT_EQ(caseBoxes->Shown()[0].text, c.text);
    EXPECT_EQ(caseBoxes->Shown()[0].owner, owner.window);
    EXPECT_EQ(caseBoxes->blockedWhenShown, std::vector<bool>{false});
    EXPECT_FALSE(caseDesktop->InputBlocked());
    const auto log = caseDesktop->Log();
    if (!c.blocked) {
      EXPECT_TRUE(log.empty());
      ASSERT_EQ(posted.size(), 1U);
      EXPECT_EQ(posted[0].message, static_cast<UINT>(WM_KEYDOWN));
      EXPECT_EQ(posted[0].wParam, static_cast<WPARAM>(VK_F12));
      continue;
    }
    EXPECT_TRUE(posted.empty());
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front().kind, FakeDesktop::InputKind::kBlockOn);
    EXPECT_EQ(log.back().kind, FakeDesktop::InputKind::kBlockOff);
    const std::string keys = Keys(log);
    ASSERT_GE(keys.size(), c.lastKeys.size());
    EXPECT_EQ(keys.substr(keys.size() - c.lastKeys.size()), c.lastKeys) << keys;
    ExpectEveryKeyReleased(keys, c.text == lostText);
  }
}

TEST_F(OrderWindowAutomation, WaitsThatRunOutLetTheNextStepRunAfterFiveSeconds) {
  // The code field cannot be emptied and the name never shows: each wait gives up after 5 s
  // and the order is still typed.
  AddOrderWindow(*desktop);
  desktop->OnTyped(code, 0, [this](FakeDesktop& d) {
    if (d.Text(code).empty()) d.SetText(code, "X");
  });
  desktop->OnTyped(code, 250, [this](FakeDesktop& d) { d.SetText(name, ""); });
  EXPECT_EQ(Run(), OrderHandOff::kDelivered);
  EXPECT_FALSE(desktop->InputBlocked());
  const auto lines = desktop->LogLines();
  ASSERT_FALSE(lines.empty());
  // Start +100, the clearing loop until +5100, the name's wait until +10100 (the Tab).
  std::string tab;
  for (const auto& line : lines) {
    if (line.find("key-down 09/0") != std::string::npos) tab = line;
  }
  EXPECT_EQ(tab.substr(0, tab.find(' ')), "+10100") << tab;
  EXPECT_EQ(lines.back().substr(0, lines.back().find(' ')), "+10100");
  EXPECT_EQ(desktop->Text(price), "3456.20");
}

}  // namespace
