// Fixture of the information files' reader, the text pane and the information-link dialog: a
// temporary install with market "SH" of three shares and market "HK" of one, a main window whose
// rights are a set of markets, a recording request double, and helpers that write an
// instrument's index and text files where the readers look for them.
#pragma once

#include "data/MarketData.h"
#include "data/UtilData.h"
#include "shell/FakeShellHost.h"
#include "shell/ShellSettingsFixture.h"
#include "support/TempInstall.h"
#include "views/InfoMineFile.h"
#include "views/InfoRequests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace infotest {

using RightsHost = shelltest::MarketRightsHost;

struct TextRequest {
  int market = 0;
  int index = 0;
  int kind = 0;
  std::string key;
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
  std::uint32_t requester = 0;
};

class RecordingRequests final : public zuvo::views::IInfoRequests {
 public:
  bool connected = true;
  int indexRequests = 0;
  bool indexQueued = false;   // what an index request answers: queued (the local one stale)
  std::vector<TextRequest> texts;

  bool Connected() override { return connected; }
  bool RequestInfoMineIndex(int, int, int, std::uint32_t) override {
    ++indexRequests;
    return indexQueued;
  }
  void RequestInfoMineText(int market, int index, int kind, const char* key, std::uint32_t offset,
                           std::uint32_t length, std::uint32_t requester) override {
    texts.push_back({market, index, kind, key, offset, length, requester});
  }
};

// A record; title and key are copied without a terminator when they fill their fields.
inline InfoMineRecord Rec(const std::string& title, const std::string& key = "", std::int32_t offset = 0,
                          std::uint32_t length = 0, std::uint32_t date = 0, std::uint32_t time = 0) {
  InfoMineRecord record{};
  std::memcpy(record.title, title.data(), std::min(title.size(), sizeof record.title));
  std::memcpy(record.key, key.data(), std::min(key.size(), sizeof record.key));
  record.offset = offset;
  record.length = length;
  record.date = date;
  record.time = time;
  return record;
}

inline std::string Bytes(const std::vector<InfoMineRecord>& records) {
  std::string bytes(records.size() * sizeof(InfoMineRecord), '\0');
  if (!records.empty()) std::memcpy(bytes.data(), records.data(), bytes.size());
  return bytes;
}

class InfoFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    previousHost_ = SetShellHost(&host);
    host.granted = {sh, hk};
  }
  void TearDown() override { SetShellHost(previousHost_); }

  STKPTR Sh(int index) const { return STKPTR(static_cast<unsigned char>(sh), 0, static_cast<unsigned short>(index)); }
  STKPTR Hk(int index) const { return STKPTR(static_cast<unsigned char>(hk), 0, static_cast<unsigned short>(index)); }

  // The POSIX path of an instrument's index (or text) file of `kind`.
  std::filesystem::path FileOf(STKPTR instrument, unsigned kind, bool index) const {
    std::string indexPath, textPath;
    EXPECT_TRUE(zuvo::views::InfoMinePaths(instrument, kind, &indexPath, &textPath));
    std::string path = index ? indexPath : textPath;
    std::replace(path.begin(), path.end(), '\\', '/');
    return settings.install().bin() / path;
  }
  std::string IndexPath(STKPTR instrument, unsigned kind) const {
    std::string path;
    zuvo::views::InfoMinePaths(instrument, kind, &path, nullptr);
    return path;
  }
  std::string TextPath(STKPTR instrument, unsigned kind) const {
    std::string path;
    zuvo::views::InfoMinePaths(instrument, kind, nullptr, &path);
    return path;
  }
  void WriteIndexBytes(STKPTR instrument, unsigned kind, const std::string& bytes) {
    testsupport::WriteBytes(FileOf(instrument, kind, true), bytes);
  }
  void WriteIndex(STKPTR instrument, unsigned kind, const std::vector<InfoMineRecord>& records) {
    WriteIndexBytes(instrument, kind, Bytes(records));
  }
  void WriteText(STKPTR instrument, unsigned kind, const std::string& bytes) {
    testsupport::WriteBytes(FileOf(instrument, kind, false), bytes);
  }

  shelltest::ShellSettings settings;
  const int sh = settings.AddMarket("SH", "上海", {"600000", "600001", "600002"});
  const int hk = settings.AddMarket("HK", "香港", {"00001"});
  RightsHost host;
  RecordingRequests requests;
  zuvo::views::ScopedInfoRequests installRequests{&requests};

 private:
  IShellHost* previousHost_ = nullptr;
};

}  // namespace infotest
