// The indicator manager: lookups, the definition-file reader against files built here (damaged
// ones included), loading both files with their messages, and saving them back.
#include "IndexManagerTestUtil.h"

#include "core/CoreUtil.h"
#include "data/UtilData.h"
#include "formula/IndexManager.h"
#include "platform/windows/MessageBox.h"
#include "support/TempInstall.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace indexmanagerfiletest {

using namespace indexfiletest;
namespace msg = index_manager_messages;
namespace fs = std::filesystem;

const RecordSpec kMa = Record("MA", "MA1:MA(CLOSE,N);", {{"N", 1, 250, 5, 5}}, kIndexSystem | 1, "均线", "用法");
const RecordSpec kVol = Record("VOL", "VOLUME:VOL,VOLSTICK;", {}, kIndexSystem, "成交量");
const RecordSpec kZig = Record("ZZ", "Z:ZIG(3,5);", {}, kIndexSystem, "之字");
const RecordSpec kBad = Record("NEWER", "X:NOSUCHFN(C);", {}, kIndexSystem);
const RecordSpec kMine = Record("MINE", "M:C*N;", {{"N", 0, 10, 2, 3}}, 0, "自编");

class IndexManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memcpy(savedUserDir_, UserDir, sizeof savedUserDir_);
    std::strcpy(UserDir, "..\\user\\");
  }
  void TearDown() override { std::memcpy(UserDir, savedUserDir_, sizeof savedUserDir_); }

  std::string UserFile() const { return std::string(UserDir) + "zvindexu.dat"; }
  void WriteSystem(const std::string& plain) { ASSERT_TRUE(WriteEnciphered(plain, kSystemIndexFile)); }
  void WriteUser(const std::string& plain) { ASSERT_TRUE(WriteEnciphered(plain, UserFile().c_str())); }
  std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    for (const auto& box : boxes_->Shown()) texts.push_back(box.text);
    return texts;
  }

  testsupport::TempInstall install_;
  zuvo::platform::ScopedScriptedMessageBoxes boxes_;
  CZvIndexManager manager_;
  char savedUserDir_[kUserDirSize] = {};
};

// ---- Groups and lookups -----------------------------------------------------------------------

TEST_F(IndexManagerTest, LookupsCountThroughTheGroupsInListOrder) {
  ReadPlain(manager_, FileBytes({{"主图", {kMa, kVol}}, {"其它", {}}, {"趋势", {kZig}}}), false);
  EXPECT_EQ(Listing(manager_), "主图: MA VOL | 其它: | 趋势: ZZ");
  EXPECT_EQ(manager_.IndexCount(), 3);
  EXPECT_STREQ(manager_.GetIndexAt(0)->name, "MA");
  EXPECT_STREQ(manager_.GetIndexAt(2)->name, "ZZ");
  EXPECT_EQ(manager_.GetIndexAt(3), nullptr);
  EXPECT_EQ(manager_.GetIndexAt(-1), nullptr);
  EXPECT_EQ(manager_.FindIndex("ma"), manager_.GetIndexAt(0));
  EXPECT_EQ(manager_.FindIndex("Zz"), manager_.GetIndexAt(2));
  EXPECT_EQ(manager_.FindIndex("M"), nullptr);
  EXPECT_EQ(manager_.FindIndex(nullptr), nullptr);
  EXPECT_EQ(manager_.FindGroup("其它"), manager_.groups->next);
  EXPECT_EQ(manager_.FindGroup("nothing"), nullptr);
  EXPECT_EQ(manager_.groups->count, 2u);
}

TEST_F(IndexManagerTest, GroupsAppendCountAndRecount) {
  auto* group = new CZvIndexGroup("A group name that is far longer than thirty-one bytes");
  EXPECT_EQ(std::strlen(group->name), 31u);
  auto* first = new CZvIndex;
  std::strcpy(first->name, "ONE");
  auto* second = new CZvIndex;
  std::strcpy(second->name, "TWO");
  group->AddIndex(first);
  group->AddIndex(second);
  EXPECT_EQ(group->count, 2u);
  EXPECT_EQ(first->next, second);
  // A new order handed over whole: the chain is walked to count it.
  first->next = nullptr;
  second->next = first;
  group->SetIndexList(second);
  EXPECT_EQ(group->count, 2u);
  manager_.AddGroup(group);
  manager_.AddGroup(new CZvIndexGroup("second"));
  EXPECT_EQ(manager_.GetIndexAt(0), second);
  EXPECT_NE(manager_.FindGroup("SECOND"), nullptr);
}

