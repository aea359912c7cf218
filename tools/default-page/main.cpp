// default-page [<root>]: writes <root>/cfg/Default.ppg from the install tree's markets, blocks,
// settings and system indicators. Without a root the current directory is the tree's bin/
// folder. Exit status 0 when the page was written, 1 (the reason on standard error) when not, 2
// for a bad command line.
#include "DefaultPage.h"

#include "formula/Cipher.h"
#include "formula/IndexManager.h"
#include "platform/kernel/Paths.h"
#include "shell/IndexManagerCatalog.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

// The default K-line panes name only indicators the terminal knows, so the names are checked
// against the tree's system indicator file, deciphered as the terminal does at start-up. Read
// silently: a missing or damaged file leaves the list empty (the K-line cell then shows the
// main chart alone) and the page is written all the same.
void LoadSystemIndicators() {
  CreateIndexManager();
  const CDesEnc cipher(kIndexFileKey);
  std::vector<std::uint8_t> plain;
  if (cipher.DecryptFileToBuffer(kSystemIndexFile, plain))
    ReadIndexDefinitions(*IndexManager(), plain.data(), plain.size(), false, nullptr);
  SetIndicatorCatalog(&IndexManagerCatalog());
}

void UnloadSystemIndicators() {
  SetIndicatorCatalog(nullptr);
  DestroyIndexManager();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: %s [<install root>]\n", argv[0]);
    return 2;
  }
  if (argc == 2) {
    const std::filesystem::path root = std::filesystem::absolute(argv[1]);
    std::error_code error;
    std::filesystem::current_path(root / "bin", error);
    if (error) {
      std::fprintf(stderr, "default-page: cannot enter %s: %s\n", (root / "bin").c_str(), error.message().c_str());
      return 1;
    }
    zuvo::platform::paths::SetInstallRoot(root.lexically_normal().string());
  }
  LoadSystemIndicators();
  const std::string error = zuvo::tools::WriteDefaultPage();
  UnloadSystemIndicators();
  if (!error.empty()) {
    std::fprintf(stderr, "default-page: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
