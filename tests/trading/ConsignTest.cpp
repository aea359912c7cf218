// Handing orders to the outside trading program: the command line the started program gets, the
// switches written into the program's INI files, the profile prepared once, the refusals (each
// with its message and nothing sent) and the window steps of a confirmed order. A temporary
// install holds TRADING.INI and the program "..\trade\xd.exe"; launches are recorded.
#include "trading/Consign.h"
#include "trading/Editconsign.h"

#include "data/MarketData.h"
#include "data/MarketTestUtil.h"
#include "platform/desktop/Desktop.h"
#include "platform/desktop/FakeDesktop.h"
#include "platform/drawing/Gdi.h"
#include "platform/windows/MessageBox.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/Profile.h"
#include "platform/windows/WinUser.h"
#include "support/TempInstall.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace zuvo::trading;
using zuvo::platform::LaunchResult;
using zuvo::platform::ProcessLaunch;

// Market 3 carries the codes the trading programs know: au0912 (category 0), SR0809 (category 2,
// shortened to SR809 except under profiles 5 and 7), cu0913, one without a code and one whose code
// holds the command line's separator. Market 0 has no such codes at all.
const STKPTR kGold(3, 0, 0);
const STKPTR kSugar(3, 0, 1);
const STKPTR kNoCode(3, 0, 2);
const STKPTR kCopper13(3, 0, 3);
const STKPTR kPiped(3, 0, 4);
const STKPTR kOtherMarket(0, 0, 0);

constexpr const char* kProgram = "..\\trade\\xd.exe";

class ConsignTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int market = 0; market < 3; ++market)
      markets.Add(market, markettest::MakeRecord(market == 0 ? "SHF" : market == 1 ? "DCE" : "CZC", 2),
                  {markettest::MakeInstrument("X01")});
    TMarketData* table = markets.Add(3, markettest::MakeRecord("FUT", 2, 16, 3),
                                     {markettest::MakeInstrument("AU0912"), markettest::MakeInstrument("SR0809", 2),
                                      markettest::MakeInstrument("ZZ01"), markettest::MakeInstrument("CU0913"),
                                      markettest::MakeInstrument("PP01")});
    const char* codes[] = {"au0912", "SR0809", "", "cu0913", "pp|01"};
    for (int i = 0; i < 5; ++i) std::snprintf(table->altCodes[i].code, sizeof table->altCodes[i].code, "%s", codes[i]);
    ResetHandOffForTest();
  }
  void TearDown() override { ResetHandOffForTest(); }

  // TRADING.INI with the profile, slot 0's program and the configuration string.
  void WriteTrading(int company, const std::string& exe = kProgram, const std::string& config = "K7") {
    testsupport::WriteBytes(install.cfg() / "TRADING.INI",
                            testsupport::CrlfLines({"[CONSIGN]", "Company=" + std::to_string(company),
                                                    "Name0=xd", "Exe0=" + exe, "Config=" + config}));
    zuvo::platform::profile::ClearCache();
  }
  // The program file, and with `withIni` its INI beside it and its res folder.
  void WriteProgram(bool withIni = true) {
    testsupport::WriteBytes(install.root() / "trade" / "xd.exe", "MZ");
    if (withIni) {
      testsupport::WriteBytes(install.root() / "trade" / "xd.ini", "[Config]\r\nServer=1\r\n");
      std::filesystem::create_directories(install.root() / "trade" / "res");
    }
    zuvo::platform::profile::ClearCache();
  }
  void Configure(int company) {
    WriteTrading(company);
    WriteProgram();
  }
  static std::string Ini(const std::filesystem::path& file, const char* section, const char* key) {
    zuvo::platform::profile::ClearCache();
    std::filesystem::path relative = std::filesystem::relative(file, std::filesystem::current_path());
    std::string windows = relative.string();
    for (char& c : windows)
      if (c == '/') c = '\\';
    return zuvo::platform::profile::ReadText(section, key, "<none>", windows.c_str(), 255);
  }

  OrderHandOff Send(STKPTR instrument, int direction, int openClose, int lots, double price, bool confirm = false) {
    return SendSmartOrder(owner, instrument, direction, openClose, lots, price, confirm);
  }

  testsupport::TempInstall install;
  markettest::ScopedMarkets markets;
  zuvo::platform::ScopedScriptedMessageBoxes boxes;
  zuvo::platform::desktop::ScopedWindowsFolder windowsFolder{"..\\win"};
  std::vector<ProcessLaunch> launches;
  LaunchResult launchResult{true, 0, 0};
  zuvo::platform::ScopedProcessLauncher launcher{[this](const ProcessLaunch& launch) {
    launches.push_back(launch);
    return launchResult;
  }};
  int kept = 0;
  HandOffOwner owner{nullptr, &kept};
};

