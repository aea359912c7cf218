// Fuzz target "orderprograms": the order programs of a hostile ..\CFG\TRADING.INI read
// (ReadOrderPrograms) and one slot written back (WriteOrderProgram).
// Input: a control part (the slot, then the name and the path, each a length byte and its
// bytes), then the file's bytes (a single part is the file, and slot 0 is cleared).
// Property: a program the writer takes reads back as written (its path as stored); one it
// refuses leaves the file as it was. Either way every other slot reads as before, and so does
// every other key of every section, a key on a line holding a NUL byte included; no key is
// made up. The hand-off reads slot 0's program as the editor shows it, never past a NUL byte.
#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "platform/kernel/Profile.h"
#include "platform/text/Text.h"
#include "trading/Consign.h"
#include "trading/Editconsign.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

namespace trading = zuvo::trading;
namespace profile = zuvo::platform::profile;

constexpr const char* kFile = "..\\CFG\\TRADING.INI";
constexpr const char* kNoKey = "<none>";

std::string Value(const std::string& section, const std::string& key) {
  std::vector<char> first(1 << 16), second(1 << 16);
  GetPrivateProfileStringA(section.c_str(), key.c_str(), "a", first.data(), static_cast<DWORD>(first.size()), kFile);
  GetPrivateProfileStringA(section.c_str(), key.c_str(), "b", second.data(), static_cast<DWORD>(second.size()), kFile);
  if (std::strcmp(first.data(), second.data()) != 0) return kNoKey;
  return first.data();
}

// The key names of a section, walked by the list's length (a name ends at a NUL byte: a header
// "[CONSIGN\t\0" opens CONSIGN).
std::vector<std::string> KeyNames(const std::string& section) {
  std::vector<char> buffer(1 << 20);
  const DWORD length =
      GetPrivateProfileStringA(section.c_str(), nullptr, "", buffer.data(), static_cast<DWORD>(buffer.size()), kFile);
  std::vector<std::string> names;
  for (std::size_t at = 0; at < length;) {
    names.emplace_back(buffer.data() + at);
    at += names.back().size() + 1;
  }
  return names;
}

using Keys = std::map<std::pair<std::string, std::string>, std::string>;

// Every key of the file but the written slot's two, with the value it reads as.
Keys OtherKeys(int slot) {
  const std::string name = "NAME" + std::to_string(slot);
  const std::string exe = "EXE" + std::to_string(slot);
  Keys keys;
  for (const std::string& section : profile::SectionNames(kFile)) {
    const bool consign = zuvo::platform::gbk::EqualsNoCase(section, "CONSIGN");
    for (const std::string& key : KeyNames(section)) {
      if (consign && (zuvo::platform::gbk::EqualsNoCase(key, name) || zuvo::platform::gbk::EqualsNoCase(key, exe)))
        continue;
      keys.emplace(std::pair{section, key}, Value(section, key));
    }
  }
  return keys;
}

std::string Text(fuzz::ControlReader& control) {
  const std::uint8_t length = control.U8();
  return std::string(control.Bytes(length));
}

}  // namespace

int FuzzOrderPrograms(const std::uint8_t* data, std::size_t size) {
  const fuzz::ControlledInput input =
      fuzz::SplitControlAndParts(std::string_view(reinterpret_cast<const char*>(data), size), 2);
  fuzz::Sandbox::Write("cfg/TRADING.INI", input.parts.empty() ? std::string_view() : input.parts[0]);
  profile::ClearCache();

  fuzz::ControlReader control(input.control);
  const int slot = control.U8() % trading::kOrderProgramSlots;
  trading::OrderProgram program;
  program.name = Text(control);
  program.path = Text(control);

  const trading::OrderPrograms before = trading::ReadOrderPrograms();
  bool tooLong = false;
  const std::string handedOff = trading::ReadProgramPath(&tooLong);
  FUZZ_CHECK(handedOff.find('\0') == std::string::npos, "the hand-off's program path holds no NUL byte");
  FUZZ_CHECK(tooLong || handedOff == before[0].path, "the hand-off starts the program the editor shows");
  const Keys keys = OtherKeys(slot);
  const std::string bytes = fuzz::Sandbox::Read("cfg/TRADING.INI");
  const bool written = trading::WriteOrderProgram(slot, program);
  profile::ClearCache();
  const trading::OrderPrograms after = trading::ReadOrderPrograms();

  if (written) {
    const bool clearing = program.name.empty() && program.path.empty();
    FUZZ_CHECK(after[slot].name == program.name, "the name written reads back as written");
    FUZZ_CHECK(after[slot].path == (clearing ? std::string() : trading::StoredProgramPath(program.path)),
               "the path written reads back as stored");
  } else {
    FUZZ_CHECK(fuzz::Sandbox::Read("cfg/TRADING.INI") == bytes, "a program refused leaves the file as it was");
  }
  for (int other = 0; other < trading::kOrderProgramSlots; ++other) {
    if (other == slot) continue;
    FUZZ_CHECK(after[other].name == before[other].name && after[other].path == before[other].path,
               "every other slot reads as before");
  }
  const Keys now = OtherKeys(slot);
  for (const auto& [name, value] : keys) {
    FUZZ_CHECK(Value(name.first, name.second) == value, "every other key reads as before");
  }
  for (const auto& [name, value] : now) FUZZ_CHECK(keys.count(name) != 0, "no key is made up");
  return 0;
}
