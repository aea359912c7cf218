// A data object of another program for the drop tests and the drop fuzz target: fixed bytes
// offered as CF_TEXT in a global block of exactly their size (no terminating zero added).
#pragma once

#include "platform/windows/DragDrop.h"
#include "platform/kernel/Kernel.h"

#include <cstring>
#include <string>
#include <string_view>

namespace testsupport {

class BytesDataObject final : public IDataObject {
 public:
  // With `offersText` false the object offers no format at all.
  explicit BytesDataObject(std::string_view bytes, bool offersText = true) : bytes_(bytes), offersText_(offersText) {}

  HRESULT QueryInterface(REFIID, void** object) override {
    if (object != nullptr) *object = nullptr;
    return E_NOINTERFACE;
  }
  // The caller owns the object: the counts are never the last.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (format == nullptr || medium == nullptr) return E_INVALIDARG;
    if (!offersText_ || format->cfFormat != CF_TEXT || (format->tymed & TYMED_HGLOBAL) == 0) return DV_E_FORMATETC;
    *medium = STGMEDIUM{};
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes_.size());
    if (block == nullptr) return E_OUTOFMEMORY;
    if (!bytes_.empty()) {
      std::memcpy(GlobalLock(block), bytes_.data(), bytes_.size());
      GlobalUnlock(block);
    }
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = block;
    return S_OK;
  }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT QueryGetData(FORMATETC* format) override {
    return format != nullptr && offersText_ && format->cfFormat == CF_TEXT ? S_OK : DV_E_FORMATETC;
  }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  std::string bytes_;
  bool offersText_;
};

}  // namespace testsupport
