#include "views/HiddenCodes.h"

#include "data/UtilData.h"
#include "platform/kernel/Profile.h"

#include <vector>

namespace zuvo::views {
namespace {

constexpr const char* kSection = "Hide";

std::string HideFilePath() { return std::string(UserDir) + "HideCode.ini"; }

}  // namespace

HiddenCodeSet::HiddenCodeSet(std::string_view list) {
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t comma = list.find(',', start);
    if (comma == std::string_view::npos) comma = list.size();
    if (comma > start) codes_.emplace(list.substr(start, comma - start));
    start = comma + 1;
  }
}

bool HiddenCodeSet::Contains(std::string_view code) const {
  return !code.empty() && codes_.count(std::string(code)) != 0;
}

std::string ReadHiddenCodes(const char* blockName) {
  if (blockName == nullptr || *blockName == '\0') return {};
  std::vector<char> buffer(kHiddenListBytes, '\0');
  GetPrivateProfileStringA(kSection, blockName, "", buffer.data(), kHiddenListBytes, HideFilePath().c_str());
  return buffer.data();
}

bool HideCode(const char* blockName, const char* code) {
  if (blockName == nullptr || *blockName == '\0' || code == nullptr || *code == '\0') return false;
  std::string list = ReadHiddenCodes(blockName);
  if (HiddenCodeSet(list).Contains(code)) return true;
  const std::size_t grown = list.size() + (list.empty() ? 0 : 1) + std::string_view(code).size();
  if (grown + 1 > static_cast<std::size_t>(kHiddenListBytes)) return false;
  if (!list.empty()) list += ',';
  list += code;
  WritePrivateProfileStringA(kSection, blockName, zuvo::platform::profile::QuoteValue(list).c_str(), HideFilePath().c_str());
  return true;
}

void ClearHiddenCodes(const char* blockName) {
  if (blockName == nullptr || *blockName == '\0') return;
  WritePrivateProfileStringA(kSection, blockName, "", HideFilePath().c_str());
}

}  // namespace zuvo::views
