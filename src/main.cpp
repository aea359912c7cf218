// The terminal's process: the static objects around the entry.
#include "shell/Entry.h"
#include "shell/MainFrame.h"
#include "views/RegisterViews.h"
#include "chart/RegisterCharts.h"
#include "trend/RegisterTrend.h"
#include "trading/RegisterTrading.h"

#include <string>

int main(int argc, char** argv) {
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  StartupStaticObjects();
  zuvo::views::RegisterViews();
  zuvo::chart::RegisterCharts();
  zuvo::trend::RegisterTrendViews();
  zuvo::trading::RegisterTrading();
  const int result = WinMain(nullptr, nullptr, commandLine.data(), 0);
  ShutdownStaticObjects();
  return result;
}
