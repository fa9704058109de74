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
#include "platform/Dialogs.h"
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
// A chosen picture is decoded this small to see that it is one: a JPEG at an eighth of its
// size, which takes a moment even for a phone's photo.
constexpr QSize kPictureCheckSize(320, 240);
const QString kPictureFilter = QStringLiteral("*.bmp;*.jpg;*.jpeg;*.png|*.bmp;*.jpg;*.jpeg;*.png");
const QString kMusicFilter = QStringLiteral("音乐文件|*.mp3;*.wav;*.ogg");
const QString kNoListNotice = QStringLiteral("请先导入抽奖名单文件！");

}  // namespace

SettingsWindow::SettingsWindow(EntryPool& pool, Evening& evening, StageWindow& stage)
    : pool_(pool), evening_(evening), stage_(stage) {
  CreateControls();
  CreateKeysTip();
  SetTabOrder();
  ConnectHandlers();
  summaryReader_.setMaxThreadCount(1);
  Guarded([&] { LoadRemembered(); });
  stageAlive_ = &stage_;
  stage_.SetCheckIn(CheckIns);
  stage_.OnOpenCheckIn = [self = QPointer<SettingsWindow>(this)] {
    return self ? self->OpenCheckInForStage() : QString();
  };
}

void SettingsWindow::CreateKeysTip() {
  // A first evening with a plan has Tab and Delete to find; the card on the stage lists them.
  KeysTip = new QLabel(QStringLiteral("舞台上按 F1\n查看全部按键"), this);
  KeysTip->setObjectName(QStringLiteral("KeysTip"));
  KeysTip->setGeometry(314, 395, 120, 32);
  // Cream on the window's dark red foot, where it stands.
  KeysTip->setStyleSheet(QStringLiteral("color: #FFF1C8;"));
  KeysTip->hide();
}

SettingsWindow::~SettingsWindow() {
  // A reading still under way finishes before the window goes; its answer is dropped.
  summaryReader_.waitForDone();
  // Check-in closes with this window: the stage lets its screen of it go. (The evening's
  // question of who is present finds nobody then.)
  if (stageAlive_) {
    stage_.SetCheckIn(nullptr);
    stage_.OnOpenCheckIn = nullptr;
  }
}

void SettingsWindow::ConnectHandlers() {
  ConnectGuarded(StartButton, &QPushButton::clicked, this, &SettingsWindow::StartDraw);
  ConnectGuarded(ExitButton, &QPushButton::clicked, this, &SettingsWindow::Quit);
  ConnectGuarded(ChooseListButton, &QPushButton::clicked, this, &SettingsWindow::ChooseList);
  ConnectGuarded(ChoosePictureButton, &QPushButton::clicked, this, &SettingsWindow::ChoosePicture);
  ConnectGuarded(RecordButton, &QPushButton::clicked, this, &SettingsWindow::OpenRecord);
  QObject::connect(NewEventButton, &QPushButton::clicked, this,
                   [this] { Guarded([&] { StartNewEvent(false); }); });
  ConnectGuarded(PlanButton, &QPushButton::clicked, this, &SettingsWindow::EditPlan);
  ConnectGuarded(ExportResultsButton, &QPushButton::clicked, this, &SettingsWindow::ExportResults);
  ConnectGuarded(SignOffButton, &QPushButton::clicked, this, &SettingsWindow::SaveSignOffSheet);
  ConnectGuarded(CheckButton, &QPushButton::clicked, this, &SettingsWindow::ShowPreShowCheck);
  ConnectGuarded(SealButton, &QPushButton::clicked, this, &SettingsWindow::ShowSeal);
  ConnectGuarded(CheckInButton, &QPushButton::clicked, this, &SettingsWindow::ShowCheckIn);
  ConnectGuarded(ListPath, &QLineEdit::textChanged, this, &SettingsWindow::RefreshListSummary);
  ConnectGuarded(SkipWinners, &QCheckBox::toggled, this, &SettingsWindow::RefreshListSummary);
  ConnectGuarded(ChooseMusicButton, &QPushButton::clicked, this, &SettingsWindow::ChooseMusic);
  ConnectGuarded(ClearMusicButton, &QPushButton::clicked, this, &SettingsWindow::ClearMusic);
  ConnectGuarded(VolumeSlider, &QSlider::valueChanged, this, &SettingsWindow::ShowVolume);
}

