// Hands the chart views of this folder to the shell: each chart kind's maker to the view
// factory, and the text figures' dialog to the figures. Called once at start-up after the views
// register, before the main window makes its first page; a shell without it makes no chart.
#pragma once

namespace zuvo::chart {
void RegisterCharts();
}  // namespace zuvo::chart
