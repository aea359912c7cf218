// The alarm windows offscreen over the test programs' stand-in engine and a small market: the editor's
// checks (numbers, the sound file), the alarm list's add, modify, delete, clear and switches
// with the files saved after each change, the 100-alarm limit of the list and of the views' 加入
// 预警 (the quote list through the registered editor, the chart through the registered
// command), and the triggered-alarm window's rows and buttons.
#include "trading/Alarmform.h"
#include "trading/Alarmodi.h"
#include "trading/Alarmwindow.h"
#include "trading/RegisterTrading.h"

#include "chart/ChartFixture.h"

#include "chart/Dview.h"
#include "chart/Selstock.h"
#include "data/TimeZones.h"
#include "platform/forms/CommonDialog.h"
#include "platform/forms/Form.h"
#include "platform/forms/Menu.h"
#include "platform/windows/MessageBox.h"
#include "platform/windows/Sound.h"
#include "platform/forms/ToolBar.h"
#include "shell/ModalDialog.h"
#include "support/DialogLayout.h"
#include "support/shell/FrameStandIns.h"
#include "views/Reptform.h"
#include "widgets/Xpbutton.h"
#include "widgets/Xpcheckbox.h"
#include "widgets/Xpedit.h"
#include "widgets/Xplistbox.h"
#include "widgets/Xppriceedit.h"
#include "widgets/Xpstringgrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace zuvo::platform;
using zuvo::trading::AddAlarmForInstrument;
using zuvo::trading::NewAlarmFor;
using zuvo::trading::TModifyAlert;
using AlarmList = zuvo::trading::TAlartfm;
using TriggeredWindow = zuvo::trading::TAlarmWin;

constexpr float kUnset = std::numeric_limits<float>::quiet_NaN();
const char* const kNoCondition = "必须设定至少一项报警条件。  ";

// A tool button's click as the bar gives it.
void Press(TToolButton* button) {
  ASSERT_TRUE(button->OnClick) << "no handler";
  button->OnClick(button);
}

// Thresholds compare as set values, or both unset.
bool SameThreshold(float a, float b) { return std::isnan(a) ? std::isnan(b) : a == b; }

std::string Le(std::uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}
// A short WAV: 8-bit mono 8 kHz, 80 frames.
std::string Wave() {
  const std::string format = Le(1, 2) + Le(1, 2) + Le(8000, 4) + Le(8000, 4) + Le(1, 2) + Le(8, 2);
  const std::string data(80, '\x80');
  const std::string chunks = "fmt " + Le(16, 4) + format + "data" + Le(80, 4) + data;
  return "RIFF" + Le(static_cast<std::uint32_t>(4 + chunks.size()), 4) + "WAVE" + chunks;
}

using charttest::ResubscribeCountingHost;

// The chart fixture's market (SH 浦发银行 600000, 邯郸钢铁 600001; SHF 沪铜 CU01, 沪铝 AL01; the
// preset block 预设 holding 沪铝) with two price decimals in SH, and the stand-in engine.
class AlarmWindowsTest : public charttest::ChartFixture {
 protected:
  void SetUp() override {
    ChartFixture::SetUp();
    for (int i = 0; i < 4; ++i) MarketTables[kSh]->names[i].decimals = 2;
    previousAlarm_ = Alarm;
    Alarm = &engine;
    previousCounting_ = SetShellHost(&counting);
    AlarmMakers makers = StandInAlarmMakers();
    makers.listForm = &zuvo::trading::NewAlarmListForm;
    makers.triggeredWindow = &zuvo::trading::NewTriggeredAlarmWindow;
    previousMakers_ = RegisterAlarmMakers(makers);
    runner->OnFailure = [](const std::string& text) { ADD_FAILURE() << text; };
  }
  void TearDown() override {
    for (TForm* form : forms_) TComponent::Free(form);
    if (AlarmWin != nullptr) TComponent::Free(AlarmWin);
    RegisterAlarmMakers(previousMakers_);
    SetShellHost(previousCounting_);
    Alarm = previousAlarm_;
    ProcessPendingMessages();
    ChartFixture::TearDown();
  }

  AlarmList* List() {
    auto* form = dynamic_cast<AlarmList*>(zuvo::trading::NewAlarmListForm(nullptr));
    forms_.push_back(form);
    return form;
  }
  TModifyAlert* Editor(const AlarmData& alarm) {
    auto* editor = NewForm<TModifyAlert>(nullptr, &alarm);
    forms_.push_back(editor);
    return editor;
  }
  // An alarm of the instrument with an upper price, fired for `reasons` at the given local time
  // (0: armed).
  static AlarmData Alarmed(STKPTR instrument, float upper, std::uint32_t reasons = 0, int day = 0, int hour = 0,
                           int minute = 0) {
    AlarmData alarm = NewAlarmFor(instrument);
    alarm.priceUpper = upper;
    alarm.reasons = reasons;
    if (reasons != 0) {
      const std::uint16_t time[8] = {2026, 12, 5, static_cast<std::uint16_t>(day), static_cast<std::uint16_t>(hour),
                                     static_cast<std::uint16_t>(minute), 7, 0};
      std::memcpy(alarm.triggerTime, time, sizeof time);
    }
    return alarm;
  }
  std::size_t SaveCount() const {
    std::size_t saves = 0;
    for (const std::string& call : engine.calls) saves += call == "SaveFiles";
    return saves;
  }
  static std::vector<std::string> GridRow(TStringGrid* grid, int row) {
    std::vector<std::string> cells;
    for (int c = 0; c < grid->ColCount(); ++c) cells.push_back(grid->Cells(c, row));
    return cells;
  }
  // Scripts the next editor: the title it must show, then `fill`, then 确定 (or 取消).
  void ScriptEditor(const std::string& title, std::function<void(TModifyAlert&)> fill, bool ok = true) {
    runner->Add("ModifyAlert", [title, fill, ok](TForm& form) {
      auto& editor = static_cast<TModifyAlert&>(form);
      EXPECT_EQ(editor.Label5->Caption(), title);
      EXPECT_TRUE(ModalDialogOpen());
      fill(editor);
      (ok ? editor.Button1 : editor.Button2)->Click();
    });
  }

