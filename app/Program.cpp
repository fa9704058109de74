#include "app/Program.h"

#include <QIcon>
#include <QImageReader>

#include "platform/PictureLoader.h"

namespace tovrani {

Program::Program(int& argc, char** argv) : app_(argc, argv) {
  app_.setApplicationName(ApplicationTitle());
  app_.setApplicationVersion(QStringLiteral("1.0.0.0"));
  app_.setWindowIcon(QIcon(QStringLiteral(":/icon.png")));
  // Qt's own limit (128 MB in Qt 6.4) would turn away, with only a log line, a picture the
  // loader's memory rule lets through; one process-wide setting, before any picture is read.
  QImageReader::setAllocationLimit(kPictureAllocationLimitMb);
  settings_ = std::make_unique<TfrmSetting>(pool_);
  frmSetting = settings_.get();
  stage_ = std::make_unique<TForm1>(pool_, engine_);
  Form1 = stage_.get();
}

Program::~Program() {
  Form1 = nullptr;
  frmSetting = nullptr;
}

int Program::Run() {
  settings_->show();
  return app_.exec();
}

}  // namespace tovrani
