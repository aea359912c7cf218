// 指标参数 on the real K-line chart in the running main window against the local quote server, the
// shipped indicators loaded: keys typed into the dialog's first field that the moving averages
// could not use as typed - a fraction of a count of bars, an exponent - are refused with a message
// naming the parameter, and the whole number typed after them is what the chart then uses.
#include "chart/KLineServerFixture.h"

#include "chart/Techfm.h"
#include "formula/IndexModel.h"
#include "formula/Indexparam.h"
#include "platform/forms/Form.h"
#include "platform/windows/Input.h"
#include "platform/windows/MessageBox.h"
#include "shell/MainFrame.h"
#include "support/TypedNumbers.h"
#include "widgets/Xpbutton.h"
#include "widgets/Xpedit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using zuvo::chart::TTechFormView;

class IndicatorParamsEndToEnd : public klinetest::KLineServerTest {
 protected:
  IndicatorParamsEndToEnd() : KLineServerTest(ZUVO_SYSTEM_INDICATOR_FILE) {}
};

TEST_F(IndicatorParamsEndToEnd, TheDialogRefusesWhatTheChartCouldNotUseAsTyped) {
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
  averages->selected = 1;
  const CZvIndexParam first = *averages->GetParam(0);
  ASSERT_EQ(first.defaultValue, std::floor(first.defaultValue)) << "a count of bars";
  const double wanted = first.value == first.minimum ? first.minimum + 1 : first.minimum;

  zuvo::platform::ScopedScriptedModalRunner runner;
  runner->OnFailure = [](const std::string& text) { ADD_FAILURE() << text; };
  zuvo::platform::ScopedScriptedMessageBoxes boxes;
  std::vector<std::string> refusals;
  runner->Add("TIndexParamDlg", [&](TForm& form) {
    auto& dialog = static_cast<TIndexParamDlg&>(form);
    TXPEdit* edit = dialog.Edits[0];
    auto typeAndOk = [&](const std::string& text) {
      edit->SetFocus();
      zuvo::platform::ProcessPendingMessages();
      testsupport::SelectAllAndType(edit->Handle(), text);
      EXPECT_EQ(edit->Text(), text);
      const std::size_t before = boxes->Count();
      dialog.Button1->Click();
      zuvo::platform::ProcessPendingMessages();
      if (boxes->Count() > before) {
        refusals.push_back(boxes->Shown().back().text);
        EXPECT_EQ(dialog.ModalResult(), mrNone) << "the dialog stays open";
      }
    };
    typeAndOk(std::to_string(static_cast<int>(wanted)) + ".5");
    // A fraction finer than a double: its double is the whole number wanted, its digits are not.
    typeAndOk(std::to_string(static_cast<int>(wanted) - 1) + ".99999999999999999");
    typeAndOk("1e1");
    typeAndOk(std::to_string(static_cast<int>(wanted)));
  });
  frame_->MenuItem127Click(nullptr);
  main_.Pump();

  // The parameter named as the dialog labels it.
  const std::string named = "参数 " + std::string(first.name);
  EXPECT_EQ(refusals, (std::vector<std::string>{named + " 必须是整数。  ", named + " 必须是整数。  ",
                                                named + " 不是有效的数值。  "}));
  ASSERT_EQ(chart->panes[0]->next, averages);
  EXPECT_EQ(averages->GetParam(0)->value, wanted) << "the whole number typed";
  EXPECT_EQ(averages->calculatedBarCount, chart->barCount);
}

}  // namespace
