// Every kind of request the terminal sends, asked of the local quote server for everything the
// terminal can name with it (each market, each category's instruments, each notes list and note,
// each news category and item, each information file and section, each sort block and column):
// the server gives the kind's own reply, never an error. The kinds come from the request client's
// own table (a kind with a wire code), the bodies from the client's own frame builder, and a note
// or a text is asked by what the earlier reply carried, read where the terminal reads it. Over the
// small market and over the full-size one.
#include "net/RequestFrames.h"
#include "net/RequestRecord.h"

#include "MarketModel.h"
#include "core/EArray.h"
#include "core/PackedTime.h"
#include "data/CacheRecords.h"
#include "quoteserver/ServerFixture.h"
#include "support/TempInstall.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using quoteservertest::Reply;
using quoteservertest::ServerTest;
using zuvo::model::MarketModel;
using zuvo::model::MarketSize;

// UTC seconds of a moment in the markets' time (UTC+8).
std::int64_t At(int year, int month, int day, int hour, int minute) {
  return zuvo::model::UnixFromPacked(MakePackedTime(year, month, day, hour, minute)) - 8 * 3600;
}

// Kinds in the client's table that no operation of the terminal sends: the one without an answer
// is not asked; the others, which the server answers, are asked of the small market only (a month
// of an index's advice at full size works out every member's trades of each day).
const std::map<int, const char*> kNeverSent = {{kRequestMarketWire7, "no operation issues it, the server has no answer"}};
const std::set<int> kNotIssued = {kRequestCompanyText, kRequestAdvice};

// The notes lists and the news categories the terminal can name: the notes view's lists 0..4;
// the news view's categories 1..6 and 0 for all of them.
constexpr int kNotesLists = 5;
constexpr int kNewsCategories = 6;

std::uint16_t Le16(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8);
}
std::uint32_t Le32(const std::string& bytes, std::size_t at) { return Le16(bytes, at) | std::uint32_t{Le16(bytes, at + 2)} << 16; }
std::string Field(const std::string& bytes, std::size_t at, std::size_t width) {
  const std::string field = bytes.substr(at, width);
  return field.substr(0, field.find('\0'));
}

// One question as the terminal puts it: the record an operation fills and what it is about.
struct Question {
  RequestRecord record;
  std::string about;
};

class RequestKindsSweep : public ServerTest, public testing::WithParamInterface<MarketSize> {
 protected:
  void SetUp() override {
    zuvo::quoteserver::ServerConfig config = SampleConfig();
    config.timedPush = false;
    now_ = quoteservertest::kSampleFriday + 2 * quoteservertest::kHour + 30 * 60;   // Friday 10:30, in session
    if (GetParam() == MarketSize::kFull) {
      // A full-size tree written early in the model's history (a short chain of days to work out),
      // served on that Monday's session.
      ASSERT_TRUE(quoteservertest::WriteFullSizeTree(tree_.root(), At(2015, 3, 2, 8, 0)));
      config.dataDir = tree_.root();
      config.size = MarketSize::kFull;
      now_ = At(2015, 3, 2, 10, 30);
    }
    std::string error;
    model_ = MarketModel::Load(config.dataDir, zuvo::model::kSampleSeed, &error, GetParam(), now_.load());
    ASSERT_NE(model_, nullptr) << error;
    StartServer(config, DrivenTicker());
    ASSERT_FALSE(HasFatalFailure());
    client_ = LoggedIn();
    ASSERT_NE(client_, nullptr);
  }

  static RequestRecord Record(std::uint8_t kind, int market = 0) {
    RequestRecord record;
    record.kind = kind;
    record.market = static_cast<std::uint16_t>(market);
    return record;
  }
  // The record of a question about an instrument: its market and code.
  static RequestRecord About(std::uint8_t kind, const InstrumentRecord& instrument) {
    RequestRecord record = Record(kind, instrument.market);
    std::memcpy(record.code, instrument.code, strnlen(instrument.code, sizeof record.code - 1));
    return record;
  }
  static std::string Name(const InstrumentRecord& instrument) {
    return std::to_string(instrument.market) + ":" + std::string(instrument.code, strnlen(instrument.code, sizeof instrument.code));
  }