TEST_F(IndexManagerTest, CopyIndexByNameCompilesACopyOrSaysTheIndicatorIsUndefined) {
  ReadPlain(manager_, FileBytes({{"主图", {kMa}}}), false);
  CZvIndex target;
  ASSERT_EQ(manager_.CopyIndexByName("ma", &target), 1);
  EXPECT_STREQ(target.name, "MA");
  ASSERT_EQ(target.paramCount, 1u);
  EXPECT_EQ(target.params[0].value, 5);
  EXPECT_NE(target.GetVariable(0), nullptr) << "the copy is compiled";
  EXPECT_NE(target.GetVariable(0), manager_.FindIndex("MA")->GetVariable(0));

  CZvIndex other;
  EXPECT_EQ(manager_.CopyIndexByName("NOPE", &other), 0);
  EXPECT_STREQ(other.errorText, msg::kUndefined);
  EXPECT_EQ(other.errorPosition, 0);
  EXPECT_EQ(other.errorLength, 0);
}

// ---- Reading definition files -------------------------------------------------------------------

TEST_F(IndexManagerTest, ARecordKeepsItsFieldsAndTheCompilersFutureFlag) {
  RecordSpec stored = kZig;
  stored.password = "secret";
  stored.flags = kIndexSystem | 2;   // written without the future flag
  int failed = 0;
  EXPECT_EQ(ReadPlain(manager_, FileBytes({{"g", {kMa, stored}}}), false, &failed), IndexFileRead::Complete);
  EXPECT_EQ(failed, 0);
  const CZvIndex* ma = manager_.FindIndex("MA");
  ASSERT_NE(ma, nullptr);
  EXPECT_STREQ(ma->description, "均线");
  EXPECT_STREQ(ma->GetUsageText(), "用法");
  EXPECT_EQ(ma->flags, kIndexSystem | 1);
  ASSERT_EQ(ma->paramCount, 1u);
  EXPECT_STREQ(ma->params[0].name, "N");
  EXPECT_EQ(ma->params[0].maximum, 250);
  const CZvIndex* zig = manager_.FindIndex("ZZ");
  ASSERT_NE(zig, nullptr);
  EXPECT_STREQ(zig->password, "secret");
  EXPECT_EQ(zig->flags, kIndexSystem | 2 | kIndexFuture) << "a formula that looks ahead stays marked so";
}

TEST_F(IndexManagerTest, SeventeenParametersKeepSixteenAndARepeatedNameKeepsTheFirst) {
  RecordSpec many = Record("MANY", "X:C;");
  for (int i = 0; i < 17; ++i) many.params.push_back({FormatText("P%d", i), 0, 10, 1, 1});
  RecordSpec twice = Record("TWICE", "X:C*N;", {{"N", 0, 10, 1, 4}, {"n", 0, 10, 1, 7}});
  EXPECT_EQ(ReadPlain(manager_, FileBytes({{"g", {many, twice, kMa}}}), false), IndexFileRead::Complete);
  ASSERT_NE(manager_.FindIndex("MANY"), nullptr);
  EXPECT_EQ(manager_.FindIndex("MANY")->paramCount, 16u);
  EXPECT_STREQ(manager_.FindIndex("MANY")->params[15].name, "P15");
  ASSERT_NE(manager_.FindIndex("TWICE"), nullptr);
  EXPECT_EQ(manager_.FindIndex("TWICE")->paramCount, 1u);
  EXPECT_EQ(manager_.FindIndex("TWICE")->params[0].value, 4);
  EXPECT_NE(manager_.FindIndex("MA"), nullptr) << "reading goes on after them";
}

