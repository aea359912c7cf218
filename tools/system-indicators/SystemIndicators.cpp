#include "SystemIndicators.h"

#include "formula/Cipher.h"
#include "formula/FormulaCompiler.h"
#include "platform/kernel/Paths.h"
#include "platform/text/Text.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace zuvo::tools::sysind {

namespace gbk = zuvo::platform::gbk;

namespace {

std::string At(int line, const std::string& reason) { return "line " + std::to_string(line) + ": " + reason; }

std::string Trim(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return std::string(text.substr(begin, end - begin));
}

// The GBK form of a UTF-8 text, or false when GBK cannot hold it exactly.
bool ToGbk(const std::string& utf8, std::string& out) {
  out = gbk::FromUtf8(utf8);
  return gbk::ToUtf8(out) == utf8;
}

bool ParseNumber(const std::string& word, double& value) {
  if (word.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtod(word.c_str(), &end);
  return errno == 0 && end == word.c_str() + word.size() && std::isfinite(value);
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Joins block lines with CR LF, without the empty lines at its end.
std::string JoinBlock(std::vector<std::string> lines) {
  while (!lines.empty() && Trim(lines.back()).empty()) lines.pop_back();
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) text += "\r\n";
    text += lines[i];
  }
  return text;
}

bool IsNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

class SourceParser {
 public:
  explicit SourceParser(std::vector<SourceGroup>& groups) : groups_(groups) {}

  std::string Parse(std::string_view source) {
    std::size_t at = 0;
    int line = 0;
    while (at <= source.size()) {
      std::size_t end = source.find('\n', at);
      if (end == std::string_view::npos) end = source.size();
      std::string text(source.substr(at, end - at));
      if (!text.empty() && text.back() == '\r') text.pop_back();
      ++line;
      std::string error = Line(line, text);
      if (!error.empty()) return error;
      if (end == source.size()) break;
      at = end + 1;
    }
    if (indicator_) return At(indicator_->line, "indicator " + Utf8(indicator_->name) + " has no END");
    if (groups_.empty()) return "no GROUP";
    return {};
  }

 private:
  enum class Block { None, Formula, Usage };

  static std::string Utf8(const std::string& gbkText) { return gbk::ToUtf8(gbkText); }

  std::string Line(int line, const std::string& text) {
    const std::string trimmed = Trim(text);
    if (block_ != Block::None) {
      if (trimmed == "END") return EndIndicator(line);
      if (trimmed == "USAGE") {
        if (block_ == Block::Usage) return At(line, "USAGE twice");
        return StartUsage(line);
      }
      // Inside a block every line is kept as written.
      std::string converted;
      if (!ToGbk(text, converted)) return At(line, "text that GBK cannot hold");
      blockLines_.push_back(converted);
      return {};
    }
    if (trimmed.empty() || trimmed[0] == '#') return {};
    const std::size_t space = trimmed.find_first_of(" \t");
    const std::string keyword = trimmed.substr(0, space);
    const std::string rest = space == std::string::npos ? std::string() : Trim(trimmed.substr(space));
    std::string argument;
    if (!ToGbk(rest, argument)) return At(line, "text that GBK cannot hold");
    if (keyword == "GROUP") return Group(line, argument);
    if (keyword == "INDEX") return Index(line, argument);
    if (!indicator_) return At(line, keyword + " outside an indicator");
    if (keyword == "DESC") return Description(line, argument);
    if (keyword == "PLACE") return Place(line, rest);
    if (keyword == "OWNSCALE") {
      if (!rest.empty()) return At(line, "OWNSCALE takes nothing");
      indicator_->ownScale = true;
      return {};
    }
    if (keyword == "PARAM") return Param(line, argument);
    if (keyword == "FORMULA") {
      if (!rest.empty()) return At(line, "FORMULA takes nothing; its lines follow");
      if (sawFormula_) return At(line, "FORMULA twice");
      sawFormula_ = true;
      block_ = Block::Formula;
      indicator_->formulaLine = line + 1;
      blockLines_.clear();
      return {};
    }
    if (keyword == "USAGE") return StartUsage(line);
    if (keyword == "END") return EndIndicator(line);
    return At(line, "unknown directive " + keyword);
  }

  std::string Group(int line, const std::string& name) {
    if (indicator_) return At(line, "GROUP inside indicator " + Utf8(indicator_->name) + " (no END)");
    if (name.empty()) return At(line, "a group needs a name");
    if (name.size() >= static_cast<std::size_t>(kIndexGroupNameSize)) return At(line, "group name longer than 31 bytes");
    for (const SourceGroup& group : groups_)
      if (gbk::EqualsNoCase(group.name, name)) return At(line, "group " + Utf8(name) + " twice");
    SourceGroup group;
    group.line = line;
    group.name = name;
    groups_.push_back(std::move(group));
    return {};
  }

