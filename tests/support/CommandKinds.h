// What a list or ranking command's name says it shows ("上证Ａ股", "沪债券综合排名"): the
// exchange's market code and the category's name, for the sweeps that check every row shown
// against the command's caption.
#pragma once

#include <string>

namespace testsupport {

struct NamedKind {
  std::string market;     // "SH" or "SZ"
  std::string category;   // "A股", "B股" or "债券"
};

// Empty when the name names no kind of instrument.
inline NamedKind KindOfCommandName(const std::string& name) {
  NamedKind kind;
  const auto starts = [&](const char* prefix) { return name.rfind(prefix, 0) == 0; };
  if (starts("上证") || starts("沪")) kind.market = "SH";
  if (starts("深证") || starts("深")) kind.market = "SZ";
  if (name.find("Ａ") != std::string::npos) kind.category = "A股";
  if (name.find("Ｂ") != std::string::npos) kind.category = "B股";
  if (name.find("债券") != std::string::npos) kind.category = "债券";
  if (kind.market.empty() || kind.category.empty()) return {};
  return kind;
}

}  // namespace testsupport
