// The shipped system indicators (tools/system-indicators): the generated file is current with
// its source and loads whole through LoadIndicatorFiles with the groups, names, placements and
// parameters the charts rely on; the usual indicators calculate over a fixed bar series to the
// values of loops written here from their public definitions; the main chart types calculate
// their records; live pushes give every indicator the full calculation's values; and the tool
// refuses a source with a fault, naming its line.
#include "IndexEvalTestUtil.h"

#include "SystemIndicators.h"
#include "data/DataAgent.h"
#include "formula/Cipher.h"
#include "formula/ColumnEval.h"
#include "formula/FormulaPools.h"
#include "formula/IndexEval.h"
#include "formula/IndexManager.h"
#include "platform/windows/MessageBox.h"
#include "platform/kernel/Paths.h"
#include "platform/text/Text.h"
#include "support/TempInstall.h"
#include "support/install/SourceTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace systemindicatorstest {

namespace sysind = zuvo::tools::sysind;
using Series = std::vector<double>;

// ---- The loaded file ---------------------------------------------------------------------------

// The generated file, loaded once as the terminal loads it: copied to cfg\ZvIndexS.dat of a
// temporary install tree and read by LoadIndicatorFiles (no user file).
class SystemIndicators : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    manager_ = new CZvIndexManager();
    testsupport::TempInstall install;
    std::ifstream in(ZUVO_SYSTEM_INDICATOR_FILE, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string file = bytes.str();
    testsupport::WriteWholeFile(install.cfg() / "ZvIndexS.dat", file.data(), file.size());
    zuvo::platform::ScopedScriptedMessageBoxes boxes;
    LoadIndicatorFiles(manager_);
    boxesShown_ = boxes->Count();
  }
  static void TearDownTestSuite() {
    delete manager_;
    manager_ = nullptr;
  }

  static CZvIndexManager* manager_;
  static std::size_t boxesShown_;
};
CZvIndexManager* SystemIndicators::manager_ = nullptr;
std::size_t SystemIndicators::boxesShown_ = 0;

const CZvIndexGroup* GroupOf(const CZvIndexManager& manager, const CZvIndex* definition) {
  for (const CZvIndexGroup* group = manager.groups; group; group = group->next)
    for (const CZvIndex* index = group->indexes; index; index = index->next)
      if (index == definition) return group;
  return nullptr;
}

