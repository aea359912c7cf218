// The parameter file "<UserDir>iparam.dat" at byte level: records made and updated per period
// slot, values clamped on loading, damaged files, and indicators the manager does not know.
#include "data/UtilData.h"
#include "formula/IndexManager.h"
#include "support/TempInstall.h"

#include "FormulaTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace indexparamstest {

using formulatest::Param;
namespace fs = std::filesystem;

constexpr std::size_t kRecord = 2064;

// An indicator with SHORT, LONG and MID.
CZvIndex* MakeMacd(const char* name, double shortValue, double longValue, double midValue) {
  auto* index = new CZvIndex;
  std::strcpy(index->name, name);
  index->AddParam(Param("SHORT", 2, 200, shortValue));
  index->AddParam(Param("LONG", 2, 200, longValue));
  index->AddParam(Param("MID", 2, 200, midValue));
  return index;
}

std::string Int32(std::int32_t value) { return std::string(reinterpret_cast<const char*>(&value), 4); }

// A record as the file holds it: values[i][j] for the first parameters, the rest zero.
std::string RecordBytes(const char* name, const std::vector<std::vector<double>>& values) {
  std::string bytes(kRecord, '\0');
  std::memcpy(bytes.data(), name, std::strlen(name));
  for (std::size_t i = 0; i < values.size(); ++i) {
    for (std::size_t j = 0; j < values[i].size(); ++j) {
      std::memcpy(bytes.data() + 16 + (i * 16 + j) * 8, &values[i][j], 8);
    }
  }
  return bytes;
}

// 16 slots of one value.
std::vector<double> All(double value) { return std::vector<double>(16, value); }

double ValueAt(const std::string& file, std::size_t record, int param, int slot) {
  double value = 0;
  std::memcpy(&value, file.data() + 4 + record * kRecord + 16 + (param * 16 + slot) * 8, 8);
  return value;
}

class IndexParamsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memcpy(savedUserDir_, UserDir, sizeof savedUserDir_);
    std::strcpy(UserDir, "..\\user\\");
    CreateIndexManager();
    auto* group = new CZvIndexGroup("g");
    group->AddIndex(MakeMacd("MACD", 12, 26, 9));
    IndexManager()->AddGroup(group);
  }
  void TearDown() override {
    DestroyIndexManager();
    std::memcpy(UserDir, savedUserDir_, sizeof savedUserDir_);
  }

  fs::path File() const { return install_.user() / "iparam.dat"; }
  std::string Bytes() const { return testsupport::ReadBytes(File()); }
  void Write(const std::string& bytes) const { testsupport::WriteBytes(File(), bytes); }

  testsupport::TempInstall install_;
  char savedUserDir_[kUserDirSize] = {};
};

TEST_F(IndexParamsTest, AFirstSaveMakesARecordWithTheDefinitionsValuesInTheOtherSlots) {
  std::unique_ptr<CZvIndex> chart(MakeMacd("MACD", 10, 30, 5));
  chart->SaveParams(5);
  const std::string file = Bytes();
  ASSERT_EQ(file.size(), 4 + kRecord);
  EXPECT_EQ(file.substr(0, 4), Int32(1));
  EXPECT_EQ(file.substr(4, 16), std::string("MACD") + std::string(12, '\0'));
  const std::vector<double> expected[] = {{10, 12}, {30, 26}, {5, 9}};   // slot 5, other slots
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 16; ++j) EXPECT_EQ(ValueAt(file, 0, i, j), j == 5 ? expected[i][0] : expected[i][1]) << i << "," << j;
  }
  for (int i = 3; i < 16; ++i) EXPECT_EQ(ValueAt(file, 0, i, 5), 0) << "parameters it does not have";
}

