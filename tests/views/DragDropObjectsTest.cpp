// The drag objects of the quote list through their operations (the data object and the drop
// target; the drag source is the entry's), and the drop files that carry a drop to its view:
// what each operation answers for its arguments, which texts are taken, where the files go,
// that a taken number is skipped and that a file never outlives its reading.
#include "ReportFixture.h"
#include "data/Messages.h"
#include "platform/kernel/FileFaults.h"
#include "platform/kernel/Kernel.h"
#include "platform/windows/Message.h"
#include "platform/kernel/Paths.h"
#include "platform/windows/WinUser.h"
#include "support/BytesDataObject.h"
#include "views/ReportDragDrop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace zuvo::views;
namespace fs = std::filesystem;

constexpr CLIPFORMAT kText = static_cast<CLIPFORMAT>(CF_TEXT);

FORMATETC Format(CLIPFORMAT format, DWORD aspect, DWORD media) { return FORMATETC{format, nullptr, aspect, -1, media}; }

// Any data object: the bytes as a block of exactly their size; CF_TEXT only when offered.
using BytesData = testsupport::BytesDataObject;

LRESULT PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

class DragDropObjects : public viewstest::ReportFixture {
 protected:
  void SetUp() override {
    ReportFixture::SetUp();
    SetInstrumentDropFolderForTest({});
    static const bool registered = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = PlainProc;
      wc.lpszClassName = "DragDropObjectsView";
      return RegisterClassA(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    view = CreateWindowExA(0, "DragDropObjectsView", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(view, nullptr);
  }
  void TearDown() override {
    DestroyWindow(view);
    zuvo::platform::ProcessPendingMessages();
    ReportFixture::TearDown();
  }

  fs::path DropFolder() const { return install.user() / "drop"; }
  std::vector<std::string> DropFiles() const {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(DropFolder(), ignored)) names.push_back(entry.path().filename().string());
    return names;
  }
  // The MsgDropInstrument waiting for the view, if any.
  std::optional<MSG> TakePosted() {
    MSG message{};
    if (!PeekMessageA(&message, view, MsgDropInstrument, MsgDropInstrument, PM_REMOVE)) return std::nullopt;
    return message;
  }

  HWND view = nullptr;
};

// ---- The data object ------------------------------------------------------------------------------

TEST_F(DragDropObjects, DataObjectRefusesTextsThatCannotKeepTheirTerminator) {
  EXPECT_EQ(CDragDropStringObject::Create(nullptr), nullptr);
  EXPECT_EQ(CDragDropStringObject::Create(std::string(64, 'A').c_str()), nullptr);
  EXPECT_EQ(CDragDropStringObject::Create(std::string(200, 'A').c_str()), nullptr);
  CDragDropStringObject* longest = CDragDropStringObject::Create(std::string(63, 'A').c_str());
  ASSERT_NE(longest, nullptr);
  EXPECT_EQ(CDragDropStringObject::LiveCount(), 1);
  EXPECT_EQ(longest->Release(), 0u);
  EXPECT_EQ(CDragDropStringObject::LiveCount(), 0);
}

TEST_F(DragDropObjects, DataObjectAnswersEachOperationByItsArguments) {
  CDragDropStringObject* data = CDragDropStringObject::Create("SH,600000");
  ASSERT_NE(data, nullptr);

  struct FormatCase {
    const char* what;
    FORMATETC format;
    HRESULT result;
  };
  const FormatCase formats[] = {
      {"text in global memory", Format(kText, DVASPECT_CONTENT, TYMED_HGLOBAL), S_OK},
      {"global memory among other media", Format(kText, DVASPECT_CONTENT, TYMED_HGLOBAL | TYMED_ISTREAM), S_OK},
      {"another format", Format(2, DVASPECT_CONTENT, TYMED_HGLOBAL), DV_E_FORMATETC},
      {"the icon aspect", Format(kText, DVASPECT_ICON, TYMED_HGLOBAL), DV_E_FORMATETC},
      {"a file medium only", Format(kText, DVASPECT_CONTENT, TYMED_FILE), DV_E_FORMATETC},
      {"no medium", Format(kText, DVASPECT_CONTENT, TYMED_NULL), DV_E_FORMATETC},
  };
  for (const FormatCase& c : formats) {
    SCOPED_TRACE(c.what);
    FORMATETC format = c.format;
    EXPECT_EQ(data->QueryGetData(&format), c.result);
    STGMEDIUM medium{};
    medium.tymed = TYMED_FILE;   // cleared by every call that gets so far
    medium.pOther = &medium;
    ASSERT_EQ(data->GetData(&format, &medium), c.result);
    if (c.result != S_OK) {
      EXPECT_EQ(medium.tymed, TYMED_NULL);
      EXPECT_EQ(medium.hGlobal, nullptr);
      continue;
    }
    EXPECT_EQ(medium.tymed, TYMED_HGLOBAL);
    EXPECT_EQ(medium.pUnkForRelease, nullptr);
    ASSERT_EQ(GlobalSize(medium.hGlobal), 64u);
    const char* bytes = static_cast<const char*>(GlobalLock(medium.hGlobal));
    EXPECT_EQ(std::string(bytes, 64), std::string("SH,600000") + std::string(55, '\0'));
    GlobalUnlock(medium.hGlobal);
    ReleaseStgMedium(&medium);
  }

  FORMATETC text = Format(kText, DVASPECT_CONTENT, TYMED_HGLOBAL);
  STGMEDIUM medium{};
  EXPECT_EQ(data->GetData(nullptr, &medium), E_INVALIDARG);
  EXPECT_EQ(data->GetData(&text, nullptr), E_INVALIDARG);
  EXPECT_EQ(data->QueryGetData(nullptr), E_INVALIDARG);
  EXPECT_EQ(data->GetDataHere(&text, &medium), E_NOTIMPL);
  EXPECT_EQ(data->GetDataHere(nullptr, &medium), E_INVALIDARG);
  EXPECT_EQ(data->GetDataHere(&text, nullptr), E_INVALIDARG);
  EXPECT_EQ(data->SetData(&text, &medium, TRUE), E_NOTIMPL);

  DVTARGETDEVICE* someDevice = reinterpret_cast<DVTARGETDEVICE*>(&medium);
  FORMATETC in{kText, someDevice, DVASPECT_ICON, 3, TYMED_FILE};
  FORMATETC out{};
  EXPECT_EQ(data->GetCanonicalFormatEtc(&in, &out), DATA_S_SAMEFORMATETC);
  EXPECT_EQ(out.cfFormat, kText);
  EXPECT_EQ(out.ptd, nullptr);
  EXPECT_EQ(out.dwAspect, DVASPECT_ICON);
  EXPECT_EQ(out.lindex, 3);
  EXPECT_EQ(out.tymed, TYMED_FILE);
  EXPECT_EQ(data->GetCanonicalFormatEtc(nullptr, &out), E_INVALIDARG);
  EXPECT_EQ(data->GetCanonicalFormatEtc(&in, nullptr), E_INVALIDARG);

  IEnumFORMATETC* enumerator = reinterpret_cast<IEnumFORMATETC*>(&medium);
  EXPECT_EQ(data->EnumFormatEtc(1, nullptr), E_INVALIDARG);
  EXPECT_EQ(data->EnumFormatEtc(1, &enumerator), E_NOTIMPL);
  EXPECT_EQ(enumerator, nullptr);
  DWORD connection = 0;
  EXPECT_EQ(data->DAdvise(&text, 0, nullptr, &connection), OLE_E_ADVISENOTSUPPORTED);
  EXPECT_EQ(data->DUnadvise(1), OLE_E_ADVISENOTSUPPORTED);
  EXPECT_EQ(data->EnumDAdvise(nullptr), OLE_E_ADVISENOTSUPPORTED);

  void* object = &medium;
  EXPECT_EQ(data->QueryInterface(IID_IDropTarget, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(data->QueryInterface(IID_IDataObject, nullptr), E_NOINTERFACE);
  ASSERT_EQ(data->QueryInterface(IID_IDataObject, &object), S_OK);
  EXPECT_EQ(object, static_cast<IDataObject*>(data));
  ASSERT_EQ(data->QueryInterface(IID_IUnknown, &object), S_OK);
  EXPECT_EQ(data->AddRef(), 4u);
  EXPECT_EQ(data->Release(), 3u);
  EXPECT_EQ(data->Release(), 2u);
  EXPECT_EQ(data->Release(), 1u);
  EXPECT_EQ(CDragDropStringObject::LiveCount(), 1);
  EXPECT_EQ(data->Release(), 0u);
  EXPECT_EQ(CDragDropStringObject::LiveCount(), 0);
}

// ---- The drop target ------------------------------------------------------------------------------

TEST_F(DragDropObjects, TargetAcceptsTextOnlyAndHandsTheDropToItsViewAsAFile) {
  auto* target = new CReportViewDropTarget(view);
  BytesData text(std::string("SHF,AL01", 9));
  BytesData picture("x", false);

  struct EnterCase {
    const char* what;
    IDataObject* data;
    HRESULT result;
    DWORD effect;
  };
  const EnterCase enters[] = {
      {"text", &text, S_OK, DROPEFFECT_COPY},
      {"no text format", &picture, E_INVALIDARG, DROPEFFECT_NONE},
      {"no data", nullptr, E_INVALIDARG, DROPEFFECT_NONE},
  };
  for (const EnterCase& c : enters) {
    SCOPED_TRACE(c.what);
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ(target->DragEnter(c.data, MK_LBUTTON, POINTL{1, 2}, &effect), c.result);
    EXPECT_EQ(effect, c.effect);
  }
  EXPECT_EQ(target->DragEnter(&text, MK_LBUTTON, POINTL{1, 2}, nullptr), E_INVALIDARG);

  for (DWORD offered : {DROPEFFECT_NONE, DROPEFFECT_COPY, DROPEFFECT_MOVE | DROPEFFECT_LINK}) {
    DWORD effect = offered;
    EXPECT_EQ(target->DragOver(0, POINTL{0, 0}, &effect), offered == DROPEFFECT_NONE ? E_INVALIDARG : S_OK);
    EXPECT_EQ(effect, offered);
  }
  EXPECT_EQ(target->DragOver(0, POINTL{0, 0}, nullptr), E_INVALIDARG);
  EXPECT_EQ(target->DragLeave(), S_OK);

  // The drop is the view's to take: the loop hears "no effect", the view gets the file's number
  // and the screen point (negative coordinates of a monitor left of the first survive).
  DWORD effect = DROPEFFECT_COPY;
  EXPECT_EQ(target->Drop(&text, 0, POINTL{-20, 350}, &effect), E_INVALIDARG);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  const std::optional<MSG> posted = TakePosted();
  ASSERT_TRUE(posted.has_value());
  EXPECT_EQ(DropPointOf(posted->lParam).x, -20);
  EXPECT_EQ(DropPointOf(posted->lParam).y, 350);
  const fs::path file = DropFolder() / (std::to_string(posted->wParam) + ".txt");
  EXPECT_EQ(testsupport::ReadBytes(file), std::string("SHF\0AL01\0", 9));
  STKPTR instrument;
  ASSERT_TRUE(TakeDroppedInstrument(static_cast<std::uint32_t>(posted->wParam), &instrument));
  EXPECT_EQ(instrument, STKPTR(1, 0, 1));
  EXPECT_FALSE(fs::exists(file));

  void* object = nullptr;
  EXPECT_EQ(target->QueryInterface(IID_IDropSource, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  ASSERT_EQ(target->QueryInterface(IID_IDropTarget, &object), S_OK);
  EXPECT_EQ(object, static_cast<IDropTarget*>(target));
  EXPECT_EQ(CReportViewDropTarget::LiveCount(), 1);
  EXPECT_EQ(target->Release(), 1u);
  EXPECT_EQ(target->Release(), 0u);
  EXPECT_EQ(CReportViewDropTarget::LiveCount(), 0);
}

TEST_F(DragDropObjects, DroppedTextsAreTakenOnlyWithACommaAndATerminatorWithin64Bytes) {
  struct Case {
    const char* what;
    std::string bytes;   // the whole block, exactly
    bool taken;
    std::string market, instrument;
  };
  const std::string code60(60, '9');
  const Case cases[] = {
      {"market and code", std::string("SH,600001\0", 10), true, "SH", "600001"},
      {"padded block", std::string("SH,600001\0\0\0junk", 16), true, "SH", "600001"},
      {"cut at the first comma", std::string("SH,60,01\0", 9), true, "SH", "60,01"},
      {"63 bytes and the terminator", "SH," + code60 + std::string(1, '\0'), true, "SH", code60},
      {"64 bytes before the terminator", "SH," + code60 + "9" + std::string(1, '\0'), false, "", ""},
      {"no terminator in the block", "SH,600001", false, "", ""},
      {"terminator only past 64 bytes", std::string(70, 'A') + std::string(1, '\0'), false, "", ""},
      {"no comma", std::string("SH600001\0", 9), false, "", ""},
      {"comma after the terminator", std::string("SH\0,600001\0", 11), false, "", ""},
      {"empty block", "", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BytesData data(c.bytes);
    EXPECT_EQ(DropInstrumentText(&data, view, POINTL{5, 6}), c.taken);
    const std::optional<MSG> posted = TakePosted();
    ASSERT_EQ(posted.has_value(), c.taken);
    if (!c.taken) {
      EXPECT_TRUE(DropFiles().empty());
      continue;
    }
    const std::optional<DroppedCodes> codes = TakeInstrumentDropFile(static_cast<std::uint32_t>(posted->wParam));
    ASSERT_TRUE(codes.has_value());
    EXPECT_EQ(codes->market, c.market);
    EXPECT_EQ(codes->instrument, c.instrument);
    EXPECT_TRUE(DropFiles().empty());
  }
}

// ---- Drop files -----------------------------------------------------------------------------------

TEST_F(DragDropObjects, ATakenNumberIsSkippedAndNoFileIsWrittenOver) {
  std::uint32_t first = 0;
  ASSERT_TRUE(WriteInstrumentDropFile(DroppedCodes{"SH", "600000"}, &first));
  // Another copy of the program (or a drop not yet taken) holds the next number.
  testsupport::WriteBytes(DropFolder() / (std::to_string(first + 1) + ".txt"), "theirs");
  zuvo::platform::paths::InvalidateCache();
  std::uint32_t second = 0;
  ASSERT_TRUE(WriteInstrumentDropFile(DroppedCodes{"SH", "600001"}, &second));
  EXPECT_EQ(second, first + 2);
  EXPECT_EQ(testsupport::ReadBytes(DropFolder() / (std::to_string(first + 1) + ".txt")), "theirs");
  EXPECT_EQ(TakeInstrumentDropFile(first)->instrument, "600000");
  EXPECT_EQ(TakeInstrumentDropFile(second)->instrument, "600001");
  EXPECT_EQ(DropFiles(), std::vector<std::string>{std::to_string(first + 1) + ".txt"});
  EXPECT_EQ(InstrumentDropFilePath(7), std::string("..\\user\\drop\\7.txt"));
}

TEST_F(DragDropObjects, AFailedWriteLeavesNoFileAndPostsNothing) {
  BytesData data(std::string("SH,600001\0", 10));
  {
    zuvo::platform::files::ScopedFileFault fault(zuvo::platform::files::FileCall::kWrite);
    EXPECT_FALSE(DropInstrumentText(&data, view, POINTL{0, 0}));
  }
  EXPECT_FALSE(TakePosted().has_value());
  EXPECT_TRUE(DropFiles().empty());
  std::uint32_t number = 0;
  EXPECT_FALSE(WriteInstrumentDropFile(DroppedCodes{std::string(40, 'M'), std::string(23, 'C')}, &number));
  EXPECT_TRUE(WriteInstrumentDropFile(DroppedCodes{std::string(40, 'M'), std::string(22, 'C')}, &number));
  EXPECT_FALSE(WriteInstrumentDropFile(DroppedCodes{std::string("S\0H", 3), "1"}, &number));
  TakeInstrumentDropFile(number);
  EXPECT_TRUE(DropFiles().empty());
}

TEST_F(DragDropObjects, ADropFileIsReadAtMost64BytesAndDeletedWhateverItHolds) {
  struct Case {
    const char* what;
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"two texts", std::string("SH\0" "600001\0", 10), true},
      {"two texts and more", std::string("SH\0" "600001\0trailing", 18), true},
      {"no second terminator", std::string("SH\0" "600001", 9), false},
      {"no terminator", "SH600001", false},
      {"second text ends past 64 bytes", std::string("SH\0", 3) + std::string(61, '6') + std::string(1, '\0'), false},
      {"empty file", "", false},
  };
  std::uint32_t number = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++number;
    testsupport::WriteBytes(DropFolder() / (std::to_string(number) + ".txt"), c.bytes);
    zuvo::platform::paths::InvalidateCache();
    const std::optional<DroppedCodes> codes = TakeInstrumentDropFile(number);
    EXPECT_EQ(codes.has_value(), c.valid);
    if (c.valid) {
      EXPECT_EQ(codes->market, "SH");
      EXPECT_EQ(codes->instrument, "600001");
    }
    EXPECT_TRUE(DropFiles().empty());
  }
  EXPECT_FALSE(TakeInstrumentDropFile(99999).has_value());   // never written
}

TEST_F(DragDropObjects, CodesResolveByMarketThenInstrumentWithoutRegardToCase) {
  struct Case {
    DroppedCodes codes;
    bool found;
    STKPTR instrument;
  };
  const Case cases[] = {
      {{"SH", "600004"}, true, STKPTR(0, 0, 4)},
      {{"shf", "zn01"}, true, STKPTR(1, 0, 2)},
      {{"SHF", "600004"}, false, STKPTR()},   // a code of another market
      {{"SZ", "600004"}, false, STKPTR()},
      {{"", ""}, false, STKPTR()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codes.market + "," + c.codes.instrument);
    STKPTR instrument(9, 0, 9);
    EXPECT_EQ(ResolveDroppedInstrument(c.codes, &instrument), c.found);
    if (c.found) {
      EXPECT_EQ(instrument, c.instrument);
    }
  }
  EXPECT_EQ(InstrumentDragText(STKPTR(1, 0, 0)), "SHF,CU01");
  EXPECT_EQ(InstrumentDragText(STKPTR()), "");
}

}  // namespace
