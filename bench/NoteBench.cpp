// The notes view's list load at its largest: a list file of 3000 notes read, turned into rows
// (the date moved to the display zone) and put into the list box, which must stay under 10 ms;
// beside it the file read and the row building alone, and the list repaint of a full view.
#include "BenchInstall.h"
#include "BenchOffscreenMain.h"
#include "BenchViewPage.h"

#include "data/TimeZones.h"
#include "data/UtilData.h"
#include "platform/windows/Message.h"
#include "platform/windows/WinUser.h"
#include "shell/PageWindow.h"
#include "views/NoteList.h"
#include "views/Zqnote.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kNotes = 3000;
constexpr int kWidth = 900;
constexpr int kHeight = 600;

struct Scene {
  benchsupport::BenchInstall install{"zuvo-notebench"};
  TMultiViewMain* page = nullptr;
  TZQNoteView* view = nullptr;

  Scene() {
    std::snprintf(UserDir, sizeof UserDir, "%s", "..\\user\\");
    TimeZones.effective[0][0].offset = 1;   // every row's date is carried
    std::vector<NoteRecord> records(kNotes);
    for (int i = 0; i < kNotes; ++i) {
      NoteRecord& note = records[static_cast<std::size_t>(i)];
      std::snprintf(note.title, sizeof note.title, "关于第%04d号上市公司临时公告及有关事项的提示性公告", i);
      std::snprintf(note.fileName, sizeof note.fileName, "n%08d.txt", i);
      const int day = i % 28 + 1;
      note.stamp = static_cast<std::uint32_t>(24 * 10000 + (i % 12 + 1) * 100 + day) |
                   (static_cast<std::uint32_t>((i % 24) * 100 + i % 60) << 20);
      note.one = 1;
    }
    benchsupport::WriteFile(std::filesystem::current_path() / ".." / "data" / "notes" / "notes0.ls2", records.data(),
                            records.size() * sizeof(NoteRecord));
    page = new TMultiViewMain(nullptr);
    page->SetBounds(0, 0, kWidth, kHeight);
    page->Show();
    VIEW_ATTR_12 source;
    DefaultViewAttr(VIEW_NOTE, &source);
    source.currentBlock = 0;
    view = static_cast<TZQNoteView*>(zuvo::views::MakeNotesView(page, &source, nullptr, nullptr, nullptr));
    view->SetBounds(0, 0, kWidth, kHeight);
    view->InitView();
    zuvo::platform::ProcessPendingMessages();
    if (view->NoteList->Items()->Count() != kNotes) std::abort();
  }
  ~Scene() {
    benchsupport::FreePageWithView(page, view);
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

// The view's whole load (offline: no request client), then the list painted once.
void BM_LoadNoteList3000(benchmark::State& state) {
  Scene& scene = TheScene();
  for (auto _ : state) {
    scene.view->LoadNoteList(0);
    zuvo::platform::ProcessPendingMessages();
  }
  state.SetItemsProcessed(state.iterations() * kNotes);
}
BENCHMARK(BM_LoadNoteList3000)->Unit(benchmark::kMillisecond);

// Its parts: the file read alone, and the rows built from records in memory.
void BM_ReadNoteList3000(benchmark::State& state) {
  TheScene();
  const std::string path = zuvo::views::NotesListPath(0);
  for (auto _ : state) benchmark::DoNotOptimize(zuvo::views::ReadNoteList(path).data());
  state.SetItemsProcessed(state.iterations() * kNotes);
}
BENCHMARK(BM_ReadNoteList3000)->Unit(benchmark::kMicrosecond);

void BM_NoteRows3000(benchmark::State& state) {
  TheScene();
  const std::vector<NoteRecord> records = zuvo::views::ReadNoteList(zuvo::views::NotesListPath(0));
  for (auto _ : state) benchmark::DoNotOptimize(zuvo::views::NoteRows(records, 1).data());
  state.SetItemsProcessed(state.iterations() * kNotes);
}
BENCHMARK(BM_NoteRows3000)->Unit(benchmark::kMicrosecond);

// A repaint of the list showing its first page of rows out of 3000.
void BM_NoteListRepaint(benchmark::State& state) {
  Scene& scene = TheScene();
  const HWND list = scene.view->NoteList->Handle();
  for (auto _ : state) RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}
BENCHMARK(BM_NoteListRepaint)->Unit(benchmark::kMicrosecond);

}  // namespace

ZUVO_OFFSCREEN_BENCHMARK_MAIN()