TEST_F(IndexManagerTest, LongNamesAndTextsAreCutToTheirFields) {
  RecordSpec r = kMa;
  r.name = "ABCDEFGHIJKLMNOPQRST";
  r.password = std::string(40, 'p');
  r.description = std::string(1000, 'd');   // within what a reader takes, beyond what it keeps
  r.params[0].name = std::string(40, 'N');
  r.formula = "MA1:MA(CLOSE,5);";
  ReadPlain(manager_, FileBytes({{std::string(40, 'g'), {r}}}), false);
  EXPECT_EQ(std::strlen(manager_.groups->name), 31u);
  const CZvIndex* index = manager_.GetIndexAt(0);
  ASSERT_NE(index, nullptr) << "record dropped";
  EXPECT_STREQ(index->name, "ABCDEFGHIJKLMNO");
  EXPECT_EQ(std::strlen(index->password), 31u);
  EXPECT_EQ(std::strlen(index->description), 511u);
  EXPECT_EQ(std::strlen(index->params[0].name), 31u);
}

TEST_F(IndexManagerTest, ARecordThatDoesNotCompileIsLeftOutAndCounted) {
  int failed = 0;
  EXPECT_EQ(ReadPlain(manager_, FileBytes({{"g", {kMa, kBad, kVol, kBad}}}), false, &failed), IndexFileRead::Complete);
  EXPECT_EQ(failed, 2);
  EXPECT_EQ(Listing(manager_), "g: MA VOL");
}

TEST_F(IndexManagerTest, AWrongHeaderReadsNothing) {
  const std::string body = FileBytes({{"g", {kMa}}}).substr(11);
  std::vector<std::string> files = {"ZvIndeX" + Int32(1) + body, "ZvIndex" + Int32(2) + body,
                                    "ZvIndex" + Int32(0) + body, "ZvIndex" + std::string(3, '\1'), ""};
  for (std::size_t byte = 0; byte < 7; ++byte) {
    std::string magic = "ZvIndex";
    magic[byte] ^= 0x40;
    files.push_back(magic + Int32(1) + body);
  }
  for (const std::string& file : files) {
    SCOPED_TRACE(file.substr(0, 11));
    CZvIndexManager fresh;
    EXPECT_EQ(ReadPlain(fresh, file, false), IndexFileRead::BadHeader);
    EXPECT_EQ(fresh.groups, nullptr);
  }
}

// Damaged lengths end the reading of the file as a short read does; what came before stays.
TEST_F(IndexManagerTest, OutOfBoundsLengthsEndTheReadingKeepingWhatCameBefore) {
  struct Case {
    const char* what;
    RecordSpec record;
  };
  std::vector<Case> cases;
  auto with = [](auto change) {
    RecordSpec r = kVol;
    r.name = "DAMAGED";
    r.description = "x";
    change(r);
    return r;
  };
  cases.push_back({"description 2000", with([](RecordSpec& r) { r.description = std::string(2000, 'd'); })});
  cases.push_back({"description -1", with([](RecordSpec& r) { r.descriptionLength = -1; })});
  cases.push_back({"description past the end", with([](RecordSpec& r) { r.descriptionLength = 900; })});
  cases.push_back({"parameter count -1", with([](RecordSpec& r) { r.paramCount = -1; })});
  cases.push_back({"parameter count huge", with([](RecordSpec& r) { r.paramCount = 0x7FFFFFFF; })});
  cases.push_back({"parameter count past the end", with([](RecordSpec& r) { r.paramCount = 1000; })});
  cases.push_back({"formula -5", with([](RecordSpec& r) { r.formulaLength = -5; })});
  cases.push_back({"formula past the end", with([](RecordSpec& r) { r.formulaLength = 100000; })});
  cases.push_back({"usage -1", with([](RecordSpec& r) { r.usageLength = -1; })});
  cases.push_back({"usage huge", with([](RecordSpec& r) { r.usageLength = 0x7FFFFFF0; })});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CZvIndexManager fresh;
    int failed = 0;
    const std::string file = FileBytes({{"first", {kMa}}, {"second", {kVol, c.record, kZig}}, {"third", {kMa}}});
    EXPECT_EQ(ReadPlain(fresh, file, false, &failed), IndexFileRead::CutShort);
    EXPECT_EQ(Listing(fresh), "first: MA | second: VOL") << "the group being read is kept";
    EXPECT_EQ(failed, 0);
  }
}

