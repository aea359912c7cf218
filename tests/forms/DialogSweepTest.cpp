// Every dialog of the program, built as its opener builds it (each state it can show): its
// controls lie inside their parents, no two shown siblings overlap, every caption fits its
// control in the control's font; and Esc from any of its focusable controls cancels a dialog
// that has a cancel button.
#include "chart/ChartShared.h"
#include "chart/Drawline.h"
#include "chart/Lineproperty.h"
#include "chart/Selstock.h"
#include "chart/Textline.h"
#include "dialogs/Captureform.h"
#include "dialogs/Bgamount.h"
#include "widgets/Xpbutton.h"
#include "widgets/Xplistbox.h"
#include "widgets/Xptabcontrol.h"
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
#include "formula/IndexManager.h"
#include "formula/IndexManagerDlg.h"
#include "formula/IndexModel.h"
#include "formula/Indexeditor.h"
#include "formula/Indexfunction.h"
#include "formula/Indexparam.h"
#include "formula/Indexrefline.h"
#include "formula/Inputtext.h"
#include "net/AddServer.h"
#include "net/ClientRight.h"
#include "platform/forms/Button.h"
#include "platform/forms/Form.h"
#include "platform/windows/Input.h"
#include "platform/windows/Message.h"
#include "platform/windows/MessageBox.h"
#include "shell/MessageWindows.h"
#include "shell/LineToolBox.h"
#include "shell/PageList.h"
#include "shell/ProgramDialogs.h"
#include "shell/SmallWindows.h"
#include "shell/SmartKB.h"
#include "support/DialogLayout.h"
#include "support/TempInstall.h"
#include "trading/Alarmform.h"
#include "trading/Alarmodi.h"
#include "trading/Alarmwindow.h"
#include "trading/Dealoptionform.h"
#include "trading/Editconsign.h"
#include "trading/Smartdeal.h"
#include "trading/Smartdealtriggered.h"
#include "views/AdjttForm.h"
#include "views/Editblock.h"
#include "views/Infolink.h"
#include "views/Modifybk.h"
#include "views/Selnews.h"

#include <gtest/gtest.h>

#include <algorithm>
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
  // Controls shown in part by design, clipped by their parent.
  std::vector<std::string> clippedOnPurpose = {};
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