TEST_F(ConsignTest, CommandLineCarriesTheOrderInItsFourteenFields) {
  struct Row {
    const char* what;
    int company;
    STKPTR instrument;
    int direction;
    int openClose;
    int lots;
    double price;
    bool confirm;
    const char* text;
  };
  const std::vector<Row> rows = {
      {"Au price in hundredths under 1", 1, kGold, 0, 0, 2, 215.5, false, "|1001|dedo|K7|au0912||0|0|0|21550|2|1|0|4025|4026|"},
      {"short code under 1", 1, kSugar, 1, 2, 1, 5123, false, "|1001|dedo|K7|SR809||1|2|0|5123|1|1|0|4025|4026|"},
      {"whole price under 3", 3, kSugar, 0, 1, 3, 3000.0, false, "|1001|dedo|K7|SR809||0|1|0|3000|3|1|0|4025|4026|"},
      {"hundredths under 3", 3, kSugar, 1, 0, 3, 3000.25, false, "|1001|dedo|K7|SR809||1|0|0|3000.25|3|1|0|4025|4026|"},
      {"a stored float price", 3, kGold, 0, 0, 1, 12.34f, false, "|1001|dedo|K7|au0912||0|0|0|12.34|1|1|0|4025|4026|"},
      {"Au not scaled under 3", 3, kGold, 0, 0, 1, 215.5, false, "|1001|dedo|K7|au0912||0|0|0|215.50|1|1|0|4025|4026|"},
      {"whole code under 5", 5, kSugar, 0, 0, 1, 4999.5, false, "|1001|dedo|K7|SR0809||0|0|0|4999.50|1|1|0|4025|4026|"},
      {"confirm sends no-confirm 0", 5, kSugar, 0, 0, 1, 4999, true, "|1001|dedo|K7|SR0809||0|0|0|4999|1|0|0|4025|4026|"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ResetHandOffForTest();
    kept = 0;
    launches.clear();
    Configure(row.company);
    EXPECT_EQ(Send(row.instrument, row.direction, row.openClose, row.lots, row.price, row.confirm),
              OrderHandOff::kDelivered);
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].argument, row.text);
    EXPECT_EQ(launches[0].program, kProgram);
    EXPECT_EQ(launches[0].folder, "..\\trade\\");
    EXPECT_EQ(kept, row.company);
    EXPECT_EQ(boxes->Count(), 0u);
  }
}

TEST_F(ConsignTest, BuilderLeavesUnsetFieldsEmptyAndWritesTheWindow) {
  WriteTrading(3);
  ConsignCommand command;
  std::snprintf(command.code, sizeof command.code, "%s", "IF1001");
  command.lots = 4;
  const int length = BuildConsignCommand(command, reinterpret_cast<HWND>(static_cast<std::intptr_t>(1234)));
  EXPECT_STREQ(command.text, "|1001|dedo||IF1001||||0||4|0|1234|4025|4026|");
  EXPECT_EQ(length, static_cast<int>(std::strlen(command.text)));
  EXPECT_EQ(command.length, length);

  // The format follows the profile in TRADING.INI as it reads now.
  command.price = 3000.25;
  BuildConsignCommand(command, nullptr);
  EXPECT_STREQ(command.text, "|1001|dedo||IF1001||||0|3000.25|4|0|0|4025|4026|");
  WriteTrading(1);
  BuildConsignCommand(command, nullptr);
  EXPECT_STREQ(command.text, "|1001|dedo||IF1001||||0|3000|4|0|0|4025|4026|");
}

