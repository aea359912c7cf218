// Fuzz target "linefiles": the drawn-line file linerec.dat and the reference-line file RefLine.dat
// read by a K-line chart and written back (LoadDrawnLines, SaveDrawnLines, LoadRefLines,
// SaveRefLines).
// Input: a control part, then the bytes of linerec.dat and of RefLine.dat (a part left out: no
// file). The control picks the chart: the instrument (SHF CU01, SHF AL01 or SH 600000), the period
// (0..14) and, per pane of three, the first indicator's name (K, VOL, MACD, kdj or none).
// Property: the chart loads at most 128 figures, each placed, of a kind that makes a figure, with
// finite anchor prices and terminated text and face, on a pane whose indicator exists; at most 16
// reference lines with decimals 0..10 and finite values. A file with a wrong magic is kept beside
// as "<name>.bad" with the input's bytes. Saving writes a clean file (the magic, a count equal to
// the whole records that follow, nothing more) in which every record of another chart, as far as
// the input's count and size vouch for it, keeps its bytes and its order; loading the saved file
// gives the same figures and lines, and saving again gives the same bytes.
#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "chart/ChartLineHost.h"
#include "chart/Drawline.h"
#include "chart/LineFiles.h"
#include "data/UtilData.h"
#include "formula/IndexModel.h"
#include "platform/text/Text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kLineFile = "user/linerec.dat";
constexpr const char* kRefLineFile = "user/RefLine.dat";

struct Instrument {
  int market;
  int index;
  const char* marketCode;
  const char* code;
};
constexpr Instrument kInstruments[] = {{0, 0, "SHF", "CU01"}, {0, 1, "SHF", "AL01"}, {1, 0, "SH", "600000"}};
constexpr const char* kPaneNames[] = {"K", "VOL", "MACD", "kdj", nullptr};

// A field read as the readers read it: to its NUL, cut to size - 1 bytes on a character boundary
// where it has none.
bool SameCode(const char* field, std::size_t size, const char* code) {
  const std::string_view text(field, strnlen(field, size));
  return zuvo::platform::gbk::EqualsNoCase(text.substr(0, zuvo::platform::gbk::CutLength(text, size - 1)), code);
}

// The records of the input that belong to no figure of the chart, as the file's header vouches.
std::vector<std::string_view> OtherRecords(std::string_view file, const char (&magic)[4], std::size_t recordSize,
                                           const Instrument& chart, int period, bool withPeriod) {
  std::vector<std::string_view> others;
  const RecordFileLayout layout = InspectRecordFile(reinterpret_cast<const std::uint8_t*>(file.data()),
                                                    std::min<std::size_t>(file.size(), 8), file.size(), magic, recordSize);
  if (layout.state != RecordFileState::kValid) return others;
  for (std::uint32_t r = 0; r < layout.records; ++r) {
    const std::string_view record = file.substr(8 + r * recordSize, recordSize);
    const std::size_t market = withPeriod ? 20 : 0;
    const std::size_t code = withPeriod ? 29 : 9;
    std::int32_t recordPeriod = 0;
    if (withPeriod) std::memcpy(&recordPeriod, record.data() + 16, 4);
    const bool mine = SameCode(record.data() + market, 9, chart.marketCode) &&
                      SameCode(record.data() + code, 7, chart.code) && (!withPeriod || recordPeriod == period);
    if (!mine) others.push_back(record);
  }
  return others;
}

// The file is a header and whole records; returns the count.
std::uint32_t CheckClean(const std::string& file, const char (&magic)[4], std::size_t recordSize) {
  FUZZ_CHECK(file.size() >= 8 && std::memcmp(file.data(), magic, 4) == 0, "a saved file starts with its magic");
  std::uint32_t count = 0;
  std::memcpy(&count, file.data() + 4, 4);
  FUZZ_CHECK(file.size() == 8 + static_cast<std::uint64_t>(count) * recordSize, "a saved file's count is its records");
  return count;
}

// Every other record appears in the saved file in its order (the chart's own go to the end).
void CheckOthersKept(const std::string& saved, std::size_t recordSize, const std::vector<std::string_view>& others) {
  const std::size_t records = (saved.size() - 8) / recordSize;
  FUZZ_CHECK(records >= others.size(), "no other chart's record is lost");
  for (std::size_t i = 0; i < others.size(); ++i) {
    FUZZ_CHECK(std::string_view(saved).substr(8 + i * recordSize, recordSize) == others[i],
               "other charts' records keep their bytes and order");
  }
}

