// Where the project's source tree lies, for tests that read shipped files (dist/, scripts/,
// tools/). Taken from the build's configuration rather than __FILE__: the compiler cache rewrites
// source paths relative to the tree, so __FILE__ no longer names a place a test can open.
#pragma once

#include <filesystem>

namespace testsupport {

// The absolute path of the source tree's top folder.
std::filesystem::path SourceTop();

}  // namespace testsupport
