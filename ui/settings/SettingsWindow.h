// The settings window, the program's main window: the organiser picks the list file and,
// if wanted, a background picture, and starts a draw with 开始抽奖, which builds the pool
// and shows the stage. The chosen paths, the prize and the choice about earlier winners are
// remembered in the settings file; the evening's winners go to the evening (core/Evening).
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/EntryPool.h"
#include "core/Evening.h"
#include "core/EveningAside.h"
#include "core/PrizePlan.h"
#include "core/Settings.h"
#include "core/WinnersRecord.h"
#include "platform/Dialogs.h"
#include "platform/Skin.h"
#include "ui/checkin/CheckInDialog.h"
#include "ui/checkin/CheckInSession.h"
#include "ui/settings/ListLoading.h"
#include "ui/settings/PathEdit.h"
#include "ui/settings/PreShowCheckDialog.h"
#include "ui/settings/SettingsNotices.h"
#include "ui/stage/StageWindow.h"

namespace tovrani {

class PrizePlanDialog;

class SettingsWindow : public QDialog {
 public:
  SettingsWindow(EntryPool& pool, Evening& evening, StageWindow& stage);
  ~SettingsWindow() override;

  QPushButton* StartButton = nullptr;
  QGroupBox* Frame = nullptr;
  QPushButton* ExitButton = nullptr;
  QLabel* ListLabel = nullptr;
  PathEdit* ListPath = nullptr;
  QPushButton* ChooseListButton = nullptr;
  QLabel* ListHelp = nullptr;
  QLabel* ListSummaryLine = nullptr;  // under the list's path: who is in, or what is wrong
  // Beside 开始抽奖, until the stage is first shown with a plan: where the stage's keys are.
  QLabel* KeysTip = nullptr;
  QLabel* SampleList = nullptr;
  QLabel* PictureLabel = nullptr;
  QRadioButton* BuiltInPicture = nullptr;
  QRadioButton* OwnPicture = nullptr;
  PathEdit* PicturePath = nullptr;
  QPushButton* ChoosePictureButton = nullptr;
  // The prize's plaque off the stage, for a picture with its own title at the top.
  QCheckBox* HidePlaque = nullptr;
  QLabel* Lantern = nullptr;
  QLabel* PrizeLabel = nullptr;  // 奖项：
  // The prize to draw next: with a plan, its prizes with their progress ("三等奖（10/30）");
  // without one, the prize as the organiser types it.
  QComboBox* PrizeChoice = nullptr;
  QPushButton* PlanButton = nullptr;  // 奖项设置…
  QCheckBox* SkipWinners = nullptr;
  // 公开验证: a new evening is sealed at its first 开始抽奖; 封存… shows the seal.
  QCheckBox* Verifiable = nullptr;
  QPushButton* SealButton = nullptr;
  QPushButton* RecordButton = nullptr;
  QPushButton* NewEventButton = nullptr;
  // The evening's results to take home: the workbook for HR, the sheet winners sign.
  QPushButton* ExportResultsButton = nullptr;  // 导出结果…
  QPushButton* SignOffButton = nullptr;        // 签收单…
  QPushButton* CheckButton = nullptr;          // 赛前检查
  QPushButton* CheckInButton = nullptr;        // 现场签到…
  // The stage's sound, under the picture: 音效, the volume, the organiser's music.
  QLabel* SoundLabel = nullptr;  // 声音：
  QCheckBox* SoundEffects = nullptr;
  QSlider* VolumeSlider = nullptr;
  QLabel* VolumeValue = nullptr;
  PathEdit* MusicPath = nullptr;
  QPushButton* ChooseMusicButton = nullptr;
  QPushButton* ClearMusicButton = nullptr;
  OpenDialog FileChooser;
  // The evening's check-in: its book, and its page while open. The stage shows it (Q).
  std::shared_ptr<CheckInSession> CheckIns = std::make_shared<CheckInSession>();
  // Reads the list for 开始抽奖 without freezing the window (tests slow it down).
  ListLoader DrawListLoader{this};
  SkinData Skin;
  SkinStore Skins;