TEST_F(SystemIndicators, TheFileIsCurrentWithItsSourceAndLoadsWholeWithoutAMessage) {
  std::vector<std::uint8_t> fromSource;
  ASSERT_EQ(sysind::BuildSystemIndicatorBytes(ZUVO_SYSTEM_INDICATOR_SOURCE, fromSource), "");
  std::vector<std::uint8_t> fromFile;
  ASSERT_TRUE(CDesEnc(kIndexFileKey).DecryptFileToBuffer(
      zuvo::platform::paths::ToWindows(ZUVO_SYSTEM_INDICATOR_FILE).c_str(), fromFile));
  EXPECT_TRUE(fromFile == fromSource) << "the generated file is older than indicators.txt";

  EXPECT_EQ(boxesShown_, 0u);
  std::vector<sysind::SourceGroup> source;
  std::ifstream in(ZUVO_SYSTEM_INDICATOR_SOURCE, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  ASSERT_EQ(sysind::ParseIndicatorSource(text.str(), source), "");
  std::size_t total = 0;
  for (const sysind::SourceGroup& group : source) total += group.indicators.size();
  EXPECT_EQ(static_cast<std::size_t>(manager_->IndexCount()), total);
  EXPECT_EQ(manager_->GetIndexAt(static_cast<int>(total)), nullptr);

  // The groups in order; the manager dialog puts new indicators into 其它, shipped empty.
  std::vector<std::string> groups;
  for (const CZvIndexGroup* group = manager_->groups; group; group = group->next) groups.push_back(group->name);
  EXPECT_EQ(groups, (std::vector<std::string>{"主图", "成交量", "趋势", "超买超卖", "其它"}));
  EXPECT_EQ(manager_->FindGroup("其它")->count, 0u);

  // Every definition: a system indicator with its texts, compiled, parameters at their defaults.
  for (int n = 0; n < manager_->IndexCount(); ++n) {
    const CZvIndex* definition = manager_->GetIndexAt(n);
    SCOPED_TRACE(definition->name);
    EXPECT_EQ(definition->flags & ~(kIndexGraphTypeMask | kIndexRelativeOverlay), kIndexSystem);
    EXPECT_NE(definition->description[0], '\0');
    EXPECT_NE(definition->GetUsageText()[0], '\0');
    EXPECT_NE(definition->GetVariable(0), nullptr);
    for (std::uint32_t p = 0; p < definition->paramCount; ++p) {
      const CZvIndexParam* param = definition->GetParam(static_cast<int>(p));
      EXPECT_LE(param->minimum, param->defaultValue);
      EXPECT_LE(param->defaultValue, param->maximum);
      EXPECT_EQ(param->value, param->defaultValue);
      EXPECT_EQ(param->step, 1.0);
    }
  }
}

TEST_F(SystemIndicators, NamesGroupsPlacementsParametersAndStylesAreThoseTheChartsUse) {
  struct Expected {
    const char* name;
    const char* group;
    std::uint32_t placement;
    std::vector<double> defaults;
    const char* firstLine;    // first drawn variable ("" anonymous)
    std::uint8_t style;       // of that line
  };
  const Expected table[] = {
      {"K", "主图", 2, {}, "", kStyleKStick},
      {"BAR", "主图", 2, {}, "", kStyleBarStick},
      {"TWR", "主图", 2, {}, "", kStyleTowerStick},
      {"OX", "主图", 2, {}, "", kStylePointFigure},
      {"MA", "主图", 1, {5, 10, 20, 60}, "MA_M1_", kStylePlain},
      {"BOLL", "主图", 1, {20, 2}, "BOLL", kStylePlain},
      {"SAR", "主图", 1, {10, 2, 20}, "SAR", kStyleCircleDot},
      {"EXPMA", "主图", 1, {12, 50}, "EXP1", kStylePlain},
      {"BBI", "主图", 1, {3, 6, 12, 24}, "BBI", kStylePlain},
      {"ENE", "主图", 1, {25, 6, 6}, "UPPER", kStylePlain},
      {"EMV", "成交量", 0, {14, 9}, "EMV", kStylePlain},
      {"DPO", "趋势", 0, {20, 6}, "DPO", kStylePlain},
      {"ARBR", "超买超卖", 0, {26}, "AR", kStylePlain},
      {"CR", "超买超卖", 0, {26, 10, 20, 40}, "CR", kStylePlain},
      {"MFI", "超买超卖", 0, {14}, "MFI", kStylePlain},
      {"VOL", "成交量", 0, {5, 10}, "VOLUME", kStyleVolStick},
      {"AMOUNT", "成交量", 0, {5, 10}, "AMO", kStyleVolStick},
      {"OBV", "成交量", 0, {30}, "OBV", kStylePlain},
      {"VR", "成交量", 0, {26, 6}, "VR", kStylePlain},
      {"MACD", "趋势", 0, {12, 26, 9}, "DIF", kStylePlain},
      {"DMA", "趋势", 0, {10, 50, 10}, "DIF", kStylePlain},
      {"DMI", "趋势", 0, {14, 6}, "PDI", kStylePlain},
      {"TRIX", "趋势", 0, {12, 9}, "TRIX", kStylePlain},
      {"KDJ", "超买超卖", 0, {9, 3, 3}, "K", kStylePlain},
      {"RSI", "超买超卖", 0, {6, 12, 24}, "RSI1", kStylePlain},
      {"WR", "超买超卖", 0, {10, 6}, "WR1", kStylePlain},
      {"CCI", "超买超卖", 0, {14}, "CCI", kStylePlain},
      {"BIAS", "超买超卖", 0, {6, 12, 24}, "BIAS1", kStylePlain},
      {"ROC", "超买超卖", 0, {12, 6}, "ROC", kStylePlain},
      {"MTM", "超买超卖", 0, {12, 6}, "MTM", kStylePlain},
      {"PSY", "超买超卖", 0, {12, 6}, "PSY", kStylePlain},
  };
  for (const Expected& expected : table) {
    SCOPED_TRACE(expected.name);
    // Found without regard to case, as the chart's settings may spell it.
    const CZvIndex* definition = manager_->FindIndex(zuvo::platform::gbk::Lower(expected.name).c_str());
    ASSERT_NE(definition, nullptr);
    EXPECT_STREQ(definition->name, expected.name);
    EXPECT_STREQ(GroupOf(*manager_, definition)->name, expected.group);
    EXPECT_EQ(definition->flags & kIndexGraphTypeMask, expected.placement);
    std::vector<double> defaults;
    for (std::uint32_t p = 0; p < definition->paramCount; ++p) defaults.push_back(definition->params[p].defaultValue);
    EXPECT_EQ(defaults, expected.defaults);
    const CZvIndexVariable* line = definition->variables;
    while (line && !(line->flags & kVariableDrawn)) line = line->next;
    ASSERT_NE(line, nullptr);
    EXPECT_STREQ(line->name, expected.firstLine);
    EXPECT_EQ(line->style, expected.style);
  }
  // MACD's bar is the third line, drawn as a colour stick.
  EXPECT_EQ(manager_->FindIndex("MACD")->GetVariable(2)->style, kStyleColorStick);
}

// The title of every shipped indicator shows its lines with the decimals their values need:
// prices 2, volumes, amounts and volume sums 0, oscillators 2, small differences and rates 3;
// never the formula language's default of 4.
TEST_F(SystemIndicators, EveryShownLineHasTheDecimalsATraderReads) {
  const std::map<std::string, int> decimals = {
      {"MA", 2},   {"EXPMA", 2}, {"BOLL", 2}, {"SAR", 2},  {"BBI", 2},  {"ENE", 2},  {"VOL", 0},
      {"AMOUNT", 0}, {"OBV", 0}, {"VR", 2},   {"EMV", 3},  {"MACD", 3}, {"DMA", 3},  {"DMI", 2},
      {"TRIX", 3}, {"DPO", 3},   {"KDJ", 2},  {"RSI", 2},  {"WR", 2},   {"CCI", 2},  {"BIAS", 2},
      {"ROC", 2},  {"MTM", 3},   {"PSY", 2},  {"ARBR", 2}, {"CR", 2},   {"MFI", 2},
  };
  int checked = 0;
  for (int n = 0; n < manager_->IndexCount(); ++n) {
    const CZvIndex* definition = manager_->GetIndexAt(n);
    SCOPED_TRACE(definition->name);
    const auto wanted = decimals.find(definition->name);
    // The main chart types draw records, not values.
    if (wanted == decimals.end()) {
      EXPECT_EQ(definition->flags & kIndexGraphTypeMask, 2u);
      continue;
    }
    for (const CZvIndexVariable* line = definition->variables; line != nullptr; line = line->next) {
      if ((line->flags & kVariableDrawn) == 0) continue;
      SCOPED_TRACE(line->name);
      EXPECT_EQ(line->decimals, wanted->second);
    }
    ++checked;
  }
  EXPECT_EQ(checked, static_cast<int>(decimals.size()));
}

// ---- Values against the public definitions -----------------------------------------------------

constexpr std::uint32_t kBars = 400;
constexpr std::uint32_t kDivisor = 100;

// The fixed bar series: a seeded random walk (prices in hundredths).
const std::vector<ChartBar>& Bars() {
  static const std::vector<ChartBar> bars = evaltest::MakeBars(kBars, 2024);
  return bars;
}

Series Field(std::function<double(const ChartBar&)> field) {
  Series out;
  for (const ChartBar& bar : Bars()) out.push_back(field(bar));
  return out;
}
Series Close() { return Field([](const ChartBar& b) { return double(b.close) / kDivisor; }); }
Series Open() { return Field([](const ChartBar& b) { return double(b.open) / kDivisor; }); }
Series High() { return Field([](const ChartBar& b) { return double(b.high) / kDivisor; }); }
Series Low() { return Field([](const ChartBar& b) { return double(b.low) / kDivisor; }); }
Series Volume() { return Field([](const ChartBar& b) { return double(b.volume); }); }

// The formula language divides by 0 to 0.
double Div(double a, double b) { return b == 0 ? 0 : a / b; }

Series Map(const Series& x, std::function<double(std::size_t)> f) {
  Series out(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) out[i] = f(i);
  return out;
}
// The value n bars before (bar 0 before the start).
Series Ref(const Series& x, int n) {
  return Map(x, [&](std::size_t i) { return x[i >= std::size_t(n) ? i - n : 0]; });
}
// Windows of n bars, short at the start.
template <typename F>
Series Window(const Series& x, int n, F statistic) {
  return Map(x, [&](std::size_t i) {
    const std::size_t first = i + 1 >= std::size_t(n) ? i + 1 - n : 0;
    return statistic(Series(x.begin() + first, x.begin() + i + 1));
  });
}
double Mean(const Series& w) {
  double sum = 0;
  for (double v : w) sum += v;
  return sum / w.size();
}
Series Ma(const Series& x, int n) { return Window(x, n, Mean); }
Series Hhv(const Series& x, int n) { return Window(x, n, [](const Series& w) { return *std::max_element(w.begin(), w.end()); }); }
Series Llv(const Series& x, int n) { return Window(x, n, [](const Series& w) { return *std::min_element(w.begin(), w.end()); }); }
Series Sum(const Series& x, int n) {
  return Window(x, n, [](const Series& w) { return Mean(w) * w.size(); });
}
Series Stdp(const Series& x, int n) {
  return Window(x, n, [](const Series& w) {
    const double m = Mean(w);
    double squares = 0;
    for (double v : w) squares += (v - m) * (v - m);
    return std::sqrt(squares / w.size());
  });
}
Series Avedev(const Series& x, int n) {
  return Window(x, n, [](const Series& w) {
    const double m = Mean(w);
    double deviations = 0;
    for (double v : w) deviations += std::fabs(v - m);
    return deviations / w.size();
  });
}
// Recurrences seeded with the first value.
Series Ema(const Series& x, int n) {
  Series y(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) y[i] = i == 0 ? x[0] : (2 * x[i] + (n - 1) * y[i - 1]) / (n + 1);
  return y;
}
Series Sma(const Series& x, int n, int m) {
  Series y(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) y[i] = i == 0 ? x[0] : (x[i] * m + (n - m) * y[i - 1]) / n;
  return y;
}
Series Cumulative(const Series& x) {
  Series y(x.size());
  double sum = 0;
  for (std::size_t i = 0; i < x.size(); ++i) y[i] = sum += x[i];
  return y;
}
Series operator-(const Series& a, const Series& b) { return Map(a, [&](std::size_t i) { return a[i] - b[i]; }); }
Series operator+(const Series& a, const Series& b) { return Map(a, [&](std::size_t i) { return a[i] + b[i]; }); }
Series operator*(const Series& a, double k) { return Map(a, [&](std::size_t i) { return a[i] * k; }); }
Series Ratio(const Series& a, const Series& b, double k = 1) {
  return Map(a, [&](std::size_t i) { return Div(a[i], b[i]) * k; });
}

// The parabolic stop and reverse as this system defines it: each bar's window is the n bars
// before it; a trend starts from the window (falling when the window's last close is below its
// first open), carries its stop toward the extreme of the window's bars from the second on,
// with a factor raised by the step at each new extreme up to the limit, and reverses when the
// bar crosses the stop, the next bar starting the new trend from its window.
Series ParabolicSar(int n, double step, double limit) {
  const Series c = Close(), o = Open(), h = High(), l = Low();
  step *= 0.01;
  limit *= 0.01;
  Series out(c.size());
  int state = 0;
  double extreme = 0, factor = 0, stop = 0;
  auto range = [&](const Series& x, std::size_t from, std::size_t to, bool highest) {
    double v = x[from];
    for (std::size_t j = from; j <= to; ++j) v = highest ? std::max(v, x[j]) : std::min(v, x[j]);
    return v;
  };
  for (std::size_t i = 0; i < c.size(); ++i) {
    const std::size_t s = i > std::size_t(n) ? i - n : 0;
    const std::size_t e = i > 0 ? i - 1 : 0;
    const std::size_t inner = std::min(s + 1, i);
    if (i == 0) state = c[e] < o[s] ? -1 : 1;
    if (state == 1) {
      stop = range(l, s, e, false);
      if (l[i] >= stop) {
        state = 2;
        factor = std::min(step, limit);
        extreme = range(h, inner, i, true);
      } else {
        state = -1;
      }
    } else if (state == -1) {
      stop = range(h, s, e, true);
      if (h[i] > stop) {
        state = 1;
      } else {
        state = -2;
        factor = std::min(step, limit);
        extreme = range(l, inner, i, false);
      }
    } else if (state == 2) {
      stop = stop + (extreme - stop) * factor;
      if (stop <= l[i]) {
        if (h[i] > extreme) factor = std::min(factor + step, limit);
        extreme = range(h, inner, i, true);
      } else {
        state = -1;
      }
    } else {
      stop = stop + (extreme - stop) * factor;
      if (h[i] > stop) {
        state = 1;
      } else {
        if (l[i] < extreme) factor = std::min(factor + step, limit);
        extreme = range(l, inner, i, false);
      }
    }
    out[i] = stop;
  }
  return out;
}

// The definition copied into a chart's indicator and calculated over the whole series, as a
// chart attaches it.
std::unique_ptr<CZvIndex> Calculated(const CZvIndexManager& manager, const char* name) {
  auto indicator = std::make_unique<CZvIndex>();
  EXPECT_EQ(manager.CopyIndexByName(name, indicator.get()), 1) << name;
  InstrumentRecord instrument{};
  instrument.priceDivisor = kDivisor;
  CreateFormulaPools();
  CalculateIndicator(indicator.get(), nullptr, kAgentNone, 0, &instrument, Bars().data(), kBars, false, false);
  EXPECT_EQ(indicator->calculatedBarCount, kBars) << name;
  return indicator;
}

// Bars before this are warm-up, where another seed of a recurrence or window would differ.
constexpr std::size_t kWarmUp = 60;

void ExpectLine(const CZvIndex& indicator, const char* line, const Series& expected) {
  const int index = indicator.FindVariable(line);
  ASSERT_GE(index, 0) << indicator.name << "." << line;
  const Series actual = evaltest::ValuesOf(indicator, index, kBars);
  int faults = 0;
  for (std::size_t i = kWarmUp; i < kBars && faults < 5; ++i) {
    const double tolerance = 1e-8 * std::max({1.0, std::fabs(expected[i])});
    if (!(std::fabs(actual[i] - expected[i]) <= tolerance)) {
      ADD_FAILURE() << indicator.name << "." << line << " at bar " << i << ": " << actual[i] << " against "
                    << expected[i];
      ++faults;
    }
  }
}

TEST_F(SystemIndicators, TheUsualIndicatorsEqualTheirPublicDefinitions) {
  const Series c = Close(), h = High(), l = Low(), v = Volume();
  {
    auto macd = Calculated(*manager_, "MACD");
    const Series dif = Ema(c, 12) - Ema(c, 26);
    const Series dea = Ema(dif, 9);
    ExpectLine(*macd, "DIF", dif);
    ExpectLine(*macd, "DEA", dea);
    ExpectLine(*macd, "MACD", (dif - dea) * 2);
  }
  {
    auto kdj = Calculated(*manager_, "KDJ");
    const Series llv = Llv(l, 9);
    const Series rsv = Ratio(c - llv, Hhv(h, 9) - llv, 100);
    const Series k = Sma(rsv, 3, 1), d = Sma(k, 3, 1);
    ExpectLine(*kdj, "K", k);
    ExpectLine(*kdj, "D", d);
    ExpectLine(*kdj, "J", k * 3 - d * 2);
  }
  {
    auto rsi = Calculated(*manager_, "RSI");
    const Series change = c - Ref(c, 1);
    const Series up = Map(change, [&](std::size_t i) { return std::max(change[i], 0.0); });
    const Series size = Map(change, [&](std::size_t i) { return std::fabs(change[i]); });
    ExpectLine(*rsi, "RSI1", Ratio(Sma(up, 6, 1), Sma(size, 6, 1), 100));
    ExpectLine(*rsi, "RSI2", Ratio(Sma(up, 12, 1), Sma(size, 12, 1), 100));
    ExpectLine(*rsi, "RSI3", Ratio(Sma(up, 24, 1), Sma(size, 24, 1), 100));
  }
  {
    auto boll = Calculated(*manager_, "BOLL");
    const Series mid = Ma(c, 20);
    ExpectLine(*boll, "BOLL", mid);
    ExpectLine(*boll, "UB", mid + Stdp(c, 20) * 2);
    ExpectLine(*boll, "LB", mid - Stdp(c, 20) * 2);
  }
  {
    auto dmi = Calculated(*manager_, "DMI");
    const Series lc = Ref(c, 1);
    const Series tr = Map(c, [&](std::size_t i) {
      return std::max({h[i] - l[i], std::fabs(h[i] - lc[i]), std::fabs(lc[i] - l[i])});
    });
    const Series hd = h - Ref(h, 1), ld = Ref(l, 1) - l;
    const Series plusDm = Map(c, [&](std::size_t i) { return hd[i] > 0 && hd[i] > ld[i] ? hd[i] : 0.0; });
    const Series minusDm = Map(c, [&](std::size_t i) { return ld[i] > 0 && ld[i] > hd[i] ? ld[i] : 0.0; });
    const Series atr = Sma(tr, 14, 1);
    const Series pdi = Ratio(Sma(plusDm, 14, 1) * 100, atr), mdi = Ratio(Sma(minusDm, 14, 1) * 100, atr);
    const Series dx = Map(c, [&](std::size_t i) { return Div(std::fabs(mdi[i] - pdi[i]), mdi[i] + pdi[i]) * 100; });
    const Series adx = Sma(dx, 6, 1);
    ExpectLine(*dmi, "PDI", pdi);
    ExpectLine(*dmi, "MDI", mdi);
    ExpectLine(*dmi, "ADX", adx);
    ExpectLine(*dmi, "ADXR", (adx + Ref(adx, 6)) * 0.5);
  }
  {
    auto cci = Calculated(*manager_, "CCI");
    const Series typical = Map(c, [&](std::size_t i) { return (h[i] + l[i] + c[i]) / 3; });
    ExpectLine(*cci, "CCI", Ratio(typical - Ma(typical, 14), Avedev(typical, 14) * 0.015));
  }
  {
    auto wr = Calculated(*manager_, "WR");
    ExpectLine(*wr, "WR1", Ratio(Hhv(h, 10) - c, Hhv(h, 10) - Llv(l, 10), 100));
    ExpectLine(*wr, "WR2", Ratio(Hhv(h, 6) - c, Hhv(h, 6) - Llv(l, 6), 100));
  }
  {
    auto obv = Calculated(*manager_, "OBV");
    const Series lc = Ref(c, 1);
    const Series signedVolume = Map(c, [&](std::size_t i) { return c[i] > lc[i] ? v[i] : c[i] < lc[i] ? -v[i] : 0.0; });
    const Series line = Cumulative(signedVolume);
    ExpectLine(*obv, "OBV", line);
    ExpectLine(*obv, "MAOBV", Ma(line, 30));
  }
  {
    auto bias = Calculated(*manager_, "BIAS");
    ExpectLine(*bias, "BIAS1", Ratio(c - Ma(c, 6), Ma(c, 6), 100));
    ExpectLine(*bias, "BIAS2", Ratio(c - Ma(c, 12), Ma(c, 12), 100));
    ExpectLine(*bias, "BIAS3", Ratio(c - Ma(c, 24), Ma(c, 24), 100));
  }
  {
    auto sar = Calculated(*manager_, "SAR");
    const Series expected = ParabolicSar(10, 2, 20);
    ExpectLine(*sar, "SAR", expected);
    // The series turns often enough for the reversals to be covered.
    int turns = 0;
    for (std::size_t i = kWarmUp + 1; i < kBars; ++i) turns += (expected[i] > c[i]) != (expected[i - 1] > c[i - 1]);
    EXPECT_GE(turns, 10);
  }
}

TEST_F(SystemIndicators, TheOtherIndicatorsEqualTheirPublicDefinitionsToo) {
  const Series c = Close(), o = Open(), h = High(), l = Low(), v = Volume();
  const Series lc = Ref(c, 1);
  auto positive = [](const Series& x) { return Map(x, [&](std::size_t i) { return std::max(0.0, x[i]); }); };
  {
    auto ma = Calculated(*manager_, "MA");
    ExpectLine(*ma, "MA_M1_", Ma(c, 5));
    ExpectLine(*ma, "MA_M4_", Ma(c, 60));
  }
  {
    auto vol = Calculated(*manager_, "VOL");
    ExpectLine(*vol, "VOLUME", v);
    ExpectLine(*vol, "MAVOL1", Ma(v, 5));
    ExpectLine(*vol, "MAVOL2", Ma(v, 10));
  }
  {
    auto dma = Calculated(*manager_, "DMA");
    const Series dif = Ma(c, 10) - Ma(c, 50);
    ExpectLine(*dma, "DIF", dif);
    ExpectLine(*dma, "DIFMA", Ma(dif, 10));
  }
  {
    auto expma = Calculated(*manager_, "EXPMA");
    ExpectLine(*expma, "EXP1", Ema(c, 12));
    ExpectLine(*expma, "EXP2", Ema(c, 50));
  }
  {
    auto bbi = Calculated(*manager_, "BBI");
    ExpectLine(*bbi, "BBI", (Ma(c, 3) + Ma(c, 6) + Ma(c, 12) + Ma(c, 24)) * 0.25);
  }
  {
    auto trix = Calculated(*manager_, "TRIX");
    const Series triple = Ema(Ema(Ema(c, 12), 12), 12);
    const Series line = Ratio(triple - Ref(triple, 1), Ref(triple, 1), 100);
    ExpectLine(*trix, "TRIX", line);
    ExpectLine(*trix, "MATRIX", Ma(line, 9));
  }
  {
    auto roc = Calculated(*manager_, "ROC");
    const Series line = Ratio(c - Ref(c, 12), Ref(c, 12), 100);
    ExpectLine(*roc, "ROC", line);
    ExpectLine(*roc, "MAROC", Ma(line, 6));
  }
  {
    auto mtm = Calculated(*manager_, "MTM");
    ExpectLine(*mtm, "MTM", c - Ref(c, 12));
    ExpectLine(*mtm, "MTMMA", Ma(c - Ref(c, 12), 6));
  }
  {
    auto psy = Calculated(*manager_, "PSY");
    const Series rising = Map(c, [&](std::size_t i) { return c[i] > lc[i] ? 1.0 : 0.0; });
    const Series line = Sum(rising, 12) * (100.0 / 12);
    ExpectLine(*psy, "PSY", line);
    ExpectLine(*psy, "PSYMA", Ma(line, 6));
  }
  {
    auto ene = Calculated(*manager_, "ENE");
    const Series upper = Ma(c, 25) * 1.06, lower = Ma(c, 25) * 0.94;
    ExpectLine(*ene, "UPPER", upper);
    ExpectLine(*ene, "LOWER", lower);
    ExpectLine(*ene, "ENE", (upper + lower) * 0.5);
  }
  {
    auto emv = Calculated(*manager_, "EMV");
    const Series hl = h + l, spread = h - l;
    const Series relativeVolume = Ratio(Ma(v, 14), v);
    const Series move = Ratio((hl - Ref(hl, 1)) * 100, hl);
    const Series spreadMa = Ma(spread, 14);
    const Series line = Ma(Map(c, [&](std::size_t i) { return Div(move[i] * relativeVolume[i] * spread[i], spreadMa[i]); }), 14);
    ExpectLine(*emv, "EMV", line);
    ExpectLine(*emv, "MAEMV", Ma(line, 9));
  }
  {
    auto dpo = Calculated(*manager_, "DPO");
    const Series line = c - Ref(Ma(c, 20), 11);
    ExpectLine(*dpo, "DPO", line);
    ExpectLine(*dpo, "MADPO", Ma(line, 6));
  }
  {
    auto arbr = Calculated(*manager_, "ARBR");
    ExpectLine(*arbr, "AR", Ratio(Sum(h - o, 26), Sum(o - l, 26), 100));
    ExpectLine(*arbr, "BR", Ratio(Sum(positive(h - lc), 26), Sum(positive(lc - l), 26), 100));
  }
  {
    auto cr = Calculated(*manager_, "CR");
    const Series mid = Ref(h + l, 1) * 0.5;
    const Series line = Ratio(Sum(positive(h - mid), 26), Sum(positive(mid - l), 26), 100);
    ExpectLine(*cr, "CR", line);
    ExpectLine(*cr, "MA1", Ref(Ma(line, 10), 5));    // moved forward by M / 2.5 + 1 bars
    ExpectLine(*cr, "MA3", Ref(Ma(line, 40), 17));
  }
  {
    auto mfi = Calculated(*manager_, "MFI");
    const Series typical = Map(c, [&](std::size_t i) { return (h[i] + l[i] + c[i]) / 3; });
    const Series before = Ref(typical, 1);
    const Series in = Sum(Map(c, [&](std::size_t i) { return typical[i] > before[i] ? typical[i] * v[i] : 0.0; }), 14);
    const Series out = Sum(Map(c, [&](std::size_t i) { return typical[i] < before[i] ? typical[i] * v[i] : 0.0; }), 14);
    ExpectLine(*mfi, "MFI", Map(c, [&](std::size_t i) { return 100 - Div(100, 1 + Div(in[i], out[i])); }));
  }
  {
    auto vr = Calculated(*manager_, "VR");
    const Series up = Sum(Map(c, [&](std::size_t i) { return c[i] > lc[i] ? v[i] : 0.0; }), 26);
    const Series down = Sum(Map(c, [&](std::size_t i) { return c[i] < lc[i] ? v[i] : 0.0; }), 26);
    const Series flat = Sum(Map(c, [&](std::size_t i) { return c[i] == lc[i] ? v[i] : 0.0; }), 26);
    const Series line = Ratio((up * 2 + flat) * 100, down * 2 + flat);
    ExpectLine(*vr, "VR", line);
    ExpectLine(*vr, "MAVR", Ma(line, 6));
  }
}

// ---- Main chart types -------------------------------------------------------------------------

struct Tower {
  std::uint32_t state, a, b, c, d;
};

TEST_F(SystemIndicators, TheMainChartTypesCalculateTheirRecords) {
  for (const char* name : {"K", "BAR"}) {
    auto indicator = Calculated(*manager_, name);
    const auto* records = static_cast<const ChartBar*>(indicator->variables->values);
    ASSERT_NE(records, nullptr) << name;
    EXPECT_EQ(std::memcmp(records, Bars().data(), kBars * sizeof(ChartBar)), 0) << name;
  }
  auto twr = Calculated(*manager_, "TWR");
  const auto* towers = static_cast<const Tower*>(twr->variables->values);
  ASSERT_NE(towers, nullptr);
  bool states[7] = {};
  for (std::uint32_t i = 0; i < kBars; ++i) {
    const Tower& t = towers[i];
    ASSERT_LE(t.state, 6u) << i;
    states[t.state] = true;
    // Every tower record holds the close of its bar in one of its prices.
    const std::uint32_t close = Bars()[i].close;
    EXPECT_TRUE(t.a == close || t.b == close || t.c == close || t.d == close) << i;
  }
  EXPECT_EQ(towers[0].state, Bars()[0].open < Bars()[0].close ? 1u : Bars()[0].close < Bars()[0].open ? 4u : 0u);
  for (int s = 1; s <= 6; ++s) EXPECT_TRUE(states[s]) << "state " << s;
  // The point-and-figure type is kept for the chart's switch; the engine computes nothing for it.
  auto ox = Calculated(*manager_, "OX");
  EXPECT_EQ(ox->variables->style, kStylePointFigure);
}

// ---- Live pushes against the full calculation ---------------------------------------------------

// A seeded walk in stretches of 5 to 40 bars: ordinary moves; flat bars at the last close (some
// without volume); runs in which the high, the low and the close each rise or hold, so that the
// typical price never falls; and runs in which each falls or holds, so that it never rises; in
// half of those runs no bar trades beyond the last close against the run. Windows of only
// rises, only falls or no change at all then occur after windows of every kind, and sums over
// them that must be exactly 0 follow sums that were not.
std::vector<ChartBar> StretchedWalk(std::uint32_t count, unsigned seed, int start, std::uint32_t divisor) {
  std::mt19937 random(seed);
  const auto pick = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  enum Stretch { kOrdinary, kFlat, kRising, kFalling };
  std::vector<ChartBar> bars(count);
  int close = start, high = start, low = start;
  const int floor = start / 20;
  Stretch stretch = kOrdinary;
  bool tight = false;
  int left = pick(5, 40);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (left-- == 0) {
      stretch = static_cast<Stretch>(pick(0, 3));
      tight = pick(0, 1) == 0;
      left = pick(5, 40);
    }
    const int open = close;
    float volume = static_cast<float>(pick(1, 2000) * 100);
    switch (stretch) {
      case kOrdinary:
        close = std::max(floor, close + pick(-60, 60));
        high = std::max(open, close) + pick(0, 40);
        low = std::min(open, close) - pick(0, 40);
        break;
      case kFlat:
        high = low = close;
        if (pick(0, 1) == 0) volume = 0;
        break;
      case kRising:
        close += pick(0, 30);
        high = std::max(high, close + pick(0, 20));
        low = tight ? open : std::min(low + pick(0, 15), open);
        break;
      case kFalling:
        close = std::max(floor, close - pick(0, 30));
        high = tight ? open : std::max(high - pick(0, 15), open);
        low = std::min(low, close - pick(0, 20));
        break;
    }
    ChartBar& bar = bars[i];
    bar.time = evaltest::BarTime(static_cast<int>(i));
    bar.open = static_cast<std::uint32_t>(open);
    bar.close = static_cast<std::uint32_t>(close);
    bar.high = static_cast<std::uint32_t>(high);
    bar.low = static_cast<std::uint32_t>(low);
    bar.volume = volume;
    bar.amount = volume * static_cast<float>(close) / static_cast<float>(divisor);
  }
  return bars;
}

