// Dragging instruments between views: the data object, the quote list's drop target and the drop
// files that carry a drop out of the drag loop to the view.
#include "views/ReportDragDrop.h"

#include "data/Messages.h"
#include "data/MarketData.h"
#include "data/UtilData.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/Kernel.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

std::atomic<int> liveDataObjects{0};
std::atomic<int> liveTargets{0};

bool IsTextFormat(const FORMATETC* format) {
  return format->cfFormat == CF_TEXT && (format->dwAspect & DVASPECT_CONTENT) != 0 &&
         (format->tymed & TYMED_HGLOBAL) != 0;
}

FORMATETC TextFormat() {
  return FORMATETC{static_cast<CLIPFORMAT>(CF_TEXT), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

template <typename Interface>
HRESULT QueryOne(Interface* self, REFIID own, REFIID riid, void** object) {
  if (object == nullptr) return E_NOINTERFACE;
  if (IsEqualIID(riid, own) || IsEqualIID(riid, IID_IUnknown)) {
    self->AddRef();
    *object = self;
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

}  // namespace

// ---- The data object ------------------------------------------------------------------------------

CDragDropStringObject* CDragDropStringObject::Create(const char* text) {
  if (text == nullptr) return nullptr;
  const std::size_t length = strnlen(text, zuvo::views::kDropTextSize);
  // A text of 64 bytes or more would lose its terminator in the buffer: a target could not
  // tell where it ends.
  if (length >= zuvo::views::kDropTextSize) return nullptr;
  return new CDragDropStringObject(text, length);
}

CDragDropStringObject::CDragDropStringObject(const char* text, std::size_t length) {
  std::memcpy(text_, text, length);
  ++liveDataObjects;
}

CDragDropStringObject::~CDragDropStringObject() { --liveDataObjects; }

int CDragDropStringObject::LiveCount() { return liveDataObjects.load(); }

HRESULT CDragDropStringObject::QueryInterface(REFIID riid, void** object) {
  return QueryOne(static_cast<IDataObject*>(this), IID_IDataObject, riid, object);
}

ULONG CDragDropStringObject::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&references_)); }

ULONG CDragDropStringObject::Release() {
  const LONG count = InterlockedDecrement(&references_);
  if (count <= 0) {
    delete this;
    return 0;
  }
  return static_cast<ULONG>(count);
}

HRESULT CDragDropStringObject::GetData(FORMATETC* format, STGMEDIUM* medium) {
  if (format == nullptr || medium == nullptr) return E_INVALIDARG;
  *medium = STGMEDIUM{};
  if (!IsTextFormat(format)) return DV_E_FORMATETC;
  HGLOBAL block = GlobalAlloc(GHND, sizeof text_);
  if (block == nullptr) return E_OUTOFMEMORY;
  void* bytes = GlobalLock(block);
  if (bytes == nullptr) {
    GlobalFree(block);
    return E_OUTOFMEMORY;
  }
  std::memcpy(bytes, text_, sizeof text_);
  GlobalUnlock(block);
  medium->tymed = TYMED_HGLOBAL;
  medium->hGlobal = block;
  medium->pUnkForRelease = nullptr;
  return S_OK;
}

HRESULT CDragDropStringObject::GetDataHere(FORMATETC* format, STGMEDIUM* medium) {
  return format != nullptr && medium != nullptr ? E_NOTIMPL : E_INVALIDARG;
}

HRESULT CDragDropStringObject::QueryGetData(FORMATETC* format) {
  if (format == nullptr) return E_INVALIDARG;
  return IsTextFormat(format) ? S_OK : DV_E_FORMATETC;
}

HRESULT CDragDropStringObject::GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) {
  if (in == nullptr || out == nullptr) return E_INVALIDARG;
  *out = *in;
  out->ptd = nullptr;
  return DATA_S_SAMEFORMATETC;
}

HRESULT CDragDropStringObject::SetData(FORMATETC*, STGMEDIUM*, BOOL) { return E_NOTIMPL; }

HRESULT CDragDropStringObject::EnumFormatEtc(DWORD, IEnumFORMATETC** enumerator) {
  if (enumerator == nullptr) return E_INVALIDARG;
  *enumerator = nullptr;
  return E_NOTIMPL;
}

HRESULT CDragDropStringObject::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) { return OLE_E_ADVISENOTSUPPORTED; }
HRESULT CDragDropStringObject::DUnadvise(DWORD) { return OLE_E_ADVISENOTSUPPORTED; }
HRESULT CDragDropStringObject::EnumDAdvise(IEnumSTATDATA**) { return OLE_E_ADVISENOTSUPPORTED; }

