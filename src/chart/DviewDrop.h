// The chart views' instrument drop target (placeholder until the drop lands).
#pragma once

#include "platform/DragDrop.h"

class CDrawViewDropTarget final : public IDropTarget {
 public:
  explicit CDrawViewDropTarget(HWND view) : view_(view) {}
  HRESULT QueryInterface(REFIID, void** object) override {
    if (object != nullptr) *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT DragEnter(IDataObject*, DWORD, POINTL, DWORD*) override { return E_INVALIDARG; }
  HRESULT DragOver(DWORD, POINTL, DWORD*) override { return E_INVALIDARG; }
  HRESULT DragLeave() override { return S_OK; }
  HRESULT Drop(IDataObject*, DWORD, POINTL, DWORD*) override { return E_INVALIDARG; }

 private:
  ~CDrawViewDropTarget() = default;
  HWND view_;
  ULONG references_ = 1;
};