// Every line of `live` at every bar against `full`: doubles within rounding (0 against 100 is a
// fault), records byte for byte. At most five faults a line are reported.
void ExpectSameLines(const CZvIndex& full, const CZvIndex& live, std::uint32_t count) {
  const CZvIndexVariable* l = live.variables;
  for (const CZvIndexVariable* f = full.variables; f != nullptr; f = f->next, l = l->next) {
    ASSERT_NE(l, nullptr);
    SCOPED_TRACE(f->name);
    int faults = 0;
    if (HoldsDoubles(f->style)) {
      for (std::uint32_t bar = 0; bar < count && faults < 5; ++bar) {
        const double want = f->GetValue(bar), got = l->GetValue(bar);
        const double scale = std::max({1.0, std::fabs(want), std::fabs(got)});
        if ((std::isnan(want) && std::isnan(got)) || std::fabs(want - got) <= 1e-9 * scale) continue;
        ADD_FAILURE() << "bar " << bar << ": live " << got << " against full " << want;
        ++faults;
      }
      continue;
    }
    const std::size_t size = f->style == kStyleTowerStick ? sizeof(Tower)
                             : f->style == kStylePointFigure ? 0
                                                             : sizeof(ChartBar);
    const auto* want = static_cast<const unsigned char*>(f->values);
    const auto* got = static_cast<const unsigned char*>(l->values);
    for (std::uint32_t bar = 0; size != 0 && bar < count && faults < 5; ++bar) {
      if (std::memcmp(want + bar * size, got + bar * size, size) == 0) continue;
      ADD_FAILURE() << "record of bar " << bar << " differs";
      ++faults;
    }
  }
}

