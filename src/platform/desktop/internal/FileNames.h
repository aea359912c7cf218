// Platform-internal: what the desktop room's loader and shell opener share about file names.
#pragma once

#include "platform/internal/Guard.h"

#include "platform/text/Text.h"

#include <string_view>

namespace zuvo::platform::desktop {

// Whether text ends with suffix, ASCII letters compared without case.
inline bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && gbk::EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace zuvo::platform::desktop
