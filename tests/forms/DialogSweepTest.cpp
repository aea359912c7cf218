// Every dialog of the program, built as its opener builds it (each state it can show): its
// controls lie inside their parents, no two shown siblings overlap, every caption fits its
// control in the control's font; and Esc from any of its focusable controls cancels a dialog
// that has a cancel button.
#include "chart/Drawline.h"
#include "chart/Lineproperty.h"
#include "chart/Textline.h"
#include "dialogs/Bgamount.h"
#include "widgets/Xplistbox.h"
#include "platform/forms/Panel.h"
#include "widgets/Xpcheckbox.h"
#include "widgets/Xpcombobox.h"
#include "widgets/Xpedit.h"
#include "dialogs/Changepsd.h"
#include "dialogs/Cycleorderdlg.h"
#include "dialogs/Datepicker.h"
#include "dialogs/Hotkey.h"
#include "dialogs/Quoteoption.h"
#include "dialogs/Right.h"
#include "dialogs/Sethotkey.h"
#include "formula/IndexModel.h"
#include "formula/Indexeditor.h"
#include "formula/Indexfunction.h"
#include "formula/Indexparam.h"
#include "formula/Indexrefline.h"
#include "formula/Inputtext.h"
#include "net/AddServer.h"
#include "platform/forms/Button.h"
#include "platform/forms/Form.h"
#include "platform/windows/Input.h"
#include "platform/windows/Message.h"
#include "platform/windows/MessageBox.h"
#include "shell/MessageWindows.h"
#include "shell/PageList.h"
#include "shell/ProgramDialogs.h"
#include "support/DialogLayout.h"
#include "support/TempInstall.h"
#include "trading/Alarmodi.h"
#include "trading/Dealoptionform.h"
#include "trading/Editconsign.h"
#include "trading/Smartdeal.h"
#include "views/AdjttForm.h"
#include "views/Editblock.h"
#include "views/Modifybk.h"
#include "views/Selnews.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dialogsweeptest {

using zuvo::platform::ProcessPendingMessages;

// One state of one dialog: how its opener makes it and shapes it.
struct Dialog {
  const char* name;
  std::function<TForm*()> make;
};

std::unique_ptr<CZvIndex> Indicator() {
  auto index = std::make_unique<CZvIndex>();
  std::strcpy(index->name, "MACD");
  CZvIndexParam p{};
  std::strcpy(p.name, "SHORT");
  p.minimum = 2;
  p.maximum = 200;
  p.defaultValue = 12;
  p.step = 1;
  p.value = 12;
  index->AddParam(p);
  index->AddRefLine(0, 0);
  return index;
}

class DialogSweepTest : public testing::Test {
 protected:
  void TearDown() override {
    ProcessPendingMessages();
    for (TLine* line : lines_) delete line;
  }

  TLine* Line(int kind) {
    TLine* line = CreateDrawLine(kind);
    lines_.push_back(line);
    return line;
  }

  std::vector<Dialog> Dialogs() {
    using namespace zuvo::trading;
    std::vector<Dialog> all = {
        {"选项", [] { return NewForm<TQuoteOptionDlg>(nullptr); }},
        {"选项, 报价窗口",
         [] {
           auto* d = NewForm<TQuoteOptionDlg>(nullptr);
           d->XPListBox1->SetItemIndex(1);
           d->XPListBox1Click(d->XPListBox1);
           return d;
         }},
        {"滚轮",
         [] {
           auto* d = NewForm<TQuoteOptionDlg>(nullptr);
           ShapeWheelOptionDlg(*d, STKPTR{}, 0);
           return d;
         }},
        {"属性, K 线",
         [] {
           // As the K-line's opener shapes it: its side-panel page, without the trend's group
           // and the chart-wide settings.
           auto* d = NewForm<TQuoteOptionDlg>(nullptr);
           d->ShowSinglePage(d->Panel1);
           d->GroupBox2->SetVisible(false);
           TControl* chartWide[] = {d->Label1, d->XPEdit1,     d->Label2,      d->XPEdit2,      d->Label3,
                                    d->XPComboBox1, d->Label4, d->XPComboBox3, d->XPCheckBox8, d->XPCheckBox9};
           for (TControl* c : chartWide) c->SetVisible(false);
           return d;
         }},
        {"属性, 走势图",
         [] {
           auto* d = NewForm<TQuoteOptionDlg>(nullptr);
           d->ShowSinglePage(d->Panel1);
           d->GroupBox1->SetVisible(false);
           return d;
         }},
        {"大单金额", [] { return NewForm<TBigAmount>(nullptr); }},
        {"修改密码", [] { return NewForm<TChangeDiag>(nullptr); }},
        {"周期顺序", [] { return NewForm<TCycleOrder>(nullptr); }},
        {"日期", [] { return NewForm<TDatePickerDlg>(nullptr); }},
        {"热键", [] { return NewForm<Thotkeydlg>(nullptr); }},
        {"设置热键", [] { return NewForm<TSetHotkeyDlg>(nullptr); }},
        {"权限", [] { return NewForm<Trighrbox>(nullptr); }},
        {"指标编辑器", [] { return NewForm<TIndexEditorDlg>(nullptr); }},
        {"插入函数", [] { return NewForm<TIndexFunctionDlg>(nullptr); }},
        {"输入", [] { return NewForm<TInputTextDlg>(nullptr); }},
        {"指标参数", [this] { return static_cast<TForm*>(new TIndexParamDlg(nullptr, Keep(Indicator()), 15)); }},
        {"参考线", [this] { return static_cast<TForm*>(new TIndexRefLineDlg(nullptr, Keep(Indicator()))); }},
        {"添加服务器", [] { return NewForm<TForm_AddSrv>(nullptr); }},
        {"页面保存", [] { return NewForm<TPageMngr>(nullptr, TPageMngr::Form::kSave); }},
        {"页面管理", [] { return NewForm<TPageMngr>(nullptr, TPageMngr::Form::kManage); }},
        {"关于", [] { return NewForm<TAboutBox>(nullptr); }},
        {"文字", [this] { return static_cast<TForm*>(new TTextLineDlg(nullptr, *Line(kKindText))); }},
        {"画线属性", [this] { return static_cast<TForm*>(new TLinePropertyDlg(*Line(kKindRectangle), nullptr)); }},
        {"预警修改", [] { return NewForm<TModifyAlert>(nullptr, nullptr); }},
        {"条件单选项", [] { return NewForm<TDealOption>(nullptr); }},
        {"条件单编辑", [] { return NewForm<TEditConsignDlg>(nullptr); }},
        {"条件单", [] { return static_cast<TForm*>(new TDealForm(nullptr)); }},
        {"栏目", [] { return static_cast<TForm*>(new TAdjTitle(nullptr)); }},
        {"板块编辑", [] { return static_cast<TForm*>(new TEdtBlk(nullptr, 3, 0, 0)); }},
        {"修改板块", [] { return NewForm<TModiBk>(nullptr); }},
        {"资讯类别", [] { return NewForm<zuvo::views::TSelNewsTypes>(nullptr); }},
    };
    return all;
  }