void SettingsWindow::LoadRemembered() {
  setWindowTitle(QStringLiteral("  ") + ApplicationCaption() + u' ' + ApplicationShortVersion());
  programFolder_ = tovrani::ProgramFolder();
  settingsFolder_ = tovrani::SettingsFolder();
  evening_.SetRecord(PathFromQString(settingsFolder_) / kWinnersRecordName);
  FinishNewEvent();
  const RememberedFiles files =
      LoadSettings(PathFromQString(settingsFolder_), PathFromQString(SampleListFolder()));
  {
    // The line under the list's path is worked out once, for all the remembered values.
    const QSignalBlocker listBlocker(ListPath), skipBlocker(SkipWinners);
    ListPath->SetPath(files.Dict);
    SkipWinners->setChecked(files.SkipWinners);
  }
  Verifiable->setChecked(files.Verifiable);
  ReadSeal();
  RefreshListSummary();
  PicturePath->SetPath(files.Background);
  // The organiser's own picture comes back chosen, as it was left.
  (files.UseBackground ? OwnPicture : BuiltInPicture)->setChecked(true);
  HidePlaque->setChecked(files.PlaqueHidden);
  LoadedPrizePlan loaded = LoadPrizePlan(PathFromQString(settingsFolder_));
  plan_ = std::move(loaded.Plan);
  RefreshPrizeChoice(QString::fromStdString(files.Prize));
  SoundEffects->setChecked(files.Sound);
  VolumeSlider->setValue(files.Volume);
  MusicPath->SetPath(files.Music);
  CheckMusic();
  checkIn_ = {files.CheckInAddress, files.CheckInPort, files.CheckInOnly};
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
  FileChooser.Folder = ListPath->Folder();
  if (FileChooser.Execute(this)) ListPath->SetPath(PathFromChosen(FileChooser.FileName));
}

void SettingsWindow::ChoosePicture() {
  FileChooser.Filter = kPictureFilter;
  FileChooser.Folder = PicturePath->Folder();
  if (!FileChooser.Execute(this)) return;
  const std::filesystem::path chosen = PathFromChosen(FileChooser.FileName);
  // A file that is no picture is refused now, with the reason, not at the start of the show.
  try {
    LoadPicture(chosen, kPictureCheckSize);
  } catch (const PictureError& error) {
    InfoMessage(this, QString::fromStdString(error.what()));
    return;
  }
  PicturePath->SetPath(chosen);
  OwnPicture->setChecked(true);
}

void SettingsWindow::ChooseMusic() {
  FileChooser.Filter = kMusicFilter;
  FileChooser.Folder = MusicPath->Folder();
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
  const std::filesystem::path list = ListPath->Path();
  if (!ReadDrawList(list)) return;
  if (!ReadEveningRecord()) return;
  if (!PrepareCheckIn()) return;
  if (!PrepareSealedEvening()) return;
  if (!KeepEarlierWinnersOut(list)) return;
  // 返回修改 leaves no seal behind that the mended list or plan could not use.
  if (!PassPreShowCheck()) {
    DiscardUnusedSeal();
    return;
  }
  if (!SealEveningNow()) return;
  ShowOwnPicture();
  ConnectStage(list);
  StartStageSound();
  stage_.ShowStage(this);
  stageShown_ = true;
  KeysTip->hide();
}

