// Instruments dropped on a chart: the target's answers to the drag loop, which dropped texts it
// takes (a known instrument's codes, with a comma, within 64 bytes) and how it hands them to its
// view (a drop file and MsgDropInstrument; the source hears "copy" only then), two drops waiting
// at once; and the whole way from a quote list's drag through the drag loop to the chart showing
// the instrument, the cell made active and the file gone whatever it held.
#include "chart/ChartFixture.h"
#include "chart/DviewDrop.h"
#include "data/MarketData.h"
#include "data/Messages.h"
#include "platform/kernel/FileFaults.h"
#include "platform/windows/Message.h"
#include "platform/kernel/Paths.h"
#include "platform/windows/WinUser.h"
#include "shell/DropSource.h"
#include "support/BytesDataObject.h"
#include "views/ReportDragDrop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using charttest::ChartFixture;
using charttest::TestKLine;
using charttest::TestTrend;
using testsupport::BytesDataObject;
using zuvo::views::DropPointOf;
using zuvo::views::TakeDroppedInstrument;

const STKPTR k600000(0, 0, 0), k600001(0, 0, 1), kCU01(1, 0, 0), kAL01(1, 0, 1);

std::string Terminated(const std::string& text) { return text + std::string(1, '\0'); }

LRESULT PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// The fixture's markets and user folder; a target of its own on a plain window standing for the
// chart, whose posted messages the tests take themselves.
class ChartDropTarget : public ChartFixture {
 protected:
  void SetUp() override {
    ChartFixture::SetUp();
    zuvo::views::SetInstrumentDropFolderForTest({});
    static const bool registered = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = PlainProc;
      wc.lpszClassName = "ChartDropTargetView";
      return RegisterClassA(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    view = CreateWindowExA(0, "ChartDropTargetView", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(view, nullptr);
    target = new CDrawViewDropTarget(view);
  }
  void TearDown() override {
    if (target != nullptr) target->Release();
    if (view != nullptr) DestroyWindow(view);
    ChartFixture::TearDown();
    EXPECT_EQ(CDrawViewDropTarget::LiveCount(), 0);
  }

  std::vector<std::string> DropFiles() const {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(install.user() / "drop", ignored))
      names.push_back(entry.path().filename().string());
    return names;
  }
  std::optional<MSG> TakePosted() {
    MSG message{};
    if (!PeekMessageA(&message, view, MsgDropInstrument, MsgDropInstrument, PM_REMOVE)) return std::nullopt;
    return message;
  }
  // Drops `bytes` (the whole CF_TEXT block) and answers what the source heard.
  HRESULT DropBytes(const std::string& bytes, DWORD* effect, POINTL point = POINTL{5, 6}) {
    BytesDataObject data(bytes);
    *effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    return target->Drop(&data, MK_LBUTTON, point, effect);
  }

  HWND view = nullptr;
  CDrawViewDropTarget* target = nullptr;
};

TEST_F(ChartDropTarget, AnswersTheDragLoopAndCountsItsReferences) {
  BytesDataObject text(Terminated("SH,600000"));
  BytesDataObject picture("x", false);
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
  EXPECT_FALSE(TakePosted().has_value()) << "only a drop hands anything over";

  void* object = &text;
  EXPECT_EQ(target->QueryInterface(IID_IDataObject, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(target->QueryInterface(IID_IDropTarget, nullptr), E_NOINTERFACE);
  ASSERT_EQ(target->QueryInterface(IID_IDropTarget, &object), S_OK);
  EXPECT_EQ(object, static_cast<IDropTarget*>(target));
  ASSERT_EQ(target->QueryInterface(IID_IUnknown, &object), S_OK);
  EXPECT_EQ(target->AddRef(), 4u);
  EXPECT_EQ(target->Release(), 3u);
  EXPECT_EQ(target->Release(), 2u);
  EXPECT_EQ(target->Release(), 1u);
  EXPECT_EQ(CDrawViewDropTarget::LiveCount(), 1);
  EXPECT_EQ(target->Release(), 0u);
  target = nullptr;
  EXPECT_EQ(CDrawViewDropTarget::LiveCount(), 0);
}

// A known instrument's text is handed to the view and the source hears "copy"; everything else
// is refused on the spot (the source hears "none"), with no file and nothing posted.
TEST_F(ChartDropTarget, TakesOnlyAKnownInstrumentsCodesAndTellsTheSourceWhichItTook) {
  struct Case {
    const char* what;
    std::string bytes;   // the whole block, exactly
    bool taken;
    STKPTR instrument;
  };
  const std::string code60(60, '6');
  const Case cases[] = {
      {"market and code", Terminated("SH,600000"), true, k600000},
      {"codes in any case, the block padded", std::string("shf,cu01\0\0junk", 14), true, kCU01},
      {"no comma", Terminated("SH600000"), false, {}},
      {"no terminator in the block", "SH,600000", false, {}},
      {"63 characters: the longest text, and no instrument has such a code", Terminated("SH," + code60), false, {}},
      {"64 characters", Terminated("SH," + code60 + "6"), false, {}},
      {"unknown market", Terminated("SZ,600000"), false, {}},
      {"unknown code", Terminated("SH,600009"), false, {}},
      {"a code of another market", Terminated("SHF,600000"), false, {}},
      {"empty codes", Terminated(","), false, {}},
      {"empty block", "", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DWORD effect = 0;
    EXPECT_EQ(DropBytes(c.bytes, &effect), c.taken ? S_OK : E_INVALIDARG);
    EXPECT_EQ(effect, c.taken ? DROPEFFECT_COPY : DROPEFFECT_NONE);
    const std::optional<MSG> posted = TakePosted();
    ASSERT_EQ(posted.has_value(), c.taken);
    if (!c.taken) {
      EXPECT_TRUE(DropFiles().empty());
      continue;
    }
    STKPTR instrument(9, 0, 9);
    ASSERT_TRUE(TakeDroppedInstrument(static_cast<std::uint32_t>(posted->wParam), &instrument));
    EXPECT_EQ(instrument, c.instrument);
    EXPECT_TRUE(DropFiles().empty());
  }
  // Data without the text format, and no data at all.
  BytesDataObject picture("SH,600000", false);
  DWORD effect = DROPEFFECT_COPY;
  EXPECT_EQ(target->Drop(&picture, 0, POINTL{0, 0}, &effect), E_INVALIDARG);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  effect = DROPEFFECT_COPY;
  EXPECT_EQ(target->Drop(nullptr, 0, POINTL{0, 0}, &effect), E_INVALIDARG);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  EXPECT_FALSE(TakePosted().has_value());
}

// The view takes a drop on its own turn of the message loop: a second drop may come first. Each
// gets a file of its own under the next number, and each message finds its own instrument.
TEST_F(ChartDropTarget, ASecondDropBeforeTheFirstIsTakenGetsTheNextFile) {
  DWORD effect = 0;
  ASSERT_EQ(DropBytes(Terminated("SH,600000"), &effect, POINTL{-20, 350}), S_OK);
  ASSERT_EQ(DropBytes(Terminated("SH,600001"), &effect, POINTL{30, 40}), S_OK);
  const std::optional<MSG> first = TakePosted();
  const std::optional<MSG> second = TakePosted();
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->wParam, first->wParam + 1);
  EXPECT_EQ(DropFiles().size(), 2u);
  // The drop points come with them (a monitor left of the first gives negative coordinates).
  EXPECT_EQ(DropPointOf(first->lParam).x, -20);
  EXPECT_EQ(DropPointOf(first->lParam).y, 350);
  EXPECT_EQ(DropPointOf(second->lParam).x, 30);

  STKPTR instrument;
  ASSERT_TRUE(TakeDroppedInstrument(static_cast<std::uint32_t>(first->wParam), &instrument));
  EXPECT_EQ(instrument, k600000);
  ASSERT_TRUE(TakeDroppedInstrument(static_cast<std::uint32_t>(second->wParam), &instrument));
  EXPECT_EQ(instrument, k600001);
  EXPECT_TRUE(DropFiles().empty());
}

// A drop whose file cannot be written, or whose view is gone, hands nothing over: the source is
// told the drop was refused and no file is left for nobody to take.
TEST_F(ChartDropTarget, AHandOverThatFailsIsRefusedAndLeavesNoFile) {
  DWORD effect = 0;
  {
    zuvo::platform::files::ScopedFileFault fault(zuvo::platform::files::FileCall::kWrite);
    EXPECT_EQ(DropBytes(Terminated("SH,600000"), &effect), E_INVALIDARG);
  }
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  EXPECT_FALSE(TakePosted().has_value());
  EXPECT_TRUE(DropFiles().empty());

  DestroyWindow(view);
  view = nullptr;
  EXPECT_EQ(DropBytes(Terminated("SH,600000"), &effect), E_INVALIDARG);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  EXPECT_TRUE(DropFiles().empty());
}

// ---- A drop on a chart --------------------------------------------------------------------------

class ChartDrop : public ChartFixture {
 protected:
  void SetUp() override {
    ChartFixture::SetUp();
    zuvo::views::SetInstrumentDropFolderForTest({});
    source = new CReportViewDropSource;
  }
  void TearDown() override {
    source->Release();
    ChartFixture::TearDown();
    // Every chart revoked and released its target, closed or only freed.
    EXPECT_EQ(CDrawViewDropTarget::LiveCount(), 0);
    EXPECT_EQ(CDragDropStringObject::LiveCount(), 0);
  }

  // Two charts side by side, the trend on the left (active) and the K-line chart on the right.
  void MakeCharts() {
    trend = Make<TestTrend>(k600000, true, 480, 400);
    kline = Make<TestKLine>(k600000, true, 480, 400);
    kline->SetBounds(500, 0, 480, 400);
    trend->Activate();
    zuvo::platform::ProcessPendingMessages();
    ASSERT_EQ(page->activeCell, trend);
  }

  // A drag of `data` as the quote list's (its drag source), let go over the middle of `chart`
  // through the drag loop on posted input; the effect the source heard. The messages the drop
  // posted are handled afterwards.
  DWORD DragOnto(IDataObject* data, TMultiViewChild* chart) {
    const LPARAM middle =
        MAKELPARAM(static_cast<WORD>(chart->ClientWidth() / 2), static_cast<WORD>(chart->ClientHeight() / 2));
    EXPECT_TRUE(PostMessageA(chart->Handle(), WM_MOUSEMOVE, MK_LBUTTON, middle));
    EXPECT_TRUE(PostMessageA(chart->Handle(), WM_LBUTTONUP, 0, middle));
    DWORD effect = DROPEFFECT_MOVE;
    EXPECT_EQ(DoDragDrop(data, source, DROPEFFECT_COPY, &effect), DRAGDROP_S_DROP);
    zuvo::platform::ProcessPendingMessages();
    return effect;
  }
  DWORD DragInstrument(STKPTR instrument, TMultiViewChild* chart) {
    CDragDropStringObject* data = CDragDropStringObject::Create(zuvo::views::InstrumentDragText(instrument).c_str());
    EXPECT_NE(data, nullptr);
    if (data == nullptr) return DROPEFFECT_NONE;
    const DWORD effect = DragOnto(data, chart);
    data->Release();
    return effect;
  }

  bool NoDropFiles() const {
    std::error_code ignored;
    return fs::directory_iterator(install.user() / "drop", ignored) == fs::directory_iterator();
  }
  static std::vector<int> Codes(const charttest::ChartLog& log) {
    std::vector<int> codes;
    for (const auto& n : log.notifications) codes.push_back(n.code);
    return codes;
  }

  CReportViewDropSource* source = nullptr;
  TestTrend* trend = nullptr;
  TestKLine* kline = nullptr;
};

// The quote list's drag text of an instrument, let go over a chart of either kind: the source
// hears "copy", the chart's cell becomes the active one and the chart is told to show the
// instrument (code 1 with the instrument's market), and no drop file is left.
TEST_F(ChartDrop, AnInstrumentDraggedFromAQuoteListShowsInTheChartItIsDroppedOn) {
  MakeCharts();
  EXPECT_EQ(DragInstrument(kCU01, kline), DROPEFFECT_COPY);
  EXPECT_EQ(page->activeCell, kline);
  ASSERT_EQ(kline->log.notifications.size(), 1u);
  EXPECT_EQ(kline->log.notifications[0].code, VN_SHOWINSTRUMENT);
  EXPECT_EQ(kline->log.notifications[0].instrument, kCU01);
  EXPECT_EQ(kline->log.notifications[0].arg, kCU01.market);
  EXPECT_EQ(kline->attr.instrument, kCU01);
  EXPECT_TRUE(trend->log.notifications.empty());
  EXPECT_TRUE(NoDropFiles());

  EXPECT_EQ(DragInstrument(k600001, trend), DROPEFFECT_COPY);
  EXPECT_EQ(page->activeCell, trend);
  ASSERT_EQ(trend->log.notifications.size(), 1u);
  EXPECT_EQ(trend->log.notifications[0].instrument, k600001);
  EXPECT_EQ(trend->attr.instrument, k600001);
  EXPECT_EQ(kline->log.notifications.size(), 1u);
  EXPECT_TRUE(NoDropFiles());
}

// What is no instrument of ours is refused in the drag loop: the source hears "none", nothing
// reaches the chart and no file is written.
TEST_F(ChartDrop, TextsThatNameNoKnownInstrumentChangeNothing) {
  MakeCharts();
  const std::string code60(60, '6');
  const std::string texts[] = {Terminated("SH600000"), Terminated("SZ,000001"), Terminated("SH,600009"),
                               Terminated("SH," + code60), Terminated("SH," + code60 + "6")};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    BytesDataObject data(text);
    EXPECT_EQ(DragOnto(&data, kline), DROPEFFECT_NONE);
    EXPECT_TRUE(kline->log.notifications.empty());
    EXPECT_EQ(kline->attr.instrument, k600000);
    EXPECT_TRUE(NoDropFiles());
  }
}

// The chart takes each drop on its own turn: two drops before it gets to the first are both
// taken, in order, each from its own file.
TEST_F(ChartDrop, TwoDropsBeforeTheChartTakesTheFirstAreBothShownInOrder) {
  MakeCharts();
  ASSERT_NE(kline->dropTarget, nullptr);
  for (const char* text : {"SHF,CU01", "SHF,AL01"}) {
    BytesDataObject data(Terminated(text));
    DWORD effect = DROPEFFECT_COPY;
    EXPECT_EQ(kline->dropTarget->Drop(&data, 0, POINTL{600, 100}, &effect), S_OK);
  }
  EXPECT_FALSE(NoDropFiles());
  zuvo::platform::ProcessPendingMessages();
  ASSERT_EQ(kline->log.notifications.size(), 2u);
  EXPECT_EQ(kline->log.notifications[0].instrument, kCU01);
  EXPECT_EQ(kline->log.notifications[1].instrument, kAL01);
  EXPECT_EQ(kline->attr.instrument, kAL01);
  EXPECT_TRUE(NoDropFiles());
}

// The receiving side alone: a file naming nothing known, a damaged file or none at all leave the
// chart as it was (the cell is made active all the same) and no file behind; the message is the
// chart's own and not the cell's.
TEST_F(ChartDrop, AFileThatNamesNothingLeavesTheChartAsItWasAndIsDeleted) {
  MakeCharts();
  std::uint32_t unknown = 0;
  ASSERT_TRUE(zuvo::views::WriteInstrumentDropFile(zuvo::views::DroppedCodes{"SZ", "000001"}, &unknown));
  testsupport::WriteBytes(install.user() / "drop" / "9001.txt", "SHF,CU01");   // not two texts
  zuvo::platform::paths::InvalidateCache();
  for (std::uint32_t number : {unknown, 9001u, 9002u}) {
    SCOPED_TRACE(number);
    trend->Activate();
    SendMessageA(kline->Handle(), MsgDropInstrument, number, zuvo::views::DropPointParam(POINTL{600, 100}));
    EXPECT_EQ(page->activeCell, kline);
    EXPECT_TRUE(kline->log.notifications.empty());
    EXPECT_EQ(kline->attr.instrument, k600000);
  }
  EXPECT_TRUE(NoDropFiles());
}

}  // namespace
