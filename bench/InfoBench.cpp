// The information views' shared pieces: link detection over a 1 MB text, a 1 MB section from
// the text file into the text pane with links on, and the information-link dialog's list of a
// 300-record index (the newest 128 shown).
#include "BenchInstall.h"
#include "BenchMarket.h"
#include "BenchOffscreenMain.h"

#include "data/MarketData.h"
#include "platform/forms/Form.h"
#include "platform/windows/Message.h"
#include "platform/forms/RichEdit.h"
#include "platform/text/Text.h"
#include "views/InfoMineFile.h"
#include "views/Infolink.h"
#include "views/TextPane.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// About 1 MB of GBK lines of Chinese text and figures with 500 links spread among them.
std::string SampleText() {
  const std::string line = "公司简介：本公司主营业务为期货经纪，注册资本10000万元，2008年度净利润同比增长35.6%。";
  constexpr std::size_t kTarget = 1 << 20;
  constexpr int kLinks = 500;
  std::string text;
  text.reserve(kTarget + 4096);
  const std::size_t every = kTarget / (line.size() + 2) / kLinks;
  int links = 0;
  for (std::size_t i = 0; text.size() < kTarget; ++i) {
    text += line;
    if (i % every == 0 && links < kLinks) {
      text += " 详见http://www.example" + std::to_string(links) + ".com.cn/f10/" + std::to_string(i) + ".html。";
      ++links;
    }
    text += "\r\n";
  }
  return text;
}

void BM_LinkDetection1MB(benchmark::State& state) {
  const std::u16string text = zuvo::platform::gbk::ToUtf16(SampleText());
  std::size_t found = 0;
  for (auto _ : state) {
    const std::vector<CHARRANGE> links = zuvo::platform::FindLinks(text);
    found = links.size();
    benchmark::DoNotOptimize(links.data());
  }
  state.counters["links"] = static_cast<double>(found);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size() * 2));
}
BENCHMARK(BM_LinkDetection1MB)->Unit(benchmark::kMillisecond);

// Market 0 "SH" with one instrument, inside a scratch install.
struct InfoMarket {
  InfoMarket() : install("zuvo-bench-info") { benchsupport::InstallShMarket({benchsupport::BenchInstrument("600000")}); }
  ~InfoMarket() { benchsupport::RemoveShMarket(); }
  STKPTR Instrument() const { return STKPTR(0, 0, 0); }
  void Write(unsigned kind, bool index, const std::string& bytes) {
    std::string indexPath, textPath;
    zuvo::views::InfoMinePaths(Instrument(), kind, &indexPath, &textPath);
    std::string path = index ? indexPath : textPath;
    std::replace(path.begin(), path.end(), '\\', '/');
    benchsupport::WriteFile(install.bin() / path, bytes);
  }
  benchsupport::BenchInstall install;
};

void BM_SectionToPane1MB(benchmark::State& state) {
  InfoMarket market;
  const std::string text = SampleText();
  market.Write(1, false, text);
  std::string textPath;
  zuvo::views::InfoMinePaths(market.Instrument(), 1, nullptr, &textPath);
  InfoMineRecord record{};
  std::memcpy(record.title, "概况", 4);
  record.offset = -1;
  TForm* form = NewForm<TForm>(nullptr);
  form->SetClientWidth(800);
  form->SetClientHeight(600);
  auto* edit = new TRichEdit(form);
  edit->SetBounds(0, 0, 800, 600);
  edit->SetParent(form);
  form->Show();
  zuvo::views::TTextPane pane(edit);
  pane.SetUpReadOnly(true, true);
  pane.EnableLinks();
  zuvo::platform::ProcessPendingMessages();
  for (auto _ : state) {
    const zuvo::views::InfoMineSection section = zuvo::views::ReadInfoMineSection(textPath, record);
    if (section.empty) state.SkipWithError("section empty");
    pane.LoadText(section.text);
    zuvo::platform::ProcessPendingMessages();
    edit->Repaint();
    state.PauseTiming();
    pane.Clear();
    zuvo::platform::ProcessPendingMessages();
    state.ResumeTiming();
  }
  TComponent::Free(form);
  zuvo::platform::ProcessPendingMessages();
}
BENCHMARK(BM_SectionToPane1MB)->Unit(benchmark::kMillisecond);

void BM_DialogList300(benchmark::State& state) {
  InfoMarket market;
  std::string index;
  for (int i = 0; i < 300; ++i) {
    InfoMineRecord record{};
    record.date = 20080101 + static_cast<std::uint32_t>(i % 28);
    std::snprintf(record.title, sizeof record.title, "第%d条 公司公告：关于召开股东大会的通知", i);
    std::snprintf(record.key, sizeof record.key, "K%08d", i);
    record.offset = i * 100;
    record.length = 100;
    index.append(reinterpret_cast<const char*>(&record), sizeof record);
  }
  market.Write(2, true, index);
  auto* dialog = new TInfoLinkDlg(2, nullptr, -1, market.Instrument());
  dialog->Show();
  zuvo::platform::ProcessPendingMessages();
  for (auto _ : state) {
    dialog->LoadItemList();
    benchmark::DoNotOptimize(dialog->ListBox1->Items()->Count());
  }
  state.counters["rows"] = dialog->ListBox1->Items()->Count();
  TComponent::Free(dialog);
  zuvo::platform::ProcessPendingMessages();
}
BENCHMARK(BM_DialogList300)->Unit(benchmark::kMicrosecond);

}  // namespace

ZUVO_OFFSCREEN_BENCHMARK_MAIN();
