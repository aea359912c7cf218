// The second-instrument picker offscreen: its groups and instruments over hand-made markets and
// block files, its three layouts, its runs through the scripted modal runner (the shell's open-
// picker pointer and the modal-dialog count on every way out), and, on a real main window, the
// keyboard wizard confirming it and a market reload refilling it.
#include "chart/Selstock.h"

#include "shell/CommandsTestFixture.h"
#include "shell/ShellSettingsFixture.h"

#include "data/BlockGroup.h"
#include "data/MarketData.h"
#include "data/Messages.h"
#include "platform/forms/Form.h"
#include "platform/windows/Input.h"
#include "platform/windows/Message.h"
#include "platform/forms/Panel.h"
#include "shell/ModalDialog.h"
#include "shell/SmartKB.h"
#include "widgets/Xpbutton.h"
#include "widgets/Xplistbox.h"
#include "widgets/Xpradiobutton.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace zuvo::platform;

std::vector<std::string> Rows(TXPListBox* box) {
  std::vector<std::string> rows;
  for (int i = 0; i < box->Items()->Count(); ++i) rows.push_back(box->Items()->Get(i));
  return rows;
}

// A click on a row the way the mouse gives it (press and release inside the row).
void ClickRow(TXPListBox* box, int row) {
  const TRect r = box->ItemRect(row);
  SimulateMouse(box->Handle(), WM_LBUTTONDOWN, r.left + 5, r.top + 5, MK_LBUTTON);
  SimulateMouse(box->Handle(), WM_LBUTTONUP, r.left + 5, r.top + 5, 0);
  ProcessPendingMessages();
}

void ClickControl(TWinControl* control) {
  SimulateMouse(control->Handle(), WM_LBUTTONDOWN, 5, control->Height() / 2, MK_LBUTTON);
  SimulateMouse(control->Handle(), WM_LBUTTONUP, 5, control->Height() / 2, 0);
  ProcessPendingMessages();
}

void DoubleClickRow(TXPListBox* box, int row) {
  ClickRow(box, row);
  const TRect r = box->ItemRect(row);
  SimulateMouse(box->Handle(), WM_LBUTTONDBLCLK, r.left + 5, r.top + 5, MK_LBUTTON);
  SimulateMouse(box->Handle(), WM_LBUTTONUP, r.left + 5, r.top + 5, 0);
  ProcessPendingMessages();
}

// Markets 0 "SH" (上海: 浦发银行, 白云机场, 上海机场) and 1 "SZ" (深圳: 平安银行, 万科A); preset blocks
// 自选 (万科A, 白云机场) and the empty 空块; the user block 我的 (上海机场). Groups in list order:
// 上海, 深圳, 自选, 空块, 我的.
class PickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runner->OnFailure = [](const std::string& text) { ADD_FAILURE() << text; };
    AddMarket("SH", "上海", {{"600000", "浦发银行"}, {"600004", "白云机场"}, {"600009", "上海机场"}});
    AddMarket("SZ", "深圳", {{"000001", "平安银行"}, {"000002", "万科A"}});
    settings.AddBlock("自选", {"SZ 000002", "SH 600004"});
    settings.AddBlock("空块", {});
    testsupport::WriteBytes(settings.install().user() / "blocks.ini",
                            "[FileInfo]\r\nVersion=1\r\n\r\n[我的]\r\nI1=SH 600009\r\n");
    settings.BuildBlocks();
  }

  void AddMarket(const char* code, const char* name, const std::vector<std::pair<const char*, const char*>>& rows) {
    std::vector<std::string> codes;
    for (const auto& row : rows) codes.push_back(row.first);
    const int market = settings.AddMarket(code, name, codes);
    for (std::size_t i = 0; i < rows.size(); ++i)
      std::strncpy(MarketTables[market]->names[i].name, rows[i].second, sizeof MarketTables[market]->names[i].name - 1);
  }

  // Runs `run`'s picker with the script as its user; checks the shell's pointer named it.
  TModalResult Run(InstrumentPickerRun& run, std::function<void(TSelStockDlg&)> script) {
    runner->Add("SelStockDlg", [script](TForm& form) {
      auto& picker = static_cast<TSelStockDlg&>(form);
      EXPECT_EQ(SelStockDlg, &picker);
      EXPECT_EQ(ModalDialogDepth(), 0);
      script(picker);
    });
    return run.Run();
  }

  shelltest::ShellSettings settings;
  ScopedScriptedModalRunner runner;
};

