// The K-line chart's information marks and its hover tips.
#include "chart/Techfm.h"

namespace zuvo::chart {

void TTechFormView::LoadInfoMines(bool) { infoMineCount = 0; }

bool TTechFormView::FindInfoMineInRange(std::uint32_t, std::uint32_t) const { return false; }

void TTechFormView::OnMouseHover(POINT) {}

int TTechFormView::InfoMinePosition(std::uint32_t, std::uint32_t) const { return -1; }

}  // namespace zuvo::chart