bool SettingsWindow::ReadDrawList(const std::filesystem::path& list) {
  // The pool is replaced only once the list has been read; a failure or 取消 leaves the old one.
  std::optional<PoolBuild> loaded = DrawListLoader.Load(list);
  if (!loaded) {
    RefreshListSummary();  // the line must not go on saying who is in a list now gone
    return false;
  }
  PoolBuild build = std::move(*loaded);
  pool_ = std::move(build.Pool);
  // The audience never sees an empty stage: the organiser hears of it here.
  if (pool_.Entries.empty()) {
    InfoMessage(this, EmptyListNotice(DisplayPath(list)));
    return false;
  }
  if (!build.UnreadableLines.empty())
    InfoMessage(this, UnreadableLinesNotice(DisplayPath(list), build.UnreadableLines));
  if (!build.NamelessRows.empty())
    InfoMessage(this, NamelessRowsNotice(DisplayPath(list), build.NamelessRows));
  for (const QString& notice : DuplicateNotices(build.Duplicates, pool_.Encoding))
    InfoMessage(this, notice);
  return true;
}

bool SettingsWindow::ReadEveningRecord() {
  // Read once for the whole of 开始抽奖. A plan goes on from each prize's winners in the
  // record, and keeps them from winning it again; earlier winners are kept out; a sealed
  // evening's record follows its log. A record that is there but cannot be read would start
  // every prize from zero and let winners win again; without any of these the draw needs
  // nothing of it, and a record Excel holds does not stop it.
  if (plan_.empty() && !SkipWinners->isChecked() && !Verifiable->isChecked() && !evening_.Sealed())
    return true;
  try {
    evening_.ReadRecord();
  } catch (const FileError& error) {
    InfoMessage(this, UnreadableRecordNotice(DescribeFileError(error)));
    return false;
  }
  return true;
}

bool SettingsWindow::KeepEarlierWinnersOut(const std::filesystem::path& list) {
  if (!SkipWinners->isChecked()) return true;
  // The evening goes on where it stopped, a restart or a crash in between; winners still
  // waiting to be written are out as well.
  evening_.MarkWinners(pool_, [&](const std::string& bytes) {
    return DecodeText(bytes, pool_.Encoding).toStdString();
  });
  if (std::find(pool_.Drawn.begin(), pool_.Drawn.end(), false) != pool_.Drawn.end()) return true;
  InfoMessage(this, AllWonNotice(DisplayPath(list), DisplayPath(WinnersRecord())));
  return false;
}

void SettingsWindow::ShowOwnPicture() {
  const std::filesystem::path picture = PicturePath->Path();
  stage_.SetPlaqueHidden(HidePlaque->isChecked());
  if (OwnPicture->isChecked() && RegularFileExists(picture))
    // Decoded for the stage's screen in device pixels, so a 200% screen gets a sharp picture.
    stage_.Picture->SetPicture(LoadPicture(picture, ScreenSize(this) * devicePixelRatioF()));
}

void SettingsWindow::ConnectStage(const std::filesystem::path& list) {
  const TextEncoding encoding = pool_.Encoding;
  evening_.SetDrawList(DisplayPath(list).toStdString(), [encoding](std::string_view bytes) {
    return DecodeText(bytes, encoding).toStdString();
  });
  if (plan_.empty()) {
    stage_.SetRun(PrizeRun(), ChosenPrize());
  } else {
    // Each prize goes on from its winners in the record, a restart in between or not.
    stage_.SetRun(PrizeRun(plan_, evening_.WinnersByPrize(),
                           static_cast<std::size_t>(std::max(0, PrizeChoice->currentIndex()))));
  }
  stage_.OnWinners = [this](const std::vector<const Entry*>& winners, const std::string& prize) {
    RecordWinners(winners, prize);
  };
  stage_.OnVoid = [this](const Entry& voided, const std::string& prize) {
    RecordVoid(voided, prize);
  };
  stage_.OnClosed = [this] { StageClosed(); };
  stage_.ShowWaitingWinners(evening_.WaitingPeople());
}

void SettingsWindow::RecordWinners(const std::vector<const Entry*>& winners,
                                   const std::string& prize) {
  std::vector<WinnerRow> rows;
  const std::string time = TimeNow();
  for (const Entry* winner : winners) rows.push_back(evening_.RowOf(*winner, prize, time));
  evening_.AddWinners(std::move(rows));
  stage_.ShowWaitingWinners(evening_.WaitingPeople());
}

