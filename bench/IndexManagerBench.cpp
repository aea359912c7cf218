// The indicator manager at start-up and after editing: LoadIndicatorFiles (decipher, parse and
// compile every definition) of the shipped system file, a save of both definition files, and
// CZvIndex::LoadParams of a chain of three indicators, which a chart does on every attach.
//
// The shipped file is taken from ZUVO_SYSTEM_INDEX_FILE when that names a file; otherwise the
// benchmark writes a stand-in of the same kind: 60 common indicators in five groups.
#include "data/UtilData.h"
#include "formula/Cipher.h"
#include "formula/FormulaCompiler.h"
#include "formula/IndexManager.h"
#include "platform/windows/MessageBox.h"
#include "support/install/ScratchInstall.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Formula {
  const char* name;
  const char* text;
  std::vector<const char*> params;
};

const Formula kFormulas[] = {
    {"MA", "MA1:MA(CLOSE,M1);MA2:MA(CLOSE,M2);MA3:MA(CLOSE,M3);MA4:MA(CLOSE,M4);", {"M1", "M2", "M3", "M4"}},
    {"VOL", "VOLUME:VOL,VOLSTICK;MA1:MA(VOLUME,M1);MA2:MA(VOLUME,M2);", {"M1", "M2"}},
    {"MACD", "DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);DEA:EMA(DIF,MID);MACD:(DIF-DEA)*2,COLORSTICK;",
     {"SHORT", "LONG", "MID"}},
    {"KDJ",
     "RSV:=(CLOSE-LLV(LOW,N))/(HHV(HIGH,N)-LLV(LOW,N))*100;K:SMA(RSV,M1,1);D:SMA(K,M2,1);J:3*K-2*D;",
     {"N", "M1", "M2"}},
    {"RSI",
     "LC:=REF(CLOSE,1);RSI1:SMA(MAX(CLOSE-LC,0),N1,1)/SMA(ABS(CLOSE-LC),N1,1)*100;"
     "RSI2:SMA(MAX(CLOSE-LC,0),N2,1)/SMA(ABS(CLOSE-LC),N2,1)*100;"
     "RSI3:SMA(MAX(CLOSE-LC,0),N3,1)/SMA(ABS(CLOSE-LC),N3,1)*100;",
     {"N1", "N2", "N3"}},
    {"BOLL", "BOLL:MA(CLOSE,M);UB:BOLL+P*STDP(CLOSE,M);LB:BOLL-P*STDP(CLOSE,M);", {"M", "P"}},
    {"WR", "WR1:100*(HHV(HIGH,N)-CLOSE)/(HHV(HIGH,N)-LLV(LOW,N));", {"N"}},
    {"CCI", "TYP:=(HIGH+LOW+CLOSE)/3;CCI:(TYP-MA(TYP,N))/(0.015*AVEDEV(TYP,N));", {"N"}},
    {"BIAS", "BIAS1:(CLOSE-MA(CLOSE,L1))/MA(CLOSE,L1)*100;BIAS2:(CLOSE-MA(CLOSE,L2))/MA(CLOSE,L2)*100;",
     {"L1", "L2"}},
    {"OBV", "OBV:SUM(IF(CLOSE>REF(CLOSE,1),VOL,IF(CLOSE<REF(CLOSE,1),-VOL,0)),0);", {}},
    {"DMA", "DDD:MA(CLOSE,N1)-MA(CLOSE,N2);AMA:MA(DDD,M);", {"N1", "N2", "M"}},
    {"TRIX", "MTR:=EMA(EMA(EMA(CLOSE,N),N),N);TRIX:(MTR-REF(MTR,1))/REF(MTR,1)*100;MATRIX:MA(TRIX,M);",
     {"N", "M"}},
};

