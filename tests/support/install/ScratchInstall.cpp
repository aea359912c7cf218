#include "support/install/ScratchInstall.h"

#include "support/install/InstallParent.h"

#include "platform/kernel/Paths.h"
#include "platform/kernel/Profile.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <utility>

using namespace zuvo::platform;

namespace testsupport {
namespace {

// The folder a ScopedInstallParent names; empty: the temporary folder.
std::filesystem::path& ParentSlot() {
  static std::filesystem::path parent;
  return parent;
}

}  // namespace

ScopedInstallParent::ScopedInstallParent(std::filesystem::path parent)
    : previous_(std::exchange(ParentSlot(), std::move(parent))) {}

ScopedInstallParent::~ScopedInstallParent() { ParentSlot() = std::move(previous_); }

std::filesystem::path InstallParent() {
  return ParentSlot().empty() ? std::filesystem::temp_directory_path() : ParentSlot();
}

ScratchInstall::ScratchInstall(const std::string& prefix) {
  std::string pattern = (InstallParent() / (prefix + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
  root_ = pattern;
  for (const char* sub : {"bin", "cfg", "data", "user"}) std::filesystem::create_directories(root_ / sub);
  previousDir_ = std::filesystem::current_path();
  std::filesystem::current_path(root_ / "bin");
  paths::SetInstallRoot(root_.string());
  paths::InvalidateCache();
  profile::ClearCache();
}

ScratchInstall::~ScratchInstall() {
  std::error_code ignored;
  std::filesystem::current_path(previousDir_, ignored);
  std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ignored);
  std::filesystem::remove_all(root_, ignored);
  paths::InvalidateCache();
  profile::ClearCache();
}

void WriteWholeFile(const std::filesystem::path& file, const void* bytes, std::size_t size) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  out.close();
  paths::InvalidateCache();
  profile::ClearCache();
}

}  // namespace testsupport