TEST_F(ConsignTest, EveryRefusalSaysWhyAndSendsNothing) {
  struct Row {
    const char* what;
    int company;          // -100: no TRADING.INI at all
    const char* exe;
    int programFiles;     // 0 none, 1 the program only, 2 the program and its INI
    STKPTR instrument;
    int lots;
    double price;
    std::string text;
    const char* caption;
    const char* config = "K7";
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Row> rows = {
      {"no lots under no profile", 0, kProgram, 2, kSugar, 0, 3000, kNoLotsText, "提示"},
      {"no lots before a bad price", 3, kProgram, 2, kSugar, -1, 0, kNoLotsText, "提示"},
      {"price 0", 3, kProgram, 2, kSugar, 1, 0, kNoPriceText, "提示"},
      {"negative price", 3, kProgram, 2, kSugar, 1, -5, kNoPriceText, "提示"},
      {"price not a number", 3, kProgram, 2, kSugar, 1, nan, kNoPriceText, "提示"},
      {"profile 0", 0, kProgram, 2, kSugar, 1, 3000, kNoProgramText, "提示"},
      {"no settings file", -100, kProgram, 2, kSugar, 1, 3000, kNoProgramText, "提示"},
      {"profile 6", 6, kProgram, 2, kSugar, 1, 3000, kNoProgramText, "提示"},
      {"profile 9", 9, kProgram, 2, kSugar, 1, 3000, kNoProgramText, "提示"},
      {"profile -1", -1, kProgram, 2, kSugar, 1, 3000, kNoProgramText, "提示"},
      {"empty Exe0", 3, "", 2, kSugar, 1, 3000, "找不到下单程序：", "错误"},
      {"missing program", 1, "..\\trade\\gone.exe", 2, kSugar, 1, 3000, "找不到下单程序：..\\trade\\gone.exe", "错误"},
      {"missing program under 5", 5, "..\\trade\\gone.exe", 2, kSugar, 1, 3000,
       "找不到下单程序：..\\trade\\gone.exe", "错误"},
      {"missing INI", 3, kProgram, 1, kSugar, 1, 3000, "找不到下单程序的设置文件：..\\trade\\xd.ini", "错误"},
      {"no res folder under 5", 5, kProgram, 1, kSugar, 1, 3000, "无法写入下单程序的设置文件：..\\trade\\res\\xd.ini",
       "错误"},
      {"a separator in the configuration", 3, kProgram, 2, kSugar, 1, 3000, kConfigurationSeparatorText, "错误",
       "K7|x"},
      {"a separator in the code", 3, kProgram, 2, kPiped, 1, 3000, kUnsupportedText, "提示"},
      {"no code in the market", 3, kProgram, 2, kOtherMarket, 1, 3000, kUnsupportedText, "提示"},
      {"empty code", 3, kProgram, 2, kNoCode, 1, 3000, kUnsupportedText, "提示"},
      {"month 13 under 7", 7, kProgram, 2, kCopper13, 1, 3000, kUnsupportedText, "提示"},
      {"fraction under 1", 1, kProgram, 2, kSugar, 1, 3000.25, "委托价格3000.25无法按交易程序的格式准确发送。", "提示"},
      {"Au thousandths under 1", 1, kProgram, 2, kGold, 1, 215.555, "委托价格215.555无法按交易程序的格式准确发送。", "提示"},
      {"thousandths under 3", 3, kProgram, 2, kSugar, 1, 12.345, "委托价格12.345无法按交易程序的格式准确发送。", "提示"},
      {"thousandths under 7", 7, kProgram, 2, kSugar, 1, 3.125, "委托价格3.125无法按交易程序的格式准确发送。", "提示"},
      {"beyond a whole number's range", 5, kProgram, 2, kSugar, 1, 3e9, "委托价格3000000000无法按交易程序的格式准确发送。", "提示"},
      {"too small for hundredths under 3", 3, kProgram, 2, kSugar, 1, 1e-30, "委托价格1e-30无法按交易程序的格式准确发送。",
       "提示"},
      {"too small for hundredths under 5", 5, kProgram, 2, kSugar, 1, 1e-11, "委托价格1e-11无法按交易程序的格式准确发送。",
       "提示"},
      {"too small for hundredths under 7", 7, kProgram, 2, kSugar, 1, 1e-12, "委托价格1e-12无法按交易程序的格式准确发送。",
       "提示"},
      {"too small for a whole number under 1", 1, kProgram, 2, kSugar, 1, 4e-12, "委托价格4e-12无法按交易程序的格式准确发送。",
       "提示"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ResetHandOffForTest();
    kept = 0;
    launches.clear();
    std::filesystem::remove_all(install.root() / "trade");
    std::filesystem::remove(install.cfg() / "TRADING.INI");
    if (row.company != -100) WriteTrading(row.company, row.exe, row.config);
    if (row.programFiles > 0) WriteProgram(row.programFiles == 2);
    zuvo::platform::profile::ClearCache();
    const std::size_t before = boxes->Count();

    EXPECT_EQ(Send(row.instrument, 0, 0, row.lots, row.price), OrderHandOff::kNotSent);
    EXPECT_TRUE(launches.empty());
    EXPECT_EQ(boxes->Count(), before + 1);
    if (boxes->Count() != before + 1) continue;   // the other rows still run
    const zuvo::platform::MessageBoxRequest box = boxes->Shown().back();
    EXPECT_EQ(box.text, row.text);
    EXPECT_EQ(box.caption, row.caption);
    EXPECT_EQ(box.icon, std::string(row.caption) == "错误" ? MB_ICONERROR : MB_ICONINFORMATION);
    EXPECT_TRUE(box.topMost);
    EXPECT_EQ(box.buttons, static_cast<UINT>(MB_OK));
  }
}

TEST_F(ConsignTest, ProgramThatDoesNotStartIsReportedAndTheProfileKept) {
  Configure(3);
  launchResult = LaunchResult{false, ERROR_FILE_NOT_FOUND, 0};
  EXPECT_EQ(Send(kSugar, 0, 0, 1, 3000), OrderHandOff::kNotSent);
  ASSERT_EQ(boxes->Count(), 1u);
  EXPECT_EQ(boxes->Shown()[0].text, kProgramNotStartedText);
  EXPECT_EQ(boxes->Shown()[0].caption, "错误");
  EXPECT_EQ(launches.size(), 1u);
  EXPECT_EQ(kept, 3) << "the program was prepared; only its start failed";

  launchResult = LaunchResult{true, 0, 0};
  EXPECT_EQ(Send(kSugar, 0, 0, 1, 3000), OrderHandOff::kDelivered);
}

// A damaged TRADING.INI whose Exe0 holds a NUL byte: the path ends there for the order-program
// editor and for the hand-off alike, and the program started gets the whole command line.
TEST_F(ConsignTest, AProgramPathHoldingANulEndsThereForTheEditorAndTheHandOffAlike) {
  WriteTrading(3, std::string(kProgram) + std::string("\0junk", 5));
  WriteProgram();
  EXPECT_EQ(ReadProgramPath(), kProgram);
  EXPECT_EQ(zuvo::trading::ReadOrderPrograms()[0].path, kProgram) << "the editor shows what is started";
  EXPECT_EQ(Send(kSugar, 0, 0, 1, 3000), OrderHandOff::kDelivered);
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].program, kProgram);
  EXPECT_EQ(launches[0].argument, "|1001|dedo|K7|SR809||0|0|0|3000|1|1|0|4025|4026|") << "the order is carried";
  EXPECT_EQ(boxes->Count(), 0u);
}