  // The instruments the sweep asks about: the first of each category of each market.
  std::vector<InstrumentRecord> Instruments() const {
    std::vector<InstrumentRecord> chosen;
    const PackedTime day = PackedDate(zuvo::model::PackedFromUnix(now_.load()));
    for (int m = 0; m < model_->MarketCount(); ++m) {
      std::vector<bool> seen(kMaxCategories, false);
      for (const InstrumentRecord& instrument : model_->NameTable(m, day)) {
        if (instrument.category < kMaxCategories && !seen[instrument.category]) {
          seen[instrument.category] = true;
          chosen.push_back(instrument);
        }
      }
    }
    return chosen;
  }
  // Blocks of the server's sort: one per market, then one per category of each market in turn.
  int SortBlocks() const {
    int blocks = model_->MarketCount();
    for (int m = 0; m < model_->MarketCount(); ++m) blocks += model_->Market(m)->record.categoryCount;
    return blocks;
  }

  // Sends the question as the client frames it (on `client`, else the logged-in connection); the
  // reply, which must be the kind's own.
  Reply Ask(Question question, quoteservertest::RawClient* client = nullptr) {
    std::uint8_t body[kMaxRequestBody] = {};
    std::uint8_t wire = 0;
    const int kind = question.record.kind;
    const int length = BuildRequestBody(&question.record, body, &wire);
    ReleaseRequestData(&question.record);
    if (length < 0) {
      ADD_FAILURE() << "kind " << kind << " (" << question.about << "): the client refuses to frame it";
      return {};
    }
    quoteservertest::RawClient& to = client != nullptr ? *client : *client_;
    to.Send(wire, std::string(reinterpret_cast<const char*>(body), static_cast<std::size_t>(length)));
    Reply reply;
    if (!to.ReadReply(&reply)) {
      ADD_FAILURE() << "kind " << kind << " (" << question.about << "): no reply";
      return {};
    }
    const int expected = RequestReplyCode(kind) >= 0 ? RequestReplyCode(kind) : RequestWireCode(kind);
    EXPECT_EQ(int{reply.type}, expected) << "kind " << kind << " (" << question.about << ")"
                                         << (reply.type == 2 ? ": refused, \"" + reply.text() + "\"" : "");
    ++asked_[kind];
    return reply;
  }
  testsupport::TempInstall tree_;
  std::unique_ptr<MarketModel> model_;
  std::unique_ptr<quoteservertest::RawClient> client_;
  std::map<int, int> asked_;
};

