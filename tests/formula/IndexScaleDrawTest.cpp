// The grid and value-axis labels of a pane drawn on an offscreen back buffer: grid rows read
// back as pixels, label texts and positions taken from the platform's text calls.
#include "formula/DibBitmap.h"
#include "formula/IndexScale.h"

#include "IndexScaleTestUtil.h"

#include "data/UtilData.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace indexscaledrawtest {

using namespace scaletest;

constexpr COLORREF kGrid = RGB(0x40, 0x41, 0x42);    // COLOR12
constexpr COLORREF kText = RGB(0x00, 0xC0, 0x00);    // COLOR13
constexpr COLORREF kLine = RGB(0x80, 0x10, 0x20);    // COLOR29

struct Label {
  int x, y;
  std::string text;
};

void Record(void* context, HDC, int x, int y, const char* text, int count) {
  static_cast<std::vector<Label>*>(context)->push_back(Label{x, y, std::string(text, static_cast<std::size_t>(count))});
}

class IndexScaleDraw : public testing::Test {
 protected:
  void SetUp() override {
    savedColours_[0] = ColorTable[11];
    savedColours_[1] = ColorTable[12];
    savedColours_[2] = ColorTable[28];
    savedFont_ = FontTable[5];
    ColorTable[11] = kGrid;
    ColorTable[12] = kText;
    ColorTable[28] = kLine;
    FontTable[5] = FontRecord{0, "Arial", 12};
    ASSERT_TRUE(dib_.Create(nullptr, 400, 320));
    scope_ = std::make_unique<EDibBitmapDc>(dib_);
    ASSERT_NE(dib_.memDc, nullptr);
    zuvo::platform::SetTextOutObserverForTest(&Record, &labels_);
  }
  void TearDown() override {
    zuvo::platform::SetTextOutObserverForTest(nullptr, nullptr);
    scope_.reset();
    ColorTable[11] = savedColours_[0];
    ColorTable[12] = savedColours_[1];
    ColorTable[28] = savedColours_[2];
    FontTable[5] = savedFont_;
  }

  void Draw(double min, double max, double base = 0, int percentMode = 0, bool alignRight = false,
            bool reversed = false) {
    index_->DrawScale(&dib_, plot_, label_, min, max, base, percentMode, alignRight, reversed);
  }
  // Rows carrying a dotted line of the colour across the plot: odd columns set, even ones not.
  std::vector<int> Rows(COLORREF colour) {
    const int leftOdd = plot_.left | 1;
    const int rightOdd = (plot_.right - 1) % 2 == 1 ? plot_.right - 1 : plot_.right - 2;
    std::vector<int> rows;
    for (int y = 0; y < dib_.height; ++y) {
      if (dib_.GetPixelDirect(leftOdd, y) == colour && dib_.GetPixelDirect(leftOdd + 1, y) != colour &&
          dib_.GetPixelDirect(rightOdd, y) == colour)
        rows.push_back(y);
    }
    return rows;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const Label& l : labels_) texts.push_back(l.text);
    return texts;
  }
  SIZE Extent(const std::string& text) {
    HFONT font = CreateFontA(12, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    HGDIOBJ old = SelectObject(dib_.memDc, font);
    SIZE size{};
    GetTextExtentPoint32A(dib_.memDc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dib_.memDc, old);
    DeleteObject(font);
    return size;
  }
  bool Untouched() {
    for (int y = 0; y < dib_.height; ++y)
      for (int x = 0; x < dib_.width; ++x)
        if (dib_.GetPixelDirect(x, y) != RGB(0, 0, 0)) return false;
    return labels_.empty();
  }

  EDibBitmap dib_;
  std::unique_ptr<EDibBitmapDc> scope_;
  std::unique_ptr<CZvIndex> index_ = Indicator(0);
  RECT plot_{61, 0, 361, 200};   // h = 183
  RECT label_{0, 0, 61, 200};
  std::vector<Label> labels_;
  COLORREF savedColours_[3]{};
  FontRecord savedFont_{};
};

TEST_F(IndexScaleDraw, MixedSignsDrawZeroAndTheWidenedStep) {
  // -30..70 on 183 rows: steps 5 (down) and 10 (up); 100 / 10 = 10 doubles to 20, 20 x 1.83 =
  // 36.6 < 40 doubles to 40; only 40 fits above, nothing below.
  Draw(-30, 70);
  EXPECT_EQ(Rows(kLine), std::vector<int>({146}));
  EXPECT_EQ(Rows(kGrid), std::vector<int>({72}));
  ASSERT_EQ(Texts(), std::vector<std::string>({"0", "40"}));
  const SIZE zero = Extent("0");
  EXPECT_EQ(labels_[0].x, 4);
  EXPECT_EQ(labels_[0].y, 146 - zero.cy / 2);
  EXPECT_EQ(labels_[1].y, 72 - Extent("40").cy / 2);
  // Labels are written in COLOR13.
  bool textSeen = false;
  for (int y = 0; y < 200 && !textSeen; ++y)
    for (int x = 0; x < 61 && !textSeen; ++x) {
      // Glyph edges are smoothed into the white text background: look for a stroke's green.
      const COLORREF c = dib_.GetPixelDirect(x, y);
      textSeen = GetGValue(c) >= 0x90 && GetRValue(c) <= 0x60 && GetBValue(c) <= 0x60;
    }
  EXPECT_TRUE(textSeen);
}

