// The indicator manager dialog's actions without a form: new and deleted groups, new, modified
// and deleted definitions, their protections and questions, and when a change reaches the charts.
#include "IndexManagerTestQuestions.h"
#include "IndexManagerTestUtil.h"

#include "formula/IndexManagerActions.h"
#include "platform/windows/MessageBox.h"
#include "support/TempInstall.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace indexmanageractionstest {

using namespace indexfiletest;
using namespace indexmanagertest;
namespace texts = index_manager_texts;

const std::vector<ParamSpec> kTwoParams = {{"N", 1, 100, 12, 12}, {"M", 1, 50, 26, 26}};

class IndexManagerActionsTest : public IndexManagerActionsFixture {
 protected:
  // Every definition reached by position, as the charts' lookups walk them.
  std::vector<std::string> ByPosition() const {
    std::vector<std::string> names;
    for (int n = 0; n < manager_.IndexCount(); ++n) {
      const CZvIndex* index = manager_.GetIndexAt(n);
      if (!index) break;
      names.emplace_back(index->name);
    }
    return names;
  }
  CZvIndexGroup* Group(const char* name) { return manager_.FindGroup(name); }
};

// ---- Groups -------------------------------------------------------------------------------------

TEST_F(IndexManagerActionsTest, NewGroupAsksAgainForANameInUseAndAppendsTheGroup) {
  Load({{"Trend", {Record("MA", "M:MA(C,5);")}}});
  questions_.typed = {Typed{"TREND"}, Typed{"新的分组名称比三十一个字节还要长很多很多"}};
  const IndexManagerChange change = actions_.NewGroup();

  ASSERT_EQ(questions_.asked.size(), 2u);
  const IndexTextQuestion& asked = questions_.asked[0];
  EXPECT_EQ(asked.caption, "新建指标分组");
  EXPECT_EQ(asked.prompt, "请输入指标分组名称:");
  EXPECT_EQ(asked.checkCaption, "");
  EXPECT_FALSE(asked.password);
  EXPECT_EQ(asked.maxLength, 31);
  EXPECT_EQ(questions_.shown, (std::vector<Shown>{{"同名的指标分组已经存在。  ", "错误", MB_OK | MB_ICONWARNING}}));
  EXPECT_TRUE(change.changed);
  EXPECT_TRUE(change.switchToGroups);
  ASSERT_NE(change.selectGroup, nullptr);
  EXPECT_EQ(change.selectGroup, manager_.groups->next) << "appended at the end";
  EXPECT_EQ(std::string(change.selectGroup->name), "新的分组名称比三十一个字节还要");
  EXPECT_LE(std::strlen(change.selectGroup->name), 31u);

  questions_.typed = {std::nullopt};
  const IndexManagerChange cancelled = actions_.NewGroup();
  EXPECT_FALSE(cancelled.changed);
  EXPECT_TRUE(cancelled.switchToGroups);
  EXPECT_EQ(Listing(manager_), "Trend: MA | 新的分组名称比三十一个字节还要:");
}

TEST_F(IndexManagerActionsTest, DeletingAGroupMovesItsIndicatorsToOtherCreatedWhenMissing) {
  Load({{"主图", {Record("MA", "M:MA(C,5);")}},
        {"趋势", {Record("A", "A:C;"), Record("B", "B:O;"), Record("C1", "X:H;")}},
        {"成交量", {Record("VOL", "V:VOL;")}}});
  questions_.answers = {IDYES};
  const IndexManagerChange change = actions_.DeleteGroup(Node("趋势"));
  EXPECT_EQ(questions_.shown,
            (std::vector<Shown>{{"确定要删除指标组“趋势”吗？\r\n\r\n删除后，其中的指标将被移至“其它”组中。", "确认",
                                 MB_YESNO | MB_ICONQUESTION}}));
  EXPECT_TRUE(change.changed);
  EXPECT_EQ(Listing(manager_), "主图: MA | 成交量: VOL | 其它: A B C1");
  EXPECT_EQ(Group("其它")->count, 3u);
  EXPECT_EQ(change.selectGroup, Group("其它"));
  EXPECT_EQ(ByPosition(), (std::vector<std::string>{"MA", "VOL", "A", "B", "C1"}));
  EXPECT_EQ(manager_.GetIndexAt(5), nullptr);

  // "其它" existing: the chain goes behind its own indicators.
  questions_.answers = {IDYES};
  actions_.DeleteGroup(Node("主图"));
  EXPECT_EQ(Listing(manager_), "成交量: VOL | 其它: A B C1 MA");
  EXPECT_EQ(Group("其它")->count, 4u);
  EXPECT_EQ(ByPosition(), (std::vector<std::string>{"VOL", "A", "B", "C1", "MA"}));

  // An empty group goes without creating anything.
  CZvIndexGroup* empty = new CZvIndexGroup("空");
  manager_.AddGroup(empty);
  questions_.answers = {IDYES};
  actions_.DeleteGroup(Node("空"));
  EXPECT_EQ(Listing(manager_), "成交量: VOL | 其它: A B C1 MA");
}

