// A log of the text calls made while it lives: each call's position, text and the device
// context's text colour at the time, for tests that check what a chart wrote where and in which
// colour. One log at a time: it replaces the platform's text observer and clears it on leaving.
#pragma once

#include "platform/drawing/Gdi.h"

#include <cstddef>
#include <string>
#include <vector>

namespace charttest {

class TextLog {
 public:
  struct Entry {
    int x, y;
    std::string text;
    COLORREF colour;
  };
  TextLog() { zuvo::platform::SetTextOutObserverForTest(&TextLog::Note, this); }
  ~TextLog() { zuvo::platform::SetTextOutObserverForTest(nullptr, nullptr); }
  TextLog(const TextLog&) = delete;
  TextLog& operator=(const TextLog&) = delete;

  // Every text in the order written.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const Entry& e : entries) texts.push_back(e.text);
    return texts;
  }
  // The texts written at this y, in order.
  std::vector<std::string> TextsAtRow(int y) const {
    std::vector<std::string> texts;
    for (const Entry& e : entries)
      if (e.y == y) texts.push_back(e.text);
    return texts;
  }
  // The first call that wrote exactly this text, or null.
  const Entry* Find(const std::string& text) const {
    for (const Entry& e : entries)
      if (e.text == text) return &e;
    return nullptr;
  }
  std::vector<Entry> entries;

 private:
  static void Note(void* context, HDC dc, int x, int y, const char* text, int count) {
    static_cast<TextLog*>(context)->entries.push_back({x, y, std::string(text, static_cast<std::size_t>(count)), GetTextColor(dc)});
  }
};

}  // namespace charttest