TEST_F(IndexScaleDraw, ReversedAxisAndRightAlignedLabels) {
  Draw(-30, 70, 0, 0, true, true);
  EXPECT_EQ(Rows(kLine), std::vector<int>({17 + 54}));
  EXPECT_EQ(Rows(kGrid), std::vector<int>({17 + 128}));
  ASSERT_EQ(Texts(), std::vector<std::string>({"0", "40"}));
  EXPECT_EQ(labels_[1].x, 61 - 4 - Extent("40").cx);
}

TEST_F(IndexScaleDraw, PercentModeAroundTheBase) {
  // Base 10, 9 to 11.2: p = 0.02 doubles to 0.08 (66 px); 10.8 is labelled 8%; 9.2 lies within
  // 20 pixels of the bottom and is left out.
  Draw(9, 11.2, 10, 1);
  EXPECT_EQ(Rows(kLine), std::vector<int>({117}));
  EXPECT_EQ(Rows(kGrid), std::vector<int>({51}));
  EXPECT_EQ(Texts(), std::vector<std::string>({"0%", "8%"}));
}

TEST_F(IndexScaleDraw, WholeTenThousandsAndHundredMillionsGetTheirUnits) {
  plot_ = RECT{61, 0, 361, 300};   // h = 283
  label_ = RECT{0, 0, 61, 300};
  Draw(0, 25000);
  EXPECT_EQ(Texts(), std::vector<std::string>({"25000", "2万", "15000", "1万", "5000"}));
  EXPECT_EQ(Rows(kGrid).size(), 5u);
  labels_.clear();
  Draw(0, 3e8);
  EXPECT_EQ(Texts(), std::vector<std::string>({"3亿", "25000万", "2亿", "15000万", "1亿", "5000万"}));
  labels_.clear();
  Draw(-25000, 0);
  EXPECT_EQ(Texts(), std::vector<std::string>({"-25000", "-2万", "-15000", "-1万", "-5000"}));
}

TEST_F(IndexScaleDraw, LabelNearTheStripBottomIsPulledUp) {
  Draw(-1, 99);   // the zero line lies on row 199
  ASSERT_FALSE(labels_.empty());
  EXPECT_EQ(labels_[0].text, "0");
  EXPECT_EQ(labels_[0].y, 200 - Extent("0").cy - 1);
  EXPECT_EQ(Rows(kLine), std::vector<int>({199}));
}

TEST_F(IndexScaleDraw, ReferenceLinesReplaceTheGrid) {
  index_->AddRefLine(80, 0);
  index_->AddRefLine(15000.5, 1);
  index_->AddRefLine(30000, 0);
  Draw(0, 30000);
  EXPECT_TRUE(Rows(kGrid).empty());
  EXPECT_EQ(Texts(), std::vector<std::string>({"80", "15000.5", "3万"}));
  EXPECT_EQ(Rows(kLine).size(), 3u);
}

// A line at -0, or below zero by less than its last decimal, is labelled as zero.
TEST_F(IndexScaleDraw, LabelsNeverReadMinusZero) {
  index_->AddRefLine(-0.0, 0);
  index_->AddRefLine(-0.001, 2);
  index_->AddRefLine(-0.5, 1);
  Draw(-10, 90);
  EXPECT_EQ(Texts(), std::vector<std::string>({"0", "0.00", "-0.5"}));
}

TEST_F(IndexScaleDraw, NothingIsDrawnOutsideTheDomain) {
  struct Case {
    const char* what;
    double min, max, base;
    int percentMode;
    RECT plot;
  };
  const RECT plot = plot_;
  const Case cases[] = {
      {"percent mode 2", 0, 10, 5, 2, plot},
      {"percent base 0", 9, 11, 0, 1, plot},
      {"percent base negative", 9, 11, -10, 1, plot},
      {"percent base NaN", 9, 11, kNaN, 1, plot},
      {"percent base infinite", 9, 11, kInf, 1, plot},
      {"flat", 5, 5, 0, 0, plot},
      {"inverted", 6, 5, 0, 0, plot},
      {"NaN min", kNaN, 5, 0, 0, plot},
      {"infinite max", 0, kInf, 0, 0, plot},
      {"no value rows", 0, 10, 0, 0, RECT{61, 0, 361, 17}},
  };
  for (const Case& c : cases) {
    plot_ = c.plot;
    Draw(c.min, c.max, c.base, c.percentMode);
    EXPECT_TRUE(Untouched()) << c.what;
  }
  plot_ = plot;
  scope_.reset();   // no context selected
  Draw(0, 10);
  EXPECT_TRUE(Untouched());
}

