// A chart for the drawn-line and reference-line file tests: a temporary install whose user
// directory is ..\user\, market 0 "SHF" (futures CU01, AL01) and market 1 "SH" (600000), and a
// daily chart of CU01 with three panes K, VOL and MACD over 20 daily bars. Figures are made,
// described and compared as short texts; records and files are built byte by byte.
#pragma once

#include "chart/ChartLineHost.h"
#include "chart/Drawline.h"
#include "chart/LineFiles.h"
#include "data/CacheRecords.h"
#include "data/MarketTestUtil.h"
#include "data/UtilData.h"
#include "formula/IndexModel.h"
#include "support/TempInstall.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace linefilestest {

// A hand-built record: the fields at their stored offsets, strings copied as given (unterminated
// when they fill the field).
struct HandRecord {
  const char* pane = "K";
  std::int32_t period = kCycleDay;
  const char* market = "SHF";
  const char* code = "CU01";
  std::uint16_t kind = kKindSegment;
  PackedTime times[2] = {MakePackedTime(2024, 1, 3), MakePackedTime(2024, 1, 10)};
  float prices[2] = {100.5f, 110.25f};
  const char* text = "";
  std::int32_t fontHeight = 15;
  COLORREF color = 0x0000FF;
  std::uint32_t fontStyle = 0;
  const char* face = "Tahoma";
};

inline void PutField(std::string& bytes, std::size_t at, std::size_t size, const char* text) {
  std::memcpy(bytes.data() + at, text, std::min(std::strlen(text), size));
}
template <class T>
void PutValue(std::string& bytes, std::size_t at, T value) {
  std::memcpy(bytes.data() + at, &value, sizeof value);   // the build machine is little-endian
}

// The offsets are written out here rather than taken from the codec, so that a change of the
// stored layout fails these tests instead of passing through both sides.
inline std::string RecordBytes(const HandRecord& fields) {
  std::string bytes(kLineRecordSize, '\0');
  PutField(bytes, 0, 16, fields.pane);
  PutValue(bytes, 16, fields.period);
  PutField(bytes, 20, 9, fields.market);
  PutField(bytes, 29, 7, fields.code);
  PutValue(bytes, 36, fields.kind);
  PutValue(bytes, 38, fields.times[0]);
  PutValue(bytes, 42, fields.times[1]);
  PutValue(bytes, 48, fields.prices[0]);
  PutValue(bytes, 52, fields.prices[1]);
  PutField(bytes, 56, 256, fields.text);
  PutValue(bytes, 312, fields.fontHeight);
  PutValue(bytes, 316, fields.color);
  PutValue(bytes, 320, fields.fontStyle);
  PutField(bytes, 324, 32, fields.face);
  return bytes;
}

// Magic, count and records as given.
inline std::string FileBytes(const char* magic, std::uint32_t count, const std::vector<std::string>& records) {
  std::string bytes(magic, 4);
  bytes.append(reinterpret_cast<const char*>(&count), 4);
  for (const std::string& record : records) bytes += record;
  return bytes;
}
inline std::string LineFile(const std::vector<std::string>& records) {
  return FileBytes("PSL6", static_cast<std::uint32_t>(records.size()), records);
}

// A reference-line record: the values given, then a terminator when fewer than 16.
inline std::string RefRecordBytes(const char* market, const char* code, const std::vector<double>& values,
                                  const std::vector<std::uint8_t>& decimals = {}) {
  std::string bytes(kRefLineRecordSize, '\0');
  PutField(bytes, 0, 9, market);
  PutField(bytes, 9, 7, code);
  for (std::size_t i = 0; i < values.size() && i < 16; ++i) {
    bytes[16 + i] = static_cast<char>(i < decimals.size() ? decimals[i] : 2);
    PutValue(bytes, 32 + 8 * i, values[i]);
  }
  if (values.size() < 16) std::memset(bytes.data() + 32 + 8 * values.size(), 0xFF, 8);
  return bytes;
}
inline std::string RefLineFile(const std::vector<std::string>& records) {
  return FileBytes("PSR1", static_cast<std::uint32_t>(records.size()), records);
}

class LineFilesFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::snprintf(UserDir, sizeof UserDir, "%s", "..\\user\\");
    markets.Add(0, markettest::MakeRecord("SHF", 2), {markettest::MakeInstrument("CU01"), markettest::MakeInstrument("AL01")});
    markets.Add(1, markettest::MakeRecord("SH", 1), {markettest::MakeInstrument("600000")});
    for (int d = 0; d < 20; ++d) times.push_back(MakePackedTime(2024, 1, 2 + d));
    for (const char* name : {"K", "VOL", "MACD"}) {
      indicators.push_back(std::make_unique<CZvIndex>());
      std::snprintf(indicators.back()->name, sizeof indicators.back()->name, "%s", name);
    }
    host = MakeHost(0, 0, kCycleDay);
  }
  void TearDown() override {
    for (auto& chart : hosts) DeleteAllDrawnLines(*chart);
  }

  // A chart of instrument `index` of market `market` and a period, with the three panes.
  ChartLineHost* MakeHost(int market, int index, int period) {
    hosts.push_back(std::make_unique<ChartLineHost>());
    ChartLineHost& chart = *hosts.back();
    chart.instrument = STKPTR(static_cast<unsigned char>(market), 0, static_cast<unsigned short>(index));
    chart.period = period;
    chart.paneCount = 3;
    const int tops[] = {0, 400, 550, 700};
    for (int p = 0; p < 3; ++p) {
      chart.panes[p].rect = RECT{0, tops[p], 800, tops[p + 1]};
      chart.panes[p].minPrice = p == 0 ? 90.0 : 0.0;
      chart.panes[p].maxPrice = p == 0 ? 130.0 : 1000.0;
      chart.panes[p].firstIndicator = indicators[static_cast<std::size_t>(p)].get();
    }
    chart.axisWidth = 60;
    chart.barWidth = 8;
    chart.barGap = 2;
    chart.firstVisible = 0;
    chart.visibleCount = 20;
    chart.times = times.data();
    chart.timeCount = static_cast<std::uint32_t>(times.size());
    return &chart;
  }

  // Adds a placed figure of the kind on the pane with anchors at days and prices given.
  TLine* AddFigure(ChartLineHost& chart, int kind, int pane, int day0, float price0, int day1 = 0, float price1 = 0,
                   std::int16_t state = kLinePlaced) {
    TLine* line = CreateDrawLine(kind);
    EXPECT_NE(line, nullptr) << kind;
    if (!line) return nullptr;
    FillLineContext(chart, pane, &line->context);
    line->anchors[0].time = times[static_cast<std::size_t>(day0)];
    line->anchors[0].price = price0;
    line->anchors[0].state = kPointSet;
    if (line->anchorCount > 1) {
      line->anchors[1].time = times[static_cast<std::size_t>(day1)];
      line->anchors[1].price = price1;
      line->anchors[1].state = kPointSet;
    }
    line->color = 0x00102030u + static_cast<COLORREF>(kind);
    line->state = state;
    if (!AppendDrawnLine(chart, line)) {
      delete line;
      return nullptr;
    }
    chart.lineUnderConstruction = chart.lineCount;
    return line;
  }

  // "kind@pane t0/p0 t1/p1 #colour" (one anchor for one-anchor kinds), with "'text' h s face" for
  // a text figure.
  static std::string Describe(const TLine& line) {
    char text[512];
    int n = std::snprintf(text, sizeof text, "%d@%d %u/%.9g", line.kind, line.context.pane, line.anchors[0].time,
                          static_cast<double>(line.anchors[0].price));
    if (line.anchorCount > 1) {
      n += std::snprintf(text + n, sizeof text - n, " %u/%.9g", line.anchors[1].time,
                         static_cast<double>(line.anchors[1].price));
    }
    n += std::snprintf(text + n, sizeof text - n, " #%06x", static_cast<unsigned>(line.color));
    if (line.kind == kKindText) {
      std::snprintf(text + n, sizeof text - n, " '%s' %d %u %s", line.text, line.fontHeight,
                    static_cast<unsigned>(line.fontStyle), line.fontFace);
    }
    return text;
  }
  static std::vector<std::string> Figures(const ChartLineHost& chart) {
    std::vector<std::string> figures;
    for (int i = 0; i < chart.lineCount; ++i) figures.push_back(Describe(*chart.lines[i]));
    return figures;
  }

  std::filesystem::path LineFilePath() const { return install.user() / "linerec.dat"; }
  std::filesystem::path RefFilePath() const { return install.user() / "RefLine.dat"; }
  void WriteLineFile(const std::string& bytes) { testsupport::WriteBytes(LineFilePath(), bytes); }
  void WriteRefFile(const std::string& bytes) { testsupport::WriteBytes(RefFilePath(), bytes); }
  std::string ReadLineFile() const { return testsupport::ReadBytes(LineFilePath()); }
  std::string ReadRefFile() const { return testsupport::ReadBytes(RefFilePath()); }

  testsupport::TempInstall install;
  markettest::ScopedMarkets markets;
  std::vector<PackedTime> times;
  std::vector<std::unique_ptr<CZvIndex>> indicators;
  std::vector<std::unique_ptr<ChartLineHost>> hosts;
  ChartLineHost* host = nullptr;
};

}  // namespace linefilestest