// ---- Instrument drop targets ---------------------------------------------------------------------

HRESULT CInstrumentDropTarget::QueryInterface(REFIID riid, void** object) {
  return QueryOne(static_cast<IDropTarget*>(this), IID_IDropTarget, riid, object);
}

ULONG CInstrumentDropTarget::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&references_)); }

ULONG CInstrumentDropTarget::Release() {
  const LONG count = InterlockedDecrement(&references_);
  if (count <= 0) {
    delete this;
    return 0;
  }
  return static_cast<ULONG>(count);
}

HRESULT CInstrumentDropTarget::DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) {
  if (effect == nullptr) return E_INVALIDARG;
  *effect = DROPEFFECT_NONE;
  if (data == nullptr) return E_INVALIDARG;
  FORMATETC format = TextFormat();
  if (FAILED(data->QueryGetData(&format))) return E_INVALIDARG;
  *effect = DROPEFFECT_COPY;
  return S_OK;
}

HRESULT CInstrumentDropTarget::DragOver(DWORD, POINTL, DWORD* effect) {
  return effect != nullptr && *effect != DROPEFFECT_NONE ? S_OK : E_INVALIDARG;
}

HRESULT CInstrumentDropTarget::DragLeave() { return S_OK; }

// ---- The quote list's drop target -------------------------------------------------------------------

CReportViewDropTarget::CReportViewDropTarget(HWND view) : CInstrumentDropTarget(view) { ++liveTargets; }

CReportViewDropTarget::~CReportViewDropTarget() { --liveTargets; }

int CReportViewDropTarget::LiveCount() { return liveTargets.load(); }

HRESULT CReportViewDropTarget::Drop(IDataObject* data, DWORD, POINTL point, DWORD* effect) {
  if (effect != nullptr) *effect = DROPEFFECT_NONE;
  zuvo::views::DropInstrumentText(data, view_, point);
  return E_INVALIDARG;
}

// ---- Texts and drop files ---------------------------------------------------------------------------

namespace zuvo::views {

namespace {

constexpr int kMaxNumberTries = 4096;
constexpr const char* kDropFolderName = "drop\\";

std::string& FolderOverride() {
  static std::string folder;
  return folder;
}

// The next number to try; shared by every target of the process.
std::atomic<std::uint32_t> nextNumber{1};

// The zero-terminated text starting at `from` within `size` bytes; nullopt without a zero.
std::optional<std::string> TerminatedText(const char* bytes, std::size_t size, std::size_t from) {
  if (from >= size) return std::nullopt;
  const void* zero = std::memchr(bytes + from, '\0', size - from);
  if (zero == nullptr) return std::nullopt;
  return std::string(bytes + from, static_cast<const char*>(zero));
}

void EnsureFolder(const std::string& folder) {
  // A folder that exists already fails with ERROR_ALREADY_EXISTS; a real failure shows at the
  // file's creation.
  CreateDirectoryA(folder.c_str(), nullptr);
}

}  // namespace

std::string InstrumentDragText(STKPTR instrument) {
  const InstrumentRecord* record = GetInstrumentRecord(instrument);
  const TMarketData* table = GetMarketTable(instrument.market);
  if (record == nullptr || table == nullptr) return {};
  char text[kDropTextSize * 2];
  std::snprintf(text, sizeof text, "%s,%s", table->record.code, record->code);
  return text;
}

std::optional<DroppedCodes> ParseDropText(const char* bytes, std::size_t size) {
  if (bytes == nullptr) return std::nullopt;
  // Only the first 64 bytes count: a text that does not end inside them is no drop of ours.
  const std::optional<std::string> text = TerminatedText(bytes, std::min(size, kDropTextSize), 0);
  if (!text) return std::nullopt;
  const std::size_t comma = text->find(',');
  if (comma == std::string::npos) return std::nullopt;
  return DroppedCodes{text->substr(0, comma), text->substr(comma + 1)};
}

std::optional<DroppedCodes> ParseDropFile(const char* bytes, std::size_t size) {
  if (bytes == nullptr) return std::nullopt;
  const std::size_t held = std::min(size, kDropTextSize);
  std::optional<std::string> market = TerminatedText(bytes, held, 0);
  if (!market) return std::nullopt;
  std::optional<std::string> instrument = TerminatedText(bytes, held, market->size() + 1);
  if (!instrument) return std::nullopt;
  return DroppedCodes{std::move(*market), std::move(*instrument)};
}

std::string InstrumentDropFolder() {
  if (!FolderOverride().empty()) return FolderOverride();
  return UserFilePath(kDropFolderName);
}

void SetInstrumentDropFolderForTest(const std::string& folder) { FolderOverride() = folder; }

std::string InstrumentDropFilePath(std::uint32_t number) {
  char name[16];
  std::snprintf(name, sizeof name, "%u.txt", static_cast<unsigned>(number));
  return InstrumentDropFolder() + name;
}

bool WriteInstrumentDropFile(const DroppedCodes& codes, std::uint32_t* number) {
  if (number == nullptr) return false;
  const std::size_t length = codes.market.size() + 1 + codes.instrument.size() + 1;
  if (length > kDropTextSize || codes.market.find('\0') != std::string::npos ||
      codes.instrument.find('\0') != std::string::npos)
    return false;
  std::string bytes = codes.market;
  bytes += '\0';
  bytes += codes.instrument;
  bytes += '\0';

  EnsureFolder(InstrumentDropFolder());
  for (int attempt = 0; attempt < kMaxNumberTries; ++attempt) {
    const std::uint32_t candidate = nextNumber.fetch_add(1);
    const std::string path = InstrumentDropFilePath(candidate);
    // Exclusive creation: a file of that number (a drop not yet taken, another copy of the
    // program) is never written over.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS) continue;
      return false;
    }
    DWORD written = 0;
    const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    if (!ok || written != bytes.size()) {
      // Half a file would only be refused later; it goes now.
      DeleteFileA(path.c_str());
      return false;
    }
    *number = candidate;
    return true;
  }
  return false;
}

