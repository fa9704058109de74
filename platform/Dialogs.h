// Modal boxes and the file chooser. They all go through one seam, so that tests can answer
// them instead of a person.
#pragma once

#include <QDialog>
#include <QString>
#include <QWidget>
#include <optional>
#include <string_view>

namespace tovrani {

enum class BoxIcon { Information, Stop };

class DialogSeam {
 public:
  virtual ~DialogSeam() = default;
  virtual void ShowBox(QWidget* owner, BoxIcon icon, const QString& caption,
                       const QString& text) = 0;
  // The chosen file's full path, or nothing when the person cancels. The chooser opens in
  // `folder` (empty: where the system likes).
  virtual std::optional<QString> ChooseFile(QWidget* owner, const QString& qtFilter,
                                            const QString& folder) = 0;
  // Where to save a file: the chosen full path, or nothing when the person cancels. The
  // chooser opens at `suggested` (a folder and a file name) and asks before it replaces a
  // file.
  virtual std::optional<QString> ChooseSaveFile(QWidget* owner, const QString& qtFilter,
                                                const QString& suggested) = 0;
  // A question with 是 and 否; true for 是.
  virtual bool AskYesNo(QWidget* owner, const QString& caption, const QString& text) = 0;
  // Opens a file with the program the system uses for its kind; false when none could.
  virtual bool OpenWithSystem(const QString& file) = 0;
  // Runs one of the program's own dialogs modally; its result (QDialog::Accepted or not).
  virtual int RunDialog(QDialog& dialog) = 0;
};

// The seam in use; the real dialogs unless a test has put its own in place.
DialogSeam& Dialogs();
// Puts `seam` in place (nullptr: back to the real dialogs); returns the previous one.
DialogSeam* SetDialogs(DialogSeam* seam);

// Every message in a box ends as a Chinese sentence does: with "。", unless it already ends
// in "。", "！" or "？" (or their ASCII forms); an ASCII "." at the end becomes "。".
// Spaces and line breaks at the end go.
QString WithFullStop(const QString& text);

// The program's one kind of notice: information icon, one OK, the title as caption, the text
// with its full stop.
void InfoMessage(QWidget* owner, const QString& text);
// The box of the standard error report (the text already has its full stop).
void ShowErrorBox(const QString& text);
// A question to the organiser, the title as caption; true when they answer 是.
bool Confirm(QWidget* owner, const QString& text);

// "desc|patterns|desc|patterns" (patterns separated by ';') to Qt's "desc (p1 p2);;…".
// Each pattern is offered in upper case too, since a camera names its files IMG_1.JPG.
QString QtFilterFromBars(const QString& barFilter);

// A file-open dialog that keeps its filter between uses.
class OpenDialog {
 public:
  QString Filter;    // in bar form
  QString Folder;    // where it opens: the folder of the file chosen before (empty: anywhere)
  QString FileName;  // the confirmed file's full path
  bool Execute(QWidget* owner);
};

}  // namespace tovrani
