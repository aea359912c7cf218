// The drawn figures' two dialogs: the text dialog (its reset of the figure's font and colour, the
// text and face cut on character boundaries, an empty text as cancel, the font dialog, the text
// measured in the chosen font, the figures' hook) and the property dialog (one or two groups,
// the values shown and read, prices that are not numbers, the snap of edited times to the time
// axis on daily, weekly and minute charts, an empty axis, dates beyond the axis and beyond what
// a PackedTime holds). Modal runs are played by scripts.
#include "chart/Lineproperty.h"
#include "chart/Textline.h"

#include "LineFixture.h"
#include "platform/forms/CommonDialog.h"
#include "platform/forms/DateControl.h"
#include "platform/kernel/DateTime.h"
#include "platform/forms/Form.h"
#include "platform/windows/Message.h"
#include "platform/forms/Panel.h"
#include "shell/ModalDialog.h"
#include "widgets/Xpbutton.h"
#include "widgets/Xpedit.h"

#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace linetest {
namespace {

using zuvo::platform::FontChoice;
using zuvo::platform::ScopedScriptedDialogs;
using zuvo::platform::ScopedScriptedModalRunner;

class LineDialogsTest : public LineChart {
 protected:
  void SetUp() override {
    LineChart::SetUp();
    runner->OnFailure = [](const std::string& text) { ADD_FAILURE() << text; };
    owner = NewForm<TForm>(nullptr);
    owner->SetName("ChartStandIn");
  }
  void TearDown() override {
    TComponent::Free(owner);
    zuvo::platform::ProcessPendingMessages();
    LineChart::TearDown();
  }

  // A figure of the kind whose anchors sit at the given times and prices.
  std::unique_ptr<TLine> Figure(int kind, PackedTime t0, float p0, PackedTime t1 = 0, float p1 = 0) {
    std::unique_ptr<TLine> line = Make(kind);
    line->anchors[0].time = t0;
    line->anchors[0].price = p0;
    line->anchors[0].state = kPointSet;
    if (line->anchorCount > 1) {
      line->anchors[1].time = t1;
      line->anchors[1].price = p1;
      line->anchors[1].state = kPointSet;
    }
    line->state = kLinePlaced;
    return line;
  }

  // Plays the text dialog: the text typed, the font button pressed first when asked, then 确定
  // or 取消. Notes whether the modal-dialog flag was up meanwhile.
  void ScriptText(const std::string& text, bool confirm, bool font = false) {
    runner->Add("TTextLineDlg", [this, text, confirm, font](TForm& form) {
      auto& dialog = static_cast<TTextLineDlg&>(form);
      modalDuring = ModalDialogOpen();
      if (font) dialog.Button3->Click();
      dialog.Edit1->SetText(text);
      (confirm ? dialog.Button1 : dialog.Button2)->Click();
    });
  }

  // Plays the property dialog: `edit` fills the controls, then 确定 or 取消.
  void ScriptProperties(std::function<void(TLinePropertyDlg&)> edit, bool confirm) {
    runner->Add("TLinePropertyDlg", [this, edit, confirm](TForm& form) {
      auto& dialog = static_cast<TLinePropertyDlg&>(form);
      modalDuring = ModalDialogOpen();
      if (edit) edit(dialog);
      (confirm ? dialog.XPButton2 : dialog.XPButton3)->Click();
    });
  }

  static void SetPoint(TDateTimePicker* date, TDateTimePicker* time, int year, int month, int day, int hour,
                       int minute) {
    date->SetDate(EncodeDate(year, month, day));
    time->SetTime(EncodeTime(hour, minute, 0, 0));
  }

