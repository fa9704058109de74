#include "ui/settings/SettingsWindow.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaObject>
#include <QPixmap>
#include <QScreen>
#include <QSignalBlocker>
#include <QStringList>
#include <algorithm>
#include <stdexcept>
#include <utility>

#include "core/FileReader.h"
#include "core/PrizeRun.h"
#include "core/Settings.h"
#include "platform/Application.h"
#include "platform/FileMessages.h"
#include "platform/Fonts.h"
#include "platform/PictureLoader.h"
#include "platform/SystemInfo.h"
#include "platform/TextCodec.h"
#include "ui/settings/PrizePlanDialog.h"
#include "ui/settings/PrizePlanTexts.h"

namespace tovrani {

namespace {

const QString kListFilter = QStringLiteral("名单文件|*.txt;*.csv;*.xlsx|所有文件|*");
const QString kPictureFilter = QStringLiteral("*.bmp;*.jpg|*.bmp;*.jpg");
const QString kMusicFilter = QStringLiteral("音乐文件|*.mp3;*.wav;*.ogg");
const QString kNoListNotice = QStringLiteral("请先导入抽奖名单文件！");

}  // namespace

SettingsWindow::SettingsWindow(EntryPool& pool, Evening& evening, StageWindow& stage)
    : pool_(pool), evening_(evening), stage_(stage) {
  CreateControls();
  SetTabOrder();
  ConnectHandlers();
  summaryReader_.setMaxThreadCount(1);
  Guarded([&] { LoadRemembered(); });
}

SettingsWindow::~SettingsWindow() {
  // A reading still under way finishes before the window goes; its answer is dropped.
  summaryReader_.waitForDone();
}

void SettingsWindow::CreateControls() {
  setObjectName(QStringLiteral("SettingsWindow"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(522, 434);
  setFont(FontOf(QStringLiteral("MS Sans Serif"), 12));
  setSizeGripEnabled(false);
  setAutoFillBackground(true);
  QPalette menu = palette();
  menu.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));  // the system's menu colour
  setPalette(menu);

  StartButton = new QPushButton(QStringLiteral("开始抽奖"), this);
  StartButton->setObjectName(QStringLiteral("StartButton"));
  StartButton->setGeometry(211, 395, 98, 32);
  StartButton->setFont(FontOf(QStringLiteral("MS Sans Serif"), 12));
  StartButton->setDefault(true);

  Frame = new QGroupBox(this);
  Frame->setObjectName(QStringLiteral("Frame"));
  Frame->setGeometry(0, 0, 522, 393);

  ExitButton = new QPushButton(QStringLiteral("退出"), this);
  ExitButton->setObjectName(QStringLiteral("ExitButton"));
  ExitButton->setGeometry(440, 400, 75, 25);

  ListLabel = new QLabel(QStringLiteral("抽奖名单："), Frame);
  ListLabel->setGeometry(13, 25, 73, 13);

  ListPath = new PathEdit(Frame);
  ListPath->setObjectName(QStringLiteral("ListPath"));
  ListPath->setGeometry(24, 43, 383, 21);
  ListPath->setReadOnly(true);

  ChooseListButton = new QPushButton(QStringLiteral("导入"), Frame);
  ChooseListButton->setObjectName(QStringLiteral("ChooseListButton"));
  ChooseListButton->setGeometry(408, 43, 53, 22);

  ListSummaryLine = new QLabel(Frame);
  ListSummaryLine->setObjectName(QStringLiteral("ListSummaryLine"));
  ListSummaryLine->setGeometry(24, 65, 437, 14);
  ListSummaryLine->setTextFormat(Qt::PlainText);

  ListHelp = new QLabel(
      QStringLiteral(
          "说明：每行一人，名字 + 空格 + 备注；Excel 表格（.xlsx、.csv）可直接导入。如："),
      Frame);
  ListHelp->setGeometry(24, 80, 465, 14);

  SampleList = new QLabel(Frame);
  SampleList->setObjectName(QStringLiteral("SampleList"));
  SampleList->setPixmap(QPixmap(QStringLiteral(":/sample-list.png")));
  SampleList->setGeometry(160, 97, 220, 100);
  SampleList->adjustSize();

  PictureLabel = new QLabel(QStringLiteral("背景图片："), Frame);
  PictureLabel->setGeometry(16, 233, 60, 13);

  BuiltInPicture = new QRadioButton(QStringLiteral("默认"), Frame);
  BuiltInPicture->setObjectName(QStringLiteral("BuiltInPicture"));
  BuiltInPicture->setGeometry(32, 257, 57, 17);
  BuiltInPicture->setChecked(true);

  OwnPicture = new QRadioButton(QStringLiteral("自定义"), Frame);
  OwnPicture->setObjectName(QStringLiteral("OwnPicture"));
  OwnPicture->setGeometry(32, 281, 65, 17);

  PicturePath = new PathEdit(Frame);
  PicturePath->setObjectName(QStringLiteral("PicturePath"));
  PicturePath->setGeometry(96, 281, 337, 21);
  PicturePath->setReadOnly(true);

  ChoosePictureButton = new QPushButton(QStringLiteral("选择"), Frame);
  ChoosePictureButton->setObjectName(QStringLiteral("ChoosePictureButton"));
  ChoosePictureButton->setGeometry(434, 278, 59, 25);

  Lantern = new QLabel(Frame);
  Lantern->setObjectName(QStringLiteral("Lantern"));
  Lantern->setPixmap(QPixmap(QStringLiteral(":/lantern.png")));
  Lantern->setGeometry(460, 2, 60, 65);
  Lantern->setAttribute(Qt::WA_TranslucentBackground);
  Lantern->adjustSize();

  // The evening's rounds, in the band between the sample picture and 背景图片.
  PrizeLabel = new QLabel(QStringLiteral("奖项："), Frame);
  PrizeLabel->setGeometry(16, 206, 40, 13);

  PrizeChoice = new QComboBox(Frame);
  PrizeChoice->setObjectName(QStringLiteral("PrizeChoice"));
  PrizeChoice->setGeometry(56, 202, 150, 22);
  PrizeChoice->setInsertPolicy(QComboBox::NoInsert);

  PlanButton = new QPushButton(QStringLiteral("奖项设置…"), Frame);
  PlanButton->setObjectName(QStringLiteral("PlanButton"));
  PlanButton->setGeometry(212, 201, 84, 24);

  SkipWinners = new QCheckBox(QStringLiteral("已中奖者不再参与"), Frame);
  SkipWinners->setObjectName(QStringLiteral("SkipWinners"));
  SkipWinners->setGeometry(340, 231, 140, 17);

  RecordButton = new QPushButton(QStringLiteral("中奖记录"), Frame);
  RecordButton->setObjectName(QStringLiteral("RecordButton"));
  RecordButton->setGeometry(330, 201, 76, 24);

  NewEventButton = new QPushButton(QStringLiteral("新的一场"), Frame);
  NewEventButton->setObjectName(QStringLiteral("NewEventButton"));
  NewEventButton->setGeometry(412, 201, 76, 24);

  CreateSoundControls();
}

void SettingsWindow::CreateSoundControls() {
  SoundLabel = new QLabel(QStringLiteral("声音："), Frame);
  SoundLabel->setGeometry(16, 313, 60, 13);

  SoundEffects = new QCheckBox(QStringLiteral("音效"), Frame);
  SoundEffects->setObjectName(QStringLiteral("SoundEffects"));
  SoundEffects->setGeometry(32, 334, 57, 17);
  SoundEffects->setChecked(true);
  SoundEffects->setToolTip(QStringLiteral("滚动时的鼓声和停下时的音效；抽奖现场按 M 键可随时静音"));

  auto* volumeLabel = new QLabel(QStringLiteral("音量："), Frame);
  volumeLabel->setGeometry(100, 336, 40, 13);

  VolumeSlider = new QSlider(Qt::Horizontal, Frame);
  VolumeSlider->setObjectName(QStringLiteral("VolumeSlider"));
  VolumeSlider->setGeometry(140, 333, 180, 20);
  VolumeSlider->setRange(0, 100);
  VolumeSlider->setSingleStep(5);
  VolumeSlider->setPageStep(10);
  VolumeSlider->setValue(kDefaultVolume);

  VolumeValue = new QLabel(Frame);
  VolumeValue->setObjectName(QStringLiteral("VolumeValue"));
  VolumeValue->setGeometry(326, 336, 40, 13);
  ShowVolume();

  auto* musicLabel = new QLabel(QStringLiteral("背景音乐："), Frame);
  musicLabel->setGeometry(32, 364, 64, 13);

  MusicPath = new PathEdit(Frame);
  MusicPath->setObjectName(QStringLiteral("MusicPath"));
  MusicPath->setGeometry(96, 360, 280, 21);
  MusicPath->setReadOnly(true);
  MusicPath->setPlaceholderText(QStringLiteral("不播放（可选 MP3、WAV、OGG）"));

  ChooseMusicButton = new QPushButton(QStringLiteral("选择"), Frame);
  ChooseMusicButton->setObjectName(QStringLiteral("ChooseMusicButton"));
  ChooseMusicButton->setGeometry(377, 358, 56, 25);

  ClearMusicButton = new QPushButton(QStringLiteral("清除"), Frame);
  ClearMusicButton->setObjectName(QStringLiteral("ClearMusicButton"));
  ClearMusicButton->setGeometry(434, 358, 59, 25);
}

void SettingsWindow::SetTabOrder() {
  // The window: 开始抽奖, the frame's controls, 退出; in the frame: the list edit, the two
  // radio buttons, the picture edit, 选择, 导入.
  const QList<QWidget*> order = {
      StartButton,         ListPath,         PrizeChoice,    PlanButton, RecordButton,
      NewEventButton,      SkipWinners,      BuiltInPicture, OwnPicture, PicturePath,
      ChoosePictureButton, ChooseListButton, ExitButton};
  for (qsizetype i = 0; i + 1 < order.size(); ++i) setTabOrder(order[i], order[i + 1]);
  // The sound's controls, the last in the frame, come after 导入 and before 退出.
  const QList<QWidget*> sound = {ChooseListButton,  SoundEffects,     VolumeSlider, MusicPath,
                                 ChooseMusicButton, ClearMusicButton, ExitButton};
  for (qsizetype i = 0; i + 1 < sound.size(); ++i) setTabOrder(sound[i], sound[i + 1]);
}

void SettingsWindow::ConnectHandlers() {
  ConnectGuarded(StartButton, &QPushButton::clicked, this, &SettingsWindow::StartDraw);
  ConnectGuarded(ExitButton, &QPushButton::clicked, this, &SettingsWindow::Quit);
  ConnectGuarded(ChooseListButton, &QPushButton::clicked, this, &SettingsWindow::ChooseList);
  ConnectGuarded(ChoosePictureButton, &QPushButton::clicked, this, &SettingsWindow::ChoosePicture);
  ConnectGuarded(RecordButton, &QPushButton::clicked, this, &SettingsWindow::OpenRecord);
  ConnectGuarded(NewEventButton, &QPushButton::clicked, this, &SettingsWindow::StartNewEvent);
  ConnectGuarded(PlanButton, &QPushButton::clicked, this, &SettingsWindow::EditPlan);
  ConnectGuarded(ListPath, &QLineEdit::textChanged, this, &SettingsWindow::RefreshListSummary);
  ConnectGuarded(SkipWinners, &QCheckBox::toggled, this, &SettingsWindow::RefreshListSummary);
  ConnectGuarded(ChooseMusicButton, &QPushButton::clicked, this, &SettingsWindow::ChooseMusic);
  ConnectGuarded(ClearMusicButton, &QPushButton::clicked, this, &SettingsWindow::ClearMusic);
  ConnectGuarded(VolumeSlider, &QSlider::valueChanged, this, &SettingsWindow::ShowVolume);
}

void SettingsWindow::LoadRemembered() {
  setWindowTitle(QStringLiteral("  ") + ApplicationTitle() + u' ' + ApplicationShortVersion());
  programFolder_ = tovrani::ProgramFolder();
  settingsFolder_ = tovrani::SettingsFolder();
  evening_.SetRecord(PathFromQString(settingsFolder_) / kWinnersRecordName);
  const RememberedFiles files =
      LoadSettings(PathFromQString(settingsFolder_), PathFromQString(SampleListFolder()));
  {
    // The line under the list's path is worked out once, for all the remembered values.
    const QSignalBlocker listBlocker(ListPath), skipBlocker(SkipWinners);
    ListPath->SetPath(files.Dict);
    SkipWinners->setChecked(files.SkipWinners);
  }
  RefreshListSummary();
  PicturePath->SetPath(files.Background);
  LoadedPrizePlan loaded = LoadPrizePlan(PathFromQString(settingsFolder_));
  plan_ = std::move(loaded.Plan);
  RefreshPrizeChoice(QString::fromStdString(files.Prize));
  SoundEffects->setChecked(files.Sound);
  VolumeSlider->setValue(files.Volume);
  MusicPath->SetPath(files.Music);
  CheckMusic();
  // Lines of the plan that a hand edit spoilt are left out, and the organiser hears which.
  if (!loaded.Skipped.empty())
    InfoMessage(this, SkippedPrizeLinesNotice(
                          DisplayPath(PathFromQString(settingsFolder_) / kSettingsFileName),
                          loaded.Skipped));
  Skin.LoadFromStore(Skins.Items.front());
  Skin.SetActive(true);
}

void SettingsWindow::ChooseList() {
  FileChooser.Filter = kListFilter;
  if (FileChooser.Execute(this)) ListPath->SetPath(PathFromChosen(FileChooser.FileName));
}

void SettingsWindow::ChoosePicture() {
  FileChooser.Filter = kPictureFilter;
  if (FileChooser.Execute(this)) PicturePath->SetPath(PathFromChosen(FileChooser.FileName));
}

void SettingsWindow::ChooseMusic() {
  FileChooser.Filter = kMusicFilter;
  if (!FileChooser.Execute(this)) return;
  MusicPath->SetPath(PathFromChosen(FileChooser.FileName));
  CheckMusic();
}

void SettingsWindow::CheckMusic() {
  StageSound& sound = stage_.Sound();
  // Said here, in the settings window; never in a box over the stage, before the audience.
  sound.OnProblem = [this](const QString& text) {
    if (!stage_.isVisible()) InfoMessage(this, text);
  };
  if (!IsBlankPath(MusicPath->text())) sound.CheckMusic(MusicPath->Path());
}

void SettingsWindow::ClearMusic() { MusicPath->SetPath({}); }

void SettingsWindow::ShowVolume() {
  VolumeValue->setText(QStringLiteral("%1%").arg(VolumeSlider->value()));
}

void SettingsWindow::StartStageSound() {
  StageSound& sound = stage_.Sound();
  sound.SetEffectsOn(SoundEffects->isChecked());
  sound.SetVolume(VolumeSlider->value());
  if (IsBlankPath(MusicPath->text())) return;
  // Music found not to play is said once more among the notices before the stage, and the
  // draw goes on without it.
  const QString problem = sound.KnownMusicProblem(MusicPath->Path());
  if (!problem.isEmpty()) InfoMessage(this, problem);
  sound.StartMusic(MusicPath->Path());
}

void SettingsWindow::StartDraw() {
  if (IsBlankPath(ListPath->text())) {
    InfoMessage(this, kNoListNotice);
    return;
  }
  // The pool is replaced only once the list has been read; a failure leaves the old one.
  const std::filesystem::path list = ListPath->Path();
  PoolBuild build = BuildPool(list);
  pool_ = std::move(build.Pool);
  // The audience never sees an empty stage: the organiser hears of it here.
  if (pool_.Entries.empty()) {
    InfoMessage(this, EmptyListNotice(DisplayPath(list)));
    return;
  }
  if (!build.UnreadableLines.empty())
    InfoMessage(this, UnreadableLinesNotice(DisplayPath(list), build.UnreadableLines));
  if (!build.NamelessRows.empty())
    InfoMessage(this, NamelessRowsNotice(DisplayPath(list), build.NamelessRows));
  for (const QString& notice : DuplicateNotices(build.Duplicates, pool_.Encoding))
    InfoMessage(this, notice);
  if (SkipWinners->isChecked()) {
    // The evening goes on where it stopped, a restart or a crash in between; winners still
    // waiting to be written are out as well.
    evening_.MarkWinners(pool_, [&](const std::string& bytes) {
      return DecodeText(bytes, pool_.Encoding).toStdString();
    });
    if (std::find(pool_.Drawn.begin(), pool_.Drawn.end(), false) == pool_.Drawn.end()) {
      InfoMessage(this, AllWonNotice(DisplayPath(list), DisplayPath(WinnersRecord())));
      return;
    }
  }

  const std::filesystem::path picture = PicturePath->Path();
  if (OwnPicture->isChecked() && RegularFileExists(picture))
    // Decoded for the stage's screen in device pixels, so a 200% screen gets a sharp picture.
    stage_.Picture->SetPicture(LoadPicture(picture, ScreenSize(this) * devicePixelRatioF()));
  drawList_ = list;
  if (plan_.empty()) {
    stage_.SetRun(PrizeRun(), ChosenPrize());
  } else {
    // Each prize goes on from its winners in the record, a restart in between or not.
    stage_.SetRun(PrizeRun(plan_, PrizeCounts(true),
                           static_cast<std::size_t>(std::max(0, PrizeChoice->currentIndex()))));
  }
  stage_.OnWinners = [this](const std::vector<const Entry*>& winners) { RecordWinners(winners); };
  stage_.OnVoid = [this](const Entry& voided) { RecordVoid(voided); };
  stage_.OnClosed = [this] { StageClosed(); };
  stage_.ShowWaitingWinners(evening_.Waiting().size());
  StartStageSound();
  stage_.ShowStage(this);
}

WinnerRow SettingsWindow::RowOf(const Entry& winner, const std::string& note) const {
  return {
      QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString(),
      stage_.PrizeName().toStdString(),
      DecodeText(winner.Name, pool_.Encoding).toStdString(),
      DecodeText(winner.Remark, pool_.Encoding).toStdString(),
      DisplayPath(drawList_).toStdString(),
      note};
}

std::map<std::string, std::size_t> SettingsWindow::PrizeCounts(bool report) {
  try {
    prizeCounts_ = evening_.WinnersByPrize();
  } catch (const FileError& error) {
    // A record that cannot be read (a folder in its place, a file another program holds)
    // must not keep the evening from going on: the counts this run has seen stand in.
    if (report)
      InfoMessage(this, DescribeFileError(error) +
                            QStringLiteral("\n各奖项已抽出的人数按本次运行中记下的继续。"));
  }
  return prizeCounts_;
}

void SettingsWindow::RecordWinners(const std::vector<const Entry*>& winners) {
  std::vector<WinnerRow> rows;
  for (const Entry* winner : winners) rows.push_back(RowOf(*winner));
  for (const WinnerRow& row : rows) ++prizeCounts_[row.Prize];
  evening_.AddWinners(std::move(rows));
  stage_.ShowWaitingWinners(evening_.Waiting().size());
}

void SettingsWindow::RecordVoid(const Entry& voided) {
  // A row of its own, so the record shows who was drawn and why they did not win; it keeps
  // the entrant out of later draws as a winner's row does.
  const WinnerRow row = RowOf(voided, kAbsentNote);
  if (prizeCounts_[row.Prize] > 0) --prizeCounts_[row.Prize];
  evening_.AddWinner(row);
  stage_.ShowWaitingWinners(evening_.Waiting().size());
}

QString SettingsWindow::ChosenPrize() const {
  if (plan_.empty()) return PrizeChoice->currentText().trimmed();
  const int index = PrizeChoice->currentIndex();
  if (index < 0 || static_cast<std::size_t>(index) >= plan_.size()) return {};
  return QString::fromStdString(plan_[static_cast<std::size_t>(index)].Name);
}

void SettingsWindow::RefreshPrizeChoice(const QString& current) {
  const QSignalBlocker blocker(PrizeChoice);
  PrizeChoice->clear();
  if (plan_.empty()) {
    // No plan: the prize is typed, as a free line.
    PrizeChoice->setEditable(true);
    PrizeChoice->lineEdit()->setMaxLength(40);
    PrizeChoice->lineEdit()->setPlaceholderText(QStringLiteral("如：一等奖"));
    PrizeChoice->setEditText(current);
    return;
  }
  PrizeChoice->setEditable(false);
  const std::map<std::string, std::size_t> won = PrizeCounts(false);
  const PrizeRun run(plan_, won, 0);
  int selected = -1;
  for (std::size_t i = 0; i < plan_.size(); ++i) {
    const QString name = QString::fromStdString(plan_[i].Name);
    PrizeChoice->addItem(
        QStringLiteral("%1（%2/%3）").arg(name).arg(run.Drawn(i)).arg(plan_[i].Total), name);
    if (selected < 0 && name == current) selected = static_cast<int>(i);
  }
  // A prize that is all drawn (the stage was left on it, or the program ended before it
  // could remember the next) gives way to the next with some left; a prize no longer in
  // the plan to the first with some left.
  if (selected < 0) {
    selected = 0;
    if (run.Left(0) == 0) selected = static_cast<int>(run.NextUndone().value_or(0));
  } else if (run.Left(static_cast<std::size_t>(selected)) == 0) {
    PrizeRun from(plan_, won, static_cast<std::size_t>(selected));
    selected = static_cast<int>(from.NextUndone().value_or(static_cast<std::size_t>(selected)));
  }
  PrizeChoice->setCurrentIndex(selected);
}

void SettingsWindow::EditPlan() {
  PrizePlan plan = plan_;
  const bool changed = PlanEditor ? PlanEditor(plan) : [&] {
    PrizePlanDialog dialog(plan, this);
    if (dialog.exec() != QDialog::Accepted) return false;
    plan = dialog.Plan();
    return true;
  }();
  if (!changed) return;
  const QString current = ChosenPrize();
  plan_ = std::move(plan);
  RefreshPrizeChoice(current);
  // Remembered at once, so a crash later in the evening keeps the plan. The dialog
  // refuses a plan the file could not hold, so a refusal here would be ours.
  if (const std::optional<PlanProblem> problem =
          SavePrizePlan(PathFromQString(settingsFolder_), plan_))
    throw std::logic_error(PlanProblemText(plan_, *problem).toStdString());
}

void SettingsWindow::RefreshListSummary() {
  const unsigned generation = ++summaryGeneration_;
  const std::filesystem::path list = ListPath->Path();
  if (IsBlankPath(ListPath->text())) {
    ShowListSummary(generation, QString(), false);
    return;
  }
  const bool countWon = SkipWinners->isChecked();
  const std::filesystem::path record = evening_.Record();
  std::vector<WinnerRow> waiting = evening_.Waiting();
  summaryReader_.start([this, generation, list, countWon, record, waiting = std::move(waiting)] {
    QString text;
    bool problem = false;
    try {
      PoolBuild build = BuildPool(list);
      ListSummary summary;
      summary.Entrants = build.Pool.Entries.size();
      summary.Duplicates = build.Duplicates.size();
      summary.Nameless = build.NamelessRows.size();
      summary.NameColumn = DecodeText(build.NameColumn, build.Pool.Encoding);
      for (const std::string& column : build.RemarkColumns)
        summary.RemarkColumns << DecodeText(column, build.Pool.Encoding);
      if (countWon) {
        std::vector<WinnerRow> winners = ReadWinners(record);
        winners.insert(winners.end(), waiting.begin(), waiting.end());
        summary.Won = MarkEarlierWinners(build.Pool, winners, [&](const std::string& bytes) {
          return DecodeText(bytes, build.Pool.Encoding).toStdString();
        });
      }
      text = ListSummaryText(summary);
    } catch (const FileError& error) {
      problem = true;
      text = error.Problem() == FileProblem::kMissing ? QStringLiteral("文件不存在")
                                                      : DescribeFileError(error);
    } catch (const std::exception& error) {
      problem = true;
      text = ErrorText(error);
    }
    QMetaObject::invokeMethod(
        this, [this, generation, text, problem] { ShowListSummary(generation, text, problem); },
        Qt::QueuedConnection);
  });
}

void SettingsWindow::ShowListSummary(unsigned generation, const QString& text, bool problem) {
  if (generation != summaryGeneration_) return;  // an answer about an earlier path
  summaryShown_ = generation;
  ListSummaryLine->setToolTip(text);
  ListSummaryLine->setText(
      ListSummaryLine->fontMetrics().elidedText(text, Qt::ElideRight, ListSummaryLine->width()));
  ListSummaryLine->setStyleSheet(problem ? QStringLiteral("color: #C01010;") : QString());
}

void SettingsWindow::StageClosed() {
  RefreshListSummary();  // who has won now
  // The prize where the stage left off, with the progress the record now has.
  if (!plan_.empty()) RefreshPrizeChoice(stage_.PrizeName());
  if (evening_.Waiting().empty()) return;
  ReportErrorLater(UnsavedWinnersNotice(DisplayPath(WinnersRecord()),
                                        DescribeWriteReason(evening_.WaitReason()),
                                        evening_.Waiting()));
}

void SettingsWindow::OpenRecord() {
  const std::filesystem::path record = WinnersRecord();
  if (!RegularFileExists(record)) {
    InfoMessage(this, QStringLiteral("还没有中奖记录：抽出第一位中奖者后，记录会保存在“%1”。")
                          .arg(DisplayPath(record)));
    return;
  }
  // A copy is opened, never the record itself: Excel locks a CSV it has open, and every
  // winner after that could not be written. The system gets the copy's real path.
  const QString copy =
      QDir(QDir::tempPath()).filePath(ViewingCopyName(QDateTime::currentDateTime()));
  std::error_code error;
  std::filesystem::copy_file(record, PathFromQString(copy),
                             std::filesystem::copy_options::overwrite_existing, error);
  if (error) {
    InfoMessage(this, QStringLiteral("无法打开中奖记录“%1”：复制一份到“%2”供查看时失败。")
                          .arg(DisplayPath(record), QDir::toNativeSeparators(copy)));
    return;
  }
  if (!Dialogs().OpenWithSystem(copy))
    InfoMessage(this, QStringLiteral("无法打开中奖记录“%1”：这台电脑上没有能打开 CSV 文件的程序。")
                          .arg(DisplayPath(record)));
}

void SettingsWindow::StartNewEvent() {
  const std::filesystem::path record = WinnersRecord();
  if (!RegularFileExists(record)) {
    InfoMessage(this, QStringLiteral("还没有中奖记录，新的一场可以直接开始。"));
    return;
  }
  const std::string archive = ArchiveName(QDateTime::currentDateTime());
  if (!Confirm(this, QStringLiteral("开始新的一场吗？\r\n现在的中奖记录会改名为“%1”保存在原处，"
                                    "之前的中奖者将重新参与抽奖。")
                         .arg(QString::fromStdString(archive))))
    return;
  // A failure is reported in the words of platform/FileMessages, with the file and the reason.
  ArchiveRecord(record, archive);
  RefreshListSummary();               // everyone is in again
  RefreshPrizeChoice(ChosenPrize());  // every prize starts again at zero
}

void SettingsWindow::Quit() { close(); }

void SettingsWindow::SaveRemembered() {
  RememberedFiles files{ListPath->Path(), PicturePath->Path(), ChosenPrize().toStdString(),
                        SkipWinners->isChecked()};
  RememberSound(files);
  const std::vector<std::filesystem::path> notRemembered =
      SaveSettings(PathFromQString(settingsFolder_), files);
  if (!notRemembered.empty()) throw std::runtime_error(NotRememberedNotice(notRemembered));
}

void SettingsWindow::RememberSound(RememberedFiles& files) const {
  files.Sound = SoundEffects->isChecked();
  files.Volume = VolumeSlider->value();
  files.Music = MusicPath->Path();
}

void SettingsWindow::keyPressEvent(QKeyEvent* event) {
  Guarded([&] {
    // Esc does not close the settings window; Enter goes to the focused or default button.
    if (event->key() == Qt::Key_Escape) {
      event->accept();
      return;
    }
    QDialog::keyPressEvent(event);
  });
}

void SettingsWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (centred_) return;
  centred_ = true;
  GuardedLater([&] {
    if (const QScreen* screen = this->screen()) {
      QRect frame = frameGeometry();
      frame.moveCenter(screen->availableGeometry().center());
      move(frame.topLeft());
    }
  });
}

void SettingsWindow::closeEvent(QCloseEvent* event) {
  // A settings file that cannot be written is reported, and the program still ends: only
  // the remembered paths are lost.
  Guarded([&] { SaveRemembered(); });
  event->accept();
  QCoreApplication::quit();
}

}  // namespace tovrani
