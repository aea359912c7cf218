// The K-line chart's indicator commands: which indicator 指标参数 and 修改公式 act on, the
// parameter dialog's values reaching the indicator, its overlays, the parameter file and the
// other charts, the formula edit under the indicator manager's lock (refusals, the password
// loop, the background save, the reattach message), the reference lines, and the indicator menu.
#include "chart/KLineFixture.h"

#include "chart/LineFiles.h"
#include "chart/Techfm.h"
#include "data/Messages.h"
#include "formula/IndexManager.h"
#include "formula/IndexModel.h"
#include "formula/Indexeditor.h"
#include "formula/Indexparam.h"
#include "formula/Indexrefline.h"
#include "formula/Inputtext.h"
#include "platform/forms/Form.h"
#include "platform/forms/Grid.h"
#include "platform/kernel/Kernel.h"
#include "platform/forms/Menu.h"
#include "platform/windows/MessageBox.h"
#include "shell/IndexManagerCatalog.h"
#include "shell/IndicatorCatalog.h"
#include "shell/ModalDialog.h"
#include "shell/ShellDialogs.h"
#include "shell/ShellHost.h"
#include "widgets/Xpbutton.h"
#include "widgets/Xpcheckbox.h"
#include "widgets/Xpedit.h"
#include "widgets/Xpstringgrid.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using klinetest::Define;
using klinetest::KLineFixture;
using zuvo::chart::COverlappedStock;
using zuvo::chart::TTechFormView;
using zuvo::platform::ScopedScriptedMessageBoxes;
using zuvo::platform::ScopedScriptedModalRunner;

namespace {

// The real chart, the indicators it calculates recorded by name (an overlay's as "@<index><name>").
class FormulaKLine final : public TTechFormView {
 public:
  using TTechFormView::TTechFormView;
  void CalculateOnChart(CZvIndex* index, bool withChain, bool incremental) override {
    if (index != nullptr) calcs.emplace_back(index->name);
    TTechFormView::CalculateOnChart(index, withChain, incremental);
  }
  void CalculateOverlay(COverlappedStock* record, bool withChain, bool incremental) override {
    if (record != nullptr && record->indicator != nullptr)
      calcs.push_back("@" + std::to_string(record->instrument.index) + record->indicator->name);
    TTechFormView::CalculateOverlay(record, withChain, incremental);
  }
  std::vector<std::string> calcs;
};

// The main window's stand-in: notes the two indicator messages and passes MsgReattachIndicator
// on to one chart, freeing a posted copy afterwards as the main window does.
class IndicatorNotingMainWindow : public TForm {
 public:
  IndicatorNotingMainWindow() : TForm(nullptr) {}
  void WndProc(TMessage& message) override {
    if (message.Msg == MsgIndicatorParamsChanged) {
      params.emplace_back(message.WParam, message.LParam);
      return;
    }
    if (message.Msg == MsgReattachIndicator) {
      const char* name = reinterpret_cast<const char*>(message.WParam);
      reattached.emplace_back(std::string(name, strnlen(name, 16)), message.LParam);
      if (relayTo != nullptr) SendMessageA(relayTo->Handle(), message.Msg, message.WParam, message.LParam);
      if (message.LParam == 1) delete[] name;
      return;
    }
    TForm::WndProc(message);
  }
  std::vector<std::pair<WPARAM, LPARAM>> params;
  std::vector<std::pair<std::string, LPARAM>> reattached;
  TWinControl* relayTo = nullptr;
};

using charttest::MainWindowHost;

// Whether another thread can take the indicator manager's lock now.
bool LockFreeForOthers() {
  bool entered = false;
  std::thread other([&] {
    entered = TryEnterCriticalSection(&IndexManager()->lock) != FALSE;
    if (entered) LeaveCriticalSection(&IndexManager()->lock);
  });
  other.join();
  return entered;
}

double ParamValue(const CZvIndex* index, int i) { return index->GetParam(i)->value; }

constexpr char kNotice[] = "提示";

class KLineFormula : public KLineFixture {
 protected:
  void SetUp() override {
    KLineFixture::SetUp();
    CZvIndex* secret = Define("SECRET", 0, "S:CLOSE;");
    secret->flags |= kIndexHasPassword;
    std::snprintf(secret->password, sizeof secret->password, "%s", "Open");
    CZvIndex* system = Define("SYS", 0, "Y:CLOSE;");
    system->flags |= kIndexSystem;
    ReplaceIndicators({Define("K", 2, "C,KSTICK;"), Define("BAR", 2, "C,BARSTICK;"),
                       Define("MA", 1, "MA_M1_:MA(CLOSE,M1);MA_M2_:MA(CLOSE,M2);", {{"M1", 5}, {"M2", 10}}),
                       Define("VOL", 0, "VOLUME:VOL,VOLSTICK;MAVOL1:MA(VOLUME,M1);", {{"M1", 5}}),
                       Define("MACD", 0, "DIF:EMA(CLOSE,12)-EMA(CLOSE,26);DEA:EMA(DIF,9);"), secret, system});

    WriteBars("day", "600000.day", klinetest::DailyBars(40, 2024, 3, 1, 1000));
    WriteBars("day", "600001.day", klinetest::DailyBars(40, 2024, 3, 1, 2000));
    WriteBars("day", "000001.day", klinetest::DailyBars(40, 2024, 3, 1, 3000));
    SetShellHost(&mainHost);
    mainHost.window = mainWindow.Handle();
    runner->OnFailure = [](const std::string& text) { ADD_FAILURE() << text; };
  }
  void TearDown() override {
    SetShellHost(&host);
    KLineFixture::TearDown();
  }

