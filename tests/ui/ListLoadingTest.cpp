// Reading the list for 开始抽奖 through the real settings window: a reading that takes a
// while shows its progress and can be cancelled, and one that is quick shows nothing. The
// reading is slowed down by a stand-in that waits for the test, never by a big file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "core/DrawEngine.h"
#include "core/EntryPool.h"
#include "core/Evening.h"
#include "platform/SystemInfo.h"
#include "platform/TextCodec.h"
#include "tests/FakeDialogs.h"
#include "ui/settings/ListLoading.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/stage/StageWindow.h"

namespace tovrani {
namespace {

using namespace std::chrono_literals;

class ListLoadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.isValid());
    const QString folder = temp_.path() + u'/';
    SetScreenSizeForTests(QSize(1024, 768));
    SetProgramFolderForTests(folder);
    SetConfigFolderForTests(folder + QStringLiteral("config/"));
    list_ = QDir::toNativeSeparators(folder + QStringLiteral("名单.txt"));
    QFile file(list_);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("林晓 市场部\r\n王芳\r\n");
    file.close();
    stage_ = std::make_unique<StageWindow>(pool_, engine_, evening_);
    settings_ = std::make_unique<SettingsWindow>(pool_, evening_, *stage_);
    settings_->ListPath->setText(list_);
  }

  void TearDown() override {
    release_ = true;  // a cancelled reading finishes on its thread
    QThreadPool::globalInstance()->waitForDone();
    settings_->Skin.SetActive(false);
    settings_.reset();
    stage_.reset();
    SetProgramFolderForTests(std::nullopt);
    SetConfigFolderForTests(std::nullopt);
    SetScreenSizeForTests(std::nullopt);
  }

  // A reading that lasts until the test lets it go.
  void ReadSlowly() {
    settings_->DrawListLoader.Read = [this](const std::filesystem::path& list) {
      while (!release_) std::this_thread::sleep_for(5ms);
      return BuildPool(list);
    };
  }

  // While 开始抽奖 waits, does `act` with the progress once it shows (or after 5 s without).
  void WhenProgressShows(std::function<void(QProgressDialog&)> act) {
    // The look holds itself weakly: the timer's call keeps it alive, and the last one frees it.
    auto look = std::make_shared<std::function<void(int)>>();
    *look = [this, act, self = std::weak_ptr(look)](int tries) {
      auto* progress = settings_->findChild<QProgressDialog*>();
      if (progress && progress->isVisible()) {
        progressText_ = progress->labelText();
        act(*progress);
      } else if (const auto again = self.lock(); again && tries < 500) {
        QTimer::singleShot(10, settings_.get(), [again, tries] { (*again)(tries + 1); });
      }
    };
    QTimer::singleShot(0, settings_.get(), [look] { (*look)(0); });
  }

  QTemporaryDir temp_;
  QString list_;
  FakeDialogs dialogs_;
  EntryPool pool_;
  DrawEngine engine_{pool_, 0};
  Evening evening_;
  std::unique_ptr<StageWindow> stage_;
  std::unique_ptr<SettingsWindow> settings_;
  std::atomic<bool> release_ = false;
  QString progressText_;
};

TEST_F(ListLoadingTest, ASlowListShowsItsProgressAndCancelLeavesEverythingAsItWas) {
  settings_->show();
  ReadSlowly();
  settings_->DrawListLoader.ProgressDelay = 50ms;
  WhenProgressShows([](QProgressDialog& progress) {
    // As the organiser presses it.
    for (QPushButton* button : progress.findChildren<QPushButton*>())
      if (button->text() == QStringLiteral("取消")) button->click();
  });
  settings_->StartButton->click();

  EXPECT_TRUE(progressText_.contains(QStringLiteral("名单.txt"))) << progressText_.toStdString();
  EXPECT_FALSE(stage_->isVisible());
  EXPECT_TRUE(pool_.Entries.empty());
  EXPECT_TRUE(dialogs_.Boxes.empty()) << dialogs_.Texts().join(u'\n').toStdString();
  EXPECT_EQ(settings_->findChild<QProgressDialog*>(), nullptr) << "the progress is gone";
}

TEST_F(ListLoadingTest, ASlowListThatFinishesOpensTheStage) {
  settings_->show();
  ReadSlowly();
  settings_->DrawListLoader.ProgressDelay = 20ms;
  WhenProgressShows([this](QProgressDialog&) { release_ = true; });
  settings_->StartButton->click();

  EXPECT_FALSE(progressText_.isEmpty()) << "the progress showed";
  EXPECT_TRUE(stage_->isVisible());
  EXPECT_EQ(pool_.Entries.size(), 2u);
  stage_->LeaveOnEscape(Qt::Key_Escape);
}

TEST_F(ListLoadingTest, AQuickListShowsNoProgress) {
  settings_->show();
  settings_->DrawListLoader.ProgressDelay = 10s;  // far longer than the reading
  WhenProgressShows([](QProgressDialog& progress) { progress.cancel(); });
  settings_->StartButton->click();

  EXPECT_TRUE(progressText_.isEmpty());
  EXPECT_TRUE(stage_->isVisible());
  EXPECT_EQ(pool_.Entries.size(), 2u);
  stage_->LeaveOnEscape(Qt::Key_Escape);
}

TEST_F(ListLoadingTest, AnErrorOfTheReadingIsReportedOnTheWindowsThread) {
  settings_->DrawListLoader.Read = [](const std::filesystem::path&) -> PoolBuild {
    throw std::runtime_error("读取名单时出错");
  };
  settings_->StartButton->click();
  ASSERT_EQ(dialogs_.Boxes.size(), 1u);
  EXPECT_TRUE(dialogs_.Boxes[0].Text.contains(QStringLiteral("读取名单时出错")));
  EXPECT_FALSE(stage_->isVisible());
}

}  // namespace
}  // namespace tovrani
