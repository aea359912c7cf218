// The library hand-off: the order record's bytes, loading the trading library (complete,
// incomplete, missing, from a long folder), the call and its results (delivered, not running,
// a library that hangs: unknown, the next order refused until it returns, the process free to
// end), the trading window brought forward, and the searches for the outside program's windows.
#include "trading/EntrustLibrary.h"

#include "data/MarketTestUtil.h"
#include "platform/desktop/Desktop.h"
#include "platform/desktop/FakeDesktop.h"
#include "platform/drawing/Gdi.h"
#include "platform/kernel/Kernel.h"
#include "platform/desktop/Library.h"
#include "platform/windows/Message.h"
#include "platform/windows/MessageBox.h"
#include "platform/kernel/Paths.h"
#include "platform/kernel/Profile.h"
#include "platform/windows/WinUser.h"
#include "support/TempInstall.h"
#include "support/Waits.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace zuvo::trading;
using zuvo::platform::FakeDesktop;
using zuvo::platform::ScopedFakeDesktop;
using zuvo::platform::ScopedScriptedMessageBoxes;

namespace {

namespace fs = std::filesystem;

// The 52 bytes written field by field at their offsets, independent of the struct.
std::string ExpectedRecord(const char* code, char exchange, float price, std::int32_t lots, char openClose,
                           char direction, std::int32_t noConfirm) {
  std::string bytes(kEntrustRecordSize, '\0');
  std::memcpy(bytes.data(), code, std::strlen(code));
  bytes[22] = exchange;
  std::memcpy(bytes.data() + 24, &price, 4);
  std::memcpy(bytes.data() + 28, &lots, 4);
  bytes[32] = openClose;
  bytes[34] = direction;
  bytes[36] = '0';
  std::memcpy(bytes.data() + 48, &noConfirm, 4);
  return bytes;
}

std::string Bytes(const EntrustRecord& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

TEST(EntrustRecordTest, FieldsLandAtTheirOffsets) {
  struct Case {
    const char* name;
    const char* orderCode;
    const char* instrumentCode;
    double price;
    int lots, direction, openClose;
    bool confirm;
    std::string expected;
  };
  const Case cases[] = {
      {"buy open confirmed, exchange 1 -> 3", "SR809", "11001", 3456.5, 2, 0, 0, true,
       ExpectedRecord("SR809", '3', 3456.5F, 2, '1', '1', 0)},
      {"sell close unconfirmed, exchange 2 -> 2", "CU0812", "22001", 61230, 10, 1, 1, false,
       ExpectedRecord("CU0812", '2', 61230.0F, 10, '2', '2', 1)},
      {"close today, exchange 3 -> 1", "A905", "33", 0.25, 1, 0, 2, true,
       ExpectedRecord("A905", '1', 0.25F, 1, '4', '1', 0)},
      {"other open/close and direction values, unknown exchange", "M909", "19", 1.5, 65535, 7, 9, false,
       ExpectedRecord("M909", '\0', 1.5F, 65535, '4', '2', 1)},
      {"a code longer than 7 characters is cut", "ABCDEFGHIJ", "", 1, 1, 0, 0, true,
       ExpectedRecord("ABCDEFG", '\0', 1.0F, 1, '1', '1', 0)},
      {"no codes at all", nullptr, nullptr, 2, 3, 0, 1, true, ExpectedRecord("", '\0', 2.0F, 3, '2', '1', 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Bytes(BuildEntrustRecord(c.orderCode, c.instrumentCode, c.price, c.lots, c.direction, c.openClose,
                                       c.confirm)),
              c.expected);
  }
}

using LastRecordProc = void (*)(unsigned char*);
using IntProc = int (*)();
using SetIntProc = void (*)(int);
using FolderProc = const char* (*)();

// A temporary install with ..\CFG\TRADING.INI naming a program in ..\Trader, a market 3 whose
// instruments have order codes, and scripted message boxes. The library hand-off's state is
// reset before and after.
class EntrustFixture : public testing::Test {
 protected:
  void SetUp() override {
    ResetEntrustLibraryForTest();
    SetProgram("..\\Trader\\xd.exe");
    // Category 2 gets the short form of its order code (SR0809 -> SR809).
    auto sugar = markettest::MakeInstrument("22001", 2);
    auto copper = markettest::MakeInstrument("11002", 1);
    TMarketData* table = markets.Add(3, markettest::MakeRecord("HK", 1, 16, 3), {sugar, copper});
    ASSERT_NE(table->altCodes, nullptr);
    std::snprintf(table->altCodes[0].code, sizeof table->altCodes[0].code, "%s", "SR0809");
    std::snprintf(table->altCodes[1].code, sizeof table->altCodes[1].code, "%s", "CU0812");
  }
  void TearDown() override {
    if (library_ != nullptr) {
      if (auto hold = Export<SetIntProc>("FakeEntrustHold")) hold(0);
    }
    ResetEntrustLibraryForTest();
    if (library_ != nullptr) FreeLibrary(library_);
  }

  void SetProgram(const std::string& path) {
    fs::create_directories(install.cfg());
    ASSERT_TRUE(WritePrivateProfileStringA(kConsignSection, "Exe0", path.c_str(), kTradingIniFile));
  }
  // Places a built fake library as the program's ZEDEVI.DLL in `folder` (under the root) and
  // opens it for the test's own look at what it recorded.
  void PlaceLibrary(const char* builtFile, const fs::path& folder = "Trader") {
    fs::create_directories(install.root() / folder);
    fs::copy_file(builtFile, install.root() / folder / "libzedevi.so", fs::copy_options::overwrite_existing);
    zuvo::platform::paths::InvalidateCache();
    const std::string windowsFolder = "..\\" + folder.string();
    library_ = LoadLibraryA((windowsFolder + "\\ZEDEVI.DLL").c_str());
    ASSERT_NE(library_, nullptr);
  }
  template <class Proc>
  Proc Export(const char* name) {
    return reinterpret_cast<Proc>(GetProcAddress(library_, name));
  }
  std::string LastRecord() {
    unsigned char bytes[kEntrustRecordSize] = {};
    Export<LastRecordProc>("FakeEntrustLastRecord")(bytes);
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
  }
  int Calls() { return Export<IntProc>("FakeEntrustCalls")(); }

  OrderHandOff HandOff(STKPTR instrument, bool confirm = false, int profile = 2) {
    return EntrustHandOff(owner, profile, instrument, 0, 0, 2, 3456.5, confirm);
  }

  testsupport::TempInstall install;
  markettest::ScopedMarkets markets;
  ScopedScriptedMessageBoxes boxes;
  HandOffOwner owner;
  HMODULE library_ = nullptr;
  const STKPTR sugar{3, 2, 0};
  const STKPTR copper{3, 1, 1};
};

TEST_F(EntrustFixture, TheLibraryLoadsWithAllThreeExportsOrNotAtAll) {
  struct Case {
    const char* name;
    const char* builtFile;   // null: no library placed
    const char* program;
    bool usable;
    std::string why;
  };
  const Case cases[] = {
      {"complete", ZUVO_FAKE_ENTRUST_LIBRARY, "..\\Trader\\xd.exe", true, ""},
      {"without fIsOpen", ZUVO_FAKE_ENTRUST_INCOMPLETE_LIBRARY, "..\\Trader\\xd.exe", false,
       "下单程序的接口库不完整：..\\Trader\\ZEDEVI.DLL"},
      {"missing", nullptr, "..\\Trader\\xd.exe", false, "找不到下单程序：..\\Trader\\ZEDEVI.DLL"},
      {"no program set", ZUVO_FAKE_ENTRUST_LIBRARY, "", false, "找不到下单程序："},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetEntrustLibraryForTest();
    fs::remove(install.root() / "Trader" / "libzedevi.so");
    if (library_ != nullptr) FreeLibrary(library_);
    library_ = nullptr;
    if (c.builtFile != nullptr) PlaceLibrary(c.builtFile);
    SetProgram(c.program);
    std::string why;
    EXPECT_EQ(LoadEntrustDll(2, &why), c.usable);
    EXPECT_EQ(why, c.why);
    // Profiles above 4 only note the folder.
    EXPECT_TRUE(LoadEntrustDll(6));
  }
}

TEST_F(EntrustFixture, TheLibraryIsLoadedOnceAndFoundInAFolderLongerThanTheOldLimit) {
  // A folder of more than 259 characters: the whole Exe0 is read.
  const fs::path deep = fs::path(std::string(100, 'a')) / std::string(100, 'b') / std::string(100, 'c');
  PlaceLibrary(ZUVO_FAKE_ENTRUST_LIBRARY, deep);
  const std::string folder = "..\\" + std::string(100, 'a') + "\\" + std::string(100, 'b') + "\\" +
                             std::string(100, 'c');
  SetProgram(folder + "\\xd.exe");
  ASSERT_GT(folder.size(), 259U);
  ASSERT_TRUE(LoadEntrustDll(4));
  EXPECT_EQ(HandOff(sugar), OrderHandOff::kDelivered);
  EXPECT_STREQ(Export<FolderProc>("FakeEntrustLastFolder")(), folder.c_str());

  // Once loaded it stays: the file may go, the exports are known.
  fs::remove(install.root() / deep / "libzedevi.so");
  EXPECT_TRUE(LoadEntrustDll(4));
  EXPECT_EQ(HandOff(copper), OrderHandOff::kDelivered);
  EXPECT_EQ(Calls(), 2);
}

TEST_F(EntrustFixture, TheCallsResultDecidesBetweenDeliveredAndNotRunning) {
  PlaceLibrary(ZUVO_FAKE_ENTRUST_LIBRARY);
  ASSERT_TRUE(LoadEntrustDll(2));
  struct Case {
    int result;
    OrderHandOff expected;
    bool message;
  };
  for (const Case& c : {Case{0, OrderHandOff::kDelivered, false}, Case{1, OrderHandOff::kDelivered, false},
                        Case{-2, OrderHandOff::kDelivered, false}, Case{-1, OrderHandOff::kNotSent, true}}) {
    SCOPED_TRACE(c.result);
    Export<SetIntProc>("FakeEntrustSetResult")(c.result);
    const std::size_t before = boxes->Count();
    EXPECT_EQ(EntrustHandOff(owner, 2, sugar, 1, 2, 7, 5678.25, false), c.expected);
    EXPECT_EQ(LastRecord(), ExpectedRecord("SR809", '2', 5678.25F, 7, '4', '2', 1));
    EXPECT_EQ(Export<IntProc>("FakeEntrustLastNumber")(), 0);
    EXPECT_STREQ(Export<FolderProc>("FakeEntrustLastFolder")(), "..\\Trader");
    ASSERT_EQ(boxes->Count(), before + (c.message ? 1 : 0));
    if (c.message) {
      const auto box = boxes->Shown().back();
      EXPECT_EQ(box.text, kLibraryNotRunningText);
      EXPECT_EQ(box.caption, "错误");
      EXPECT_EQ(box.icon, MB_ICONERROR);
      EXPECT_EQ(box.owner, nullptr);
      EXPECT_TRUE(box.topMost);
    }
  }
  // Another category keeps its whole code.
  Export<SetIntProc>("FakeEntrustSetResult")(0);
  EXPECT_EQ(HandOff(copper), OrderHandOff::kDelivered);
  EXPECT_EQ(LastRecord(), ExpectedRecord("CU0812", '3', 3456.5F, 2, '1', '1', 1));
}

TEST_F(EntrustFixture, AnInstrumentWithoutOrderCodeOrAMissingLibrarySendsNothingAndSaysWhy) {
  struct Case {
    const char* name;
    bool placeLibrary;
    STKPTR instrument;
    std::string text;
  };
  const Case cases[] = {
      {"no library", false, STKPTR(3, 2, 0), "找不到下单程序：..\\Trader\\ZEDEVI.DLL"},
      {"no extension record", true, STKPTR(3, 0, 5), kUnsupportedText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetEntrustLibraryForTest();
    if (c.placeLibrary) PlaceLibrary(ZUVO_FAKE_ENTRUST_LIBRARY);
    const std::size_t before = boxes->Count();
    EXPECT_EQ(HandOff(c.instrument), OrderHandOff::kNotSent);
    ASSERT_EQ(boxes->Count(), before + 1);
    EXPECT_EQ(boxes->Shown().back().text, c.text);
    if (c.placeLibrary) {
      EXPECT_EQ(Calls(), 0);
    }
  }
}

// Waits (for real) until the hanging library's call has returned to the hand-off.
bool AwaitReturned() {
  const auto until = std::chrono::steady_clock::now() + testsupport::kSafetyNet;
  while (EntrustCallPending()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

TEST_F(EntrustFixture, AHangingLibraryGivesUnknownAndHoldsBackFurtherOrdersUntilItReturns) {
  PlaceLibrary(ZUVO_FAKE_ENTRUST_HANGING_LIBRARY);
  ASSERT_TRUE(LoadEntrustDll(2));
  SetEntrustTimeoutForTest(50);

  // The UI keeps handling messages while it waits; an order placed from one of them meanwhile
  // is refused, not sent beside the first.
  constexpr UINT kPlaceAnother = WM_USER + 77;
  OrderHandOff nested = OrderHandOff::kDelivered;
  int nestedCalls = 0;
  const int hook = zuvo::platform::AddMessageHook([&](MSG& message) {
    if (message.message != kPlaceAnother) return false;
    ++nestedCalls;
    nested = HandOff(copper);
    return true;
  });
  PostMessageA(nullptr, kPlaceAnother, 0, 0);

  // The call does not return in time: unknown, nothing shown for it (the caller tells the user).
  EXPECT_EQ(HandOff(sugar, true), OrderHandOff::kUnknown);
  zuvo::platform::RemoveMessageHook(hook);
  EXPECT_TRUE(EntrustCallPending());
  EXPECT_EQ(nestedCalls, 1);
  EXPECT_EQ(nested, OrderHandOff::kNotSent);

  // While it hangs, the next order is refused too, without reaching the library.
  EXPECT_EQ(HandOff(copper), OrderHandOff::kNotSent);
  ASSERT_EQ(boxes->Count(), 2U);
  for (const auto& box : boxes->Shown()) {
    EXPECT_EQ(box.text, kEntrustPendingText);
    EXPECT_EQ(box.caption, "提示");
  }
  EXPECT_EQ(Calls(), 1);

  // Once it has returned, orders go through again.
  Export<SetIntProc>("FakeEntrustHold")(0);
  ASSERT_TRUE(AwaitReturned());
  EXPECT_EQ(HandOff(copper), OrderHandOff::kDelivered);
  EXPECT_EQ(Calls(), 2);
  EXPECT_EQ(boxes->Count(), 2U);
}

TEST_F(EntrustFixture, TheProcessEndsWhileTheLibraryStillHangs) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // Held without limit: an exit that waited for the call would never come.
        PlaceLibrary(ZUVO_FAKE_ENTRUST_HANGING_LIBRARY);
        Export<SetIntProc>("FakeEntrustHold")(2);
        LoadEntrustDll(2);
        SetEntrustTimeoutForTest(20);
        const bool unknown = HandOff(sugar) == OrderHandOff::kUnknown;
        std::exit(unknown && EntrustCallPending() ? 0 : 3);
      },
      testing::ExitedWithCode(0), "");
}

// ---- The outside program's windows on the fake desktop -------------------------------------

// Dialog styles of the outside program's windows.
constexpr DWORD DS_3DLOOK = 0x04;
constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_3DLOOK | DS_SETFONT;
constexpr DWORD kMainStyle = WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
constexpr DWORD kMainExStyle = 0x100 | 0x10000;   // window edge, control parent

class ProgramWindows : public EntrustFixture {
 protected:
  void SetUp() override {
    EntrustFixture::SetUp();
    char full[1024] = {};
    GetFullPathNameA("..\\Trader\\xd.exe", sizeof full, full, nullptr);
    imagePath = full;
    // Another program of the same file name in another folder, with windows that pass every
    // filter: never chosen.
    const DWORD decoy = desktop->AddProcess("C:\\Other\\xd.exe");
    desktop->AddWindow(decoy, {.title = "decoy dialog", .style = kDialogStyle});
    desktop->AddWindow(decoy, {.title = "decoy main", .style = kMainStyle, .exStyle = kMainExStyle});
  }
  // The program running, its image path in another case.
  DWORD StartProgram() {
    std::string upper = imagePath;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return desktop->AddProcess(upper);
  }

  ScopedFakeDesktop desktop;
  std::string imagePath;
};

TEST_F(ProgramWindows, TheProgramWindowIsTheFirstDialogOfTheProgramClimbedToItsTopmostParent) {
  struct Case {
    const char* name;
    DWORD style;
    bool found;
  };
  const Case cases[] = {
      {"dialog", kDialogStyle, true},
      {"only a thick frame of the caption bits", WS_POPUP | WS_THICKFRAME | DS_3DLOOK | DS_SETFONT, true},
      {"no caption bits", WS_POPUP | DS_3DLOOK | DS_SETFONT, false},
      {"not a pop-up", WS_CAPTION | DS_3DLOOK | DS_SETFONT, false},
      {"without DS_3DLOOK", WS_POPUP | WS_CAPTION | DS_SETFONT, false},
      {"without DS_SETFONT", WS_POPUP | WS_CAPTION | DS_3DLOOK, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DWORD pid = StartProgram();
    const HWND window = desktop->AddWindow(pid, {.title = "交易系统", .style = c.style});
    EXPECT_EQ(FindConsignWindow(), c.found ? window : nullptr);
    desktop->EndProcess(pid);
  }

  // A dialog owned by a window that is owned in turn: the topmost owner is the program window.
  const DWORD pid = StartProgram();
  const HWND top = desktop->AddWindow(pid, {.title = "top", .style = WS_POPUP});
  const HWND middle = desktop->AddWindow(pid, {.title = "middle", .style = WS_POPUP, .owner = top});
  desktop->AddWindow(pid, {.title = "dialog", .style = kDialogStyle, .owner = middle});
  EXPECT_EQ(FindConsignWindow(), top);
  {
    // Without the process image lookup nothing can be matched.
    zuvo::platform::library::ScopedBuiltinExport missing("PSAPI.DLL", "GetModuleFileNameExA", nullptr);
    EXPECT_EQ(FindConsignWindow(), nullptr);
  }

  // A program that has ended is not searched.
  desktop->EndProcess(pid);
  EXPECT_EQ(FindConsignWindow(), nullptr);
}

TEST_F(ProgramWindows, TheTradingWindowIsTheProgramsVisibleMainWindow) {
  struct Case {
    const char* name;
    DWORD style, exStyle;
    bool visible;
    bool found;
  };
  const Case cases[] = {
      {"main window", kMainStyle, kMainExStyle, true, true},
      {"hidden", kMainStyle & ~WS_VISIBLE, kMainExStyle, false, false},
      {"without clip siblings", kMainStyle & ~WS_CLIPSIBLINGS, kMainExStyle, true, false},
      {"without clip children", kMainStyle & ~WS_CLIPCHILDREN, kMainExStyle, true, false},
      {"no caption bits", WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, kMainExStyle, true, false},
      {"without window edge", kMainStyle, 0x10000, true, false},
      {"without control parent", kMainStyle, 0x100, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DWORD pid = StartProgram();
    // A dialog of the program first: not a main window.
    desktop->AddWindow(pid, {.title = "dialog", .style = kDialogStyle});
    const HWND window = desktop->AddWindow(
        pid, {.title = "交易", .style = c.style, .exStyle = c.exStyle, .visible = c.visible});
    EXPECT_EQ(FindTradingWindow(), c.found ? window : nullptr);
    desktop->EndProcess(pid);
  }
}

TEST_F(ProgramWindows, TheOrderWindowIsTheProgramWindowsOwnedWindowOfThatCaption) {
  const DWORD pid = StartProgram();
  const HWND program = desktop->AddWindow(pid, {.title = "交易系统", .style = kDialogStyle});
  const HWND other = desktop->AddWindow(pid, {.title = "其他", .style = kDialogStyle});
  desktop->AddWindow(pid, {.title = "委托下单", .owner = other});
  desktop->AddWindow(pid, {.title = "委托下单窗口", .owner = program});
  desktop->AddWindow(pid, {.title = "委托", .owner = program});
  EXPECT_EQ(FindOrderWindow(program), nullptr);
  const HWND order = desktop->AddWindow(pid, {.title = "委托下单", .owner = program});
  EXPECT_EQ(FindOrderWindow(program), order);
  EXPECT_EQ(FindOrderWindow(nullptr), nullptr);
}

TEST_F(ProgramWindows, AConfirmedOrderBringsTheTradingWindowForwardWithThePointerOnIt) {
  PlaceLibrary(ZUVO_FAKE_ENTRUST_LIBRARY);
  const DWORD pid = StartProgram();
  const HWND main = desktop->AddWindow(
      pid, {.title = "交易", .style = kMainStyle, .exStyle = kMainExStyle, .rect = {100, 50, 900, 650}});
  const int border = GetSystemMetrics(SM_CXBORDER);
  const int caption = GetSystemMetrics(SM_CYCAPTION);
  struct Case {
    int profile;
    bool confirm;
    POINT pointer;
  };
  const Case cases[] = {
      {2, true, {100 + border + 372, 50 + caption + 244}},
      {4, true, {100 + border + 345, 50 + caption + 200}},
      {2, false, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "profile " << c.profile << " confirm " << c.confirm);
    ResetEntrustLibraryForTest();
    ASSERT_TRUE(LoadEntrustDll(c.profile));
    desktop->SetForeground(nullptr);
    SetCursorPos(1, 2);
    EXPECT_EQ(HandOff(sugar, c.confirm, c.profile), OrderHandOff::kDelivered);
    POINT pointer{};
    GetCursorPos(&pointer);
    EXPECT_EQ(pointer.x, c.pointer.x);
    EXPECT_EQ(pointer.y, c.pointer.y);
    EXPECT_EQ(desktop->Foreground(), c.confirm ? main : nullptr);
  }

  // A confirmed order without the trading window is still delivered.
  desktop->EndProcess(pid);
  EXPECT_EQ(HandOff(sugar, true), OrderHandOff::kDelivered);
  EXPECT_EQ(boxes->Count(), 0U);
}

}  // namespace
