// The link finder of the rich edit: where the addresses in a text are (see RichEdit.h).
#include "platform/forms/RichEdit.h"

#include <algorithm>

// ---- The link finder ------------------------------------------------------------------------

namespace zuvo::platform {
namespace {

bool IsAsciiAlnum(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

char16_t AsciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// Characters an address may hold: printable ASCII except blanks, quotes, angle brackets and the
// characters no address uses unescaped.
bool IsAddressChar(char16_t c) {
  if (c <= 0x20 || c >= 0x7F) return false;
  switch (c) {
    case u'"': case u'<': case u'>': case u'{': case u'}': case u'|': case u'\\': case u'^': case u'`':
      return false;
    default:
      return true;
  }
}

bool StartsWithNoCase(std::u16string_view text, std::size_t at, std::u16string_view prefix) {
  if (text.size() - at < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (AsciiLower(text[at + i]) != prefix[i]) return false;
  }
  return true;
}

// Length of the link prefix at `at`, 0 when none starts there.
std::size_t PrefixAt(std::u16string_view text, std::size_t at) {
  static constexpr std::u16string_view kPrefixes[] = {u"http://", u"https://", u"ftp://", u"mailto:", u"www."};
  for (std::u16string_view p : kPrefixes) {
    if (StartsWithNoCase(text, at, p)) return p.size();
  }
  return 0;
}

// Drops what ends a sentence rather than the address: trailing punctuation, and closing brackets
// without their opening one inside the link.
std::size_t TrimEnd(std::u16string_view link) {
  std::size_t end = link.size();
  while (end > 0) {
    const char16_t c = link[end - 1];
    if (c == u'.' || c == u',' || c == u';' || c == u':' || c == u'!' || c == u'?' || c == u'\'') {
      --end;
      continue;
    }
    if (c == u')' || c == u']') {
      const char16_t open = c == u')' ? u'(' : u'[';
      const std::u16string_view body = link.substr(0, end);
      if (std::count(body.begin(), body.end(), open) < std::count(body.begin(), body.end(), c)) {
        --end;
        continue;
      }
    }
    break;
  }
  return end;
}

}  // namespace

std::vector<CHARRANGE> FindLinks(std::u16string_view text) {
  std::vector<CHARRANGE> links;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    // Only 'h', 'f', 'm' and 'w' start a prefix; a prefix inside a word is none.
    const char16_t c = AsciiLower(text[i]);
    if ((c != u'h' && c != u'f' && c != u'm' && c != u'w') || (i > 0 && IsAsciiAlnum(text[i - 1]))) {
      ++i;
      continue;
    }
    const std::size_t prefix = PrefixAt(text, i);
    if (prefix == 0) {
      ++i;
      continue;
    }
    std::size_t end = i + prefix;
    while (end < n && IsAddressChar(text[end])) ++end;
    const std::size_t length = TrimEnd(text.substr(i, end - i));
    if (length > prefix) {
      links.push_back(CHARRANGE{static_cast<LONG>(i), static_cast<LONG>(i + length)});
      i += length;
    } else {
      i = end;   // a prefix with nothing after it: its characters start no other link
    }
  }
  return links;
}

}  // namespace zuvo::platform