std::string Describe(const ChartLineHost& host) {
  std::string text;
  for (int i = 0; i < host.lineCount; ++i) {
    const TLine& line = *host.lines[i];
    char one[600];
    std::snprintf(one, sizeof one, "%d@%d %u/%a %u/%a #%x '%s' %d %u %s|", line.kind, line.context.pane,
                  line.anchors[0].time, static_cast<double>(line.anchors[0].price),
                  line.anchorCount > 1 ? line.anchors[1].time : 0,
                  line.anchorCount > 1 ? static_cast<double>(line.anchors[1].price) : 0.0,
                  static_cast<unsigned>(line.color), line.text, line.fontHeight, static_cast<unsigned>(line.fontStyle),
                  line.fontFace);
    text += one;
  }
  return text;
}

std::string DescribeRefLines(const CZvIndex& index) {
  std::string text;
  for (std::uint32_t i = 0; i < index.refLineCount; ++i) {
    char one[64];
    std::snprintf(one, sizeof one, "%a/%d|", index.refLines[i].value, index.refLines[i].decimals);
    text += one;
  }
  return text;
}

void CheckLoaded(const ChartLineHost& host) {
  FUZZ_CHECK(host.lineCount >= 0 && host.lineCount <= kMaxDrawnLines, "at most 128 figures");
  FUZZ_CHECK(host.lineUnderConstruction == host.lineCount, "no figure is under construction after a load");
  for (int i = 0; i < host.lineCount; ++i) {
    const TLine* line = host.lines[i];
    FUZZ_CHECK(line && line->anchors, "every loaded figure is whole");
    FUZZ_CHECK(line->state == kLinePlaced, "loaded figures are placed");
    FUZZ_CHECK(LineKindName(line->kind) != nullptr, "loaded figures are of a known kind");
    for (int a = 0; a < line->anchorCount; ++a) {
      FUZZ_CHECK(std::isfinite(line->anchors[a].price), "loaded prices are finite");
      FUZZ_CHECK(line->anchors[a].state == kPointSet, "loaded anchors are set");
    }
    FUZZ_CHECK(strnlen(line->text, sizeof line->text) < sizeof line->text, "texts end inside their field");
    FUZZ_CHECK(strnlen(line->fontFace, sizeof line->fontFace) < sizeof line->fontFace, "faces end inside their field");
    const int pane = line->context.pane;
    FUZZ_CHECK(pane >= 0 && pane < host.paneCount && host.panes[pane].firstIndicator, "figures sit on a named pane");
  }
}

}  // namespace