// What a chart shows after live pushes: each new bar first arrives at its open, then trades to
// its close, and every push recalculates the indicators from the last two bars. Each bar's value
// then comes from a live run that starts at it; every one must be what a full calculation of the
// same bars gives, by the column evaluator and bar by bar alike.
TEST_F(SystemIndicators, LivePushesGiveTheFullCalculationsValuesOverStretchedWalks) {
  constexpr std::uint32_t kWalkBars = 300;
  // Stocks in hundredths near 100, whose price differences add up exactly, and funds in
  // thousandths near 1.5, whose differences do not.
  struct Walk {
    unsigned seed;
    int start;
    std::uint32_t divisor;
  };
  const Walk walks[] = {{11, 10000, 100}, {12, 10000, 100}, {12, 1500, 1000}, {13, 1500, 1000}};
  CreateFormulaPools();
  struct ColumnsBackOn {
    ~ColumnsBackOn() { SetColumnEvaluatorEnabled(true); }
  } columnsBackOn;
  for (const bool columns : {true, false}) {
    SetColumnEvaluatorEnabled(columns);
    for (const Walk& walk : walks) {
      const std::vector<ChartBar> bars = StretchedWalk(kWalkBars, walk.seed, walk.start, walk.divisor);
      InstrumentRecord instrument{};
      instrument.priceDivisor = walk.divisor;
      const auto calculate = [&instrument](CZvIndex& indicator, const std::vector<ChartBar>& shown,
                                           std::uint32_t count, bool live) {
        CalculateIndicator(&indicator, nullptr, kAgentNone, 0, &instrument, shown.data(), count, false, live);
      };
      for (int n = 0; n < manager_->IndexCount(); ++n) {
        const char* name = manager_->GetIndexAt(n)->name;
        SCOPED_TRACE(std::string(name) + (columns ? " by columns" : " bar by bar") + ", walk " +
                     std::to_string(walk.seed) + " from " + std::to_string(walk.start));
        CZvIndex live, full;
        ASSERT_EQ(manager_->CopyIndexByName(name, &live), 1);
        ASSERT_EQ(manager_->CopyIndexByName(name, &full), 1);
        std::vector<ChartBar> shown(bars.begin(), bars.begin() + 3);
        shown.reserve(kWalkBars);
        calculate(live, shown, 3, false);
        for (std::uint32_t count = 4; count <= kWalkBars; ++count) {
          ChartBar opening = bars[count - 1];
          opening.close = opening.high = opening.low = opening.open;
          opening.volume = opening.amount = 0;
          shown.push_back(opening);
          calculate(live, shown, count, true);
          shown.back() = bars[count - 1];
          calculate(live, shown, count, true);
        }
        calculate(full, bars, kWalkBars, false);
        ASSERT_EQ(live.calculatedBarCount, kWalkBars);
        ASSERT_EQ(full.calculatedBarCount, kWalkBars);
        ExpectSameLines(full, live, kWalkBars);
      }
    }
  }
}

