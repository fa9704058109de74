// The operator's keys on the stage: the key press that the draw button sees first and what
// each key does, the two-step Esc, the key hint's line and the card of keys (F1). The draw
// itself, the selection and the void are the stage's other files.
#include <QKeyEvent>
#include <algorithm>

#include "platform/Application.h"
#include "ui/stage/StageLayout.h"
#include "ui/stage/StageWindow.h"

namespace tovrani {
namespace {

// The key hint's line, for the operator.
const QString kKeyHintText = QStringLiteral("空格 开始/停止 · Esc 返回");
const QString kEscapeQuestion = QStringLiteral("再按 Esc 返回设置窗口");

// The card of keys (F1): what each key does, the keys in the first column.
const QString kKeyCardText = QStringLiteral(
    "<table cellspacing='0' cellpadding='3'>"
    "<tr><td>空格 / PageDown / →</td><td width='24'></td><td>抽取</td></tr>"
    "<tr><td>Tab / 点击</td><td></td><td>选中中奖者</td></tr>"
    "<tr><td>Delete ×2</td><td></td><td>作废重抽</td></tr>"
    "<tr><td>L</td><td></td><td>中奖名单（翻页：空格）</td></tr>"
    "<tr><td>B</td><td></td><td>黑屏</td></tr>"
    "<tr><td>M</td><td></td><td>静音</td></tr>"
    "<tr><td>Q</td><td></td><td>签到二维码</td></tr>"
    "<tr><td>Esc</td><td></td><td>返回设置窗口</td></tr>"
    "</table>");

}  // namespace

QString StageWindow::KeyCardText() { return kKeyCardText; }

void StageWindow::ShowOperatorNote(const QString& note) {
  operatorNote_ = note;
  ShowHint();
}

void StageWindow::ShowHint() {
  KeyHint->SetText(escapeAsked_              ? kEscapeQuestion
                   : operatorNote_.isEmpty() ? kKeyHintText
                                             : operatorNote_);
  PlaceHint();
}

void StageWindow::PlaceHint() {
  const QRect hint = HintRectFor(size(), KeyHint->NaturalWidth(KeyHint->Text()));
  KeyHint->setGeometry(hint);
  if (!MuteMark) return;  // not made yet
  // The mute mark stands left of the hint, or under its left end when the hint is long.
  const QRect mute(hint.left() - 100, hint.top(), 90, hint.height());
  MuteMark->setGeometry(mute.left() >= SafeMarginFor(size())
                            ? mute
                            : QRect(hint.left(), hint.bottom() + 5, 90, hint.height()));
}

void StageWindow::EscapePressed() {
  if (escape_.Escape(engine_.Running(), clock_()) == EscapeRule::Answer::kLeave) {
    LeaveOnEscape(Qt::Key_Escape);
    return;
  }
  escapeAsked_ = true;
  ShowHint();
  EscapeTimer->start();
}

void StageWindow::EscapeQuestionTimedOut() {
  escapeAsked_ = false;
  ShowHint();
}

void StageWindow::ToggleKeyCard() {
  if (KeyCard->isVisible()) {
    HideKeyCard();
    return;
  }
  // The card stands where the hint does and says more: the hint goes meanwhile.
  KeyHint->hide();
  PlaceKeyCard();
  KeyCard->show();
  KeyCard->raise();
  Blackout->raise();
}

void StageWindow::HideKeyCard() {
  KeyCard->hide();
  KeyHint->show();
}

void StageWindow::PlaceKeyCard() {
  // In the key hint's corner, its right edge where the hint's is, inside the safe margin.
  KeyCard->adjustSize();
  const QRect hint = LayoutForScreen(size()).Hint;
  const QSize card = KeyCard->size().boundedTo(size());
  KeyCard->setGeometry(
      QRect(QPoint(std::max(0, hint.right() + 1 - card.width()), hint.top()), card));
}

void StageWindow::LeaveOnEscape(int key) {
  if (key != Qt::Key_Escape) return;
  EndRoll();
  close();
}

void StageWindow::ToggleMute() {
  sound_->SetMuted(!sound_->Muted());
  MuteMark->setVisible(sound_->Muted());
}

bool StageWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched != DrawButton) return QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::KeyRelease) {
    // Every release counts, a repeated one too, so that a chain of repeats stays a chain.
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (IsDrawKey(key)) Guarded([&] { keys_.LastRelease.insert(key, clock_()); });
    return false;  // the button clicks on Space's release
  }
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  const auto* press = static_cast<QKeyEvent*>(event);
  const int key = press->key();
  const StageKey does = StageKeyOf(key);
  bool held = false;
  Guarded([&] {
    held = IsHeldKeyRepeat(keys_, key, press->isAutoRepeat(), clock_());
    keys_.LastPress.insert(key, clock_());
  });
  // The check-in screen stands over everything, the hall's numbers' prompt too: Q, Esc or a
  // draw key takes it away (and does nothing more, so no roll starts behind the hall's
  // phones); B still blacks out.
  if (CheckInScreenShown() && does != StageKey::kBlank && does != StageKey::kMute) {
    if (!held &&
        (does == StageKey::kCheckIn || does == StageKey::kLeave || does == StageKey::kDraw))
      Guarded([&] { ToggleCheckInScreen(); });
    return true;
  }
  // While the hall's numbers are asked, the keys type them, "11" as well as a held key; Q
  // shows the check-in's code over the prompt.
  if (numbersAsked_) {
    if (does == StageKey::kCheckIn) {
      if (!held) Guarded([&] { ToggleCheckInScreen(); });
    } else {
      Guarded([&] { NumbersKey(*press); });
    }
    return true;
  }
  // Any key takes the card of keys away; F1 and Esc do nothing else then, the others go on
  // to do their own thing, so that a draw is never held up by it.
  if (KeyCard->isVisible() && !held) {
    Guarded([&] { HideKeyCard(); });
    if (does == StageKey::kKeyCard || does == StageKey::kLeave) return true;
  }
  // The void's question waits for Delete only: any other key takes it back (a notice in its
  // place too) and, while it asked, does nothing more, so a Space meant as "no" never starts
  // the next roll.
  const bool voidAsked = VoidAsked();
  if (does != StageKey::kVoid) Guarded([&] { CancelVoidQuestion(); });
  if (KeyOnlyCancelsVoid(does, voidAsked)) return true;
  switch (does) {
    case StageKey::kLeave:
      // Esc takes the roll of honour away at once; the stage stays.
      if (!held) Guarded([&] { HonourShown() ? ToggleHonour() : EscapePressed(); });
      return true;
    case StageKey::kHonour:
      if (!held) Guarded([&] { ToggleHonour(); });
      return true;
    case StageKey::kKeyCard:
      if (!held) Guarded([&] { ToggleKeyCard(); });
      return true;
    case StageKey::kBlank:
      if (!held) Guarded([&] { ToggleBlackout(); });
      return true;
    case StageKey::kNextWinner:
    case StageKey::kPrevWinner:
      Guarded([&] { SelectNextWinner(does == StageKey::kNextWinner ? 1 : -1); });
      return true;
    case StageKey::kVoid:
      if (!held) Guarded([&] { VoidPressed(); });
      return true;
    case StageKey::kMute:
      if (!held) Guarded([&] { ToggleMute(); });
      return true;
    case StageKey::kCheckIn:
      if (!held) Guarded([&] { ToggleCheckInScreen(); });
      return true;
    case StageKey::kNone:
      // Nothing else reaches the button: an arrow key would move the keyboard off it.
      return true;
    case StageKey::kDraw:
      break;
  }
  // The audience sees a black screen: nothing may be drawn behind it.
  if (BlackedOut()) return true;
  bool own = false;
  Guarded([&] { own = IsOwnPress(keys_, key, held, engine_.Running(), clock_()); });
  // A press kept from the button never sets it down, so its release clicks nothing either.
  if (!own) return true;
  if (key == Qt::Key_Space) return false;  // the button goes down, and clicks on the release
  // Enter and the clicker's keys press the focused button, as Space does.
  DrawButton->click();
  return true;
}

void StageWindow::SetCheckIn(std::shared_ptr<CheckInSession> session) {
  delete CheckInPanel;
  CheckInPanel = session ? new CheckInScreen(std::move(session), this) : nullptr;
}

void StageWindow::ToggleCheckInScreen() {
  if (!CheckInPanel) return;
  if (CheckInPanel->isVisible()) {
    CheckInPanel->hide();
    // Shown for the code alone: the evening is not ready to draw, so the stage goes.
    if (checkInOnly_) {
      checkInOnly_ = false;
      close();
      return;
    }
    ShowPlaque();  // the count of those taking part, as it is now
    TakeKeyboardBack();
    return;
  }
  // Never over a roll: the names stop where the hall sees them.
  if (engine_.Running()) {
    ShowOperatorNote(QStringLiteral("抽取中不能显示签到二维码"));
    return;
  }
  QString problem;
  if (!CheckInPanel->isVisible() && OnOpenCheckIn) problem = OnOpenCheckIn();
  CheckInPanel->ShowOver(problem);
  Blackout->raise();
}

}  // namespace tovrani
