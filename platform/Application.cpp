#include "platform/Application.h"

#include "platform/Dialogs.h"
#include "platform/FileMessages.h"
#include "platform/TextCodec.h"

namespace tovrani {

QString ErrorReportText(const QString& errorText) {
  if (!errorText.isEmpty() && errorText.back() > QChar(u'.')) return errorText + u'.';
  return errorText;
}

void ReportError(const QString& errorText) { ShowErrorBox(ErrorReportText(errorText)); }

void ReportException(const std::exception& error) {
  if (const auto* fileError = dynamic_cast<const FileError*>(&error)) {
    ReportError(DescribeFileError(*fileError));
    return;
  }
  if (const auto* writeError = dynamic_cast<const IniWriteError*>(&error)) {
    ReportError(DescribeWriteError(*writeError));
    return;
  }
  // Our other errors carry UTF-8 text.
  ReportError(QString::fromUtf8(error.what()));
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(ApplicationTitle());
}

bool Application::notify(QObject* receiver, QEvent* event) {
  bool handled = false;
  Guarded([&] { handled = QApplication::notify(receiver, event); });
  return handled;
}

}  // namespace tovrani