TEST_F(ConsignTest, CommandLineModeIsSwitchedOnWhereEachProfileLooks) {
  struct Row {
    const char* what;
    int company;
    std::string exe;
    std::filesystem::path program;   // under the install root
    std::filesystem::path ini;       // the INI written
    const char* section;
    const char* keys[2];
    bool copied;                     // also into the Windows folder
  };
  const std::string longFolder(80, 'p');
  const std::vector<Row> rows = {
      {"beside the program", 1, kProgram, "trade/xd.exe", "trade/xd.ini", "Config", {"UseCmdLine", "Client Mode"}, true},
      {"a dot in the folder, none in the name", 3, "..\\trade.v2\\xd", "trade.v2/xd", "trade.v2/xd.ini", "Config",
       {"UseCmdLine", "Client Mode"}, true},
      {"a path beyond 59 characters", 3, "..\\" + longFolder + "\\xd.exe", longFolder + "/xd.exe",
       longFolder + "/xd.ini", "Config", {"UseCmdLine", "Client Mode"}, true},
      {"res under the program's folder", 5, kProgram, "trade/xd.exe", "trade/res/xd.ini", "System",
       {"SingleApp", "UseCommandLine"}, false},
      {"res under the current folder for a bare name", 5, "xd.exe", "bin/xd.exe", "bin/res/xd.ini", "System",
       {"SingleApp", "UseCommandLine"}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ResetHandOffForTest();
    kept = 0;
    launches.clear();
    std::filesystem::remove_all(install.root() / "win");
    WriteTrading(row.company, row.exe);
    testsupport::WriteBytes(install.root() / row.program, "MZ");
    if (row.copied) testsupport::WriteBytes(install.root() / row.ini, "[Config]\r\nServer=1\r\n");
    std::filesystem::create_directories((install.root() / row.ini).parent_path());
    zuvo::platform::profile::ClearCache();

    EXPECT_EQ(Send(kSugar, 0, 0, 1, 3000), OrderHandOff::kDelivered);
    EXPECT_EQ(boxes->Count(), 0u);
    for (const char* key : row.keys) EXPECT_EQ(Ini(install.root() / row.ini, row.section, key), "1") << key;
    if (row.copied) {
      const std::filesystem::path copy = install.root() / "win" / row.ini.filename();
      EXPECT_EQ(Ini(copy, "Config", "UseCmdLine"), "1");
      EXPECT_EQ(Ini(copy, "Config", "Server"), "1") << "the copy is the program's INI";
    }
    EXPECT_EQ(NotedProgramPath(), row.exe);
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].program, row.exe);
  }
  EXPECT_EQ(NotedProgramFolder(), ".\\");
}

