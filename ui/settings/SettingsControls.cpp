// The settings window's controls, at the positions and sizes of the design, and the order
// Tab takes through them. The handlers they reach are in SettingsWindow.cpp.
#include <QPixmap>

#include "platform/Fonts.h"
#include "ui/settings/SettingsWindow.h"

namespace tovrani {

// Positions are plain numbers with no layout behind them, so a control that grows does not push
// its neighbours. Those with Frame as parent are placed relative to it, the others relative to the
// window; as Frame sits at (0, 0), the two agree, but moving Frame would take its children along
// and leave the foot buttons behind. SetTabOrder needs the controls made here, so this has to run
// first.
void SettingsWindow::CreateControls() {
  setObjectName(QStringLiteral("SettingsWindow"));
  // CustomizeWindowHint drops the default title bar hints, so the parts wanted, title and close
  // button, must be named.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  // With no layout, nothing would follow a change of size, so the window has one size.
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
  // Enter presses this button unless the control with the focus takes the key or is itself an
  // auto-default button.
  StartButton->setDefault(true);

  Frame = new QGroupBox(this);
  Frame->setObjectName(QStringLiteral("Frame"));
  // Made before the controls that take it as parent. It ends at y 393, and the foot buttons start
  // at 395 and below, so a taller frame would run into them.
  Frame->setGeometry(0, 0, 522, 393);

  ExitButton = new QPushButton(QStringLiteral("退出"), this);
  ExitButton->setObjectName(QStringLiteral("ExitButton"));
  ExitButton->setGeometry(440, 400, 75, 25);

  // Beside 开始抽奖, which runs the same check and opens it only when something is wrong.
  CheckButton = new QPushButton(QStringLiteral("赛前检查"), this);
  CheckButton->setObjectName(QStringLiteral("CheckButton"));
  CheckButton->setGeometry(7, 400, 75, 25);

  ListLabel = new QLabel(QStringLiteral("抽奖名单："), Frame);
  ListLabel->setGeometry(13, 25, 73, 13);

  ListPath = new PathEdit(Frame);
  ListPath->setObjectName(QStringLiteral("ListPath"));
  ListPath->setGeometry(24, 43, 383, 21);
  // Stops typing but not setText, so code can still fill in the chosen path.
  ListPath->setReadOnly(true);

  ChooseListButton = new QPushButton(QStringLiteral("导入"), Frame);
  ChooseListButton->setObjectName(QStringLiteral("ChooseListButton"));
  ChooseListButton->setGeometry(408, 43, 53, 22);

  ListSummaryLine = new QLabel(Frame);
  ListSummaryLine->setObjectName(QStringLiteral("ListSummaryLine"));
  ListSummaryLine->setGeometry(24, 65, 437, 14);
  // Without this, QLabel guesses the format, and text that looks like HTML would be drawn as
  // markup.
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
  // Replaces the 220 by 100 given above with the size of the picture and keeps the corner at (160,
  // 97). It works from the pixmap, so it must come after setPixmap.
  SampleList->adjustSize();

  PictureLabel = new QLabel(QStringLiteral("背景图片："), Frame);
  PictureLabel->setGeometry(16, 233, 60, 13);

  BuiltInPicture = new QRadioButton(QStringLiteral("默认"), Frame);
  BuiltInPicture->setObjectName(QStringLiteral("BuiltInPicture"));
  BuiltInPicture->setGeometry(32, 257, 57, 17);
  // The two radio buttons exclude each other because they share Frame as parent; checking one here
  // means the window starts with a choice made.
  BuiltInPicture->setChecked(true);

  OwnPicture = new QRadioButton(QStringLiteral("自定义"), Frame);
  OwnPicture->setObjectName(QStringLiteral("OwnPicture"));
  OwnPicture->setGeometry(32, 281, 65, 17);

  PicturePath = new PathEdit(Frame);
  PicturePath->setObjectName(QStringLiteral("PicturePath"));
  PicturePath->setGeometry(96, 281, 337, 21);
  PicturePath->setReadOnly(true);

  HidePlaque = new QCheckBox(QStringLiteral("不显示奖项牌（图片自带标题时）"), Frame);
  HidePlaque->setObjectName(QStringLiteral("HidePlaque"));
  // Ends at x 322, 8 pixels short of ExportResultsButton at 330, whose rows it overlaps; a longer
  // caption has little room to grow.
  HidePlaque->setGeometry(104, 257, 218, 17);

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
  // Matters if the box is made editable: typed text then does not become an item of the list.
  PrizeChoice->setInsertPolicy(QComboBox::NoInsert);

  PlanButton = new QPushButton(QStringLiteral("奖项设置…"), Frame);
  PlanButton->setObjectName(QStringLiteral("PlanButton"));
  PlanButton->setGeometry(212, 201, 84, 24);

  SkipWinners = new QCheckBox(QStringLiteral("已中奖者不再参与"), Frame);
  SkipWinners->setObjectName(QStringLiteral("SkipWinners"));
  // Ends at x 410, and Verifiable starts at 414 on the same line.
  SkipWinners->setGeometry(282, 231, 128, 17);
  SkipWinners->setToolTip(
      QStringLiteral("不勾选时，已中奖的人还能抽中其他奖项（同一个奖项仍不会重复中奖）。"));

  Verifiable = new QCheckBox(QStringLiteral("公开验证"), Frame);
  Verifiable->setObjectName(QStringLiteral("Verifiable"));
  Verifiable->setGeometry(414, 231, 80, 17);
  Verifiable->setToolTip(QStringLiteral(
      "第一次开始抽奖时封存名单和奖项，现场观众报数字后再抽；抽完公布种子，谁都能复核每次抽取。"
      "这一场每人最多中奖一次。"));

  // On the foot beside 赛前检查: what to post before the show, once the evening is sealed.
  SealButton = new QPushButton(QStringLiteral("封存…"), this);
  SealButton->setObjectName(QStringLiteral("SealButton"));
  SealButton->setGeometry(88, 400, 64, 25);
  // Starts disabled, and Tab passes over it for as long as it stays so.
  SealButton->setEnabled(false);

  RecordButton = new QPushButton(QStringLiteral("中奖记录"), Frame);
  RecordButton->setObjectName(QStringLiteral("RecordButton"));
  RecordButton->setGeometry(330, 201, 76, 24);

  NewEventButton = new QPushButton(QStringLiteral("新的一场"), Frame);
  NewEventButton->setObjectName(QStringLiteral("NewEventButton"));
  NewEventButton->setGeometry(412, 201, 76, 24);

  // Under 中奖记录 and 新的一场, which also concern the record.
  CheckInButton = new QPushButton(QStringLiteral("现场签到…"), Frame);
  CheckInButton->setObjectName(QStringLiteral("CheckInButton"));
  CheckInButton->setGeometry(412, 170, 76, 24);
  CheckInButton->setToolTip(
      QStringLiteral("来宾用手机扫舞台上的二维码签到；可以只让已签到的人参与抽奖。"));

  ExportResultsButton = new QPushButton(QStringLiteral("导出结果…"), Frame);
  ExportResultsButton->setObjectName(QStringLiteral("ExportResultsButton"));
  ExportResultsButton->setGeometry(330, 252, 76, 24);
  ExportResultsButton->setToolTip(QStringLiteral("把本场的中奖名单和作废记录保存为 Excel 表格"));

  SignOffButton = new QPushButton(QStringLiteral("签收单…"), Frame);
  SignOffButton->setObjectName(QStringLiteral("SignOffButton"));
  // Ends at y 276, just above ChoosePictureButton at 278, and their columns overlap, so neither
  // can grow towards the other.
  SignOffButton->setGeometry(412, 252, 76, 24);
  SignOffButton->setToolTip(QStringLiteral("生成可打印的领奖签收单（PDF）"));

  CreateSoundControls();
}

// Fills the rest of Frame, from y 313 to 383, so Frame must exist already. The two labels held in
// local variables belong to Frame, which deletes them; no member keeps them.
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
  // Set before the value, because a slider's own range ends at 99 and setValue would cut 100 down
  // to that.
  VolumeSlider->setRange(0, 100);
  // From 50, an arrow key goes to 55 or 45, and a page step to 60 or 40.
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
  // Seen while the path is empty, so an empty field reads as no music rather than as something
  // left out.
  MusicPath->setPlaceholderText(QStringLiteral("不播放（可选 MP3、WAV、OGG）"));