// ---- The install tree ---------------------------------------------------------------------------

// The assembly copies the generated file to cfg\ZvIndexS.dat, replacing the copy of an older
// tree (which the assembly otherwise keeps as the user's), and never ships the readable source.
TEST(SystemIndicatorInstall, TheAssemblyPutsTheGeneratedFileIntoCfgOverAnOlderCopy) {
  namespace fs = std::filesystem;
  testsupport::TempInstall scratch;
  const fs::path build = scratch.root() / "build";
  const fs::path root = scratch.root() / "tree";
  const fs::path generator = build / "tools" / "sample-market" / "sample-market";
  testsupport::WriteBytes(generator, "#!/bin/sh\nmkdir -p \"$1/data/SH\" && echo x > \"$1/data/SH/nametbl.sh\"\n");
  fs::permissions(generator, fs::perms::owner_all);
  const std::string generated = testsupport::ReadBytes(ZUVO_SYSTEM_INDICATOR_FILE);
  ASSERT_FALSE(generated.empty());
  testsupport::WriteBytes(build / "tools" / "system-indicators" / "ZvIndexS.dat", generated);
  testsupport::WriteBytes(root / "cfg" / "ZvIndexS.dat", "an older file");

  const fs::path top = testsupport::SourceTop();
  const std::string command = "\"" + (top / "scripts" / "assemble-install.sh").string() + "\" \"" + build.string() +
                              "\" \"" + root.string() + "\" >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_TRUE(testsupport::ReadBytes(root / "cfg" / "ZvIndexS.dat") == generated);
  for (const auto& entry : fs::recursive_directory_iterator(root))
    EXPECT_NE(entry.path().filename(), "indicators.txt") << entry.path();
}

