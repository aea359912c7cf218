// Hidden codes of the system blocks: per block, a comma-separated list of instrument codes the
// user hid from the quote list, kept as the value of the block's name in section [Hide] of
// "<UserDir>HideCode.ini" and read into at most 4096 bytes. A code is hidden when it is a whole
// entry of the list (any entry, not only the first place its text occurs). UI thread only.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

namespace zuvo::views {

constexpr int kHiddenListBytes = 4096;   // the list and its terminator

// A list parsed once, for testing many rows.
class HiddenCodeSet {
 public:
  explicit HiddenCodeSet(std::string_view list);
  bool Contains(std::string_view code) const;
  bool empty() const { return codes_.empty(); }

 private:
  std::unordered_set<std::string> codes_;
};

// The block's list ("" when none).
std::string ReadHiddenCodes(const char* blockName);
// Appends the code unless it is already hidden; refused (false, list unchanged) when the list, a
// comma and the code would not fit into 4096 bytes. True when the code is hidden afterwards.
bool HideCode(const char* blockName, const char* code);
// Writes an empty list for the block.
void ClearHiddenCodes(const char* blockName);

}  // namespace zuvo::views
