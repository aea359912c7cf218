#include "shell/ColumnSchemeSaver.h"

#include <utility>

namespace {
ColumnSchemeSaver registeredSaver = nullptr;
}  // namespace

ColumnSchemeSaver SetColumnSchemeSaver(ColumnSchemeSaver saver) { return std::exchange(registeredSaver, saver); }

void SaveTableDefs() {
  if (registeredSaver != nullptr) registeredSaver();
}
