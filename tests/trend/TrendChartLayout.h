// The margins the trend charts are laid out with in their tests (price labels on the left, the
// right column, the space above and below a pane, the label width and the time row), and the
// bounds of a chart whose price pane (share 0.7) is 280 pixels high.
#pragma once

#include "platform/kernel/WinBase.h"

namespace trendtest {

inline constexpr int kLeft = 60;
inline constexpr int kRight = 50;
inline constexpr int kVertical = 18;
inline constexpr int kLabelWidth = 30;
inline constexpr int kBottom = 16;
inline constexpr RECT kChart = {0, 0, 800, 452};

}  // namespace trendtest
