// The indicator manager dialog's export and import of every shipped system indicator: the export
// builds the plain records and enciphers them into a ".pio" file (replaced atomically, synced),
// the import deciphers that file and compiles every record into an empty manager. The dialog
// waits for both, so each should stay well under 100 ms.
//
// The shipped definitions are built from their source (tools/system-indicators) as the install
// step builds the system file.
#include "SystemIndicators.h"
#include "formula/IndexManager.h"
#include "formula/IndexManagerActions.h"
#include "platform/windows/MessageBox.h"
#include "platform/windows/WinUser.h"
#include "support/install/ScratchInstall.h"
#include "support/install/SourceTree.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr char kExportPath[] = "..\\user\\shipped.pio";

class Answers : public IIndexManagerQuestions {
 public:
  int Message(const std::string&, const std::string&, UINT type) override {
    ++messages;
    return (type & 0xF) == MB_OK ? IDOK : IDYES;
  }
  bool InputText(const IndexTextQuestion&, std::string*, bool*) override { return false; }
  bool OpenExportFile(std::string* path) override {
    *path = kExportPath;
    return true;
  }
  bool SaveExportFile(std::string* path) override {
    *path = kExportPath;
    return true;
  }
  bool EditIndicator(const CZvIndex*, CZvIndex*) override { return false; }
  void PostReattach(const char*) override {}
  void SendReattach(const char*) override {}
  int messages = 0;
};

class Shipped {
 public:
  Shipped() : install_("zuvo-bench") {
    const fs::path source =
        testsupport::SourceTop() / "tools" / "system-indicators" / "indicators.txt";
    std::vector<std::uint8_t> plain;
    error_ = zuvo::tools::sysind::BuildSystemIndicatorBytes(source.string(), plain);
    if (error_.empty()) ReadIndexDefinitions(manager_, plain.data(), plain.size(), false, nullptr);
  }
  const std::string& Error() const { return error_; }
  CZvIndexManager& Manager() { return manager_; }
  // Tab 1 with every definition selected.
  IndexManagerSelection Everything() const {
    IndexManagerSelection selection;
    selection.tab = 1;
    for (int n = 0; CZvIndex* index = manager_.GetIndexAt(n); ++n) selection.selected.push_back(index);
    return selection;
  }

 private:
  zuvo::platform::ScopedScriptedMessageBoxes boxes_;
  testsupport::ScratchInstall install_;
  CZvIndexManager manager_;
  std::string error_;
};

void BM_ExportEveryShippedIndicator(benchmark::State& state) {
  Shipped shipped;
  if (!shipped.Error().empty()) {
    state.SkipWithError(shipped.Error().c_str());
    return;
  }
  const IndexManagerSelection everything = shipped.Everything();
  Answers answers;
  IndexManagerActions actions(shipped.Manager(), answers);
  for (auto _ : state) actions.Export(everything);
  state.counters["definitions"] = static_cast<double>(everything.selected.size());
  const fs::path written = fs::current_path().parent_path() / "user" / "shipped.pio";
  state.counters["bytes"] = static_cast<double>(fs::file_size(written));
}
BENCHMARK(BM_ExportEveryShippedIndicator)->Unit(benchmark::kMillisecond);

void BM_ImportEveryShippedIndicator(benchmark::State& state) {
  Shipped shipped;
  if (!shipped.Error().empty()) {
    state.SkipWithError(shipped.Error().c_str());
    return;
  }
  Answers exporting;
  IndexManagerActions(shipped.Manager(), exporting).Export(shipped.Everything());
  int imported = 0;
  for (auto _ : state) {
    CZvIndexManager target;
    Answers answers;
    IndexManagerActions(target, answers).Import();
    imported = target.IndexCount();
  }
  state.counters["definitions"] = imported;
  if (imported != shipped.Manager().IndexCount()) state.SkipWithError("not every definition was imported");
}
BENCHMARK(BM_ImportEveryShippedIndicator)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
