// Fuzz target "linkline": the link line of the server's message files (".\sysmsg.txt",
// ".\rtmsg.txt"), taken off the text as the message windows load it.
// Input: the file's bytes, split into lines as a text box loads them.
// Property: the address is empty or what follows "URL:" on the first line, cut to at most 511
// bytes without splitting a double-byte character; exactly that first line goes, and only when
// it starts with upper-case "URL:"; the other lines stay as they were.
#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "platform/forms/StringList.h"
#include "platform/text/Text.h"
#include "shell/MessageWindows.h"

#include <cstdint>
#include <string>
#include <vector>

int FuzzLinkLine(const std::uint8_t* data, std::size_t size) {
  TStringList lines;
  lines.SetText(std::string(reinterpret_cast<const char*>(data), size));
  std::vector<std::string> before;
  for (int i = 0; i < lines.Count(); ++i) before.push_back(lines.Get(i));

  const std::string link = TakeLinkLine(lines);
  FUZZ_CHECK(link.size() <= kMaxLinkAddress, "address within its buffer");
  FUZZ_CHECK(zuvo::platform::gbk::CutLength(link, link.size()) == link.size(), "no split character");
  const bool taken = !before.empty() && IsLinkLine(before[0]);
  FUZZ_CHECK(lines.Count() == static_cast<int>(before.size()) - (taken ? 1 : 0), "one line taken at most");
  if (taken) {
    FUZZ_CHECK(before[0].compare(4, link.size(), link) == 0, "address from the first line");
  } else {
    FUZZ_CHECK(link.empty(), "no address without a link line");
  }
  const std::size_t first = taken ? 1 : 0;
  for (int i = 0; i < lines.Count(); ++i) {
    FUZZ_CHECK(lines.Get(i) == before[first + static_cast<std::size_t>(i)], "other lines kept");
  }
  return 0;
}
