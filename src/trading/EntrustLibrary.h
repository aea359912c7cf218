// The library hand-off (profiles 2 and 4) and the searches for the outside program's windows.
//
// The library "ZEDEVI.DLL" lies in the folder of `Exe0`; it must export fEntrust, fQueryAmount
// and fIsOpen (only fEntrust is called). It is loaded once and stays loaded. fEntrust runs on a
// worker thread and is given 10 s: a call that does not return by then counts as unknown, and
// further library orders are refused until it has returned, so a hanging library freezes
// nothing and no second order follows one whose fate is unknown.
// UI thread only (the worker thread runs only the library call).
#pragma once

#include "platform/kernel/WinBase.h"
#include "shell/Alarms.h"
#include "trading/Consign.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace zuvo::trading {

// The 52-byte record handed to fEntrust (little-endian; zero-filled before it is built).
constexpr std::size_t kEntrustRecordSize = 52;
struct EntrustRecord {
  char code[22];            // order code (short form), NUL-terminated
  char exchange;            // '3', '2', '1' from the second character of the instrument's code
  char zero1;
  float price;
  std::int32_t lots;
  char openClose;           // '1' open, '2' close, '4' close today
  char zero2;
  char direction;           // '1' buy, '2' sell
  char zero3;
  char flag;                // '0'
  char zero4[11];
  std::int32_t noConfirm;   // 1 when the order's confirm flag is not set
};
static_assert(sizeof(EntrustRecord) == kEntrustRecordSize);

// The record of one order. `instrumentCode` is the code of the instrument's InstrumentRecord.
EntrustRecord BuildEntrustRecord(const char* orderCode, const char* instrumentCode, double price, int lots,
                                 int direction, int openClose, bool confirm);

// Notes the folder of `Exe0` (without the trailing backslash); for profiles 2 and 4 loads the
// library unless its three exports are known. True when usable; `why` gets the message to show.
bool LoadEntrustDll(int profile, std::string* why = nullptr);

// The library hand-off of one order under profile 2 or 4 (code, record, fEntrust, and with
// confirm the trading window brought forward with the pointer on it). kDelivered for any result
// but -1. kNotSent, with the reason shown, while an earlier call is pending, without a usable
// library, without an order code, when no worker starts, and for -1 (kLibraryNotRunningText,
// caption "错误", no owner). kUnknown when the call runs out of time.
OrderHandOff EntrustHandOff(const HandOffOwner& owner, int profile, STKPTR instrument, int direction, int openClose,
                            int lots, double price, bool confirm);

// How long fEntrust is given before its outcome counts as unknown (tests shorten it). The UI
// thread keeps handling messages meanwhile; a call that runs out is left to finish on its
// worker, which owns everything it uses, so the process may end while it still hangs. The
// kUnknown result shows no box: the caller tells the user.
constexpr unsigned kEntrustTimeoutMs = 10000;
// Shown (caption "提示") when an order is refused because an earlier call has not returned.
constexpr const char* kEntrustPendingText = "上一笔委托仍在等待交易程序响应，本笔委托未发送。";
// Shown by LoadEntrustDll's callers when the library lacks one of its three exports.
constexpr const char* kLibraryIncompleteText = "下单程序的接口库不完整：%s";
// Shown when no worker thread can be started for the call (nothing is sent).
constexpr const char* kEntrustNoThreadText = "无法启动下单线程，本笔委托未发送。";
void SetEntrustTimeoutForTest(unsigned milliseconds);
// True while a library call that timed out has not yet returned.
bool EntrustCallPending();

// The top-level window of the running `Exe0` (profiles 1, 3, 5, 7), climbed to its topmost
// parent; the main window of the running `Exe0` (profiles 2, 4); the order window "委托下单"
// owned by `programWindow`. Null when there is none.
HWND FindConsignWindow();
HWND FindTradingWindow();
HWND FindOrderWindow(HWND programWindow);

// Unloads the library and forgets the cached trading window (tests; waits for a pending call).
void ResetEntrustLibraryForTest();

}  // namespace zuvo::trading