  void LoadRemembered();
  void ChooseList();
  void ChoosePicture();
  void ChooseMusic();
  void CheckMusic();
  void ClearMusic();
  void ShowVolume();
  void StartDraw();
  void Quit();
  void OpenRecord();
  void StartNewEvent() { StartNewEvent(false); }
  // `agreed`: the organiser said yes to a new evening already (a sealed evening's refusal
  // offers it), so it is not asked again.
  void StartNewEvent(bool agreed);
  // 封存…: the seal to post, and 公布种子.
  void ShowSeal();
  // Writes the seed for all to see; its hex, or empty when it could not (said why).
  QString RevealSeed();
  // 导出结果…: the evening's winners and voids as an .xlsx workbook, where the organiser
  // chooses. 签收单…: the sheet on which each winner signs, as a PDF. Both take the record as
  // it stands and the winners still waiting for it, and leave the record as it is.
  void ExportResults();
  void SaveSignOffSheet();
  void SaveRemembered();
  // 现场签到…: the dialog over the list as it is now; the choices are remembered.
  void ShowCheckIn();
  const CheckInChoices& CheckInChosen() const { return checkIn_; }
  // Check-in opened from the stage (Q) on the remembered address; why it could not, or empty.
  QString OpenCheckInForStage();
  // "签到记录.csv", beside the winners record.
  std::filesystem::path CheckInRecord() const;
  // 奖项设置…: the plan's dialog; a changed plan is remembered at once.
  void EditPlan();
  // How the plan is edited: the dialog, or a test's stand-in. True when the plan changed.
  std::function<bool(PrizePlan&)> PlanEditor;
  const PrizePlan& Plan() const { return plan_; }
  // 赛前检查: the list read as it is now, the plan, the files and the picture, shown.
  void ShowPreShowCheck();
  // The check's lines for `entrants` (names and remarks in UTF-8), or for a list that could
  // not be read (`listProblem`).
  std::vector<PreShowLine> PreShowCheckLines(const std::vector<Entry>& entrants,
                                             const QString& listProblem);
  // Fills the prize choice from the plan and the record's progress; `current` is the prize
  // to select (by name).
  void RefreshPrizeChoice(const QString& current);
  // The prize the next draw is for: the chosen one of the plan, or the typed one.
  QString ChosenPrize() const;

  // A stop on the stage: the winners of `prize` go into the record at once. A record that
  // cannot be written never stops the show; the winners wait, and are tried again at the
  // next stop.
  void RecordWinners(const std::vector<const Entry*>& winners, const std::string& prize);
  // A winner of `prize` voided on the stage as not in the room: a row with 说明 作废：未到场.
  void RecordVoid(const Entry& voided, const std::string& prize);
  // The stage has gone: winners still waiting are tried again, and those the record still
  // cannot take are reported.
  void StageClosed();
  // Reads the list again, away from the window, for the line under its path.
  void RefreshListSummary();
  // True while a reading for that line is under way (tests wait for it).
  bool ListSummaryPending() const { return summaryGeneration_ != summaryShown_; }

