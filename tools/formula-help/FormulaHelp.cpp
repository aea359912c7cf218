#include "FormulaHelp.h"

#include "formula/FunctionTable.h"
#include "formula/IndexKeywords.h"
#include "platform/text/Text.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

namespace zuvo::tools::formulahelp {
namespace {

// The picker's categories 1..9 in its order (0, all, is the page itself).
constexpr const char* kCategoryTitles[] = {"行情", "算术", "数学", "绘图", "时间", "逻辑", "统计", "引用", "运算符"};

std::string Escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

void AppendEntry(std::string& page, const IndexFunctionEntry& entry) {
  const std::string_view name(entry.name, strnlen(entry.name, sizeof entry.name));
  std::string_view help(entry.help, strnlen(entry.help, sizeof entry.help));
  page += "<h3>" + Escape(name) + "</h3>\n";
  while (!help.empty()) {
    const std::size_t end = help.find('\n');
    page += "<p>" + Escape(help.substr(0, end)) + "</p>\n";
    help = end == std::string_view::npos ? std::string_view() : help.substr(end + 1);
  }
}

}  // namespace

std::string BuildFormulaHelpPage() {
  // Built in GBK, the tables' encoding, and converted once at the end.
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>指标公式帮助</title>\n</head>\n<body>\n<h1>指标公式帮助</h1>\n"
      "<p>指标公式由若干语句组成，每个语句以分号结束。以下按类别列出全部函数和关键字。</p>\n<ul>\n";
  for (std::size_t i = 0; i < std::size(kCategoryTitles); ++i) {
    page += "<li><a href=\"#c" + std::to_string(i + 1) + "\">" + kCategoryTitles[i] + "</a></li>\n";
  }
  page += "</ul>\n";
  for (std::size_t i = 0; i < std::size(kCategoryTitles); ++i) {
    const int category = static_cast<int>(i + 1);
    page += "<h2 id=\"c" + std::to_string(category) + "\">" + kCategoryTitles[i] + "</h2>\n";
    for (int f = 0; f < kFunctionCount; ++f) {
      if (IndexFunctionTable[f].category == category) AppendEntry(page, IndexFunctionTable[f]);
    }
    for (const IndexFunctionEntry& entry : IndexKeywordTable) {
      if (entry.category == category) AppendEntry(page, entry);
    }
  }
  page += "</body>\n</html>\n";
  return zuvo::platform::gbk::ToUtf8(page);
}

std::string WriteFormulaHelpPage(const std::string& path) {
  const std::string page = BuildFormulaHelpPage();
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return "cannot create " + temporary;
    out.write(page.data(), static_cast<std::streamsize>(page.size()));
    out.flush();
    if (!out) return "cannot write " + temporary;
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    return "cannot replace " + path;
  }
  return {};
}

}  // namespace zuvo::tools::formulahelp
