// The shipped system indicators: the readable source (indicators.txt beside this file) and the
// enciphered definition file the build makes of it, ..\cfg\ZvIndexS.dat of the install tree.
//
// The source is UTF-8 text, one directive a line (the file's own header describes it): groups,
// indicators with their description, placement, parameters, formula and usage text. Its texts
// become GBK; anything GBK cannot hold exactly is an error. Every formula is compiled with the
// engine as the definition reader compiles it; any fault of the source (a compile error, a name
// too long or used twice, a bad parameter) stops the tool with the source line and the reason,
// so a broken indicator never reaches an install tree.
#pragma once

#include "formula/IndexManager.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zuvo::tools::sysind {

struct SourceParam {
  std::string name;   // GBK
  double minimum = 0;
  double maximum = 0;
  double defaultValue = 0;
};

struct SourceIndicator {
  int line = 0;                  // of its INDEX directive
  std::string name;              // GBK, every text below too
  std::string description;
  std::uint32_t placement = 0;   // graph type, flag bits 0-1
  bool ownScale = false;         // flag bit 4
  std::vector<SourceParam> params;
  int formulaLine = 0;           // source line of the formula's first line
  std::string formula;           // lines joined with CR LF
  std::string usage;
};

struct SourceGroup {
  int line = 0;
  std::string name;   // GBK
  std::vector<SourceIndicator> indicators;
};

// Parses the source. Empty on success; otherwise "line N: reason" (UTF-8) and the groups are
// whatever was read before the fault.
std::string ParseIndicatorSource(std::string_view utf8Source, std::vector<SourceGroup>& groups);

// Fills an empty indicator with the definition: name, description, parameters (current value
// the default, the fourth value 1.0), the compiled formula, the usage text and the flags
// (placement, own scale, system bit, OR-ed with what the compiler set). Empty on success;
// otherwise the reason (UTF-8) with the source line of a compile error.
std::string BuildDefinition(const SourceIndicator& source, CZvIndex& definition);

// The manager's group chain of every group and definition, in source order.
struct GroupChainDeleter {
  void operator()(CZvIndexGroup* groups) const { delete groups; }
};
using GroupChain = std::unique_ptr<CZvIndexGroup, GroupChainDeleter>;
std::string BuildGroups(const std::vector<SourceGroup>& groups, GroupChain& chain);

// Reads the source file, builds every definition and writes the plain definition-file bytes
// (system part) into *plain. Empty on success, else the reason.
std::string BuildSystemIndicatorBytes(const std::string& sourcePath, std::vector<std::uint8_t>& plain);

// The whole tool: builds the bytes, enciphers them with the definition files' key into
// outputPath (a POSIX path, replaced atomically), then reads the written file back and checks
// that it deciphers to the same bytes and that every record loads and compiles. Empty on
// success, else the reason.
std::string WriteSystemIndicatorFile(const std::string& sourcePath, const std::string& outputPath);

}  // namespace zuvo::tools::sysind
