// The F10 view at its heaviest: a 1 MB section (the whole text file, offset -1) read from the
// file into the pane and painted, which must stay under 30 ms; and a repaint of the header strip
// with 16 section tabs, which must stay under 1 ms.
#include "BenchInstall.h"
#include "BenchOffscreenMain.h"
#include "BenchViewPage.h"

#include "data/BlockGroup.h"
#include "data/MarketData.h"
#include "data/UtilData.h"
#include "platform/windows/Message.h"
#include "platform/windows/WinUser.h"
#include "shell/PageWindow.h"
#include "views/F10form.h"
#include "views/InfoMineFile.h"
#include "views/InfoRequests.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kSectionBytes = 1 << 20;
constexpr int kWidth = 900;
constexpr int kHeight = 600;

// Offline: the view shows what the files hold and asks nothing.
class Offline final : public zuvo::views::IInfoRequests {
 public:
  bool Connected() override { return false; }
  bool RequestInfoMineIndex(int, int, int, std::uint32_t) override { return false; }
  void RequestInfoMineText(int, int, int, const char*, std::uint32_t, std::uint32_t, std::uint32_t) override {}
};

InfoMineRecord Section(const std::string& title, std::int32_t offset, std::uint32_t length) {
  InfoMineRecord record{};
  std::memcpy(record.title, title.data(), std::min(title.size(), sizeof record.title - 1));
  std::snprintf(record.key, sizeof record.key, "%s", "key");
  record.offset = offset;
  record.length = length;
  return record;
}

// A program path ("..\\data\\...") as the tree's own, from bin/.
std::filesystem::path Native(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return std::filesystem::current_path() / path;
}

struct Scene {
  benchsupport::BenchInstall install{"zuvo-f10bench"};
  Offline offline;
  zuvo::views::ScopedInfoRequests requests{&offline};
  TMultiViewMain* page = nullptr;
  TF10View* view = nullptr;

