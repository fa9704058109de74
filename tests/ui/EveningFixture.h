// The evening's windows as the main routine builds them, for the widget tests that drive
// the settings window and the stage together: a temporary program folder and configuration
// folder of the test's own, every dialog answered by a fake, and the few helpers that put
// files in that folder and keys on a widget.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/DrawEngine.h"
#include "core/EntryPool.h"
#include "core/Evening.h"
#include "core/Notary.h"
#include "core/PathText.h"
#include "platform/Digests.h"
#include "platform/SystemInfo.h"
#include "platform/TextCodec.h"
#include "tests/FakeDialogs.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/stage/StageWindow.h"

namespace tovrani {

inline void WriteFile(const QString& path, std::string_view bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())),
            static_cast<qint64>(bytes.size()));
}

// The file's bytes; empty when it cannot be read.
inline std::string ReadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll().toStdString();
}

// A key pressed and let go on `target`, as the keyboard sends it.
inline void Type(QWidget* target, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(target, &release);
}

class EveningFixture : public ::testing::Test {
 protected:
  // Whether the evening has a notary, as the program's has, for the tests of a sealed draw.
  enum class Sealable { kNo, kYes };
  explicit EveningFixture(Sealable sealable = Sealable::kNo) : sealable_(sealable) {}

  void SetUp() override {
    ASSERT_TRUE(temp_.isValid());
    folder_ = temp_.path() + u'/';
    SetScreenSizeForTests(QSize(1024, 768));
    SetProgramFolderForTests(folder_);
    // Never the user's own configuration folder (where a sealed draw's seed waits), whatever
    // a test does to the program's.
    SetConfigFolderForTests(Path(QStringLiteral("config/")));
  }

  void TearDown() override {
    Close();
    SetProgramFolderForTests(std::nullopt);
    SetConfigFolderForTests(std::nullopt);
    SetScreenSizeForTests(std::nullopt);
  }

  // Both windows, as the program makes them: the settings window reads the settings file
  // as it is created. A second Open after Close is a restart.
  SettingsWindow& Open() {
    evening_ = std::make_unique<Evening>();
    if (sealable_ == Sealable::kYes) {
      notary_ = std::make_unique<Notary>(QtDigests());
      evening_->SetNotary(notary_.get());
    }
    stage_ = std::make_unique<StageWindow>(pool_, engine_, *evening_);
    settings_ = std::make_unique<SettingsWindow>(pool_, *evening_, *stage_);
    return *settings_;
  }
  void Close() {
    if (settings_) settings_->Skin.SetActive(false);
    settings_.reset();
    stage_.reset();
    evening_.reset();
    notary_.reset();
  }

  // A file in the program folder, as the windows show it: in the system's form.
  QString Path(const QString& name) const { return QDir::toNativeSeparators(folder_ + name); }
  QString SettingsFile() const { return Path(QStringLiteral("Kelvara.ini")); }

  // A path as the settings file holds it (code page 936 on Windows).
  static std::string IniText(const QString& path) {
    return IniTextFromPath(PathFromQString(path)).value();
  }

  QTemporaryDir temp_;
  QString folder_;
  FakeDialogs dialogs_;
  EntryPool pool_;
  DrawEngine engine_{pool_, 0};
  std::unique_ptr<Notary> notary_;
  std::unique_ptr<Evening> evening_;
  std::unique_ptr<StageWindow> stage_;
  std::unique_ptr<SettingsWindow> settings_;

 private:
  Sealable sealable_;
};

}  // namespace tovrani
