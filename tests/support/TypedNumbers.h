// One table of what a user may type into a numeric field, the keys that type it into a real
// control, and the rule every numeric field of every dialog keeps: it either holds exactly the
// number typed, or refuses with a message. A key the field refuses may beep (and is then not in
// its text), but the field never silently holds another number than the one typed.
#pragma once

#include "platform/windows/Input.h"
#include "platform/windows/Message.h"
#include "platform/windows/WinUser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct TypedNumberInput {
  const char* name;
  const char* text;   // GBK, as typed
};

// The inputs every numeric field is tried with: slips of notation, signs, separators, numbers
// beyond a field's range or beyond what a float holds, a float half-way between two ticks,
// blanks, nothing, and full-width digits from an input method.
inline const std::vector<TypedNumberInput>& TypedNumberInputs() {
  static const std::vector<TypedNumberInput> inputs = {
      {"a plain number", "12"},
      {"a price", "4.13"},
      {"an exponent", "1e3"},
      {"hexadecimal", "0x10"},
      {"a minus sign", "-5"},
      {"a thousands separator", "1,000"},
      {"eleven nines", "99999999999"},
      {"nine digits a float cannot hold", "123456789"},
      {"a price a float rounds up", "99999999.99"},
      {"a float half-way between two ticks", "131072.13"},
      {"a leading blank", " 12"},
      {"a long run of zeros", "0000000000000000000000000000000012"},
      {"nothing", ""},
      {"a point alone", "."},
      {"two points", "1.2.3"},
      {"full-width digits", "\xa3\xb1\xa3\xb2"},
  };
  return inputs;
}

// The number a field's text stands for when it is a plain decimal (blanks around it, an optional
// sign, digits with at most one point) - with `exponent` also one with an exponent ("1e3"), for
// fields whose dialog writes numbers so; nothing for any other text. The test's own reading, kept
// apart from the program's.
inline std::optional<double> PlainNumberOf(const std::string& text, bool exponent = false) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::nullopt;
  const std::size_t last = text.find_last_not_of(" \t");
  std::string number = text.substr(first, last - first + 1);
  std::string exponentPart;
  if (const std::size_t e = number.find_first_of("eE"); exponent && e != std::string::npos) {
    exponentPart = number.substr(e + 1);
    number.resize(e);
    if (!exponentPart.empty() && (exponentPart[0] == '-' || exponentPart[0] == '+')) exponentPart.erase(0, 1);
    if (exponentPart.empty() || exponentPart.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  }
  if (number.empty()) return std::nullopt;
  std::size_t at = number[0] == '-' || number[0] == '+' ? 1 : 0;
  int digits = 0;
  int points = 0;
  for (; at < number.size(); ++at) {
    if (number[at] >= '0' && number[at] <= '9') ++digits;
    else if (number[at] == '.' && points++ == 0) continue;
    else return std::nullopt;
  }
  if (digits == 0) return std::nullopt;
  return std::strtod(text.substr(first, last - first + 1).c_str(), nullptr);
}

// Whether `held` is `typed` with some characters left out (the keys a field refused), in order.
inline bool IsTypedWithKeysLeftOut(const std::string& typed, const std::string& held) {
  std::size_t at = 0;
  for (char c : typed) {
    if (at < held.size() && held[at] == c) ++at;
  }
  return at == held.size();
}

// Ctrl+A, then each character of `text` as a keyboard types it: its key with its GBK character
// (a double-byte character as the text an input method commits), so that what is typed replaces
// the field's old value; nothing to type is Backspace, which empties the field.
inline void SelectAllAndType(HWND window, const std::string& text) {
  using zuvo::platform::SimulateKey;
  SimulateKey(window, 'A', true, MK_CONTROL, "\x01");
  SimulateKey(window, 'A', false, MK_CONTROL);
  zuvo::platform::ProcessPendingMessages();
  if (text.empty()) {
    SimulateKey(window, VK_BACK, true, 0, "\b");
    SimulateKey(window, VK_BACK, false, 0);
    zuvo::platform::ProcessPendingMessages();
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x81 && i + 1 < text.size()) {
      const std::string pair = text.substr(i++, 2);
      zuvo::platform::SimulateCommittedText(window, pair.c_str());
      zuvo::platform::ProcessPendingMessages();
      continue;
    }
    const std::string one(1, text[i]);
    int key = 0;   // punctuation and blanks: the character alone
    if (c >= 'a' && c <= 'z') key = c - 'a' + 'A';
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) key = c;
    if (c == ' ') key = VK_SPACE;
    SimulateKey(window, key, true, 0, one.c_str());
    SimulateKey(window, key, false, 0);
    zuvo::platform::ProcessPendingMessages();
  }
}

// What became of one input in one field.
struct TypedNumberOutcome {
  std::string before;              // the field's text before (selected by Ctrl+A)
  std::string held;                // the field's text once typed
  std::size_t beeps = 0;           // keys the field refused audibly
  bool refused = false;            // a message said the field cannot take it
  std::string message;             // that message
  std::optional<double> stored;    // without a refusal: the number the dialog took
  std::optional<std::string> listed;   // and the text a list shows for it, where one does
};

// The rule. `decimals` are the places at which the stored number must equal the typed one;
// `empty` is what the field stands for when it holds no number at all (the wizard's empty field
// is 0); `exponent` lets a number with an exponent stand for itself.
inline void ExpectHeldOrRefused(const std::string& typed, const TypedNumberOutcome& outcome, int decimals,
                                std::optional<double> empty = std::nullopt, bool exponent = false) {
  if (outcome.held != typed) {
    // Every key refused leaves the old text selected, as it was.
    const bool keysLeftOut = IsTypedWithKeysLeftOut(typed, outcome.held) || outcome.held == outcome.before;
    EXPECT_TRUE(outcome.beeps > 0 && keysLeftOut) << "the field holds \"" << outcome.held << "\" for \"" << typed
                                                  << "\" (" << outcome.beeps << " beeps)";
  }
  if (outcome.refused) {
    EXPECT_FALSE(outcome.message.empty()) << "a refusal says why";
    return;
  }
  std::optional<double> meant = PlainNumberOf(outcome.held, exponent);
  if (!meant && outcome.held.find_first_not_of(" \t") == std::string::npos) meant = empty;
  ASSERT_TRUE(meant.has_value()) << "\"" << outcome.held << "\" is no number, and was taken without a word";
  ASSERT_TRUE(outcome.stored.has_value()) << "taken, but nothing stored";
  const double scale = std::pow(10.0, decimals);
  EXPECT_EQ(std::round(*outcome.stored * scale), std::round(*meant * scale))
      << "\"" << outcome.held << "\" was taken as " << *outcome.stored;
  if (outcome.listed) {
    const std::optional<double> shown = PlainNumberOf(*outcome.listed);
    ASSERT_TRUE(shown.has_value()) << "listed as \"" << *outcome.listed << "\"";
    EXPECT_EQ(std::round(*shown * scale), std::round(*meant * scale)) << "listed as \"" << *outcome.listed << "\"";
  }
}

}  // namespace testsupport
