// 封存…: a sealed evening's seal as the organiser posts it before the show (人数, the
// fingerprints and the seed's commitment, the whole of 封存.txt to copy), and 公布种子 once
// the draw is over. The settings window opens it and does the reveal; the dialog shows.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <functional>

#include "core/Notary.h"

namespace tovrani {

// "共 40 人 · 名单指纹 1a2b 3c4d 5e6f 7a8b · 种子承诺 …": the seal in one line.
QString SealSummary(const Seal& seal);

class SealDialog : public QDialog {
 public:
  // `sealText` is 封存.txt's; `seedHex` the revealed seed, empty while it is secret.
  SealDialog(const Seal& seal, const QString& sealText, const QString& seedHex, QWidget* parent);

  QLabel* Summary = nullptr;
  QPlainTextEdit* SealText = nullptr;
  QPushButton* CopyButton = nullptr;    // 复制封存信息
  QPushButton* RevealButton = nullptr;  // 公布种子
  QLabel* SeedLine = nullptr;           // the seed once revealed
  QPushButton* CloseButton = nullptr;

  // 公布种子 was pressed and confirmed: the settings window reveals, and returns the seed's
  // hex (empty when it could not, the organiser told why).
  std::function<QString()> OnReveal;

  void ShowSeed(const QString& seedHex);
};

}  // namespace tovrani