TEST_P(RequestKindsSweep, EveryKindIsAnsweredForEverythingTheTerminalCanName) {
  const std::vector<InstrumentRecord> instruments = Instruments();
  ASSERT_FALSE(instruments.empty());
  const bool full = GetParam() == MarketSize::kFull;
  const PackedTime today = PackedDate(zuvo::model::PackedFromUnix(now_.load()));

  // How each kind is asked, by the operation that sends it.
  std::map<int, std::function<void()>> sweeps;
  sweeps[kRequestNameTable] = [&] {
    for (int m = 0; m < model_->MarketCount(); ++m) Ask({Record(kRequestNameTable, m), "market " + std::to_string(m)});
  };
  sweeps[kRequestNameTableExt] = [&] {
    for (int m = 0; m < model_->MarketCount(); ++m) Ask({Record(kRequestNameTableExt, m), "market " + std::to_string(m)});
  };
  sweeps[kRequestIntradayBars] = [&] {
    for (const InstrumentRecord& instrument : instruments) {
      for (int fileKind : {kBarFile1Min, kBarFile5Min, kBarFile60Min}) {
        RequestRecord record = About(kRequestIntradayBars, instrument);
        record.param = fileKind;
        Ask({record, Name(instrument) + " file " + std::to_string(fileKind)});
      }
    }
  };
  sweeps[kRequestDayBars] = [&] {
    for (const InstrumentRecord& instrument : instruments) {
      RequestRecord record = About(kRequestDayBars, instrument);
      record.param = kBarFileDay;
      Ask({record, Name(instrument)});
    }
  };
  for (std::uint8_t kind : {kRequestCompanyText, kRequestExRights, kRequestRecentTrades, kRequestTicks,
                            kRequestBrokerQueue, kRequestAdvice}) {
    sweeps[kind] = [&, kind] {
      for (const InstrumentRecord& instrument : instruments) {
        RequestRecord record = About(kind, instrument);
        if (kind == kRequestRecentTrades) record.value1 = 50;
        Ask({record, Name(instrument)});
      }
    };
  }
  sweeps[kRequestTradeDetails] = [&] {
    for (const InstrumentRecord& instrument : instruments) {
      RequestRecord record = About(kRequestTradeDetails, instrument);
      record.param = 1;
      Ask({record, Name(instrument)});
    }
  };
  sweeps[kRequestDayTrend] = [&] {
    for (const InstrumentRecord& instrument : instruments) {
      RequestRecord record = About(kRequestDayTrend, instrument);
      record.value1 = PackedDate(model_->LastCompletedTradingDay(instrument.market, instrument.category, now_.load()));
      Ask({record, Name(instrument)});
    }
  };
  sweeps[kRequestNews] = [&] {
    // Each category's newest items, then the text of every item listed.
    for (int category = 0; category <= kNewsCategories; ++category) {
      RequestRecord list = Record(kRequestNews, category);
      list.param = kNewsList;
      const std::string entries = Ask({list, "news category " + std::to_string(category)}).Data(2);
      EXPECT_GE(entries.size(), 90u) << "news category " << category;
      for (std::size_t at = 0; at + 90 <= entries.size(); at += 90) {
        RequestRecord text = Record(kRequestNews, static_cast<std::uint8_t>(entries[at + 1]));
        text.param = kNewsText;
        text.value1 = Le32(entries, at + 2);
        Ask({text, "news item " + std::to_string(text.value1)});
      }
    }
  };
  sweeps[kRequestNotesList] = [&] {
    for (int list = 0; list < kNotesLists; ++list) Ask({Record(kRequestNotesList, list), "notes list " + std::to_string(list)});
  };
  sweeps[kRequestNote] = [&] {
    // Every note of every list, asked as the notes view asks: the list number from entry byte 1
    // (NoteRecord::flags), the note number from bytes 2-3, the name from bytes 90-105.
    for (int list = 0; list < kNotesLists; ++list) {
      const std::string entries = Ask({Record(kRequestNotesList, list), "notes list " + std::to_string(list)}).Data(2);
      EXPECT_GE(entries.size(), sizeof(NoteRecord)) << "notes list " << list;
      for (std::size_t at = 0; at + sizeof(NoteRecord) <= entries.size(); at += sizeof(NoteRecord)) {
        RequestRecord note = Record(kRequestNote, static_cast<std::uint8_t>(entries[at + 1]));
        note.param = Le16(entries, at + 2);
        const std::string name = Field(entries, at + 90, 16);
        std::memcpy(note.text, name.data(), std::min(name.size(), std::size_t{15}));
        Ask({note, "list " + std::to_string(list) + " note " + name});
      }
    }
  };
  sweeps[kRequestSnapshot] = [&] {
    // Each market's and category's instruments, as many as a frame holds.
    for (int m = 0; m < model_->MarketCount(); ++m) {
      std::map<int, std::vector<STKMS>> byCategory;
      for (const InstrumentRecord& instrument : model_->NameTable(m, today)) {
        std::vector<STKMS>& keys = byCategory[instrument.category];
        if (keys.size() < kMaxRequestKeys) keys.push_back(STKMS{static_cast<std::uint8_t>(m), instrument.index});
      }
      for (const auto& [category, keys] : byCategory) {
        RequestRecord record = Record(kRequestSnapshot);
        record.keyList = new EArray<STKMS>();
        for (const STKMS& key : keys) record.keyList->Add(key);
        Ask({record, "market " + std::to_string(m) + " category " + std::to_string(category)});
      }
    }
  };
  sweeps[kRequestServerSort] = [&] {
    // Every block by every column with a sort code; at full size each block by one column, the
    // columns taken in turn, so that every block and every column is asked.
    std::vector<int> columns;
    for (int column = 0; column < 30; ++column) {
      if (ServerSortCode(column) >= 0) columns.push_back(column);
    }
    const int blocks = SortBlocks();
    for (int block = 0; block < blocks; ++block) {
      for (std::size_t c = 0; c < columns.size(); ++c) {
        if (full && c != static_cast<std::size_t>(block) % columns.size() && block != 0) continue;
        RequestRecord record = Record(kRequestServerSort);
        record.param = columns[c];
        record.value1 = static_cast<std::uint32_t>(block);
        Ask({record, "block " + std::to_string(block) + " column " + std::to_string(columns[c])});
      }
    }
  };
  sweeps[kRequestInfoIndex] = [&] {
    for (const InstrumentRecord& instrument : instruments) {
      for (int file = 1; file <= zuvo::model::kInfoKinds; ++file) {
        RequestRecord record = About(kRequestInfoIndex, instrument);
        record.value1 = static_cast<std::uint32_t>(file);
        Ask({record, Name(instrument) + " index " + std::to_string(file)});
      }
    }
  };
  sweeps[kRequestInfoText] = [&] {
    // Each section of each index, by the key, offset and length its record carries.
    for (const InstrumentRecord& instrument : instruments) {
      for (int file = 1; file <= zuvo::model::kInfoKinds; ++file) {
        RequestRecord index = About(kRequestInfoIndex, instrument);
        index.value1 = static_cast<std::uint32_t>(file);
        const std::string records = Ask({index, Name(instrument) + " index " + std::to_string(file)}).Data(14);
        EXPECT_GE(records.size(), 256u) << Name(instrument) << " index " << file;
        // The newest sections; all of the company file's.
        const std::size_t count = records.size() / 256;
        for (std::size_t r = count > 4 ? count - 4 : 0; r < count; ++r) {
          const std::size_t at = r * 256;
          RequestRecord text = About(kRequestInfoText, instrument);
          text.param = file;
          const std::string key = Field(records, at + 75, 80);
          std::memcpy(text.text, key.data(), std::min(key.size(), sizeof text.text - 1));
          text.value1 = Le32(records, at + 155);
          text.value2 = Le32(records, at + 159);
          Ask({text, Name(instrument) + " index " + std::to_string(file) + " section " + std::to_string(r)});
        }
      }
    }
  };
  sweeps[kRequestSystemMessage] = [&] { Ask({Record(kRequestSystemMessage), "system message"}); };
  sweeps[kRequestRealtimeMessage] = [&] {
    for (std::uint32_t which : {0u, 1u}) {
      RequestRecord record = Record(kRequestRealtimeMessage);
      record.value1 = which;
      Ask({record, "message " + std::to_string(which)});
    }
  };
  sweeps[kRequestMarketConfig] = [&] { Ask({Record(kRequestMarketConfig), "MKINFO.CFG"}); };
  sweeps[kRequestTimeZones] = [&] { Ask({Record(kRequestTimeZones), "SYSTIME.DAT"}); };
  sweeps[kRequestVersion] = [&] { Ask({Record(kRequestVersion), "version"}); };
  sweeps[kRequestLogin] = [&] {
    // The one-stage login of a new connection.
    quoteservertest::RawClient fresh(requestPort());
    RequestRecord record = Record(kRequestLogin);
    record.param = kLoginFirstFrame;
    std::strcpy(record.text, "test");
    std::strcpy(record.code, "pw");
    record.value2 = 2;
    Ask({record, "one-stage login"}, &fresh);
  };
  sweeps[kRequestPasswordChange] = [&] {
    zuvo::net::ScopedCredentialSource credentials([] {
      zuvo::net::RequestCredentials held;
      std::strcpy(held.userName, "test");
      std::strcpy(held.password, "pw");
      return held;
    });
    RequestRecord record = Record(kRequestPasswordChange);
    std::strcpy(record.code, "pw2");
    Ask({record, "password change"});
  };

  for (int kind = 0; kind < 256; ++kind) {
    if (RequestWireCode(kind) < 0 || kNeverSent.count(kind) != 0) continue;
    SCOPED_TRACE("kind " + std::to_string(kind));
    const auto sweep = sweeps.find(kind);
    if (sweep == sweeps.end()) {
      ADD_FAILURE() << "kind " << kind << " is sent by the terminal but not asked by this sweep";
      continue;
    }
    if (full && kNotIssued.count(kind) != 0) continue;
    sweep->second();
    EXPECT_GT(asked_[kind], 0) << "kind " << kind << " was never asked";
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, RequestKindsSweep, testing::Values(MarketSize::kSmall, MarketSize::kFull),
                         [](const testing::TestParamInfo<MarketSize>& info) {
                           return info.param == MarketSize::kFull ? std::string("Full") : std::string("Small");
                         });

}  // namespace
