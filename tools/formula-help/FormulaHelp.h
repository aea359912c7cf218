// The formula help page: an HTML page (UTF-8) listing every built-in function and every keyword
// of the formula language by category - the picker's categories in its order - with each one's
// whole help text, built from the same tables the function picker shows.
#pragma once

#include <string>

namespace zuvo::tools::formulahelp {

// The page's text.
std::string BuildFormulaHelpPage();
// Writes the page to `path` (a native path) through a temporary file and a rename, so an
// interrupted build never leaves half a page. Empty on success, else the reason.
std::string WriteFormulaHelpPage(const std::string& path);

}  // namespace zuvo::tools::formulahelp