TEST_F(IndexScaleDraw, ExtremeRangesEndWithBoundedOutput) {
  struct Case {
    double min, max, base;
    int percentMode;
  };
  const Case cases[] = {
      {1e300, 1e300 * (1 + 1e-9), 0, 0}, {-1e300, 1e300, 0, 0},     {0, 1e-300, 0, 0},
      {-1e-300, 1e-300, 0, 0},           {1, 1 + 1e-12, 0, 0},       {9, 11, 1e-300, 1},
      {9, 11, 1e300, 1},                 {0, 1.7e308, 0, 0},         {-1.7e308, 0, 0, 0},
  };
  for (const Case& c : cases) {
    labels_.clear();
    Draw(c.min, c.max, c.base, c.percentMode);
    EXPECT_LT(labels_.size(), 200u) << c.min << " " << c.max;
  }

  // A flat range at 1e300 passes the range rule and then draws.
  auto flat = Indicator(5);
  AddLine(*flat, std::vector<double>(5, 1e300));
  const std::vector<ChartBar> bars = Bars(5);
  const std::vector<PackedTime> axis = Axis(1, 5);
  double min = 0, max = 0;
  ASSERT_TRUE(flat->GetValueRange(plot_, 0, 5, axis.data(), 5, bars.data(), 5, &min, &max, false, true));
  labels_.clear();
  flat->DrawScale(&dib_, plot_, label_, min, max, 0, 0, false, false);
  EXPECT_FALSE(labels_.empty());
  EXPECT_LT(labels_.size(), 20u);
}

// Any mix of values - tiny, huge, NaN, infinite, flat - gives a finite range with max > min and a
// scale that ends with a bounded number of labels, on panes of any height, either way up.
TEST_F(IndexScaleDraw, RandomValuesAlwaysGiveAFiniteRangeAndABoundedScale) {
  std::mt19937 random(20261212);
  const double specials[] = {kNaN, kInf, -kInf, 0, 1e-320, -1e-320, 1e300, -1e300, 1.7976931348623157e308,
                             -1.7976931348623157e308, 5000, 0.37, 2.6881171418161356e43};
  std::uniform_int_distribution<int> pick(0, 3);
  std::uniform_int_distribution<int> special(0, static_cast<int>(std::size(specials)) - 1);
  std::uniform_real_distribution<double> exponent(-300, 300);
  std::uniform_int_distribution<int> height(0, 320);
  constexpr int kCount = 8;
  const std::vector<ChartBar> bars = Bars(kCount);
  const std::vector<PackedTime> axis = Axis(1, kCount);
  for (int round = 0; round < 300; ++round) {
    std::vector<double> values(kCount);
    const double flat = std::pow(10.0, exponent(random));
    for (double& v : values) {
      switch (pick(random)) {
        case 0: v = specials[special(random)]; break;
        case 1: v = flat; break;
        case 2: v = -flat; break;
        default: v = std::pow(10.0, exponent(random)) * (random() % 2 ? 1 : -1); break;
      }
    }
    const std::uint32_t placements[] = {0, 2, 1 | kIndexRelativeOverlay};
    auto index = Indicator(kCount, placements[round % 3]);
    AddLine(*index, values, round % 2 ? kStyleStick : kStylePlain);
    if (round % 5 == 0) index->AddRefLine(specials[special(random)], round % 7);
    plot_ = RECT{61, 0, 361, height(random)};
    label_ = RECT{0, 0, 61, plot_.bottom};
    const bool reversed = round % 4 == 1;
    double min = 0, max = 0;
    if (!index->GetValueRange(plot_, 0, kCount, axis.data(), kCount, bars.data(), kCount, &min, &max, reversed, true))
      continue;
    ASSERT_TRUE(std::isfinite(min) && std::isfinite(max)) << round;
    ASSERT_LT(min, max) << round;
    labels_.clear();
    index->DrawScale(&dib_, plot_, label_, min, max, std::fabs(values[0]), round % 3 == 2 ? 1 : 0, round % 2 == 0,
                     reversed);
    EXPECT_LT(labels_.size(), 400u) << round;
  }
}

}  // namespace indexscaledrawtest
