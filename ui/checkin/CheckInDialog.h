// 现场签到…: the organiser opens and closes check-in, chooses the address the page is served
// at, watches "已签到 N / M" grow, finds a guest by name to check them in by hand or take a
// check-in back, and chooses whether only those checked in take part (仅已签到者参与抽奖).
// The settings window opens it over the session's book and remembers the choices.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <string>

#include "ui/checkin/CheckInSession.h"

namespace tovrani {

// What the organiser chose, kept in the settings file.
struct CheckInChoices {
  std::string Address;  // empty: the computer's own choice
  int Port = 8080;
  bool Only = false;  // 仅已签到者参与抽奖
};

// How many of the names found the list shows; more ask for more of the name.
inline constexpr int kMostFoundShown = 100;

class CheckInDialog : public QDialog {
 public:
  // `addresses`: the computer's IPv4 addresses; `defaultAddress` the one chosen when the
  // organiser leaves it to the computer. `note` is said under the box (a sealed evening's
  // rule), none when empty.
  CheckInDialog(CheckInSession& session, const CheckInChoices& choices,
                const std::vector<std::string>& addresses, const std::string& defaultAddress,
                const QString& note, QWidget* parent);

  QComboBox* AddressChoice = nullptr;
  QSpinBox* PortBox = nullptr;
  QPushButton* OpenButton = nullptr;  // 开始签到, or 结束签到 while open
  QLabel* AddressLine = nullptr;      // the page's address, or why it could not open
  QLabel* LoopbackNote = nullptr;     // shown while the address chosen is the computer's own
  QLabel* CountLine = nullptr;        // 已签到 N / M
  QLineEdit* SearchBox = nullptr;
  QListWidget* Found = nullptr;          // the entrants of the name searched for; data: their index
  QLabel* FoundMore = nullptr;           // "还有 N 人…" when more were found than shown
  QPushButton* CheckInButton = nullptr;  // 手动签到
  QPushButton* TakeBackButton = nullptr;  // 撤销签到
  QCheckBox* OnlyCheckedIn = nullptr;     // 仅已签到者参与抽奖
  QLabel* Note = nullptr;
  QPushButton* StageButton = nullptr;  // 在舞台上显示二维码
  QPushButton* CloseButton = nullptr;
  QTimer* Poll = nullptr;  // what phones did, shown

  CheckInChoices Choices() const;
  // The dialog closed by 在舞台上显示二维码: the settings window opens the stage on it.
  bool StageAsked() const { return stageAsked_; }

  void OpenOrClose();
  void Search();
  void CheckInSelected();
  void TakeBackSelected();
  // Shows again what changed since last shown (the poll calls it).
  void Refresh();

 private:
  void ShowServing();
  void ShowLoopbackNote();
  void ShowFound();
  int SelectedEntrant() const;
  // Says why a change of the book did not happen, in the window.
  void SayOutcome(CheckInOutcome outcome, const CheckInEntrant& entrant);

  CheckInSession& session_;
  std::string defaultAddress_;
  std::uint64_t shown_ = static_cast<std::uint64_t>(-1);
  bool stageAsked_ = false;
  QString problem_;  // why check-in could not open, until it does
};

// Said under the address while it is 127.0.0.1, which no phone can reach.
QString LoopbackAddressNote();

// A found entrant's line: "王芳 · 技术部　已签到 19:32（扫码）", or "… 未签到".
QString FoundLine(const CheckInEntrant& entrant, const CheckInStatus& status);

}  // namespace tovrani