  CZvIndex* Keep(std::unique_ptr<CZvIndex> index) {
    indicators_.push_back(std::move(index));
    return indicators_.back().get();
  }

  testsupport::TempInstall install_;
  zuvo::platform::ScopedScriptedMessageBoxes boxes_;
  std::vector<TLine*> lines_;
  std::vector<std::unique_ptr<CZvIndex>> indicators_;
};

TEST_F(DialogSweepTest, EveryDialogShowsEveryControlWhole) {
  for (const Dialog& d : Dialogs()) {
    SCOPED_TRACE(d.name);
    TForm* form = d.make();
    ASSERT_NE(form, nullptr);
    for (const std::string& fault : testsupport::DialogLayoutFaults(*form)) {
      ADD_FAILURE() << form->ClassName() << " " << form->Caption() << ": " << fault;
    }
    TComponent::Free(form);
    ProcessPendingMessages();
  }
}

// The dialog's cancel button, when it has a shown one.
TButton* CancelButton(TWinControl& parent) {
  for (int i = 0; i < parent.ControlCount(); ++i) {
    TControl* child = parent.Controls(i);
    if (!child->Visible()) continue;
    if (auto* button = dynamic_cast<TButton*>(child); button != nullptr && button->Cancel()) return button;
    if (auto* windowed = dynamic_cast<TWinControl*>(child)) {
      if (TButton* inner = CancelButton(*windowed)) return inner;
    }
  }
  return nullptr;
}

TEST_F(DialogSweepTest, EscFromEveryControlClicksTheCancelButton) {
  for (const Dialog& d : Dialogs()) {
    SCOPED_TRACE(d.name);
    TForm* probe = d.make();
    const bool cancellable = CancelButton(*probe) != nullptr;
    std::vector<std::string> names;
    if (cancellable) {
      probe->Show();
      std::vector<TWinControl*> order;
      probe->GetTabOrderList(order);
      for (TWinControl* c : order) {
        if (c->Owner() == probe && c->CanFocus() && !c->Name().empty()) names.push_back(c->Name());
      }
    }
    TComponent::Free(probe);
    ProcessPendingMessages();
    // A fresh dialog for each control: a cancel button's handler may change what it shows.
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      TForm* form = d.make();
      form->Show();
      auto* control = dynamic_cast<TWinControl*>(form->FindComponent(name));
      ASSERT_NE(control, nullptr);
      // The cancel button's click is counted, its own handler kept out (it may close a window
      // that is no modal run here).
      TButton* cancel = CancelButton(*form);
      int clicks = 0;
      cancel->OnClick = [&clicks](TObject*) { ++clicks; };
      control->SetFocus();
      ProcessPendingMessages();
      // The focus is on the control or on a part of it (a grid's cell editor).
      HWND focus = GetFocus();
      ASSERT_TRUE(focus == control->Handle() || IsChild(control->Handle(), focus));
      zuvo::platform::SimulateKey(focus, VK_ESCAPE, true, 0);
      zuvo::platform::SimulateKey(focus, VK_ESCAPE, false, 0);
      ProcessPendingMessages();
      EXPECT_EQ(clicks, 1) << form->ClassName();
      TComponent::Free(form);
      ProcessPendingMessages();
    }
  }
}

}  // namespace dialogsweeptest
