// Platform-internal: the converter-driven GBK to UTF-16 path that the table-driven decoder of
// gbk::ToUtf16 is built from and must always agree with (its test compares the two).
#pragma once

#include "platform/internal/Guard.h"

#include <string>
#include <string_view>

namespace zuvo::platform::gbk::internal {

// GBK text to UTF-16 through the system converter, byte for byte what gbk::ToUtf16 returns.
std::u16string ToUtf16ByConverter(std::string_view gbkText);

}  // namespace zuvo::platform::gbk::internal
