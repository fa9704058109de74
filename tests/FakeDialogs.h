// A stand-in for the modal boxes, the file chooser and the system's opening of files: it
// records every box and answers each chooser and question with the next queued answer
// (cancel or 否 when none is queued), so no test ever waits for a person or starts another
// program. Installed for the lifetime of the object.
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "platform/Dialogs.h"

namespace tovrani {

struct Box {
  BoxIcon Icon;
  QString Caption;
  QString Text;
};

class FakeDialogs : public DialogSeam {
 public:
  FakeDialogs() : previous_(SetDialogs(this)) {}
  ~FakeDialogs() override { SetDialogs(previous_); }
  FakeDialogs(const FakeDialogs&) = delete;
  FakeDialogs& operator=(const FakeDialogs&) = delete;

  void ShowBox(QWidget*, BoxIcon icon, const QString& caption, const QString& text) override {
    Boxes.push_back({icon, caption, text});
    if (WhileBoxIsUp) WhileBoxIsUp();
  }
  std::optional<QString> ChooseFile(QWidget*, const QString& qtFilter,
                                    const QString& folder) override {
    Filters.push_back(qtFilter);
    Folders.push_back(folder);
    if (Answers.empty()) return std::nullopt;
    const bool confirmed = Answers.front().has_value();
    const QString file = Answers.front().value_or(QString());
    Answers.pop_front();
    if (!confirmed) return std::nullopt;
    return file;
  }

  std::optional<QString> ChooseSaveFile(QWidget*, const QString& qtFilter,
                                        const QString& suggested) override {
    SaveFilters.push_back(qtFilter);
    SaveSuggestions.push_back(suggested);
    if (SaveAnswers.empty()) return std::nullopt;
    const std::optional<QString> answer = SaveAnswers.front();
    SaveAnswers.pop_front();
    return answer;
  }

  bool AskYesNo(QWidget*, const QString& caption, const QString& text) override {
    Questions.push_back({BoxIcon::Information, caption, text});
    if (YesNoAnswers.empty()) return false;
    const bool yes = YesNoAnswers.front();
    YesNoAnswers.pop_front();
    return yes;
  }
  bool OpenWithSystem(const QString& file) override {
    Opened << file;
    return OpenSucceeds;
  }

  // A dialog of the program's own: recorded, driven by WhileDialogIsUp as a person would
  // (a click on one of its buttons gives its result), and accepted when nothing drives it.
  int RunDialog(QDialog& dialog) override {
    DialogTitles << dialog.windowTitle();
    dialog.setResult(QDialog::Accepted);
    if (WhileDialogIsUp) WhileDialogIsUp(dialog);
    return dialog.result();
  }

  // Runs while each box is up, as the person would see the program at that moment.
  std::function<void()> WhileBoxIsUp;

  QStringList Texts() const {
    QStringList texts;
    for (const Box& box : Boxes) texts << box.Text;
    return texts;
  }

  std::function<void(QDialog&)> WhileDialogIsUp;
  QStringList DialogTitles;

  std::vector<Box> Boxes;
  QStringList Filters;
  QStringList Folders;  // where each chooser opened
  std::deque<std::optional<QString>> Answers;
  // The save chooser: what it offered, and its answers (cancel when none is queued).
  QStringList SaveFilters;
  QStringList SaveSuggestions;
  std::deque<std::optional<QString>> SaveAnswers;
  std::vector<Box> Questions;
  std::deque<bool> YesNoAnswers;  // 否 when none is queued
  QStringList Opened;
  bool OpenSucceeds = true;

 private:
  DialogSeam* previous_;
};

}  // namespace tovrani