TEST_F(IndexParamsTest, ASaveForOneSlotChangesOnlyThatSlotAndSlotZeroChangesEvery) {
  std::unique_ptr<CZvIndex> chart(MakeMacd("MACD", 10, 30, 5));
  Write(Int32(1) + RecordBytes("OTHER", {All(1)}) + RecordBytes("MACD", {All(3), All(4), All(6)}) +
        RecordBytes("LAST", {All(2)}));
  chart->SaveParams(7);
  std::string file = Bytes();
  ASSERT_EQ(file.size(), 4 + 3 * kRecord) << "updated in place";
  for (int j = 0; j < 16; ++j) {
    EXPECT_EQ(ValueAt(file, 1, 0, j), j == 7 ? 10 : 3);
    EXPECT_EQ(ValueAt(file, 1, 2, j), j == 7 ? 5 : 6);
  }
  EXPECT_EQ(file.substr(4, kRecord), RecordBytes("OTHER", {All(1)}));
  EXPECT_EQ(file.substr(4 + 2 * kRecord), RecordBytes("LAST", {All(2)}));

  chart->params[1].value = 40;
  chart->SaveParams(0);
  file = Bytes();
  ASSERT_EQ(file.size(), 4 + 3 * kRecord);
  EXPECT_EQ(file.substr(4 + kRecord, kRecord), RecordBytes("MACD", {All(10), All(40), All(5)}));
}

TEST_F(IndexParamsTest, NamesMatchInAnyCaseAndTheFirstRecordCounts) {
  Write(Int32(1) + RecordBytes("macd", {All(20), All(21), All(22)}) + RecordBytes("MACD", {All(3), All(3), All(3)}));
  std::unique_ptr<CZvIndex> chart(MakeMacd("MaCd", 12, 26, 9));
  chart->LoadParams(3);
  EXPECT_EQ(chart->params[0].value, 20);
  EXPECT_EQ(chart->params[2].value, 22);
  chart->params[0].value = 50;
  chart->SaveParams(3);
  EXPECT_EQ(ValueAt(Bytes(), 0, 0, 3), 50);
  EXPECT_EQ(ValueAt(Bytes(), 1, 0, 3), 3);
}

