// The main of every test executable.
#include "support/install/InstallParent.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// The kill tests (every suite whose name holds "Kill") kill a saver hundreds of times and read
// what it left after each kill. A SIGKILL loses nothing the process has written (the kernel
// keeps it), so a tree in memory shows the same torn or whole files as one on disk, without
// the flushes to a disk that other programs keep busy, which made these tests take minutes.
// Their install trees go to /dev/shm when there is one.
class KillTestsInMemory : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo& test) override {
    if (std::string(test.test_suite_name()).find("Kill") == std::string::npos) return;
    std::error_code error;
    const std::filesystem::path memory = "/dev/shm";
    if (!std::filesystem::is_directory(memory, error) || ::access(memory.c_str(), W_OK) != 0) return;
    parent_ = std::make_unique<testsupport::ScopedInstallParent>(memory);
  }
  void OnTestEnd(const testing::TestInfo&) override { parent_.reset(); }

 private:
  std::unique_ptr<testsupport::ScopedInstallParent> parent_;
};

}  // namespace

int main(int argc, char** argv) {
  // Tests never need a display: a test binary run by hand, without ctest's environment, uses
  // the offscreen platform unless the developer asked for another one. Set before anything
  // creates the application.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  testing::InitGoogleTest(&argc, argv);
  // Told before a test's fixture is made, so the fixture's own install tree goes there too.
  testing::UnitTest::GetInstance()->listeners().Append(new KillTestsInMemory);
  return RUN_ALL_TESTS();
}