// ---- The tool --------------------------------------------------------------------------------

// The tool reads UTF-8 and reports in UTF-8, while plain literals here are GBK.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

std::string Good() {
  return U8(u8"GROUP 主图\n"
            u8"INDEX TEST\n"
            u8"DESC 测试\n"
            u8"PLACE 1\n"
            u8"OWNSCALE\n"
            u8"PARAM N 1 100 5\n"
            u8"FORMULA\n"
            u8"A:MA(C,N);\n"
            u8"B:A*2;\n"
            u8"\n"
            u8"USAGE\n"
            u8"第一行\n"
            u8"第二行\n"
            u8"END\n"
            u8"GROUP 其它\n");
}

TEST(SystemIndicatorTool, ASoundSourceBuildsDefinitionsAsTheFileHoldsThem) {
  std::vector<sysind::SourceGroup> groups;
  ASSERT_EQ(sysind::ParseIndicatorSource(Good(), groups), "");
  sysind::GroupChain chain;
  ASSERT_EQ(sysind::BuildGroups(groups, chain), "");
  ASSERT_NE(chain, nullptr);
  EXPECT_STREQ(chain->name, "主图");
  ASSERT_NE(chain->next, nullptr);
  EXPECT_EQ(chain->next->count, 0u);
  const CZvIndex* definition = chain->indexes;
  ASSERT_NE(definition, nullptr);
  EXPECT_STREQ(definition->name, "TEST");
  EXPECT_STREQ(definition->description, "测试");
  EXPECT_EQ(definition->flags, 1u | kIndexRelativeOverlay | kIndexSystem);
  EXPECT_STREQ(definition->GetFormulaText(), "A:MA(C,N);\r\nB:A*2;");
  EXPECT_STREQ(definition->GetUsageText(), "第一行\r\n第二行");
  ASSERT_EQ(definition->paramCount, 1u);
  const CZvIndexParam& param = definition->params[0];
  EXPECT_EQ(param.minimum, 1);
  EXPECT_EQ(param.maximum, 100);
  EXPECT_EQ(param.defaultValue, 5);
  EXPECT_EQ(param.value, 5);
  EXPECT_EQ(param.step, 1.0);
  // A future function's flag is kept beside the placement and system bits.
  std::string future = Good();
  future.replace(future.find("B:A*2;"), 6, "B:ZIG(3,5);");
  ASSERT_EQ(sysind::ParseIndicatorSource(future, groups), "");
  ASSERT_EQ(sysind::BuildGroups(groups, chain), "");
  EXPECT_EQ(chain->indexes->flags, 1u | kIndexRelativeOverlay | kIndexSystem | kIndexFuture);
}

