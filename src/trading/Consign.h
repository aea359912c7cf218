// Handing one order to the outside trading program that runs beside the terminal. The terminal
// does not trade: the order goes to the program set up as trading profile `Company` in [CONSIGN]
// of "..\CFG\TRADING.INI" (slot 0's `Exe0` is the program driven):
//   1, 3, 5  a command line handed to a newly started program ('|'-separated, id 1001 "dedo");
//   2, 4     a call into the program's library (trading/EntrustLibrary.h);
//   7        keyboard and mouse automation of the running program's order window "委托下单"
//            (trading/ConsignAutomation.cpp);
//   0, 6 and anything else: nothing is handed off ("未设置下单程序。").
// Every path that sends nothing says why in a message box and returns kNotSent; a path whose
// outcome cannot be known (a library call that does not answer) returns kUnknown.
// UI thread only.
#pragma once

#include "data/Records.h"
#include "platform/kernel/WinBase.h"
#include "shell/Alarms.h"

#include <cstddef>
#include <cstdint>
#include <string>

class TMFrame;

namespace zuvo::trading {

constexpr const char* kTradingIniFile = "..\\CFG\\TRADING.INI";
constexpr const char* kConsignSection = "CONSIGN";
// The key of [CONSIGN] holding the outside program's own configuration string (at most 62
// bytes), which the command-line profiles write into every command line. Its content is the
// outside program's business; the terminal passes it on as it stands.
constexpr const char* kConfigurationKey = "Config";
constexpr std::size_t kMaxConfigurationBytes = 62;
// `Exe0` is read whole; a value longer than this counts as a missing program.
constexpr std::size_t kMaxProgramPathBytes = 1023;
// Window messages the outside program posts to the main window (relayed to TradeOrderWindow).
constexpr UINT kTradeWindowOpenedMessage = 4025;
constexpr UINT kTradeWindowClosedMessage = 4026;

// The texts of the refusals, shown in message boxes (GBK at run time).
constexpr const char* kNoLotsText = "请先填写下单手数。  ";
constexpr const char* kUnsupportedText = "不支持此商品。  ";
constexpr const char* kNoProgramText = "未设置下单程序。";
constexpr const char* kProgramMissingText = "找不到下单程序：%s";
constexpr const char* kProgramNotStartedText = "下单程序无法启动。";
constexpr const char* kNoPriceText = "无有效委托价格。";
constexpr const char* kPriceNotCarriedText = "委托价格%s无法按交易程序的格式准确发送。";
constexpr const char* kLibraryNotRunningText = "交易程序没有启动，请先从主菜单“交易”中启动交易程序。";
constexpr const char* kProgramStartedLaterText = "交易程序未运行，已尝试启动，请稍后重新下单。";
constexpr const char* kNoOrderWindowText = "无法确定下单窗口位置，操作失败。  ";
// Why a preparation of profiles 1, 3 and 5 failed, beyond kProgramMissingText.
constexpr const char* kProgramIniMissingText = "找不到下单程序的设置文件：%s";
constexpr const char* kProgramIniNotWrittenText = "无法写入下单程序的设置文件：%s";
constexpr const char* kWindowsFolderText = "无法读取系统文件夹，下单程序的设置文件无法复制。";
constexpr const char* kProgramIniNotCopiedText = "无法复制下单程序的设置文件到：%s";
// The configuration string and the order code are fields of the '|'-separated command line.
constexpr const char* kConfigurationSeparatorText = "交易程序的配置串含有分隔符“|”，无法生成委托命令。";

// The in-memory order of one command-line hand-off.
struct ConsignCommand {
  std::int32_t commandId = 1001;
  char code[64] = {};
  std::int32_t direction = -1;
  std::int32_t openClose = -1;
  double price = 0;
  std::int32_t lots = 0;
  std::uint8_t noConfirm = 0;
  std::int32_t length = 0;
  char text[1024] = {};
};

// What the hand-off keeps between orders: the profile the main window keeps (0 until a
// preparation succeeds) and the owner of the message boxes, whose handle also goes into the
// command line.
struct HandOffOwner {
  HWND window = nullptr;
  int* keptProfile = nullptr;
};

// Whether the trading program of `profile` gets `price` (in shown units) exactly as a positive
// number, and in *carried what it gets: under 2 and 4 the library's float; else a whole number
// (with `wholeNumbers`; under profile 1 an Au code's price, `goldCode`, is taken times 100
// first) or hundredths, to within the precision the price came with.
bool CarriedOrderPrice(int profile, bool wholeNumbers, bool goldCode, double price, double* carried);

// Hands one order off (see the top of the file). `price` is in shown units. The refusals, each
// shown in a box owned by owner.window (top-most; "提示" or "错误") and returning kNotSent, in
// this order:
//   lots below 1 (kNoLotsText, before anything else, the profile not read);
//   a price of 0 or less, or not a finite number (kNoPriceText);
//   under profiles 2 and 4, a price the library's float does not hold as a positive number
//   (kPriceNotCarriedText);
//   profile 0, 6 or a value without a mechanism (kNoProgramText; nothing is prepared and the
//   kept profile stays 0, so a corrected TRADING.INI counts at the next order);
//   a failed preparation (its reason; the kept profile goes back to 0 so the next order prepares
//   again);
//   an instrument without an order code, a code holding '|' under the command-line profiles,
//   or under profile 7 one whose code ends in a number above 12 (kUnsupportedText);
//   a price the profile's format cannot carry exactly (kPriceNotCarriedText): whole numbers
//   under profile 1 (after an Au code's price is taken times 100), hundredths under the others;
//   a price that rounds to none of these units (below one of them) is not carried either.
//   A price accepted is sent as the whole number or the hundredths it stands for, so the float
//   noise of a stored price never truncates it;
//   the program not started (kProgramNotStartedText).
// The command-line profiles return kDelivered once the program started; profiles 2 and 4 return
// what EntrustHandOff returns, profile 7 what RunWindowAutomation returns.
// With confirm, profiles 1, 3 and 5 bring the program window (TradeOrderWindow when IsWindow
// still knows it, else FindConsignWindow's, which is then kept there) forward and put the
// pointer on it; each synthesised key-down is followed by its key-up. Without the window those
// steps are skipped and the order still goes.
// `owner.keptProfile` null: the unit keeps the profile itself.
OrderHandOff SendSmartOrder(const HandOffOwner& owner, STKPTR instrument, int direction, int openClose, int lots,
                            double price, bool confirm);
// The same for the main window (its handle and its kept `Company`); a null main window uses no
// owner and the unit's own kept profile.
OrderHandOff SendSmartOrder(TMFrame* mainWindow, STKPTR instrument, int direction, int openClose, int lots,
                            double price, bool confirm);

// Preparation of the command-line and automation profiles (1, 3, 5, 7): notes the whole `Exe0`
// and its folder. Profile 7 (and above) stops there; an empty `Exe0` fails. For 1, 3 and 5 the
// program file must exist, the configuration string is read, and the program's command-line
// mode is switched on in its INI file, named after the program file (extension from the file
// name) with ".ini":
//   1, 3  the INI beside the program must exist; [Config] UseCmdLine=1 and "Client Mode"=1 are
//         written and the INI is copied into the Windows folder (GetWindowsDirectoryA);
//   5     the INI in the subfolder res of the program's folder (".\res" for a bare name);
//         [System] SingleApp=1 and UseCommandLine=1 are written (a missing file is made, a
//         missing folder is not).
// False when the program cannot be used (the caller then keeps profile 0); `why` gets the
// message to show (kProgramMissingText, kProgramIniMissingText, kProgramIniNotWrittenText,
// kWindowsFolderText, kProgramIniNotCopiedText, formatted; kConfigurationSeparatorText for a
// configuration string holding '|', which would shift every field after it).
bool PrepareConsignProgram(int profile, std::string* why = nullptr);
// The order code of an instrument from its 7-byte extension record, at most 7 characters plus
// NUL in `code` (8 bytes); the short form (SR0809 -> SR809: the third character dropped, the
// first six kept) for trading category 2 unless `keepWhole`. False when the instrument has no
// extension record or an empty one.
bool MakeOrderCode(STKPTR instrument, char* code, bool keepWhole);
// The '|'-separated command text into `command.text`; returns its length. The 14 fields:
// |1001|dedo|<configuration>|<code>||<direction>|<openClose>|0|<price>|<lots>|<noConfirm>|
// <window>|4025|4026| - direction and openClose empty while -1, the price empty at 0 or less,
// else its whole part n (of price + 0.000001) when `Company` in TRADING.INI (read again here)
// is 1 or the price is within 0.00001 of n, otherwise "%.2f".
int BuildConsignCommand(ConsignCommand& command, HWND window);
// Builds the command and starts `Exe0` with it in the noted folder; true when it started. The
// platform hands a program its command as one argument after the program's own name, so the
// command line given is the quoted `Exe0`, a blank and the command text.
bool RunConsignProgram(ConsignCommand& command, HWND window);

// What the preparations noted: the whole `Exe0` and its folder (with the trailing backslash for
// the command-line profiles, ".\" when the path has none).
const std::string& NotedProgramPath();
const std::string& NotedProgramFolder();
// `Exe0` as TRADING.INI holds it now, whole; one byte more than a path may have is read, so that
// `tooLong` (when given) tells a value too long to be a path.
std::string ReadProgramPath(bool* tooLong = nullptr);

// Profile 7: the automation of the running program's order window (ConsignAutomation.cpp).
// `code` is the whole order code; the program window is TradeOrderWindow or searched.
OrderHandOff RunWindowAutomation(const HandOffOwner& owner, const char* code, int direction, int openClose, int lots,
                                 double price);

// Makes the shell's SendSmartOrder (the quick-order bar, the triggered orders) hand off through
// this unit for the main window MFrame.
void RegisterOrderHandOff();

// Forgets the noted program, the configuration string, the unit's kept profile, the cached
// windows (TradeOrderWindow) and the loaded library (tests).
void ResetHandOffForTest();

}  // namespace zuvo::trading