  ScopedScriptedModalRunner runner;
  ScopedScriptedDialogs dialogs;
  TForm* owner = nullptr;
  bool modalDuring = false;
};

// ---- Text dialog ----------------------------------------------------------------------------

TEST_F(LineDialogsTest, TextDialogResetsTheFigureFontAndPicksBlackOrWhiteByTheBackground) {
  struct Case {
    COLORREF background;
    COLORREF expected;
  };
  const Case cases[] = {
      {RGB(255, 255, 255), RGB(0, 0, 0)},
      {RGB(128, 128, 128), RGB(0, 0, 0)},        // brightness 128000
      {RGB(0, 173, 232), RGB(255, 255, 255)},    // brightness 127999: still dark
      {RGB(0, 0, 0), RGB(255, 255, 255)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.background);
    ColorTable[0] = c.background;
    std::unique_ptr<TLine> line = Make(kKindText);
    line->fontHeight = 40;
    line->fontStyle = kFontBold | kFontItalic;
    std::strcpy(line->fontFace, "Arial");
    auto* dialog = new TTextLineDlg(owner, *line);
    EXPECT_EQ(line->color, c.expected);
    EXPECT_EQ(line->fontHeight, 15);
    EXPECT_EQ(line->fontStyle, 0u);
    EXPECT_STREQ(line->fontFace, "Tahoma");
    EXPECT_EQ(dialog->Caption(), "请输入文字");
    EXPECT_EQ(dialog->ClientWidth(), 293);
    EXPECT_EQ(dialog->ClientHeight(), 82);
    EXPECT_EQ(dialog->Edit1->Text(), "");
    TComponent::Free(dialog);
  }
}

TEST_F(LineDialogsTest, TextDialogStoresTheTextCutOnACharacterAndEmptyIsCancel) {
  std::string chinese;
  for (int i = 0; i < 150; ++i) chinese += "涨";   // 300 bytes
  struct Case {
    const char* name;
    std::string typed;
    bool confirm;
    bool accepted;
    std::string stored;
  };
  const Case cases[] = {
      {"plain", "突破", true, true, "突破"},
      {"cut inside the 128th character", chinese, true, true, chinese.substr(0, 254)},
      {"255 bytes kept", "a" + chinese.substr(0, 254), true, true, "a" + chinese.substr(0, 254)},
      {"empty", "", true, false, ""},
      {"cancelled", "突破", false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TLine> line = Make(kKindText);
    ScriptText(c.typed, c.confirm);
    EXPECT_EQ(RunTextLineDialog(line.get(), owner), c.accepted);
    if (!c.accepted) continue;
    EXPECT_EQ(std::string(line->text), c.stored);
    const SIZE expected = MeasureLineText(c.stored.c_str(), 15, 0, "Tahoma");
    EXPECT_GT(expected.cx, 0);
    EXPECT_EQ(line->textSize.cx, expected.cx);
    EXPECT_EQ(line->textSize.cy, expected.cy);
  }
  EXPECT_EQ(runner->Ran().size(), std::size(cases));
}

TEST_F(LineDialogsTest, FontButtonTakesTheChosenFontIntoTheFigureAndTheMeasure) {
  std::string longFace;
  for (int i = 0; i < 20; ++i) longFace += "宋";   // 40 bytes: 31 ends inside a character
  ColorTable[0] = RGB(0, 0, 0);
  std::unique_ptr<TLine> line = Make(kKindText);
  dialogs->AnswerFont(FontChoice{longFace, -20, static_cast<TFontStyles>(FontStyleBit(fsBold) | FontStyleBit(fsItalic) |
                                                                          FontStyleBit(fsStrikeOut)),
                                 static_cast<TColor>(RGB(10, 20, 30))});
  ScriptText("W", true, true);
  ASSERT_TRUE(RunTextLineDialog(line.get(), owner));

  // The font dialog was opened on the figure's font and colour (white on the dark chart).
  ASSERT_EQ(dialogs->Asked().size(), 1u);
  const FontChoice asked = dialogs->Asked()[0].font;
  EXPECT_EQ(asked.name, "Tahoma");
  EXPECT_EQ(asked.height, 15);
  EXPECT_EQ(asked.style, 0);
  EXPECT_EQ(static_cast<COLORREF>(asked.color), RGB(255, 255, 255));

  EXPECT_EQ(line->fontHeight, -20);
  EXPECT_EQ(line->fontStyle, kFontBold | kFontItalic | kFontStrikeout);
  EXPECT_EQ(line->color, RGB(10, 20, 30));
  EXPECT_EQ(std::string(line->fontFace), longFace.substr(0, 30));
  // Italic text is measured half its height wider than the same text upright.
  const SIZE upright = MeasureLineText("W", -20, kFontBold | kFontStrikeout, longFace.substr(0, 30).c_str());
  EXPECT_EQ(line->textSize.cx, upright.cx + 10);
  EXPECT_EQ(line->textSize.cy, upright.cy);

  // A cancelled font dialog changes nothing.
  std::unique_ptr<TLine> other = Make(kKindText);
  dialogs->Cancel();
  ScriptText("W", true, true);
  ASSERT_TRUE(RunTextLineDialog(other.get(), owner));
  EXPECT_EQ(other->fontHeight, 15);
  EXPECT_EQ(other->fontStyle, 0u);
  EXPECT_STREQ(other->fontFace, "Tahoma");
}

TEST_F(LineDialogsTest, InstalledDialogAsksForTheTextWhenATextFigureIsPlaced) {
  InstallTextLineDialog();
  Image image;
  struct Case {
    std::string typed;
    bool kept;
  };
  for (const Case& c : {Case{"买点", true}, Case{"", false}}) {
    SCOPED_TRACE(c.typed);
    std::unique_ptr<TLine> line = Make(kKindText);
    modalDuring = false;
    ScriptText(c.typed, true);
    EXPECT_EQ(line->MouseClick(Centre(3), RowOf(12.0), image.dc()), c.kept);
    EXPECT_TRUE(modalDuring);
    EXPECT_FALSE(ModalDialogOpen());
    if (c.kept) {
      EXPECT_EQ(line->state, kLinePlaced);
      EXPECT_STREQ(line->text, "买点");
    }
  }
}

// ---- Property dialog ------------------------------------------------------------------------

TEST_F(LineDialogsTest, PropertyDialogShowsOneGroupForAOnePointFigure) {
  struct Case {
    int kind;
    bool twoPoints;
  };
  for (const Case& c : {Case{kKindHorizontal, false}, Case{kKindUpArrow, false}, Case{kKindText, false},
                        Case{kKindSegment, true}, Case{kKindGolden, true}}) {
    SCOPED_TRACE(c.kind);
    std::unique_ptr<TLine> line = Figure(c.kind, MakePackedTime(2024, 3, 5, 9, 45), 12.25f,
                                         MakePackedTime(2024, 3, 8, 14, 5), 17.5f);
    line->color = RGB(1, 2, 3);
    auto* dialog = new TLinePropertyDlg(*line, owner);
    EXPECT_EQ(dialog->Caption(), "自画线属性");
    EXPECT_EQ(dialog->kind, c.kind);
    EXPECT_EQ(dialog->pointCount, c.twoPoints ? 2 : 1);
    EXPECT_EQ(dialog->colour, RGB(1, 2, 3));
    for (TControl* control : std::initializer_list<TControl*>{dialog->Label5, dialog->Label6, dialog->Label7,
                                                              dialog->Panel2, dialog->DateTimePicker3,
                                                              dialog->DateTimePicker4, dialog->Edit2})
      EXPECT_EQ(control->Visible(), c.twoPoints) << control->Name();
    if (c.twoPoints) {
      EXPECT_EQ(dialog->ClientHeight(), 200);
      EXPECT_EQ(dialog->XPButton2->Top(), 172);
      EXPECT_EQ(dialog->Edit2->Text(), "17.5000000");
      WORD h, m, s, ms;
      DecodeTime(dialog->DateTimePicker4->Time(), h, m, s, ms);
      EXPECT_EQ(h * 100 + m, 1405);
    } else {
      EXPECT_EQ(dialog->Height(), 158);
      for (auto* button : {dialog->XPButton1, dialog->XPButton2, dialog->XPButton3}) EXPECT_EQ(button->Top(), 92);
    }
    // The first group shows anchor 0: its date, its hour and minute, its price.
    WORD y, mo, d, h, m, s, ms;
    DecodeDate(dialog->DateTimePicker1->Date(), y, mo, d);
    DecodeTime(dialog->DateTimePicker2->Time(), h, m, s, ms);
    EXPECT_EQ(y * 10000 + mo * 100 + d, 20240305);
    EXPECT_EQ(h * 100 + m, 945);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(dialog->Edit1->Text(), "12.2500000");
    TComponent::Free(dialog);
  }
}

TEST_F(LineDialogsTest, PriceThatIsNotANumberReadsAsZero) {
  struct Case {
    const char* text;
    float price;
  };
  const Case cases[] = {
      {"12.5", 12.5f}, {" 7 ", 7.0f},   {"-3.25", -3.25f}, {"1e3", 1000.0f}, {"", 0.0f},
      {"abc", 0.0f},   {"12abc", 0.0f}, {"0x10", 0.0f},    {"nan", 0.0f},    {"inf", 0.0f},
      {"1e50", 0.0f},  {"1.2.3", 0.0f}, {"涨", 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseLinePrice(c.text), c.price);
  }
}

TEST_F(LineDialogsTest, EditedAnchorsSnapToTheBarOfTheirDayOnADailyChart) {
  // Whatever hour is entered, the anchor lands on its day's bar; outside the axis on its ends.
  struct Case {
    const char* name;
    int year, month, day, hour, minute;
    const char* price;
    PackedTime time;
    float expectedPrice;
    int column;
  };
  const Case cases[] = {
      {"hour dropped", 2024, 3, 5, 14, 30, "13.5", Day(4), 13.5f, 4},
      {"late on the last day", 2024, 3, 20, 23, 59, "11", Day(19), 11.0f, 19},
      {"after the axis", 2024, 4, 10, 9, 30, "12", Day(19), 12.0f, 19},
      {"before the axis", 2023, 12, 1, 10, 0, "12", Day(0), 12.0f, 0},
      {"not a number", 2024, 3, 2, 0, 0, "x", Day(1), 0.0f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TLine> line = Figure(kKindHorizontal, Day(7), 15.0f);
    ScriptProperties(
        [&c](TLinePropertyDlg& d) {
          SetPoint(d.DateTimePicker1, d.DateTimePicker2, c.year, c.month, c.day, c.hour, c.minute);
          d.Edit1->SetText(c.price);
        },
        true);
    modalDuring = false;
    ASSERT_TRUE(RunLinePropertyDialog(owner, *line, 8, times_.data(), static_cast<std::uint32_t>(times_.size())));
    EXPECT_TRUE(modalDuring);
    EXPECT_FALSE(ModalDialogOpen());
    EXPECT_EQ(line->anchors[0].time, c.time);
    EXPECT_EQ(line->anchors[0].price, c.expectedPrice);
    EXPECT_EQ(line->anchors[0].x, Centre(c.column));
    if (c.expectedPrice >= 10.0f) {
      EXPECT_EQ(line->anchors[0].y, RowOf(c.expectedPrice));
    }
  }
}

TEST_F(LineDialogsTest, WeeklyChartKeepsDatesAndTakesTheWeekEndingAfterThem) {
  // A weekly axis of Fridays in March 2024.
  const std::vector<std::uint32_t> fridays = {MakePackedTime(2024, 3, 1), MakePackedTime(2024, 3, 8),
                                              MakePackedTime(2024, 3, 15), MakePackedTime(2024, 3, 22)};
  std::unique_ptr<TLine> line = Figure(kKindSegment, fridays[0], 11.0f, fridays[1], 12.0f);
  line->context.times = fridays.data();
  line->context.timeCount = static_cast<std::uint32_t>(fridays.size());
  ScriptProperties(
      [](TLinePropertyDlg& d) {
        SetPoint(d.DateTimePicker1, d.DateTimePicker2, 2024, 3, 13, 10, 0);   // a Wednesday
        SetPoint(d.DateTimePicker3, d.DateTimePicker4, 2024, 3, 22, 15, 0);   // a Friday, afternoon
        d.Edit2->SetText("19.75");
      },
      true);
  ASSERT_TRUE(RunLinePropertyDialog(owner, *line, 9, fridays.data(), static_cast<std::uint32_t>(fridays.size())));
  EXPECT_EQ(line->anchors[0].time, fridays[2]);
  EXPECT_EQ(line->anchors[0].price, 11.0f);
  EXPECT_EQ(line->anchors[0].x, Centre(2));
  // The afternoon of the last Friday is that Friday's bar, not past the axis.
  EXPECT_EQ(line->anchors[1].time, fridays[3]);
  EXPECT_EQ(line->anchors[1].price, 19.75f);
  EXPECT_EQ(line->anchors[1].x, Centre(3));
}

TEST_F(LineDialogsTest, MinuteChartKeepsTheTimeAndTakesTheNextBar) {
  const std::vector<std::uint32_t> minutes = {MakePackedTime(2024, 3, 5, 9, 45), MakePackedTime(2024, 3, 5, 10, 0),
                                              MakePackedTime(2024, 3, 5, 10, 15)};
  std::unique_ptr<TLine> line = Figure(kKindUpArrow, minutes[0], 11.0f);
  ScriptProperties([](TLinePropertyDlg& d) { SetPoint(d.DateTimePicker1, d.DateTimePicker2, 2024, 3, 5, 9, 46); },
                   true);
  ASSERT_TRUE(RunLinePropertyDialog(owner, *line, 6, minutes.data(), static_cast<std::uint32_t>(minutes.size())));
  EXPECT_EQ(line->anchors[0].time, minutes[1]);
}

TEST_F(LineDialogsTest, EmptyAxisKeepsTheTimesAsEdited) {
  struct Case {
    int period;
    PackedTime expected;
  };
  for (const Case& c : {Case{8, MakePackedTime(2024, 3, 5)}, Case{5, MakePackedTime(2024, 3, 5, 14, 30)}}) {
    SCOPED_TRACE(c.period);
    std::unique_ptr<TLine> line = Figure(kKindSegment, Day(1), 11.0f, Day(2), 12.0f);
    line->context.times = nullptr;
    line->context.timeCount = 0;
    ScriptProperties(
        [](TLinePropertyDlg& d) {
          SetPoint(d.DateTimePicker1, d.DateTimePicker2, 2024, 3, 5, 14, 30);
          d.Edit1->SetText("13");
        },
        true);
    ASSERT_TRUE(RunLinePropertyDialog(owner, *line, c.period, nullptr, 0));
    EXPECT_EQ(line->anchors[0].time, c.expected);
    EXPECT_EQ(line->anchors[0].price, 13.0f);
    EXPECT_EQ(line->anchors[1].time, Day(2));
    // Nothing to map onto: the pixels say so.
    EXPECT_EQ(line->anchors[0].x, -1);
  }
}

TEST_F(LineDialogsTest, ColourAndDatesBeyondWhatTheTimeWordHolds) {
  std::unique_ptr<TLine> line = Figure(kKindSegment, Day(1), 11.0f, Day(2), 12.0f);
  dialogs->AnswerColor(static_cast<TColor>(0x7F123456));
  ScriptProperties(
      [](TLinePropertyDlg& d) {
        d.XPButton1->Click();
        SetPoint(d.DateTimePicker3, d.DateTimePicker4, 5000, 1, 1, 12, 0);
      },
      true);
  ASSERT_TRUE(RunLinePropertyDialog(owner, *line, 5, nullptr, 0));
  ASSERT_EQ(dialogs->Asked().size(), 1u);
  EXPECT_EQ(static_cast<COLORREF>(dialogs->Asked()[0].color), RGB(255, 0, 0));
  EXPECT_EQ(line->color, 0x123456u);
  // The year 5000 cannot be packed: the latest day the word holds, not a wrapped early year.
  EXPECT_EQ(line->anchors[1].time, MakePackedTime(4095, 12, 31, 12, 0));
}

TEST_F(LineDialogsTest, CancelLeavesTheFigureAsItWas) {
  std::unique_ptr<TLine> line = Figure(kKindSegment, Day(1), 11.0f, Day(2), 12.0f);
  const LinePoint before0 = line->anchors[0];
  dialogs->AnswerColor(static_cast<TColor>(RGB(0, 0, 255)));
  ScriptProperties(
      [](TLinePropertyDlg& d) {
        d.XPButton1->Click();
        SetPoint(d.DateTimePicker1, d.DateTimePicker2, 2024, 3, 9, 0, 0);
        d.Edit1->SetText("19");
      },
      false);
  EXPECT_FALSE(RunLinePropertyDialog(owner, *line, 8, times_.data(), static_cast<std::uint32_t>(times_.size())));
  EXPECT_EQ(line->color, RGB(255, 0, 0));
  EXPECT_EQ(line->anchors[0].time, before0.time);
  EXPECT_EQ(line->anchors[0].price, before0.price);
  EXPECT_FALSE(ModalDialogOpen());
}

}  // namespace
}  // namespace linetest
