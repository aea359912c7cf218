// The drag source of the quote lists: one process-wide OLE drop source that every drag of a
// quote-list row hands to DoDragDrop. The entry makes it after OLE is initialised and releases
// it after the message loop; the views only borrow it. UI thread only.
#pragma once

#include "platform/windows/DragDrop.h"

class CReportViewDropSource final : public IDropSource {
 public:
  CReportViewDropSource();   // reference count 1

  // IID_IDropSource and IID_IUnknown add a reference and give the object; anything else gives
  // null and E_NOINTERFACE (a null out pointer too).
  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  // The object deletes itself when the count reaches 0 or less.
  ULONG Release() override;
  // Escape pressed: DRAGDROP_S_CANCEL; left button no longer down: DRAGDROP_S_DROP; else S_OK.
  HRESULT QueryContinueDrag(BOOL escapePressed, DWORD keyState) override;
  // Always DRAGDROP_S_USEDEFAULTCURSORS: the platform shows the cursor of the effect.
  HRESULT GiveFeedback(DWORD effect) override;

  // How many of these objects exist now (for tests of who makes and releases them).
  static int LiveCount();

 private:
  ~CReportViewDropSource();
  volatile LONG references_ = 1;
};

// The process-wide drag source; null before the entry made it and after it released it.
extern CReportViewDropSource* ReportViewDropSource;