TEST_F(ConsignTest, ProfileIsPreparedOnceAndAgainAfterAFailure) {
  // A failed preparation keeps nothing: the next order reads and prepares again.
  WriteTrading(3);
  EXPECT_EQ(Send(kSugar, 0, 0, 1, 3000), OrderHandOff::kNotSent);
  EXPECT_EQ(kept, 0);
  {
    // The Windows folder cannot be made: the copy has nowhere to go.
    WriteProgram();
    testsupport::WriteBytes(install.data() / "blocker", "x");
    zuvo::platform::desktop::ScopedWindowsFolder blocked("..\\data\\blocker\\win");
    EXPECT_EQ(Send(kSugar, 0, 0, 1, 3000), OrderHandOff::kNotSent);
    EXPECT_EQ(boxes->Shown().back().text, kWindowsFolderText);
    EXPECT_EQ(kept, 0);
  }
  EXPECT_EQ(Send(kSugar, 0, 0, 1, 3000), OrderHandOff::kDelivered);
  EXPECT_EQ(kept, 3);
  EXPECT_EQ(boxes->Count(), 2u);

  // Prepared once: the INI is not written again, and a changed profile waits for the next start.
  const std::filesystem::path ini = install.root() / "trade" / "xd.ini";
  testsupport::WriteBytes(ini, "[Config]\r\nServer=1\r\n");
  WriteTrading(5, kProgram, "other");
  EXPECT_EQ(Send(kSugar, 0, 0, 1, 3000), OrderHandOff::kDelivered);
  EXPECT_EQ(Ini(ini, "Config", "UseCmdLine"), "<none>");
  ASSERT_EQ(launches.size(), 2u);
  EXPECT_EQ(launches[1].argument, "|1001|dedo|K7|SR809||0|0|0|3000|1|1|0|4025|4026|") << "still profile 3";

  // Without a kept profile of its own the caller shares the unit's.
  HandOffOwner shared;
  WriteTrading(1);
  EXPECT_EQ(SendSmartOrder(shared, kSugar, 0, 0, 1, 3000, false), OrderHandOff::kDelivered);
  EXPECT_EQ(Ini(ini, "Config", "UseCmdLine"), "1");
  testsupport::WriteBytes(ini, "[Config]\r\nServer=1\r\n");
  EXPECT_EQ(SendSmartOrder(shared, kSugar, 0, 0, 1, 3000, false), OrderHandOff::kDelivered);
  EXPECT_EQ(Ini(ini, "Config", "UseCmdLine"), "<none>");
  EXPECT_EQ(kept, 3);
}

