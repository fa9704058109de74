/*
 * Runs the settings window, where the organiser picks the name list, the picture and the prize and
 * starts the draw. Construction builds the controls, wires them and then fills them from the
 * stored settings. Starting reads the list into the pool, marks earlier winners from the record if
 * asked to, and gives the stage its picture, prize and two callbacks. Through those callbacks each
 * winner comes back as a row for the record, and rows that could not be written are listed once
 * the stage closes. Closing the window saves the settings and ends the program.
 */
#include "ui/UnitSetting.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPixmap>
#include <QScreen>
#include <QStringList>
#include <algorithm>
#include <stdexcept>
#include <utility>

#include "core/Settings.h"
#include "platform/Application.h"
#include "platform/FileMessages.h"
#include "platform/Fonts.h"
#include "platform/PictureLoader.h"
#include "platform/SystemInfo.h"
#include "platform/TextCodec.h"
#include "ui/Unit1.h"

namespace tovrani {

// Both are null until set elsewhere. BtnStartClick uses Form1 without a null check, so it must
// point at a live stage before the start button can be pressed.
TfrmSetting* frmSetting = nullptr;
TForm1* Form1 = nullptr;

namespace {

const QString kListFilter = QStringLiteral("*.txt|*.txt");
const QString kPictureFilter = QStringLiteral("*.bmp;*.jpg|*.bmp;*.jpg");
const QString kNoListNotice = QStringLiteral("请先导入抽奖名单文件！");
// A name in a notice is cut here: a message box as wide as the screen holds no more.
constexpr qsizetype kNoticeTextChars = 200;

}  // namespace

// Gives one notice for each duplicate up to kDuplicateNoticeLimit, then a single one that counts
// the rest: with two duplicates over the limit, the last notice says 2. Name and remark are list
// bytes, so the list's encoding is needed to show them, and each is cut on its own.
std::vector<QString> DuplicateNotices(const std::vector<Entry>& duplicates, TextEncoding encoding) {
  std::vector<QString> notices;
  for (std::size_t i = 0; i < duplicates.size() && i < kDuplicateNoticeLimit; ++i) {
    const Entry& d = duplicates[i];
    notices.push_back(QStringLiteral("发现重复的名字：\r\n") +
                      ShowTextAtMost(d.Name, encoding, kNoticeTextChars) + u' ' +
                      ShowTextAtMost(d.Remark, encoding, kNoticeTextChars) +
                      QStringLiteral("\r\n软件已自动去重!"));
  }
  if (duplicates.size() > kDuplicateNoticeLimit) {
    notices.push_back(QStringLiteral("另有 %1 个重复的名字，软件已自动去重!")
                          .arg(duplicates.size() - kDuplicateNoticeLimit));
  }
  return notices;
}

// Control characters and the plain space (0x20 and below) count as blank, and so does an empty
// text. Wider blanks such as the full-width space U+3000 do not.
bool IsBlankPath(const QString& text) {
  for (QChar c : text)
    if (c.unicode() > 0x20) return false;
  return true;
}

QString UnreadableLinesNotice(const QString& listFile, const std::vector<std::size_t>& lines) {
  QStringList numbers;
  for (std::size_t i = 0; i < lines.size() && i < kUnreadableLinesShown; ++i)
    numbers << QString::number(lines[i]);
  QString more;
  if (lines.size() > kUnreadableLinesShown)
    more = QStringLiteral("以及另外 %1 行").arg(lines.size() - kUnreadableLinesShown);
  // All four values go in through one arg call, which fills the places in a single pass. Chained
  // calls would take a "%2" inside the file's name for a place still to be filled. With nothing
  // left over, "more" is empty and %3 vanishes.
  return QStringLiteral(
             "名单文件“%1”的第 %2 行%3有无法识别的字符，它们会显示为“%4”。"
             "请检查名单文件，改正这些行。")
      .arg(listFile, numbers.join(QStringLiteral("、")), more,
           QString(QChar::ReplacementCharacter));
}

QString EmptyListNotice(const QString& listFile) {
  return QStringLiteral("名单文件“%1”中没有任何名字，请检查名单文件后再开始抽奖。").arg(listFile);
}

QString AllWonNotice(const QString& listFile, const QString& recordFile) {
  return QStringLiteral(
             "名单文件“%1”中的每个人都已经中过奖（见中奖记录“%2”）。"
             "要让大家重新参与，请取消“已中奖者不再参与”，或者点“新的一场”。")
      .arg(listFile, recordFile);
}

QString UnsavedWinnersNotice(const QString& recordFile, const QString& reason,
                             const std::vector<WinnerRow>& winners) {
  // The count goes in first because digits cannot bring in a new place marker. Path and reason
  // then fill %2 and %3 together, so a percent sign in the path does no harm.
  QString text = QStringLiteral("下面 %1 位中奖者没能写入中奖记录“%2”（%3），请记下来：")
                     .arg(winners.size())
                     .arg(recordFile, reason);
  for (const WinnerRow& w : winners) {
    text += QStringLiteral("\r\n") + QString::fromStdString(w.Time) + u' ';
    // Without a prize its separating space is left out too, so the line reads time, name, remark
    // with single spaces.
    if (!w.Prize.empty()) text += QString::fromStdString(w.Prize) + u' ';
    text += QString::fromStdString(w.Name) + u' ' + QString::fromStdString(w.Remark);
  }
  return text;
}

// Returns UTF-8 bytes rather than a QString because FormClose throws the text as a
// std::runtime_error.
std::string NotRememberedNotice(const std::vector<std::filesystem::path>& files) {
  QStringList names;
  for (const std::filesystem::path& file : files)
    names << QStringLiteral("“%1”").arg(DisplayPath(file));
  return QStringLiteral(
             "%1 的路径中有设置文件（Kelvara.ini）保存不了的字符，下次启动时不会记住它。"
             "请让文件名和所在的文件夹名只含中文、英文和数字，再重新选择")
      .arg(names.join(QStringLiteral("、")))
      .toStdString();
}

// The time runs from year to second, so archives sort by age under their common prefix, and it
// holds no colon, which Windows does not allow in a file name.
std::string ArchiveName(const QDateTime& when) {
  return (QStringLiteral("中奖记录-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss")) +
          QStringLiteral(".csv"))
      .toStdString();
}

