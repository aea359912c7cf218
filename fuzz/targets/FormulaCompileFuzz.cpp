// Fuzz target "formula_compile": the indicator formula compiler.
// Input: a formula text (GBK, as a user types it or an indicator file holds it); with a control
// part first, its first byte chooses the cross-instrument code check (bit 0 set: no check) and
// how many of the parameters N, M, P1..P4 are declared (bits 1-3). Without one the codes are
// checked and all six parameters exist. Three small markets are loaded for the code check.
// Property: a compile either succeeds with postfix code that reduces to exactly one value in
// every expression, argument and drawing call, or fails with a message shorter than 64 bytes, a
// highlight inside the text, and an indicator that holds nothing but the error; in a text
// without comments and quotes, a full-width punctuation mark right after the highlight (but for
// blanks, line breaks and other control bytes) is named as the fault; a ";" missing at the end of
// the sentence before is never told at a name glued to the number before it ("1M:C").
#include "FuzzSupport.h"
#include "FuzzTargets.h"

#include "data/MarketData.h"
#include "formula/FormulaCompiler.h"
#include "formula/FormulaLexer.h"

#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Statements are appended to lists one by one: a megabyte of ";" is only slow, not wrong.
constexpr std::size_t kMaxFormula = 16 * 1024;

bool IsWellFormed(const CZvIndexExpression* expression) {
  if (!expression) return true;
  int depth = 0;
  for (std::uint32_t i = 0; i < expression->itemCount; ++i) {
    const PostfixItem& item = expression->items[i];
    if (item.kind == kItemOperator) {
      if (item.op < kOpMultiply || item.op > kOpOr || depth < 2) return false;
      --depth;
    } else {
      ++depth;
    }
  }
  if (depth != 1 || expression->Capacity() < 2 * expression->itemCount) return false;
  for (const CZvIndexExpressionFunction* call = expression->functions; call; call = call->next) {
    for (const CZvIndexFunctionParam* argument = call->arguments; argument; argument = argument->next) {
      if (!IsWellFormed(argument)) return false;
    }
  }
  return true;
}

// The start of the message naming a full-width mark.
constexpr const char* kFullWidthMessage = "语法错误，此处使用了全角符号";

// A full-width punctuation mark: a GBK symbol A1A1..A1FE, or full-width ASCII (A3A1..A3FE) that is
// not a letter or digit.
bool IsFullWidthMark(const char* at) {
  const auto lead = static_cast<unsigned char>(at[0]);
  const auto trail = static_cast<unsigned char>(at[1]);
  if (trail < 0xA1 || trail > 0xFE) return false;
  if (lead == 0xA1) return true;
  if (lead != 0xA3) return false;
  const auto ascii = static_cast<unsigned char>(trail - 0x80);
  return !std::isalnum(ascii);
}

// True when byte `at` is the trail byte of a double-byte character, read from the text's start
// as the compiler reads it.
bool EndsInsideDoubleByte(const std::string& text, std::size_t at) {
  std::size_t i = 0;
  while (i < at) i += IsDoubleByteAt(text.c_str() + i) ? 2 : 1;
  return i != at;
}

}  // namespace

