// Where new throw-away install trees (ScratchInstall, TempInstall) go: the temporary folder, or
// the folder a ScopedInstallParent names while it lives (the tests put the trees of their kill
// tests in memory). Guards nest; each puts back the previous folder when it goes.
#pragma once

#include <filesystem>

namespace testsupport {

class ScopedInstallParent {
 public:
  explicit ScopedInstallParent(std::filesystem::path parent);
  ~ScopedInstallParent();
  ScopedInstallParent(const ScopedInstallParent&) = delete;
  ScopedInstallParent& operator=(const ScopedInstallParent&) = delete;

 private:
  std::filesystem::path previous_;
};

// The folder new trees go into.
std::filesystem::path InstallParent();

}  // namespace testsupport
