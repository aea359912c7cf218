// Fuzz target "infomine": an information index file and its text file as the information views
// read them.
// Input: a control part (head records wanted, window records wanted), the index file's bytes and
// the text file's bytes (the last two parts may be missing).
// Property: the head and the window hold exactly the whole records they should, byte for byte
// from the right places of the file; every section read is the file's own bytes at the record's
// range, held to the file and the cap, and is empty exactly when the emptiness rule says so;
// titles and keys stay inside their fields.
#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "views/InfoMineFile.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

using namespace zuvo::views;

int FuzzInfoMine(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const fuzz::ControlledInput parts = fuzz::SplitControlAndParts(input, 3);
  fuzz::ControlReader control(parts.control);
  const int headWanted = control.U8(16) % 20;
  const int windowWanted = control.U8(128) % 140;
  const std::string_view index = parts.parts.size() > 0 ? parts.parts[0] : std::string_view();
  const std::string_view text = parts.parts.size() > 1 ? parts.parts[1] : std::string_view();
  const bool hasText = parts.parts.size() > 1;
  fuzz::Sandbox::Write("data/info/a.idx", index);
  if (hasText) fuzz::Sandbox::Write("data/info/a.txt", text);

  const std::size_t whole = index.size() / kInfoMineRecordSize;
  const auto head = ReadInfoMineIndexHead("..\\data\\info\\a.idx", headWanted);
  FUZZ_CHECK(head.size() == std::min<std::size_t>(whole, static_cast<std::size_t>(std::max(headWanted, 0))),
             "head count");
  for (std::size_t i = 0; i < head.size(); ++i)
    FUZZ_CHECK(fuzz::BytesOf(head[i]) == index.substr(i * kInfoMineRecordSize, kInfoMineRecordSize), "head bytes");

  const InfoMineWindow window = ReadInfoMineWindow("..\\data\\info\\a.idx", windowWanted);
  const std::size_t held = std::min<std::size_t>(whole, static_cast<std::size_t>(std::max(windowWanted, 0)));
  FUZZ_CHECK(window.records.size() == held, "window count");
  if (held > 0) {
    FUZZ_CHECK(window.fileRecords == whole && window.firstRecord == whole - held, "window place");
  }
  for (std::size_t i = 0; i < window.records.size(); ++i) {
    const std::size_t at = (window.firstRecord + i) * kInfoMineRecordSize;
    FUZZ_CHECK(fuzz::BytesOf(window.records[i]) == index.substr(at, kInfoMineRecordSize), "window bytes");
    FUZZ_CHECK(InfoMineWindowPosition(window.fileRecords, window.firstRecord + i, windowWanted) == static_cast<int>(i),
               "window position");
  }

  for (const InfoMineRecord& record : window.records) {
    FUZZ_CHECK(InfoMineTitle(record).size() <= sizeof record.title, "title inside its field");
    FUZZ_CHECK(InfoMineKey(record).size() <= sizeof record.key, "key inside its field");
    FUZZ_CHECK(InfoMineCharacters(record) >= 0, "characters");
    const InfoMineSection section = ReadInfoMineSection("..\\data\\info\\a.txt", record);
    FUZZ_CHECK(section.textFileOpened == hasText, "text file opened");
    // The range as the rule takes it, held to the file.
    std::uint64_t offset = 0, length = 0;
    bool named = true;
    if (record.offset == -1) {
      length = text.size();
    } else if (record.offset >= 0) {
      offset = static_cast<std::uint64_t>(record.offset);
      length = record.length;
    } else {
      named = false;
    }
    const std::uint64_t firstChunk = std::min<std::uint64_t>(length, kInfoFirstChunk);
    const bool there = hasText && named && length > 0 && offset < text.size() && text.size() - offset >= firstChunk &&
                       text[static_cast<std::size_t>(offset)] != '\0';
    FUZZ_CHECK(section.empty == !there, "emptiness rule");
    if (section.empty) {
      FUZZ_CHECK(section.text.empty(), "empty section holds nothing");
    } else {
      const std::uint64_t inside = std::min<std::uint64_t>(length, text.size() - offset);
      const std::uint64_t expected = std::min<std::uint64_t>(inside, kInfoSectionCap);
      FUZZ_CHECK(section.text == text.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(expected)),
                 "section bytes");
    }
  }
  return 0;
}