// The main window's part of the login, never reached: the sweep only shows the dialog.
class IdleLoginHost : public ILoginHost {
 public:
  bool StartConnect(HWND, bool, WPARAM) override { return false; }
  int FinishConnect(HWND, bool, bool) override { return -1; }
  void StopConnect() override {}
  void StartRealData(TClientRight*) override {}
  void FinishRealData(TClientRight*) override {}
};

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
        {"条件单, 价差触发", [] { return DealFormOn(1, nullptr); }},
        {"条件单, 免责条款", [] { return DealFormOn(2, nullptr); }},
        {"条件单, 使用说明", [] { return DealFormOn(0, &TDealForm::Button1Click); }},
        {"条件单, 触发列表", [] { return DealFormOn(0, &TDealForm::Button2Click); }},
        {"条件单, 已下单列表", [] { return DealFormOn(1, &TDealForm::Button14Click); }},
        {"登录", [this] { return NewForm<TClientRight>(nullptr, false, &loginHost_); }},
        {"登录, 配置",
         [this] {
           auto* d = NewForm<TClientRight>(nullptr, false, &loginHost_);
           d->Button4Click(d->Button4);
           return d;
         }},
        {"登录, 配置, 绿色通道",
         [this] {
           // As a server with a relay shows it.
           auto* d = NewForm<TClientRight>(nullptr, false, &loginHost_);
           d->Button4Click(d->Button4);
           d->CheckBox5->SetVisible(true);
           return d;
         }},
        {"登录, 联机中",
         [this] {
           auto* d = NewForm<TClientRight>(nullptr, false, &loginHost_);
           d->StartProgress();
           d->Label7->SetCaption("提示: 检查版本信息");
           return d;
         },
         // The progress picture slides into its strip from the left.
         {"Image2"}},
        {"登录, 用户名提示",
         [this] {
           auto* d = NewForm<TClientRight>(nullptr, false, &loginHost_);
           d->CredentialEnter(d->Edit1);
           return d;
         }},
        {"重新连接", [this] { return NewForm<TClientRight>(nullptr, true, &loginHost_); }},
        {"指标管理", [this] { return NewForm<TIndexManagerDlg>(nullptr, 0, &indicatorManager_); }},
        {"指标管理, 全部",
         [this] {
           auto* d = NewForm<TIndexManagerDlg>(nullptr, 0, &indicatorManager_);
           d->TabControl1->SetTabIndex(1);
           d->TabControl1Change(d->TabControl1);
           return d;
         }},
        {"选择指标", [this] { return NewForm<TIndexManagerDlg>(nullptr, 1, &indicatorManager_); }},
        {"选择商品", [] { return static_cast<TForm*>(new TSelStockDlg(nullptr, 0, 0)); }},
        {"选择商品, 叠加", [] { return static_cast<TForm*>(new TSelStockDlg(nullptr, TSelStockDlg::kModeOverlay, 0)); }},
        {"选择商品, 套利", [] { return static_cast<TForm*>(new TSelStockDlg(nullptr, TSelStockDlg::kModeArbitrage, 0)); }},
        {"屏幕截图", [] { return NewForm<TCaptureDlg>(nullptr); }},
        {"信息地雷", [] { return static_cast<TForm*>(new TInfoLinkDlg(zuvo::chart::kInfoMineKind, nullptr, -1, STKPTR{})); }},
        {"系统消息", [] { return static_cast<TForm*>(new TSysMsgDlg(nullptr, 'a')); }},
        {"系统消息, 链接",
         [] {
           // As a message with a link line shows it.
           auto* d = new TSysMsgDlg(nullptr, 'a');
           d->Button2->SetVisible(true);
           return static_cast<TForm*>(d);
         }},
        {"公告", [] { return static_cast<TForm*>(new TSysMsgDlg(nullptr, 'c')); }},
        {"在线消息", [] { return static_cast<TForm*>(new TQQMsgDlg(nullptr)); }},
        {"键盘精灵", [] { return static_cast<TForm*>(new TSmartKB(nullptr)); }},
        {"画线工具",
         [] {
           auto* d = new TLineToolBox(nullptr);
           d->SetBounds(0, 0, TLineToolBox::kWidth, d->Height());
           return static_cast<TForm*>(d);
         }},
        {"预警设置", [] { return static_cast<TForm*>(new zuvo::trading::TAlartfm(nullptr)); }},
        {"预警系统", [] { return static_cast<TForm*>(new zuvo::trading::TAlarmWin(nullptr)); }},
        {"下单精灵", [] { return static_cast<TForm*>(new zuvo::trading::TSmartDealTriggeredDlg(nullptr)); }},
    };
    return all;
  }

  // The order wizard on one of its pages, its lower panel opened by one of its buttons.
  static TForm* DealFormOn(int page, void (zuvo::trading::TDealForm::*open)(TObject*)) {
    auto* d = new zuvo::trading::TDealForm(nullptr);
    d->PageControl1->SetActivePageIndex(page);
    d->PageControl1Change(d->PageControl1);
    if (open != nullptr) (d->*open)(nullptr);
    return d;
  }

  CZvIndex* Keep(std::unique_ptr<CZvIndex> index) {
    indicators_.push_back(std::move(index));
    return indicators_.back().get();
  }

  testsupport::TempInstall install_;
  IdleLoginHost loginHost_;
  CZvIndexManager indicatorManager_;
  zuvo::platform::ScopedScriptedMessageBoxes boxes_;
  std::vector<TLine*> lines_;
  std::vector<std::unique_ptr<CZvIndex>> indicators_;
};