std::optional<DroppedCodes> TakeInstrumentDropFile(std::uint32_t number) {
  const std::string path = InstrumentDropFilePath(number);
  std::optional<DroppedCodes> codes;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    char bytes[kDropTextSize] = {};
    DWORD read = 0;
    if (ReadFile(file, bytes, sizeof bytes, &read, nullptr)) codes = ParseDropFile(bytes, read);
    CloseHandle(file);
  }
  DeleteFileA(path.c_str());
  return codes;
}

bool ResolveDroppedInstrument(const DroppedCodes& codes, STKPTR* instrument) {
  if (instrument == nullptr) return false;
  TMarketData* table = FindMarketByCode(codes.market.c_str());
  if (table == nullptr) return false;
  const int index = table->FindCode(codes.instrument.c_str());
  if (index < 0 || index >= table->count) return false;
  *instrument = STKPTR(table->market, table->GetCategory(index), static_cast<unsigned short>(index));
  return true;
}

bool DropInstrumentText(IDataObject* data, HWND window, POINTL point) {
  const std::optional<DroppedCodes> codes = ReadDropText(data);
  return codes.has_value() && PostDroppedCodes(*codes, window, point);
}

std::optional<DroppedCodes> ReadDropText(IDataObject* data) {
  if (data == nullptr) return std::nullopt;
  FORMATETC format = TextFormat();
  STGMEDIUM medium{};
  if (FAILED(data->GetData(&format, &medium))) return std::nullopt;
  std::optional<DroppedCodes> codes;
  if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal != nullptr) {
    // Never past the block, whatever it holds.
    const SIZE_T size = GlobalSize(medium.hGlobal);
    if (const char* bytes = static_cast<const char*>(GlobalLock(medium.hGlobal))) {
      codes = ParseDropText(bytes, size);
      GlobalUnlock(medium.hGlobal);
    }
  }
  ReleaseStgMedium(&medium);
  return codes;
}

bool PostDroppedCodes(const DroppedCodes& codes, HWND window, POINTL point) {
  std::uint32_t number = 0;
  if (!WriteInstrumentDropFile(codes, &number)) return false;
  if (!PostMessageA(window, MsgDropInstrument, static_cast<WPARAM>(number), DropPointParam(point))) {
    DeleteFileA(InstrumentDropFilePath(number).c_str());
    return false;
  }
  return true;
}

bool TakeDroppedInstrument(std::uint32_t number, STKPTR* instrument) {
  const std::optional<DroppedCodes> codes = TakeInstrumentDropFile(number);
  return codes.has_value() && ResolveDroppedInstrument(*codes, instrument);
}

LPARAM DropPointParam(POINTL point) {
  return MAKELPARAM(static_cast<WORD>(point.x & 0xFFFF), static_cast<WORD>(point.y & 0xFFFF));
}

POINT DropPointOf(LPARAM param) { return POINT{GET_X_LPARAM(param), GET_Y_LPARAM(param)}; }

}  // namespace zuvo::views