  std::string Index(int line, const std::string& name) {
    if (indicator_) return At(line, "INDEX inside indicator " + Utf8(indicator_->name) + " (no END)");
    if (groups_.empty()) return At(line, "INDEX before any GROUP");
    if (name.empty()) return At(line, "an indicator needs a name");
    if (name.size() >= static_cast<std::size_t>(kIndexNameSize)) return At(line, "indicator name longer than 15 bytes");
    for (char c : name)
      if (!IsNameCharacter(c)) return At(line, "indicator name " + Utf8(name) + " holds a blank or sign");
    for (const SourceGroup& group : groups_)
      for (const SourceIndicator& other : group.indicators)
        if (gbk::EqualsNoCase(other.name, name))
          return At(line, "indicator " + Utf8(name) + " twice (first at line " + std::to_string(other.line) + ")");
    groups_.back().indicators.emplace_back();
    indicator_ = &groups_.back().indicators.back();
    indicator_->line = line;
    indicator_->name = name;
    sawFormula_ = sawUsage_ = sawDescription_ = sawPlace_ = false;
    return {};
  }

  std::string Description(int line, const std::string& text) {
    if (sawDescription_) return At(line, "DESC twice");
    sawDescription_ = true;
    if (text.empty()) return At(line, "empty description");
    if (text.size() >= static_cast<std::size_t>(kIndexDescriptionSize)) return At(line, "description longer than 511 bytes");
    indicator_->description = text;
    return {};
  }

  std::string Place(int line, const std::string& text) {
    if (sawPlace_) return At(line, "PLACE twice");
    sawPlace_ = true;
    if (text != "0" && text != "1" && text != "2") return At(line, "PLACE is 0 (sub pane), 1 (overlay) or 2 (main chart)");
    indicator_->placement = static_cast<std::uint32_t>(text[0] - '0');
    return {};
  }

  std::string Param(int line, const std::string& text) {
    const std::vector<std::string> words = Words(text);
    if (words.size() != 4) return At(line, "PARAM <name> <minimum> <maximum> <default>");
    SourceParam param;
    param.name = words[0];
    if (param.name.size() > 31) return At(line, "parameter name longer than 31 bytes");
    if (!ParseNumber(words[1], param.minimum) || !ParseNumber(words[2], param.maximum) ||
        !ParseNumber(words[3], param.defaultValue))
      return At(line, "parameter values must be numbers");
    if (!(param.minimum <= param.defaultValue && param.defaultValue <= param.maximum))
      return At(line, "parameter default outside its minimum and maximum");
    if (indicator_->params.size() >= static_cast<std::size_t>(kMaxIndexParams))
      return At(line, "more than 16 parameters");
    for (const SourceParam& other : indicator_->params)
      if (gbk::EqualsNoCase(other.name, param.name)) return At(line, "parameter " + Utf8(param.name) + " twice");
    indicator_->params.push_back(param);
    return {};
  }

  std::string StartUsage(int line) {
    if (sawUsage_) return At(line, "USAGE twice");
    if (block_ == Block::Formula) indicator_->formula = JoinBlock(blockLines_);
    sawUsage_ = true;
    block_ = Block::Usage;
    blockLines_.clear();
    return {};
  }

  std::string EndIndicator(int line) {
    if (!indicator_) return At(line, "END outside an indicator");
    if (block_ == Block::Formula) indicator_->formula = JoinBlock(blockLines_);
    if (block_ == Block::Usage) indicator_->usage = JoinBlock(blockLines_);
    block_ = Block::None;
    blockLines_.clear();
    const std::string name = Utf8(indicator_->name);
    const int start = indicator_->line;
    indicator_ = nullptr;
    if (!sawDescription_) return At(start, "indicator " + name + " has no DESC");
    if (Trim(groups_.back().indicators.back().formula).empty()) return At(start, "indicator " + name + " has no formula");
    if (Trim(groups_.back().indicators.back().usage).empty()) return At(start, "indicator " + name + " has no usage text");
    return {};
  }