  QString ProgramFolder() const { return programFolder_; }
  // Where Kelvara.ini and the winners record are (see platform/SystemInfo.h).
  QString SettingsFolder() const { return settingsFolder_; }
  std::filesystem::path WinnersRecord() const { return evening_.Record(); }
  const std::vector<WinnerRow>& UnsavedWinners() const { return evening_.Waiting(); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void CreateControls();
  void CreateSoundControls();
  void SetTabOrder();
  void ConnectHandlers();

  // The line under the list's path: the summary, or what is wrong (Reason and File set for
  // a file that cannot be read); Text is the whole of it, for the tooltip.
  struct ListLine {
    QString Text, Reason, File;
    bool Problem = false;
  };
  void CreateKeysTip();
  void ShowListSummary(unsigned generation, const ListLine& line);
  // The steps of 开始抽奖, in order; each returns false when the draw must not start, the
  // organiser told why. The list is read into the pool.
  bool ReadDrawList(const std::filesystem::path& list);
  // With a plan, the record is read again: where each prize stands, and who won it.
  bool ReadEveningRecord();
  // With 已中奖者不再参与, the evening's winners are out of the pool.
  bool KeepEarlierWinnersOut(const std::filesystem::path& list);
  // The pre-show check on the pool as read: it opens only when a line is red that was not
  // red, in the same words, at the last 仍然开始; the draw then starts only on 仍然开始.
  bool PassPreShowCheck();
  // 公开验证: a sealed evening goes on only with the list and plan it sealed, its drawn
  // out of the pool; a seal nothing was drawn by is thrown away when the list, the plan or
  // the options changed since; an evening to be sealed has no winners yet, and with
  // 仅已签到者参与抽奖 its pool is those checked in now.
  bool PrepareSealedEvening();
  // The seal, made once the pre-show check has passed; false when it could not be (said).
  bool SealEveningNow();
  // A seal nothing was drawn by, thrown away (返回修改, a changed plan); false when its
  // files could not be removed (said).
  bool DiscardUnusedSeal();
  // Who of the pool a seal made now would hold: with 仅已签到者参与抽奖 those checked in
  // (nobody, flagged, when nobody is), else everyone (empty).
  std::vector<bool> PresentForSeal() const;
  // With 仅已签到者参与抽奖, the check-in's book for the pool, and the draw asks it who is in
  // the hall at each press; without, everyone takes part.
  bool PrepareCheckIn();
  bool OpenCheckInBook(const std::vector<CheckInEntrant>& entrants);
  // A sealed evening with 仅已签到者参与抽奖: a new seal takes those checked in now (false,
  // said, when nobody is).
  bool KeepCheckedInForSeal(const std::function<std::string(std::string_view)>& toUtf8);
  // The pre-show check's line of 仅已签到者参与抽奖: how many of `entrants` are checked in,
  // in red when nobody is and check-in is closed; none without the box.
  std::optional<PreShowLine> PreShowCheckInLine(const std::vector<Entry>& entrants);
  // The pre-show check's line of 公开验证: the rule the seal holds or will hold.
  std::optional<PreShowLine> PreShowSealLine() const;
  // What the check-in dialog says of a sealed evening, or of one sealed at its start with
  // the box as `only`; empty for others.
  QString CheckInSealNote(bool only) const;
  // The rule a sealed evening holds, for the box's tooltip and the pre-show check.
  QString SealedCheckInRule() const;
  // 在舞台上显示二维码 before the seal: the stage with the code only.
  void ShowCheckInStage();
  // Reads the evening's seal again; false when its files cannot be read (said why).
  bool ReadSeal();
  // A sealed evening refused `refusal`: said, with 新的一场 offered.
  void OfferNewEvent(const QString& refusal);
  // Winners and voids that the seal's log holds and the record as read lacks (a crash
  // between the two, winners that waited) go into the record, in the log's order.
  bool RecordLoggedWinners(const std::function<std::string(std::string_view)>& toUtf8);
  std::filesystem::path NotaryFolder() const;
  // At 新的一场: what the evening holds and where each goes aside (core/EveningAside), and
  // the question that lists them.
  std::vector<AsideWish> EveningToPutAside(const QDateTime& now) const;
  static QString NewEventQuestion(const std::vector<AsideMove>& moves, bool sealed);
  // A 新的一场 that a stop cut short is finished as the program starts.
  void FinishNewEvent();
  void ShowOwnPicture();
  // The stage draws by the plan (or the typed prize) and tells this window of each stop.
  void ConnectStage(const std::filesystem::path& list);
  // The evening's rows for an export, the record read again (a record that cannot be read
  // now, say one Excel holds, leaves what the evening knows); false, the organiser told
  // `nothing`, when there are none. `notes` gets the lines the export's notice ends with:
  // winners still waiting for the record, a record that could not be read.
  bool RowsToExport(std::vector<WinnerRow>& rows, QString& notes, const QString& nothing);
  // Where an export goes: the save chooser, opened beside the winners record at `name`;
  // the chosen path with `suffix` added when its name has none.
  std::optional<std::filesystem::path> ChooseExportFile(const QString& qtFilter,
                                                        const QString& name, const QString& suffix);
  // The report of winners still waiting, who they are and why.
  QString UnsavedWinnersText() const;
  // The sound's choices go to the stage's sound, and the music starts, as the stage comes up.
  void StartStageSound();
  void RememberSound(RememberedFiles& files) const;
  // The list read now for the check and the plan's dialog, in UTF-8; throws FileError.
  std::vector<Entry> ReadEntrantsNow() const;
  std::vector<Entry> EntrantsOfPool() const;
  // The plan's dialog counts who its rules let in from the list as it is now.
  void ShowMatchesIn(PrizePlanDialog& dialog) const;

  bool stageShown_ = false;  // the stage has been up since the program started
  EntryPool& pool_;
  Evening& evening_;
  // One reading at a time, never on the window's thread: a list of 100,000 rows takes a
  // moment, and the window must not wait for it.
  QThreadPool summaryReader_;
  unsigned summaryGeneration_ = 0;
  unsigned summaryShown_ = 0;
  StageWindow& stage_;
  QString programFolder_;
  QString settingsFolder_;
  bool centred_ = false;
  PrizePlan plan_;
  QStringList startedDespite_;
  CheckInChoices checkIn_;
  // The stage may go first (tests make a new one): it is let go of only while it is there.
  QPointer<StageWindow>
      stageAlive_;  // the check's red lines when the organiser last chose 仍然开始
};

}  // namespace tovrani
