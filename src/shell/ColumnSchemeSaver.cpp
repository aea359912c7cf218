#include "shell/ColumnSchemeSaver.h"

#include <utility>

namespace {
ColumnSchemeSaver registered = nullptr;
}  // namespace

ColumnSchemeSaver SetColumnSchemeSaver(ColumnSchemeSaver saver) { return std::exchange(registered, saver); }

void SaveTableDefs() {
  if (registered != nullptr) registered();
}