void SettingsWindow::RecordVoid(const Entry& voided, const std::string& prize) {
  // A row of its own, so the record shows who was drawn and why they did not win; it keeps
  // the entrant out of later draws as a winner's row does.
  evening_.AddWinner(evening_.RowOf(voided, prize, TimeNow(), kAbsentNote));
  stage_.ShowWaitingWinners(evening_.WaitingPeople());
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
  PrizeChoice->setEnabled(true);
  PrizeChoice->setToolTip(QString());
  if (plan_.empty()) {
    // No plan: the prize is typed, as a free line.
    PrizeChoice->setEditable(true);
    PrizeChoice->lineEdit()->setMaxLength(40);
    PrizeChoice->lineEdit()->setPlaceholderText(QStringLiteral("如：一等奖"));
    PrizeChoice->setEditText(current);
    KeysTip->hide();
    return;
  }
  PrizeChoice->setEditable(false);
  try {
    evening_.ReadRecord();
  } catch (const FileError&) {
    // The counts the evening knows stand; 开始抽奖 says what is wrong with the record.
  }
  const std::map<std::string, std::size_t> won = evening_.WinnersByPrize();
  const PrizeRun run(plan_, won, 0);
  for (std::size_t i = 0; i < plan_.size(); ++i) {
    const QString name = QString::fromStdString(plan_[i].Name);
    PrizeChoice->addItem(
        QStringLiteral("%1（%2/%3）").arg(name).arg(run.Drawn(i)).arg(plan_[i].Total), name);
  }
  std::size_t chosen = PrizeToDraw(plan_, won, current.toStdString());
  // A sealed evening draws its plan in order (core/Notary): the prize whose turn it is, and
  // no other, so the operator cannot steer a winner by choosing what to draw next.
  const Notary* notary = evening_.TheNotary();
  const bool inOrder = evening_.Sealed() && notary->PlanMatches(PlanText(plan_));
  const std::optional<std::size_t> due = inOrder ? notary->DuePrize() : std::nullopt;
  if (due && *due < plan_.size()) chosen = *due;
  PrizeChoice->setCurrentIndex(static_cast<int>(chosen));
  PrizeChoice->setEnabled(!inOrder);
  QString why;
  if (inOrder && due) {
    why = QStringLiteral(
              "公开验证的这一场按奖项设置的顺序抽奖，现在轮到“%1”：前面的奖项抽满或无人"
              "可抽之后，才抽后面的奖项；作废了前面奖项的中奖者，先补抽那个奖项。")
              .arg(QString::fromStdString(plan_[chosen].Name));
  } else if (inOrder) {
    why = QStringLiteral("公开验证的这一场按奖项设置的顺序抽奖，奖项都已抽满或无人可抽。");
  }
  PrizeChoice->setToolTip(why);
  KeysTip->setVisible(!stageShown_);
}

void SettingsWindow::EditPlan() {
  PrizePlan plan = plan_;
  const bool changed = PlanEditor ? PlanEditor(plan) : [&] {
    PrizePlanDialog dialog(plan, this);
    ShowMatchesIn(dialog);
    if (dialog.exec() != QDialog::Accepted) return false;
    plan = dialog.Plan();
    return true;
  }();
  if (!changed) return;
  const QString current = ChosenPrize();
  // A new plan runs one prize per person: after a speech and an Esc, a winner of 三等奖
  // must not roll again for 二等奖 unless the organiser unticks it.
  if (plan_.empty() && !plan.empty()) SkipWinners->setChecked(true);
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
    ShowListSummary(generation, {});
    return;
  }
  const bool countWon = SkipWinners->isChecked();
  const std::filesystem::path record = evening_.Record();
  std::vector<WinnerRow> waiting = evening_.Waiting();
  summaryReader_.start([this, generation, list, countWon, record, waiting = std::move(waiting)] {
    ListLine line;
    QString& text = line.Text;
    try {
      PoolBuild build = BuildPool(list);
      ListSummary summary;
      summary.Entrants = build.Pool.Entries.size();
      summary.Duplicates = build.Duplicates.size();
      summary.Nameless = build.NamelessRows.size();
      summary.NameColumn = DecodeText(build.NameColumn, build.Pool.Encoding);
      for (const std::string& column : build.RemarkColumns)
        summary.RemarkColumns << DecodeText(column, build.Pool.Encoding);
      summary.LeftOutColumns = build.LeftOutColumns;
      if (countWon) {
        // Winners only: a voided absentee is kept out too, but did not win.
        std::vector<WinnerRow> rows = ReadWinners(record);
        rows.insert(rows.end(), waiting.begin(), waiting.end());
        const std::vector<WinnerRow> winners = StandingWinners(rows);
        summary.Won = MarkEarlierWinners(build.Pool, winners, [&](const std::string& bytes) {
          return DecodeText(bytes, build.Pool.Encoding).toStdString();
        });
      }
      text = ListSummaryText(summary);
    } catch (const FileError& error) {
      line.Problem = true;
      line.Reason = DescribeFileReason(error);
      line.File = DisplayPath(error.Path());
      text = WithFullStop(DescribeFileError(error));
    } catch (const std::exception& error) {
      line.Problem = true;
      text = WithFullStop(ErrorText(error));
    }
    QMetaObject::invokeMethod(
        this, [this, generation, line] { ShowListSummary(generation, line); },
        Qt::QueuedConnection);
  });
}