TEST_F(IndexManagerTest, AFileCutAtAnyOffsetKeepsWhatWasReadBefore) {
  const std::string file = FileBytes({{"主图", {kMa, kVol}}, {"其它", {}}, {"趋势", {kZig, kMine}}});
  CZvIndexManager whole;
  ASSERT_EQ(ReadPlain(whole, file, false), IndexFileRead::Complete);
  const std::string all = Listing(whole);
  int lastCount = 0;
  for (std::size_t size = 0; size < file.size(); ++size) {
    CZvIndexManager cut;
    const IndexFileRead read = ReadPlain(cut, file.substr(0, size), false);
    const int count = cut.IndexCount();
    EXPECT_GE(count, lastCount) << "at " << size;
    EXPECT_EQ(all.compare(0, Listing(cut).size(), Listing(cut)) == 0 || read == IndexFileRead::BadHeader, true)
        << "at " << size << ": " << Listing(cut);
    lastCount = count;
  }
  EXPECT_EQ(lastCount, 4) << "cut before the last end mark, every record is there";
}

TEST_F(IndexManagerTest, UserGroupsMergeIntoSystemGroupsOfTheSameName) {
  ReadPlain(manager_, FileBytes({{"Trend", {kMa}}, {"其它", {}}}), false);
  RecordSpec mine2 = kMine;
  mine2.name = "MINE2";
  EXPECT_EQ(ReadPlain(manager_, FileBytes({{"TREND", {kMine}}, {"New", {mine2}}, {"其它", {}}}), true),
            IndexFileRead::Complete);
  EXPECT_EQ(Listing(manager_), "Trend: MA MINE | 其它: | New: MINE2");
  EXPECT_EQ(manager_.FindGroup("trend")->count, 2u);
}

// ---- Loading both files -----------------------------------------------------------------------

