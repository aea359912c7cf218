// Indicator export files: export of the dialog's selections with their passwords and file names,
// import into a second manager, and damaged files built here with their messages. No plain copy
// of a file ever lands on the disk.
#include "IndexManagerTestQuestions.h"
#include "IndexManagerTestUtil.h"

#include "core/CoreUtil.h"
#include "formula/Cipher.h"
#include "formula/IndexExport.h"
#include "formula/IndexManagerActions.h"
#include "platform/windows/MessageBox.h"
#include "support/KillTestSupport.h"
#include "support/TempInstall.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace indexexporttest {

using namespace indexfiletest;
using namespace indexmanagertest;
namespace fs = std::filesystem;
namespace texts = index_manager_texts;

constexpr UINT kInfo = MB_OK | MB_ICONINFORMATION;
constexpr UINT kError = MB_OK | MB_ICONERROR;

std::string PioHeader(const std::string& magic = "PiOutprt", std::int32_t version = 1) {
  return magic + Int32(version);
}
std::string GroupRecord(const std::string& name) { return std::string(1, '\0') + Fixed(name, 32); }
// RecordBytes begins with the byte 1, which is the indicator tag.
std::string IndicatorRecord(const RecordSpec& record) { return RecordBytes(record); }

bool WritePio(const std::string& plain, const char* path) {
  return CDesEnc(kIndexExportKey).EncryptBufferToFile(plain.data(), plain.size(), path) == 1;
}

// "G:<group>" and "I:<indicator>" for each record of an export file.
std::vector<std::string> Records(const char* path) {
  std::vector<std::uint8_t> plain;
  if (!DecipherExportFile(path, plain)) return {"undecipherable"};
  IndexExportReader reader(plain.data(), plain.size());
  if (reader.ReadHeader() != IndexExportReader::Header::Good) return {"bad header"};
  std::vector<std::string> items;
  for (;;) {
    const IndexExportReader::Item item = reader.Next();
    if (item == IndexExportReader::Item::Group) {
      items.push_back(std::string("G:") + reader.GroupName());
    } else if (item == IndexExportReader::Item::Indicator) {
      items.push_back(std::string("I:") + reader.TakeIndicator()->name);
    } else {
      if (item != IndexExportReader::Item::End) items.push_back("damaged");
      return items;
    }
  }
}

RecordSpec Locked(std::string name, std::string password, std::uint32_t flags = kIndexHasPassword) {
  RecordSpec record = Record(std::move(name), "L:C;", {}, flags);
  record.password = std::move(password);
  return record;
}

class IndexExportTest : public IndexManagerActionsFixture {
 protected:
  // Every file of the install tree, relative to its root.
  std::vector<std::string> Files() const {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(install_.root())) {
      if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), install_.root()).generic_string());
    }
    std::sort(files.begin(), files.end());
    return files;
  }
  // Imports a plain file through the whole flow: enciphered into user\in.pio, chosen, read.
  IndexManagerChange ImportFile(CZvIndexManager& manager, ScriptedQuestions& questions, const std::string& plain) {
    EXPECT_TRUE(WritePio(plain, "..\\user\\in.pio"));
    questions.openPaths = {"..\\user\\in.pio"};
    IndexManagerActions actions(manager, questions);
    return actions.Import();
  }
};

// ---- Export then import ---------------------------------------------------------------------------

