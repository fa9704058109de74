// The application object's services: the standard error report for an error that escapes
// a handler, and the guard every handler runs through, so that no exception ever crosses a
// Qt frame; Qt's own texts in Chinese.
#pragma once

#include <QApplication>
#include <QString>
#include <QTimer>
#include <exception>
#include <string>
#include <utility>

#include "platform/ApplicationTitle.h"

namespace tovrani {

// The error report's text, ending in a Chinese full stop (WithFullStop, platform/Dialogs.h).
QString ErrorReportText(const QString& errorText);

// Shows the standard error report: a modal box with the title as caption, a stop icon,
// one OK button and the error text.
void ReportError(const QString& errorText);
void ReportException(const std::exception& error);
// The words for an error: ours say what failed in Chinese; anything else is said plainly.
QString ErrorText(const std::exception& error);
// The same report, made once the event being handled has returned: no modal box may open
// inside a paint, resize or show event.
void ReportErrorLater(const QString& errorText);

// Runs a handler; an error it raises ends it and goes to the standard error report.
template <typename Handler>
void Guarded(Handler&& handler) noexcept {
  try {
    std::forward<Handler>(handler)();
  } catch (const std::exception& error) {
    ReportException(error);
  } catch (...) {
    ReportError(QStringLiteral("发生了未知错误"));
  }
}

// The guard for paint, resize and show events: the report waits until the event is over.
template <typename Handler>
void GuardedLater(Handler&& handler) noexcept {
  try {
    std::forward<Handler>(handler)();
  } catch (const std::exception& error) {
    ReportErrorLater(ErrorText(error));
  } catch (...) {
    ReportErrorLater(QStringLiteral("发生了未知错误"));
  }
}

// Connects a signal to a handler through the guard.
template <typename Sender, typename Signal, typename Receiver, typename Handler>
void ConnectGuarded(Sender* sender, Signal signal, Receiver* receiver, Handler handler) {
  QObject::connect(sender, signal, receiver,
                   [receiver, handler](auto&&...) { Guarded([&] { (receiver->*handler)(); }); });
}

// Connects a timer to a handler through the guard; a handler that fails stops its timer
// before the error is reported, so one fault never stacks box after box.
template <typename Receiver, typename Handler>
void ConnectGuardedTimer(QTimer* timer, Receiver* receiver, Handler handler) {
  QObject::connect(timer, &QTimer::timeout, receiver, [timer, receiver, handler] {
    Guarded([&] {
      try {
        (receiver->*handler)();
      } catch (...) {
        timer->stop();
        throw;
      }
    });
  });
}

// The application object: the title, and Qt's own dialogs (the file chooser and its
// buttons) in Simplified Chinese.
class Application : public QApplication {
 public:
  Application(int& argc, char** argv);
};

// Loads Qt's Simplified Chinese translation; false when it is not installed.
bool InstallQtTranslation(QCoreApplication& app);

}  // namespace tovrani
