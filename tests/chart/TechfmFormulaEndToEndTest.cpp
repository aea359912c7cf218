// The K-line chart's indicator commands against the local quote server: the real main window
// with a page of the real chart on the shipped indicators. 指标参数 from the main window's menu
// changes the chart's moving averages and comes back to it through the main window's relay;
// 修改公式 on them saves the definition files and the chart, told through the main window, draws
// the new formula.
#include "chart/KLineServerFixture.h"

#include "chart/Techfm.h"
#include "formula/IndexManager.h"
#include "formula/IndexModel.h"
#include "formula/Indexeditor.h"
#include "formula/Indexparam.h"
#include "platform/forms/Form.h"
#include "platform/windows/MessageBox.h"
#include "shell/MainFrame.h"
#include "widgets/Xpbutton.h"
#include "widgets/Xpedit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using zuvo::chart::TTechFormView;

class KLineFormulaEndToEnd : public klinetest::KLineServerTest {
 protected:
  KLineFormulaEndToEnd() : KLineServerTest(ZUVO_SYSTEM_INDICATOR_FILE) {}
};

TEST_F(KLineFormulaEndToEnd, ParametersAndFormulaOfTheMovingAveragesReachTheChart) {
  StartFrame();
  if (HasFatalFailure()) return;
  const STKPTR instrument(0, 0, static_cast<unsigned short>(Index(0, "600100")));
  TTechFormView* chart = MakePage(instrument);
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(PumpUntilLoaded(chart)) << "the bars arrived";
  ASSERT_NE(chart->panes[0], nullptr);
  CZvIndex* averages = chart->panes[0]->next;
  ASSERT_NE(averages, nullptr) << "the moving averages over the bars";
  ASSERT_GT(averages->paramCount, 0u);
  const std::string name = averages->name;
  averages->selected = 1;

  zuvo::platform::ScopedScriptedModalRunner runner;
  runner->OnFailure = [](const std::string& text) { ADD_FAILURE() << text; };
  zuvo::platform::ScopedScriptedMessageBoxes boxes;

  // 指标参数 from the main window's menu: the first value changed within its range.
  const CZvIndexParam first = *averages->GetParam(0);
  const double wanted = first.value == first.minimum ? first.minimum + 1 : first.minimum;
  runner->Add("TIndexParamDlg", [&](TForm& form) {
    auto& dialog = static_cast<TIndexParamDlg&>(form);
    dialog.Edits[0]->SetText(std::to_string(static_cast<int>(wanted)));
    dialog.Button1->Click();
  });
  frame_->MenuItem127Click(nullptr);
  main_.Pump();
  ASSERT_EQ(chart->panes[0]->next, averages);
  EXPECT_EQ(averages->GetParam(0)->value, wanted) << "kept after the main window's relay reloaded it";
  EXPECT_EQ(averages->calculatedBarCount, chart->barCount);

  // 修改公式: the shipped definition is a system one (confirmed), its formula replaced.
  boxes->Answer(IDYES);
  runner->Add("TIndexEditorDlg", [&](TForm& form) {
    auto& editor = static_cast<TIndexEditorDlg&>(form);
    editor.Indicator().SetFormulaText("ZZ:MA(CLOSE,3);");
    editor.SetModalResult(mrOk);
  });
  const std::filesystem::path systemFile = install_.cfg() / "ZvIndexS.dat";
  const std::string before = testsupport::ReadBytes(systemFile);
  chart->F1Click(nullptr);
  IndexManager()->WaitForSaves();
  ASSERT_TRUE(Pump([&] {
    const CZvIndex* now = chart->panes[0]->next;
    return now != nullptr && now->GetVariable(0) != nullptr && std::string(now->GetVariable(0)->name) == "ZZ";
  })) << "the chart attached the edited formula";
  EXPECT_EQ(std::string(chart->panes[0]->next->name), name);
  EXPECT_EQ(chart->panes[0]->next->calculatedBarCount, chart->barCount);
  EXPECT_NE(testsupport::ReadBytes(systemFile), before) << "the definition files were saved";
}

}  // namespace
