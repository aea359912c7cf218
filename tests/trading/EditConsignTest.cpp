// The order-program list "下单程序" and the program settings "交易设置" against a temporary
// install (..\CFG\TRADING.INI is <root>/cfg/TRADING.INI): new, modify and delete with the file
// after each, the free slot new fills, rows of an INI edited by hand, full paths, the required
// fields and the texts refused, a failed write; and the main window's 交易 menu end to end.
#include "shell/CommandsTestFixture.h"

#include "platform/forms/CommonDialog.h"
#include "platform/kernel/FileFaults.h"
#include "platform/kernel/Kernel.h"
#include "support/TempInstall.h"
#include "trading/Alarmodi.h"
#include "trading/Dealoptionform.h"
#include "trading/Editconsign.h"
#include "widgets/Xpbutton.h"
#include "widgets/Xpedit.h"
#include "widgets/Xplistbox.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace zuvo::platform;
using testsupport::CrlfLines;
using zuvo::trading::OrderProgram;
using zuvo::trading::TDealOption;
using zuvo::trading::TEditConsignDlg;

std::string CurrentFolder() {
  char folder[1024] = {};
  GetCurrentDirectoryA(sizeof folder, folder);
  return folder;
}

std::string ParentFolder() {
  const std::string folder = CurrentFolder();
  return folder.substr(0, folder.find_last_of('\\'));
}

// One settings dialog, as the user fills it: checks what it was opened with, types the two
// texts and presses 确定 (or 取消).
ScriptedModalRunner::Script FillSettings(std::string shownName, std::string shownPath, std::string name,
                                         std::string path, bool ok = true) {
  return [=](TForm& form) {
    auto& option = static_cast<TDealOption&>(form);
    EXPECT_EQ(option.Caption(), "交易设置");
    EXPECT_EQ(option.Edit2->Text(), shownName);
    EXPECT_EQ(option.Edit1->Text(), shownPath);
    option.Edit2->SetText(name);
    option.Edit1->SetText(path);
    (ok ? option.Button2 : option.Button3)->Click();
  };
}

class EditConsign : public ::testing::Test {
 protected:
  void SetUp() override {
    profile::ClearCache();
    runner->OnFailure = [](const std::string& text) { ADD_FAILURE() << text; };
  }
  void TearDown() override {
    TComponent::Free(dialog);
    profile::ClearCache();
  }

  void WriteIni(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    testsupport::WriteBytes(install.cfg() / "TRADING.INI", bytes);
    profile::ClearCache();
  }
  std::string Ini() const { return testsupport::ReadBytes(install.cfg() / "TRADING.INI"); }

  TEditConsignDlg* Open() {
    dialog = NewForm<TEditConsignDlg>(nullptr);
    return dialog;
  }
  std::vector<std::string> Listed() const {
    std::vector<std::string> rows;
    for (int i = 0; i < dialog->ListBox1->Items()->Count(); ++i) rows.push_back(dialog->ListBox1->Items()->Get(i));
    return rows;
  }
  void Select(int row) { dialog->ListBox1->SetItemIndex(row); }

  testsupport::TempInstall install;
  ScopedScriptedModalRunner runner;
  ScopedScriptedMessageBoxes boxes;
  TEditConsignDlg* dialog = nullptr;
};