TEST_F(IndexManagerTest, LoadReadsTheSystemThenTheUserFile) {
  WriteSystem(FileBytes({{"主图", {kMa}}, {"其它", {}}}));
  WriteUser(FileBytes({{"主图", {}}, {"其它", {kMine}}}));
  EXPECT_EQ(LoadIndicatorFiles(&manager_), 1);
  EXPECT_EQ(Listing(manager_), "主图: MA | 其它: MINE");
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(IndexManagerTest, AMissingUserFileIsSilent) {
  WriteSystem(FileBytes({{"主图", {kMa}}}));
  EXPECT_EQ(LoadIndicatorFiles(&manager_), 0);
  EXPECT_EQ(Listing(manager_), "主图: MA");
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(IndexManagerTest, ADamagedUserFileIsDroppedSilently) {
  WriteSystem(FileBytes({{"主图", {kMa}}}));
  WriteUser(FileBytes({{"主图", {kMine}}}, "zvindex"));
  EXPECT_EQ(LoadIndicatorFiles(&manager_), 0);
  EXPECT_EQ(Listing(manager_), "主图: MA");
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(IndexManagerTest, TheMessagesOfAMissingOrDamagedSystemFile) {
  WriteUser(FileBytes({{"主图", {kMine}}}));
  EXPECT_EQ(LoadIndicatorFiles(&manager_), 0);
  ASSERT_EQ(boxes_->Count(), 1u);
  const auto box = boxes_->Shown()[0];
  EXPECT_EQ(box.text, msg::kSystemReadFailed);
  EXPECT_EQ(box.caption, "错误");
  EXPECT_EQ(box.icon, static_cast<UINT>(MB_ICONERROR));
  EXPECT_TRUE(box.topMost);
  EXPECT_EQ(box.owner, nullptr);

  WriteSystem(FileBytes({{"主图", {kMa}}}, "ZvIndex", 2));
  CZvIndexManager other;
  EXPECT_EQ(LoadIndicatorFiles(&other), 0);
  EXPECT_EQ(other.FindIndex("MA"), nullptr);
  EXPECT_EQ(BoxTexts().back(), msg::kSystemDamaged);

  // Not a enciphered file at all.
  testsupport::WriteBytes(install_.cfg() / "ZvIndexS.dat", "plain text");
  CZvIndexManager third;
  EXPECT_EQ(LoadIndicatorFiles(&third), 0);
  EXPECT_EQ(BoxTexts().back(), msg::kSystemReadFailed);
  EXPECT_EQ(boxes_->Count(), 3u) << "one message each";
}

// Whatever became of the system file, the user's own formulas are read, and a save afterwards
// leaves the system file as it was and writes every one of them back.
TEST_F(IndexManagerTest, TheUserFileIsReadAndKeptWhateverBecameOfTheSystemFile) {
  const RecordSpec a = Record("UA", "A:C;", {}, 0, "一");
  const RecordSpec b = Record("UB", "B:O+N;", {{"N", 0, 9, 1, 2}}, 0, "二");
  const RecordSpec c = Record("UC", "X:H-L;", {}, 0, "三");
  struct Case {
    const char* what;
    std::optional<std::string> systemBytes;   // enciphered from plain when `encipher`
    bool encipher;
    const char* message;
  };
  const Case cases[] = {
      {"missing", std::nullopt, false, msg::kSystemReadFailed},
      {"empty", std::string(), false, msg::kSystemReadFailed},
      {"not enciphered", std::string("plain text"), false, msg::kSystemReadFailed},
      {"wrong magic", FileBytes({{"主图", {kMa}}}, "ZvIndeX"), true, msg::kSystemDamaged},
      {"wrong version", FileBytes({{"主图", {kMa}}}, "ZvIndex", 2), true, msg::kSystemDamaged},
  };
  for (const Case& c0 : cases) {
    SCOPED_TRACE(c0.what);
    const std::size_t shownBefore = boxes_->Count();
    const fs::path systemFile = install_.cfg() / "ZvIndexS.dat";
    fs::remove(systemFile);
    if (c0.systemBytes && c0.encipher) WriteSystem(*c0.systemBytes);
    if (c0.systemBytes && !c0.encipher) testsupport::WriteBytes(systemFile, *c0.systemBytes);
    const std::string systemBefore = fs::exists(systemFile) ? testsupport::ReadBytes(systemFile) : "<missing>";
    WriteUser(FileBytes({{"主图", {a, b}}, {"自编", {c}}}));

    CZvIndexManager loaded;
    LoadIndicatorFiles(&loaded);
    EXPECT_EQ(Listing(loaded), "主图: UA UB | 自编: UC");
    ASSERT_EQ(boxes_->Count(), shownBefore + 1) << "told once";
    EXPECT_EQ(BoxTexts().back(), c0.message);
    EXPECT_FALSE(loaded.systemFileWritable);

    loaded.AddGroup(new CZvIndexGroup("新组"));
    ASSERT_EQ(SaveIndicatorFiles(&loaded), 1);
    EXPECT_EQ(fs::exists(systemFile) ? testsupport::ReadBytes(systemFile) : "<missing>", systemBefore)
        << "a system file not read is not written";
    const auto user = ReadDeciphered(UserFile().c_str());
    ASSERT_TRUE(user);
    CZvIndexManager fromUser;
    EXPECT_EQ(ReadPlain(fromUser, *user, false), IndexFileRead::Complete);
    EXPECT_EQ(Listing(fromUser), "主图: UA UB | 自编: UC | 新组:");
    EXPECT_EQ(fromUser.FindIndex("UB")->params[0].value, 2);
  }
}

// A user file that is there but was not read whole is never written over: the save says it
// failed and the file keeps every formula for a version that can read it.
TEST_F(IndexManagerTest, AUserFileNotReadWholeIsNeverWrittenOver) {
  WriteSystem(FileBytes({{"主图", {kMa}}}));
  std::string cut = FileBytes({{"主图", {kMine, Record("LATER", "L:C;", {}, 0)}}});
  cut.resize(cut.size() - 3);
  const std::vector<std::pair<const char*, std::string>> files = {
      {"cut short", cut},
      {"wrong magic", FileBytes({{"主图", {kMine}}}, "zvindex")},
      {"wrong version", FileBytes({{"主图", {kMine}}}, "ZvIndex", 3)},
  };
  for (const auto& [what, plain] : files) {
    SCOPED_TRACE(what);
    const std::size_t shownBefore = boxes_->Count();
    WriteUser(plain);
    const std::string before = testsupport::ReadBytes(install_.user() / "zvindexu.dat");
    CZvIndexManager loaded;
    LoadIndicatorFiles(&loaded);
    EXPECT_TRUE(loaded.systemFileWritable);
    EXPECT_FALSE(loaded.userFileWritable);
    EXPECT_EQ(boxes_->Count(), shownBefore) << "a damaged user file is passed over silently at start-up";
    loaded.FindIndex("MA")->params[0].value = 7;
    EXPECT_EQ(SaveIndicatorFiles(&loaded), 0);
    ASSERT_EQ(boxes_->Count(), shownBefore + 1);
    EXPECT_EQ(BoxTexts().back(), msg::kSaveOpenFailed);
    EXPECT_EQ(testsupport::ReadBytes(install_.user() / "zvindexu.dat"), before);
    CZvIndexManager fromSystem;
    ReadPlain(fromSystem, *ReadDeciphered(kSystemIndexFile), false);
    EXPECT_EQ(fromSystem.FindIndex("MA")->params[0].value, 7) << "the system file is saved";
  }
  // A user file that undeciphers at all is not written over either; a missing one is.
  testsupport::WriteBytes(install_.user() / "zvindexu.dat", "garbage");
  CZvIndexManager damaged;
  LoadIndicatorFiles(&damaged);
  EXPECT_FALSE(damaged.userFileWritable);
  fs::remove(install_.user() / "zvindexu.dat");
  CZvIndexManager none;
  LoadIndicatorFiles(&none);
  EXPECT_TRUE(none.userFileWritable);
}

// A record that this version cannot compile is no definition here, but a save puts it back
// into the file it came from, in its group.
TEST_F(IndexManagerTest, RecordsThatDoNotCompileSurviveASave) {
  RecordSpec userBad = kBad;
  userBad.flags = 0;
  userBad.name = "UNEWER";
  WriteSystem(FileBytes({{"主图", {kBad, kMa}}}));
  WriteUser(FileBytes({{"主图", {userBad, kMine}}, {"新", {userBad}}}));
  CZvIndexManager loaded;
  EXPECT_EQ(LoadIndicatorFiles(&loaded), 1);
  EXPECT_EQ(Listing(loaded), "主图: MA MINE | 新:");
  EXPECT_TRUE(loaded.userFileWritable);
  ASSERT_EQ(SaveIndicatorFiles(&loaded), 1);
  auto occurrences = [](const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  };
  const std::string system = *ReadDeciphered(kSystemIndexFile);
  const std::string user = *ReadDeciphered(UserFile().c_str());
  EXPECT_EQ(occurrences(system, RecordBytes(kBad)), 1);
  EXPECT_EQ(occurrences(user, RecordBytes(userBad)), 2);
  EXPECT_EQ(occurrences(system + user, RecordBytes(userBad).substr(1, 16)), 2) << "each in its own file only";
  for (const auto& [file, listing] : {std::pair{system, "主图: MA | 新:"}, std::pair{user, "主图: MINE | 新:"}}) {
    CZvIndexManager again;
    int failed = 0;
    EXPECT_EQ(ReadPlain(again, file, false, &failed), IndexFileRead::Complete);
    EXPECT_EQ(Listing(again), listing);
    EXPECT_GT(failed, 0);
  }
}

TEST_F(IndexManagerTest, RecordsThatDoNotCompileAreReportedOnceForBothFiles) {
  WriteSystem(FileBytes({{"主图", {kBad, kMa, kBad}}}));
  RecordSpec userBad = kBad;
  userBad.flags = 0;
  WriteUser(FileBytes({{"主图", {userBad, kMine}}}));
  EXPECT_EQ(LoadIndicatorFiles(&manager_), 1);
  EXPECT_EQ(Listing(manager_), "主图: MA MINE");
  ASSERT_EQ(boxes_->Count(), 1u);
  const auto box = boxes_->Shown()[0];
  EXPECT_EQ(box.text, msg::kSomeNotImported);
  EXPECT_EQ(box.caption, "提示");
  EXPECT_EQ(box.icon, static_cast<UINT>(MB_ICONWARNING));
}

// A definition is found by its name: a record without one (a damaged or hand-edited file) is
// left out as one that does not compile is, said once, and kept for the file it came from.
TEST_F(IndexManagerTest, ARecordWithoutANameIsLeftOutSaidAndKeptForItsFile) {
  RecordSpec unnamed = kMine;
  unnamed.name = "";
  RecordSpec nulFirst = kMine;
  nulFirst.name = std::string("\0MINE", 5);
  WriteSystem(FileBytes({{"主图", {kMa}}}));
  WriteUser(FileBytes({{"主图", {unnamed, kMine}}, {"新", {nulFirst}}}));
  CZvIndexManager loaded;
  EXPECT_EQ(LoadIndicatorFiles(&loaded), 1);
  EXPECT_EQ(Listing(loaded), "主图: MA MINE | 新:");
  EXPECT_EQ(loaded.FindIndex(""), nullptr) << "no definition answers to an empty name";
  EXPECT_EQ(loaded.IndexCount(), 2);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{msg::kSomeNotImported}));
  ASSERT_EQ(SaveIndicatorFiles(&loaded), 1);
  const std::string user = *ReadDeciphered(UserFile().c_str());
  EXPECT_NE(user.find(RecordBytes(unnamed)), std::string::npos) << "the record is written back as it stood";
  EXPECT_NE(user.find(RecordBytes(nulFirst)), std::string::npos);
}

// ---- Saving -------------------------------------------------------------------------------------

// Files under a folder whose bytes hold the text.
std::vector<fs::path> FilesHolding(const fs::path& folder, const std::string& text, bool recursive,
                                   fs::file_time_type since = fs::file_time_type::min()) {
  std::vector<fs::path> found;
  std::error_code error;
  auto check = [&](const fs::directory_entry& entry) {
    if (!entry.is_regular_file(error) || entry.last_write_time(error) < since) return;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.find(text) != std::string::npos) found.push_back(entry.path());
  };
  if (recursive) {
    for (const auto& entry : fs::recursive_directory_iterator(folder, error)) check(entry);
  } else {
    for (const auto& entry : fs::directory_iterator(folder, error)) check(entry);
  }
  return found;
}