TEST_F(ConsignTest, ProfileOneReadOnlyForItsPriceFormatStillRefusesFractions) {
  // The kept profile is 3, but the command line formats prices by the profile in the file now.
  Configure(3);
  EXPECT_EQ(Send(kSugar, 0, 0, 1, 3000.25), OrderHandOff::kDelivered);
  WriteTrading(1);
  EXPECT_EQ(Send(kSugar, 0, 0, 1, 3000.25), OrderHandOff::kNotSent);
  EXPECT_EQ(boxes->Shown().back().text, "委托价格3000.25无法按交易程序的格式准确发送。");
  EXPECT_EQ(launches.size(), 1u);
}

// ---- Confirmed orders: the program window brought forward, keys pressed and released ----

class ConsignWindowTest : public ConsignTest {
 protected:
  void SetUp() override {
    ConsignTest::SetUp();
    const DWORD pid = desktop->AddProcess("C:\\trade\\xd.exe");
    program = desktop->AddWindow(pid, {.className = "#32770", .title = "xd", .rect = {100, 50, 700, 450}});
    border = GetSystemMetrics(SM_CXBORDER);
    caption = GetSystemMetrics(SM_CYCAPTION);
  }
  POINT Pointer() {
    POINT point{};
    GetCursorPos(&point);
    return point;
  }

  zuvo::platform::ScopedFakeDesktop desktop;
  HWND program = nullptr;
  int border = 0;
  int caption = 0;
};

TEST_F(ConsignWindowTest, ProfileOneClicksTheCaptionAndTabsWithEachKeyReleased) {
  Configure(1);
  TradeOrderWindow = program;
  EXPECT_EQ(Send(kSugar, 0, 0, 1, 3000, true), OrderHandOff::kDelivered);
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(desktop->LogLines(), (std::vector<std::string>{
                                     "+300 left-down 150,58 -> xd",
                                     "+300 left-up 150,58 -> xd",
                                     "+400 key-down 09/0 -> xd",
                                     "+400 key-up 09/0 -> xd",
                                     "+400 key-down 09/2 -> xd",
                                     "+400 key-up 09/2 -> xd",
                                 }));
  EXPECT_EQ(Pointer().x, 700 - border - 135);
  EXPECT_EQ(Pointer().y, 50 + caption + 240);
}

TEST_F(ConsignWindowTest, ProfileThreePressesF2BeforeTheStartAndPointsAfterIt) {
  Configure(3);
  TradeOrderWindow = program;
  desktop->SetForeground(nullptr);
  EXPECT_EQ(Send(kSugar, 1, 0, 2, 3000, true), OrderHandOff::kDelivered);
  EXPECT_EQ(desktop->LogLines(), (std::vector<std::string>{
                                     "+100 key-down 71/0 -> xd",
                                     "+100 key-up 71/0 -> xd",
                                     "+100 key-down 71/2 -> xd",
                                     "+100 key-up 71/2 -> xd",
                                 }));
  EXPECT_EQ(desktop->Foreground(), program);
  EXPECT_EQ(Pointer().x, 100 + border + 363);
  EXPECT_EQ(Pointer().y, 50 + caption + 139);
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].argument, "|1001|dedo|K7|SR809||1|0|0|3000|2|0|0|4025|4026|");
}

TEST_F(ConsignWindowTest, GoneProgramWindowIsDroppedAndTheOrderStillSent) {
  Configure(5);
  TradeOrderWindow = program;
  desktop->DestroyWindow(program);
  EXPECT_EQ(Send(kSugar, 0, 0, 1, 3000, true), OrderHandOff::kDelivered);
  EXPECT_EQ(TradeOrderWindow, nullptr) << "no live window: the cache is cleared";
  EXPECT_TRUE(desktop->LogLines().empty());
  EXPECT_EQ(launches.size(), 1u);

  // Without confirm no window is touched at all.
  HWND again = desktop->AddWindow(desktop->AddProcess("C:\\trade\\xd.exe"), {.title = "xd", .rect = {0, 0, 300, 200}});
  TradeOrderWindow = again;
  EXPECT_EQ(Send(kSugar, 0, 0, 1, 3000, false), OrderHandOff::kDelivered);
  EXPECT_TRUE(desktop->LogLines().empty());
}

}  // namespace
