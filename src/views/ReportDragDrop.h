// Dragging instruments between views. A drag carries the text "<market code>,<instrument code>"
// as CF_TEXT in a CDragDropStringObject. A drop target never acts inside the drag loop: it writes
// the two codes into an InstrumentDropFile and posts MsgDropInstrument (wParam the file's
// number, lParam the drop point in screen coordinates, y in the high half) to its view, which
// takes the file (reads and deletes it) on its own turn of the message loop. The quote list's
// target is CReportViewDropTarget; every other instrument drop target (the charts') hands over
// through the same routines: DropInstrumentText, or its two steps ReadDropText and
// PostDroppedCodes when it checks the codes in between, and TakeDroppedInstrument. UI thread
// only.
//
// The drop files live in a folder of the user's own ("<UserDir>drop\"), are created exclusively
// under numbers from a process-wide counter (a number taken already is skipped) and hold at most
// 64 bytes: the market code, a zero byte, the instrument code, a zero byte.
#pragma once

#include "data/Records.h"
#include "platform/windows/DragDrop.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// The data object of one drag: a text of at most 63 bytes and its terminator in a 64-byte
// buffer, offered as CF_TEXT in global memory.
class CDragDropStringObject final : public IDataObject {
 public:
  // The object with reference count 1, or null for a null text or one of 64 bytes or more
  // (it could not be carried whole with its terminator, so no drag starts).
  static CDragDropStringObject* Create(const char* text);

  // IID_IDataObject and IID_IUnknown add a reference and give the object; anything else gives
  // null and E_NOINTERFACE (a null out pointer too).
  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  // The object deletes itself when the count reaches 0 or less.
  ULONG Release() override;
  // Null argument: E_INVALIDARG. The medium is cleared; unless the format is CF_TEXT with the
  // content aspect and TYMED_HGLOBAL among its media, DV_E_FORMATETC. Else 64 zeroed bytes of
  // global memory holding the text, no release object: S_OK (E_OUTOFMEMORY when the memory
  // cannot be had or locked).
  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override;
  // E_NOTIMPL with both arguments, else E_INVALIDARG.
  HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) override;
  // Null: E_INVALIDARG; S_OK for what GetData gives, else DV_E_FORMATETC.
  HRESULT QueryGetData(FORMATETC* format) override;
  // Null argument: E_INVALIDARG; out becomes in without a target device; DATA_S_SAMEFORMATETC.
  HRESULT GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override;
  HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override;   // E_NOTIMPL
  // Null enumerator pointer: E_INVALIDARG; else null and E_NOTIMPL.
  HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** enumerator) override;
  // The three: OLE_E_ADVISENOTSUPPORTED.
  HRESULT DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) override;
  HRESULT DUnadvise(DWORD connection) override;
  HRESULT EnumDAdvise(IEnumSTATDATA** enumerator) override;

  // How many of these objects exist now (for tests that every drag releases its object).
  static int LiveCount();

 private:
  explicit CDragDropStringObject(const char* text, std::size_t length);
  ~CDragDropStringObject();
  volatile LONG references_ = 1;
  char text_[64] = {};
};

// What every instrument drop target shares (the quote list's and the charts'): the reference
// count, the interfaces it answers and the drag answers; each kind says how it takes a drop.
class CInstrumentDropTarget : public IDropTarget {
 public:
  explicit CInstrumentDropTarget(HWND view) : view_(view) {}   // reference count 1

  // IID_IDropTarget and IID_IUnknown add a reference and give the target; anything else gives
  // null and E_NOINTERFACE (a null out pointer too).
  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  // The target deletes itself when the count reaches 0 or less.
  ULONG Release() override;
  // Effect := none; when the data offers the text format, effect := copy and S_OK; otherwise
  // (and for a null argument) E_INVALIDARG.
  HRESULT DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;
  // The effect is left as it is: S_OK when it is not none, else E_INVALIDARG.
  HRESULT DragOver(DWORD keyState, POINTL point, DWORD* effect) override;
  HRESULT DragLeave() override;   // S_OK

