#include "trading/EntrustLibrary.h"

#include "data/MarketData.h"
#include "platform/desktop/Desktop.h"
#include "platform/kernel/Files.h"
#include "platform/drawing/Gdi.h"
#include "platform/kernel/Kernel.h"
#include "platform/desktop/Library.h"
#include "platform/windows/Message.h"
#include "platform/text/Text.h"
#include "platform/windows/WinUser.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace zuvo::trading {

namespace {

using EntrustProc = int (*)(const void* record, int number, const char* folder);

// Exe0 is stored with up to 1024 characters; it is read whole.
constexpr std::size_t kProgramPathBytes = 1024;
constexpr const char* kLibraryFile = "ZEDEVI.DLL";

// One call of fEntrust, shared by the UI thread and the worker. The worker holds its own share,
// so a call that outlives the UI thread's wait (or the process's statics) still has its record,
// folder and function.
struct EntrustCall {
  EntrustRecord record{};
  std::string folder;
  EntrustProc entrust = nullptr;
  std::atomic<bool> done{false};
  std::atomic<int> result{0};
};

// What the library hand-off keeps between orders (UI thread only).
struct LibraryState {
  std::string folder;   // folder of Exe0 without the trailing backslash
  HMODULE library = nullptr;
  EntrustProc entrust = nullptr;
  FARPROC queryAmount = nullptr;
  FARPROC isOpen = nullptr;
  HWND tradingWindow = nullptr;
  unsigned timeoutMs = kEntrustTimeoutMs;
  // The call in flight or the one that ran out and has not returned; null when none.
  std::shared_ptr<EntrustCall> pending;
};

LibraryState& TheLibraryState() {
  // Never destroyed: a hanging call may still be running while the process ends.
  static auto* state = new LibraryState;
  return *state;
}

unsigned EntrustWorker(void* argument) {
  const std::unique_ptr<std::shared_ptr<EntrustCall>> share(static_cast<std::shared_ptr<EntrustCall>*>(argument));
  EntrustCall& call = **share;
  call.result.store(call.entrust(&call.record, 0, call.folder.c_str()));
  call.done.store(true);
  return 0;
}

bool CallInFlight() {
  LibraryState& state = TheLibraryState();
  if (state.pending != nullptr && state.pending->done.load()) state.pending.reset();
  return state.pending != nullptr;
}

void Notify(HWND owner, const char* text, const char* caption, UINT icon) {
  MessageBoxA(owner, text, caption, MB_OK | icon | MB_TOPMOST);
}

using WindowFilter = bool (*)(HWND window);

bool ProgramWindowFilter(HWND window) {
  const auto style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
  return (style & 0x00CF0000u) != 0 && (style & WS_POPUP) != 0 && (style & 0x04u) != 0 && (style & 0x40u) != 0;
}

bool TradingWindowFilter(HWND window) {
  const auto style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
  const auto exStyle = static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE));
  constexpr DWORD kFrame = WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  constexpr DWORD kExtended = 0x100u | 0x10000u;   // WS_EX_WINDOWEDGE, WS_EX_CONTROLPARENT
  return (style & 0x00CF0000u) != 0 && (style & kFrame) == kFrame && (exStyle & kExtended) == kExtended;
}

struct WindowSearch {
  DWORD processId = 0;
  WindowFilter filter = nullptr;
  HWND found = nullptr;
};

BOOL CollectProcessWindow(HWND window, LPARAM argument) {
  auto* search = reinterpret_cast<WindowSearch*>(argument);
  DWORD processId = 0;
  if (GetWindowThreadProcessId(window, &processId) == 0 || processId != search->processId) return TRUE;
  if (!search->filter(window)) return TRUE;
  search->found = window;
  return FALSE;
}

using ModuleFileNameProc = DWORD (*)(HANDLE process, HMODULE module, LPSTR fileName, DWORD size);

