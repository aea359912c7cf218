// Hands the views of this folder to the shell: each view kind's maker to the view factory, and
// what the views save when the main window closes. Called once at start-up, before the main
// window makes its first page; a shell without it makes no view of these kinds.
#pragma once

namespace zuvo::views {
void RegisterViews();
}  // namespace zuvo::views
