#include "support/SourceTree.h"

// Compiled with the tree's absolute path (see CMakeLists.txt).
std::filesystem::path testsupport::SourceTop() { return std::filesystem::path(ZUVO_SOURCE_TOP); }