std::string BuildStandInFile() {
  CZvIndexManager manager;
  const char* groups[] = {"主图", "成交量", "趋势", "超买超卖", "其它"};
  int n = 0;
  for (int g = 0; g < 5; ++g) {
    auto* group = new CZvIndexGroup(groups[g]);
    manager.AddGroup(group);
    if (g == 4) continue;
    for (int copy = 0; copy < 15; ++copy, ++n) {
      const Formula& f = kFormulas[n % std::size(kFormulas)];
      auto* index = new CZvIndex;
      std::snprintf(index->name, sizeof index->name, "%s%d", f.name, n);
      std::snprintf(index->description, sizeof index->description, "常用指标 %d", n);
      for (const char* param : f.params) {
        CZvIndexParam p{};
        std::strcpy(p.name, param);
        p.minimum = 1;
        p.maximum = 250;
        p.defaultValue = p.value = 12;
        p.step = 1;
        index->AddParam(p);
      }
      if (!CompileFormula(index, f.text, true)) std::abort();
      index->SetUsageText("用法：参照均线与指标线的交叉，结合成交量判断。");
      index->flags |= kIndexSystem;
      group->AddIndex(index);
    }
  }
  const std::vector<std::uint8_t> plain = WriteIndexDefinitions(manager.groups, IndexFilePart::System);
  return std::string(plain.begin(), plain.end());
}

class Install {
 public:
  Install() : install_("zuvo-bench") {
    std::strcpy(savedUserDir_, UserDir);
    std::strcpy(UserDir, "..\\user\\");
    const char* shipped = std::getenv("ZUVO_SYSTEM_INDEX_FILE");
    if (shipped && fs::is_regular_file(shipped)) {
      fs::copy_file(shipped, install_.cfg() / "ZvIndexS.dat", fs::copy_options::overwrite_existing);
      source_ = shipped;
    } else {
      const std::string plain = BuildStandInFile();
      CDesEnc(kIndexFileKey).EncryptBufferToFile(plain.data(), plain.size(), kSystemIndexFile);
      source_ = "stand-in (60 indicators)";
    }
  }
  ~Install() { std::strcpy(UserDir, savedUserDir_); }
  const std::string& Source() const { return source_; }

 private:
  zuvo::platform::ScopedScriptedMessageBoxes boxes_;
  testsupport::ScratchInstall install_;
  char savedUserDir_[kUserDirSize] = {};
  std::string source_;
};

void BM_LoadIndicatorFiles(benchmark::State& state) {
  Install install;
  int definitions = 0;
  for (auto _ : state) {
    CZvIndexManager manager;
    LoadIndicatorFiles(&manager);
    definitions = manager.IndexCount();
  }
  state.counters["definitions"] = definitions;
  state.SetLabel(install.Source());
}
BENCHMARK(BM_LoadIndicatorFiles)->Unit(benchmark::kMillisecond);

void BM_SaveIndicatorFiles(benchmark::State& state) {
  Install install;
  CZvIndexManager manager;
  LoadIndicatorFiles(&manager);
  // Half of them as the user's own, so that both files carry definitions.
  int n = 0;
  for (CZvIndex* index = manager.GetIndexAt(0); index; index = manager.GetIndexAt(++n)) {
    if (n % 2) index->flags &= ~kIndexSystem;
  }
  for (auto _ : state) {
    if (SaveIndicatorFiles(&manager) != 1) state.SkipWithError("save failed");
  }
  state.counters["definitions"] = manager.IndexCount();
}
BENCHMARK(BM_SaveIndicatorFiles)->Unit(benchmark::kMillisecond);

CZvIndex* ChartIndicator(const char* name, int params) {
  auto* index = new CZvIndex;
  std::strcpy(index->name, name);
  for (int i = 0; i < params; ++i) {
    CZvIndexParam p{};
    std::snprintf(p.name, sizeof p.name, "P%d", i);
    p.maximum = 1000;
    p.value = 5;
    index->AddParam(p);
  }
  return index;
}

void BM_LoadParamsChainOfThree(benchmark::State& state) {
  Install install;
  // A parameter file of 60 records, the chain's three among the last ones.
  for (int i = 0; i < 60; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "IND%d", i);
    std::unique_ptr<CZvIndex> index(ChartIndicator(name, 4));
    index->SaveParams(0);
  }
  std::unique_ptr<CZvIndex> chain(ChartIndicator("IND57", 4));
  chain->next = ChartIndicator("IND58", 3);
  chain->next->next = ChartIndicator("IND59", 2);
  for (auto _ : state) {
    chain->LoadParams(5);
    benchmark::DoNotOptimize(chain->params[0].value);
  }
}
BENCHMARK(BM_LoadParamsChainOfThree)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