int FuzzFormulaCompile(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const fuzz::ControlledInput parts = fuzz::SplitControlAndParts(input, 2);
  fuzz::ControlReader control(parts.control);
  const std::uint8_t choice = control.U8(0x0E);
  const bool noCodeCheck = (choice & 1) != 0;
  const int paramCount = (choice >> 1) & 7;
  std::string formula(parts.parts.empty() ? std::string_view() : parts.parts[0].substr(0, kMaxFormula));

  fuzz::AddSmallMarket(0, "SH", {"000001", "600000"});
  fuzz::AddSmallMarket(1, "SZ", {"000001", "399001"});
  fuzz::AddSmallMarket(2, "CF", {"IF2406", "CU"});

  CZvIndex indicator;
  static const char* const kParams[] = {"N", "M", "P1", "P2", "P3", "P4"};
  for (int i = 0; i < paramCount && i < 6; ++i) {
    CZvIndexParam param{};
    std::strcpy(param.name, kParams[i]);
    param.value = i + 1;
    indicator.AddParam(param);
  }
  std::strcpy(indicator.name, "FUZZ");

  if (CompileFormula(&indicator, formula.c_str(), noCodeCheck)) {
    FUZZ_CHECK(indicator.errorText[0] == 0, "a successful compile leaves no error");
    FUZZ_CHECK(indicator.currentVariable == nullptr, "no statement stays current after a compile");
    for (const CZvIndexVariable* variable = indicator.variables; variable; variable = variable->next) {
      FUZZ_CHECK(IsWellFormed(variable->expression), "every statement's postfix code reduces to one value");
      FUZZ_CHECK(variable->decimals >= 0 && variable->decimals <= 6, "PRECIS stays within 0..6");
      FUZZ_CHECK(variable->thickness >= 0 && variable->thickness <= 7, "LINETHICK stays within 0..7");
      FUZZ_CHECK(!(variable->flags & kVariableSysColour) || variable->colour < 64, "a theme colour is an entry 0..63");
    }
    for (const CZvIndexDraw* call = indicator.drawCalls; call; call = call->next) {
      FUZZ_CHECK(IsWellFormed(call->condition), "every drawing condition reduces to one value");
      for (const CZvIndexExpression* expression : call->expressions) {
        FUZZ_CHECK(IsWellFormed(expression), "every drawing argument reduces to one value");
      }
      FUZZ_CHECK(std::memchr(call->text, 0, sizeof call->text) != nullptr, "a drawing text is terminated");
    }
    FUZZ_CHECK(indicator.refLineCount <= kMaxIndexRefLines, "at most 16 reference lines");
    return 0;
  }
  const int textLength = static_cast<int>(std::strlen(formula.c_str()));
  const std::size_t messageLength = strnlen(indicator.errorText, sizeof indicator.errorText);
  FUZZ_CHECK(messageLength > 0 && messageLength < 64, "a failure has a message shorter than 64 bytes");
  FUZZ_CHECK(indicator.errorPosition >= 0 && indicator.errorLength >= 0, "the highlight is not negative");
  FUZZ_CHECK(indicator.errorPosition + indicator.errorLength <= textLength, "the highlight lies inside the text");
  if (std::strcmp(indicator.errorText, formula_messages::kEmptyFormula) != 0) {
    FUZZ_CHECK(indicator.name[0] == 0 && indicator.paramCount == 0, "a failed compile clears name and parameters");
    FUZZ_CHECK(!indicator.variables && !indicator.drawCalls && indicator.refLineCount == 0,
               "a failed compile keeps no compiled part");
  }
  FUZZ_CHECK(indicator.currentVariable == nullptr, "no statement stays current after a failed compile");
  if (std::strcmp(indicator.errorText, formula_messages::kMissingSemicolon) == 0 && indicator.errorPosition > 0) {
    const auto before = static_cast<unsigned char>(formula[static_cast<std::size_t>(indicator.errorPosition - 1)]);
    FUZZ_CHECK(!std::isdigit(before) && before != '.', "a name glued to a number is not a new sentence");
  }
  // In a text without comments and quotes, a full-width mark right after the highlight (but for
  // blanks, line breaks and other control bytes) is the fault: the message names it, not the name
  // or number before it.
  if (formula.find_first_of("{'\"") == std::string::npos) {
    std::size_t after = static_cast<std::size_t>(indicator.errorPosition + indicator.errorLength);
    while (after < static_cast<std::size_t>(textLength) && IsFormulaSpace(static_cast<unsigned char>(formula[after])))
      ++after;
    if (after + 1 < static_cast<std::size_t>(textLength) && IsFullWidthMark(formula.c_str() + after) &&
        !EndsInsideDoubleByte(formula, after)) {
      FUZZ_CHECK(std::strncmp(indicator.errorText, kFullWidthMessage, std::strlen(kFullWidthMessage)) == 0,
                 "a full-width mark after the highlight is named");
    }
  }
  return 0;
}
