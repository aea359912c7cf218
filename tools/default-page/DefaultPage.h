// The default page the install tree ships (cfg/Default.ppg): a quote list of the first system
// block across the page, its default columns whole at 1280 pixels, over a trend and a K-line
// of that block's first instrument and a news view side by side. The
// cells start from the attributes a new view of each kind gets (DefaultViewAttr), so the page
// follows the tree's SysBlocks setting and its markets.
#pragma once

#include "shell/PageFile.h"

#include <string>

namespace zuvo::tools {

// The page's name in the file header.
extern const char* const kDefaultPageTitle;

// Builds the page from the market tables and blocks loaded now. False, with the reason, when no
// system block with instruments is there to show.
bool BuildDefaultPage(PageModel& model, std::string& error);

// The whole job, with the install tree's bin/ as the current directory: loads the market
// tables' names (..\cfg\mkinfo.cfg, ..\data) and the automatic and preset blocks, builds the
// page, writes ..\cfg\Default.ppg whole through an atomic replace and frees the tables and
// blocks again (the market files are only read). Empty on success, else the reason.
std::string WriteDefaultPage();

}  // namespace zuvo::tools
