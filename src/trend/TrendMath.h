// Number hygiene shared by the trend engines: real-to-pixel conversions that saturate instead of
// overflowing, volumes and open interest from cache files cleaned of NaN, infinities and
// negatives, and the price share of a chart held to [0, 1]. Pure functions, any thread.
#pragma once

#include <cstdint>

namespace zuvo::trend {

// Every coordinate the engines compute stays within +/-kPixelLimit, so a few of them can be
// added or subtracted in int without overflow.
constexpr int kPixelLimit = 1 << 28;

// Truncates toward zero (as a C cast does) and clamps into +/-kPixelLimit; NaN gives 0.
int SaturatePixel(double value);
// The same for 64-bit integer arithmetic.
int SaturatePixel(std::int64_t value);

// A volume, amount or open interest as the engines use it: NaN, infinite and negative values
// (damaged cache files, counters that stepped back) and a negative zero read as (positive) 0.
float CleanQuantity(float value);

// A price share: NaN reads as the default 0.7, anything else is held to [0, 1].
float CleanShare(float share);

// Largest value a float volume or open interest is taken to have when it is turned into an
// integer (the scales round on whole units): 2^53, beyond any real market.
constexpr double kQuantityLimit = 9007199254740992.0;
// Whole part of a cleaned quantity, held to [0, kQuantityLimit].
std::int64_t WholeQuantity(double value);

}  // namespace zuvo::trend