  HWND View() const { return view_; }

 protected:
  virtual ~CInstrumentDropTarget() = default;
  HWND view_;

 private:
  volatile LONG references_ = 1;
};

// The drop target of one quote list: registered on the view's window at InitView, revoked and
// released when the view closes. Posts MsgDropInstrument to that window.
class CReportViewDropTarget final : public CInstrumentDropTarget {
 public:
  explicit CReportViewDropTarget(HWND view);   // reference count 1

  // DropInstrumentText to the view's window; the effect stays none and the answer is
  // E_INVALIDARG (the drop is the view's to take later, not the drag loop's).
  HRESULT Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;

  static int LiveCount();

 private:
  ~CReportViewDropTarget() override;
};

namespace zuvo::views {

constexpr std::size_t kDropTextSize = 64;   // text, its terminator included; also the file's most

// The two codes of a dropped instrument.
struct DroppedCodes {
  std::string market;
  std::string instrument;
};

// The dragged text of an instrument ("%s,%s": market code, instrument code); empty when the
// reference names no instrument.
std::string InstrumentDragText(STKPTR instrument);

// A dropped CF_TEXT block of `size` bytes: valid only when a zero byte ends the text inside the
// first 64 bytes (and inside the block) and the text holds a comma; the market code is the text
// before the first comma, the instrument code the rest. Nothing past `size` is read.
std::optional<DroppedCodes> ParseDropText(const char* bytes, std::size_t size);

// The bytes of a drop file: valid only when two zero-terminated texts start the first 64 bytes
// (the market code, then the instrument code). Nothing past `size` is read.
std::optional<DroppedCodes> ParseDropFile(const char* bytes, std::size_t size);

// The folder of the drop files, Windows form with its final backslash: "<UserDir>drop\" unless
// SetInstrumentDropFolderForTest set another (an empty text puts the default back).
std::string InstrumentDropFolder();
void SetInstrumentDropFolderForTest(const std::string& folder);
// The drop file of a number: "<folder><number>.txt".
std::string InstrumentDropFilePath(std::uint32_t number);

// Creates a new drop file holding the codes (the folder made when missing). The number comes
// from the process-wide counter; a file of that number existing already moves on to the next
// number (at most 4096 tries). False, with nothing left on disk, when the codes do not fit in 64
// bytes with their terminators or hold a zero byte, when no file could be created or when not
// every byte was written.
bool WriteInstrumentDropFile(const DroppedCodes& codes, std::uint32_t* number);

// Reads at most 64 bytes of drop file `number` and deletes the file whatever happened; the
// codes, or nullopt when the file was missing, unreadable or malformed.
std::optional<DroppedCodes> TakeInstrumentDropFile(std::uint32_t number);

// The instrument of two codes: the market found by its code, the instrument by its code in that
// market. False (out untouched) when either is unknown.
bool ResolveDroppedInstrument(const DroppedCodes& codes, STKPTR* instrument);

// The drop of every instrument drop target: ReadDropText, then PostDroppedCodes. True when the
// message was posted.
bool DropInstrumentText(IDataObject* data, HWND window, POINTL point);

// The codes of the data's CF_TEXT (at most its block's size, see ParseDropText); nullopt for
// null data, data without the text or a text that is not valid.
std::optional<DroppedCodes> ReadDropText(IDataObject* data);

// The hand-over of dropped codes: a new drop file, then MsgDropInstrument posted to `window`
// with the file's number and the point. A file that cannot be written or a post that fails
// leaves no file behind and posts nothing. True when the message was posted.
bool PostDroppedCodes(const DroppedCodes& codes, HWND window, POINTL point);

// The view's side of MsgDropInstrument: TakeInstrumentDropFile, then ResolveDroppedInstrument.
// The file is gone afterwards in every case.
bool TakeDroppedInstrument(std::uint32_t number, STKPTR* instrument);

// The lParam of MsgDropInstrument for a screen point, and the point back (signed halves).
LPARAM DropPointParam(POINTL point);
POINT DropPointOf(LPARAM param);

}  // namespace zuvo::views