TEST_F(IndexExportTest, AnExportImportsIntoASecondManagerByteForByte) {
  RecordSpec ma = Record("MA", "MA1:MA(CLOSE,N);MA2:MA(CLOSE,M);", {{"N", 1, 250, 5, 5}, {"M", 2, 120, 10, 11}},
                         kIndexSystem | 2, "均线", "用法：\r\n两条均线。");
  RecordSpec locked = Locked("LOCKED", "PassWord", kIndexHasPassword | 1 | kIndexRelativeOverlay);
  locked.usage = "加密的用法";
  locked.description = "加密";
  Load(manager_, {{"主图", {ma, Record("ZZ", "Z:ZIG(3,5);", {}, kIndexSystem, "之字")}},
                  {"自编", {locked, Record("MINE", "M:C*N;", {{"N", 0, 10, 2, 3}}, 0, "自编", "我的")}}});
  ASSERT_TRUE(manager_.FindIndex("ZZ")->flags & kIndexFuture);

  questions_.savePaths = {"..\\user\\all"};
  questions_.typed = {Typed{"password", true}};
  actions_.Export(List(1, {"LOCKED", "MA", "MINE", "ZZ"}));
  EXPECT_EQ(questions_.shown, (std::vector<Shown>{{"共导出 4 个指标。  ", "提示", kInfo}}));
  EXPECT_EQ(Files(), std::vector<std::string>{"user/all.pio"});

  CZvIndexManager second;
  ScriptedQuestions asked;
  asked.openPaths = {"..\\user\\all.pio"};
  IndexManagerActions importer(second, asked);
  EXPECT_TRUE(importer.Import().changed);
  EXPECT_EQ(asked.shown, (std::vector<Shown>{{"共导入 4 个指标。  ", "导入完毕", kInfo}}));
  EXPECT_EQ(Listing(second), Listing(manager_));
  for (int n = 0; n < manager_.IndexCount(); ++n) {
    const CZvIndex& a = *manager_.GetIndexAt(n);
    const CZvIndex& b = *second.GetIndexAt(n);
    SCOPED_TRACE(a.name);
    EXPECT_EQ(std::memcmp(a.name, b.name, sizeof a.name), 0);
    EXPECT_EQ(std::memcmp(a.password, b.password, sizeof a.password), 0);
    EXPECT_EQ(std::memcmp(a.description, b.description, sizeof a.description), 0);
    EXPECT_EQ(a.flags, b.flags);
    ASSERT_EQ(a.paramCount, b.paramCount);
    EXPECT_EQ(std::memcmp(a.params, b.params, a.paramCount * sizeof(CZvIndexParam)), 0);
    EXPECT_STREQ(a.GetFormulaText(), b.GetFormulaText());
    EXPECT_STREQ(a.GetUsageText(), b.GetUsageText());
  }
  EXPECT_EQ(Files(), (std::vector<std::string>{"user/all.pio"})) << "no plain copy anywhere";
}

TEST_F(IndexExportTest, WhatEachSelectionWrites) {
  Load(manager_, {{"G1", {Record("A", "A:C;")}},
                  {"G2", {Record("B1", "B:C;"), Record("B2", "B:O;")}},
                  {"G3", {Record("C1", "C:C;"), Record("C2", "C:H;")}}});
  struct Case {
    const char* what;
    IndexManagerSelection selection;
    std::vector<std::string> records;
  };
  const std::vector<Case> cases = {
      {"tab 1, one indicator of the third group", List(1, {"C2"}), {"G:G3", "I:C2"}},
      {"tab 0, a group", Node("G2"), {"G:G2", "I:B1", "I:B2"}},
      {"tab 0, an indicator", Node("G2", "B2"), {"G:G2", "I:B2"}},
      {"tab 2, groups in the manager's order, indicators in chain order", List(2, {"C2", "A", "C1"}),
       {"G:G1", "I:A", "G:G3", "I:C1", "I:C2"}},
  };
  for (const Case& c : cases) {
    questions_.shown.clear();
    questions_.savePaths = {"..\\user\\sel"};
    questions_.answers = {IDYES};   // overwrite after the first case
    actions_.Export(c.selection);
    EXPECT_EQ(Records("..\\user\\sel.pio"), c.records) << c.what;
    EXPECT_EQ(questions_.shown.back().text,
              "共导出 " + std::to_string(std::count_if(c.records.begin(), c.records.end(),
                                                        [](const std::string& r) { return r[0] == 'I'; })) +
                  " 个指标。  ")
        << c.what;
  }
}