  StandInAlarm engine;
  ResubscribeCountingHost counting;
  ScopedScriptedModalRunner runner;
  ScopedScriptedMessageBoxes boxes;

 private:
  TAlarm* previousAlarm_ = nullptr;
  IShellHost* previousCounting_ = nullptr;
  AlarmMakers previousMakers_;
  std::vector<TForm*> forms_;
};

// ---- The editor ------------------------------------------------------------------------------

TEST_F(AlarmWindowsTest, EditorTakesOnlyThresholdsTheInstrumentAndTheStoredFloatCanHold) {
  struct Case {
    const char* name;
    const char* upper;    // 价格上限 ("" left unchecked)
    const char* volume;   // 成交量上限
    const char* message;  // null: the dialog closes with OK
    float wantUpper;
    float wantVolume;
  };
  // 600000: prices in hundredths (2 decimals, quoted up to 0xFFFFFFFF hundredths), whole volumes.
  const Case cases[] = {
      {"a price", "10.1", "", nullptr, 10.1f, kUnset},
      {"blanks around the number", "  12.5  ", "", nullptr, 12.5f, kUnset},
      {"a volume alone", "", "5000", nullptr, kUnset, 5000.0f},
      {"a price finer than the tick", "4.134", "", "价格上限的小数位数超出了该商品的报价精度（最小变动 0.01）。  ", 0, 0},
      {"zeros past the tick", "4.130", "", nullptr, 4.13f, kUnset},
      {"a float half-way between two ticks, above the largest kept", "131072.13", "",
       "价格上限数值过大，无法按商品的小数位数保存（最大 131072.00）。  ", 0, 0},
      {"the largest price every one up to which a float keeps at two decimals", "131072", "", nullptr, 131072.0f,
       kUnset},
      {"a price just below it", "131071.99", "", nullptr, 131071.99f, kUnset},
      {"more than 31 characters are never cut to 31", "1234567890123456789012345678901999", "",
       "价格上限超出了该商品行情所能达到的范围（最大 42949672.95）。  ", 0, 0},
      {"eleven nines for a share of 4.13", "99999999999", "",
       "价格上限超出了该商品行情所能达到的范围（最大 42949672.95）。  ", 0, 0},
      {"a price the float cannot hold", "12345678.91", "", "价格上限数值过大，无法按商品的小数位数保存（最大 131072.00）。  ", 0, 0},
      {"a volume the float cannot hold", "", "123456789", "成交量上限数值过大，无法精确保存（最大 16777216）。  ", 0, 0},
      {"a volume beyond the quotes", "", "4294967296",
       "成交量上限超出了该商品行情所能达到的范围（最大 4294967295）。  ", 0, 0},
      {"a volume with a fraction", "", "1.5", "成交量上限必须是整数。  ", 0, 0},
      {"pasted letters", "abc", "", "价格上限不是有效的价格。  ", 0, 0},
      {"letters after the number", "12abc", "", "价格上限不是有效的价格。  ", 0, 0},
      {"zero", "0", "", "价格上限必须是大于 0 的数值。  ", 0, 0},
      {"below the tick", "0.001", "", "价格上限的小数位数超出了该商品的报价精度（最小变动 0.01）。  ", 0, 0},
      {"negative", "-3", "", "价格上限必须是大于 0 的数值。  ", 0, 0},
      {"two points", "1.2.3", "", "价格上限不是有效的价格。  ", 0, 0},
      {"a point alone", ".", "", "价格上限不是有效的价格。  ", 0, 0},
      {"a thousands separator", "1,000", "", "价格上限不是有效的价格。  ", 0, 0},
      {"hexadecimal", "0x10", "", "价格上限不是有效的价格。  ", 0, 0},
      {"exponent notation", "1e3", "", "价格上限不是有效的价格。  ", 0, 0},
      {"exponent notation for a volume", "", "5E2", "成交量上限不是有效的数值。  ", 0, 0},
      {"full-width digits", "\xa3\xb1\xa3\xb2", "", "价格上限不是有效的价格。  ", 0, 0},
      {"infinity", "inf", "", "价格上限不是有效的价格。  ", 0, 0},
      {"not a number", "nan", "", "价格上限不是有效的价格。  ", 0, 0},
      {"a good price beside a bad volume", "10", "x", "成交量上限不是有效的数值。  ", 0, 0},
      {"nothing set", "", "", kNoCondition, 0, 0},
      {"only blanks", "   ", "", kNoCondition, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TModifyAlert* editor = Editor(NewAlarmFor(Sh(0)));
    // Text set from code passes the price edit's filter, as a paste that slipped through would.
    if (*c.upper != '\0') {
      editor->CheckBox1->SetChecked(true);
      editor->Edit_Up->SetText(c.upper);
    }
    if (*c.volume != '\0') {
      editor->CheckBox4->SetChecked(true);
      editor->Edit_Vol->SetText(c.volume);
    }
    const std::size_t shown = boxes->Count();
    editor->Button1->Click();
    if (c.message == nullptr) {
      EXPECT_EQ(editor->ModalResult(), mrOk);
      EXPECT_EQ(boxes->Count(), shown);
      EXPECT_TRUE(SameThreshold(editor->Edited().priceUpper, c.wantUpper)) << editor->Edited().priceUpper;
      EXPECT_TRUE(SameThreshold(editor->Edited().volumeUpper, c.wantVolume)) << editor->Edited().volumeUpper;
      EXPECT_TRUE(std::isnan(editor->Edited().priceLower));
      EXPECT_TRUE(std::isnan(editor->Edited().tradeVolUpper));
      EXPECT_TRUE(std::isnan(editor->Edited().amountUpper));
    } else {
      EXPECT_EQ(editor->ModalResult(), mrNone) << "the dialog stays open";
      ASSERT_EQ(boxes->Count(), shown + 1);
      EXPECT_EQ(boxes->Shown().back().text, c.message);
      EXPECT_EQ(boxes->Shown().back().caption, "错误");
      EXPECT_EQ(boxes->Shown().back().icon, static_cast<UINT>(MB_ICONERROR));
      EXPECT_TRUE(std::isnan(editor->Edited().priceUpper)) << "the copy is untouched";
      // The refused field takes the focus with its text selected: typing replaces it.
      TEdit* refused = *c.upper != '\0' && c.message != kNoCondition && *c.volume == '\0' ? editor->Edit_Up
                         : c.message != kNoCondition                                         ? editor->Edit_Vol
                                                                                               : nullptr;
      if (refused != nullptr) {
        EXPECT_EQ(editor->ActiveControl(), refused);
        EXPECT_EQ(refused->SelLength(), static_cast<int>(refused->Text().size()));
      }
    }
  }
}

TEST_F(AlarmWindowsTest, EditorShowsTheSetThresholdsAndAnUncheckedBoxUnsetsItsOwn) {
  AlarmData alarm = NewAlarmFor(Sh(0));
  alarm.priceUpper = 10.1f;
  alarm.volumeUpper = 5000;
  alarm.amountUpper = 1234567;
  TModifyAlert* editor = Editor(alarm);
  EXPECT_EQ(editor->Caption(), "修改预警条件");
  EXPECT_EQ(editor->Edit_Up->Text(), "10.10");
  EXPECT_EQ(editor->Edit_Vol->Text(), "5000");
  EXPECT_EQ(editor->Edit_Amount->Text(), "1234567");
  EXPECT_TRUE(editor->CheckBox1->Checked());
  EXPECT_TRUE(editor->Edit_Up->Enabled());
  EXPECT_FALSE(editor->CheckBox2->Checked());
  EXPECT_FALSE(editor->Edit_Low->Enabled());
  EXPECT_EQ(editor->Edit_Low->Text(), "");

  editor->CheckBox1->SetChecked(false);
  EXPECT_EQ(editor->Edit_Up->Text(), "");
  EXPECT_FALSE(editor->Edit_Up->Enabled());
  editor->CheckBox2->SetChecked(true);
  EXPECT_TRUE(editor->Edit_Low->Enabled());
  editor->Edit_Low->SetText("9.5");
  editor->Button1->Click();
  ASSERT_EQ(editor->ModalResult(), mrOk);
  EXPECT_TRUE(std::isnan(editor->Edited().priceUpper));
  EXPECT_EQ(editor->Edited().priceLower, 9.5f);
  EXPECT_EQ(editor->Edited().volumeUpper, 5000.0f);
  EXPECT_EQ(editor->Edited().amountUpper, 1234567.0f);
}

TEST_F(AlarmWindowsTest, SoundPathThatCannotBePlayedIsOfferedAgainAndDeclinedPlaysTheDefault) {
  testsupport::WriteBytes(install.user() / "ring.wav", Wave());
  // A path one byte too long for the record whose first 259 bytes name an existing file: cut,
  // it would silently become that other file.
  const std::string deep1(120, 'd');
  const std::string deep2(120, 'e');
  testsupport::WriteBytes(install.user() / deep1 / deep2 / "fffff.wav", Wave());
  const std::string exact = "..\\user\\" + deep1 + "\\" + deep2 + "\\fffff.wav";
  ASSERT_EQ(exact.size(), 259u);
  const std::string tooLong = exact + "x";

  struct Case {
    const char* name;
    std::string path;
    int answer;          // to the question; 0 when none is asked
    bool closes;
    std::string stored;
  };
  const Case cases[] = {
      {"an existing file", "..\\user\\ring.wav", 0, true, "..\\user\\ring.wav"},
      {"the longest path the record holds", exact, 0, true, exact},
      {"a missing file, declined", "..\\user\\gone.wav", IDNO, true, ""},
      {"a missing file, picked again", "..\\user\\gone.wav", IDYES, false, ""},
      {"a path longer than the record, declined", tooLong, IDNO, true, ""},
      {"a folder", "..\\user", IDNO, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TModifyAlert* editor = Editor(Alarmed(Sh(0), 10));
    editor->XPEdit1->SetText(c.path);
    const std::size_t shown = boxes->Count();
    if (c.answer != 0) boxes->Answer(c.answer);
    editor->Button1->Click();
    EXPECT_EQ(editor->ModalResult(), c.closes ? mrOk : mrNone);
    if (c.answer == 0) {
      EXPECT_EQ(boxes->Count(), shown);
    } else {
      ASSERT_EQ(boxes->Count(), shown + 1);
      const MessageBoxRequest box = boxes->Shown().back();
      EXPECT_EQ(box.text, "指定的报警声音“" + c.path + "”不存在或路径太深，是否重新指定？  ");
      EXPECT_EQ(box.caption, "提示");
      EXPECT_EQ(box.buttons, static_cast<UINT>(MB_YESNO));
      EXPECT_EQ(box.icon, static_cast<UINT>(MB_ICONWARNING));
    }
    if (c.closes) { EXPECT_EQ(std::string(editor->Edited().soundPath), c.stored); }
  }
}

TEST_F(AlarmWindowsTest, PlayButtonPlaysTheChosenOrTheDefaultSoundOnce) {
  ScopedRecordedSounds sounds;
  testsupport::WriteBytes(install.user() / "ring.wav", Wave());
  testsupport::WriteBytes(install.bin() / "Alarm.wav", Wave());
  TModifyAlert* editor = Editor(Alarmed(Sh(0), 10));

  editor->XPEdit1->SetText("..\\user\\gone.wav");
  editor->XPButton2->Click();
  ASSERT_EQ(boxes->Count(), 1u);
  EXPECT_EQ(boxes->Shown()[0].text, "指定的报警声音不存在。  ");
  EXPECT_EQ(boxes->Shown()[0].icon, static_cast<UINT>(MB_ICONWARNING));

  editor->XPEdit1->SetText("..\\user\\ring.wav");
  editor->XPButton2->Click();
  ASSERT_TRUE(sounds->AwaitStarted(1));
  editor->XPEdit1->SetText("");
  editor->XPButton2->Click();
  ASSERT_TRUE(sounds->AwaitStarted(2));
  const std::vector<RecordedSound> played = sounds->Sounds();
  ASSERT_EQ(played.size(), 2u);
  EXPECT_EQ(played[0].name, "..\\user\\ring.wav");
  EXPECT_EQ(played[0].mode, SoundMode::kAsync);
  EXPECT_EQ(played[1].name, ".\\Alarm.wav");
  EXPECT_EQ(boxes->Count(), 1u);
}

TEST_F(AlarmWindowsTest, BrowseOffersWaveFilesAndTakesTheChoice) {
  ScopedScriptedDialogs dialogs;
  testsupport::WriteBytes(install.user() / "ring.wav", Wave());
  TModifyAlert* editor = Editor(Alarmed(Sh(0), 10));
  editor->XPEdit1->SetText("old.wav");
  dialogs->Cancel();
  editor->XPButton1->Click();
  EXPECT_EQ(editor->XPEdit1->Text(), "old.wav");
  dialogs->AnswerFile((install.user() / "ring.wav").string());
  editor->XPButton1->Click();
  EXPECT_EQ(editor->XPEdit1->Text(), "..\\user\\ring.wav");
  ASSERT_EQ(dialogs->Count(), 2u);
  const DialogRequest asked = dialogs->Asked()[0];
  EXPECT_EQ(asked.kind, DialogKind::Open);
  EXPECT_EQ(asked.title, "选择预警声音");
  EXPECT_EQ(asked.fileName, "old.wav");
  EXPECT_EQ(asked.initialDir, ".\\");
  EXPECT_EQ(asked.filters, (std::vector<FileFilter>{{"声音波形文件(*.wav)", "*.wav"}}));
  EXPECT_TRUE(asked.options.Contains(ofFileMustExist));
  EXPECT_TRUE(asked.options.Contains(ofHideReadOnly));
  EXPECT_TRUE(asked.options.Contains(ofEnableSizing));
}

TEST_F(AlarmWindowsTest, PlayButtonDrawsItsTriangle) {
  TModifyAlert* editor = Editor(Alarmed(Sh(0), 10));
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(23, 23, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT white{0, 0, 23, 23};
  FillRect(dc, &white, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  RECT caption{4, 4, 19, 19};
  editor->XPButton2DrawCaption(editor->XPButton2, dc, &caption);
  std::string drawn;
  for (int y = 5; y <= 17; ++y) {
    for (int x = 5; x <= 17; ++x) drawn += GetPixel(dc, x, y) == RGB(0, 0, 0) ? '#' : '.';
    drawn += '\n';
  }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  EXPECT_EQ(drawn,
            ".............\n"
            ".#...........\n"
            ".###.........\n"
            ".#####.......\n"
            ".#######.....\n"
            ".#########...\n"
            ".##########..\n"
            ".#########...\n"
            ".#######.....\n"
            ".#####.......\n"
            ".###.........\n"
            ".#...........\n"
            ".............\n");
}

// ---- The alarm list --------------------------------------------------------------------------

TEST_F(AlarmWindowsTest, ListShowsEveryAlarmWithItsStateAndUnsetCellsEmpty) {
  AlarmList* list = List();
  EXPECT_EQ(list->Caption(), "预警设置");
  EXPECT_EQ(GridRow(list->BaseGrid, 0), (std::vector<std::string>{"代码", "名称", "价格上限", "价格下限", "现手上限",
                                                                    "成交量上限", "持仓（金额）上限", "状态"}));
  ASSERT_EQ(list->BaseGrid->RowCount(), 2) << "one empty row without alarms";
  EXPECT_EQ(GridRow(list->BaseGrid, 1), std::vector<std::string>(8, ""));

  AlarmData first = Alarmed(Sh(0), 10.1f);
  first.volumeUpper = 2500;
  engine.alarms.Add(first);
  AlarmData fired = Alarmed(Shf(1), kUnset, 0x02, 5, 10, 0);
  fired.priceLower = 15000;
  engine.alarms.Add(fired);
  list->FillAlarmGrid();
  ASSERT_EQ(list->BaseGrid->RowCount(), 3);
  EXPECT_EQ(GridRow(list->BaseGrid, 1),
            (std::vector<std::string>{"600000", "浦发银行", "10.10", "", "", "2500", "", AlarmList::kArmedText}));
  EXPECT_EQ(GridRow(list->BaseGrid, 2),
            (std::vector<std::string>{"AL01", "沪铝", "", "15000", "", "", "", AlarmList::kFiredText}));
  EXPECT_EQ(list->FormStyle(), fsStayOnTop);
}

// Thresholds an alarm file holds as -0 show as zero, in the list and in the editor.
TEST_F(AlarmWindowsTest, ThresholdsStoredAsMinusZeroShowAsZero) {
  AlarmData alarm = Alarmed(Sh(0), -0.0f);
  alarm.volumeUpper = -0.0f;
  alarm.amountUpper = -0.4f;
  engine.alarms.Add(alarm);
  AlarmList* list = List();
  list->FillAlarmGrid();
  EXPECT_EQ(GridRow(list->BaseGrid, 1),
            (std::vector<std::string>{"600000", "浦发银行", "0.00", "", "", "0", "0", AlarmList::kArmedText}));
  TModifyAlert* editor = Editor(alarm);
  EXPECT_EQ(editor->Edit_Up->Text(), "0.00");
  EXPECT_EQ(editor->Edit_Vol->Text(), "0");
  EXPECT_EQ(editor->Edit_Amount->Text(), "0");
}

TEST_F(AlarmWindowsTest, AddGoesThroughThePickerAndTheEditorAndSavesAtOnce) {
  AlarmList* list = List();
  STKPTR picked;
  runner->Add("SelStockDlg", [&picked](TForm& form) {
    auto& picker = static_cast<TSelStockDlg&>(form);
    EXPECT_EQ(picker.Mode(), 0) << "no option rows";
    EXPECT_EQ(picker.ListBox2->ItemIndex(), 3) << "the first preset block";
    picked = picker.chosen;
    picker.Button1->Click();
  });
  ScriptEditor("沪铝(AL01)", [](TModifyAlert& editor) {
    editor.CheckBox2->SetChecked(true);
    editor.Edit_Low->SetText("15000");
  });
  Press(list->BAdd);
  EXPECT_EQ(picked, Shf(1));
  EXPECT_EQ(SelStockDlg, nullptr);
  ASSERT_EQ(engine.alarms.GetSize(), 1);
  EXPECT_EQ(engine.alarms[0].stk, Shf(1));
  EXPECT_EQ(engine.alarms[0].priceLower, 15000.0f);
  EXPECT_TRUE(std::isnan(engine.alarms[0].priceUpper));
  EXPECT_EQ(GridRow(list->BaseGrid, 1),
            (std::vector<std::string>{"AL01", "沪铝", "", "15000", "", "", "", AlarmList::kArmedText}));
  EXPECT_EQ(list->BaseGrid->Row(), 1);
  EXPECT_EQ(SaveCount(), 1u);
  EXPECT_EQ(counting.resubscribes, 1);

  // Cancelled in the picker, or in the editor: nothing added, nothing saved.
  runner->Add("SelStockDlg", [](TForm& form) { static_cast<TSelStockDlg&>(form).Button2->Click(); });
  list->N3->Click();
  runner->Add("SelStockDlg", [](TForm& form) { static_cast<TSelStockDlg&>(form).Button1->Click(); });
  ScriptEditor("沪铝(AL01)", [](TModifyAlert&) {}, false);
  Press(list->BAdd);
  EXPECT_EQ(engine.alarms.GetSize(), 1);
  EXPECT_EQ(SaveCount(), 1u);
  EXPECT_EQ(counting.resubscribes, 1);
  EXPECT_TRUE(boxes->Shown().empty());
}

TEST_F(AlarmWindowsTest, FullListRefusesToAddWithAMessage) {
  AlarmList* list = List();
  while (engine.alarms.GetSize() < TAlarm::kMaxAlarms) engine.alarms.Add(Alarmed(Sh(0), 10));
  Press(list->BAdd);   // no picker: the runner has no script for one
  ASSERT_EQ(boxes->Count(), 1u);
  const MessageBoxRequest box = boxes->Shown()[0];
  EXPECT_EQ(box.text, "报警项目个数已达到上限，无法添加。  ");
  EXPECT_EQ(box.caption, "错误");
  EXPECT_EQ(box.icon, static_cast<UINT>(MB_ICONERROR));
  EXPECT_TRUE(box.topMost);
  EXPECT_EQ(engine.alarms.GetSize(), TAlarm::kMaxAlarms);
  EXPECT_EQ(SaveCount(), 0u);
}

TEST_F(AlarmWindowsTest, ModifyReplacesTheEntryInPlaceOnOkAndCancelKeepsItAsItWas) {
  engine.alarms.Add(Alarmed(Sh(0), 10, 0x01, 5, 9, 45));   // fired
  engine.alarms.Add(Alarmed(Sh(1), 20));
  AlarmList* list = List();
  list->BaseGrid->SetRow(1);

  // Cancel: the alarm stays where it was, fired, and nothing is saved.
  ScriptEditor("浦发银行(600000)", [](TModifyAlert& editor) {
    EXPECT_EQ(editor.Edit_Up->Text(), "10.00");
    editor.Edit_Up->SetText("11");
  }, false);
  Press(list->BModify);
  ASSERT_EQ(engine.alarms.GetSize(), 2);
  EXPECT_EQ(engine.alarms[0].stk, Sh(0));
  EXPECT_EQ(engine.alarms[0].priceUpper, 10.0f);
  EXPECT_EQ(engine.alarms[0].reasons, 0x01u);
  EXPECT_EQ(engine.alarms[0].triggerTime[4], 9);
  EXPECT_EQ(engine.alarms[1].stk, Sh(1));
  EXPECT_EQ(list->BaseGrid->Cells(7, 1), AlarmList::kFiredText);
  EXPECT_EQ(SaveCount(), 0u);

  // OK: the edited copy in the same place, armed again, saved, and the quotes asked again.
  ScriptEditor("浦发银行(600000)", [](TModifyAlert& editor) { editor.Edit_Up->SetText("11"); });
  list->BaseGrid->OnDblClick(list->BaseGrid);
  ASSERT_EQ(engine.alarms.GetSize(), 2);
  EXPECT_EQ(engine.alarms[0].stk, Sh(0));
  EXPECT_EQ(engine.alarms[0].priceUpper, 11.0f);
  EXPECT_EQ(engine.alarms[0].reasons, 0u);
  EXPECT_EQ(engine.alarms[0].triggerTime[0], 0);
  EXPECT_EQ(engine.alarms[1].stk, Sh(1));
  EXPECT_EQ(GridRow(list->BaseGrid, 1),
            (std::vector<std::string>{"600000", "浦发银行", "11.00", "", "", "", "", AlarmList::kArmedText}));
  EXPECT_EQ(list->BaseGrid->Row(), 1);
  EXPECT_EQ(SaveCount(), 1u);
  EXPECT_EQ(counting.resubscribes, 1);

  // No alarm behind the selected row: nothing opens.
  engine.alarms.SetSize(0);
  list->FillAlarmGrid();
  Press(list->BModify);
}

TEST_F(AlarmWindowsTest, DeleteAndClearAskFirstAndSaveWhatChanged) {
  engine.alarms.Add(Alarmed(Sh(0), 10));
  engine.alarms.Add(Alarmed(Sh(1), 20));
  engine.alarms.Add(Alarmed(Shf(0), 30));
  AlarmList* list = List();
  list->BaseGrid->SetRow(2);

  boxes->Answer(IDNO);
  Press(list->BEraise);
  ASSERT_EQ(boxes->Count(), 1u);
  EXPECT_EQ(boxes->Shown()[0].text, "删除 邯郸钢铁 ？  ");
  EXPECT_EQ(boxes->Shown()[0].caption, "确认");
  EXPECT_EQ(boxes->Shown()[0].buttons, static_cast<UINT>(MB_YESNO));
  EXPECT_TRUE(boxes->Shown()[0].topMost);
  EXPECT_EQ(engine.alarms.GetSize(), 3);

  boxes->Answer(IDYES);
  list->N4->Click();
  ASSERT_EQ(engine.alarms.GetSize(), 2);
  EXPECT_EQ(engine.alarms[1].stk, Shf(0));
  EXPECT_EQ(list->BaseGrid->Cells(1, 2), "沪铜");
  EXPECT_EQ(SaveCount(), 1u);
  EXPECT_EQ(counting.resubscribes, 1);

  boxes->Answer(IDNO);
  Press(list->BRemoveAll);
  EXPECT_EQ(boxes->Shown().back().text, "删除全部项目？  ");
  EXPECT_EQ(engine.alarms.GetSize(), 2);
  boxes->Answer(IDYES);
  list->N5->Click();
  EXPECT_EQ(engine.alarms.GetSize(), 0);
  EXPECT_EQ(list->BaseGrid->RowCount(), 2);
  EXPECT_EQ(list->BaseGrid->Cells(0, 1), "");
  EXPECT_EQ(SaveCount(), 2u);
  EXPECT_EQ(counting.resubscribes, 2);

  // An empty list: 删除 and 清空列表 do nothing and ask nothing.
  const std::size_t asked = boxes->Count();
  Press(list->BEraise);
  Press(list->BRemoveAll);
  EXPECT_EQ(boxes->Count(), asked);
  EXPECT_EQ(SaveCount(), 2u);
}

TEST_F(AlarmWindowsTest, SwitchesFollowTheCheckBoxesAndAreSavedWhenTheyChange) {
  engine.soundSwitch = 0;
  engine.popupSwitch = 1;
  AlarmList* list = List();
  EXPECT_FALSE(list->CBSound->Checked());
  EXPECT_TRUE(list->CBPopWin->Checked());
  EXPECT_FALSE(list->CBPopWin->Visible());
  EXPECT_EQ(SaveCount(), 0u) << "showing the switches changes nothing";

  list->CBSound->SetChecked(true);
  EXPECT_EQ(engine.soundSwitch, 1);
  EXPECT_EQ(SaveCount(), 1u);
  list->CBPopWin->SetChecked(false);
  EXPECT_EQ(engine.popupSwitch, 0);
  EXPECT_EQ(SaveCount(), 2u);
}

TEST_F(AlarmWindowsTest, ToolBarItemAndEscapeAndClosingOnlyHide) {
  AlarmList* list = List();
  list->Show();
  EXPECT_TRUE(list->N8->Checked());
  list->N8->Click();
  EXPECT_FALSE(list->N8->Checked());
  EXPECT_FALSE(list->ToolBar1->Visible());
  list->N8->Click();
  EXPECT_TRUE(list->ToolBar1->Visible());

  WORD key = 27;
  list->BaseGrid->OnKeyDown(list->BaseGrid, key, TShiftState());
  EXPECT_FALSE(list->Visible());
  list->Show();
  list->Close();
  EXPECT_FALSE(list->Visible());
  list->Show();
  list->N6->Click();
  EXPECT_FALSE(list->Visible());

  // 报警记录: the triggered-alarm window, made once and then refilled.
  Press(list->tbToolBar1);
  ASSERT_NE(AlarmWin, nullptr);
  EXPECT_TRUE(AlarmWin->Visible());
  ::TAlarmWin* made = AlarmWin;
  engine.alarms.Add(Alarmed(Sh(0), 10, 0x01, 5, 9, 30));
  list->N2->Click();
  EXPECT_EQ(AlarmWin, made);
  EXPECT_EQ(dynamic_cast<TriggeredWindow*>(AlarmWin)->RowCount(), 1);
}

// ---- The views' 加入预警 and the shell's editor ------------------------------------------------

TEST_F(AlarmWindowsTest, QuoteListAddsThroughTheRegisteredEditorAndNothingAtOneHundred) {
  zuvo::trading::InstallAlarmDialogs();
  VIEW_ATTR_12 attr;
  DefaultViewAttr(VIEW_REPORT, &attr);
  attr.instrument = Sh(1);
  auto* view = new TReportView(page, &attr, nullptr, nullptr, nullptr);
  view->SetBounds(0, 0, 500, 300);
  view->InitView();
  ProcessPendingMessages();
  counting.resubscribes = 0;

  while (engine.alarms.GetSize() < TAlarm::kMaxAlarms - 1) engine.alarms.Add(Alarmed(Sh(0), 10));
  ScriptEditor("邯郸钢铁(600001)", [](TModifyAlert& editor) {
    editor.CheckBox3->SetChecked(true);
    editor.Edit_CurVol->SetText("300");
  });
  view->N8Click(view->N8);
  ASSERT_EQ(engine.alarms.GetSize(), TAlarm::kMaxAlarms);
  EXPECT_EQ(engine.alarms[TAlarm::kMaxAlarms - 1].stk, Sh(1));
  EXPECT_EQ(engine.alarms[TAlarm::kMaxAlarms - 1].tradeVolUpper, 300.0f);
  EXPECT_EQ(counting.resubscribes, 1);

  // The 101st: the engine takes nothing, and nobody says anything.
  ScriptEditor("邯郸钢铁(600001)", [](TModifyAlert& editor) {
    editor.CheckBox3->SetChecked(true);
    editor.Edit_CurVol->SetText("400");
  });
  view->N8Click(view->N8);
  EXPECT_EQ(engine.alarms.GetSize(), TAlarm::kMaxAlarms);
  EXPECT_EQ(counting.resubscribes, 1);
  EXPECT_TRUE(boxes->Shown().empty());
  zuvo::trading::RemoveAlarmDialogs();
}

TEST_F(AlarmWindowsTest, ChartAddsThroughTheRegisteredCommandAndNothingAtOneHundred) {
  const AlarmMakers savedMakers = RegisterAlarmMakers({});
  RegisterAlarmMakers(savedMakers);
  const SmartOrderSender savedSender = SetSmartOrderSender(nullptr);
  zuvo::trading::RegisterTrading();
  auto* chart = Make<charttest::TestKLine>(Sh(0));

  ScriptEditor("浦发银行(600000)", [](TModifyAlert& editor) {
    editor.CheckBox2->SetChecked(true);
    editor.Edit_Low->SetText("9.5");
  });
  chart->A2->Click();
  ASSERT_EQ(engine.alarms.GetSize(), 1);
  EXPECT_EQ(engine.alarms[0].stk, Sh(0));
  EXPECT_EQ(engine.alarms[0].priceLower, 9.5f);
  EXPECT_EQ(SaveCount(), 1u);
  EXPECT_EQ(counting.resubscribes, 1);

  // Cancelled: nothing.
  ScriptEditor("浦发银行(600000)", [](TModifyAlert&) {}, false);
  chart->A2Click(chart->A2);
  EXPECT_EQ(engine.alarms.GetSize(), 1);

  // At 100 alarms nothing happens at all: no editor, no message.
  while (engine.alarms.GetSize() < TAlarm::kMaxAlarms) engine.alarms.Add(Alarmed(Sh(1), 10));
  chart->A2Click(chart->A2);
  EXPECT_EQ(engine.alarms.GetSize(), TAlarm::kMaxAlarms);
  EXPECT_TRUE(boxes->Shown().empty());
  EXPECT_EQ(counting.resubscribes, 1);

  // Without the engine the item does nothing either.
  Alarm = nullptr;
  chart->A2Click(chart->A2);
  Alarm = &engine;

  Free(chart);
  zuvo::chart::SetAddAlarmCommand(nullptr);
  zuvo::trading::RemoveAlarmDialogs();
  RegisterAlarmMakers(savedMakers);
  SetSmartOrderSender(savedSender);
}

// ---- The triggered-alarm window ------------------------------------------------------------

TEST_F(AlarmWindowsTest, TriggeredRowsNewestFirstWithTheZoneShiftedTimeAndTheCurrentPrice) {
  const std::int8_t savedOffset = TimeZones.effective[kShf][0].offset;
  TimeZones.effective[kShf][0].offset = 1;
  MarketTables[kSh]->quotes[0].last = 1234;      // 12.34 at two decimals
  MarketTables[kShf]->quotes[0].last = 5678000;  // 56780 without decimals

  engine.alarms.Add(Alarmed(Sh(0), 10, 0x01 | 0x20, 5, 14, 30));   // price and volume: price first
  engine.alarms.Add(Alarmed(Sh(1), 10));                            // armed: not listed
  engine.alarms.Add(Alarmed(Shf(0), 10, 0x40 | 0x20, 5, 23, 50));  // after midnight in its zone
  auto* window = dynamic_cast<TriggeredWindow*>(zuvo::trading::NewTriggeredAlarmWindow(nullptr));
  AlarmWin = window;
  EXPECT_EQ(window->Caption(), "预警系统");
  EXPECT_EQ(GridRow(window->AlarmGrid, 0), (std::vector<std::string>{"商品名称", "报警时间", "当前价格", "报警原因"}));
  ASSERT_EQ(window->RowCount(), 2);
  EXPECT_EQ(GridRow(window->AlarmGrid, 1), (std::vector<std::string>{"沪铜", "2026-12-06 00:50", "56780", "成交量上限"}));
  EXPECT_EQ(GridRow(window->AlarmGrid, 2),
            (std::vector<std::string>{"浦发银行", "2026-12-05 14:30", "12.34", "超过价格上限"}));
  EXPECT_EQ(window->RowInstrument(0), Shf(0));
  EXPECT_EQ(window->RowInstrument(1), Sh(0));

  // The price is the one at the time of filling, not the one that fired.
  MarketTables[kSh]->quotes[0].last = 1300;
  window->FillTriggeredGrid();
  EXPECT_EQ(window->AlarmGrid->Cells(2, 2), "13.00");

  // Nothing fired: one empty row.
  engine.alarms.SetSize(0);
  window->FillTriggeredGrid();
  EXPECT_EQ(window->RowCount(), 0);
  EXPECT_EQ(window->AlarmGrid->RowCount(), 2);
  EXPECT_EQ(GridRow(window->AlarmGrid, 1), std::vector<std::string>(4, ""));
  TimeZones.effective[kShf][0].offset = savedOffset;
}

// The hint under the grid reads as two sentences, one a line: the run of spaces in it is where
// it breaks, and no part of the second sentence runs on in the first line. Read back by pixels.
TEST_F(AlarmWindowsTest, TheHintShowsOneSentenceALine) {
  auto* window = dynamic_cast<TriggeredWindow*>(zuvo::trading::NewTriggeredAlarmWindow(nullptr));
  AlarmWin = window;
  const std::vector<std::string> sentences = {"提示: 已经报警过的项目，不会继续报警。", "除非再次对其进行设置。"};
  EXPECT_EQ(testsupport::LabelLines(*window->Label1), sentences);
  EXPECT_TRUE(testsupport::LabelInk(*window->Label1) == testsupport::TextInk(*window->Label1, sentences))
      << "the label draws the two sentences, one a line";
}

TEST_F(AlarmWindowsTest, StopSoundsButtonStopsTheEngineSoundsAndCloseOnlyHides) {
  auto* window = dynamic_cast<TriggeredWindow*>(zuvo::trading::NewTriggeredAlarmWindow(nullptr));
  AlarmWin = window;
  window->Show();
  window->XPButton4->Click();
  EXPECT_EQ(engine.calls, (std::vector<std::string>{"StopSounds"}));
  EXPECT_TRUE(window->Visible());
  window->XPButton3->Click();
  EXPECT_FALSE(window->Visible());
  window->Show();
  window->Close();
  EXPECT_FALSE(window->Visible());
  EXPECT_EQ(AlarmWin, window) << "kept for the next time";
  // Without a main window 查看走势 opens nothing and the window stays.
  engine.alarms.Add(Alarmed(Sh(0), 10, 0x01, 5, 9, 30));
  window->FillTriggeredGrid();
  window->Show();
  window->AlarmGrid->SetRow(1);
  window->XPButton1->Click();
  EXPECT_TRUE(window->Visible());
}

}  // namespace
