#include "net/ServerRefusals.h"

#include "platform/text/Text.h"

#include <cstring>
#include <map>
#include <utility>

namespace zuvo::net {
namespace {

// A refusal per item; the map is bounded because a view asks for one item per user action.
constexpr std::size_t kMaxRefusals = 256;

std::map<std::string, std::string>& Refusals() {
  static std::map<std::string, std::string> refusals;
  return refusals;
}

// A code or name field, up to its terminator and at most `width` bytes, upper-cased.
std::string Folded(const char* field, std::size_t width) {
  if (field == nullptr) return {};
  return zuvo::platform::gbk::Upper(std::string_view(field, strnlen(field, width)));
}

}  // namespace

std::string NewsTextKey(std::uint32_t newsId) { return "news:" + std::to_string(newsId); }

std::string NoteKey(const char* noteFileName) { return "note:" + Folded(noteFileName, 16); }

std::string InfoTextKey(int market, const char* code, int kind, std::uint32_t offset) {
  return "text:" + std::to_string(market) + ":" + Folded(code, 16) + ":" + std::to_string(kind) + ":" +
         std::to_string(offset);
}

std::string InfoIndexKey(int market, const char* code, int kind) {
  return "index:" + std::to_string(market) + ":" + Folded(code, 16) + ":" + std::to_string(kind);
}

void NoteRefusal(const std::string& key, std::string text) {
  auto& refusals = Refusals();
  // A full table drops another item's refusal to make room: the new one is what a view is
  // waiting for.
  if (refusals.size() >= kMaxRefusals && refusals.count(key) == 0) refusals.erase(refusals.begin());
  refusals[key] = std::move(text);
}

std::optional<std::string> FindRefusal(const std::string& key) {
  const auto& refusals = Refusals();
  const auto found = refusals.find(key);
  if (found == refusals.end()) return std::nullopt;
  return found->second;
}

void ForgetRefusal(const std::string& key) { Refusals().erase(key); }

void ForgetRefusals() { Refusals().clear(); }

}  // namespace zuvo::net