TEST_F(DialogSweepTest, EveryDialogShowsEveryControlWhole) {
  for (const Dialog& d : Dialogs()) {
    SCOPED_TRACE(d.name);
    TForm* form = d.make();
    ASSERT_NE(form, nullptr);
    for (const std::string& fault : testsupport::DialogLayoutFaults(*form, d.clippedOnPurpose)) {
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

// A shown button that closes the dialog without acting, by its caption (spaces aside).
TButton* ClosingButton(TWinControl& parent) {
  for (int i = 0; i < parent.ControlCount(); ++i) {
    TControl* child = parent.Controls(i);
    if (!child->Visible()) continue;
    if (auto* button = dynamic_cast<TButton*>(child)) {
      std::string caption;
      for (char c : button->Caption()) {
        if (c != ' ') caption += c;
      }
      if (caption == "取消" || caption == "关闭" || caption == "退出") return button;
    }
    if (auto* windowed = dynamic_cast<TWinControl*>(child)) {
      if (TButton* inner = ClosingButton(*windowed)) return inner;
    }
  }
  return nullptr;
}

TEST_F(DialogSweepTest, EscFromEveryControlClicksTheCancelButton) {
  for (const Dialog& d : Dialogs()) {
    SCOPED_TRACE(d.name);
    TForm* probe = d.make();
    const bool cancellable = CancelButton(*probe) != nullptr;
    // A dialog with a 取消, 关闭 or 退出 button has it as its cancel button.
    if (TButton* closing = ClosingButton(*probe)) {
      EXPECT_TRUE(cancellable) << probe->ClassName() << ": " << closing->Name() << " is no cancel button";
    }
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

// A cancel button among the dialog's controls, shown or not.
bool HasCancelButton(TWinControl& parent) {
  for (int i = 0; i < parent.ControlCount(); ++i) {
    TControl* child = parent.Controls(i);
    if (auto* button = dynamic_cast<TButton*>(child); button != nullptr && button->Cancel()) return true;
    if (auto* windowed = dynamic_cast<TWinControl*>(child); windowed != nullptr && HasCancelButton(*windowed)) return true;
  }
  return false;
}

// A dialog without a cancel button, run as its opener runs it: Esc from any of its focusable
// controls closes it as its close box does (the run ends cancelled, nothing applied); a dialog
// that shows no close box keeps Esc from closing it (the notice that must be confirmed).
TEST_F(DialogSweepTest, EscInADialogWithoutACancelButtonDoesWhatItsCloseBoxDoes) {
  std::vector<std::string> swept;
  for (const Dialog& d : Dialogs()) {
    SCOPED_TRACE(d.name);
    TForm* probe = d.make();
    const bool applies = probe->BorderStyle() == bsDialog && !HasCancelButton(*probe);
    const bool closeBox = (probe->BorderIcons() & (1u << biSystemMenu)) != 0;
    std::vector<std::string> names;
    if (applies) {
      probe->Show();
      std::vector<TWinControl*> order;
      probe->GetTabOrderList(order);
      for (TWinControl* c : order) {
        if (c->Owner() == probe && c->CanFocus() && !c->Name().empty()) names.push_back(c->Name());
      }
      swept.push_back(d.name);
    }
    TComponent::Free(probe);
    ProcessPendingMessages();
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      TForm* form = d.make();
      zuvo::platform::ScopedScriptedModalRunner runner;
      TModalResult afterEsc = mrNone;
      runner->Add(form->ClassName(), [&](TForm& running) {
        auto* control = dynamic_cast<TWinControl*>(running.FindComponent(name));
        ASSERT_NE(control, nullptr);
        control->SetFocus();
        ProcessPendingMessages();
        const HWND focus = GetFocus();
        zuvo::platform::SimulateKey(focus, VK_ESCAPE, true, 0, "\x1b");
        zuvo::platform::SimulateKey(focus, VK_ESCAPE, false, 0);
        ProcessPendingMessages();
        afterEsc = running.ModalResult();
        if (afterEsc == mrNone) running.SetModalResult(mrCancel);
      });
      const TModalResult result = form->ShowModal();
      EXPECT_EQ(afterEsc, closeBox ? mrCancel : mrNone) << form->ClassName() << (closeBox ? ": Esc did not close it" : ": Esc closed it");
      EXPECT_EQ(result, mrCancel);
      TComponent::Free(form);
      ProcessPendingMessages();
    }
  }
  EXPECT_NE(std::find(swept.begin(), swept.end(), std::string("大单金额")), swept.end()) << "大单提取's dialog has no cancel button";
}

}  // namespace dialogsweeptest
