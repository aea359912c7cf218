#include "trading/Consign.h"

#include "data/MarketData.h"
#include "platform/desktop/Desktop.h"
#include "platform/kernel/Files.h"
#include "platform/drawing/Gdi.h"
#include "platform/kernel/Kernel.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/Profile.h"
#include "platform/windows/WinUser.h"
#include "shell/MainFrame.h"
#include "trading/EntrustLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace zuvo::trading {
namespace {

constexpr int kCommandId = 1001;
constexpr const char* kCaptionInfo = "提示";
constexpr const char* kCaptionError = "错误";
constexpr BYTE kScanSecond = 2;
constexpr BYTE kVirtualKeyTab = 0x09;
constexpr BYTE kVirtualKeyF2 = 0x71;
constexpr DWORD kWindowSettleMs = 100;
constexpr DWORD kProgramStartMs = 300;
// The command line writes the whole part of the price with a nudge of 0.000001, and takes a
// price within 0.00001 of it for a whole number.
constexpr double kWholeNudge = 0.000001;
constexpr double kWholeTolerance = 0.00001;

// What the unit keeps between orders.
struct HandOffState {
  int keptProfile = 0;   // when the caller keeps none
  std::string programPath;
  std::string programFolder;
  std::string configuration;
};
HandOffState& TheHandOffState() {
  static HandOffState state;
  return state;
}

std::string Format(const char* format, ...) {
  char text[kMaxProgramPathBytes + 256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

void Tell(const HandOffOwner& owner, const std::string& text, bool error) {
  MessageBoxA(owner.window, text.c_str(), error ? kCaptionError : kCaptionInfo,
              MB_OK | MB_TOPMOST | (error ? MB_ICONERROR : MB_ICONINFORMATION));
}

OrderHandOff Refuse(const HandOffOwner& owner, const std::string& text, bool error = false) {
  Tell(owner, text, error);
  return OrderHandOff::kNotSent;
}

int ReadCompany() { return static_cast<int>(GetPrivateProfileIntA(kConsignSection, "Company", 0, kTradingIniFile)); }


bool IsFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The program's INI file name: the program file's name with its extension (taken from the file
// name alone, never from a dot in a folder name) replaced by ".ini".
std::string IniFileName(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name + ".ini";
}

// Switches on the command-line mode of profiles 1 and 3: in the INI beside the program, and in
// its copy in the Windows folder, which the program reads too.
bool SwitchOnBesideProgram(const std::string& folder, const std::string& iniName, std::string* why) {
  const std::string ini = folder + iniName;
  if (!IsFile(ini)) {
    *why = Format(kProgramIniMissingText, ini.c_str());
    return false;
  }
  char windows[kMaxProgramPathBytes + 1] = {};
  const UINT length = GetWindowsDirectoryA(windows, sizeof windows);
  if (length == 0 || length >= sizeof windows) {
    *why = kWindowsFolderText;
    return false;
  }
  std::string copy(windows, length);
  if (copy.back() != '\\') copy += '\\';
  copy += iniName;
  if (!WritePrivateProfileStringA("Config", "UseCmdLine", "1", ini.c_str()) ||
      !WritePrivateProfileStringA("Config", "Client Mode", "1", ini.c_str())) {
    *why = Format(kProgramIniNotWrittenText, ini.c_str());
    return false;
  }
  if (!CopyFileA(ini.c_str(), copy.c_str(), FALSE)) {
    *why = Format(kProgramIniNotCopiedText, copy.c_str());
    return false;
  }
  return true;
}

// Profile 5 keeps its INI in the subfolder res of the program's folder.
bool SwitchOnInResFolder(const std::string& folder, const std::string& iniName, std::string* why) {
  const std::string ini = folder + "res\\" + iniName;
  if (!WritePrivateProfileStringA("System", "SingleApp", "1", ini.c_str()) ||
      !WritePrivateProfileStringA("System", "UseCommandLine", "1", ini.c_str())) {
    *why = Format(kProgramIniNotWrittenText, ini.c_str());
    return false;
  }
  return true;
}

bool StartsWithAu(const char* code) {
  return (code[0] == 'A' || code[0] == 'a') && (code[1] == 'U' || code[1] == 'u');
}

// Whether `price` times `scale` is a whole number of `units` (1: whole numbers, 100: hundredths)
// to within the precision the price came with, and that number. A price that a float holds
// exactly may have come from one (a stored order's price), so it is allowed a float's error;
// any other price only a double's rounding noise.
bool CarriedExactly(double price, double scale, double units, double* carried) {
  const double value = price * scale * units;
  if (!std::isfinite(value) || value > static_cast<double>(std::numeric_limits<std::int32_t>::max()) * units)
    return false;
  const double nearest = std::round(value);
  const bool fromFloat = static_cast<double>(static_cast<float>(price)) == price;
  const double relative = fromFloat ? 2.0 * std::numeric_limits<float>::epsilon() : 1e-9;
  if (std::fabs(value - nearest) > std::fabs(value) * relative + 1e-9) return false;
  // A positive price so small that it rounds to no unit at all would go out as no price.
  if (nearest < 1) return false;
  *carried = nearest / units;
  return true;
}

// Whether the float the trading library takes holds `price` as a positive number (a price
// beyond a float's range or below its smallest value is no price to it).
bool CarriedByFloat(double price) {
  return price <= static_cast<double>(std::numeric_limits<float>::max()) && static_cast<float>(price) > 0.0f;
}

// The price as the user knows it, for a message: up to six decimals, trailing zeros cut; a
// price too small for six decimals in its shortest exponent form.
std::string PriceText(double price) {
  if (price > 0 && price < 5e-7) return Format("%g", price);
  std::string text = Format("%.6f", price);
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

void KeyPress(BYTE virtualKey, BYTE scanCode) {
  keybd_event(virtualKey, scanCode, 0, 0);
  keybd_event(virtualKey, scanCode, KEYEVENTF_KEYUP, 0);
}

// The two presses of a key the programs expect, the second with scan code 2.
void KeyTwice(BYTE virtualKey) {
  KeyPress(virtualKey, 0);
  KeyPress(virtualKey, kScanSecond);
}

void Click() {
  mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
  mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
}

// The cached program window while it still exists, else the one a search finds (kept).
HWND ProgramWindow() {
  if (TradeOrderWindow != nullptr && !IsWindow(TradeOrderWindow)) TradeOrderWindow = nullptr;
  if (TradeOrderWindow == nullptr) TradeOrderWindow = FindConsignWindow();
  return TradeOrderWindow;
}

void BringForward(HWND window) {
  ShowWindow(window, SW_SHOW);
  ShowWindow(window, SW_RESTORE);
  BringWindowToTop(window);
  Sleep(kWindowSettleMs);
}

// The order's fields; the price is the one already checked and made exact.
void FillCommand(ConsignCommand& command, const char* code, int direction, int openClose, double price, int lots,
                 bool confirm) {
  std::snprintf(command.code, sizeof command.code, "%s", code);
  command.direction = direction;
  command.openClose = openClose;
  command.price = price;
  command.lots = lots;
  command.noConfirm = confirm ? 0 : 1;
}

// Profile 1: the program started, then its caption clicked and two Tabs to reach its order
// fields, the pointer left on its confirm button.
OrderHandOff HandOffProfile1(const HandOffOwner& owner, const char* code, int direction, int openClose, double price,
                             int lots, bool confirm) {
  ConsignCommand command;
  FillCommand(command, code, direction, openClose, price, lots, confirm);
  if (!RunConsignProgram(command, owner.window)) return Refuse(owner, kProgramNotStartedText, true);
  if (!confirm) return OrderHandOff::kDelivered;
  HWND window = ProgramWindow();
  if (window == nullptr) return OrderHandOff::kDelivered;
  const int border = GetSystemMetrics(SM_CXBORDER);
  const int caption = GetSystemMetrics(SM_CYCAPTION);
  Sleep(kProgramStartMs);
  RECT rect{};
  GetWindowRect(window, &rect);
  SetCursorPos(rect.left + 50, rect.top + 8);
  Click();
  Sleep(kWindowSettleMs);
  KeyTwice(kVirtualKeyTab);
  SetCursorPos(rect.right - border - 135, rect.top + caption + 240);
  return OrderHandOff::kDelivered;
}

// Profiles 3 and 5: F2 in the program window before the start, the pointer on its confirm button
// after it.
OrderHandOff HandOffProfile35(const HandOffOwner& owner, const char* code, int direction, int openClose, double price,
                              int lots, bool confirm) {
  if (confirm) {
    if (HWND window = ProgramWindow()) {
      BringForward(window);
      KeyTwice(kVirtualKeyF2);
    }
  }
  ConsignCommand command;
  FillCommand(command, code, direction, openClose, price, lots, confirm);
  if (!RunConsignProgram(command, owner.window)) return Refuse(owner, kProgramNotStartedText, true);
  if (!confirm) return OrderHandOff::kDelivered;
  // Only a window known by now: the program just started may not have shown one yet.
  if (TradeOrderWindow != nullptr && !IsWindow(TradeOrderWindow)) TradeOrderWindow = nullptr;
  HWND window = TradeOrderWindow;
  if (window == nullptr) return OrderHandOff::kDelivered;
  BringForward(window);
  const int border = GetSystemMetrics(SM_CXBORDER);
  const int caption = GetSystemMetrics(SM_CYCAPTION);
  RECT rect{};
  GetWindowRect(window, &rect);
  SetCursorPos(rect.left + border + 363, rect.top + caption + 139);
  return OrderHandOff::kDelivered;
}

// Profile 7 types the code's month into a field that knows 01..12 only.
bool MonthReadable(const char* code) {
  const std::size_t length = std::strlen(code);
  const char* tail = code + (length > 2 ? length - 2 : 0);
  return std::atoi(tail) <= 12;
}

bool IsCommandLineProfile(int profile) { return profile == 1 || profile == 3 || profile == 5; }

// Reads and prepares the profile when none is kept; false (the reason shown) when none can be
// used now.
bool KeepProfile(const HandOffOwner& owner, int& kept) {
  if (kept != 0) return true;
  const int profile = ReadCompany();
  std::string why;
  bool prepared = false;
  switch (profile) {
    case 2:
    case 4: prepared = LoadEntrustDll(profile, &why); break;
    case 1:
    case 3:
    case 5:
    case 7: prepared = PrepareConsignProgram(profile, &why); break;
    default:
      // 0, 6 and values without a mechanism hand nothing off; nothing is kept, so a corrected
      // setting counts at the next order.
      Tell(owner, kNoProgramText, false);
      return false;
  }
  if (!prepared) {
    if (why.empty()) why = Format(kProgramMissingText, ReadProgramPath().c_str());
    Tell(owner, why, true);
    return false;
  }
  kept = profile;
  return true;
}

}  // namespace

bool PrepareConsignProgram(int profile, std::string* why) {
  std::string reason;
  std::string* out = why != nullptr ? why : &reason;
  bool tooLong = false;
  const std::string path = ReadProgramPath(&tooLong);
  if (path.empty() || tooLong) {
    *out = Format(kProgramMissingText, path.substr(0, kMaxProgramPathBytes).c_str());
    return false;
  }
  HandOffState& state = TheHandOffState();
  state.programPath = path;
  const std::size_t slash = path.find_last_of("\\/");
  state.programFolder = slash == std::string::npos ? std::string(".\\") : path.substr(0, slash + 1);
  // The automation drives a program that is already running; it only needs its path.
  if (profile >= 7) return true;
  if (!IsFile(path)) {
    *out = Format(kProgramMissingText, path.c_str());
    return false;
  }
  state.configuration = platform::profile::ReadText(kConsignSection, kConfigurationKey, "", kTradingIniFile,
                                                    kMaxConfigurationBytes);
  if (state.configuration.find('|') != std::string::npos) {
    *out = kConfigurationSeparatorText;
    return false;
  }
  const std::string iniName = IniFileName(path);
  if (profile == 5) return SwitchOnInResFolder(state.programFolder, iniName, out);
  return SwitchOnBesideProgram(state.programFolder, iniName, out);
}

bool MakeOrderCode(STKPTR instrument, char* code, bool keepWhole) {
  code[0] = '\0';
  const InstrumentExtRecord* ext = GetInstrumentExtRecord(instrument);
  if (ext == nullptr) return false;
  char whole[sizeof ext->code + 1] = {};
  std::memcpy(whole, ext->code, sizeof ext->code);
  whole[strnlen(ext->code, sizeof ext->code)] = '\0';
  if (whole[0] == '\0') return false;
  const InstrumentRecord* record = GetInstrumentRecord(instrument);
  const int category = record != nullptr ? record->category : instrument.category;
  if (keepWhole || category != 2) {
    std::memcpy(code, whole, sizeof whole);
    return true;
  }
  // The short form: the first two characters, then the fourth to the sixth.
  std::size_t n = 0;
  for (std::size_t i = 0; i < 6 && whole[i] != '\0'; ++i) {
    if (i != 2) code[n++] = whole[i];
  }
  code[n] = '\0';
  return true;
}

int BuildConsignCommand(ConsignCommand& command, HWND window) {
  char direction[16] = {};
  char openClose[16] = {};
  char price[64] = {};
  if (command.direction != -1) std::snprintf(direction, sizeof direction, "%d", command.direction);
  if (command.openClose != -1) std::snprintf(openClose, sizeof openClose, "%d", command.openClose);
  if (command.price > 0) {
    const double whole = std::floor(command.price + kWholeNudge);
    const bool fits = whole <= static_cast<double>(std::numeric_limits<std::int32_t>::max());
    if (fits && (ReadCompany() == 1 || std::fabs(command.price - whole) < kWholeTolerance)) {
      std::snprintf(price, sizeof price, "%i", static_cast<int>(whole));
    } else {
      std::snprintf(price, sizeof price, "%.2f", command.price);
    }
  }
  char code[sizeof command.code + 1] = {};
  std::memcpy(code, command.code, sizeof command.code);
  const int written = std::snprintf(
      command.text, sizeof command.text, "|%d|dedo|%s|%s||%s|%s|0|%s|%d|%d|%d|%u|%u|", command.commandId,
      TheHandOffState().configuration.c_str(), code, direction, openClose, price, command.lots, command.noConfirm ? 1 : 0,
      static_cast<int>(reinterpret_cast<std::intptr_t>(window)), kTradeWindowOpenedMessage, kTradeWindowClosedMessage);
  command.length = written < 0 ? 0 : std::min<int>(written, static_cast<int>(sizeof command.text) - 1);
  return command.length;
}

bool RunConsignProgram(ConsignCommand& command, HWND window) {
  BuildConsignCommand(command, window);
  const HandOffState& state = TheHandOffState();
  std::string line = "\"" + state.programPath + "\" " + std::string(command.text, static_cast<std::size_t>(command.length));
  // The launch reads the line as a C string: one holding a NUL would start the program without
  // the order, which must never count as handed off.
  if (line.find('\0') != std::string::npos) return false;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(state.programPath.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      state.programFolder.c_str(), &startup, &process))
    return false;
  // The started program runs on by itself.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

std::string ReadProgramPath(bool* tooLong) {
  std::string path = platform::profile::ReadText(kConsignSection, "Exe0", "", kTradingIniFile, kMaxProgramPathBytes + 1);
  // A NUL byte (a damaged file) ends the path, for the editor and the command line alike: a path
  // kept whole past it would start the program with the command line cut at the NUL.
  path.resize(std::strlen(path.c_str()));
  if (tooLong != nullptr) *tooLong = path.size() > kMaxProgramPathBytes;
  return path;
}

const std::string& NotedProgramPath() { return TheHandOffState().programPath; }
const std::string& NotedProgramFolder() { return TheHandOffState().programFolder; }

bool CarriedOrderPrice(int profile, bool wholeNumbers, bool goldCode, double price, double* carried) {
  if (!std::isfinite(price) || price <= 0) return false;
  if (profile == 2 || profile == 4) {
    if (!CarriedByFloat(price)) return false;
    *carried = price;
    return true;
  }
  return CarriedExactly(price, profile == 1 && goldCode ? 100.0 : 1.0, wholeNumbers ? 1.0 : 100.0, carried);
}

OrderHandOff SendSmartOrder(const HandOffOwner& owner, STKPTR instrument, int direction, int openClose, int lots,
                            double price, bool confirm) {
  if (lots < 1) return Refuse(owner, kNoLotsText);
  if (!std::isfinite(price) || price <= 0) return Refuse(owner, kNoPriceText);
  int& kept = owner.keptProfile != nullptr ? *owner.keptProfile : TheHandOffState().keptProfile;
  if (!KeepProfile(owner, kept)) return OrderHandOff::kNotSent;
  const int profile = kept;
  double carried = 0;
  if ((profile == 2 || profile == 4) && !CarriedOrderPrice(profile, false, false, price, &carried))
    return Refuse(owner, Format(kPriceNotCarriedText, PriceText(price).c_str()));
  if (profile == 2 || profile == 4)
    return EntrustHandOff(owner, profile, instrument, direction, openClose, lots, price, confirm);
  if (!IsCommandLineProfile(profile) && profile != 7) return Refuse(owner, kNoProgramText);

  char code[8] = {};
  if (!MakeOrderCode(instrument, code, profile == 5 || profile == 7)) return Refuse(owner, kUnsupportedText);
  if (profile == 7 && !MonthReadable(code)) return Refuse(owner, kUnsupportedText);
  if (IsCommandLineProfile(profile) && std::strchr(code, '|') != nullptr) return Refuse(owner, kUnsupportedText);

  // The price the program will read: whole numbers where the command line writes "%i" (profile
  // 1, whose Au prices go in hundredths), hundredths elsewhere. A price that does not fit is
  // refused rather than cut.
  const bool wholeNumbers = IsCommandLineProfile(profile) && ReadCompany() == 1;
  if (!CarriedOrderPrice(profile, wholeNumbers, StartsWithAu(code), price, &carried))
    return Refuse(owner, Format(kPriceNotCarriedText, PriceText(price).c_str()));

  if (profile == 7) return RunWindowAutomation(owner, code, direction, openClose, lots, carried);
  if (profile == 1) return HandOffProfile1(owner, code, direction, openClose, carried, lots, confirm);
  return HandOffProfile35(owner, code, direction, openClose, carried, lots, confirm);
}

OrderHandOff SendSmartOrder(TMFrame* mainWindow, STKPTR instrument, int direction, int openClose, int lots,
                            double price, bool confirm) {
  HandOffOwner owner;
  if (mainWindow != nullptr) {
    owner.window = mainWindow->HandleAllocated() ? mainWindow->Handle() : nullptr;
    owner.keptProfile = &mainWindow->Company;
  }
  return SendSmartOrder(owner, instrument, direction, openClose, lots, price, confirm);
}

namespace {
OrderHandOff SendForMainWindow(STKPTR instrument, int direction, int openClose, int lots, double price, bool confirm) {
  return SendSmartOrder(MFrame, instrument, direction, openClose, lots, price, confirm);
}
}  // namespace

void RegisterOrderHandOff() { SetSmartOrderSender(&SendForMainWindow); }

void ResetHandOffForTest() {
  TheHandOffState() = HandOffState{};
  TradeOrderWindow = nullptr;
  ResetEntrustLibraryForTest();
}

}  // namespace zuvo::trading