// The first window passing `filter` of the running process whose image is `programPath`.
HWND FindProgramWindow(const std::string& programPath, WindowFilter filter) {
  if (programPath.empty()) return nullptr;
  const bool ntFamily = (GetVersion() & 0x80000000u) == 0;
  HMODULE psapi = nullptr;
  ModuleFileNameProc moduleFileName = nullptr;
  if (ntFamily) {
    psapi = LoadLibraryA("PSAPI.DLL");
    if (psapi == nullptr) return nullptr;
    moduleFileName = reinterpret_cast<ModuleFileNameProc>(GetProcAddress(psapi, "GetModuleFileNameExA"));
    if (moduleFileName == nullptr) {
      FreeLibrary(psapi);
      return nullptr;
    }
  }
  HWND found = nullptr;
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  char fullPath[kProgramPathBytes] = {};
  if (snapshot != INVALID_HANDLE_VALUE && snapshot != nullptr) {
    const DWORD length = GetFullPathNameA(programPath.c_str(), sizeof fullPath, fullPath, nullptr);
    if (length > 0 && length < sizeof fullPath) {
      PROCESSENTRY32 entry{};
      entry.dwSize = sizeof entry;
      for (BOOL more = Process32First(snapshot, &entry); more && found == nullptr;
           more = Process32Next(snapshot, &entry)) {
        const HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, entry.th32ProcessID);
        if (process == nullptr) continue;
        char image[kProgramPathBytes] = {};
        if (moduleFileName != nullptr) {
          moduleFileName(process, nullptr, image, sizeof image);
        } else {
          std::snprintf(image, sizeof image, "%s", entry.szExeFile);
        }
        if (platform::gbk::EqualsNoCase(image, fullPath)) {
          WindowSearch search{entry.th32ProcessID, filter, nullptr};
          EnumWindows(&CollectProcessWindow, reinterpret_cast<LPARAM>(&search));
          found = search.found;
        }
        CloseHandle(process);
      }
    }
    CloseHandle(snapshot);
  }
  if (psapi != nullptr) FreeLibrary(psapi);
  return found;
}

void ForgetLibrary(LibraryState& state) {
  if (state.library != nullptr) FreeLibrary(state.library);
  state.library = nullptr;
  state.entrust = nullptr;
  state.queryAmount = nullptr;
  state.isOpen = nullptr;
}

struct OrderWindowSearch {
  HWND owner = nullptr;
  HWND found = nullptr;
};

BOOL CollectOrderWindow(HWND window, LPARAM argument) {
  auto* search = reinterpret_cast<OrderWindowSearch*>(argument);
  if (GetParent(window) != search->owner) return TRUE;
  char caption[15] = {};
  GetWindowTextA(window, caption, sizeof caption);
  if (std::strcmp(caption, "委托下单") != 0) return TRUE;
  search->found = window;
  return FALSE;
}

// With confirm: the trading window in front, the pointer where the user confirms.
void ShowTradingWindow(int profile) {
  LibraryState& state = TheLibraryState();
  if (state.tradingWindow != nullptr && !IsWindow(state.tradingWindow)) state.tradingWindow = nullptr;
  if (state.tradingWindow == nullptr) state.tradingWindow = FindTradingWindow();
  const HWND window = state.tradingWindow;
  if (window == nullptr) return;
  ShowWindow(window, SW_SHOW);
  BringWindowToTop(window);
  InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
  const int border = GetSystemMetrics(SM_CXBORDER);
  const int caption = GetSystemMetrics(SM_CYCAPTION);
  Sleep(100);
  RECT rect{};
  if (!GetWindowRect(window, &rect)) return;
  if (profile == 2) {
    SetCursorPos(rect.left + border + 372, rect.top + caption + 244);
  } else {
    SetCursorPos(rect.left + border + 345, rect.top + caption + 200);
  }
}

}  // namespace

EntrustRecord BuildEntrustRecord(const char* orderCode, const char* instrumentCode, double price, int lots,
                                 int direction, int openClose, bool confirm) {
  EntrustRecord record;
  std::memset(&record, 0, sizeof record);
  // At most 7 characters of the code, as the order code is made.
  if (orderCode != nullptr) std::memcpy(record.code, orderCode, strnlen(orderCode, 7));
  if (instrumentCode != nullptr && instrumentCode[0] != '\0') {
    switch (instrumentCode[1]) {
      case '1': record.exchange = '3'; break;
      case '2': record.exchange = '2'; break;
      case '3': record.exchange = '1'; break;
      default: break;
    }
  }
  record.price = static_cast<float>(price);
  record.lots = lots;
  record.openClose = openClose == 0 ? '1' : openClose == 1 ? '2' : '4';
  record.direction = direction == 0 ? '1' : '2';
  record.flag = '0';
  record.noConfirm = confirm ? 0 : 1;
  return record;
}