const STKPTR kPufa(0, 0, 0);
const STKPTR kBaiyun(0, 0, 1);
const STKPTR kShanghaiAirport(0, 0, 2);
const STKPTR kPingan(1, 0, 0);
const STKPTR kVanke(1, 0, 1);

TEST_F(PickerTest, ListsMarketsThenPresetThenUserBlocksAndChoosesTheFirstMember) {
  InstrumentPickerRun run(nullptr, 0, 0);
  TSelStockDlg& picker = *run.Picker();
  EXPECT_EQ(picker.Caption(), "选择商品");
  EXPECT_EQ(Rows(picker.ListBox2), (std::vector<std::string>{"上海", "深圳", "自选", "空块", "我的"}));
  EXPECT_EQ(picker.ListBox2->ItemIndex(), 0);
  EXPECT_EQ(Rows(picker.ListBox1), (std::vector<std::string>{"浦发银行", "白云机场", "上海机场"}));
  EXPECT_EQ(picker.ListBox1->ItemIndex(), 0);
  EXPECT_EQ(picker.chosen, kPufa);

  // The user's clicks: a block lists its members in member order, a row becomes the choice.
  ClickRow(picker.ListBox2, 2);
  EXPECT_EQ(Rows(picker.ListBox1), (std::vector<std::string>{"万科A", "白云机场"}));
  EXPECT_EQ(picker.chosen, kVanke);
  ClickRow(picker.ListBox1, 1);
  EXPECT_EQ(picker.chosen, kBaiyun);
  ClickRow(picker.ListBox2, 4);
  EXPECT_EQ(Rows(picker.ListBox1), (std::vector<std::string>{"上海机场"}));
  EXPECT_EQ(picker.chosen, kShanghaiAirport);
}

TEST_F(PickerTest, PreselectedGroupOutOfRangeSelectsTheFirst) {
  struct Case {
    const char* name;
    bool presetAndUserBlocks;
    int group;
    int selected;
    STKPTR chosen;
  };
  const Case cases[] = {
      {"-1, as the main window refills", true, -1, 0, kPufa},
      {"a market", true, 1, 1, kPingan},
      {"a preset block", true, 2, 2, kVanke},
      {"the user block, the last group", true, 4, 4, kShanghaiAirport},
      {"one past the last group", true, 5, 0, kPufa},
      {"far beyond", true, 600, 0, kPufa},
      {"3 with two markets and no blocks", false, 3, 0, kPufa},
      {"1 with two markets and no blocks", false, 1, 1, kPingan},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearBlocks();
    if (c.presetAndUserBlocks) {
      RebuildBlocks();
    } else {
      BuildCategoryBlocks();
    }
    InstrumentPickerRun run(nullptr, 0, c.group);
    EXPECT_EQ(run.Picker()->GroupCount(), c.presetAndUserBlocks ? 5 : 2);
    EXPECT_EQ(run.Picker()->ListBox2->ItemIndex(), c.selected);
    EXPECT_EQ(run.Picker()->chosen, c.chosen);
  }
}

TEST_F(PickerTest, OkWithoutAChoiceIsACancel) {
  // The empty block preselected: nothing listed, nothing chosen. The choice is the none
  // reference, not all-zero bytes (which would name 浦发银行).
  InstrumentPickerRun run(nullptr, 0, 3);
  TSelStockDlg& picker = *run.Picker();
  EXPECT_TRUE(Rows(picker.ListBox1).empty());
  EXPECT_EQ(picker.chosen, STKPTR());
  EXPECT_NE(picker.chosen, STKPTR(0, 0, 0));
  EXPECT_EQ(Run(run, [](TSelStockDlg& p) { p.Button1->Click(); }), mrCancel);
  EXPECT_EQ(picker.ModalResult(), mrCancel);   // the dialog's own result, as its opener sees it
  EXPECT_EQ(SelStockDlg, nullptr);

  // Not even a group: no markets, no blocks.
  ClearBlocks();
  markettest::ScopedMarkets::Clear();
  STKPTR out = kVanke;
  runner->Add("SelStockDlg", [](TForm& form) {
    auto& p = static_cast<TSelStockDlg&>(form);
    EXPECT_EQ(p.GroupCount(), 0);
    EXPECT_TRUE(Rows(p.ListBox2).empty());
    EXPECT_TRUE(Rows(p.ListBox1).empty());
    p.Button1->Click();
  });
  EXPECT_EQ(RunInstrumentPicker(nullptr, 0, 0, out), mrCancel);
  EXPECT_EQ(out, kVanke);
}