TEST_F(IndexParamsTest, LoadedValuesAreClampedAndNotANumberBecomesTheMinimum) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> shortValues = All(0);
  std::vector<double> longValues = All(0);
  std::vector<double> midValues = All(0);
  // slot: SHORT, LONG, MID
  shortValues[1] = 500, longValues[1] = 1, midValues[1] = nan;
  shortValues[2] = 2, longValues[2] = 200, midValues[2] = 100;
  shortValues[3] = -inf, longValues[3] = inf, midValues[3] = -nan;
  Write(Int32(1) + RecordBytes("MACD", {shortValues, longValues, midValues}));
  struct Case {
    int slot;
    double expected[3];
  } cases[] = {{1, {200, 2, 2}}, {2, {2, 200, 100}}, {3, {2, 200, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    std::unique_ptr<CZvIndex> chart(MakeMacd("MACD", 12, 26, 9));
    chart->LoadParams(c.slot);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(chart->params[i].value, c.expected[i]) << i;
  }
}

TEST_F(IndexParamsTest, WithoutAFileOrARecordTheValuesComeFromTheDefinition) {
  std::unique_ptr<CZvIndex> chart(MakeMacd("MACD", 1, 1, 1));
  chart->LoadParams(4);
  EXPECT_EQ(chart->params[0].value, 12) << "no file: the definition's values";
  EXPECT_EQ(chart->params[2].value, 9);

  Write(Int32(1) + RecordBytes("OTHER", {All(100)}));
  chart->params[0].value = 77;
  chart->LoadParams(4);
  EXPECT_EQ(chart->params[0].value, 77) << "no record: the values stay";
}

TEST_F(IndexParamsTest, AnIndicatorTheManagerDoesNotKnowKeepsItsOwnValues) {
  std::unique_ptr<CZvIndex> chart(MakeMacd("UNKNOWN", 10, 30, 5));
  chart->LoadParams(4);
  EXPECT_EQ(chart->params[0].value, 10);
  chart->SaveParams(6);
  const std::string file = Bytes();
  ASSERT_EQ(file.size(), 4 + kRecord);
  for (int j = 0; j < 16; ++j) EXPECT_EQ(ValueAt(file, 0, 1, j), 30) << j;
  DestroyIndexManager();   // no manager at all
  chart->params[1].value = 31;
  chart->SaveParams(2);
  chart->params[1].value = 0;
  chart->LoadParams(2);
  EXPECT_EQ(chart->params[1].value, 31);
  chart->LoadParams(3);
  EXPECT_EQ(chart->params[1].value, 30);
}

TEST_F(IndexParamsTest, ADamagedHeaderIsDeletedOnLoadAndReplacedOnSave) {
  for (const std::string& damaged : {Int32(2) + RecordBytes("MACD", {All(50)}), std::string("\1\0", 2), std::string()}) {
    Write(damaged);
    std::unique_ptr<CZvIndex> chart(MakeMacd("MACD", 10, 30, 5));
    chart->LoadParams(4);
    EXPECT_FALSE(fs::exists(File()));
    EXPECT_EQ(chart->params[0].value, 10) << "the values stay";

    Write(damaged);
    chart->SaveParams(4);
    const std::string file = Bytes();
    ASSERT_EQ(file.size(), 4 + kRecord);
    EXPECT_EQ(file.substr(0, 4), Int32(1));
    EXPECT_EQ(ValueAt(file, 0, 0, 4), 10);
  }
}

TEST_F(IndexParamsTest, AnAppendOverwritesAPartialRecordAtTheEnd) {
  const std::string whole = Int32(1) + RecordBytes("OTHER", {All(1)});
  Write(whole + RecordBytes("CUT", {All(9)}).substr(0, 1000));
  std::unique_ptr<CZvIndex> chart(MakeMacd("MACD", 10, 30, 5));
  chart->LoadParams(4);
  EXPECT_EQ(chart->params[0].value, 10) << "a partial record is the end of the file";
  chart->SaveParams(0);
  EXPECT_EQ(Bytes(), whole + RecordBytes("MACD", {All(10), All(30), All(5)}));
}

TEST_F(IndexParamsTest, AChainLoadsEveryIndicatorTheLastOneFirst) {
  // A damaged header is deleted by the first load: the ones loaded after it find no file and
  // take their definitions' values, so the values show the order.
  std::unique_ptr<CZvIndex> head(MakeMacd("MACD", 1, 1, 1));
  head->next = MakeMacd("MACD", 2, 2, 2);
  head->next->next = MakeMacd("MACD", 3, 3, 3);
  Write(Int32(7));
  head->LoadParams(1);
  EXPECT_EQ(head->next->next->params[0].value, 3) << "the last one first, finding the damaged file";
  EXPECT_EQ(head->next->params[0].value, 12);
  EXPECT_EQ(head->params[0].value, 12);

  Write(Int32(1) + RecordBytes("MACD", {All(40), All(41), All(42)}));
  head->LoadParams(1);
  for (const CZvIndex* index = head.get(); index; index = index->next) EXPECT_EQ(index->params[1].value, 41);
}

TEST_F(IndexParamsTest, NoNameOrNoParametersKeepsNothing) {
  std::unique_ptr<CZvIndex> unnamed(MakeMacd("", 10, 30, 5));
  unnamed->SaveParams(0);
  std::unique_ptr<CZvIndex> bare(new CZvIndex);
  std::strcpy(bare->name, "BARE");
  bare->SaveParams(0);
  bare->LoadParams(1);
  unnamed->LoadParams(1);
  EXPECT_FALSE(fs::exists(File()));
  EXPECT_EQ(unnamed->params[0].value, 10);
  std::unique_ptr<CZvIndex> chart(MakeMacd("MACD", 10, 30, 5));
  chart->SaveParams(16);
  chart->SaveParams(-1);
  EXPECT_FALSE(fs::exists(File())) << "slots outside 0..15 are refused";
}

}  // namespace indexparamstest