bool LoadEntrustDll(int profile, std::string* why) {
  LibraryState& state = TheLibraryState();
  const std::string program = ReadProgramPath();
  const std::size_t slash = program.rfind('\\');
  state.folder = slash == std::string::npos ? std::string() : program.substr(0, slash);
  if (profile > 4) return true;
  if (state.entrust != nullptr && state.queryAmount != nullptr && state.isOpen != nullptr) return true;
  // A path without a folder leaves the library to the current folder, not the drive's root.
  const std::string libraryPath = state.folder.empty() ? std::string(kLibraryFile) : state.folder + "\\" + kLibraryFile;
  char text[kProgramPathBytes + 128];
  if (program.empty()) {
    std::snprintf(text, sizeof text, kProgramMissingText, "");
    if (why != nullptr) *why = text;
    return false;
  }
  state.library = LoadLibraryA(libraryPath.c_str());
  if (state.library == nullptr) {
    std::snprintf(text, sizeof text, kProgramMissingText, libraryPath.c_str());
    if (why != nullptr) *why = text;
    return false;
  }
  state.entrust = reinterpret_cast<EntrustProc>(GetProcAddress(state.library, "fEntrust"));
  state.queryAmount = GetProcAddress(state.library, "fQueryAmount");
  state.isOpen = GetProcAddress(state.library, "fIsOpen");
  if (state.entrust == nullptr || state.queryAmount == nullptr || state.isOpen == nullptr) {
    ForgetLibrary(state);
    std::snprintf(text, sizeof text, kLibraryIncompleteText, libraryPath.c_str());
    if (why != nullptr) *why = text;
    return false;
  }
  return true;
}

OrderHandOff EntrustHandOff(const HandOffOwner& owner, int profile, STKPTR instrument, int direction, int openClose,
                            int lots, double price, bool confirm) {
  LibraryState& state = TheLibraryState();
  // No second order while the fate of the last one is unknown (or while it is still being
  // handed: the wait below handles messages, so this may be reached from inside it).
  if (CallInFlight()) {
    Notify(owner.window, kEntrustPendingText, "提示", MB_ICONINFORMATION);
    return OrderHandOff::kNotSent;
  }
  if (state.entrust == nullptr) {
    std::string why;
    if (!LoadEntrustDll(profile, &why) || state.entrust == nullptr) {
      Notify(owner.window, why.empty() ? kNoProgramText : why.c_str(), "错误", MB_ICONERROR);
      return OrderHandOff::kNotSent;
    }
  }
  char code[8] = {};
  if (!MakeOrderCode(instrument, code, false)) {
    Notify(owner.window, kUnsupportedText, "提示", MB_ICONINFORMATION);
    return OrderHandOff::kNotSent;
  }
  const InstrumentRecord* record = GetInstrumentRecord(instrument);

  auto call = std::make_shared<EntrustCall>();
  call->record = BuildEntrustRecord(code, record != nullptr ? record->code : "", price, lots, direction, openClose,
                                    confirm);
  call->folder = state.folder;
  call->entrust = state.entrust;
  auto* share = new std::shared_ptr<EntrustCall>(call);
  const UINT_PTR thread = _beginthreadex(nullptr, 0, &EntrustWorker, share, 0, nullptr);
  if (thread == 0) {
    delete share;
    Notify(owner.window, kEntrustNoThreadText, "错误", MB_ICONERROR);
    return OrderHandOff::kNotSent;
  }
  // The worker keeps running on its own; its handle is not needed.
  CloseHandle(reinterpret_cast<HANDLE>(thread));
  state.pending = call;
  const bool returned = platform::PumpMessagesUntil([&call] { return call->done.load(); }, state.timeoutMs);
  if (!returned) return OrderHandOff::kUnknown;   // stays pending until the call returns
  if (state.pending == call) state.pending.reset();

  if (call->result.load() == -1) {
    MessageBoxA(nullptr, kLibraryNotRunningText, "错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
    return OrderHandOff::kNotSent;
  }
  if (confirm) ShowTradingWindow(profile);
  return OrderHandOff::kDelivered;
}

void SetEntrustTimeoutForTest(unsigned milliseconds) { TheLibraryState().timeoutMs = milliseconds; }

bool EntrustCallPending() { return CallInFlight(); }

HWND FindConsignWindow() {
  HWND window = FindProgramWindow(ReadProgramPath(), &ProgramWindowFilter);
  // The topmost parent; bounded, so that a damaged chain of parents cannot loop.
  for (int depth = 0; window != nullptr && depth < 64; ++depth) {
    const HWND parent = GetParent(window);
    if (parent == nullptr) break;
    window = parent;
  }
  return window;
}

HWND FindTradingWindow() { return FindProgramWindow(ReadProgramPath(), &TradingWindowFilter); }

HWND FindOrderWindow(HWND programWindow) {
  if (programWindow == nullptr) return nullptr;
  OrderWindowSearch search{programWindow, nullptr};
  EnumWindows(&CollectOrderWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void ResetEntrustLibraryForTest() {
  LibraryState& state = TheLibraryState();
  if (state.pending != nullptr) {
    const std::shared_ptr<EntrustCall> call = state.pending;
    platform::PumpMessagesUntil([&call] { return call->done.load(); }, INFINITE);
    state.pending.reset();
  }
  ForgetLibrary(state);
  state.folder.clear();
  state.tradingWindow = nullptr;
  state.timeoutMs = kEntrustTimeoutMs;
}

}  // namespace zuvo::trading
