#include "platform/ForegroundWindow.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace tovrani {

#ifdef Q_OS_WIN
namespace {

// How often, and how long apart, the window looks again whether it is still in front: the
// other program may finish its own activation after ours (under Wine the X server's word that
// the other window took the focus arrives late, and hands the foreground to the desktop).
constexpr int kFollowUpChecks = 3;
constexpr int kFollowUpMs = 150;

bool RunsUnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

void BringToFront(HWND ours) {
  const HWND front = GetForegroundWindow();
  if (front == ours) return;
  // Windows lets a thread set the foreground while it shares its input state with the
  // thread that holds it now. The topmost round trip raises the window without leaving it
  // above every other window for good; a window that stays on top (the stage) stays so.
  const DWORD ownThread = GetCurrentThreadId();
  const DWORD frontThread = front ? GetWindowThreadProcessId(front, nullptr) : 0;
  const bool attached = frontThread != 0 && frontThread != ownThread &&
                        AttachThreadInput(frontThread, ownThread, TRUE);
  const bool staysOnTop = (GetWindowLongPtrW(ours, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
  constexpr UINT kKeepPlace = SWP_NOMOVE | SWP_NOSIZE | SWP_NOOWNERZORDER;
  SetWindowPos(ours, HWND_TOPMOST, 0, 0, 0, 0, kKeepPlace);
  if (!staysOnTop) SetWindowPos(ours, HWND_NOTOPMOST, 0, 0, 0, 0, kKeepPlace);
  BringWindowToTop(ours);
  SetForegroundWindow(ours);
  SetActiveWindow(ours);
  SetFocus(ours);
  if (attached) AttachThreadInput(frontThread, ownThread, FALSE);
  // Under Wine the keys follow the X server's focus, not the foreground above, and Wine moves
  // that focus only between windows the window manager leaves alone (checked with Wine 8 and
  // openbox: the stage held the foreground while every key still went to the other program).
  // A window restored from the task bar is one the manager gives the focus to.
  if (RunsUnderWine()) {
    ShowWindow(ours, SW_MINIMIZE);
    ShowWindow(ours, SW_RESTORE);
  }
}

void FollowUp(QPointer<QWidget> window, int checksLeft) {
  QTimer::singleShot(kFollowUpMs, window, [window, checksLeft] {
    // A box of our own that opened meanwhile keeps the keyboard: the operator answers it.
    if (!window || !window->isVisible() || QApplication::activeModalWidget()) return;
    const HWND ours = reinterpret_cast<HWND>(window->winId());
    if (GetForegroundWindow() != ours) {
      BringToFront(ours);
      window->activateWindow();
    }
    if (checksLeft > 1) FollowUp(window, checksLeft - 1);
  });
}

}  // namespace

void TakeForeground(QWidget& window) {
  // Offscreen (the tests) has no window of the system behind a widget.
  if (QGuiApplication::platformName() != QLatin1String("windows")) {
    window.activateWindow();
    return;
  }
  BringToFront(reinterpret_cast<HWND>(window.winId()));
  // Qt learns of the activation from the window messages; this keeps its own focus widget.
  window.activateWindow();
  FollowUp(&window, kFollowUpChecks);
}

#else

void TakeForeground(QWidget& window) { window.activateWindow(); }

#endif

}  // namespace tovrani
