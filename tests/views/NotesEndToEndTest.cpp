// The notes view against the local quote server, as a trader reads it: every list the view can
// show (上海信息 and 深圳信息 by their radio buttons, the others as a page's view or the main
// window's commands load them), and in each list every note, opened by a double click on its row
// (the first of each list by Enter), shows the note's own text, never "无此项资料". The real view in
// the real main window, over the small market and over the full-size one.
#include "views/ViewServerFixture.h"

#include "MarketModel.h"
#include "core/PackedTime.h"
#include "platform/windows/Input.h"
#include "platform/windows/Message.h"
#include "quoteserver/ServerFixture.h"
#include "shell/ViewTypes.h"
#include "views/NoteList.h"
#include "views/Zqnote.h"
#include "widgets/Xpradiobutton.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using viewservertest::ViewServerTest;
using zuvo::model::MarketSize;
using zuvo::platform::SimulateKey;
using zuvo::platform::SimulateMouse;

constexpr std::uint8_t kNotesType = 16;

// UTC seconds of a moment in the markets' time (UTC+8).
std::int64_t At(int year, int month, int day, int hour, int minute) {
  return zuvo::model::UnixFromPacked(MakePackedTime(year, month, day, hour, minute)) - 8 * 3600;
}

std::string PaneText(zuvo::views::TTextPane& pane) {
  std::string text;
  for (const std::string& line : pane.TextLines()) text += line;
  return text;
}

// A text as the pane shows it: its lines without their breaks.
std::string WithoutBreaks(const std::string& text) {
  std::string shown;
  for (char c : text) {
    if (c != '\r' && c != '\n') shown += c;
  }
  return shown;
}

class NotesEndToEnd : public ViewServerTest, public testing::WithParamInterface<MarketSize> {
 protected:
  void SetUp() override {
    ViewServerTest::SetUp();
    if (GetParam() == MarketSize::kFull) {
      // Early in the model's history (a short chain of days to work out), in a folder of the
      // terminal's temporary install that is not its own tree.
      servedTree_ = install_.root() / "served-full";
      servedSize_ = MarketSize::kFull;
      ASSERT_TRUE(quoteservertest::WriteFullSizeTree(servedTree_, At(2015, 3, 2, 8, 0)));
      std::string error;
      fullModel_ = zuvo::model::MarketModel::Load(servedTree_, zuvo::model::kSampleSeed, &error, MarketSize::kFull,
                                                  At(2015, 3, 2, 10, 30));
      ASSERT_NE(fullModel_, nullptr) << error;
    }
  }
  std::int64_t Moment() const { return GetParam() == MarketSize::kFull ? At(2015, 3, 2, 10, 30) : nettest::kFridayMorning; }
  const zuvo::model::MarketModel& Served() const { return fullModel_ != nullptr ? *fullModel_ : Model(); }

  static void Key(HWND window, int key) {
    SimulateKey(window, key, true, 0);
    SimulateKey(window, key, false, 0);
    zuvo::platform::ProcessPendingMessages();
  }
  static void Click(HWND window, const TRect& r, bool twice) {
    const int x = (r.left + r.right) / 2;
    const int y = (r.top + r.bottom) / 2;
    SimulateMouse(window, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    SimulateMouse(window, WM_LBUTTONUP, x, y, 0);
    if (twice) {
      SimulateMouse(window, WM_LBUTTONDBLCLK, x, y, MK_LBUTTON);
      SimulateMouse(window, WM_LBUTTONUP, x, y, 0);
    }
    zuvo::platform::ProcessPendingMessages();
  }

  std::unique_ptr<zuvo::model::MarketModel> fullModel_;
};

TEST_P(NotesEndToEnd, EveryNoteOfEveryListOpensItsText) {
  StartFrame(Moment());
  if (HasFatalFailure()) return;
  // On screen and active, as the trader has it: clicks move the focus, keys go where it is.
  frame_->Show();
  zuvo::platform::SimulateSystemActivation(frame_->Handle());
  VIEW_ATTR_12 attr;
  ASSERT_NE(DefaultViewAttr(VIEW_NOTE, &attr), 0);
  attr.currentBlock = 0;
  auto* view = dynamic_cast<TZQNoteView*>(Show(attr));
  ASSERT_NE(view, nullptr);
  Settle(kNotesType, Asked(kNotesType));

  for (int list = 0; list < zuvo::views::kNoteListCount; ++list) {
    SCOPED_TRACE("list " + std::to_string(list));
    const std::uint64_t before = Asked(kNotesType);
    if (list == kShanghaiNotes || list == kShenzhenNotes) {
      auto* radio = list == kShanghaiNotes ? view->RadioButton1 : view->RadioButton2;
      if (view->category != list) Click(radio->Handle(), radio->ClientRect(), false);
    } else {
      view->LoadNoteList(list);
    }
    Settle(kNotesType, before);
    ASSERT_EQ(view->category, list);
    const std::vector<zuvo::model::Note> notes = Served().Notes(list, ServerNow());
    ASSERT_FALSE(notes.empty());
    ASSERT_EQ(view->NoteList->Items()->Count(), static_cast<int>(notes.size()));

    for (int row = 0; row < view->NoteList->Items()->Count(); ++row) {
      const zuvo::model::Note& note = notes[notes.size() - 1 - static_cast<std::size_t>(row)];   // newest on top
      SCOPED_TRACE("row " + std::to_string(row) + " " + std::string(note.entry.fileName));
      const std::uint64_t asked = Asked(kNotesType);
      TListBox* rows = view->NoteList;
      if (row == 0) {
        // Selected by a click, opened by Enter.
        Click(rows->Handle(), rows->ItemRect(row), false);
        ASSERT_EQ(rows->ItemIndex(), row);
        Key(rows->Handle(), VK_RETURN);
      } else {
        if (rows->ItemRect(row).bottom > rows->ClientHeight()) rows->SetTopIndex(row);
        Click(rows->Handle(), rows->ItemRect(row), true);
      }
      Settle(kNotesType, asked);
      ASSERT_TRUE(view->textPaneVisible) << "the note opened";
      EXPECT_EQ(PaneText(view->Pane()), WithoutBreaks(note.text));
      // Esc in the pane goes back to the list.
      Key(view->RichEdit1->Handle(), VK_ESCAPE);
      ASSERT_FALSE(view->textPaneVisible);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, NotesEndToEnd, testing::Values(MarketSize::kSmall, MarketSize::kFull),
                         [](const testing::TestParamInfo<MarketSize>& info) {
                           return info.param == MarketSize::kFull ? std::string("Full") : std::string("Small");
                         });

}  // namespace