int FuzzLineFiles(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const fuzz::ControlledInput parts = fuzz::SplitControlAndParts(input, 3);
  fuzz::ControlReader control(parts.control);
  const Instrument& chart = kInstruments[control.U8() % 3];
  const int period = control.U8() % 15;
  fuzz::AddSmallMarket(0, "SHF", {"CU01", "AL01"});
  fuzz::AddSmallMarket(1, "SH", {"600000"});

  std::vector<std::unique_ptr<CZvIndex>> indicators;
  auto makeHost = [&](ChartLineHost& host, const std::uint8_t* names) {
    host.instrument = STKPTR(static_cast<unsigned char>(chart.market), 0, static_cast<unsigned short>(chart.index));
    host.period = period;
    host.paneCount = 3;
    for (int p = 0; p < 3; ++p) {
      host.panes[p].rect = RECT{0, 200 * p, 600, 200 * p + 200};
      host.panes[p].maxPrice = 100.0;
      if (const char* name = kPaneNames[names[p] % 5]) {
        indicators.push_back(std::make_unique<CZvIndex>());
        std::snprintf(indicators.back()->name, sizeof indicators.back()->name, "%s", name);
        host.panes[p].firstIndicator = indicators.back().get();
      }
    }
  };
  const std::uint8_t names[3] = {control.U8(0), control.U8(1), control.U8(2)};

  const bool hasLines = parts.parts.size() > 0 && !parts.parts[0].empty();
  const bool hasRefs = parts.parts.size() > 1 && !parts.parts[1].empty();
  const std::string lineInput = hasLines ? std::string(parts.parts[0]) : std::string();
  const std::string refInput = hasRefs ? std::string(parts.parts[1]) : std::string();
  if (hasLines) fuzz::Sandbox::Write(kLineFile, lineInput);
  if (hasRefs) fuzz::Sandbox::Write(kRefLineFile, refInput);
  const auto lineOthers = OtherRecords(lineInput, kLineFileMagic, kLineRecordSize, chart, period, true);
  const auto refOthers = OtherRecords(refInput, kRefLineFileMagic, kRefLineRecordSize, chart, period, false);
  auto badMagic = [](const std::string& file, const char (&magic)[4]) {
    return InspectRecordFile(reinterpret_cast<const std::uint8_t*>(file.data()), std::min<std::size_t>(file.size(), 8),
                             file.size(), magic, 4).state == RecordFileState::kBadMagic;
  };

  zuvo::chart::ScopedLineFileLog quiet([](std::string_view) {});
  ChartLineHost host;
  makeHost(host, names);
  LoadDrawnLines(host);
  CheckLoaded(host);
  LoadRefLines(host);
  if (CZvIndex* main = host.panes[0].firstIndicator) {
    FUZZ_CHECK(main->refLineCount <= kMaxIndexRefLines, "at most 16 reference lines");
    for (std::uint32_t i = 0; i < main->refLineCount; ++i) {
      FUZZ_CHECK(std::isfinite(main->refLines[i].value), "reference values are finite");
      FUZZ_CHECK(main->refLines[i].decimals >= 0 && main->refLines[i].decimals <= 10, "decimals 0..10");
    }
  }
  if (hasLines && badMagic(lineInput, kLineFileMagic)) {
    FUZZ_CHECK(fuzz::Sandbox::Read("user/linerec.dat.bad") == lineInput, "a wrong magic keeps the file aside");
  }
  // Without a main-pane indicator the chart has no reference lines and leaves RefLine.dat alone.
  CZvIndex* const mainIndicator = host.panes[0].firstIndicator;
  if (hasRefs && mainIndicator && badMagic(refInput, kRefLineFileMagic)) {
    FUZZ_CHECK(fuzz::Sandbox::Read("user/RefLine.dat.bad") == refInput, "a wrong magic keeps the file aside");
  }

  FUZZ_CHECK(SaveDrawnLines(host), "a save into a readable file succeeds");
  FUZZ_CHECK(SaveRefLines(host), "a save into a readable file succeeds");
  const std::string savedLines = fuzz::Sandbox::Read(kLineFile);
  const std::string savedRefs = fuzz::Sandbox::Read(kRefLineFile);
  if (hasLines || host.lineCount > 0) {
    CheckClean(savedLines, kLineFileMagic, kLineRecordSize);
    CheckOthersKept(savedLines, kLineRecordSize, lineOthers);
  }
  if (!mainIndicator) {
    FUZZ_CHECK(savedRefs == refInput, "a chart without reference lines leaves their file alone");
  } else if (hasRefs || mainIndicator->refLineCount > 0) {
    const std::uint32_t count = CheckClean(savedRefs, kRefLineFileMagic, kRefLineRecordSize);
    CheckOthersKept(savedRefs, kRefLineRecordSize, refOthers);
    FUZZ_CHECK(count <= refOthers.size() + 1, "at most one record per instrument");
  }

  // Loaded again, the same figures and lines; saved again, the same bytes.
  ChartLineHost again;
  makeHost(again, names);
  LoadDrawnLines(again);
  FUZZ_CHECK(Describe(again) == Describe(host), "the saved figures load again as they were");
  LoadRefLines(again);
  if (host.panes[0].firstIndicator) {
    FUZZ_CHECK(DescribeRefLines(*again.panes[0].firstIndicator) == DescribeRefLines(*host.panes[0].firstIndicator),
               "the saved reference lines load again as they were");
  }
  FUZZ_CHECK(SaveDrawnLines(again) && SaveRefLines(again), "a clean file saves again");
  FUZZ_CHECK(fuzz::Sandbox::Read(kLineFile) == savedLines, "load and save again: the same drawn-line file");
  FUZZ_CHECK(fuzz::Sandbox::Read(kRefLineFile) == savedRefs, "load and save again: the same reference-line file");

  DeleteAllDrawnLines(host);
  DeleteAllDrawnLines(again);
  return 0;
}
