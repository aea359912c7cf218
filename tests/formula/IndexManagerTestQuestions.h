// A scripted stand-in for the manager dialog's questions: it records every question asked and
// answers from scripts set by the test (a message box without a scripted answer gets IDOK for
// an OK box and fails the test otherwise). Also the fixture of the tests that run the dialog's
// actions on a manager of their own.
#pragma once

#include "IndexManagerTestUtil.h"

#include "formula/IndexManagerActions.h"
#include "formula/IndexModel.h"
#include "platform/windows/MessageBox.h"
#include "platform/windows/WinUser.h"
#include "support/TempInstall.h"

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

// A manager loaded from plain definition files in a temporary install, its actions answered by
// a ScriptedQuestions and its message boxes scripted; selections name groups and indicators.
class IndexManagerActionsFixture : public ::testing::Test {
 protected:
  void Load(CZvIndexManager& manager, const std::vector<indexfiletest::GroupSpec>& groups) {
    ASSERT_EQ(indexfiletest::ReadPlain(manager, indexfiletest::FileBytes(groups), false), IndexFileRead::Complete);
  }
  void Load(const std::vector<indexfiletest::GroupSpec>& groups) { Load(manager_, groups); }
  // A node of the tree: the group, and the indicator in it when named.
  IndexManagerSelection Node(const char* group, const char* index = nullptr) {
    IndexManagerSelection selection;
    selection.group = manager_.FindGroup(group);
    selection.index = index ? manager_.FindIndex(index) : nullptr;
    return selection;
  }
  // Indicators selected in the list of a tab, the first of them current.
  IndexManagerSelection List(int tab, std::vector<const char*> names) {
    IndexManagerSelection selection;
    selection.tab = tab;
    for (const char* name : names) selection.selected.push_back(manager_.FindIndex(name));
    if (!selection.selected.empty()) selection.index = selection.selected.front();
    return selection;
  }

  testsupport::TempInstall install_;
  zuvo::platform::ScopedScriptedMessageBoxes boxes_;
  CZvIndexManager manager_;
  ScriptedQuestions questions_;
  IndexManagerActions actions_{manager_, questions_};
};

}  // namespace indexmanagertest
