#include "chart/BrokerTable.h"

#include "data/DbfTable.h"
#include "platform/kernel/Files.h"
#include "platform/text/Text.h"

#include <cstring>
#include <memory>
#include <string_view>

namespace zuvo::chart {

namespace {

constexpr char kFirstNumberField[] = "IDS";
constexpr char kNameField[] = "BROKERNAME";

std::unique_ptr<TDbfTable>& Table() {
  static std::unique_ptr<TDbfTable> table;
  return table;
}

}  // namespace

BrokerTableLoad LoadBrokerTable() {
  std::unique_ptr<TDbfTable>& table = Table();
  if (table != nullptr) return BrokerTableLoad::kLoaded;
  if (GetFileAttributesA(kBrokerListPath) == INVALID_FILE_ATTRIBUTES) return BrokerTableLoad::kMissing;
  auto opened = std::make_unique<TDbfTable>(kBrokerListPath);
  // A table without both fields would show no broker's name: as good as damaged.
  if (!opened->Open(false) || opened->FindField(kFirstNumberField) < 0 || opened->FindField(kNameField) < 0) {
    return BrokerTableLoad::kDamaged;
  }
  table = std::move(opened);
  return BrokerTableLoad::kLoaded;
}

bool BrokerTableLoaded() { return Table() != nullptr; }

bool BrokerName(int number, char* buffer, int size) {
  if (buffer == nullptr || size < 1) return false;
  buffer[0] = '\0';
  TDbfTable* table = Table().get();
  if (table == nullptr) return false;
  // -1: every range starts above the number, and the current record would be a stranger's.
  const int record = table->FindInterval(kFirstNumberField, number);
  if (record < 0 || !table->GoTo(record)) return false;
  const char* name = table->GetFieldByName(kNameField);
  if (name == nullptr) return false;
  std::size_t length = std::strlen(name);
  while (length > 0 && name[length - 1] == ' ') --length;   // dBase pads text fields with blanks
  length = zuvo::platform::gbk::CutLength(std::string_view(name, length), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, name, length);
  buffer[length] = '\0';
  return length > 0;
}

void UnloadBrokerTable() { Table().reset(); }

}  // namespace zuvo::chart