TEST_F(IndexManagerTest, SaveSplitsByTheSystemFlagAndListsEveryGroupInBothFiles) {
  const auto started = fs::file_time_type::clock::now() - std::chrono::seconds(2);
  RecordSpec marked = kMine;
  marked.name = "MARKED";
  marked.formula = "MARKER_TEXT_XYZ:C;";
  ReadPlain(manager_, FileBytes({{"主图", {kMa, kMine}}, {"其它", {}}, {"趋势", {kZig, marked}}}), false);
  ASSERT_EQ(SaveIndicatorFiles(&manager_), 1);
  EXPECT_TRUE(BoxTexts().empty());

  const auto system = ReadDeciphered(kSystemIndexFile);
  const auto user = ReadDeciphered(UserFile().c_str());
  ASSERT_TRUE(system && user);
  CZvIndexManager fromSystem;
  CZvIndexManager fromUser;
  EXPECT_EQ(ReadPlain(fromSystem, *system, false), IndexFileRead::Complete);
  EXPECT_EQ(ReadPlain(fromUser, *user, false), IndexFileRead::Complete);
  EXPECT_EQ(Listing(fromSystem), "主图: MA | 其它: | 趋势: ZZ");
  EXPECT_EQ(Listing(fromUser), "主图: MINE | 其它: | 趋势: MARKED");
  EXPECT_EQ(fromSystem.FindIndex("ZZ")->flags & kIndexFuture, kIndexFuture);

  // Loaded back as at start-up: the same list, the same definitions.
  CZvIndexManager loaded;
  EXPECT_EQ(LoadIndicatorFiles(&loaded), 1);
  EXPECT_EQ(Listing(loaded), "主图: MA MINE | 其它: | 趋势: ZZ MARKED");
  const CZvIndex* mine = loaded.FindIndex("MINE");
  EXPECT_STREQ(mine->description, "自编");
  EXPECT_EQ(mine->params[0].value, 3);
  EXPECT_EQ(mine->params[0].minimum, 0);
  EXPECT_EQ(mine->params[0].maximum, 10);
  EXPECT_STREQ(loaded.FindIndex("MA")->GetUsageText(), "用法");

  // No plain definition text anywhere: not in the install tree, not in the temporary folder.
  EXPECT_TRUE(FilesHolding(install_.root(), "MARKER_TEXT_XYZ", true).empty());
  EXPECT_TRUE(FilesHolding(fs::temp_directory_path(), "MARKER_TEXT_XYZ", false, started).empty());
  EXPECT_FALSE(fs::exists(install_.bin() / "pit.dat"));
}