// Keeps the real path beside its shown form, because the shown text may not convert back to the
// same path.
void PathEdit::SetPath(const std::filesystem::path& path) {
  path_ = path;
  shown_ = DisplayPath(path);
  setText(shown_);
}

std::filesystem::path PathEdit::Path() const {
  // As long as the text is still what SetPath put there, the stored path is returned unchanged;
  // only a different text is parsed. Before any SetPath both texts are empty and the result is an
  // empty path.
  return text() == shown_ ? path_ : PathFromQString(text());
}

// The order matters: the tab order and the handlers need the widgets that CreateControls makes,
// and FormCreate writes into them. FormCreate runs guarded because reading settings can fail while
// the window is still being constructed.
TfrmSetting::TfrmSetting(EntryPool& pool) : pool_(pool) {
  CreateControls();
  SetTabOrder();
  ConnectHandlers();
  Guarded([&] { FormCreate(); });
}

void TfrmSetting::CreateControls() {
  setObjectName(QStringLiteral("frmSetting"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  // The frame below takes 329 of the 370 pixels in height; the 41 left hold the start and exit
  // buttons. Controls with GroupBox1 as parent are placed relative to the frame, not the window.
  setFixedSize(522, 370);
  setFont(FontOf(QStringLiteral("MS Sans Serif"), 12));
  setSizeGripEnabled(false);
  setAutoFillBackground(true);
  QPalette menu = palette();
  menu.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));  // the system's menu colour
  setPalette(menu);

  BtnStart = new QPushButton(QStringLiteral("开始抽奖"), this);
  BtnStart->setObjectName(QStringLiteral("BtnStart"));
  BtnStart->setGeometry(211, 331, 98, 32);
  BtnStart->setFont(FontOf(QStringLiteral("MS Sans Serif"), 12));
  BtnStart->setDefault(true);

  GroupBox1 = new QGroupBox(this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  GroupBox1->setGeometry(0, 0, 522, 329);

  BtnExit = new QPushButton(QStringLiteral("退出"), this);
  BtnExit->setObjectName(QStringLiteral("BtnExit"));
  BtnExit->setGeometry(440, 336, 75, 25);

  Label1 = new QLabel(QStringLiteral("抽奖名单："), GroupBox1);
  Label1->setGeometry(13, 25, 73, 13);

  EdtDict = new PathEdit(GroupBox1);
  EdtDict->setObjectName(QStringLiteral("EdtDict"));
  EdtDict->setGeometry(24, 43, 383, 21);
  EdtDict->setReadOnly(true);

  BtnImp = new QPushButton(QStringLiteral("导入"), GroupBox1);
  BtnImp->setObjectName(QStringLiteral("BtnImp"));
  BtnImp->setGeometry(408, 43, 53, 22);

  Label2 = new QLabel(QStringLiteral("说明：抽奖名单请放在文本（TXT）文件中，每行一条抽奖纪录。"
                                     "抽奖名称 + 空格 + 备注信息，如："),
                      GroupBox1);
  Label2->setGeometry(24, 76, 465, 26);
  Label2->setWordWrap(true);

  Image1 = new QLabel(GroupBox1);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setPixmap(QPixmap(QStringLiteral(":/sample-list.png")));
  Image1->setGeometry(160, 97, 220, 100);
  // The label takes the size of its picture here, so only the position given to setGeometry lasts.
  Image1->adjustSize();

  Memo1 = new QPlainTextEdit(GroupBox1);
  Memo1->setGeometry(328, 97, 185, 89);
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->hide();

  Label3 = new QLabel(QStringLiteral("背景图片："), GroupBox1);
  Label3->setGeometry(16, 233, 60, 13);

  RbBackgroundDefault = new QRadioButton(QStringLiteral("默认"), GroupBox1);
  RbBackgroundDefault->setObjectName(QStringLiteral("RbBackgroundDefault"));
  RbBackgroundDefault->setGeometry(32, 257, 57, 17);
  // The two radio buttons exclude each other because they share GroupBox1 as parent. FormCreate
  // and FormClose handle the picture's path but not this choice, so a new window starts on the
  // default picture even when a path is remembered.
  RbBackgroundDefault->setChecked(true);

  RbBackgroundSelect = new QRadioButton(QStringLiteral("自定义"), GroupBox1);
  RbBackgroundSelect->setObjectName(QStringLiteral("RbBackgroundSelect"));
  RbBackgroundSelect->setGeometry(32, 281, 65, 17);

  EdtBackground = new PathEdit(GroupBox1);
  EdtBackground->setObjectName(QStringLiteral("EdtBackground"));
  EdtBackground->setGeometry(96, 281, 337, 21);
  EdtBackground->setReadOnly(true);

  Button2 = new QPushButton(QStringLiteral("选择"), GroupBox1);
  Button2->setObjectName(QStringLiteral("Button2"));
  Button2->setGeometry(434, 278, 59, 25);

  Image2 = new QLabel(GroupBox1);
  Image2->setObjectName(QStringLiteral("Image2"));
  Image2->setPixmap(QPixmap(QStringLiteral(":/lantern.png")));
  Image2->setGeometry(460, 2, 60, 65);
  Image2->setAttribute(Qt::WA_TranslucentBackground);
  Image2->adjustSize();

  // The evening's rounds, in the band between the sample picture and 背景图片.
  Label4 = new QLabel(QStringLiteral("奖项："), GroupBox1);
  Label4->setGeometry(16, 206, 40, 13);

  EdtPrize = new QLineEdit(GroupBox1);
  EdtPrize->setObjectName(QStringLiteral("EdtPrize"));
  EdtPrize->setGeometry(56, 202, 120, 21);
  // The limit also holds for setText, so a longer prize from the settings file is cut to 40
  // characters in FormCreate.
  EdtPrize->setMaxLength(40);
  EdtPrize->setPlaceholderText(QStringLiteral("如：一等奖"));

  CbSkipWinners = new QCheckBox(QStringLiteral("已中奖者不再参与"), GroupBox1);
  CbSkipWinners->setObjectName(QStringLiteral("CbSkipWinners"));
  CbSkipWinners->setGeometry(188, 204, 132, 17);

  BtnRecord = new QPushButton(QStringLiteral("中奖记录"), GroupBox1);
  BtnRecord->setObjectName(QStringLiteral("BtnRecord"));
  BtnRecord->setGeometry(330, 201, 76, 24);

  BtnNewEvent = new QPushButton(QStringLiteral("新的一场"), GroupBox1);
  BtnNewEvent->setObjectName(QStringLiteral("BtnNewEvent"));
  BtnNewEvent->setGeometry(412, 201, 76, 24);
}

void TfrmSetting::SetTabOrder() {
  // The window: 开始抽奖, the frame's controls, 退出; in the frame: the list edit, the two
  // radio buttons, the picture edit, 选择, 导入.
  const QList<QWidget*> order = {BtnStart,
                                 EdtDict,
                                 EdtPrize,
                                 CbSkipWinners,
                                 BtnRecord,
                                 BtnNewEvent,
                                 RbBackgroundDefault,
                                 RbBackgroundSelect,
                                 EdtBackground,
                                 Button2,
                                 BtnImp,
                                 BtnExit};
  // Links each control to the next, so 12 entries make 11 calls. A new control goes into the list
  // where Tab should reach it.
  for (qsizetype i = 0; i + 1 < order.size(); ++i) setTabOrder(order[i], order[i + 1]);
}

// Handlers may throw, as BtnNewEventClick does on a failed rename, and an exception must not
// travel through Qt's event loop. Connect new buttons the same way.
void TfrmSetting::ConnectHandlers() {
  ConnectGuarded(BtnStart, &QPushButton::clicked, this, &TfrmSetting::BtnStartClick);
  ConnectGuarded(BtnExit, &QPushButton::clicked, this, &TfrmSetting::BtnExitClick);
  ConnectGuarded(BtnImp, &QPushButton::clicked, this, &TfrmSetting::BtnImpClick);
  ConnectGuarded(Button2, &QPushButton::clicked, this, &TfrmSetting::Button2Click);
  ConnectGuarded(BtnRecord, &QPushButton::clicked, this, &TfrmSetting::BtnRecordClick);
  ConnectGuarded(BtnNewEvent, &QPushButton::clicked, this, &TfrmSetting::BtnNewEventClick);
}

// settingsFolder_ has to be set before LoadSettings, and WinnersRecord builds on it later. The
// skin store must hold at least one skin, since its first item is taken unchecked.
void TfrmSetting::FormCreate() {
  setWindowTitle(QStringLiteral("  ") + ApplicationTitle() + u' ' + ApplicationShortVersion());
  programFolder_ = tovrani::ProgramFolder();
  settingsFolder_ = tovrani::SettingsFolder();
  const RememberedFiles files =
      LoadSettings(PathFromQString(settingsFolder_), PathFromQString(SampleListFolder()));
  EdtDict->SetPath(files.Dict);
  EdtBackground->SetPath(files.Background);
  EdtPrize->setText(QString::fromStdString(files.Prize));
  CbSkipWinners->setChecked(files.SkipWinners);
  SkinData1.LoadFromStore(SkinStore1.Items.front());
  SkinData1.SetActive(true);
}

void TfrmSetting::BtnImpClick() {
  // One dialog object serves both the list and the picture, so each handler sets its filter before
  // opening it. Cancelling leaves the old path; the chosen file is not read until the draw starts.
  OpenDialog1.Filter = kListFilter;
  if (OpenDialog1.Execute(this)) EdtDict->SetPath(PathFromChosen(OpenDialog1.FileName));
}

void TfrmSetting::Button2Click() {
  OpenDialog1.Filter = kPictureFilter;
  if (OpenDialog1.Execute(this)) EdtBackground->SetPath(PathFromChosen(OpenDialog1.FileName));
}

// Each check that returns early does so before the stage is touched. Notices about unreadable
// lines and duplicates only inform, and the draw goes on after them.
void TfrmSetting::BtnStartClick() {
  if (IsBlankPath(EdtDict->text())) {
    InfoMessage(this, kNoListNotice);
    return;
  }
  // The pool is replaced only once the list has been read; a failure leaves the old one.
  const std::filesystem::path list = EdtDict->Path();
  PoolBuild build = BuildPool(list);
  // From here on the new list is in place, even if one of the checks below ends the start.
  pool_ = std::move(build.Pool);
  // The audience never sees an empty stage: the organiser hears of it here.
  if (pool_.Entries.empty()) {
    InfoMessage(this, EmptyListNotice(DisplayPath(list)));
    return;
  }
  if (!build.UnreadableLines.empty())
    InfoMessage(this, UnreadableLinesNotice(DisplayPath(list), build.UnreadableLines));
  for (const QString& notice : DuplicateNotices(build.Duplicates, pool_.Encoding))
    InfoMessage(this, notice);
  if (CbSkipWinners->isChecked()) {
    // The evening goes on where it stopped, a restart or a crash in between.
    const std::vector<WinnerRow> winners = ReadWinners(WinnersRecord());
    // RecordWinner stores names as ShowText gives them, in UTF-8. The list's raw bytes take the
    // same route here, otherwise a name in another encoding would not match its own row in the
    // record.
    MarkEarlierWinners(pool_, winners, [&](const std::string& bytes) {
      return ShowText(bytes, pool_.Encoding).toStdString();
    });
    // Stops when no false is left: {true, false, true} goes on with one person, {true, true} ends
    // here. The empty pool, which would also find no false, was turned away above.
    if (std::find(pool_.Drawn.begin(), pool_.Drawn.end(), false) == pool_.Drawn.end()) {
      InfoMessage(this, AllWonNotice(DisplayPath(list), DisplayPath(WinnersRecord())));
      return;
    }
  }

  // A chosen picture that no longer exists as a regular file is passed over and does not stop the
  // draw.
  const std::filesystem::path picture = EdtBackground->Path();
  if (RbBackgroundSelect->isChecked() && RegularFileExists(picture))
    // Decoded for the stage's screen in device pixels, so a 200% screen gets a sharp picture.
    Form1->Image1->SetPicture(
        LoadPicture(picture, ScreenSize(this) * devicePixelRatioF()));
  // Remembered for RecordWinner, so a row names the list that was drawn from, whatever EdtDict
  // shows by then.
  drawList_ = list;
  Form1->SetPrize(EdtPrize->text().trimmed());
  // Both callbacks must be in place before ShowStage, or a winner could go unrecorded. Assigning
  // them replaces those of the previous start. They hold this window's pointer, so it must outlive
  // their use by the stage.
  Form1->OnWinner = [this](const Entry& winner) { RecordWinner(winner); };
  Form1->OnClosed = [this] { StageClosed(); };
  Form1->ShowStage(this);
}

std::filesystem::path TfrmSetting::WinnersRecord() const {
  return PathFromQString(settingsFolder_) / kWinnersRecordName;
}

// Queues the winner first, then writes the queue from the oldest on. If A cannot be written it
// stays; when B is drawn the queue is A, B, and both are tried in that order, so the record keeps
// the order of the draw.
void TfrmSetting::RecordWinner(const Entry& winner) {
  unsaved_.push_back(
      {QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString(),
       EdtPrize->text().trimmed().toStdString(),
       ShowText(winner.Name, pool_.Encoding).toStdString(),
       ShowText(winner.Remark, pool_.Encoding).toStdString(),
       DisplayPath(drawList_).toStdString()});
  try {
    while (!unsaved_.empty()) {
      AppendWinner(WinnersRecord(), unsaved_.front());
      // Removed only after its write returned, so a failure keeps this row and all behind it.
      unsaved_.erase(unsaved_.begin());
    }
  } catch (const RecordWriteError& error) {
    // Nothing is shown at this point, while the stage is up; StageClosed reports the rows together
    // with the reason of the latest failure.
    unsavedReason_ = DescribeWriteReason(error.Errno());
  }
}

void TfrmSetting::StageClosed() {
  if (unsaved_.empty()) return;
  // The text is built now from the rows still waiting. They stay queued, so the next winner's
  // RecordWinner tries them again.
  ReportErrorLater(UnsavedWinnersNotice(DisplayPath(WinnersRecord()), unsavedReason_, unsaved_));
}

void TfrmSetting::BtnRecordClick() {
  const std::filesystem::path record = WinnersRecord();
  if (!RegularFileExists(record)) {
    InfoMessage(this, QStringLiteral("还没有中奖记录：抽出第一位中奖者后，记录会保存在“%1”。")
                          .arg(DisplayPath(record)));
    return;
  }
  if (!Dialogs().OpenWithSystem(DisplayPath(record)))
    InfoMessage(this, QStringLiteral("无法打开中奖记录“%1”：这台电脑上没有能打开 CSV 文件的程序。")
                          .arg(DisplayPath(record)));
}

// Starts a new event by renaming the record. BtnStartClick looks for earlier winners under the
// fixed name only, so those in the archive take part again.
void TfrmSetting::BtnNewEventClick() {
  const std::filesystem::path record = WinnersRecord();
  if (!RegularFileExists(record)) {
    InfoMessage(this, QStringLiteral("还没有中奖记录，新的一场可以直接开始。"));
    return;
  }
  // Fixed before the question is asked, so the file gets the very name the organiser agreed to,
  // however long the box stays open.
  const std::string archive = ArchiveName(QDateTime::currentDateTime());
  if (!Confirm(this, QStringLiteral("开始新的一场吗？\r\n现在的中奖记录会改名为“%1”保存在原处，"
                                    "之前的中奖者将重新参与抽奖。")
                         .arg(QString::fromStdString(archive))))
    return;
  try {
    ArchiveRecord(record, archive);
  } catch (const RecordWriteError& error) {
    // Rethrown with the path and a readable reason, because the original error is used here only
    // for its error number.
    throw std::runtime_error(QStringLiteral("无法把中奖记录“%1”改名：%2")
                                 .arg(DisplayPath(record), DescribeWriteReason(error.Errno()))
                                 .toStdString());
  }
}

void TfrmSetting::BtnExitClick() { close(); }

void TfrmSetting::FormClose() {
  // Path() is saved rather than the shown text, so a path that does not survive being displayed is
  // still passed on exactly.
  const std::vector<std::filesystem::path> notRemembered =
      SaveSettings(PathFromQString(settingsFolder_),
                   {EdtDict->Path(), EdtBackground->Path(),
                    EdtPrize->text().trimmed().toStdString(), CbSkipWinners->isChecked()});
  // Thrown only after SaveSettings has returned, so it reports the paths that were left out and
  // undoes nothing.
  if (!notRemembered.empty()) throw std::runtime_error(NotRememberedNotice(notRemembered));
}

void TfrmSetting::keyPressEvent(QKeyEvent* event) {
  Guarded([&] {
    // Esc does not close the settings window; Enter goes to the focused or default button.
    if (event->key() == Qt::Key_Escape) {
      // Handled here because QDialog's own key handler answers Esc by rejecting the dialog, which
      // hides it.
      event->accept();
      return;
    }
    QDialog::keyPressEvent(event);
  });
}

void TfrmSetting::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Centres on the first show only; later shows leave the window where the user moved it.
  if (centred_) return;
  centred_ = true;
  GuardedLater([&] {
    if (const QScreen* screen = this->screen()) {
      // The frame with its title bar is centred, in the area free of the taskbar. In an area of
      // 1920 by 1040 at the origin, a frame of 528 by 400 gets its top left at 696, 320.
      QRect frame = frameGeometry();
      frame.moveCenter(screen->availableGeometry().center());
      move(frame.topLeft());
    }
  });
}

void TfrmSetting::closeEvent(QCloseEvent* event) {
  // A settings file that cannot be written is reported, and the program still ends: only
  // the remembered paths are lost.
  Guarded([&] { FormClose(); });
  event->accept();
  // Ends the program with this window, without relying on Qt's rule that closing the last window
  // does so.
  QCoreApplication::quit();
}

}  // namespace tovrani
