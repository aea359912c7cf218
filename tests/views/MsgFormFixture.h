// The news view's fixture: a temporary install with UserDir at ..\user\, a news type file
// written by code (..\CFG\NewsType.INI), a news index filled from records built by code, a
// recording request client installed as the process-wide one (or none: offline), the user's
// news rights from a server block, a zone table giving market 0 +1 hour and a bare page to make
// views in. Everything is put back afterwards.
#pragma once

#include "data/FakeRequestClient.h"
#include "data/NewsIndex.h"
#include "data/TimeZones.h"
#include "net/ServerRights.h"
#include "platform/windows/Message.h"
#include "platform/kernel/Profile.h"
#include "shell/FakeShellHost.h"
#include "shell/PageWindow.h"
#include "shell/ShellSettingsFixture.h"
#include "shell/TestPage.h"
#include "support/TempInstall.h"
#include "views/Msgeform.h"
#include "views/Selnews.h"
#include "widgets/Xpcombobox.h"
#include "widgets/Zvpagetab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace newstest {

inline NewsRecord NewsRec(std::uint32_t id, std::uint32_t yymmdd, std::uint32_t hhmm, const std::string& title,
                      std::uint32_t category = 1, bool read = false) {
  NewsRecord record{};
  record.categoryAndRead = category << 1 | (read ? 1u : 0u);
  record.stamp = (hhmm << 20) | yymmdd;
  record.id = id;
  std::memcpy(record.title, title.data(), std::min(title.size(), sizeof record.title));
  return record;
}

inline std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i != 0 ? "\n" : "") + lines[i];
  return text;
}

class MsgFormFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    NewsIndex.Discard();
    savedZones = TimeZones;
    TimeZones.effective[0][0].offset = 1;
    previousHost = SetShellHost(&host);
    zuvo::net::ClearServerRights();
    page = new TMultiViewMain(nullptr);
    page->SetBounds(0, 0, 900, 600);
    page->Show();
    std::filesystem::create_directories(settings.install().root() / "data" / "info");
  }
  void TearDown() override {
    FreeTestPage(page);
    zuvo::platform::ProcessPendingMessages();
    zuvo::views::FreeNewsTypes();
    owner.Drop();
    zuvo::net::ClearServerRights();
    SetShellHost(previousHost);
    TimeZones = savedZones;
    NewsIndex.Discard();
  }

  // [NEWSTYPE] keys of ..\CFG\NewsType.INI; then the process-wide list is read again.
  void WriteTypes(const std::vector<std::pair<std::string, std::string>>& keys) {
    for (const auto& [key, value] : keys)
      WritePrivateProfileStringA("NEWSTYPE", key.c_str(), value.empty() ? nullptr : value.c_str(),
                                 "..\\CFG\\NewsType.INI");
    zuvo::views::LoadNewsTypes();
  }

  // The index holds exactly these records.
  void Fill(const std::vector<NewsRecord>& records) {
    NewsIndex.Discard();
    NewsIndex.Load();   // no file: an empty array
    ASSERT_TRUE(NewsIndex.Grow(static_cast<std::uint32_t>(records.size())));
    for (const NewsRecord& record : records) ASSERT_TRUE(NewsIndex.Insert(record, false));
  }

  // Goes online with a recording client; rights for the given news categories.
  FakeRequestClient* Online(const std::vector<int>& categories) {
    client = owner.Install(std::make_unique<FakeRequestClient>());
    std::uint8_t block[128] = {};
    for (int c : categories) block[98 + (c - 1) / 8] |= static_cast<std::uint8_t>(0x80 >> ((c - 1) % 8));
    zuvo::net::TakeServerRights(block);
    return client;
  }

  std::filesystem::path TextFile(std::uint32_t id) const {
    return settings.install().root() / "data" / "info" / zuvo::views::NewsTextName(id);
  }

  TMsgFormView* Make(const VIEW_ATTR_12* source = nullptr, bool init = true) {
    auto* view = static_cast<TMsgFormView*>(zuvo::views::MakeNewsView(page, source, nullptr, nullptr, nullptr));
    view->SetBounds(0, 0, 800, 500);
    if (init) view->InitView();
    return view;
  }

  static std::vector<std::string> Texts(const TMsgFormView* view) {
    std::vector<std::string> texts;
    for (const auto& row : view->Rows()) texts.push_back(row.text);
    return texts;
  }
  // The rows the list box holds, as it holds them.
  static std::vector<std::string> ListItems(TMsgFormView* view) {
    std::vector<std::string> texts;
    for (int i = 0; i < view->NewsList->Items()->Count(); ++i) texts.push_back(view->NewsList->Items()->Get(i));
    return texts;
  }
  static std::vector<std::string> Titles(const TZVPageTab* strip) {
    std::vector<std::string> titles;
    for (int i = 0; i < strip->Titles()->Count(); ++i) titles.push_back(strip->Titles()->Get(i));
    return titles;
  }
  static int RowOf(const TMsgFormView* view, std::uint32_t id) {
    for (int i = 0; i < view->NewsLineCount(); ++i)
      if (view->Rows()[static_cast<std::size_t>(i)].kind == zuvo::views::NewsRowKind::kItem &&
          view->NewsLineValue(i) == id)
        return i;
    return -1;
  }

  shelltest::ShellSettings settings;
  shelltest::FakeShellHost host;
  IShellHost* previousHost = nullptr;
  RequestClientOwner owner;
  FakeRequestClient* client = nullptr;
  TimeZoneTable savedZones;
  TMultiViewMain* page = nullptr;
};

}  // namespace newstest
