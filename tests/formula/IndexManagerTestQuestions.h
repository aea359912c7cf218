// A scripted stand-in for the manager dialog's questions: it records every question asked and
// answers from scripts set by the test (a message box without a scripted answer gets IDOK for
// an OK box and fails the test otherwise).
#pragma once

#include "formula/IndexManagerActions.h"
#include "formula/IndexModel.h"
#include "platform/WinUser.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace indexmanagertest {

struct Shown {
  std::string text;
  std::string caption;
  UINT type = 0;
  bool operator==(const Shown&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Shown& shown) {
  return out << "{" << shown.text << " | " << shown.caption << " | 0x" << std::hex << shown.type << std::dec << "}";
}

// A typed answer of the input dialog: the text and the check box.
struct Typed {
  std::string text;
  bool checked = false;
};

class ScriptedQuestions : public IIndexManagerQuestions {
 public:
  int Message(const std::string& text, const std::string& caption, UINT type) override {
    shown.push_back({text, caption, type});
    if (!answers.empty()) {
      const int answer = answers.front();
      answers.pop_front();
      return answer;
    }
    EXPECT_EQ(type & 0xF, MB_OK) << "no answer scripted for " << text;
    return IDOK;
  }
  bool InputText(const IndexTextQuestion& question, std::string* text, bool* checked) override {
    asked.push_back(question);
    EXPECT_FALSE(typed.empty()) << "no input scripted for " << question.prompt;
    if (typed.empty()) return false;
    const std::optional<Typed> answer = typed.front();
    typed.pop_front();
    if (!answer) return false;
    *text = answer->text;
    *checked = answer->checked;
    return true;
  }
  bool OpenExportFile(std::string* path) override { return NextPath(openPaths, path); }
  bool SaveExportFile(std::string* path) override {
    ++saveDialogs;
    return NextPath(savePaths, path);
  }
  bool EditIndicator(const CZvIndex* source, CZvIndex* edited) override {
    editorOpened.push_back(source);
    if (!editor) return false;
    return editor(source, edited);
  }
  void PostReattach(const char* name) override { posted.emplace_back(name); }
  void SendReattach(const char* name) override {
    sent.emplace_back(name);
    if (onSend) onSend(name);
  }

  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const Shown& s : shown) out.push_back(s.text);
    return out;
  }

  std::deque<int> answers;
  std::deque<std::optional<Typed>> typed;
  std::deque<std::optional<std::string>> openPaths;
  std::deque<std::optional<std::string>> savePaths;
  std::function<bool(const CZvIndex*, CZvIndex*)> editor;
  std::function<void(const char*)> onSend;

  std::vector<Shown> shown;
  std::vector<IndexTextQuestion> asked;
  std::vector<const CZvIndex*> editorOpened;
  std::vector<std::string> posted;
  std::vector<std::string> sent;
  int saveDialogs = 0;

 private:
  static bool NextPath(std::deque<std::optional<std::string>>& paths, std::string* path) {
    EXPECT_FALSE(paths.empty()) << "no file name scripted";
    if (paths.empty()) return false;
    const std::optional<std::string> next = paths.front();
    paths.pop_front();
    if (!next) return false;
    *path = *next;
    return true;
  }
};

}  // namespace indexmanagertest