TEST_F(PickerTest, EmptyGroupKeepsTheChoiceAsItWas) {
  InstrumentPickerRun run(nullptr, 0, 1);
  const TModalResult result = Run(run, [](TSelStockDlg& p) {
    ClickRow(p.ListBox1, 1);
    EXPECT_EQ(p.chosen, kVanke);
    ClickRow(p.ListBox2, 3);
    EXPECT_TRUE(Rows(p.ListBox1).empty());
    EXPECT_EQ(p.chosen, kVanke);
    p.Button1->Click();
  });
  EXPECT_EQ(result, mrOk);
  EXPECT_EQ(run.Picker()->chosen, kVanke);
}

TEST_F(PickerTest, MembersThatNameNoLoadedInstrumentAreNotListed) {
  // A block file older than the name tables: a member past market 0's instruments and one of a
  // market not loaded, between two that resolve.
  BlockRecord* block = FindBlockByName("自选");
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(block->memberCount, 2);
  block->members[2] = block->members[1];
  block->members[1] = BlockMember{0, 0, 77, 0, 0, 0};
  block->members[3] = BlockMember{9, 0, 0, 0, 0, 0};
  block->members[4] = BlockMember{1, 0, 0, 0, 0, 0};
  block->memberCount = 5;

  InstrumentPickerRun run(nullptr, 0, 2);
  TSelStockDlg& picker = *run.Picker();
  EXPECT_EQ(Rows(picker.ListBox1), (std::vector<std::string>{"万科A", "白云机场", "平安银行"}));
  // Each row still gives its own instrument.
  const STKPTR expected[] = {kVanke, kBaiyun, kPingan};
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    ClickRow(picker.ListBox1, row);
    EXPECT_EQ(picker.chosen, expected[row]);
  }
  EXPECT_EQ(picker.RowInstrument(3), STKPTR());
}

TEST_F(PickerTest, EachModeShowsItsRowsAndEndsFortyPixelsBelowTheButtons) {
  struct Case {
    const char* name;
    int mode;
    bool coordinates, dataItems, types;
    int panel2Top, panel1Top;
    int label1Top;
  };
  // List-only: under the group list (10 + 243 + 14). Mode 1: under the coordinate row (260 + 22
  // + 14). Mode 2: the data-item row moves up to 260, the type row 5 below it, the hint 16 under.
  const Case cases[] = {
      {"list only", 0, false, false, false, 282, 304, 267},
      {"unknown mode lists only", 7, false, false, false, 282, 304, 267},
      {"overlay", 1, true, false, false, 282, 304, 296},
      {"arbitrage", 2, false, true, true, 260, 287, 325},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstrumentPickerRun run(nullptr, c.mode, 0);
    TSelStockDlg& picker = *run.Picker();
    EXPECT_EQ(picker.Mode(), c.mode);
    EXPECT_EQ(picker.Panel3->Visible(), c.coordinates);
    EXPECT_EQ(picker.Panel2->Visible(), c.dataItems);
    EXPECT_EQ(picker.Panel1->Visible(), c.types);
    EXPECT_EQ(picker.Panel3->Top(), 260);
    EXPECT_EQ(picker.Panel2->Top(), c.panel2Top);
    EXPECT_EQ(picker.Panel1->Top(), c.panel1Top);
    EXPECT_EQ(picker.Label1->Top(), c.label1Top);
    EXPECT_EQ(picker.Button1->Top(), c.label1Top - 4);
    EXPECT_EQ(picker.Button2->Top(), c.label1Top - 4);
    EXPECT_EQ(picker.Height(), picker.Button1->Top() + picker.Button1->Height() + 40);
    // The buttons stay inside the client area the frame leaves.
    EXPECT_LE(picker.Button1->Top() + picker.Button1->Height(), picker.ClientHeight());
    EXPECT_EQ(picker.ClientWidth(), 462);
  }
}

