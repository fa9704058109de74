// The 奖项设置 dialog, opened from the settings window: the evening's prize plan as a table
// (奖项, 名额, 每次抽取, 参与范围) that the organiser fills, orders and confirms. 确定 takes
// only a plan that the settings file can hold (core/PrizePlan's checks) and otherwise says
// why on a line of the dialog itself, so nothing modal waits; the settings window saves the
// plan that Plan() gives once exec() returns Accepted.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <vector>

#include "core/EntryPool.h"
#include "core/PrizePlan.h"

namespace tovrani {

class PrizePlanDialog : public QDialog {
 public:
  enum Column { kNameColumn, kTotalColumn, kPerDrawColumn, kEligibilityColumn };

  PrizePlanDialog(const PrizePlan& plan, QWidget* parent);

  // The plan as the table shows it, names and rules trimmed.
  PrizePlan Plan() const;
  // The list as it is now (names and remarks in UTF-8): under the table, the dialog says how
  // many of them the 参与范围 being typed lets in. Without it, that line stays empty.
  void SetEntrants(std::vector<Entry> entrants);

  // Each cell is a control of its own, so what the table shows is always what it holds.
  QLineEdit* NameEdit(int row) const;
  QSpinBox* TotalBox(int row) const;
  QSpinBox* PerDrawBox(int row) const;
  QLineEdit* EligibilityEdit(int row) const;

  QTableWidget* Table = nullptr;
  QLabel* EligibilityHelp = nullptr;
  QLabel* MatchLine = nullptr;    // how many of the list the current row's 参与范围 lets in
  QLabel* ProblemLine = nullptr;  // why 确定 was refused; empty otherwise
  QPushButton* AddButton = nullptr;
  QPushButton* RemoveButton = nullptr;
  QPushButton* UpButton = nullptr;
  QPushButton* DownButton = nullptr;
  QPushButton* OkButton = nullptr;
  QPushButton* CancelButton = nullptr;

  // A new prize after the current one (at the end when none is current), its name ready
  // to be typed.
  void AddPrize();
  void RemovePrize();
  void MoveUp();
  void MoveDown();
  // 确定: the dialog closes with the plan, or stays and says what is wrong and where.
  void Confirm();
  // Esc and 取消: changes are thrown away only once the organiser says so.
  void reject() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void ConnectHandlers();
  // The table made again from a plan, with `current` as the current row.
  void ShowPlan(const PrizePlan& plan, int current);
  void SetRow(int row, const Prize& prize);
  void Move(int by);
  void UpdateButtons();
  QWidget* CellControl(int row, Column column) const;
  // Where a cell's control is in the table; {-1, -1} for none.
  std::pair<int, int> CellOf(const QObject* control) const;
  // Enter in a cell: the next cell of the row, then the next row's name; after the last,
  // 确定.
  void MoveOnFrom(int row, int column);
  void ShowMatches();

  PrizePlan original_;
  std::vector<Entry> entrants_;
  bool haveEntrants_ = false;
};

}  // namespace tovrani