TEST_F(IndexManagerTest, AFailedSaveSaysSoAndKeepsTheDefinitions) {
  ReadPlain(manager_, FileBytes({{"主图", {kMa, kMine}}}), false);
  ASSERT_EQ(SaveIndicatorFiles(&manager_), 1);
  const auto before = ReadDeciphered(UserFile().c_str());
  const fs::path system = install_.cfg() / "ZvIndexS.dat";
  fs::permissions(system, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  manager_.FindIndex("MINE")->params[0].value = 9;
  EXPECT_EQ(SaveIndicatorFiles(&manager_), 0);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{msg::kSaveOpenFailed});
  EXPECT_EQ(boxes_->Shown()[0].caption, "错误");
  EXPECT_EQ(ReadDeciphered(UserFile().c_str()), before) << "the user file is not written after the system file failed";
  EXPECT_EQ(Listing(manager_), "主图: MA MINE");
  fs::permissions(system, fs::perms::owner_all);
}

TEST_F(IndexManagerTest, TheSaveWorkerWaitsForTheLockAndDestroyWaitsForTheWorker) {
  CreateIndexManager();
  CZvIndexManager* manager = IndexManager();
  ASSERT_NE(manager, nullptr);
  ReadPlain(*manager, FileBytes({{"主图", {kMa, kMine}}}), false);
  manager->Lock();
  ASSERT_EQ(manager->SaveInBackground(), 1);
  EXPECT_EQ(manager->RunningSaves(), 1) << "it cannot finish while the lock is held";
  EXPECT_FALSE(fs::exists(install_.user() / "zvindexu.dat"));
  manager->Unlock();
  DestroyIndexManager();
  EXPECT_EQ(IndexManager(), nullptr);
  CZvIndexManager loaded;
  EXPECT_EQ(LoadIndicatorFiles(&loaded), 1);
  EXPECT_EQ(Listing(loaded), "主图: MA MINE");
  DestroyIndexManager();   // nothing to destroy
}

TEST_F(IndexManagerTest, AWorkersFailureMessageReachesTheUserWhileDestroyWaits) {
  CreateIndexManager();
  ReadPlain(*IndexManager(), FileBytes({{"主图", {kMa}}}), false);
  testsupport::WriteBytes(install_.cfg() / "ZvIndexS.dat", "old");
  fs::permissions(install_.cfg() / "ZvIndexS.dat", fs::perms::owner_read);
  ASSERT_EQ(IndexManager()->SaveInBackground(), 1);
  DestroyIndexManager();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{msg::kSaveOpenFailed});
  fs::permissions(install_.cfg() / "ZvIndexS.dat", fs::perms::owner_all);
}

}  // namespace indexmanagerfiletest
