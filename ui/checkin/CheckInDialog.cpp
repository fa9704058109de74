/*
 * Builds the check-in window and keeps it in step with a CheckInSession, which owns the guest book
 * and the server. The handlers that open, close, check in or take back act on the session or its
 * book and then call Refresh; a 300 ms timer calls it too, so changes from phones appear by the
 * same path. Refresh compares the session's change number with shown_ and redraws the serving
 * state, count and found list only when they differ. List rows carry the entrant's index in the
 * book, and the manual actions work from that index.
 */
#include "ui/checkin/CheckInDialog.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/FileMessages.h"
#include "platform/TextCodec.h"

namespace tovrani {
namespace {

QString Utf8(const std::string& text) { return QString::fromStdString(text); }

// The time of a row, "2026-12-16 19:32:05", as the hall's clock: 19:32.
QString ClockOf(const std::string& time) {
  const QString text = Utf8(time);
  // Characters 11 to 15 are the hours and minutes; text under 16 characters cannot hold them all
  // and is shown as it is.
  return text.size() >= 16 ? text.mid(11, 5) : text;
}

}  // namespace

QString LoopbackAddressNote() {
  return QStringLiteral(
      "127.0.0.1 是这台电脑自己的地址，手机连不上：来宾扫码会打不开签到页，只能在这台电脑上"
      "试用。请选这台电脑在会场 Wi-Fi 上的地址（手机和电脑要连同一个 Wi-Fi）。");
}

// Time and Way are read only for someone checked in, and any Way but kStaff reads as 扫码.
QString FoundLine(const CheckInEntrant& entrant, const CheckInStatus& status) {
  QString line = Utf8(entrant.Name);
  if (!entrant.Remark.empty()) line += QStringLiteral(" · ") + Utf8(entrant.Remark);
  if (!status.CheckedIn) return line + QStringLiteral("　未签到");
  return line + QStringLiteral("　已签到 %1（%2）")
                    .arg(ClockOf(status.Time), status.Way == CheckInWay::kStaff
                                                   ? QStringLiteral("工作人员")
                                                   : QStringLiteral("扫码"));
}

CheckInDialog::CheckInDialog(CheckInSession& session, const CheckInChoices& choices,
                             const std::vector<std::string>& addresses,
                             const std::string& defaultAddress, const QString& note,
                             QWidget* parent)
    : QDialog(parent), session_(session), defaultAddress_(defaultAddress) {
  setWindowTitle(QStringLiteral("现场签到"));
  auto* layout = new QVBoxLayout(this);

  auto* where = new QHBoxLayout;
  where->addWidget(new QLabel(QStringLiteral("签到地址："), this));
  AddressChoice = new QComboBox(this);
  AddressChoice->setObjectName(QStringLiteral("AddressChoice"));
  // The automatic choice carries empty data; Choices passes that on as an empty address, and
  // CheckInSession::Start puts the default in its place.
  AddressChoice->addItem(QStringLiteral("自动（%1）").arg(Utf8(defaultAddress)), QString());
  for (const std::string& address : addresses) AddressChoice->addItem(Utf8(address), Utf8(address));
  // A remembered address this computer does not have now (another network) stays a choice,
  // said as such; opening on it says why it cannot.
  if (!choices.Address.empty() && AddressChoice->findData(Utf8(choices.Address)) < 0)
    AddressChoice->addItem(QStringLiteral("%1（本机现在没有这个地址）").arg(Utf8(choices.Address)),
                           Utf8(choices.Address));
  // findData gives -1 when nothing matches, and max turns that into 0, the automatic choice.
  AddressChoice->setCurrentIndex(std::max(0, AddressChoice->findData(Utf8(choices.Address))));
  AddressChoice->setToolTip(QStringLiteral("手机和这台电脑要连在同一个 Wi-Fi 上。"));
  where->addWidget(AddressChoice, 1);
  where->addWidget(new QLabel(QStringLiteral("端口："), this));
  PortBox = new QSpinBox(this);
  PortBox->setObjectName(QStringLiteral("PortBox"));
  // The range goes before the value: a QSpinBox starts with a maximum of 99, so 8080 set first
  // would be cut to 99.
  PortBox->setRange(1, 65535);
  PortBox->setValue(choices.Port);
  where->addWidget(PortBox);
  OpenButton = new QPushButton(this);
  OpenButton->setObjectName(QStringLiteral("OpenButton"));
  where->addWidget(OpenButton);
  layout->addLayout(where);

  AddressLine = new QLabel(this);
  AddressLine->setObjectName(QStringLiteral("AddressLine"));
  AddressLine->setWordWrap(true);
  AddressLine->setTextFormat(Qt::PlainText);
  AddressLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(AddressLine);
  LoopbackNote = new QLabel(LoopbackAddressNote(), this);
  LoopbackNote->setObjectName(QStringLiteral("LoopbackNote"));
  LoopbackNote->setWordWrap(true);
  LoopbackNote->setTextFormat(Qt::PlainText);
  LoopbackNote->setStyleSheet(QStringLiteral("color: #C01010;"));
  LoopbackNote->hide();
  layout->addWidget(LoopbackNote);

  CountLine = new QLabel(this);
  CountLine->setObjectName(QStringLiteral("CountLine"));
  QFont big = CountLine->font();
  // Scaled from the label's own font, so the count follows the system's text size: 9 points become
  // 14.4.
  big.setPointSizeF(big.pointSizeF() * 1.6);
  big.setBold(true);
  CountLine->setFont(big);
  layout->addWidget(CountLine);

  SearchBox = new QLineEdit(this);
  SearchBox->setObjectName(QStringLiteral("SearchBox"));
  SearchBox->setPlaceholderText(QStringLiteral("输入名字查找，可手动签到或撤销签到"));
  SearchBox->setMaxLength(40);
  SearchBox->setClearButtonEnabled(true);
  layout->addWidget(SearchBox);
  Found = new QListWidget(this);
  Found->setObjectName(QStringLiteral("Found"));
  Found->setMinimumSize(460, 180);
  layout->addWidget(Found);
  FoundMore = new QLabel(this);
  FoundMore->setObjectName(QStringLiteral("FoundMore"));
  FoundMore->setTextFormat(Qt::PlainText);  // it says again what the staff typed
  FoundMore->hide();
  layout->addWidget(FoundMore);
  auto* byHand = new QHBoxLayout;
  CheckInButton = new QPushButton(QStringLiteral("手动签到"), this);
  TakeBackButton = new QPushButton(QStringLiteral("撤销签到"), this);
  byHand->addWidget(CheckInButton);
  byHand->addWidget(TakeBackButton);
  byHand->addStretch();
  layout->addLayout(byHand);

  OnlyCheckedIn = new QCheckBox(QStringLiteral("仅已签到者参与抽奖"), this);
  OnlyCheckedIn->setObjectName(QStringLiteral("OnlyCheckedIn"));
  OnlyCheckedIn->setChecked(choices.Only);
  OnlyCheckedIn->setToolTip(
      QStringLiteral("勾选后，只有已签到的人会被抽到；抽奖中途签到的人，"
                     "从下一次抽取起参与。"));
  layout->addWidget(OnlyCheckedIn);
  Note = new QLabel(note, this);
  Note->setObjectName(QStringLiteral("Note"));
  Note->setTextFormat(Qt::PlainText);
  Note->setWordWrap(true);
  Note->setVisible(!note.isEmpty());
  layout->addWidget(Note);

  auto* foot = new QHBoxLayout;
  StageButton = new QPushButton(QStringLiteral("在舞台上显示二维码"), this);
  StageButton->setToolTip(QStringLiteral("开始抽奖并在舞台上显示签到二维码；舞台上按 Q 也可以。"));
  CloseButton = new QPushButton(QStringLiteral("关闭"), this);
  foot->addWidget(StageButton);
  foot->addStretch();
  foot->addWidget(CloseButton);
  layout->addLayout(foot);

  // Handlers are connected only now, when the controls exist and hold their first values. Filling
  // AddressChoice changes its index, which would otherwise call ShowLoopbackNote while
  // LoopbackNote is still null.
  Poll = new QTimer(this);
  Poll->setInterval(300);
  ConnectGuardedTimer(Poll, this, &CheckInDialog::Refresh);
  ConnectGuarded(OpenButton, &QPushButton::clicked, this, &CheckInDialog::OpenOrClose);
  ConnectGuarded(AddressChoice, &QComboBox::currentIndexChanged, this,
                 &CheckInDialog::ShowLoopbackNote);
  ConnectGuarded(SearchBox, &QLineEdit::textChanged, this, &CheckInDialog::Search);
  ConnectGuarded(CheckInButton, &QPushButton::clicked, this, &CheckInDialog::CheckInSelected);
  ConnectGuarded(TakeBackButton, &QPushButton::clicked, this, &CheckInDialog::TakeBackSelected);
  ConnectGuarded(Found, &QListWidget::itemSelectionChanged, this, &CheckInDialog::Refresh);
  // Both this button and CloseButton end in accept, so the dialog's result is the same for either;
  // stageAsked_ is what tells them apart, and it is set before the dialog closes.
  connect(StageButton, &QPushButton::clicked, this, [this] {
    stageAsked_ = true;
    accept();
  });
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
  // shown_ starts at the largest value, so this first call draws everything instead of leaving the
  // window blank until the first tick.
  Refresh();
  Poll->start();
}

CheckInChoices CheckInDialog::Choices() const {
  return {AddressChoice->currentData().toString().toStdString(), PortBox->value(),
          OnlyCheckedIn->isChecked()};
}

// Only CheckInServerError is kept as a message; any other exception leaves this method before
// Refresh runs. An earlier problem_ is cleared only once Start has succeeded.
void CheckInDialog::OpenOrClose() {
  if (session_.Serving()) {
    session_.Stop();
  } else {
    try {
      session_.Start(Choices().Address, PortBox->value());
      problem_.clear();
    } catch (const CheckInServerError& error) {
      problem_ = QString::fromStdString(error.what());
    }
  }
  Refresh();
}

// One line tells the state, the first that applies: serving, the session's own failure, the kept
// message of a failed opening, or not started. Address and port are locked while serving because
// the session reads them only at Start.
void CheckInDialog::ShowServing() {
  OpenButton->setText(session_.Serving() ? QStringLiteral("结束签到") : QStringLiteral("开始签到"));
  AddressChoice->setEnabled(!session_.Serving());
  PortBox->setEnabled(!session_.Serving());
  if (session_.Serving()) {
    AddressLine->setStyleSheet(QString());
    // No address to type: the page opens only from the code, whose address changes every 30
    // seconds, so an address read out here would give guests "二维码已过期".
    AddressLine->setText(
        QStringLiteral("签到已开始：请来宾用手机扫舞台上的二维码（在舞台上按 Q 显示）。二维码每 30 "
                       "秒更换，请勿把网址抄给来宾。（本机 %1，端口 %2）")
            .arg(session_.Address())
            .arg(session_.Port()));
  } else if (!session_.Failure().isEmpty()) {
    AddressLine->setStyleSheet(QStringLiteral("color: #C01010;"));
    AddressLine->setText(WithFullStop(session_.Failure()));
  } else if (!problem_.isEmpty()) {
    AddressLine->setStyleSheet(QStringLiteral("color: #C01010;"));
    AddressLine->setText(WithFullStop(problem_));
  } else {
    AddressLine->setStyleSheet(QString());
    AddressLine->setText(QStringLiteral("签到未开始。"));
  }
  // Starting or stopping changes which address counts, the served one or the chosen one, so the
  // note is worked out again.
  ShowLoopbackNote();
}

void CheckInDialog::ShowLoopbackNote() {
  const QString chosen = AddressChoice->currentData().toString();
  const QString address = session_.Serving() ? session_.Address()
                          : chosen.isEmpty() ? Utf8(defaultAddress_)
                                             : chosen;
  LoopbackNote->setVisible(address == QStringLiteral("127.0.0.1"));
}

void CheckInDialog::Refresh() {
  // Rebuilding Found can itself change the selection and call back here. Such a call only updates
  // the buttons; redrawing then would clear the list while ShowFound is still filling it.
  const bool selectionOnly = sender() == Found;
  if (!selectionOnly && session_.Changes() != shown_) {
    // The number is stored before drawing, so a change that comes during the drawing still differs
    // at the next tick and is drawn then.
    shown_ = session_.Changes();
    ShowServing();
    CountLine->setText(session_.CountText());
    ShowFound();
  }
  // Done on every call, changed or not: at most one of the two buttons is enabled, and neither
  // without a selected entrant.
  const int entrant = SelectedEntrant();
  const CheckIn* book = session_.Book();
  const bool checkedIn =
      book && entrant >= 0 && book->IsCheckedIn(static_cast<std::size_t>(entrant));
  CheckInButton->setEnabled(entrant >= 0 && !checkedIn);
  TakeBackButton->setEnabled(entrant >= 0 && checkedIn);
}

// Typing does not move the session's change number, so Refresh alone would keep the old list.
// ShowFound runs first, and Refresh then sets the buttons for the new selection.
void CheckInDialog::Search() {
  ShowFound();
  Refresh();
}

void CheckInDialog::ShowFound() {
  const CheckIn* book = session_.Book();
  // Read before clear() removes the rows, so the same entrant can be selected again when a
  // check-in by phone rebuilds the list.
  const int selected = SelectedEntrant();
  Found->clear();
  FoundMore->hide();
  const QString typed = SearchBox->text().trimmed();
  if (!book || typed.isEmpty()) return;
  // Found as a phone's typed name is (NameKey), but by any part of the name.
  const std::string wanted = NameKey(typed.toStdString());
  // An empty key is found in every name and would list the whole book.
  if (wanted.empty()) return;
  int found = 0;
  for (std::size_t i = 0; i < book->Size(); ++i) {
    const CheckInEntrant& entrant = book->Entrant(i);
    if (NameKey(entrant.Name).find(wanted) == std::string::npos) continue;
    // Counting goes on past the limit so that the line below is exact: 130 matches show 100 rows
    // and report 30 more.
    if (++found > kMostFoundShown) continue;
    auto* item = new QListWidgetItem(FoundLine(entrant, book->Status(i)), Found);
    item->setData(Qt::UserRole, static_cast<int>(i));
    if (static_cast<int>(i) == selected) item->setSelected(true);
  }
  // A single match is selected at once, so the staff can press a button without clicking the row.
  if (found == 1) Found->item(0)->setSelected(true);
  if (found == 0) {
    FoundMore->setText(QStringLiteral("名单中没有名字含“%1”的人。").arg(typed));
    FoundMore->show();
  } else if (found > kMostFoundShown) {
    FoundMore->setText(
        QStringLiteral("还有 %1 人没有列出，请多输入几个字。").arg(found - kMostFoundShown));
    FoundMore->show();
  }
}

// Gives the book index stored in the selected row, or -1 when none is selected; callers must test
// for that before converting to size_t.
int CheckInDialog::SelectedEntrant() const {
  const QList<QListWidgetItem*> items = Found->selectedItems();
  return items.isEmpty() ? -1 : items.front()->data(Qt::UserRole).toInt();
}

void CheckInDialog::CheckInSelected() {
  CheckIn* book = session_.Book();
  const int entrant = SelectedEntrant();
  if (!book || entrant < 0) return;
  const std::size_t index = static_cast<std::size_t>(entrant);
  SayOutcome(book->ByStaff(index), book->Entrant(index));
  Refresh();
}

void CheckInDialog::TakeBackSelected() {
  CheckIn* book = session_.Book();
  const int entrant = SelectedEntrant();
  if (!book || entrant < 0) return;
  // Index and name are fixed before the question is asked, so the answer applies to the person
  // named in it even if the list is rebuilt meanwhile. The book must stay open until the outcome
  // has been told, since who refers into it.
  const std::size_t index = static_cast<std::size_t>(entrant);
  const CheckInEntrant& who = book->Entrant(index);
  const QString name =
      Utf8(who.Name) +
      (who.Remark.empty() ? QString() : QStringLiteral("（%1）").arg(Utf8(who.Remark)));
  if (!Confirm(this, QStringLiteral("撤销“%1”的签到吗？").arg(name))) return;
  SayOutcome(book->TakeBack(index), who);
  Refresh();
}

// Speaks only for kRecordFailed; every other outcome returns silently. It needs an open book and
// must run straight after the change, because the reason comes from the book's last write error.
void CheckInDialog::SayOutcome(CheckInOutcome outcome, const CheckInEntrant& entrant) {
  if (outcome != CheckInOutcome::kRecordFailed) return;
  InfoMessage(this, QStringLiteral("“%1”的签到没有记下：签到记录“%2”无法写入（%3）。")
                        .arg(Utf8(entrant.Name), DisplayPath(session_.Book()->Record()),
                             DescribeWriteReason(session_.Book()->LastWriteError())));
}

}  // namespace tovrani
