// The theme's colour and font entries by their numbers: kColor20 is COLOR20, ColorTable[19];
// kFont05 is FONT05, FontTable[4]. The views name the entries they draw with so.
#pragma once

#include "data/UtilData.h"

constexpr int kColor01 = 0;
constexpr int kColor02 = 1;
constexpr int kColor03 = 2;
constexpr int kColor04 = 3;
constexpr int kColor05 = 4;
constexpr int kColor06 = 5;
constexpr int kColor07 = 6;
constexpr int kColor08 = 7;
constexpr int kColor09 = 8;
constexpr int kColor10 = 9;
constexpr int kColor11 = 10;
constexpr int kColor12 = 11;
constexpr int kColor13 = 12;
constexpr int kColor14 = 13;
constexpr int kColor15 = 14;
constexpr int kColor16 = 15;
constexpr int kColor17 = 16;
constexpr int kColor18 = 17;
constexpr int kColor19 = 18;
constexpr int kColor20 = 19;
constexpr int kColor21 = 20;
constexpr int kColor22 = 21;
constexpr int kColor23 = 22;
constexpr int kColor24 = 23;
constexpr int kColor25 = 24;
constexpr int kColor26 = 25;
constexpr int kColor27 = 26;
constexpr int kColor28 = 27;
constexpr int kColor29 = 28;
constexpr int kColor30 = 29;
constexpr int kColor31 = 30;
constexpr int kColor32 = 31;
constexpr int kColor33 = 32;
constexpr int kColor34 = 33;
constexpr int kColor35 = 34;
constexpr int kColor36 = 35;
constexpr int kColor37 = 36;
constexpr int kColor38 = 37;
constexpr int kColor39 = 38;
constexpr int kColor40 = 39;
constexpr int kColor41 = 40;
constexpr int kColor42 = 41;
constexpr int kColor43 = 42;
constexpr int kColor44 = 43;
constexpr int kColor45 = 44;
constexpr int kColor46 = 45;
constexpr int kColor47 = 46;
constexpr int kColor48 = 47;
constexpr int kColor49 = 48;
constexpr int kColor50 = 49;
constexpr int kColor51 = 50;
constexpr int kColor52 = 51;
constexpr int kColor53 = 52;
constexpr int kColor54 = 53;
constexpr int kColor55 = 54;
constexpr int kColor56 = 55;
constexpr int kColor57 = 56;
constexpr int kColor58 = 57;
constexpr int kColor59 = 58;
constexpr int kColor60 = 59;
constexpr int kColor61 = 60;
constexpr int kColor62 = 61;
constexpr int kColor63 = 62;
constexpr int kColor64 = 63;

constexpr int kFont01 = 0;
constexpr int kFont02 = 1;
constexpr int kFont03 = 2;
constexpr int kFont04 = 3;
constexpr int kFont05 = 4;
constexpr int kFont06 = 5;
constexpr int kFont07 = 6;
constexpr int kFont08 = 7;
constexpr int kFont09 = 8;
constexpr int kFont10 = 9;
constexpr int kFont11 = 10;
constexpr int kFont12 = 11;
constexpr int kFont13 = 12;
constexpr int kFont14 = 13;
constexpr int kFont15 = 14;
constexpr int kFont16 = 15;

// The colour of a theme entry.
inline COLORREF ThemeColour(int entry) { return ColorTable[entry]; }

// The pen of an XOR drawing (the cross-hair, the zoom band, guide lines, a dragged figure) over
// `background`: `pen` itself, unless XORing it into the background changes no channel by a
// quarter of its range (a scheme whose colour is 0, or a white pen on mid grey); then the pen
// that turns the background black on a light one, white on a dark one. The drawing stays XOR,
// so drawing it twice still removes it, and it shows in every scheme.
inline COLORREF XorPenOn(COLORREF pen, COLORREF background) {
  const auto shows = [background](COLORREF p) {
    const COLORREF drawn = background ^ p;
    for (int shift = 0; shift <= 16; shift += 8) {
      const int before = static_cast<int>((background >> shift) & 0xFF);
      const int after = static_cast<int>((drawn >> shift) & 0xFF);
      if (after - before >= 64 || before - after >= 64) return true;
    }
    return false;
  };
  if (shows(pen)) return pen & 0xFFFFFF;
  const double luma = 0.299 * (background & 0xFF) + 0.587 * ((background >> 8) & 0xFF) + 0.114 * ((background >> 16) & 0xFF);
  const COLORREF contrast = luma > 127.5 ? 0x000000 : 0xFFFFFF;
  return (contrast ^ background) & 0xFFFFFF;
}
// The XOR pen for a theme colour over the scheme's background (COLOR01).
inline COLORREF ThemeXorPen(COLORREF pen) { return XorPenOn(pen, ColorTable[kColor01]); }

static_assert(kColor64 + 1 == kColorCount && kFont16 + 1 == kFontCount);