  FormulaKLine* Chart(std::initializer_list<const char*> panes) {
    FormulaKLine* chart = MakeKLineOf<FormulaKLine>(Sh(0), klinetest::PageRecord(panes));
    chart->calcs.clear();
    return chart;
  }

  // The notices shown, as text, caption, icon and top-most.
  struct Notice {
    std::string text;
    std::string caption;
    UINT icon;
    bool operator==(const Notice& o) const { return text == o.text && caption == o.caption && icon == o.icon; }
  };
  std::vector<Notice> Notices() {
    std::vector<Notice> notices;
    for (const auto& shown : boxes->Shown()) {
      EXPECT_TRUE(shown.topMost) << shown.text;
      notices.push_back({shown.text, shown.caption, shown.icon});
    }
    return notices;
  }

  ScopedScriptedModalRunner runner;
  ScopedScriptedMessageBoxes boxes;
  IndicatorNotingMainWindow mainWindow;
  MainWindowHost mainHost;
};

// ---- 指标参数 --------------------------------------------------------------------------------------

TEST_F(KLineFormula, ParameterCommandActsOnTheSelectedIndicatorAndTellsTheOtherCharts) {
  using Script = std::function<void(TIndexParamDlg&)>;
  const Script setFirstTo7 = [](TIndexParamDlg& dialog) {
    dialog.Edits[0]->SetText("7");
    dialog.Button1->Click();
  };
  struct Case {
    const char* what;
    std::initializer_list<const char*> panes;
    std::function<void(FormulaKLine*)> prepare;
    Script script;                     // null: no dialog opens
    std::vector<Notice> notices;
    std::vector<std::string> calcs;    // what was recalculated, in order
    LPARAM posted;                     // MsgIndicatorParamsChanged's lParam, -1 none
    std::function<void(FormulaKLine*)> verify;
  };
  const Notice noneSelected{"请先选中要修改参数的指标。  ", kNotice, MB_ICONINFORMATION};
  const Case cases[] = {
      {"nothing selected", {"MA", "VOL"}, [](FormulaKLine*) {}, nullptr, {noneSelected}, {}, -1, nullptr},
      {"pane 0's indicator under arbitrage",
       {"MA", "VOL"},
       [](FormulaKLine* chart) {
         chart->StartArbitrage(Sh(1), 3, 0, true);
         chart->panes[0]->selected = 1;
       },
       nullptr,
       {{"套利分析无需设置参数。  ", kNotice, MB_ICONINFORMATION}},
       {},
       -1,
       nullptr},
      {"an overlay selected edits the main indicator and every overlay",
       {"MA", "VOL"},
       [](FormulaKLine* chart) {
         chart->AddOverlay(Sh(1), true, true);
         chart->AddOverlay(Sh(2), true, true);
         chart->OverlayRecord(1)->indicator->selected = 1;
       },
       setFirstTo7,
       {},
       {"@1MA", "@2MA", "MA"},
       8,
       [](FormulaKLine* chart) {
         EXPECT_EQ(ParamValue(chart->panes[0], 0), 7);
         EXPECT_EQ(ParamValue(chart->panes[0], 1), 10);
         EXPECT_EQ(ParamValue(chart->OverlayRecord(0)->indicator, 0), 7);
         EXPECT_EQ(ParamValue(chart->OverlayRecord(1)->indicator, 0), 7);
         // Saved for the chart's period only.
         CZvIndex other;
         IndexManager()->CopyIndexByName("MA", &other);
         other.LoadParams(8);
         EXPECT_EQ(ParamValue(&other, 0), 7);
         other.LoadParams(9);
         EXPECT_EQ(ParamValue(&other, 0), 5);
       }},
      {"an indicator chained on pane 0",
       {"K", "VOL"},
       [](FormulaKLine* chart) {
         if (chart->panes[0]->next == nullptr) chart->AttachIndicator("MA", 1);
         ASSERT_NE(chart->panes[0]->next, nullptr);
         chart->panes[0]->next->selected = 1;
       },
       setFirstTo7,
       {},
       {"MA"},
       8,
       [](FormulaKLine* chart) { EXPECT_EQ(ParamValue(chart->panes[0]->next, 0), 7); }},
      {"unchanged values for every period still save and tell",
       {"MA", "VOL"},
       [](FormulaKLine* chart) {
         // Another period holds its own value first.
         CZvIndexParam param = *chart->panes[1]->GetParam(0);
         param.value = 9;
         chart->panes[1]->SetParam(0, param);
         chart->panes[1]->SaveParams(9);
         param.value = 5;
         chart->panes[1]->SetParam(0, param);
         chart->panes[1]->selected = 1;
       },
       [](TIndexParamDlg& dialog) {
         dialog.CheckBox1->SetChecked(true);
         dialog.Button1->Click();
       },
       {},
       {"VOL"},
       0,
       [](FormulaKLine*) {
         CZvIndex other;
         IndexManager()->CopyIndexByName("VOL", &other);
         other.LoadParams(9);
         EXPECT_EQ(ParamValue(&other, 0), 5) << "saved for every period";
       }},
      {"a value out of range is dropped",
       {"MA", "VOL"},
       [](FormulaKLine* chart) { chart->panes[1]->selected = 1; },
       [](TIndexParamDlg& dialog) {
         // As if the dialog had let it through.
         dialog.Edits[0]->SetText("600");
         dialog.SetModalResult(mrOk);
       },
       {},
       {},
       -1,
       [](FormulaKLine* chart) { EXPECT_EQ(ParamValue(chart->panes[1], 0), 5); }},
      {"cancelled",
       {"MA", "VOL"},
       [](FormulaKLine* chart) { chart->panes[1]->selected = 1; },
       [](TIndexParamDlg& dialog) {
         dialog.Edits[0]->SetText("8");
         dialog.Button2->Click();
       },
       {},
       {},
       -1,
       [](FormulaKLine* chart) { EXPECT_EQ(ParamValue(chart->panes[1], 0), 5); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(install.user() / "iparam.dat");
    FormulaKLine* chart = Chart(c.panes);
    c.prepare(chart);
    chart->calcs.clear();
    const std::size_t boxesBefore = boxes->Count();
    mainWindow.params.clear();
    bool modalWhileOpen = false;
    if (c.script) {
      runner->Add("TIndexParamDlg", [&](TForm& form) {
        modalWhileOpen = ModalDialogOpen();
        c.script(static_cast<TIndexParamDlg&>(form));
      });
    }
    const int paints = chart->paintCount;
    chart->N3Click(nullptr);
    zuvo::platform::ProcessPendingMessages();

    std::vector<Notice> notices = Notices();
    notices.erase(notices.begin(), notices.begin() + static_cast<std::ptrdiff_t>(boxesBefore));
    EXPECT_EQ(notices, c.notices);
    EXPECT_EQ(modalWhileOpen, c.script != nullptr);
    EXPECT_FALSE(ModalDialogOpen());
    EXPECT_EQ(chart->calcs, c.calcs);
    if (c.posted < 0) {
      EXPECT_TRUE(mainWindow.params.empty());
      EXPECT_EQ(chart->paintCount, paints);
    } else {
      ASSERT_EQ(mainWindow.params.size(), 1u);
      EXPECT_EQ(mainWindow.params[0].first, reinterpret_cast<WPARAM>(chart));
      EXPECT_EQ(mainWindow.params[0].second, c.posted);
      EXPECT_GT(chart->paintCount, paints);
    }
    if (c.verify) c.verify(chart);
    Free(chart);
  }
}

// ---- 修改公式 --------------------------------------------------------------------------------------

TEST_F(KLineFormula, FormulaCommandEditsTheDefinitionUnderTheManagersLock) {
  using Script = std::function<void(TForm&)>;
  // The password box typing `text`, or cancelled for null.
  auto password = [](const char* text) -> Script {
    return [text](TForm& form) {
      auto& input = static_cast<TInputTextDlg&>(form);
      EXPECT_FALSE(LockFreeForOthers()) << "held while the password is asked";
      EXPECT_TRUE(ModalDialogOpen());
      if (text == nullptr) {
        input.Button2->Click();
        return;
      }
      input.Edit1->SetText(text);
      input.Button1->Click();
    };
  };
  auto edit = [](std::function<void(CZvIndex&)> change) -> Script {
    return [change](TForm& form) {
      auto& editor = static_cast<TIndexEditorDlg&>(form);
      EXPECT_FALSE(LockFreeForOthers()) << "held while the editor is open";
      change(editor.Indicator());
      editor.SetModalResult(mrOk);
    };
  };
  struct Case {
    const char* what;
    std::initializer_list<const char*> panes;
    int selectPane;                    // -1 none; pane 0 under arbitrage with -2
    std::vector<int> answers;          // message box answers
    std::vector<std::pair<const char*, Script>> dialogs;
    std::vector<Notice> notices;
    bool saved;
    std::vector<std::pair<std::string, LPARAM>> reattached;
    std::function<void(FormulaKLine*)> verify;
  };
  const Case cases[] = {
      {"nothing selected", {"K", "MACD"}, -1, {}, {},
       {{"请先选中要修改的指标。  ", kNotice, MB_ICONINFORMATION}}, false, {}, nullptr},
      {"arbitrage", {"K", "MACD"}, -2, {}, {},
       {{"套利分析的公式不可修改。  ", kNotice, MB_ICONINFORMATION}}, false, {}, nullptr},
      {"a built-in main-chart indicator", {"BAR", "MACD"}, 0, {}, {},
       {{"指标 BAR 不可修改。  ", kNotice, MB_ICONWARNING}}, false, {}, nullptr},
      {"a wrong password asks again; a description-only edit saves and tells nobody",
       {"K", "SECRET"},
       1,
       {},
       {{"TInputTextDlg", password("wrong")},
        {"TInputTextDlg", password("oPEN")},
        {"TIndexEditorDlg", edit([](CZvIndex& index) {
           std::snprintf(index.description, sizeof index.description, "%s", "新说明");
         })}},
       {},
       true,
       {},
       [](FormulaKLine*) { EXPECT_STREQ(IndexManager()->FindIndex("SECRET")->description, "新说明"); }},
      {"the password cancelled: no editor",
       {"K", "SECRET"},
       1,
       {},
       {{"TInputTextDlg", password(nullptr)}},
       {},
       false,
       {},
       nullptr},
      {"a system definition not confirmed",
       {"K", "SYS"},
       1,
       {IDNO},
       {},
       {{"确定要修改系统指标吗？指标修改后不可恢复，并且修改的内容有可能在软件更新时被覆盖。  ", "确认",
         MB_ICONQUESTION}},
       false,
       {},
       nullptr},
      {"a new formula is saved and every chart attaches it again",
       {"K", "MACD"},
       1,
       {},
       {{"TIndexEditorDlg", edit([](CZvIndex& index) { index.SetFormulaText("DX:EMA(CLOSE,5);"); })}},
       {},
       true,
       {{"MACD", 1}},
       [](FormulaKLine* chart) {
         ASSERT_NE(chart->panes[1]->GetVariable(0), nullptr);
         EXPECT_STREQ(chart->panes[1]->GetVariable(0)->name, "DX");
         EXPECT_EQ(chart->calcs, std::vector<std::string>{"MACD"});
       }},
  };
  const std::filesystem::path systemFile = install.cfg() / "ZvIndexS.dat";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(systemFile);
    FormulaKLine* chart = Chart(c.panes);
    if (c.selectPane == -2) {
      chart->StartArbitrage(Sh(1), 3, 0, true);
      chart->panes[0]->selected = 1;
    } else if (c.selectPane >= 0) {
      chart->panes[c.selectPane]->selected = 1;
    }
    chart->calcs.clear();
    for (int answer : c.answers) boxes->Answer(answer);
    for (const auto& [key, script] : c.dialogs) runner->Add(key, script);
    const std::size_t boxesBefore = boxes->Count();
    const std::size_t ranBefore = runner->Ran().size();
    mainWindow.reattached.clear();
    mainWindow.relayTo = chart;

    chart->F1Click(nullptr);
    EXPECT_FALSE(ModalDialogOpen());
    // A save started takes the lock itself once the command has left it.
    IndexManager()->WaitForSaves();
    EXPECT_TRUE(LockFreeForOthers()) << "the lock is left on every path";
    zuvo::platform::ProcessPendingMessages();

    std::vector<Notice> notices = Notices();
    notices.erase(notices.begin(), notices.begin() + static_cast<std::ptrdiff_t>(boxesBefore));
    EXPECT_EQ(notices, c.notices);
    EXPECT_EQ(runner->Ran().size() - ranBefore, c.dialogs.size()) << "dialogs opened";
    EXPECT_EQ(std::filesystem::exists(systemFile), c.saved);
    EXPECT_EQ(mainWindow.reattached, c.reattached);
    if (c.verify) c.verify(chart);
    mainWindow.relayTo = nullptr;
    Free(chart);
  }
}

TEST_F(KLineFormula, PasswordBoxAsksForTheFormulaPassword) {
  FormulaKLine* chart = Chart({"K", "SECRET"});
  chart->panes[1]->selected = 1;
  std::string caption, prompt;
  char shownAs = 0;
  bool box = true;
  int limit = 0;
  runner->Add("TInputTextDlg", [&](TForm& form) {
    auto& input = static_cast<TInputTextDlg&>(form);
    caption = input.Caption();
    prompt = input.Label1->Caption();
    shownAs = input.Edit1->PasswordChar();
    box = input.CheckBox1->Visible();
    limit = input.Edit1->MaxLength();
    input.Button2->Click();
  });
  chart->F1Click(nullptr);
  EXPECT_EQ(caption, "输入密码");
  EXPECT_EQ(prompt, "请输入指标公式的密码:");
  EXPECT_EQ(shownAs, '*');
  EXPECT_FALSE(box);
  EXPECT_EQ(limit, 31);
  EXPECT_TRUE(LockFreeForOthers());
  Free(chart);
}

// The chart's 指标管理 takes the section the formula command takes (the save worker's).
TEST_F(KLineFormula, IndicatorManagerCommandTakesTheSameLock) {
  class Dialogs final : public IShellDialogs {
   public:
    std::optional<std::uint16_t> ChooseBlock(TWinControl*, const BlockChooserRequest&) override { return std::nullopt; }
    void ShowQuoteOptions(TWinControl*, const QuoteOptionsFill&) override {}
    void ManageIndicators(TWinControl*) override { heldForOthers.push_back(!LockFreeForOthers()); }
    std::vector<bool> heldForOthers;
  } dialogs;
  IIndicatorCatalog* previousCatalog = SetIndicatorCatalog(&IndexManagerCatalog());
  IShellDialogs* previousDialogs = SetShellDialogs(&dialogs);
  FormulaKLine* chart = Chart({"K", "VOL"});
  chart->N30Click(nullptr);
  EXPECT_EQ(dialogs.heldForOthers, std::vector<bool>{true});
  EXPECT_TRUE(LockFreeForOthers());
  SetShellDialogs(previousDialogs);
  SetIndicatorCatalog(previousCatalog);
  Free(chart);
}

// ---- 参考线 ----------------------------------------------------------------------------------------

TEST_F(KLineFormula, ReferenceLinesOfTheMainIndicatorAreSavedOnOk) {
  const std::filesystem::path file = install.user() / "RefLine.dat";
  struct Case {
    const char* what;
    bool withHead;
    bool ok;
  };
  const Case cases[] = {{"OK", true, true}, {"cancelled", true, false}, {"pane 0 without an indicator", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(file);
    FormulaKLine* chart = Chart({"MA", "VOL"});
    if (!c.withHead) {
      delete chart->panes[0];
      chart->panes[0] = nullptr;
    } else {
      runner->Add("TIndexRefLineDlg", [&](TForm& form) {
        auto& dialog = static_cast<TIndexRefLineDlg&>(form);
        EXPECT_EQ(dialog.Indicator, chart->panes[0]);
        EXPECT_TRUE(ModalDialogOpen());
        dialog.StringGrid1->SetCells(1, 1, "30");
        (c.ok ? dialog.Button1 : dialog.Button2)->Click();
      });
    }
    const int paints = chart->paintCount;
    const int presents = chart->presentCount;
    const std::size_t ran = runner->Ran().size();
    chart->R3Click(nullptr);
    EXPECT_EQ(runner->Ran().size() - ran, c.withHead ? 1u : 0u);
    EXPECT_EQ(std::filesystem::exists(file), c.ok);
    EXPECT_EQ(chart->paintCount > paints, c.ok);
    EXPECT_EQ(chart->presentCount > presents, c.ok);
    if (c.ok) {
      ASSERT_EQ(chart->panes[0]->refLineCount, 1u);
      // What was saved comes back for the instrument.
      chart->panes[0]->refLineCount = 0;
      chart->FillLineHost();
      EXPECT_EQ(LoadRefLines(chart->lineHost), 1);
      EXPECT_EQ(chart->panes[0]->GetRefLine(0)->value, 30);
    }
    Free(chart);
  }
}

// ---- The indicator menu ----------------------------------------------------------------------------

TEST_F(KLineFormula, IndicatorMenuOffersDeleteParametersAndFormula) {
  FormulaKLine* chart = Chart({"K", "VOL"});
  ASSERT_NE(chart->PopupMenu2, nullptr);
  std::vector<std::pair<std::string, std::string>> items;
  for (int i = 0; i < chart->PopupMenu2->Items()->Count(); ++i) {
    TMenuItem* item = chart->PopupMenu2->Items()->Items(i);
    items.emplace_back(item->Name(), item->Caption());
  }
  EXPECT_EQ(items, (std::vector<std::pair<std::string, std::string>>{
                       {"D2", "删除指标(&D)"}, {"P2", "指标参数(&P)"}, {"F1", "修改公式(&F)"}}));

  // With an indicator selected the context menu is this one, and its items run the commands.
  chart->panes[1]->selected = 1;
  {
    zuvo::platform::ScopedScriptedMenus menus;
    menus->Choose("P2");
    bool opened = false;
    runner->Add("TIndexParamDlg", [&](TForm& form) {
      opened = static_cast<TIndexParamDlg&>(form).Indicator == chart->panes[1];
      static_cast<TIndexParamDlg&>(form).Button2->Click();
    });
    chart->ShowContextMenu(10, 10);
    EXPECT_TRUE(opened);
  }
  chart->panes[1]->selected = 0;
  chart->panes[0]->selected = 1;
  {
    zuvo::platform::ScopedScriptedMenus menus;
    menus->Choose("F1");
    const std::size_t before = boxes->Count();
    chart->ShowContextMenu(10, 10);
    ASSERT_EQ(boxes->Count(), before + 1);
    EXPECT_EQ(boxes->Shown().back().text, "指标 K 不可修改。  ");
  }
  Free(chart);
}

}  // namespace
