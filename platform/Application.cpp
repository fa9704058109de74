#include "platform/Application.h"

#include <QLibraryInfo>
#include <QTranslator>
#include <new>

#ifdef Q_OS_WIN
// Qt 6.4 declares its Windows interface among the private headers (public from 6.5 on).
#include <QtGui/private/qguiapplication_p.h>
#endif

#include "platform/Dialogs.h"
#include "platform/FileMessages.h"
#include "platform/Fonts.h"
#include "platform/SystemInfo.h"
#include "platform/TextCodec.h"

namespace tovrani {

QString ErrorReportText(const QString& errorText) { return WithFullStop(errorText); }

void ReportError(const QString& errorText) { ShowErrorBox(ErrorReportText(errorText)); }

QString ErrorText(const std::exception& error) {
  // The core's errors carry what failed as data (their what() is for developers, in
  // English); their words are made in platform/FileMessages.
  if (const auto* fileError = dynamic_cast<const FileError*>(&error))
    return DescribeFileError(*fileError);
  if (const auto* writeError = dynamic_cast<const IniWriteError*>(&error))
    return DescribeWriteError(*writeError);
  if (const auto* recordError = dynamic_cast<const RecordWriteError*>(&error))
    return DescribeRecordError(*recordError);
  if (const auto* exportError = dynamic_cast<const ExportWriteError*>(&error))
    return DescribeExportError(*exportError);
  if (dynamic_cast<const std::bad_alloc*>(&error))
    return QStringLiteral("内存不足，无法完成这个操作");
  // A picture's error, and the windows' own, are made in Chinese where they are thrown.
  return QString::fromUtf8(error.what());
}

void ReportException(const std::exception& error) { ReportError(ErrorText(error)); }

void ReportErrorLater(const QString& errorText) {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [errorText] { ReportError(errorText); }, Qt::QueuedConnection);
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(ApplicationTitle());
#ifdef Q_OS_WIN
  // Windows lets no program take the foreground back from another: activateWindow() only
  // flashes the task bar, and a window another program opens during the show would keep
  // the keys meant for the stage. Qt's documented way round that lock is this behaviour.
  using QNativeInterface::Private::QWindowsApplication;
  if (auto* windows = nativeInterface<QWindowsApplication>())
    windows->setWindowActivationBehavior(QWindowsApplication::AlwaysActivateWindow);
#endif
  InstallQtTranslation(*this);
  LoadBundledFonts(ProgramFolder());
}

bool InstallQtTranslation(QCoreApplication& app) {
  // Beside the program first (where a Windows folder carries it), then Qt's own place.
  auto* translator = new QTranslator(&app);
  for (const QString& folder :
       {QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
        QLibraryInfo::path(QLibraryInfo::TranslationsPath)}) {
    if (translator->load(QStringLiteral("qtbase_zh_CN"), folder)) {
      QCoreApplication::installTranslator(translator);
      return true;
    }
  }
  delete translator;
  return false;
}

}  // namespace tovrani
