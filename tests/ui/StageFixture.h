// The stage's test fixture: a stage over a pool of the test's own, driven as the operator
// drives it, with key presses sent to the focused button, ticks called directly and time
// kept by the test's own clock; and helpers that read labels back as pixels.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/DrawEngine.h"
#include "core/EntryPool.h"
#include "core/Notary.h"
#include "core/PathText.h"
#include "platform/Dialogs.h"
#include "platform/Digests.h"
#include "platform/Fonts.h"
#include "platform/SystemInfo.h"
#include "tests/FakeDialogs.h"
#include "ui/stage/StageLayout.h"
#include "ui/stage/StageWindow.h"

namespace tovrani {
namespace {

constexpr int kNameHeight = 182;
constexpr int kRemarkHeight = 81;

// Where a label's ink lies: the grab of a stage label is transparent around its glyphs.
struct Ink {
  int Left = -1, Right = -1, Top = -1, Bottom = -1;
  bool Any() const { return Left >= 0; }
  int Width() const { return Any() ? Right - Left + 1 : 0; }
};

inline Ink InkOf(const QImage& image) {
  Ink ink;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(row[x]) == 0) continue;
      if (!ink.Any()) ink = {x, x, y, y};
      ink.Left = std::min(ink.Left, x);
      ink.Right = std::max(ink.Right, x);
      ink.Top = std::min(ink.Top, y);
      ink.Bottom = std::max(ink.Bottom, y);
    }
  }
  return ink;
}

inline QImage Grab(QWidget* widget) {
  return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

inline bool RowHasInk(const QImage& image, int y) {
  const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
  for (int x = 0; x < image.width(); ++x)
    if (qAlpha(row[x]) != 0) return true;
  return false;
}

inline int SolidYellowPixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == qRgba(0xFF, 0xFF, 0x00, 0xFF)) ++count;
  return count;
}

