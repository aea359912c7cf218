#include "trend/TrendMath.h"

#include <cmath>

namespace zuvo::trend {

int SaturatePixel(double value) {
  if (std::isnan(value)) return 0;
  if (value >= kPixelLimit) return kPixelLimit;
  if (value <= -kPixelLimit) return -kPixelLimit;
  return static_cast<int>(value);
}

int SaturatePixel(std::int64_t value) {
  if (value >= kPixelLimit) return kPixelLimit;
  if (value <= -kPixelLimit) return -kPixelLimit;
  return static_cast<int>(value);
}

float CleanQuantity(float value) {
  // Not `value < 0`: a negative zero from the wire would pass and print as "-0".
  if (!std::isfinite(value) || !(value > 0)) return 0;
  return value;
}

float CleanShare(float share) {
  if (std::isnan(share)) return 0.7f;
  if (share < 0) return 0;
  if (share > 1) return 1;
  return share;
}

std::int64_t WholeQuantity(double value) {
  if (!(value > 0)) return 0;
  if (value >= kQuantityLimit) return static_cast<std::int64_t>(kQuantityLimit);
  return static_cast<std::int64_t>(value);
}

}  // namespace zuvo::trend
