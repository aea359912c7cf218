#include "support/install/SourceTree.h"

namespace testsupport {

// Given to this file alone, so that only it is compiled anew in another clone of the tree.
std::filesystem::path SourceTop() { return ZUVO_SOURCE_TOP; }

}  // namespace testsupport
