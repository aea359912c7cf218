// Fuzz target "columnschemes": the column schemes loaded from a hostile user SETTING.INI, changed
// and saved back (LoadTableDefs, MoveSchemeColumn, SaveTableDefs).
// Input: a control part, then the settings file's bytes (a single part is the file, unchanged
// schemes). The control holds a count of changes, each a byte (scheme and kind) and its values:
// a column moved, a width or an id set, a count or a fixed count set.
// Property: every value the save writes reads back as written (Count, FixedCol, Id and
// ColWidth of all seven TableDef sections, the lists holding Count values), and the schemes
// loaded again are the ones saved; every other key of a TableDef section, and every key of
// the other sections, reads as it read before the save (a line holding a NUL byte included);
// no key is made up.
#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "data/UtilData.h"
#include "platform/kernel/Profile.h"
#include "views/ColumnSchemes.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace zuvo::views;

namespace {

constexpr const char* kSettingsFile = "user/SETTING.INI";
constexpr std::size_t kLoaderListBuffer = 256;   // what the loader reads of an Id or ColWidth list

std::string SettingsPath() { return std::string(UserDir) + "SETTING.INI"; }

// The zero-separated items of a profile list of `length` bytes (a section without a name, "[]"
// or one a NUL byte ends at once, gives an empty item).
std::vector<std::string> Items(const std::vector<char>& buffer, DWORD length) {
  std::vector<std::string> items;
  for (std::size_t at = 0; at < length;) {
    items.emplace_back(buffer.data() + at);
    at += items.back().size() + 1;
  }
  return items;
}

std::vector<std::string> SectionNames() {
  std::vector<char> buffer(1 << 20);
  const DWORD length =
      GetPrivateProfileSectionNamesA(buffer.data(), static_cast<DWORD>(buffer.size()), SettingsPath().c_str());
  return Items(buffer, length);
}

std::vector<std::string> KeyNames(const std::string& section) {
  std::vector<char> buffer(1 << 20);
  const DWORD length = GetPrivateProfileStringA(section.c_str(), nullptr, "", buffer.data(),
                                                static_cast<DWORD>(buffer.size()), SettingsPath().c_str());
  return Items(buffer, length);
}

constexpr const char* kNoKey = "<none>";

// The value a key reads as (a C string, as the program reads it), or kNoKey.
std::string Value(const std::string& section, const std::string& key) {
  std::vector<char> first(1 << 16), second(1 << 16);
  GetPrivateProfileStringA(section.c_str(), key.c_str(), "a", first.data(), static_cast<DWORD>(first.size()),
                           SettingsPath().c_str());
  GetPrivateProfileStringA(section.c_str(), key.c_str(), "b", second.data(), static_cast<DWORD>(second.size()),
                           SettingsPath().c_str());
  if (std::strcmp(first.data(), second.data()) != 0) return kNoKey;
  return first.data();
}

bool IsSchemeSection(const std::string& section, int* scheme) {
  for (int s = 0; s < kSchemeCount; ++s) {
    const std::string name = "TableDef" + std::to_string(s + 1);
    if (section.size() == name.size() &&
        std::equal(section.begin(), section.end(), name.begin(), [](char a, char b) {
          return (a >= 'a' && a <= 'z' ? a - 32 : a) == (b >= 'a' && b <= 'z' ? b - 32 : b);
        })) {
      *scheme = s;
      return true;
    }
  }
  return false;
}

bool IsSchemeKey(const std::string& key) {
  for (const char* name : {"COUNT", "FIXEDCOL", "ID", "COLWIDTH"}) {
    if (key.size() != std::strlen(name)) continue;
    bool same = true;
    for (std::size_t i = 0; i < key.size(); ++i) {
      const char c = key[i] >= 'a' && key[i] <= 'z' ? static_cast<char>(key[i] - 32) : key[i];
      same = same && c == name[i];
    }
    if (same) return true;
  }
  return false;
}

using KeyValues = std::map<std::pair<std::string, std::string>, std::string>;

// Every key of the file that the save must leave alone, with the value it reads as. (A name
// ends at a NUL byte: "ColWidth \0" is the scheme's ColWidth.)
KeyValues OtherKeys() {
  KeyValues keys;
  for (const std::string& section : SectionNames()) {
    int scheme = 0;
    const bool schemeSection = IsSchemeSection(section, &scheme);
    for (const std::string& key : KeyNames(section)) {
      if (schemeSection && IsSchemeKey(key)) continue;
      keys.emplace(std::pair{section, key}, Value(section, key));
    }
  }
  return keys;
}

// Every key reads as it did before the save; no key is made up.
bool KeptAsTheyWere(const KeyValues& before) {
  for (const auto& [name, was] : before) {
    if (Value(name.first, name.second) != was) return false;
  }
  for (const auto& [name, read] : OtherKeys()) {
    if (!before.count(name)) return false;
  }
  return true;
}

std::string List(const std::int32_t* slots, int count) {
  std::string text;
  for (int k = 0; k < count; ++k) {
    if (k > 0) text += ',';
    text += std::to_string(slots[k]);
  }
  return text;
}

void ApplyChanges(fuzz::ControlReader& control) {
  ColumnSchemeTable& t = TableDefs();
  const int changes = control.U8() % 24;
  for (int i = 0; i < changes; ++i) {
    const std::uint8_t what = control.U8();
    const int s = what % kSchemeCount;
    switch ((what / kSchemeCount) % 5) {
      case 0: MoveSchemeColumn(s, control.U8() % kSchemeColumns, control.U8() % kSchemeColumns); break;
      case 1: t.ColWidth[s][control.U8() % kSchemeColumns] = static_cast<std::int8_t>(control.U8()); break;
      case 2: t.Id[s][control.U8() % kSchemeColumns] = static_cast<std::int32_t>(control.U32()); break;
      case 3: t.Count[s] = static_cast<std::int8_t>(control.U8()); break;
      default: t.FixedCol[s] = static_cast<std::int8_t>(control.U8()); break;
    }
  }
}

}  // namespace