TEST(SystemIndicatorTool, ASourceWithAFaultIsRefusedWithItsLine) {
  struct Case {
    const char* what;
    std::string from, to;   // the change to the sound source (UTF-8)
    std::string expected;   // part of the message (UTF-8)
  };
  const Case cases[] = {
      {"compile error", "B:A*2;", "B:MA(C);", U8(u8"line 9: TEST: 函数缺少参数。")},
      {"unknown name", "B:A*2;", "B:A*XX;", U8(u8"line 9: TEST: 变量未定义。")},
      {"name twice, case ignored", "END\n", "END\nINDEX test\nDESC x\nFORMULA\nC;\nUSAGE\nx\nEND\n",
       "line 15: indicator test twice (first at line 2)"},
      {"name of 16 bytes", "INDEX TEST\n", "INDEX ABCDEFGHIJKLMNOP\n", "line 2: indicator name longer than 15 bytes"},
      {"default out of range", "PARAM N 1 100 5", "PARAM N 1 100 500", "line 6: parameter default outside"},
      {"not a number", "PARAM N 1 100 5", "PARAM N 1 x 5", "line 6: parameter values must be numbers"},
      {"parameter twice", "PARAM N 1 100 5\n", "PARAM N 1 100 5\nPARAM n 1 2 1\n", "line 7: parameter n twice"},
      {"placement", "PLACE 1", "PLACE 3", "line 4: PLACE is"},
      {"no END", "END\n", "", "line 2: indicator TEST has no END"},
      {"no usage", U8(u8"USAGE\n第一行\n第二行\n"), "", "line 2: indicator TEST has no usage text"},
      {"no description", U8(u8"DESC 测试\n"), "", "line 2: indicator TEST has no DESC"},
      {"not in GBK", "DESC ", "DESC \xF0\x9F\x98\x80", "line 3: text that GBK cannot hold"},
      {"index before group", U8(u8"GROUP 主图\n"), "", "line 1: INDEX before any GROUP"},
      {"unknown directive", "OWNSCALE", "OWNSCALES", "line 5: unknown directive OWNSCALES"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string source = Good();
    const std::size_t at = source.find(c.from);
    ASSERT_NE(at, std::string::npos);
    source.replace(at, c.from.size(), c.to);
    std::vector<sysind::SourceGroup> groups;
    std::string error = sysind::ParseIndicatorSource(source, groups);
    if (error.empty()) {
      sysind::GroupChain chain;
      error = sysind::BuildGroups(groups, chain);
    }
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
  // Seventeen parameters.
  std::string many = Good();
  std::string params;
  for (int i = 0; i < 17; ++i) params += "PARAM P" + std::to_string(i) + " 0 1 0\n";
  many.replace(many.find("PARAM N 1 100 5\n"), 16, params);
  std::vector<sysind::SourceGroup> groups;
  EXPECT_NE(sysind::ParseIndicatorSource(many, groups).find("line 22: more than 16 parameters"), std::string::npos);
}

}  // namespace systemindicatorstest
