// Forms inside a form (the views in a page's cells): as the focus moves between them, the control
// inside a form that had it is left (OnExit, innermost first) and the outer form always knows
// which inner form has it, also when that inner form has no control of its own and takes the
// focus itself.
#include "platform/forms/Form.h"
#include "platform/windows/DrivenClock.h"
#include "platform/windows/Message.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using zuvo::platform::ProcessPendingMessages;

class Field : public TCustomControl {
 public:
  Field(TWinControl* parent, int x, int y) : TCustomControl(GetParentForm(parent)) {
    SetParent(parent);
    SetBounds(x, y, 40, 20);
    SetTabStop(true);
  }
  const char* ClassName() const override { return "TNestedFocusField"; }
};

std::function<void(TObject*)> Logs(std::vector<std::string>& log, const std::string& text) {
  return [&log, text](TObject*) { log.push_back(text); };
}

struct Owned {
  TForm* form;
  ~Owned() { TComponent::Free(form); }
};

class NestedFormFocusTest : public testing::Test {
 protected:
  void TearDown() override { ProcessPendingMessages(); }
  zuvo::platform::ScopedDrivenClock clock_;
};

TEST_F(NestedFormFocusTest, AControlInACellIsLeftWhenTheFocusGoesToAnotherCell) {
  TForm* host = NewForm<TForm>(nullptr);
  Owned owned{host};
  host->SetClientWidth(400);
  host->SetClientHeight(300);
  auto* side = new Field(host, 300, 250);
  // Cell A holds a search field; cell B has no control and takes the keys itself.
  auto* cellA = new TForm(host);
  cellA->SetParent(host);
  cellA->SetBounds(0, 0, 200, 100);
  auto* search = new Field(cellA, 5, 5);
  auto* cellB = new TForm(host);
  cellB->SetParent(host);
  cellB->SetBounds(0, 120, 200, 100);
  std::vector<std::string> log;
  search->OnExit = Logs(log, "exit search");
  cellA->OnExit = Logs(log, "exit A");
  cellB->OnExit = Logs(log, "exit B");
  cellA->Show();
  cellB->Show();
  host->Show();

  struct Step {
    const char* name;
    TWinControl* focus;
    std::vector<std::string> log;
    TWinControl* hostActive;
  };
  const Step steps[] = {
      {"into A's search field", search, {}, cellA},
      {"to cell B itself", cellB, {"exit search", "exit A"}, cellB},
      {"back to the search field", search, {"exit B"}, cellA},
      {"to the host's own control", side, {"exit search", "exit A"}, side},
      {"to cell B", cellB, {}, cellB},
      {"to the host's control again", side, {"exit B"}, side},
      // B had the focus before and has no control: it takes it again all the same.
      {"to cell B again", cellB, {}, cellB},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    log.clear();
    step.focus->SetFocus();
    ProcessPendingMessages();
    EXPECT_EQ(GetFocus(), step.focus->Handle());
    EXPECT_EQ(log, step.log);
    EXPECT_EQ(host->ActiveControl(), step.hostActive) << "the host knows where the focus is";
  }
  EXPECT_EQ(cellA->ActiveControl(), search) << "A focuses its search field again when it comes back";
}

}  // namespace