TEST_F(IndexManagerActionsTest, DeleteGroupRefusals) {
  Load({{"其它", {Record("A", "A:C;")}}, {"其它 ", {Record("B", "B:C;")}}, {"G", {Record("C1", "X:C;")}}});
  const std::string before = Listing(manager_);
  struct Case {
    const char* what;
    IndexManagerSelection selection;
    std::vector<int> answers;
    std::vector<Shown> shown;
  };
  IndexManagerSelection onList = Node("G");
  onList.tab = 1;
  const Shown select{"请先选中要删除的指标组。  ", "提示", MB_OK | MB_ICONINFORMATION};
  const std::vector<Case> cases = {
      {"no node", IndexManagerSelection{}, {}, {select}},
      {"outside the tree", onList, {}, {select}},
      {"其它", Node("其它"), {}, {{"分组“其它”不可删除。  ", "错误", MB_OK | MB_ICONERROR}}},
      {"answered No", Node("G", "C1"), {IDNO},
       {{"确定要删除指标组“G”吗？\r\n\r\n删除后，其中的指标将被移至“其它”组中。", "确认", MB_YESNO | MB_ICONQUESTION}}},
  };
  for (const Case& c : cases) {
    questions_.shown.clear();
    questions_.answers = {c.answers.begin(), c.answers.end()};
    EXPECT_FALSE(actions_.DeleteGroup(c.selection).changed) << c.what;
    EXPECT_EQ(questions_.shown, c.shown) << c.what;
    EXPECT_EQ(Listing(manager_), before) << c.what;
  }
  // A name that differs from "其它" in one byte is an ordinary group.
  questions_.answers = {IDYES};
  EXPECT_TRUE(actions_.DeleteGroup(Node("其它 ")).changed);
  EXPECT_EQ(Listing(manager_), "其它: A B | G: C1");
}

// ---- New, delete ----------------------------------------------------------------------------------

TEST_F(IndexManagerActionsTest, NewIndicatorGoesIntoTheSelectedGroupOrIntoOther) {
  Load({{"主图", {Record("MA", "M:MA(C,5);")}}});
  questions_.editor = [](const CZvIndex* source, CZvIndex* edited) {
    EXPECT_EQ(source, nullptr) << "the editor opens empty";
    std::strcpy(edited->name, "NEW");
    edited->SetFormulaText("X:C;");
    return true;
  };
  IndexManagerChange change = actions_.NewIndicator(Node("主图", "MA"));
  EXPECT_TRUE(change.changed);
  EXPECT_EQ(Listing(manager_), "主图: MA NEW");
  EXPECT_EQ(change.selectIndex, manager_.GetIndexAt(1));
  EXPECT_STREQ(change.selectIndex->GetFormulaText(), "X:C;");

  change = actions_.NewIndicator(List(1, {"MA"}));
  EXPECT_EQ(Listing(manager_), "主图: MA NEW | 其它: NEW");
  EXPECT_EQ(change.selectGroup, Group("其它"));

  questions_.editor = [](const CZvIndex*, CZvIndex*) { return false; };
  EXPECT_FALSE(actions_.NewIndicator(Node("主图")).changed);
  EXPECT_EQ(manager_.IndexCount(), 3);
}

