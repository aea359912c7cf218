// 24-bit BMP files made by code, for the tests that load pictures, skins and icons.
#pragma once

#include "platform/kernel/WinBase.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace testsupport {

// A 24-bit bottom-up BMP file of width x height whose pixel (x, y), y counted from the top, is
// colour(x, y).
inline std::string BmpBytes(int width, int height, const std::function<COLORREF(int, int)>& colour) {
  const int stride = (width * 3 + 3) & ~3;
  const std::uint32_t pixels = static_cast<std::uint32_t>(stride * height);
  std::string bytes(54 + pixels, '\0');
  const auto put32 = [&bytes](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  const auto put16 = [&bytes](std::size_t at, std::uint16_t v) {
    bytes[at] = static_cast<char>(v & 0xFF);
    bytes[at + 1] = static_cast<char>(v >> 8);
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put32(2, 54 + pixels);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(width));
  put32(22, static_cast<std::uint32_t>(height));
  put16(26, 1);
  put16(28, 24);
  put32(34, pixels);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const COLORREF c = colour(x, y);
      const std::size_t at = 54 + static_cast<std::size_t>((height - 1 - y) * stride + x * 3);
      bytes[at] = static_cast<char>(GetBValue(c));
      bytes[at + 1] = static_cast<char>(GetGValue(c));
      bytes[at + 2] = static_cast<char>(GetRValue(c));
    }
  }
  return bytes;
}

inline std::string SolidBmp(int width, int height, COLORREF colour) {
  return BmpBytes(width, height, [colour](int, int) { return colour; });
}

}  // namespace testsupport