TEST_F(IndexExportTest, PasswordsAreAskedUntilRightAndOnceWithTheCheckBox) {
  Load(manager_, {{"G", {Locked("P1", "same"), Record("OPEN", "O:C;"), Locked("P2", "SAME"), Locked("P3", "other")}}});
  // Ticked on a right password: the same password is not asked again; another one is.
  questions_.savePaths = {"..\\user\\pw"};
  questions_.typed = {Typed{"bad", true}, Typed{"Same", true}, Typed{"OTHER"}};
  actions_.Export(Node("G"));
  ASSERT_EQ(questions_.asked.size(), 3u);
  EXPECT_EQ(questions_.asked[0].caption, "输入密码");
  EXPECT_EQ(questions_.asked[0].prompt, "请输入指标 P1 的密码:");
  EXPECT_EQ(questions_.asked[0].checkCaption, "所有加密指标均使用此密码");
  EXPECT_TRUE(questions_.asked[0].password);
  EXPECT_EQ(questions_.asked[0].maxLength, 31);
  EXPECT_EQ(questions_.asked[1].prompt, "请输入指标 P1 的密码:");
  EXPECT_EQ(questions_.asked[2].prompt, "请输入指标 P3 的密码:");
  EXPECT_EQ(Records("..\\user\\pw.pio"), (std::vector<std::string>{"G:G", "I:P1", "I:OPEN", "I:P2", "I:P3"}));

  // Not ticked: asked for each; a cancelled one is left out.
  questions_.asked.clear();
  questions_.shown.clear();
  questions_.savePaths = {"..\\user\\pw"};
  questions_.answers = {IDYES};
  questions_.typed = {Typed{"same"}, Typed{"same"}, std::nullopt};
  actions_.Export(Node("G"));
  EXPECT_EQ(questions_.asked.size(), 3u);
  EXPECT_EQ(Records("..\\user\\pw.pio"), (std::vector<std::string>{"G:G", "I:P1", "I:OPEN", "I:P2"}));
  EXPECT_EQ(questions_.shown.back(), (Shown{"共导出 3 个指标。  ", "提示", kInfo}));
}

