// Hands the trend view to the shell: the maker of view kind 4097 to the view factory. Called
// once at start-up after the charts register, before the main window makes its first page.
#pragma once

namespace zuvo::trend {
void RegisterTrendViews();
}  // namespace zuvo::trend