  std::vector<SourceGroup>& groups_;
  SourceIndicator* indicator_ = nullptr;
  Block block_ = Block::None;
  std::vector<std::string> blockLines_;
  bool sawFormula_ = false;
  bool sawUsage_ = false;
  bool sawDescription_ = false;
  bool sawPlace_ = false;
};

template <std::size_t N>
void CopyText(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

}  // namespace

std::string ParseIndicatorSource(std::string_view utf8Source, std::vector<SourceGroup>& groups) {
  groups.clear();
  SourceParser parser(groups);
  return parser.Parse(utf8Source);
}

std::string BuildDefinition(const SourceIndicator& source, CZvIndex& definition) {
  const std::string name = gbk::ToUtf8(source.name);
  CopyText(definition.name, source.name);
  CopyText(definition.description, source.description);
  for (const SourceParam& sourceParam : source.params) {
    CZvIndexParam param{};
    CopyText(param.name, sourceParam.name);
    param.minimum = sourceParam.minimum;
    param.maximum = sourceParam.maximum;
    param.defaultValue = sourceParam.defaultValue;
    param.step = 1.0;
    param.value = sourceParam.defaultValue;
    if (!definition.AddParam(param)) return At(source.line, name + ": parameter " + gbk::ToUtf8(sourceParam.name) + " refused");
  }
  if (!CompileFormula(&definition, source.formula.c_str(), true)) {
    const std::string& text = source.formula;
    const std::size_t position = std::min<std::size_t>(static_cast<std::size_t>(std::max(0, definition.errorPosition)), text.size());
    int line = source.formulaLine;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < position; ++i)
      if (text[i] == '\n') {
        ++line;
        lineStart = i + 1;
      }
    std::size_t lineEnd = text.find('\r', lineStart);
    if (lineEnd == std::string::npos) lineEnd = text.size();
    return At(line, name + ": " + gbk::ToUtf8(definition.errorText) + " (column " + std::to_string(position - lineStart + 1) +
                        " of \"" + gbk::ToUtf8(text.substr(lineStart, lineEnd - lineStart)) + "\")");
  }
  definition.SetUsageText(source.usage.c_str());
  if (std::strcmp(definition.GetUsageText(), source.usage.c_str()) != 0) return At(source.line, name + ": usage text not kept");
  definition.flags |= source.placement | (source.ownScale ? kIndexRelativeOverlay : 0u) | kIndexSystem;
  return {};
}

std::string BuildGroups(const std::vector<SourceGroup>& groups, GroupChain& chain) {
  chain.reset();
  CZvIndexGroup* last = nullptr;
  for (const SourceGroup& sourceGroup : groups) {
    auto* group = new CZvIndexGroup(sourceGroup.name.c_str());
    if (last)
      last->next = group;
    else
      chain.reset(group);
    last = group;
    for (const SourceIndicator& source : sourceGroup.indicators) {
      auto definition = std::make_unique<CZvIndex>();
      std::string error = BuildDefinition(source, *definition);
      if (!error.empty()) return error;
      group->AddIndex(definition.release());
    }
  }
  return {};
}

std::string BuildSystemIndicatorBytes(const std::string& sourcePath, std::vector<std::uint8_t>& plain) {
  std::ifstream in(sourcePath, std::ios::binary);
  if (!in) return "cannot read " + sourcePath;
  std::ostringstream text;
  text << in.rdbuf();
  std::vector<SourceGroup> groups;
  std::string error = ParseIndicatorSource(text.str(), groups);
  if (!error.empty()) return sourcePath + ": " + error;
  GroupChain chain;
  error = BuildGroups(groups, chain);
  if (!error.empty()) return sourcePath + ": " + error;
  plain = WriteIndexDefinitions(chain.get(), IndexFilePart::System);
  return {};
}

std::string WriteSystemIndicatorFile(const std::string& sourcePath, const std::string& outputPath) {
  std::vector<std::uint8_t> plain;
  std::string error = BuildSystemIndicatorBytes(sourcePath, plain);
  if (!error.empty()) return error;
  const std::filesystem::path output = std::filesystem::absolute(outputPath).lexically_normal();
  std::error_code ignored;
  std::filesystem::create_directories(output.parent_path(), ignored);
  const std::string windowsPath = zuvo::platform::paths::ToWindows(output.string());
  const CDesEnc cipher(kIndexFileKey);
  if (!cipher.EncryptBufferToFile(plain.data(), plain.size(), windowsPath.c_str()))
    return "cannot write " + output.string();
  // Read back as the terminal reads it.
  std::vector<std::uint8_t> back;
  if (!cipher.DecryptFileToBuffer(windowsPath.c_str(), back) || back != plain)
    return output.string() + " does not decipher to what was written";
  CZvIndexManager manager;
  int failed = 0;
  const IndexFileRead read = ReadIndexDefinitions(manager, back.data(), back.size(), false, &failed);
  if (read != IndexFileRead::Complete || failed != 0)
    return output.string() + " does not load whole (" + std::to_string(failed) + " records failed)";
  return {};
}

}  // namespace zuvo::tools::sysind