TEST_F(PickerTest, ArbitrageRunLeavesTheRowChoicesForTheCaller) {
  InstrumentPickerRun run(nullptr, TSelStockDlg::kModeArbitrage, 1);
  TSelStockDlg& picker = *run.Picker();
  // The defaults the callers rely on.
  EXPECT_TRUE(picker.RadioButton2->Checked());
  EXPECT_TRUE(picker.RadioButton7->Checked());
  EXPECT_TRUE(picker.RadioButton3->Checked());
  const TModalResult result = Run(run, [](TSelStockDlg& p) {
    ClickControl(p.RadioButton9);
    ClickControl(p.XPRadioButton1);
    DoubleClickRow(p.ListBox1, 1);   // a double click confirms
  });
  ASSERT_EQ(result, mrOk);
  ASSERT_NE(run.Picker(), nullptr);
  EXPECT_EQ(SelStockDlg, nullptr);   // closed, though not yet freed
  EXPECT_EQ(run.Picker()->chosen, kVanke);
  // Each row is its own group.
  EXPECT_TRUE(picker.RadioButton9->Checked());
  EXPECT_FALSE(picker.RadioButton7->Checked());
  EXPECT_TRUE(picker.XPRadioButton1->Checked());
  EXPECT_FALSE(picker.RadioButton3->Checked());
  EXPECT_TRUE(picker.RadioButton2->Checked());
}