int FuzzColumnSchemes(const std::uint8_t* data, std::size_t size) {
  const fuzz::ControlledInput input =
      fuzz::SplitControlAndParts(std::string_view(reinterpret_cast<const char*>(data), size), 2);
  fuzz::Sandbox::Write(kSettingsFile, input.parts.empty() ? std::string_view() : input.parts[0]);
  zuvo::platform::profile::ClearCache();

  ResetTableDefsForTest();
  LoadTableDefs(nullptr);
  const auto before = OtherKeys();
  fuzz::ControlReader control(input.control);
  ApplyChanges(control);
  SaveTableDefs();
  const ColumnSchemeTable saved = TableDefs();
  zuvo::platform::profile::ClearCache();

  for (int s = 0; s < kSchemeCount; ++s) {
    const std::string section = "TableDef" + std::to_string(s + 1);
    FUZZ_CHECK(Value(section, "Count") == std::to_string(saved.Count[s]), "Count reads back as written");
    FUZZ_CHECK(Value(section, "FixedCol") == std::to_string(saved.FixedCol[s]), "FixedCol reads back as written");
    const std::string ids = List(saved.Id[s], saved.Count[s]);
    const std::string widths = List(saved.ColWidth[s], saved.Count[s]);
    FUZZ_CHECK(Value(section, "Id") == ids, "Id reads back as written");
    FUZZ_CHECK(Value(section, "ColWidth") == widths, "ColWidth reads back as written");
  }
  FUZZ_CHECK(KeptAsTheyWere(before), "every other key reads as it did before the save, and none is made up");

  // Loaded again, the same schemes (a count of 0 takes the default scheme; a list longer than
  // the loader's buffer, which only ids far outside the columns make, is cut by it).
  ResetTableDefsForTest();
  LoadTableDefs(nullptr);
  const ColumnSchemeTable& again = TableDefs();
  for (int s = 0; s < kSchemeCount; ++s) {
    if (saved.Count[s] <= 0 || List(saved.Id[s], saved.Count[s]).size() >= kLoaderListBuffer) continue;
    FUZZ_CHECK(again.Count[s] == saved.Count[s] && again.FixedCol[s] == saved.FixedCol[s], "counts load as saved");
    FUZZ_CHECK(std::memcmp(again.Id[s], saved.Id[s], sizeof(std::int32_t) * saved.Count[s]) == 0, "ids load as saved");
    FUZZ_CHECK(std::memcmp(again.ColWidth[s], saved.ColWidth[s], sizeof(std::int32_t) * saved.Count[s]) == 0,
               "widths load as saved");
  }
  ResetTableDefsForTest();
  return 0;
}
