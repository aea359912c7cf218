// The drawn-line and reference-line saves killed at any moment: each file is whole, with either
// the figures (lines) as they were or as they were being saved, and every other chart's records.
#include "LineFilesFixture.h"

#include "support/KillTestSupport.h"

#include <gtest/gtest.h>

namespace linefilestest {

namespace {

class LineFilesKill : public LineFilesFixture {};

TEST_F(LineFilesKill, EveryFileIsOldOrNewAfterAKill) {
  HandRecord al;
  al.code = "AL01";
  HandRecord fiveMinutes;
  fiveMinutes.period = kCycle5Min;
  const std::string others = RecordBytes(al) + RecordBytes(fiveMinutes);
  WriteLineFile(FileBytes("PSL6", 2, {others}));
  const std::string otherRefs = RefRecordBytes("SHF", "AL01", {3.0, 4.0});
  WriteRefFile(RefLineFile({otherRefs}));

  // Two sets of figures and reference lines of one chart, saved in turn.
  ChartLineHost* charts[2] = {MakeHost(0, 0, kCycleDay), MakeHost(0, 0, kCycleDay)};
  AddFigure(*charts[0], kKindSegment, 0, 1, 100.0f, 4, 104.0f);
  AddFigure(*charts[0], kKindGolden, 1, 2, 300.0f, 9, 600.0f);
  for (int i = 0; i < 40; ++i) AddFigure(*charts[1], kKindFan, i % 3, i % 20, 95.0f + i, (i + 3) % 20, 99.0f + i);
  std::unique_ptr<CZvIndex> refs[2] = {std::make_unique<CZvIndex>(), std::make_unique<CZvIndex>()};
  std::strcpy(refs[0]->name, "K");
  std::strcpy(refs[1]->name, "K");
  refs[0]->AddRefLine(20.0, 0);
  for (int i = 0; i < 12; ++i) refs[1]->AddRefLine(10.0 + i, 2);
  auto save = [&](int set) {
    charts[set]->panes[0].firstIndicator = refs[set].get();
    SaveDrawnLines(*charts[set]);
    SaveRefLines(*charts[set]);
    charts[set]->panes[0].firstIndicator = indicators[0].get();
  };
  save(0);
  const std::vector<std::string> sets[2] = {Figures(*charts[0]), Figures(*charts[1])};

  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(killtest::KillASaverAfter([&](int n) { save(n % 2 == 0 ? 1 : 0); }, round * 150));

    const std::string lines = killtest::ReadWhole(LineFilePath());
    ASSERT_GE(lines.size(), 8u);
    std::uint32_t count = 0;
    std::memcpy(&count, lines.data() + 4, 4);
    EXPECT_EQ(lines.size(), 8 + count * kLineRecordSize);
    EXPECT_EQ(lines.substr(8, others.size()), others);
    ChartLineHost* loaded = MakeHost(0, 0, kCycleDay);
    LoadDrawnLines(*loaded);
    const std::vector<std::string> figures = Figures(*loaded);
    EXPECT_TRUE(figures == sets[0] || figures == sets[1]) << figures.size();
    DeleteAllDrawnLines(*loaded);

    const std::string refFile = killtest::ReadWhole(RefFilePath());
    ASSERT_EQ(refFile.size(), 8 + 2 * kRefLineRecordSize);
    EXPECT_EQ(refFile.substr(8, kRefLineRecordSize), otherRefs);
    CZvIndex probe;
    loaded->panes[0].firstIndicator = &probe;
    const int lineCount = LoadRefLines(*loaded);
    EXPECT_TRUE(lineCount == 1 || lineCount == 12) << lineCount;
  }
}

}  // namespace
}  // namespace linefilestest
