// The settings window, the program's main window: the organiser picks the list file and,
// if wanted, a background picture, and starts a draw with 开始抽奖, which builds the pool
// and shows the stage. The two chosen paths are remembered in the settings file.
#pragma once

#include <QCheckBox>
#include <QDateTime>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <cstddef>
#include <filesystem>
#include <vector>

#include "core/EntryPool.h"
#include "core/WinnersRecord.h"
#include "platform/Dialogs.h"
#include "platform/Skin.h"

namespace tovrani {

class TForm1;
class TfrmSetting;

// The program's two windows, created once at start-up.
extern TfrmSetting* frmSetting;
extern TForm1* Form1;

// How many repeated entrants get a notice of their own before the rest are summed up.
inline constexpr std::size_t kDuplicateNoticeLimit = 10;

// The notices for a build's repeats, in file order: one each for the first ten, then one
// that says how many more were dropped.
std::vector<QString> DuplicateNotices(const std::vector<Entry>& duplicates, TextEncoding encoding);

// True when the text is empty once bytes of 0x20 and below are removed from both ends.
bool IsBlankPath(const QString& text);

// The notice that a list holds lines with bytes that are not text: the first ten line
// numbers, then how many more.
QString UnreadableLinesNotice(const QString& listFile, const std::vector<std::size_t>& lines);
inline constexpr std::size_t kUnreadableLinesShown = 10;

// The notice that a list holds no one to draw.
QString EmptyListNotice(const QString& listFile);

// The notice that everyone on the list has won already, in this evening's record.
QString AllWonNotice(const QString& listFile, const QString& recordFile);

// The report of winners that could not go into the record: the file, the reason, and each
// winner, so that nobody is lost.
QString UnsavedWinnersNotice(const QString& recordFile, const QString& reason,
                             const std::vector<WinnerRow>& winners);

// The notice (UTF-8) that these chosen files cannot be remembered: the settings file holds
// paths in code page 936 on Windows, and theirs have characters outside it.
std::string NotRememberedNotice(const std::vector<std::filesystem::path>& files);

// The name an evening's record is kept under when a new event starts.
std::string ArchiveName(const QDateTime& when);

// A read-only edit that shows a path readably and keeps the path's own bytes, so a name
// that is not UTF-8 goes back to the system, and into the settings file, unchanged.
class PathEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  void SetPath(const std::filesystem::path& path);
  // The path on show: the bytes it was set with, or the bytes of text set by other means.
  std::filesystem::path Path() const;

 private:
  std::filesystem::path path_;
  QString shown_;
};

class TfrmSetting : public QDialog {
 public:
  explicit TfrmSetting(EntryPool& pool);

  QPushButton* BtnStart = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QPushButton* BtnExit = nullptr;
  QLabel* Label1 = nullptr;
  PathEdit* EdtDict = nullptr;
  QPushButton* BtnImp = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Image1 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QLabel* Label3 = nullptr;
  QRadioButton* RbBackgroundDefault = nullptr;
  QRadioButton* RbBackgroundSelect = nullptr;
  PathEdit* EdtBackground = nullptr;
  QPushButton* Button2 = nullptr;
  QLabel* Image2 = nullptr;
  QLabel* Label4 = nullptr;  // 奖项：
  QLineEdit* EdtPrize = nullptr;
  QCheckBox* CbSkipWinners = nullptr;
  QPushButton* BtnRecord = nullptr;
  QPushButton* BtnNewEvent = nullptr;
  OpenDialog OpenDialog1;
  SkinData SkinData1;
  SkinStore SkinStore1;

  void FormCreate();
  void BtnImpClick();
  void Button2Click();
  void BtnStartClick();
  void BtnExitClick();
  void BtnRecordClick();
  void BtnNewEventClick();
  void FormClose();

  // A stop on the stage: the winner goes into the record at once. A record that cannot be
  // written never stops the show; the winner waits, and is tried again at the next stop.
  void RecordWinner(const Entry& winner);
  // The stage has gone: winners that are still not in the record are reported.
  void StageClosed();

  QString ProgramFolder() const { return programFolder_; }
  // Where Kelvara.ini and the winners record are (see platform/SystemInfo.h).
  QString SettingsFolder() const { return settingsFolder_; }
  std::filesystem::path WinnersRecord() const;
  const std::vector<WinnerRow>& UnsavedWinners() const { return unsaved_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void CreateControls();
  void SetTabOrder();
  void ConnectHandlers();

  EntryPool& pool_;
  QString programFolder_;
  QString settingsFolder_;
  bool centred_ = false;
  std::filesystem::path drawList_;  // the list of the draw on the stage
  std::vector<WinnerRow> unsaved_;  // winners not yet in the record, in order
  QString unsavedReason_;
};

}  // namespace tovrani
