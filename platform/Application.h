// The application object's services: the program's title, the standard error report for
// an error that escapes a handler, and the guard every handler runs through, so that no
// exception ever crosses a Qt frame.
#pragma once

#include <QApplication>
#include <QString>
#include <exception>
#include <string>
#include <utility>

namespace tovrani {

inline const QString kApplicationTitle = QStringLiteral("Tovrani");
inline QString ApplicationTitle() { return kApplicationTitle; }

// The error report's text: a full stop is appended when the last character sorts after
// the full stop.
QString ErrorReportText(const QString& errorText);

// Shows the standard error report: a modal box with the title as caption, a stop icon,
// one OK button and the error text.
void ReportError(const QString& errorText);
void ReportException(const std::exception& error);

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

// Connects a signal to a handler through the guard.
template <typename Sender, typename Signal, typename Receiver, typename Handler>
void ConnectGuarded(Sender* sender, Signal signal, Receiver* receiver, Handler handler) {
  QObject::connect(sender, signal, receiver,
                   [receiver, handler](auto&&...) { Guarded([&] { (receiver->*handler)(); }); });
}

// The application object: sets the title and catches what a guard might have missed.
class Application : public QApplication {
 public:
  Application(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace tovrani