TEST_F(PickerTest, RunClearsTheOpenPickerOnEveryWayOut) {
  struct Case {
    const char* name;
    std::function<void(TSelStockDlg&)> script;
    TModalResult result;
  };
  const Case cases[] = {
      {"确定", [](TSelStockDlg& p) { p.Button1->Click(); }, mrOk},
      {"取消", [](TSelStockDlg& p) { p.Button2->Click(); }, mrCancel},
      {"the close box", [](TSelStockDlg& p) { SimulateCloseRequest(p.Handle()); }, mrCancel},
      {"Escape", [](TSelStockDlg& p) { SimulateKey(p.ListBox1->Handle(), VK_ESCAPE, true, 0); }, mrCancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The opener is itself a counted dialog: the count is lifted for the run and put back.
    ModalDialogScope opener;
    STKPTR out;
    runner->Add("SelStockDlg", [&c](TForm& form) {
      EXPECT_EQ(SelStockDlg, &form);
      EXPECT_EQ(ModalDialogDepth(), 0);
      c.script(static_cast<TSelStockDlg&>(form));
    });
    EXPECT_EQ(RunInstrumentPicker(nullptr, 0, 0, out), c.result);
    EXPECT_EQ(out, c.result == mrOk ? kPufa : STKPTR());
    EXPECT_EQ(SelStockDlg, nullptr);
    EXPECT_EQ(ModalDialogDepth(), 1);
  }

  // A fault in the run.
  {
    runner->Add("SelStockDlg", [](TForm&) { throw std::runtime_error("fault"); });
    STKPTR out;
    EXPECT_THROW(RunInstrumentPicker(nullptr, 0, 0, out), std::runtime_error);
    EXPECT_EQ(SelStockDlg, nullptr);
    EXPECT_EQ(ModalDialogDepth(), 0);
  }

  // The owner freed during the run takes the picker with it: a cancel, nothing freed twice.
  {
    TForm* owner = NewForm<TForm>(nullptr);
    InstrumentPickerRun run(owner, 0, 0);
    runner->Add("SelStockDlg", [&owner](TForm&) {
      TComponent::Free(owner);
      owner = nullptr;
    });
    EXPECT_EQ(run.Run(), mrCancel);
    EXPECT_EQ(run.Picker(), nullptr);
    EXPECT_EQ(SelStockDlg, nullptr);
  }
}

TEST_F(PickerTest, RefillWhileOpenListsTheRebuiltBlocks) {
  InstrumentPickerRun run(nullptr, 0, 2);
  const TModalResult result = Run(run, [this](TSelStockDlg& p) {
    EXPECT_EQ(p.chosen, kVanke);
    // The blocks are rebuilt with another preset block first; the picker is told with -1.
    ClearBlocks();
    settings.AddBlock("新块", {"SH 600009"});
    settings.BuildBlocks();
    SelStockDlg->FillGroupList(-1);
    EXPECT_EQ(Rows(p.ListBox2), (std::vector<std::string>{"上海", "深圳", "自选", "空块", "新块", "我的"}));
    EXPECT_EQ(p.ListBox2->ItemIndex(), 0);
    EXPECT_EQ(p.chosen, kPufa);
    ClickRow(p.ListBox2, 4);
    EXPECT_EQ(Rows(p.ListBox1), (std::vector<std::string>{"上海机场"}));
    p.Button1->Click();
  });
  EXPECT_EQ(result, mrOk);
  EXPECT_EQ(run.Picker()->chosen, kShanghaiAirport);
}

// ---- On the main window --------------------------------------------------------------------

// The command tests' main window (markets 0 "SH": 000001, 600000, 900901, 010101 and 1 "SZ":
// 399001, 000002; the preset block 自选) with a K-line chart of 600000.
class PickerOnMainWindowTest : public cmdtest::CommandFrameTest {
 protected:
  void SetUp() override {
    CommandFrameTest::SetUp();
    AddCell("kline", Attr(VIEW_KLINE, cmdtest::kSh600000()));
    Activate("kline");
  }
  // The wizard's run: what was typed is kept, then it answers with the instrument.
  void ScriptWizard(STKPTR instrument) {
    runner->Add("SmartKB", [this, instrument](TForm& form) {
      auto& wizard = static_cast<TSmartKB&>(form);
      ProcessPendingMessages();
      typed.push_back(wizard.Edit1->Text());
      wizard.Accepted = 1;
      wizard.ResultKind = kSmartKBResultAttr;
      wizard.HitKind = kSmartKBHitInstrument;
      wizard.ResultAttr.instrument = instrument;
      wizard.SetModalResult(mrOk);
    });
  }
  std::vector<std::string> typed;
};

TEST_F(PickerOnMainWindowTest, TypedCodeClosesTheOpenPickerWithTheWizardsInstrument) {
  ScriptWizard(cmdtest::kSz399001());
  runner->Add("SelStockDlg", [](TForm& form) {
    auto& picker = static_cast<TSelStockDlg&>(form);
    EXPECT_EQ(picker.chosen, cmdtest::kSh000001());
    SimulateKey(picker.ListBox1->Handle(), '3', true, 0, "3");
    SimulateKey(picker.ListBox1->Handle(), '3', false, 0);
  });
  STKPTR out;
  EXPECT_EQ(RunInstrumentPicker(frame, 0, 0, out), mrOk);
  EXPECT_EQ(typed, (std::vector<std::string>{"3"}));
  EXPECT_EQ(out, cmdtest::kSz399001());
  EXPECT_EQ(SelStockDlg, nullptr);
  // The instrument went to the picker only.
  EXPECT_EQ(Cell("kline")->attr.instrument, cmdtest::kSh600000());
}

TEST_F(PickerOnMainWindowTest, MarketReloadRefillsTheOpenPicker) {
  runner->Add("SelStockDlg", [this](TForm& form) {
    auto& picker = static_cast<TSelStockDlg&>(form);
    ClickRow(picker.ListBox2, 1);
    EXPECT_EQ(picker.chosen, cmdtest::kSz399001());
    // Market 1's name table was replaced: the blocks are rebuilt and the picker starts over.
    SendMessageA(frame->Handle(), MsgServerData, static_cast<WPARAM>(6) << 16, 1);
    EXPECT_EQ(picker.ListBox2->ItemIndex(), 0);
    EXPECT_EQ(picker.chosen, cmdtest::kSh000001());
    EXPECT_EQ(picker.GroupCount(), 3);   // SH, SZ and the preset block 自选
    picker.Button1->Click();
  });
  STKPTR out;
  EXPECT_EQ(RunInstrumentPicker(frame, TSelStockDlg::kModeOverlay, 0, out), mrOk);
  EXPECT_EQ(out, cmdtest::kSh000001());
}

}  // namespace
