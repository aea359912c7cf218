// The notes view's fixture: a temporary install (bin/ the current directory), a bare page to make
// views in, the display zone of market 0 moved by +1 hour, distinct list colours, and a recording
// request client installed as the process's (online) unless a test takes it away. List and note
// files are written where the view reads them ("..\data\notes").
#pragma once

#include "data/FakeRequestClient.h"
#include "data/IRequestClient.h"
#include "data/TimeZones.h"
#include "data/UtilData.h"
#include "platform/windows/Message.h"
#include "shell/FakeShellHost.h"
#include "shell/PageWindow.h"
#include "shell/ShellSettingsFixture.h"
#include "shell/TestPage.h"
#include "support/TempInstall.h"
#include "views/NoteList.h"
#include "views/Zqnote.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace notestest {

// A record with a title, a file name (copied without a terminator when it fills the field), a
// stamp and the two values the note request passes on.
inline NoteRecord Note(const std::string& title, const std::string& fileName, std::uint32_t stamp = 0,
                       std::uint8_t flags = 0, std::uint16_t field2 = 0) {
  NoteRecord note{};
  std::memcpy(note.title, title.data(), std::min(title.size(), sizeof note.title));
  std::memcpy(note.fileName, fileName.data(), std::min(fileName.size(), sizeof note.fileName));
  note.stamp = stamp;
  note.flags = flags;
  note.field2 = field2;
  note.one = 1;
  return note;
}

// The stamp of 20YY-MM-DD HH:MM.
constexpr std::uint32_t Stamp(int yy, int month, int day, int hour, int minute) {
  return static_cast<std::uint32_t>(yy * 10000 + month * 100 + day) |
         (static_cast<std::uint32_t>(hour * 100 + minute) << 20);
}

inline std::string BytesOf(const std::vector<NoteRecord>& records) {
  std::string bytes(records.size() * sizeof(NoteRecord), '\0');
  if (!records.empty()) std::memcpy(bytes.data(), records.data(), bytes.size());
  return bytes;
}

inline std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i != 0 ? "\n" : "") + lines[i];
  return text;
}

class NotesFixture : public ::testing::Test {
 protected:
  static constexpr COLORREF kBackground = RGB(0, 0, 70);   // COLOR27
  static constexpr COLORREF kInk = RGB(230, 230, 0);       // COLOR28

  void SetUp() override {
    std::copy(std::begin(ColorTable), std::end(ColorTable), savedColors);
    ColorTable[26] = kBackground;
    ColorTable[27] = kInk;
    savedFont = FontTable[1];
    FontTable[1] = FontRecord{};
    std::snprintf(FontTable[1].face, sizeof FontTable[1].face, "%s", "宋体");
    FontTable[1].height = 12;   // FONT02
    savedZone = TimeZones.effective[0][0].offset;
    TimeZones.effective[0][0].offset = 1;
    previousHost = SetShellHost(&host);
    client = owner.Install(std::make_unique<FakeRequestClient>());
    page = new TMultiViewMain(nullptr);
    page->SetBounds(0, 0, 800, 600);
    page->Show();
    TZQNoteView::PanePresses().Reset();
  }
  void TearDown() override {
    FreeTestPage(page);
    zuvo::platform::ProcessPendingMessages();
    owner.Drop();
    SetShellHost(previousHost);
    TimeZones.effective[0][0].offset = savedZone;
    std::copy(std::begin(savedColors), std::end(savedColors), ColorTable);
    FontTable[1] = savedFont;
  }

  // A notes view of `category` (the attributes' current block), 600 x 400, not yet loaded.
  TZQNoteView* Make(int category = 0) {
    VIEW_ATTR_12 source;
    DefaultViewAttr(VIEW_NOTE, &source);
    source.currentBlock = static_cast<std::uint32_t>(category);
    auto* view = static_cast<TZQNoteView*>(zuvo::views::MakeNotesView(page, &source, nullptr, nullptr, nullptr));
    view->SetBounds(0, 0, 600, 400);
    return view;
  }
  // Goes offline: no request client from here on.
  void Offline() {
    owner.Drop();
    client = nullptr;
  }

  std::filesystem::path NotesFolder() const { return settings.install().bin() / ".." / "data" / "notes"; }
  void WriteList(int category, const std::vector<NoteRecord>& records, const std::string& tail = "") {
    testsupport::WriteBytes(NotesFolder() / ("notes" + std::to_string(category) + ".ls2"), BytesOf(records) + tail);
  }
  void WriteNote(const std::string& name, const std::string& text) {
    testsupport::WriteBytes(NotesFolder() / name, text);
  }
  static std::vector<std::string> Rows(TZQNoteView* view) {
    std::vector<std::string> rows;
    for (int i = 0; i < view->NoteList->Items()->Count(); ++i) rows.push_back(view->NoteList->Items()->Get(i));
    return rows;
  }
  static std::string PaneText(TZQNoteView* view) { return Join(view->Pane().TextLines()); }
  int Requests(const std::string& op) const { return client != nullptr ? client->CountCalls(op) : 0; }
  // Opens list row `row` as a double click does.
  static void OpenRow(TZQNoteView* view, int row) {
    view->NoteList->SetItemIndex(row);
    view->NoteListDblClick(view->NoteList);
  }

  shelltest::ShellSettings settings;
  shelltest::FakeShellHost host;
  IShellHost* previousHost = nullptr;
  RequestClientOwner owner;
  FakeRequestClient* client = nullptr;
  COLORREF savedColors[kColorCount] = {};
  FontRecord savedFont{};
  std::int8_t savedZone = 0;
  TMultiViewMain* page = nullptr;
};

}  // namespace notestest
