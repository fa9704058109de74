#include "ui/checkin/CheckInScreen.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/Application.h"
#include "platform/Fonts.h"
#include "platform/QrCode.h"

namespace tovrani {
namespace {

// The code's side: most of the screen's height, leaving room for the lines above and below.
constexpr qreal kCodeShareOfHeight = 0.62;

}  // namespace

CheckInScreen::CheckInScreen(std::shared_ptr<CheckInSession> session, QWidget* parent)
    : QWidget(parent), session_(std::move(session)) {
  setObjectName(QStringLiteral("CheckInScreen"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  Poll = new QTimer(this);
  Poll->setInterval(250);
  ConnectGuardedTimer(Poll, this, &CheckInScreen::Refresh);
  hide();
}

void CheckInScreen::ShowOver(const QString& problem) {
  problem_ = problem;
  if (parentWidget()) setGeometry(parentWidget()->rect());
  shownChanges_ = static_cast<std::uint64_t>(-1);
  url_.clear();
  Refresh();
  show();
  raise();
  Poll->start();
}

void CheckInScreen::Refresh() {
  const QString url = session_->Url();
  const std::uint64_t changes = session_->Changes();
  if (url == url_ && changes == shownChanges_) return;
  shownChanges_ = changes;
  title_ = QStringLiteral("扫码签到 · %1").arg(session_->CountText());
  if (url != url_) {
    url_ = url;
    RenderCode();
  }
  update();
}

QRect CheckInScreen::CodeRect() const {
  if (code_.isNull()) return {};
  const QSizeF logical = QSizeF(code_.size()) / code_.devicePixelRatio();
  // Whole device pixels from the widget's corner, so every module stays sharp.
  const qreal ratio = devicePixelRatioF();
  const int left = static_cast<int>(std::floor((width() - logical.width()) / 2 * ratio) / ratio);
  const int top = static_cast<int>(std::floor((height() - logical.height()) / 2 * ratio) / ratio);
  return QRect(QPoint(left, top), logical.toSize());
}

void CheckInScreen::RenderCode() {
  code_ = QImage();
  if (url_.isEmpty()) return;
  const qreal ratio = devicePixelRatioF();
  const int most = static_cast<int>(std::min(height() * kCodeShareOfHeight, width() * 0.8) * ratio);
  code_ = RenderQrCode(url_, most, ratio);
}

void CheckInScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  RenderCode();
}

void CheckInScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Shown again with the stage (the stage hidden and shown with the code up): the code
  // carries on changing, or guests would scan one that has expired.
  Refresh();
  Poll->start();
}

void CheckInScreen::hideEvent(QHideEvent* event) {
  Poll->stop();
  QWidget::hideEvent(event);
}

void CheckInScreen::paintEvent(QPaintEvent*) {
  Guarded([&] {
    QPainter painter(this);
    // The stage's own dark red, so the white of the code is the brightest thing on it.
    painter.fillRect(rect(), QColor(70, 0, 0));
    const int unit = std::max(12, height() / 40);  // 27 px at 1080 lines
    const QRect code = CodeRect();
    const int codeTop = code.isNull() ? height() / 2 : code.top();
    const int codeBottom = code.isNull() ? height() / 2 : code.bottom();

    painter.setPen(QColor(0xFF, 0xD7, 0x00));
    painter.setFont(FontOf(QStringLiteral("微软雅黑"), unit * 2, true));
    const QRect titleBand(0, 0, width(), codeTop);
    painter.drawText(titleBand, Qt::AlignCenter, title_);

    if (!code.isNull()) {
      painter.drawImage(code.topLeft(), code_);
    } else {
      painter.setPen(QColor(0xFF, 0xB0, 0xB0));
      painter.setFont(FontOf(QStringLiteral("微软雅黑"), unit * 3 / 2, true));
      QString why = problem_.isEmpty() ? session_->Failure() : problem_;
      if (why.isEmpty()) why = QStringLiteral("签到还没有开始。");
      painter.drawText(rect().adjusted(unit * 2, 0, -unit * 2, 0),
                       Qt::AlignCenter | Qt::TextWordWrap, why);
    }

    painter.setPen(Qt::white);
    painter.setFont(FontOf(QStringLiteral("微软雅黑"), unit, false));
    const QRect addressBand(0, codeBottom + 1, width(), height() - codeBottom - 1);
    if (!url_.isEmpty())
      painter.drawText(addressBand, Qt::AlignCenter,
                       painter.fontMetrics().elidedText(url_, Qt::ElideMiddle, width() - unit * 2));
    // The operator's way back, small in the corner.
    painter.setPen(QColor(255, 255, 255, 150));
    painter.setFont(FontOf(QStringLiteral("微软雅黑"), std::max(10, unit * 2 / 3), false));
    painter.drawText(rect().adjusted(0, 0, -unit, -unit / 2), Qt::AlignRight | Qt::AlignBottom,
                     QStringLiteral("Q 或 Esc 返回"));
  });
}

}  // namespace tovrani