TEST_F(EditConsign, NewModifyAndDeleteAreWrittenAtOnce) {
  WriteIni({"[CONSIGN]", "Company=7", "", "[Other]", "x=1"});
  Open();
  EXPECT_EQ(dialog->Caption(), "下单程序");
  EXPECT_TRUE(Listed().empty());
  EXPECT_TRUE(dialog->Button1->Enabled());

  runner->Add("DealOption", FillSettings("下单程序 1", "", "下单程序 1", "C:\\Trade\\ft.exe"));
  dialog->Button1->Click();
  EXPECT_EQ(Ini(), CrlfLines({"[CONSIGN]", "Company=7", "Name0=下单程序 1", "Exe0=C:\\Trade\\ft.exe", "", "[Other]",
                              "x=1"}));
  EXPECT_EQ(Listed(), std::vector<std::string>{"下单程序 1"});

  Select(0);
  runner->Add("DealOption", FillSettings("下单程序 1", "C:\\Trade\\ft.exe", "期货交易", "D:\\ft2.exe"));
  dialog->Button2->Click();
  const std::string modified =
      CrlfLines({"[CONSIGN]", "Company=7", "Name0=期货交易", "Exe0=D:\\ft2.exe", "", "[Other]", "x=1"});
  EXPECT_EQ(Ini(), modified);
  EXPECT_EQ(Listed(), std::vector<std::string>{"期货交易"});
  EXPECT_EQ(dialog->ListBox1->ItemIndex(), 0) << "the same row selected again";

  // 取消 and a 删除 answered No change nothing.
  runner->Add("DealOption", FillSettings("期货交易", "D:\\ft2.exe", "其他", "E:\\x.exe", false));
  dialog->Button2->Click();
  boxes->Answer(IDNO);
  dialog->Button4->Click();
  EXPECT_EQ(Ini(), modified);
  EXPECT_EQ(Listed(), std::vector<std::string>{"期货交易"});

  boxes->Answer(IDYES);
  dialog->Button4->Click();
  const std::vector<MessageBoxRequest> shown = boxes->Shown();
  ASSERT_EQ(shown.size(), 2u);
  for (const MessageBoxRequest& box : shown) {
    EXPECT_EQ(box.text, "删除下单程序 期货交易 ？  ");
    EXPECT_EQ(box.caption, "确认");
    EXPECT_EQ(box.buttons, static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(box.icon, static_cast<UINT>(MB_ICONQUESTION));
    EXPECT_TRUE(box.topMost);
  }
  EXPECT_EQ(Ini(), CrlfLines({"[CONSIGN]", "Company=7", "Name0=", "Exe0=", "", "[Other]", "x=1"}));
  EXPECT_TRUE(Listed().empty());
}

TEST_F(EditConsign, NewFillsTheFirstFreeSlotWithItsNumberAsName) {
  struct Case {
    const char* label;
    std::vector<std::string> ini;
    int slot;
    const char* preset;
  };
  const Case cases[] = {
      {"no file", {}, 0, "下单程序 1"},
      {"slots 0, 1 and 3 in use", {"[CONSIGN]", "Name0=A", "Exe0=C:\\a.exe", "Name1=B", "Exe1=C:\\b.exe", "Name3=D",
                                   "Exe3=C:\\d.exe"}, 2, "下单程序 3"},
      {"slot 1 has a name only", {"[CONSIGN]", "Name0=A", "Exe0=C:\\a.exe", "Name1=B"}, 1, "下单程序 2"},
      {"slot 0 has a path only", {"[CONSIGN]", "Exe0=C:\\a.exe", "Name1=B", "Exe1=C:\\b.exe"}, 0, "下单程序 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove(install.cfg() / "TRADING.INI");
    if (!c.ini.empty()) WriteIni(c.ini);
    profile::ClearCache();
    const zuvo::trading::OrderPrograms before = zuvo::trading::ReadOrderPrograms();
    Open();
    runner->Add("DealOption", FillSettings(c.preset, "", c.preset, "C:\\new.exe"));
    dialog->Button1->Click();
    const zuvo::trading::OrderPrograms after = zuvo::trading::ReadOrderPrograms();
    for (int slot = 0; slot < zuvo::trading::kOrderProgramSlots; ++slot) {
      SCOPED_TRACE(slot);
      const OrderProgram expected = slot == c.slot ? OrderProgram{c.preset, "C:\\new.exe"} : before[slot];
      EXPECT_EQ(after[slot].name, expected.name);
      EXPECT_EQ(after[slot].path, expected.path);
    }
    TComponent::Free(dialog);
    dialog = nullptr;
  }
}

TEST_F(EditConsign, FourProgramsDisableNewAndDeletingOneFreesTheSlotNewFillsNext) {
  WriteIni({"[CONSIGN]", "Name0=A", "Exe0=C:\\a.exe", "Name1=B", "Exe1=C:\\b.exe", "Name2=C", "Exe2=C:\\c.exe",
            "Name3=D", "Exe3=C:\\d.exe"});
  Open();
  EXPECT_EQ(Listed(), (std::vector<std::string>{"A", "B", "C", "D"}));
  EXPECT_FALSE(dialog->Button1->Enabled());
  dialog->Button1Click(dialog->Button1);   // no settings dialog (the runner would report it)

  Select(2);
  boxes->Answer(IDYES);
  dialog->Button4->Click();
  EXPECT_EQ(Listed(), (std::vector<std::string>{"A", "B", "D"}));
  EXPECT_EQ(dialog->ListBox1->ItemIndex(), 0);
  EXPECT_TRUE(dialog->Button1->Enabled());

  runner->Add("DealOption", FillSettings("下单程序 3", "", "下单程序 3", "C:\\c2.exe"));
  dialog->Button1->Click();
  EXPECT_EQ(Listed(), (std::vector<std::string>{"A", "B", "下单程序 3", "D"}));
  EXPECT_FALSE(dialog->Button1->Enabled());
  EXPECT_EQ(zuvo::trading::ReadOrderPrograms()[2].path, "C:\\c2.exe");
}

TEST_F(EditConsign, HalfFilledSlotsAreNotListedAndRowsReachTheirOwnSlots) {
  // Slot 1 has a name only and slot 2 a path only, as a hand edit leaves them.
  WriteIni({"[CONSIGN]", "Name0=A", "Exe0=C:\\a.exe", "Name1=OnlyName", "Exe2=C:\\nameless.exe", "Name3=D",
            "Exe3=C:\\d.exe"});
  Open();
  EXPECT_EQ(Listed(), (std::vector<std::string>{"A", "D"}));
  EXPECT_EQ(dialog->SlotOfRow(1), 3);

  Select(1);
  runner->Add("DealOption", FillSettings("D", "C:\\d.exe", "D2", "C:\\d2.exe"));
  dialog->Button2->Click();
  Select(1);
  boxes->Answer(IDYES);
  dialog->Button4->Click();
  EXPECT_EQ(boxes->Shown().at(0).text, "删除下单程序 D2 ？  ");

  EXPECT_EQ(Ini(), CrlfLines({"[CONSIGN]", "Name0=A", "Exe0=C:\\a.exe", "Name1=OnlyName", "Exe2=C:\\nameless.exe",
                              "Name3=", "Exe3="}));
  EXPECT_EQ(Listed(), std::vector<std::string>{"A"});
}

TEST_F(EditConsign, RenamingKeepsAPathLongerThanANameIsRead) {
  // Read as long as a name (255 bytes), the path would be written back cut, naming another file.
  const std::string deep = "C:\\" + std::string(600, 'd') + "\\ft.exe";
  WriteIni({"[CONSIGN]", "Name0=A", "Exe0=" + deep});
  Open();
  Select(0);
  runner->Add("DealOption", FillSettings("A", deep, "期货交易", deep));
  dialog->Button2->Click();
  EXPECT_EQ(zuvo::trading::ReadOrderPrograms()[0].name, "期货交易");
  EXPECT_EQ(zuvo::trading::ReadOrderPrograms()[0].path, deep);
}

TEST_F(EditConsign, TypedPathsAreStoredAsFullPaths) {
  struct Case {
    std::string typed;
    std::string stored;
  };
  const Case cases[] = {
      {"ft.exe", CurrentFolder() + "\\ft.exe"},
      {".\\trade\\ft.exe", CurrentFolder() + "\\trade\\ft.exe"},
      {"..\\tools\\ft.exe", ParentFolder() + "\\tools\\ft.exe"},
      {"  C:\\a\\ft.exe  ", "C:\\a\\ft.exe"},
      // "Copy as path" of the desktop puts the path in quotes.
      {"\"C:\\Program Files\\ft.exe\"", "C:\\Program Files\\ft.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    WriteIni({"[CONSIGN]"});
    Open();
    runner->Add("DealOption", FillSettings("下单程序 1", "", "交易", c.typed));
    dialog->Button1->Click();
    EXPECT_EQ(zuvo::trading::ReadOrderPrograms()[0].path, c.stored);
    TComponent::Free(dialog);
    dialog = nullptr;
  }
}

TEST_F(EditConsign, SettingsAskForBothFields) {
  struct Case {
    const char* name;
    const char* path;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"", "", {"请指定交易名称。  ", "请指定下单程序。  "}},
      {"", "C:\\a.exe", {"请指定交易名称。  "}},
      {"交易", "", {"请指定下单程序。  "}},
      {"   ", "  ", {"请指定交易名称。  ", "请指定下单程序。  "}},
      {"交易", "C:\\a.exe", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "|" + c.path);
    ScopedScriptedMessageBoxes messages;
    auto* option = NewForm<TDealOption>(nullptr);
    option->Edit2->SetText(c.name);
    option->Edit1->SetText(c.path);
    option->Button2->Click();
    std::vector<std::string> texts;
    for (const MessageBoxRequest& box : messages->Shown()) {
      texts.push_back(box.text);
      EXPECT_EQ(box.caption, "提示");
      EXPECT_EQ(box.icon, static_cast<UINT>(MB_ICONWARNING));
      EXPECT_TRUE(box.topMost);
    }
    EXPECT_EQ(texts, c.messages);
    EXPECT_EQ(option->ModalResult(), c.messages.empty() ? mrOk : mrNone);
    TComponent::Free(option);
  }
}

TEST_F(EditConsign, SettingsRefuseTextsTheFileCannotHoldWhole) {
  const std::string longPath = "C:\\" + std::string(1020, 'p') + ".exe";
  struct Case {
    std::string label;
    std::string name;
    std::string path;
    const char* refusal;   // null: accepted
  };
  const Case cases[] = {
      {"name of 255 bytes", std::string(255, 'n'), "C:\\a.exe", nullptr},
      {"name of 256 bytes", std::string(256, 'n'), "C:\\a.exe", "交易名称太长，请缩短后再试。  "},
      {"name of 128 Chinese characters", [] {
         std::string name;
         for (int i = 0; i < 128; ++i) name += "期";
         return name;
       }(), "C:\\a.exe", "交易名称太长，请缩短后再试。  "},
      {"name with a line break", "期货\r\n交易", "C:\\a.exe", "交易名称不能包含换行符等控制字符。  "},
      {"path that would write another key", "交易", "C:\\a.exe\nExe1=C:\\evil.exe",
       "下单程序的路径不能包含换行符等控制字符。  "},
      {"path of 1032 bytes", "交易", longPath, "下单程序的路径太长，请将程序放在较短的路径下。  "},
      {"brackets, equals and semicolons", "[期货]=;交易", "C:\\[a]=b;c.exe", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedScriptedMessageBoxes messages;
    auto* option = NewForm<TDealOption>(nullptr);
    option->Edit2->SetText(c.name);
    option->Edit1->SetText(c.path);
    option->Button2->Click();
    if (c.refusal == nullptr) {
      EXPECT_EQ(messages->Count(), 0u);
      EXPECT_EQ(option->ModalResult(), mrOk);
    } else {
      ASSERT_EQ(messages->Count(), 1u);
      EXPECT_EQ(messages->Shown()[0].text, c.refusal);
      EXPECT_EQ(option->ModalResult(), mrNone);
      EXPECT_FALSE(zuvo::trading::WriteOrderProgram(0, option->Program())) << "the writer refuses it too";
    }
    TComponent::Free(option);
  }
}

TEST_F(EditConsign, StoredTextsReadBackAsTheyWereTyped) {
  const char* const names[] = {"[期货]", "\"引号\"", "'单引号'", "a=b", ";分号", "中文 名", "x\"y"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(zuvo::trading::WriteOrderProgram(1, OrderProgram{name, "C:\\[x]=y.exe"}));
    profile::ClearCache();
    const OrderProgram read = zuvo::trading::ReadOrderPrograms()[1];
    EXPECT_EQ(read.name, name);
    EXPECT_EQ(read.path, "C:\\[x]=y.exe");
    // The main window's menu reads the same key the same way.
    EXPECT_EQ(profile::ReadText("CONSIGN", "Name1", "", "..\\CFG\\TRADING.INI", 259), name);
  }
}

TEST_F(EditConsign, AFailedWriteIsReportedAndChangesNothing) {
  WriteIni({"[CONSIGN]", "Company=1", "Name0=A", "Exe0=C:\\a.exe"});
  const std::string before = Ini();
  Open();
  {
    files::ScopedFileFault full(files::FileCall::kRename, 1, files::FaultRepeat::kEveryCallFromNth, ENOSPC);
    runner->Add("DealOption", FillSettings("下单程序 2", "", "B", "C:\\b.exe"));
    dialog->Button1->Click();
    Select(0);
    boxes->Answer(IDYES);
    dialog->Button4->Click();
  }
  std::vector<std::string> texts;
  for (const MessageBoxRequest& box : boxes->Shown()) texts.push_back(box.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"交易设置无法保存到 ..\\CFG\\TRADING.INI，下单程序未保存。  ",
                                             "删除下单程序 A ？  ",
                                             "交易设置无法保存到 ..\\CFG\\TRADING.INI，下单程序未删除。  "}));
  EXPECT_EQ(boxes->Shown()[0].icon, static_cast<UINT>(MB_ICONERROR));
  EXPECT_EQ(Ini(), before);
  EXPECT_EQ(Listed(), std::vector<std::string>{"A"});
  EXPECT_TRUE(dialog->Button1->Enabled());
}

std::string JoinedLines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

TEST_F(EditConsign, ALargeSectionIsKeptWholeBehindTheSlotWritten) {
  std::vector<std::string> lines{"[CONSIGN]", "Name0=A", "Exe0=C:\\a.exe"};
  for (int i = 0; i < 20000; ++i) lines.push_back("Key" + std::to_string(i) + "=" + std::string(60, 'v'));
  lines.push_back("Last=kept");
  WriteIni(lines);
  ASSERT_TRUE(zuvo::trading::WriteOrderProgram(0, OrderProgram{"B", "C:\\b.exe"}));
  lines[1] = "Name0=B";
  lines[2] = "Exe0=C:\\b.exe";
  EXPECT_EQ(Ini(), JoinedLines(lines));
}

// A NUL byte in a line of the section: the other slots' programs and every line the writer does
// not understand stay as they were, byte for byte.
TEST_F(EditConsign, ALineHoldingANulByteCostsNoOtherProgram) {
  using namespace std::string_literals;
  const std::vector<std::string> bodies[] = {
      {"\0Company=7"s, "Name1=B"s, "Exe1=C:\\b.exe"s, "Name2=C"s, "Exe2=C:\\c.exe"s},
      {"Company=7\0"s, "Name1=B"s, "Exe1=C:\\b.exe"s, "Name2=C"s, "Exe2=C:\\c.exe"s},
      {"Name1=B"s, "Exe1=C:\\b.exe\0Exe2=D:\\evil.exe"s, "Name2=\"C\0\""s, "Exe2=C:\\c.exe"s, "x\0=1"s},
  };
  for (const std::vector<std::string>& body : bodies) {
    SCOPED_TRACE(testing::PrintToString(body));
    std::vector<std::string> lines{"[CONSIGN]"};
    lines.insert(lines.end(), body.begin(), body.end());
    lines.insert(lines.end(), {"Name3=D", "Exe3=C:\\d.exe", "", "[Other]", "x=1"});
    WriteIni(lines);
    const zuvo::trading::OrderPrograms before = zuvo::trading::ReadOrderPrograms();
    ASSERT_TRUE(zuvo::trading::WriteOrderProgram(0, OrderProgram{"A", "C:\\a.exe"}));
    std::vector<std::string> expected(lines.begin(), lines.end() - 3);
    expected.insert(expected.end(), {"Name0=A", "Exe0=C:\\a.exe", "", "[Other]", "x=1"});
    EXPECT_EQ(Ini(), JoinedLines(expected));
    profile::ClearCache();
    const zuvo::trading::OrderPrograms after = zuvo::trading::ReadOrderPrograms();
    EXPECT_EQ(after[0].name, "A");
    for (int slot = 1; slot < zuvo::trading::kOrderProgramSlots; ++slot) {
      EXPECT_EQ(after[slot].name, before[slot].name) << slot;
      EXPECT_EQ(after[slot].path, before[slot].path) << slot;
      EXPECT_TRUE(after[slot].InUse()) << slot;
    }
  }
}

TEST_F(EditConsign, BrowsePutsTheChosenProgramInThePathField) {
  testsupport::WriteBytes(install.bin() / "trade" / "ft.exe", "MZ");
  ScopedScriptedDialogs fileDialogs;
  fileDialogs->AnswerFile((install.bin() / "trade" / "ft.exe").string());
  fileDialogs->Cancel();
  fileDialogs->AnswerFile("/" + std::string(300, 'x') + ".exe");
  auto* option = NewForm<TDealOption>(nullptr);
  option->Edit1->SetText("typed.exe");
  option->Button1->Click();
  EXPECT_EQ(option->Edit1->Text(), ".\\trade\\ft.exe");
  option->Button1->Click();   // cancelled: the path stays
  EXPECT_EQ(option->Edit1->Text(), ".\\trade\\ft.exe");
  // A path longer than the dialog's buffer is not dropped without a word.
  option->Button1->Click();
  EXPECT_EQ(option->Edit1->Text(), ".\\trade\\ft.exe");
  ASSERT_EQ(boxes->Count(), 1u);
  EXPECT_EQ(boxes->Shown()[0].text, "所选程序的路径太长，请将程序放在较短的路径下。  ");

  const std::vector<DialogRequest> asked = fileDialogs->Asked();
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].kind, DialogKind::Open);
  EXPECT_EQ(asked[0].title, "选择交易程序");
  EXPECT_EQ(asked[0].filters, (std::vector<FileFilter>{{"应用程序(*.exe)", "*.exe"}}));
  EXPECT_EQ(asked[0].fileName, "");
  EXPECT_TRUE(asked[0].options.Contains(ofFileMustExist));
  EXPECT_TRUE(asked[0].options.Contains(ofHideReadOnly));
  EXPECT_TRUE(asked[0].options.Contains(ofEnableSizing));
  TComponent::Free(option);
}

