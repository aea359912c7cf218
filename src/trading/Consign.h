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
#include "platform/WinBase.h"
#include "shell/Alarms.h"

#include <cstdint>
#include <string>

class TMFrame;

namespace zuvo::trading {

constexpr const char* kTradingIniFile = "..\\CFG\\TRADING.INI";
constexpr const char* kConsignSection = "CONSIGN";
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

// Hands one order off (see the top of the file). `price` is in shown units. Lots below 1 are
// refused before anything else; a price of 0 or less is refused.
OrderHandOff SendSmartOrder(const HandOffOwner& owner, STKPTR instrument, int direction, int openClose, int lots,
                            double price, bool confirm);
// The same for the main window (its handle and its kept `Company`).
OrderHandOff SendSmartOrder(TMFrame* mainWindow, STKPTR instrument, int direction, int openClose, int lots,
                            double price, bool confirm);

// Preparation of the command-line and automation profiles (1, 3, 5, 7): notes `Exe0` and its
// folder; for profiles below 7 reads the configuration string and switches the program's
// command-line mode on in its INI file. False when the program cannot be used (the caller then
// keeps profile 0); `why` gets the message to show.
bool PrepareConsignProgram(int profile, std::string* why = nullptr);
// The order code of an instrument from its 7-byte extension record, at most 7 characters plus
// NUL in `code` (8 bytes); the short form (SR0809 -> SR809) for trading category 2 unless
// `keepWhole`. False when the instrument has no extension record or an empty one.
bool MakeOrderCode(STKPTR instrument, char* code, bool keepWhole);
// The '|'-separated command text into `command.text`; returns its length.
int BuildConsignCommand(ConsignCommand& command, HWND window);
// Builds the command and starts `Exe0` with it in the noted folder; true when it started.
bool RunConsignProgram(ConsignCommand& command, HWND window);

// What the preparations noted: the whole `Exe0` and its folder (with the trailing backslash for
// the command-line profiles, ".\" when the path has none).
const std::string& NotedProgramPath();
const std::string& NotedProgramFolder();

// Profile 7: the automation of the running program's order window (ConsignAutomation.cpp).
// `code` is the whole order code; the program window is TradeOrderWindow or searched.
OrderHandOff RunWindowAutomation(const HandOffOwner& owner, const char* code, int direction, int openClose, int lots,
                                 double price);

// Makes the shell's SendSmartOrder (the quick-order bar, the triggered orders) hand off through
// this unit for the main window MFrame.
void RegisterOrderHandOff();

// Forgets the noted program, the cached windows and the loaded library (tests).
void ResetHandOffForTest();

}  // namespace zuvo::trading
