#include "app/Program.h"

#include <QIcon>
#include <QImageReader>
#include <QMetaObject>

#include "platform/Dialogs.h"
#include "platform/PictureLoader.h"
#include "platform/SystemInfo.h"
#include "platform/TextCodec.h"

namespace tovrani {

Program::Program(int& argc, char** argv) : app_(argc, argv) {
  app_.setApplicationName(ApplicationTitle());
  app_.setApplicationVersion(ApplicationVersion());
  app_.setWindowIcon(QIcon(QStringLiteral(":/icon.png")));
  // Qt's own limit (128 MB in Qt 6.4) would turn away, with only a log line, a picture the
  // loader's memory rule lets through; one process-wide setting, before any picture is read.
  QImageReader::setAllocationLimit(kPictureAllocationLimitMb);
  evening_.SetNotary(&notary_);
  stage_ = std::make_unique<StageWindow>(pool_, engine_, evening_);
  stage_->SetSound(&sound_);
  settings_ = std::make_unique<SettingsWindow>(pool_, evening_, *stage_);
}

int Program::Run() {
  settings_->show();
  // Where the settings went, when that is not where the organiser left them: once, over
  // the settings window, as soon as the loop runs.
  if (const QString notice = TakeSettingsFolderNotice(); !notice.isEmpty()) {
    QMetaObject::invokeMethod(
        settings_.get(), [this, notice] { InfoMessage(settings_.get(), notice); },
        Qt::QueuedConnection);
  }
  // Without a GBK decoder every name of a GBK list would show as replacement characters;
  // the organiser hears of it now, not in front of the audience.
  if (!GbkDecoderAvailable()) {
    ReportErrorLater(QStringLiteral(
        "这台电脑上的 Qt 缺少 GBK 编码支持，GBK（ANSI）格式的抽奖名单将无法正确显示。"
        "请把名单另存为 UTF-8 格式，或安装带 ICU 的 Qt"));
  }
  return app_.exec();
}

}  // namespace tovrani