// The name as Qt draws a plain string, to compare the stage's own glyph composition with.
inline Ink ReferenceInk(const QString& text) {
  QImage image(4000, 260, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setFont(FontOf(QStringLiteral("华文行楷"), 173));
  painter.setPen(QColor(0xFF, 0xFF, 0x00));
  painter.drawText(QPointF(100, 190), text);
  painter.end();
  return InkOf(image);
}

inline void PressKey(QWidget* target, int key, const QString& text = {},
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(target, &release);
}

inline std::vector<Entry> EntriesOf(std::vector<std::string> names) {
  std::vector<Entry> entries;
  for (auto& name : names) entries.push_back({name, name + "的备注"});
  return entries;
}

class StageTest : public ::testing::Test {
 protected:
  void SetUp() override { SetScreenSizeForTests(QSize(1024, 768)); }

  void TearDown() override {
    stage_.reset();
    SetScreenSizeForTests(std::nullopt);
    // Any box a handler raises is a failure here.
    EXPECT_TRUE(dialogs_.Boxes.empty()) << dialogs_.Texts().join(u'\n').toStdString();
  }

  void Fill(std::vector<Entry> entries, TextEncoding encoding = TextEncoding::Utf8) {
    pool_.Entries = std::move(entries);
    pool_.Drawn.assign(pool_.Entries.size(), false);
    pool_.Encoding = encoding;
  }

  StageWindow& Show() {
    if (!stage_) {
      stage_ = std::make_unique<StageWindow>(pool_, engine_, evening_);
      stage_->SetClockForTests([this] { return now_; });
    }
    stage_->show();
    QApplication::processEvents();
    return *stage_;
  }

  // The stage's clock, in milliseconds; only the test moves it.
  void Wait(qint64 milliseconds) { now_ += milliseconds; }

  // Keys go where the operator's keyboard goes: to the stage's focused control. Each press
  // is a person's new one, a moment after whatever came before.
  void Press(int key, const QString& text = {}, Qt::KeyboardModifiers modifiers = {}) {
    Wait(kBetweenPresses);
    Tap(key, text, modifiers);
  }
  void Space() { Press(Qt::Key_Space, QStringLiteral(" ")); }
  void Esc() { Press(Qt::Key_Escape, QStringLiteral("\x1b")); }
  // A press and its release at this moment of the clock.
  void Tap(int key, const QString& text = {}, Qt::KeyboardModifiers modifiers = {}) {
    ASSERT_EQ(stage_->focusWidget(), stage_->DrawButton);
    PressKey(stage_->focusWidget(), key, text, modifiers);
  }
  // One key event, as a keyboard or an X server sends it.
  void Send(QEvent::Type type, int key, bool autoRepeat = false) {
    ASSERT_EQ(stage_->focusWidget(), stage_->DrawButton);
    QKeyEvent event(type, key, Qt::NoModifier,
                    key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r"), autoRepeat);
    QApplication::sendEvent(stage_->focusWidget(), &event);
  }

  // Ticks as RollTimer makes them, 50 ms apart.
  void Ticks(int count) {
    for (int i = 0; i < count; ++i) {
      stage_->RollTick();
      Wait(50);
    }
  }

  // One draw as the operator makes it: Space, a roll the audience sees, Space.
  void DrawOne() {
    Space();
    Ticks(6);
    Space();
  }

  // The pool sealed for a draw the hall can check (公开验证), in `folder`, with the hall's
  // numbers in unless `numbers` is empty; the evening draws by it from now on.
  Notary& SealThePool(const PrizePlan& plan, const std::filesystem::path& folder,
                      const std::string& numbers = "4 8 15 16 23 42") {
    notary_ = std::make_unique<Notary>(QtDigests());
    notary_->SetFolders(folder / PathFromUtf8(kNotaryFolderName), folder / "seeds");
    const auto same = [](std::string_view bytes) { return std::string(bytes); };
    notary_->SealEvening(SnapshotText(pool_, same), PlanText(plan), std::string(32, '\x07'),
                         "2026-12-15 19:30:00");
    if (!numbers.empty()) notary_->SetNumbers(numbers);
    evening_.SetNotary(notary_.get());
    return *notary_;
  }

  std::vector<bool> DrawnOnly(int32_t position) const {
    std::vector<bool> drawn(pool_.Entries.size(), false);
    drawn.at(static_cast<size_t>(position)) = true;
    return drawn;
  }
  std::vector<bool> NoneDrawn() const { return std::vector<bool>(pool_.Entries.size(), false); }

  QString NameAt(int32_t position) const {
    return QString::fromStdString(pool_.Entries.at(static_cast<size_t>(position)).Name);
  }
  QString RemarkAt(int32_t position) const {
    return QString::fromStdString(pool_.Entries.at(static_cast<size_t>(position)).Remark);
  }

  // A person's presses come at least this far apart: past the stage's repeat window.
  static constexpr qint64 kBetweenPresses = 200;

  FakeDialogs dialogs_;
  qint64 now_ = 0;
  EntryPool pool_;
  DrawEngine engine_{pool_, 0};
  std::unique_ptr<Notary> notary_;  // a sealed evening's (SealThePool)
  Evening evening_;
  std::unique_ptr<StageWindow> stage_;

  // Space and Enter on a stage that has nobody to draw: the notice stands, nothing rolls,
  // nobody is marked, and ticks change nothing.
  void ExpectNoticeOnEveryDrawKey(StageWindow& stage, const QString& name, const QString& remark,
                                  const std::vector<bool>& drawn) {
    const struct {
      const char* Name;
      int Key;
      QString Text;
    } keys[] = {{"Space", Qt::Key_Space, QStringLiteral(" ")},
                {"Return", Qt::Key_Return, QStringLiteral("\r")}};
    for (const auto& k : keys) {
      SCOPED_TRACE(k.Name);
      Press(k.Key, k.Text);
      EXPECT_FALSE(engine_.Running());
      EXPECT_FALSE(stage.RollTimer->isActive());
      EXPECT_EQ(stage.NameLabel->Text(), name);
      EXPECT_EQ(stage.RemarkLabel->Text(), remark);
      EXPECT_TRUE(stage.RemarkLabel->isVisible());
      stage.RollTick();
      EXPECT_EQ(stage.NameLabel->Text(), name);
      EXPECT_EQ(pool_.Drawn, drawn);
    }
    EXPECT_TRUE(InkOf(Grab(stage.NameLabel)).Any());
    EXPECT_EQ(InkOf(Grab(stage.RemarkLabel)).Any(), !remark.isEmpty());
  }
};

}  // namespace
}  // namespace tovrani
