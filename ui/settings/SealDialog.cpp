/*
 * Shows a seal's summary and text for copying, and the seed once it is public. The constructor
 * builds the controls and connects the buttons; a confirmed press of the reveal button calls
 * OnReveal, and a seed that comes back goes to ShowSeed. The owner must set OnReveal before
 * running the dialog, since without it that button does nothing.
 */
#include "ui/settings/SealDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "platform/Application.h"
#include "platform/Dialogs.h"

namespace tovrani {

QString SealSummary(const Seal& seal) {
  return QStringLiteral("共 %1 人 · 名单指纹 %2 · 种子承诺 %3")
      .arg(seal.People)
      .arg(QString::fromStdString(ShortPrint(seal.ListPrint)),
           QString::fromStdString(ShortPrint(seal.Commitment)));
}

SealDialog::SealDialog(const Seal& seal, const QString& sealText, const QString& seedHex,
                       QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("公开验证"));
  auto* layout = new QVBoxLayout(this);
  Summary = new QLabel(QStringLiteral("这一场已于 %1 封存：%2。\n请在抽奖开始前把下面的封存信息"
                                      "发到群里；抽奖结束后点“公布种子”，大家就能复核每一次抽取。")
                           .arg(QString::fromStdString(seal.Time), SealSummary(seal)),
                       this);
  Summary->setWordWrap(true);
  layout->addWidget(Summary);
  SealText = new QPlainTextEdit(sealText, this);
  SealText->setObjectName(QStringLiteral("SealText"));
  SealText->setReadOnly(true);
  SealText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  SealText->setMinimumSize(560, 150);
  layout->addWidget(SealText);
  SeedLine = new QLabel(this);
  SeedLine->setObjectName(QStringLiteral("SeedLine"));
  SeedLine->setWordWrap(true);
  SeedLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Hidden, the line takes no room in the layout until ShowSeed fills it.
  SeedLine->hide();
  layout->addWidget(SeedLine);
  auto* buttons = new QHBoxLayout;
  CopyButton = new QPushButton(QStringLiteral("复制封存信息"), this);
  RevealButton = new QPushButton(QStringLiteral("公布种子"), this);
  RevealButton->setToolTip(QStringLiteral("抽奖全部结束后再公布：公布之后，这一场不能再抽奖。"));
  CloseButton = new QPushButton(QStringLiteral("关闭"), this);
  buttons->addWidget(CopyButton);
  buttons->addWidget(RevealButton);
  buttons->addStretch();
  buttons->addWidget(CloseButton);
  layout->addLayout(buttons);
  connect(CopyButton, &QPushButton::clicked, this, [this] {
    Guarded([&] {
      QApplication::clipboard()->setText(SealText->toPlainText());
      CopyButton->setText(QStringLiteral("已复制"));
    });
  });
  connect(RevealButton, &QPushButton::clicked, this, [this] {
    Guarded([&] {
      // Calling an empty std::function would throw, and asking for a confirmation that leads
      // nowhere would mislead, so this test comes first.
      if (!OnReveal) return;
      if (!Confirm(this, QStringLiteral("公布种子后，这一场不能再抽奖。抽奖已经全部结束了吗？")))
        return;
      const QString seed = OnReveal();
      // An empty answer leaves the button enabled, so the organiser can try again.
      if (!seed.isEmpty()) ShowSeed(seed);
    });
  });
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
  // A seed that is already public opens the dialog in its revealed state. This has to follow the
  // creation of SeedLine and RevealButton, which ShowSeed uses.
  if (!seedHex.isEmpty()) ShowSeed(seedHex);
}

// Shared by the constructor and the reveal button, so both leave the same state: the seed visible
// and no second reveal on offer.
void SealDialog::ShowSeed(const QString& seedHex) {
  SeedLine->setText(
      QStringLiteral("种子（已公布，也写在公证文件夹的“种子.txt”里）：\n%1").arg(seedHex));
  SeedLine->show();
  RevealButton->setEnabled(false);
}

}  // namespace tovrani