  Scene() {
    std::snprintf(UserDir, sizeof UserDir, "%s", "..\\user\\");
    MarketRecord record{};
    record.kind = 1;
    std::strcpy(record.name, "上海");
    std::strcpy(record.code, "SH");
    std::strcpy(record.fileExt, "sh");
    record.capacity = 4;
    record.categoryCount = 1;
    auto* table = new TMarketData(0, record);
    for (int i = 0; i < 3; ++i) {
      std::snprintf(table->names[i].code, sizeof table->names[i].code, "%06d", 600000 + i);
      std::snprintf(table->names[i].name, sizeof table->names[i].name, "%s", "浦发银行");
      table->names[i].priceDivisor = 100;
    }
    table->count = 3;
    table->FinishNameTable();
    MarketTables[0] = table;
    MarketCount = 1;
    RebuildBlocks();

    // Instrument 1's section 0 is its whole 1 MB text file with a link on every line (the
    // worst case for link detection); instrument 2's the same without links. The other fifteen
    // sections fill the header's tabs.
    for (int instrument : {1, 2}) {
      std::string text;
      text.reserve(kSectionBytes);
      for (int line = 0; text.size() < kSectionBytes; ++line) {
        char buffer[128];
        std::snprintf(buffer, sizeof buffer, "第%06d行 公司概况 主营业务 %s%d 股本结构 董事会\r\n", line,
                      instrument == 1 ? "http://www.example.com/" : "经营范围及历史沿革第", line);
        text += buffer;
      }
      text.resize(kSectionBytes);
      std::vector<InfoMineRecord> records{Section("公司概况与主营", -1, 0)};
      for (int k = 1; k < 16; ++k) records.push_back(Section("第" + std::to_string(k) + "节资料", k * 100, 100));
      std::string indexPath, textPath;
      if (!zuvo::views::InfoMinePaths(STKPTR(0, 0, static_cast<unsigned short>(instrument)), 1, &indexPath, &textPath))
        std::abort();
      benchsupport::WriteFile(Native(indexPath), records.data(), records.size() * sizeof(InfoMineRecord));
      benchsupport::WriteFile(Native(textPath), text);
    }

    page = new TMultiViewMain(nullptr);
    page->SetBounds(0, 0, kWidth, kHeight);
    page->Show();
    VIEW_ATTR_12 source;
    DefaultViewAttr(VIEW_F10, &source);
    source.instrument = STKPTR(0, 0, 1);
    view = static_cast<TF10View*>(zuvo::views::MakeF10View(page, &source, nullptr, nullptr, nullptr));
    view->SetBounds(0, 0, kWidth, kHeight);
    view->InitView();
    zuvo::platform::ProcessPendingMessages();
  }
  ~Scene() {
    benchsupport::FreePageWithView(page, view);
    ClearBlocks();
    delete MarketTables[0];
    MarketTables[0] = nullptr;
    MarketCount = 0;
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

// Shows instrument `instrument`'s sections.
void ShowInstrument(Scene& scene, int instrument) {
  scene.view->attr.instrument = STKPTR(0, 0, static_cast<unsigned short>(instrument));
  scene.view->LoadIndex();
}

// File to painted pane: the section is read, loaded (links found) and the pane repainted.
// Argument: 1 a link on every line, 0 no links.
void BM_ShowSectionOfOneMegabyte(benchmark::State& state) {
  Scene& scene = TheScene();
  ShowInstrument(scene, state.range(0) != 0 ? 1 : 2);
  scene.view->ShowSection(0);
  if (scene.view->RichEdit1->GetTextLen() < kSectionBytes / 2) {
    state.SkipWithError("the section was not shown");
    return;
  }
  for (auto _ : state) {
    scene.view->ShowSection(0);
    RedrawWindow(scene.view->RichEdit1->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    zuvo::platform::ProcessPendingMessages();
  }
  state.SetBytesProcessed(state.iterations() * kSectionBytes);
}
BENCHMARK(BM_ShowSectionOfOneMegabyte)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Where that time goes: the view's read of the range from the file; the pane's load of text
// already in memory; and the rich edit's own text replacement (WM_SETTEXT) with link detection
// on and off, the floor under the other two.
void BM_ReadSectionOfOneMegabyte(benchmark::State& state) {
  Scene& scene = TheScene();
  ShowInstrument(scene, 1);
  std::string textPath;
  zuvo::views::InfoMinePaths(scene.view->attr.instrument, 1, nullptr, &textPath);
  for (auto _ : state) {
    const zuvo::views::InfoMineSection section = zuvo::views::ReadInfoMineSection(textPath, scene.view->SectionRecord(0));
    benchmark::DoNotOptimize(section.text.data());
  }
  state.SetBytesProcessed(state.iterations() * kSectionBytes);
}
BENCHMARK(BM_ReadSectionOfOneMegabyte)->Unit(benchmark::kMillisecond);

std::string SectionText(Scene& scene, int instrument) {
  ShowInstrument(scene, instrument);
  std::string textPath;
  zuvo::views::InfoMinePaths(scene.view->attr.instrument, 1, nullptr, &textPath);
  return zuvo::views::ReadInfoMineSection(textPath, scene.view->SectionRecord(0)).text;
}

void BM_PaneLoadOfOneMegabyte(benchmark::State& state) {
  Scene& scene = TheScene();
  const std::string text = SectionText(scene, state.range(0) != 0 ? 1 : 2);
  for (auto _ : state) {
    scene.view->Pane().LoadText(text);
    zuvo::platform::ProcessPendingMessages();
  }
  state.SetBytesProcessed(state.iterations() * kSectionBytes);
}
BENCHMARK(BM_PaneLoadOfOneMegabyte)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Arguments: links in the text, link detection on.
void BM_EditSetTextOfOneMegabyte(benchmark::State& state) {
  Scene& scene = TheScene();
  const std::string text = SectionText(scene, state.range(0) != 0 ? 1 : 2);
  const HWND edit = scene.view->RichEdit1->Handle();
  SendMessageA(edit, EM_AUTOURLDETECT, static_cast<WPARAM>(state.range(1)), 0);
  for (auto _ : state) {
    SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    zuvo::platform::ProcessPendingMessages();
  }
  SendMessageA(edit, EM_AUTOURLDETECT, AURL_ENABLEURL, 0);
  state.SetBytesProcessed(state.iterations() * kSectionBytes);
}
BENCHMARK(BM_EditSetTextOfOneMegabyte)->Args({1, 1})->Args({1, 0})->Args({0, 1})->Unit(benchmark::kMillisecond);

// The header strip alone: 16 tabs, the neighbours looked up, frames, texts and the line.
void BM_HeaderRepaint(benchmark::State& state) {
  Scene& scene = TheScene();
  const RECT header{0, 0, kWidth, 64};
  for (auto _ : state) {
    RedrawWindow(scene.view->Handle(), &header, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  }
}
BENCHMARK(BM_HeaderRepaint)->Unit(benchmark::kMicrosecond);

}  // namespace

ZUVO_OFFSCREEN_BENCHMARK_MAIN()
