// Where the source tree the build was configured from lies, for tests and benchmarks that read
// shipped files (dist/, tools/) in place. Absolute, whatever the current directory. __FILE__
// does not serve: the compiler cache gives the compiler paths relative to the build folder, so
// that two clones of the tree share their cached objects.
#pragma once

#include <filesystem>

namespace testsupport {

std::filesystem::path SourceTop();

}  // namespace testsupport
