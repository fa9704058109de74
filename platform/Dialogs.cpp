/*
 * Shows modal boxes and file choosers through one replaceable object. The free functions and
 * OpenDialog prepare caption, text or filter, then call whatever seam the current pointer holds:
 * the Qt implementation here, or one put in by SetDialogs. That pointer is the only shared state
 * and has no lock, so swap it on the thread that shows the dialogs.
 */
#include "platform/Dialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

#include "platform/ApplicationTitle.h"

namespace tovrani {
namespace {

class RealDialogs final : public DialogSeam {
 public:
  void ShowBox(QWidget* owner, BoxIcon icon, const QString& caption, const QString& text) override {
    QMessageBox box(icon == BoxIcon::Stop ? QMessageBox::Critical : QMessageBox::Information,
                    caption, text, QMessageBox::Ok, owner);
    // Left to itself, QMessageBox guesses the format, and a file name or message containing
    // something like <b> could be drawn as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
  }
  std::optional<QString> ChooseFile(QWidget* owner, const QString& qtFilter,
                                    const QString& folder) override {
    const QString file = QFileDialog::getOpenFileName(owner, QString(), folder, qtFilter);
    // Qt reports a cancelled chooser as an empty string.
    if (file.isEmpty()) return std::nullopt;
    return QFileInfo(file).absoluteFilePath();
  }
  std::optional<QString> ChooseSaveFile(QWidget* owner, const QString& qtFilter,
                                        const QString& suggested) override {
    const QString file = QFileDialog::getSaveFileName(owner, QString(), suggested, qtFilter);
    if (file.isEmpty()) return std::nullopt;
    return QFileInfo(file).absoluteFilePath();
  }
  bool AskYesNo(QWidget* owner, const QString& caption, const QString& text) override {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                    owner);
    box.setTextFormat(Qt::PlainText);
    // Pressing Enter without reading must not confirm, so No is the default.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
  }
  int RunDialog(QDialog& dialog) override { return dialog.exec(); }
  bool OpenWithSystem(const QString& file) override {
    // fromLocalFile keeps characters such as # in a file name from being read as parts of a URL.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
  }
};

RealDialogs realDialogs;
DialogSeam* current = &realDialogs;

}  // namespace

DialogSeam& Dialogs() { return *current; }

// The seam is not owned: it must outlive its time in place. The result is never null, so handing
// it back later restores the earlier state.
DialogSeam* SetDialogs(DialogSeam* seam) {
  DialogSeam* previous = current;
  current = seam ? seam : &realDialogs;
  return previous;
}

QString WithFullStop(const QString& text) {
  qsizetype end = text.size();
  while (end > 0 && text[end - 1].isSpace()) --end;
  if (end == 0) return QString();
  const QString kept = text.left(end);
  const QChar last = kept.back();
  if (last == u'。' || last == u'！' || last == u'？' || last == u'!' || last == u'?') return kept;
  // "Done. " loses its space, then its ASCII stop is swapped, giving "Done。".
  if (last == u'.') return kept.chopped(1) + u'。';
  return kept + u'。';
}

void InfoMessage(QWidget* owner, const QString& text) {
  Dialogs().ShowBox(owner, BoxIcon::Information, ApplicationCaption(), WithFullStop(text));
}

void ShowErrorBox(const QString& text) {
  Dialogs().ShowBox(QApplication::activeWindow(), BoxIcon::Stop, ApplicationCaption(), text);
}

bool Confirm(QWidget* owner, const QString& text) {
  return Dialogs().AskYesNo(owner, ApplicationCaption(), text);
}

QString QtFilterFromBars(const QString& barFilter) {
  const QStringList parts = barFilter.split(u'|');
  QStringList filters;
  // Takes the parts in pairs; a last description without patterns is dropped. "Text|*.txt|All|*.*"
  // becomes "Text (*.txt *.TXT);;All (*.*)", where *.* has no distinct upper-case form and appears
  // once.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (const QString& p : parts[i + 1].split(u';', Qt::SkipEmptyParts)) {
      patterns << p.trimmed();
      if (p.trimmed().toUpper() != p.trimmed()) patterns << p.trimmed().toUpper();
    }
    QString description = parts[i];
    description.replace(u'(', u'[').replace(u')', u']');  // Qt reads patterns from ( )
    filters << description + QStringLiteral(" (") + patterns.join(u' ') + u')';
  }
  return filters.join(QStringLiteral(";;"));
}

// A cancel leaves FileName at its earlier value, so go by the result. Folder is only read here;
// the caller updates it.
bool OpenDialog::Execute(QWidget* owner) {
  const std::optional<QString> chosen =
      Dialogs().ChooseFile(owner, QtFilterFromBars(Filter), Folder);
  if (!chosen) return false;
  FileName = *chosen;
  return true;
}

}  // namespace tovrani
