// The settings window, the program's main window: the organiser picks the list file and,
// if wanted, a background picture, and starts a draw with 开始抽奖, which builds the pool
// and shows the stage. The two chosen paths are remembered in the settings file.
#pragma once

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
  OpenDialog OpenDialog1;
  SkinData SkinData1;
  SkinStore SkinStore1;

  void FormCreate();
  void BtnImpClick();
  void Button2Click();
  void BtnStartClick();
  void BtnExitClick();
  void FormClose();

  QString ProgramFolder() const { return programFolder_; }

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
  bool centred_ = false;
};

}  // namespace tovrani
