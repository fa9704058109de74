// The reading runs on a thread of Qt's global pool, which waits for it as the program ends;
// a reading that the organiser cancelled runs to its end there and its pool is dropped, since
// the list's reader has no place to stop at.
#include "ui/settings/ListLoading.h"

#include <QEventLoop>
#include <QObject>
#include <QProgressDialog>
#include <QThreadPool>
#include <QTimer>
#include <exception>
#include <memory>
#include <mutex>

#include "core/FileReader.h"
#include "core/Settings.h"
#include "platform/Dialogs.h"
#include "platform/TextCodec.h"

namespace tovrani {
namespace {

// What the reading thread hands back. The window's side marks it abandoned before its event
// loop goes, so the thread never posts to a loop that is gone.
struct Reading {
  std::mutex Lock;
  bool Abandoned = false;
  QEventLoop* Loop = nullptr;
  std::optional<PoolBuild> Build;
  std::exception_ptr Error;
};

}  // namespace

QString MissingListNotice(const QString& list) {
  return QStringLiteral(
             "找不到抽奖名单“%1”（存放它的 U 盘可能没有插上，或换了盘符）。\n"
             "请插上 U 盘后再点开始抽奖，或用“导入”重新选择名单。")
      .arg(list);
}

std::optional<PoolBuild> ListLoader::Load(const std::filesystem::path& list) {
  auto reading = std::make_shared<Reading>();
  QEventLoop loop;
  reading->Loop = &loop;
  QThreadPool::globalInstance()->start([reading, read = Read, list] {
    std::optional<PoolBuild> build;
    std::exception_ptr failure;
    try {
      build = read(list);
    } catch (...) {
      failure = std::current_exception();
    }
    const std::lock_guard<std::mutex> lock(reading->Lock);
    if (reading->Abandoned) return;
    reading->Build = std::move(build);
    reading->Error = failure;
    QMetaObject::invokeMethod(reading->Loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  auto finished = [&] {
    const std::lock_guard<std::mutex> lock(reading->Lock);
    return reading->Build.has_value() || reading->Error;
  };

  // The first half second the window keeps painting but takes no clicks, so that 开始抽奖
  // pressed twice does not start a second reading inside the first.
  QTimer patience;
  patience.setSingleShot(true);
  QObject::connect(&patience, &QTimer::timeout, &loop, &QEventLoop::quit);
  patience.start(ProgressDelay);
  loop.exec(QEventLoop::ExcludeUserInputEvents);

  bool cancelled = false;
  if (!finished()) {
    QProgressDialog progress(owner_);
    progress.setWindowTitle(QStringLiteral("开始抽奖"));
    progress.setLabelText(
        QStringLiteral("正在读取抽奖名单“%1”…").arg(DisplayPath(list.filename())));
    progress.setCancelButtonText(QStringLiteral("取消"));
    progress.setRange(0, 0);  // the reader cannot say how far it is
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    QObject::connect(&progress, &QProgressDialog::canceled, &loop, [&] {
      cancelled = true;
      loop.quit();
    });
    progress.show();
    // A quit that arrives while the loop is not running is lost; a look now and then makes
    // sure the window never waits for one.
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, &QEventLoop::quit);
    look.start(100);
    while (!cancelled && !finished()) {
      loop.exec();
      cancelled = cancelled || progress.wasCanceled();
    }
  }

  const std::lock_guard<std::mutex> lock(reading->Lock);
  reading->Abandoned = true;
  reading->Loop = nullptr;
  if (cancelled) return std::nullopt;
  if (reading->Error) {
    // Missing as the reader judges it: a pipe or a device that the system cannot look up
    // as a file (Windows' \\.\NUL) is refused by the reader in its own words instead.
    try {
      std::rethrow_exception(reading->Error);
    } catch (const FileError& error) {
      if (error.Problem() != FileProblem::kMissing) throw;
      InfoMessage(owner_, MissingListNotice(DisplayPath(list)));
      return std::nullopt;
    }
  }
  return std::move(reading->Build);
}

}  // namespace tovrani