TEST_F(IndexExportTest, AnExportOfOnlyCancelledPasswordsDeletesTheChosenFile) {
  Load(manager_, {{"G", {Locked("P1", "a"), Locked("P2", "b")}}});
  testsupport::WriteBytes(install_.user() / "old.pio", "old bytes");
  questions_.savePaths = {"..\\user\\old.pio"};
  questions_.answers = {IDYES};
  questions_.typed = {std::nullopt, std::nullopt};
  actions_.Export(List(1, {"P1", "P2"}));
  EXPECT_EQ(questions_.Texts(),
            (std::vector<std::string>{"文件 ..\\user\\old.pio 已存在，覆盖吗？  ", "没有导出任何指标。  "}));
  EXPECT_EQ(questions_.shown[0].type, MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(questions_.shown[1].type, kInfo);
  EXPECT_EQ(Files(), std::vector<std::string>{});

  // One indicator node whose password is cancelled ends the export: the old file stays.
  testsupport::WriteBytes(install_.user() / "old.pio", "old bytes");
  questions_.shown.clear();
  questions_.savePaths = {"..\\user\\old.pio"};
  questions_.answers = {IDYES};
  questions_.typed = {std::nullopt};
  actions_.Export(Node("G", "P2"));
  EXPECT_EQ(questions_.Texts(), std::vector<std::string>{"文件 ..\\user\\old.pio 已存在，覆盖吗？  "});
  EXPECT_EQ(testsupport::ReadBytes(install_.user() / "old.pio"), "old bytes");
}

TEST_F(IndexExportTest, FileNamesSelectionsAndCancelling) {
  Load(manager_, {{"G", {Record("A", "A:C;")}}});
  // Nothing selected.
  actions_.Export(IndexManagerSelection{});
  actions_.Export(List(2, {}));
  EXPECT_EQ(questions_.shown, (std::vector<Shown>{{"请先选中要导出的分组或指标。  ", "提示", kInfo},
                                                  {"请先选中要导出的指标。  ", "提示", kInfo}}));
  EXPECT_EQ(questions_.saveDialogs, 0);

  // ".pio" appended once; a name that ends in ".PIO" keeps it.
  questions_.savePaths = {"..\\user\\plain", "..\\user\\CAPS.PIO", "..\\user\\dotted.name.pio"};
  actions_.Export(Node("G"));
  actions_.Export(Node("G"));
  actions_.Export(Node("G"));
  EXPECT_EQ(Files(), (std::vector<std::string>{"user/CAPS.PIO", "user/dotted.name.pio", "user/plain.pio"}));

  // An existing file: No opens the dialog again, cancelling it ends.
  questions_.shown.clear();
  questions_.savePaths = {"..\\user\\plain", std::nullopt};
  questions_.answers = {IDNO};
  const int dialogs = questions_.saveDialogs;
  EXPECT_FALSE(actions_.Export(Node("G")).changed);
  EXPECT_EQ(questions_.saveDialogs, dialogs + 2);
  EXPECT_EQ(questions_.shown, (std::vector<Shown>{{"文件 ..\\user\\plain.pio 已存在，覆盖吗？  ", "确认",
                                                   MB_YESNO | MB_ICONQUESTION}}));
}

// ---- Import -------------------------------------------------------------------------------------

TEST_F(IndexExportTest, DamagedFilesEndTheImportWithTheirMessages) {
  const RecordSpec good = Record("GOOD", "G:C;", {{"N", 1, 9, 2, 2}}, 0, "好", "用");
  auto withGood = [&](const RecordSpec& bad) {
    return PioHeader() + GroupRecord("导入") + IndicatorRecord(good) + IndicatorRecord(bad) +
           IndicatorRecord(Record("AFTER", "A:C;"));
  };
  auto lengths = [&](auto set) {
    RecordSpec record = Record("BAD", "B:C;", {{"N", 1, 9, 2, 2}}, 0, "描述", "用法");
    set(record);
    return withGood(record);
  };
  const Shown one{"共导入 1 个指标。  ", "导入完毕", kInfo};
  const Shown none{"共导入 0 个指标。  ", "导入完毕", kInfo};
  struct Case {
    const char* what;
    std::string plain;
    std::vector<Shown> shown;
    std::string listing;
  };
  const std::vector<Case> cases = {
      {"wrong magic", PioHeader("ZvIndex!") + GroupRecord("导入") + IndicatorRecord(good),
       {{"指标导出文件格式不正确。  ", "错误", kError}}, "G0: OLD"},
      {"a definition file", FileBytes({{"导入", {good}}}), {{"指标导出文件格式不正确。  ", "错误", kError}}, "G0: OLD"},
      {"version 2", PioHeader("PiOutprt", 2) + GroupRecord("导入") + IndicatorRecord(good),
       {{"指标导出文件版本太新，无法识别。请下载使用最新版本的行情软件。  ", "错误", kError}}, "G0: OLD"},
      {"version cut short", "PiOutprt\x01", {{"指标导出文件版本太新，无法识别。请下载使用最新版本的行情软件。  ", "错误", kError}},
       "G0: OLD"},
      {"no record", PioHeader(), {none}, "G0: OLD"},
      {"first tag 1", PioHeader() + IndicatorRecord(good) + GroupRecord("导入"), {none}, "G0: OLD"},
      {"description length -1", lengths([](RecordSpec& r) { r.descriptionLength = -1; }), {one}, "G0: OLD | 导入: GOOD"},
      {"description length 2000", lengths([](RecordSpec& r) { r.descriptionLength = 2000; }), {one},
       "G0: OLD | 导入: GOOD"},
      {"parameter count -1", lengths([](RecordSpec& r) { r.paramCount = -1; }), {one}, "G0: OLD | 导入: GOOD"},
      {"parameter count 2000", lengths([](RecordSpec& r) { r.paramCount = 2000; }), {one}, "G0: OLD | 导入: GOOD"},
      {"formula length -1", lengths([](RecordSpec& r) { r.formulaLength = -1; }), {one}, "G0: OLD | 导入: GOOD"},
      {"formula length 2000", lengths([](RecordSpec& r) { r.formulaLength = 2000; }), {one}, "G0: OLD | 导入: GOOD"},
      {"usage length -1", lengths([](RecordSpec& r) { r.usageLength = -1; }), {one}, "G0: OLD | 导入: GOOD"},
      {"usage length 2000", lengths([](RecordSpec& r) { r.usageLength = 2000; }), {one}, "G0: OLD | 导入: GOOD"},
      {"an unknown tag", PioHeader() + GroupRecord("导入") + IndicatorRecord(good) + "\x07" + IndicatorRecord(good),
       {one}, "G0: OLD | 导入: GOOD"},
      {"a record that does not compile", withGood(Record("NEWER", "X:NOSUCHFN(C);")),
       {{"共导入 2 个指标。  ", "导入完毕", kInfo},
        {"部分技术分析指标未能导入，这些指标可能是由较新版本的软件所生成。  ", "提示", MB_OK | MB_ICONWARNING}},
       "G0: OLD | 导入: GOOD AFTER"},
      {"a nameless record", withGood(Record("", "X:C;")),
       {{"共导入 2 个指标。  ", "导入完毕", kInfo},
        {"部分技术分析指标未能导入，这些指标可能是由较新版本的软件所生成。  ", "提示", MB_OK | MB_ICONWARNING}},
       "G0: OLD | 导入: GOOD AFTER"},
  };
  for (const Case& c : cases) {
    CZvIndexManager manager;
    Load(manager, {{"G0", {Record("OLD", "O:C;")}}});
    ScriptedQuestions questions;
    ImportFile(manager, questions, c.plain);
    EXPECT_EQ(questions.shown, c.shown) << c.what;
    EXPECT_EQ(Listing(manager), c.listing) << c.what;
    EXPECT_TRUE(questions.asked.empty()) << c.what;
  }

  // Not an export file at all (or not one of this key).
  CZvIndexManager manager;
  ScriptedQuestions questions;
  testsupport::WriteBytes(install_.user() / "junk.pio", std::string(100, 'x'));
  ASSERT_TRUE(WriteEnciphered(PioHeader() + GroupRecord("导入") + IndicatorRecord(good), "..\\user\\other.pio"));
  questions.openPaths = {"..\\user\\junk.pio", "..\\user\\other.pio", "..\\user\\missing.pio", std::nullopt};
  IndexManagerActions actions(manager, questions);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(actions.Import().changed);
  const Shown bad{"导入时出现错误，可能是文件格式不正确。  ", "错误", kError};
  EXPECT_EQ(questions.shown, (std::vector<Shown>{bad, bad, bad}));
  EXPECT_EQ(manager.groups, nullptr);
  EXPECT_EQ(Files(), (std::vector<std::string>{"user/in.pio", "user/junk.pio", "user/other.pio"}))
      << "no plain copy anywhere";
}

TEST_F(IndexExportTest, ACutAtEveryOffsetKeepsTheRecordsBeforeIt) {
  const std::vector<RecordSpec> records = {Record("A1", "A:MA(C,N);", {{"N", 1, 9, 2, 2}}, 0, "一", "用法一"),
                                           Record("A2", "B:C;"), Record("B1", "X:H-L;", {}, kIndexSystem, "", "三")};
  std::string plain = PioHeader() + GroupRecord("甲");
  std::vector<std::size_t> ends;   // where each indicator record ends
  plain += IndicatorRecord(records[0]);
  ends.push_back(plain.size());
  plain += IndicatorRecord(records[1]);
  ends.push_back(plain.size());
  plain += GroupRecord("乙") + IndicatorRecord(records[2]);
  ends.push_back(plain.size());
  for (std::size_t cut = 0; cut <= plain.size(); ++cut) {
    CZvIndexManager manager;
    ScriptedQuestions questions;
    IndexManagerActions actions(manager, questions);
    actions.ImportPlain(reinterpret_cast<const std::uint8_t*>(plain.data()), cut);
    ASSERT_EQ(questions.shown.size(), 1u) << cut;
    const std::string& text = questions.shown[0].text;
    if (cut < 8) {
      EXPECT_EQ(text, "指标导出文件格式不正确。  ") << cut;
    } else if (cut < 12) {
      EXPECT_EQ(text, "指标导出文件版本太新，无法识别。请下载使用最新版本的行情软件。  ") << cut;
    } else {
      const auto whole = std::count_if(ends.begin(), ends.end(), [&](std::size_t end) { return end <= cut; });
      EXPECT_EQ(text, "共导入 " + std::to_string(whole) + " 个指标。  ") << cut;
      EXPECT_EQ(manager.IndexCount(), whole) << cut;
    }
  }
}

TEST_F(IndexExportTest, OverwritingAsksAndRespectsProtectionsAndPasswords) {
  auto existing = [](CZvIndexManager& manager) {
    ASSERT_EQ(ReadPlain(manager,
                        FileBytes({{"主图",
                                    {Record("K", "K:C;"), Record("twr", "T:C;"),
                                     Locked("LOCKED", "pw", kIndexHasPassword | kIndexSystem)}},
                                   {"其它", {Record("B", "B:C;", {}, 0, "旧")}}}),
                        false),
              IndexFileRead::Complete);
  };
  const std::string file = PioHeader() + GroupRecord("新组") + IndicatorRecord(Record("A", "A:C;", {}, 0)) +
                           IndicatorRecord(Record("k", "K:O;", {}, 0)) + IndicatorRecord(Record("TWR", "T:O;")) +
                           IndicatorRecord(Record("b", "B:O;", {}, 0, "新")) +
                           IndicatorRecord(Record("LOCKED", "L:O;", {}, kIndexSystem | 2)) +
                           IndicatorRecord(Record("C", "C:C;", {}, 0));
  const std::string overwriteB = "指标 b 已存在，是否覆盖？  ";
  const std::string overwriteLocked = "指标 LOCKED 已存在，是否覆盖？  ";

  // No keeps the definition; the password asked as 修改 asks it, cancelled: skipped.
  {
    CZvIndexManager manager;
    existing(manager);
    ScriptedQuestions questions;
    questions.answers = {IDNO, IDYES};
    questions.typed = {Typed{"wrong"}, std::nullopt};
    ImportFile(manager, questions, file);
    EXPECT_EQ(questions.Texts(), (std::vector<std::string>{overwriteB, overwriteLocked, "共导入 2 个指标。  "}));
    EXPECT_EQ(questions.shown[0].caption, "确认");
    EXPECT_EQ(questions.shown[0].type, MB_YESNOCANCEL | MB_ICONQUESTION);
    ASSERT_EQ(questions.asked.size(), 2u);
    EXPECT_EQ(questions.asked[0].prompt, "请输入指标公式的密码:");
    EXPECT_TRUE(questions.asked[0].password);
    EXPECT_EQ(Listing(manager), "主图: K twr LOCKED | 其它: B | 新组: A C");
    EXPECT_STREQ(manager.FindIndex("K")->GetFormulaText(), "K:C;") << "K is never overwritten";
    EXPECT_STREQ(manager.FindIndex("TWR")->GetFormulaText(), "T:C;");
    EXPECT_STREQ(manager.FindIndex("B")->description, "旧");
    EXPECT_STREQ(manager.FindIndex("LOCKED")->GetFormulaText(), "L:C;");
  }
  // Yes with the right password overwrites in place; the flags come as the file has them.
  {
    CZvIndexManager manager;
    existing(manager);
    ScriptedQuestions questions;
    questions.answers = {IDYES, IDYES};
    questions.typed = {Typed{"PW"}};
    ImportFile(manager, questions, file);
    EXPECT_EQ(questions.Texts(), (std::vector<std::string>{overwriteB, overwriteLocked, "共导入 4 个指标。  "}));
    EXPECT_EQ(Listing(manager), "主图: K twr LOCKED | 其它: b | 新组: A C");
    EXPECT_STREQ(manager.FindIndex("B")->description, "新");
    const CZvIndex* locked = manager.FindIndex("LOCKED");
    EXPECT_STREQ(locked->GetFormulaText(), "L:O;");
    EXPECT_EQ(locked->flags, kIndexSystem | 2) << "bit 3 kept, the password gone with the file's record";
    EXPECT_STREQ(locked->password, "");
  }
  // Cancel ends the import; what came before it stays.
  {
    CZvIndexManager manager;
    existing(manager);
    ScriptedQuestions questions;
    questions.answers = {IDCANCEL};
    ImportFile(manager, questions, file);
    EXPECT_EQ(questions.Texts(), (std::vector<std::string>{overwriteB, "共导入 1 个指标。  "}));
    EXPECT_EQ(Listing(manager), "主图: K twr LOCKED | 其它: B | 新组: A");
  }
  EXPECT_FALSE(fs::exists(install_.bin() / "pit.dat"));
  EXPECT_EQ(Files(), std::vector<std::string>{"user/in.pio"});
}

// ---- A killed export ----------------------------------------------------------------------------

#if defined(__SANITIZE_ADDRESS__)
constexpr int kKills = 30;
#else
constexpr int kKills = 100;
#endif

TEST_F(IndexExportTest, AKilledExportLeavesTheOldOrTheNewFile) {
  std::vector<RecordSpec> records;
  for (int r = 0; r < 40; ++r) {
    records.push_back(Record(FormatText("I%d", r), FormatText("A:MA(C,N)+%d;", r), {{"N", 0, 100, 5, 5}}, 0,
                             "", std::string(400, 'u')));
  }
  Load(manager_, {{"G", records}});
  // Two versions told apart by the first definition's description.
  auto setVersion = [&](int version) {
    std::snprintf(manager_.GetIndexAt(0)->description, kIndexDescriptionSize, "version %d", version);
  };
  // A list, not a set: GCC 12 at -O2 wrongly warns (-Wstringop-overread) on ordering byte vectors.
  std::vector<std::vector<std::uint8_t>> versions;
  for (int version = 0; version < 2; ++version) {
    setVersion(version);
    std::vector<std::uint8_t> plain;
    CreateExportFile(plain);
    WriteExportGroup(plain, *manager_.groups);
    for (const CZvIndex* index = manager_.groups->indexes; index; index = index->next) {
      WriteExportIndicator(plain, *index);
    }
    versions.push_back(plain);
  }
  auto save = [&](int i) {
    setVersion(i % 2);
    ScriptedQuestions questions;
    questions.savePaths = {"..\\user\\kill.pio"};
    questions.answers = {IDYES};
    IndexManagerActions(manager_, questions).Export(Node("G"));
    if (questions.shown.empty() || questions.shown.back().text != "共导出 40 个指标。  ") _exit(3);
  };
  save(0);
  std::mt19937 random(20261212);
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE(kill);
    ASSERT_TRUE(killtest::KillASaverAfter(save, static_cast<int>(random() % 4000)));
    std::vector<std::uint8_t> plain;
    ASSERT_EQ(DecipherExportFile("..\\user\\kill.pio", plain), 1);
    ASSERT_EQ(std::count(versions.begin(), versions.end(), plain), 1) << "neither version";
  }
}

}  // namespace indexexporttest