// ---- Through the main window -------------------------------------------------------------------

class EditConsignEndToEnd : public cmdtest::CommandFrameTest {
 protected:
  void SetUp() override {
    CommandFrameTest::SetUp();
    // The trading folder's dialogs over the fixture's recording ones.
    zuvo::trading::RemoveAlarmDialogs();
    zuvo::trading::InstallAlarmDialogs();
  }
  void TearDown() override {
    zuvo::trading::RemoveAlarmDialogs();
    CommandFrameTest::TearDown();
  }

  std::vector<std::string> TradingMenu() const {
    std::vector<std::string> captions;
    for (int i = 0; i < frame->Trade1->Count(); ++i) captions.push_back(frame->Trade1->Items(i)->Caption());
    return captions;
  }
  TMenuItem* TradingItem(int tag) const {
    for (int i = 0; i < frame->Trade1->Count(); ++i)
      if (frame->Trade1->Items(i)->Tag() == tag) return frame->Trade1->Items(i);
    return nullptr;
  }
};

TEST_F(EditConsignEndToEnd, TradingSettingsAddsAProgramThatTheTradingMenuThenStarts) {
  ASSERT_NE(frame->Trade1, nullptr);
  EXPECT_EQ(TradingMenu(), (std::vector<std::string>{"条件单(&O)", "闪电手", "交易设置(&S)"}));
  TMenuItem* settingsItem = TradingItem(100);
  ASSERT_NE(settingsItem, nullptr);

  std::vector<std::string> menuWhileOpen;
  runner->Add("EditConsignDlg", [&](TForm& form) {
    auto& list = static_cast<TEditConsignDlg&>(form);
    EXPECT_TRUE(ModalDialogOpen());
    EXPECT_EQ(list.ListBox1->Items()->Count(), 0);
    list.Button1->Click();
    EXPECT_EQ(list.ListBox1->Items()->Count(), 1);
    menuWhileOpen = TradingMenu();
    list.Button3->Click();
  });
  runner->Add("DealOption", FillSettings("下单程序 1", "", "期货交易", "trade\\ft.exe"));
  settingsItem->Click();

  const std::vector<std::string> expected{"期货交易", "-", "条件单(&O)", "闪电手", "交易设置(&S)"};
  EXPECT_EQ(menuWhileOpen, expected) << "rebuilt after the change, not after the dialog";
  EXPECT_EQ(TradingMenu(), expected);
  EXPECT_FALSE(ModalDialogOpen());

  // The new item starts the program at the full path stored.
  TMenuItem* program = TradingItem(1);
  ASSERT_NE(program, nullptr);
  const std::size_t boxesBefore = boxes->Count();
  program->Click();
  const std::vector<ShellRequest> started = shell->Requests();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].file, CurrentFolder() + "\\trade\\ft.exe");
  EXPECT_EQ(boxes->Count(), boxesBefore) << "no failure shown";
}

}  // namespace