void SettingsWindow::ShowListSummary(unsigned generation, const ListLine& line) {
  if (generation != summaryGeneration_) return;  // an answer about an earlier path
  summaryShown_ = generation;
  const QFontMetrics metrics = ListSummaryLine->fontMetrics();
  const int width = ListSummaryLine->width();
  ListSummaryLine->setToolTip(line.Text);
  ListSummaryLine->setText(line.Reason.isEmpty()
                               ? metrics.elidedText(line.Text, Qt::ElideRight, width)
                               : ListProblemLine(line.Reason, line.File, metrics, width));
  ListSummaryLine->setStyleSheet(line.Problem ? QStringLiteral("color: #C01010;") : QString());
}

void SettingsWindow::StageClosed() {
  // The record may take them now (another program let go of it while the stage was up).
  evening_.WriteWaiting();
  RefreshListSummary();  // who has won now
  // The prize where the stage left off, with the progress the record now has.
  if (!plan_.empty()) RefreshPrizeChoice(stage_.PrizeName());
  if (evening_.Waiting().empty()) return;
  ReportErrorLater(UnsavedWinnersText());
}

QString SettingsWindow::UnsavedWinnersText() const {
  return UnsavedWinnersNotice(DisplayPath(WinnersRecord()),
                              DescribeWriteReason(evening_.WaitReason()), evening_.Waiting());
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

void SettingsWindow::Quit() { close(); }

void SettingsWindow::SaveRemembered() {
  RememberedFiles files{ListPath->Path(), PicturePath->Path(), ChosenPrize().toStdString(),
                        SkipWinners->isChecked()};
  files.Verifiable = Verifiable->isChecked();
  files.CheckInOnly = checkIn_.Only;
  files.CheckInAddress = checkIn_.Address;
  files.CheckInPort = checkIn_.Port;
  RememberSound(files);
  files.UseBackground = OwnPicture->isChecked() && !files.Background.empty();
  files.PlaqueHidden = HidePlaque->isChecked();
  // A configuration folder that could not be made at start (said then) may still be made
  // now; one that cannot is named as such, not as a folder that is missing.
  const QString folder = QDir::toNativeSeparators(settingsFolder_);
  const QString file = QDir::toNativeSeparators(
      QDir(settingsFolder_).filePath(QString::fromLatin1(kSettingsFileName)));
  if (!QDir().mkpath(settingsFolder_))
    throw std::runtime_error(
        QStringLiteral("无法保存设置文件“%1”：保存它的文件夹“%2”无法建立（可能没有权限，"
                       "或同名的文件已经存在）")
            .arg(file, folder)
            .toStdString());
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
  // A last try for winners still waiting; those the record still cannot take are shown,
  // so that nobody is lost.
  Guarded([&] {
    if (!evening_.WriteWaiting()) InfoMessage(this, UnsavedWinnersText());
  });
  event->accept();
  QCoreApplication::quit();
}

}  // namespace tovrani