  ChooseMusicButton = new QPushButton(QStringLiteral("选择"), Frame);
  ChooseMusicButton->setObjectName(QStringLiteral("ChooseMusicButton"));
  // Path, 选择 and 清除 stand side by side with a pixel between them: 96 to 376, 377 to 433, 434 to
  // 493. A change in one width means moving the others.
  ChooseMusicButton->setGeometry(377, 358, 56, 25);

  ClearMusicButton = new QPushButton(QStringLiteral("清除"), Frame);
  ClearMusicButton->setObjectName(QStringLiteral("ClearMusicButton"));
  ClearMusicButton->setGeometry(434, 358, 59, 25);
}

// Qt's own Tab order is the order of creation, which differs from the order on screen: the prize
// row, for one, is made after the picture controls. Each setTabOrder call puts its second control
// straight after its first, so the calls must run from the front of the chain to the back. A new
// control that takes the focus needs a place in one of these lists.
void SettingsWindow::SetTabOrder() {
  // The window: 开始抽奖, the frame's controls, 退出; in the frame: the list edit, the two
  // radio buttons, the picture edit, 选择, 导入.
  const QList<QWidget*> order = {
      StartButton,         ListPath,         CheckInButton, PrizeChoice, PlanButton,
      RecordButton,        NewEventButton,   SkipWinners,   Verifiable,  ExportResultsButton,
      SignOffButton,       BuiltInPicture,   HidePlaque,    OwnPicture,  PicturePath,
      ChoosePictureButton, ChooseListButton, ExitButton};
  // Links neighbours, so the loop stops one short of the end: 18 controls make 17 pairs.
  for (qsizetype i = 0; i + 1 < order.size(); ++i) setTabOrder(order[i], order[i + 1]);
  // The sound's controls, the last in the frame, come after 导入 and before 退出.
  const QList<QWidget*> sound = {ChooseListButton,  SoundEffects,     VolumeSlider, MusicPath,
                                 ChooseMusicButton, ClearMusicButton, ExitButton};
  // Both lists hold 导入 and 退出. The first loop joined them directly; this one puts the sound
  // controls in between and joins 退出 again after ClearMusicButton, so it has to run second.
  for (qsizetype i = 0; i + 1 < sound.size(); ++i) setTabOrder(sound[i], sound[i + 1]);
  // 退出 has its final place by now, so the other two foot buttons can follow it: 退出, 赛前检查, 封存….
  setTabOrder(ExitButton, CheckButton);
  setTabOrder(CheckButton, SealButton);
}

}  // namespace tovrani
