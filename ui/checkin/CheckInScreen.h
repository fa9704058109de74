// The stage's check-in screen (Q): the page's address as a large QR code for the hall's
// phones, the address in text under it for those who type it, and "扫码签到 · 已签到 N / M"
// as the count grows; nothing of the list. The code changes with the address's token every
// 30 seconds, so it is drawn again whenever the address does.
#pragma once

#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "ui/checkin/CheckInSession.h"

namespace tovrani {

class CheckInScreen : public QWidget {
 public:
  // The screen keeps the session while it is there.
  CheckInScreen(std::shared_ptr<CheckInSession> session, QWidget* parent);

  // Shown over the whole stage, drawn from the session now and kept up to date; `problem`
  // is said instead of a code when check-in could not open.
  void ShowOver(const QString& problem);
  void Refresh();

  // What it shows, for tests: the code's address and the count's line.
  const QString& ShownUrl() const { return url_; }
  const QString& ShownTitle() const { return title_; }
  // Where the code stands, in the widget's logical pixels.
  QRect CodeRect() const;

  QTimer* Poll = nullptr;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void RenderCode();

  std::shared_ptr<CheckInSession> session_;
  QString url_;
  QString title_;
  QString problem_;
  QImage code_;
  std::uint64_t shownChanges_ = static_cast<std::uint64_t>(-1);
};

}  // namespace tovrani