TEST_F(IndexManagerActionsTest, DeletingTellsTheChartsFirstAndKeepsEveryDefinitionReachable) {
  Load({{"G1", {Record("K", "K:C;"), Record("A", "A:C;")}},
        {"G2", {Record("B", "B:C;"), Record("C1", "X:C;"), Record("D", "D:C;")}},
        {"G3", {Record("vol", "V:VOL;"), Record("E", "E:C;")}}});
  std::vector<bool> presentWhenSent;
  questions_.onSend = [&](const char* name) { presentWhenSent.push_back(manager_.FindIndex(name) != nullptr); };

  questions_.answers = {IDYES};
  IndexManagerChange change = actions_.DeleteIndicators(Node("G2", "C1"));
  EXPECT_EQ(questions_.Texts(), std::vector<std::string>{"确实要删除指标 C1 吗？  "});
  EXPECT_EQ(questions_.shown[0].type, MB_YESNO | MB_ICONQUESTION);
  EXPECT_TRUE(change.changed);
  EXPECT_EQ(change.removed.size(), 1u);
  EXPECT_EQ(questions_.sent, std::vector<std::string>{"C1"});
  EXPECT_EQ(Group("G2")->count, 2u);
  EXPECT_EQ(ByPosition(), (std::vector<std::string>{"K", "A", "B", "D", "vol", "E"}));

  // The lists: every selected item in list order; K and VOL refused, case ignored.
  questions_.shown.clear();
  questions_.answers = {IDYES};
  change = actions_.DeleteIndicators(List(2, {"E", "k", "B", "VOL"}));
  EXPECT_EQ(questions_.shown, (std::vector<Shown>{{"确实要删除选中的指标吗？  ", "确认", MB_YESNO | MB_ICONQUESTION},
                                                  {"指标 K 不可删除。  ", "提示", MB_OK | MB_ICONWARNING},
                                                  {"指标 vol 不可删除。  ", "提示", MB_OK | MB_ICONWARNING}}));
  EXPECT_EQ(questions_.sent, (std::vector<std::string>{"C1", "E", "B"}));
  EXPECT_EQ(presentWhenSent, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(Listing(manager_), "G1: K A | G2: D | G3: vol");
  EXPECT_EQ(Group("G3")->count, 1u);
  EXPECT_EQ(ByPosition(), (std::vector<std::string>{"K", "A", "D", "vol"}));

  // Nothing selected, or No.
  questions_.shown.clear();
  EXPECT_FALSE(actions_.DeleteIndicators(Node("G1")).changed);
  EXPECT_FALSE(actions_.DeleteIndicators(List(1, {})).changed);
  questions_.answers = {IDNO};
  EXPECT_FALSE(actions_.DeleteIndicators(List(1, {"A"})).changed);
  const Shown select{"请先选中要删除的指标。  ", "提示", MB_OK | MB_ICONINFORMATION};
  EXPECT_EQ(questions_.shown[0], select);
  EXPECT_EQ(questions_.shown[1], select);
  EXPECT_EQ(manager_.IndexCount(), 4);
}

// ---- Modify -------------------------------------------------------------------------------------

TEST_F(IndexManagerActionsTest, ModifyProtectionsSystemConfirmationAndPassword) {
  RecordSpec locked = Record("LOCKED", "L:C;", {}, 0);
  locked.password = "Secret";
  locked.flags = kIndexHasPassword;
  Load({{"G", {Record("k", "K:C;"), Record("twr", "T:C;"), Record("Bar", "B:C;"), Record("ox", "O:C;"),
               Record("VOL", "V:VOL;"), locked}}});
  questions_.editor = [](const CZvIndex* source, CZvIndex* edited) {
    edited->Assign(*source);
    return true;
  };
  for (const char* name : {"k", "twr", "Bar", "ox"}) {
    questions_.shown.clear();
    EXPECT_FALSE(actions_.ModifyIndicator(Node("G", name)).changed) << name;
    EXPECT_EQ(questions_.shown,
              (std::vector<Shown>{{"指标 " + std::string(name) + " 不可修改。  ", "提示", MB_OK | MB_ICONWARNING}}));
  }
  EXPECT_TRUE(questions_.editorOpened.empty());

  // A system definition: No leaves it, Yes opens the editor.
  const Shown confirm{"确定要修改系统指标吗？指标修改后不可恢复，并且修改的内容有可能在软件更新时被覆盖。  ", "确认",
                      MB_YESNO | MB_ICONQUESTION};
  questions_.shown.clear();
  questions_.answers = {IDNO};
  EXPECT_FALSE(actions_.ModifyIndicator(List(1, {"VOL"})).changed);
  EXPECT_TRUE(questions_.editorOpened.empty());
  questions_.answers = {IDYES};
  EXPECT_TRUE(actions_.ModifyIndicator(List(1, {"VOL"})).changed);
  EXPECT_EQ(questions_.shown, (std::vector<Shown>{confirm, confirm}));
  ASSERT_EQ(questions_.editorOpened.size(), 1u);
  EXPECT_EQ(questions_.editorOpened[0], manager_.FindIndex("VOL"));

  // The password is asked until typed right, case ignored; cancelling ends.
  questions_.typed = {Typed{"wrong"}, Typed{"SECRET"}};
  EXPECT_TRUE(actions_.ModifyIndicator(Node("G", "LOCKED")).changed);
  ASSERT_EQ(questions_.asked.size(), 2u);
  EXPECT_EQ(questions_.asked[0].caption, "输入密码");
  EXPECT_EQ(questions_.asked[0].prompt, "请输入指标公式的密码:");
  EXPECT_EQ(questions_.asked[0].checkCaption, "");
  EXPECT_TRUE(questions_.asked[0].password);
  EXPECT_EQ(questions_.asked[0].maxLength, 31);
  EXPECT_EQ(questions_.editorOpened.size(), 2u);
  questions_.typed = {Typed{"nope"}, std::nullopt};
  EXPECT_FALSE(actions_.ModifyIndicator(Node("G", "LOCKED")).changed);
  EXPECT_EQ(questions_.editorOpened.size(), 2u);
  // No selected definition: nothing at all.
  EXPECT_FALSE(actions_.ModifyIndicator(Node("G")).changed);
  EXPECT_TRUE(questions_.posted.empty()) << "an unchanged definition reaches no chart";
}

TEST_F(IndexManagerActionsTest, TheChangeTestDecidesWhetherTheChartsReattach) {
  struct Case {
    const char* what;
    std::uint32_t flags;
    std::function<void(CZvIndex&)> edit;
    bool matters;
  };
  const std::vector<Case> cases = {
      {"nothing", 0, [](CZvIndex&) {}, false},
      {"formula case only", 0, [](CZvIndex& i) { i.SetFormulaText("dif:ema(close,n)-ema(close,m);"); }, false},
      {"formula", 0, [](CZvIndex& i) { i.SetFormulaText("DIF:EMA(CLOSE,N)-EMA(CLOSE,M)+1;"); }, true},
      {"description and usage", 0,
       [](CZvIndex& i) {
         std::strcpy(i.description, "另一个");
         i.SetUsageText("另一个用法");
       },
       false},
      {"parameter count", 0, [](CZvIndex& i) { i.paramCount = 1; }, true},
      {"parameter value", 0, [](CZvIndex& i) { i.params[1].value = 27; }, true},
      {"parameter step", 0, [](CZvIndex& i) { i.params[0].step = 2; }, true},
      {"parameter name byte after its end", 0, [](CZvIndex& i) { i.params[0].name[20] = 'x'; }, true},
      {"placement", 0, [](CZvIndex& i) { i.flags = 2; }, true},
      {"own scale of a sub-pane indicator", 0, [](CZvIndex& i) { i.flags |= kIndexRelativeOverlay; }, false},
      {"own scale of a main-chart indicator", 2, [](CZvIndex& i) { i.flags |= kIndexRelativeOverlay; }, false},
      {"own scale of an overlay", 1, [](CZvIndex& i) { i.flags |= kIndexRelativeOverlay; }, true},
      {"own scale dropped from an overlay", 1 | kIndexRelativeOverlay,
       [](CZvIndex& i) { i.flags &= ~kIndexRelativeOverlay; }, true},
      {"password", 0,
       [](CZvIndex& i) {
         std::strcpy(i.password, "pw");
         i.flags |= kIndexHasPassword;
       },
       false},
  };
  for (const Case& c : cases) {
    CZvIndexManager manager;
    ASSERT_EQ(ReadPlain(manager, FileBytes({{"G", {Record("MACD", "DIF:EMA(CLOSE,N)-EMA(CLOSE,M);", kTwoParams,
                                                           c.flags, "描述", "用法")}}}),
                        false),
              IndexFileRead::Complete);
    ScriptedQuestions questions;
    CZvIndex* definition = manager.FindIndex("MACD");
    CZvIndex* next = definition->next;
    questions.editor = [&](const CZvIndex* source, CZvIndex* edited) {
      edited->Assign(*source);
      c.edit(*edited);
      return true;
    };
    IndexManagerActions actions(manager, questions);
    IndexManagerSelection selection;
    selection.group = manager.groups;
    selection.index = definition;
    const IndexManagerChange change = actions.ModifyIndicator(selection);
    EXPECT_TRUE(change.changed) << c.what;
    EXPECT_EQ(questions.posted, c.matters ? std::vector<std::string>{"MACD"} : std::vector<std::string>{})
        << c.what;
    EXPECT_EQ(manager.FindIndex("MACD"), definition) << c.what << ": the definition keeps its place";
    EXPECT_EQ(definition->next, next) << c.what;
  }
}

TEST_F(IndexManagerActionsTest, AModifiedDefinitionTakesTheEditorsCopy) {
  Load({{"G", {Record("A", "A:C;"), Record("MACD", "DIF:EMA(CLOSE,N);", kTwoParams, 0, "描述"), Record("Z", "Z:C;")}}});
  questions_.editor = [](const CZvIndex* source, CZvIndex* edited) {
    edited->Assign(*source);
    std::strcpy(edited->description, "新描述");
    edited->SetFormulaText("DIF:EMA(CLOSE,N)*2;");
    edited->SetUsageText("新用法");
    return true;
  };
  actions_.ModifyIndicator(Node("G", "MACD"));
  const CZvIndex* macd = manager_.FindIndex("MACD");
  EXPECT_STREQ(macd->description, "新描述");
  EXPECT_STREQ(macd->GetFormulaText(), "DIF:EMA(CLOSE,N)*2;");
  EXPECT_STREQ(macd->GetUsageText(), "新用法");
  EXPECT_EQ(macd->paramCount, 2u);
  EXPECT_EQ(Listing(manager_), "G: A MACD Z");
  EXPECT_EQ(questions_.posted, std::vector<std::string>{"MACD"});
}

}  // namespace indexmanageractionstest
