// A stand-in for the modal boxes and the file chooser: it records every box and answers
// each chooser with the next queued answer (cancel when none is queued), so no test ever
// waits for a person. Installed for the lifetime of the object.
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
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
  }
  std::optional<QString> ChooseFile(QWidget*, const QString& qtFilter) override {
    Filters.push_back(qtFilter);
    if (Answers.empty()) return std::nullopt;
    const bool confirmed = Answers.front().has_value();
    const QString file = Answers.front().value_or(QString());
    Answers.pop_front();
    if (!confirmed) return std::nullopt;
    return file;
  }

  QStringList Texts() const {
    QStringList texts;
    for (const Box& box : Boxes) texts << box.Text;
    return texts;
  }

  std::vector<Box> Boxes;
  QStringList Filters;
  std::deque<std::optional<QString>> Answers;

 private:
  DialogSeam* previous_;
};

}  // namespace tovrani
