// The settings window driven as the organiser drives it, with the stage behind it: both
// windows are built as the main routine builds them, in a temporary program folder, and
// every notice, error report and file chooser is answered by a fake instead of a person.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QMediaDevices>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "core/DrawEngine.h"
#include "core/EntryPool.h"
#include "core/Evening.h"
#include "core/IniFile.h"
#include "core/PathText.h"
#include "core/WinnersRecord.h"
#include "platform/Dialogs.h"
#include "platform/Fonts.h"
#include "platform/QtStageSound.h"
#include "platform/SystemInfo.h"
#include "platform/TextCodec.h"
#include "tests/FakeDialogs.h"
#include "tests/FakeSound.h"
#include "tests/SystemForTests.h"
#include "tests/ui/EveningFixture.h"
#include "ui/settings/SettingsNotices.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/stage/StageWindow.h"

namespace tovrani {
namespace {

const QString kCaption = QStringLiteral("Tovrani 抽奖");
const QString kNoListNotice = QStringLiteral("请先导入抽奖名单文件！");
const QString kListQtFilter =
    QStringLiteral("名单文件 (*.txt *.TXT *.csv *.CSV *.xlsx *.XLSX);;所有文件 (*)");
const QString kPictureQtFilter =
    QStringLiteral("*.bmp;*.jpg;*.jpeg;*.png (*.bmp *.BMP *.jpg *.JPG *.jpeg *.JPEG *.png *.PNG)");

// GBK bytes of the names used in the GBK list.
constexpr std::string_view kZhangSanGbk = "\xD5\xC5\xC8\xFD";         // 张三
constexpr std::string_view kCaiWuBuGbk = "\xB2\xC6\xCE\xF1\xB2\xBF";  // 财务部
constexpr std::string_view kLiSiGbk = "\xC0\xEE\xCB\xC4";             // 李四

// A picture of one colour, in the format its extension names.
void WritePicture(const QString& path, QSize size, QColor color) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(color);
  ASSERT_TRUE(image.save(path)) << path.toStdString();
}

bool NearColor(QRgb actual, QColor expected, int tolerance) {
  return std::abs(qRed(actual) - expected.red()) <= tolerance &&
         std::abs(qGreen(actual) - expected.green()) <= tolerance &&
         std::abs(qBlue(actual) - expected.blue()) <= tolerance;
}

// Every table case prints as its name in test output.
template <typename Case>
requires requires(const Case& c) { c.Name; }
void PrintTo(const Case& c, std::ostream* out) { *out << c.Name; }

template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return info.param.Name;
}

std::vector<Entry> EntriesOf(std::initializer_list<std::pair<const char*, const char*>> pairs) {
  std::vector<Entry> entries;
  for (const auto& [name, remark] : pairs) entries.push_back({name, remark});
  return entries;
}

class SettingsWindowTest : public EveningFixture {
 protected:
  // Names that are not UTF-8 (the GBK files of some tests) are beyond QDir's reach: the
  // folder goes by its bytes, so that no run leaves it behind. (TearDown also serves the
  // tests' restarts, which must keep the folder.)
  ~SettingsWindowTest() override {
    std::error_code ignored;
    std::filesystem::remove_all(QFile::encodeName(temp_.path()).toStdString(), ignored);
  }

  QString SampleList() const { return Path(QStringLiteral("抽奖名单示例.txt")); }

  void WriteSettings(const QString& dict, const QString& background) {
    WriteFile(SettingsFile(), ("[Option]\r\nDict=" + IniText(dict) +
                               "\r\nBackground=" + IniText(background) + "\r\n"));
  }

  std::string Saved(const char* key) const {
    return ReadProfileString(PathFromQString(SettingsFile()), "Option", key);
  }

  // Writes a list and points the window at it.
  void UseList(std::string_view bytes, const QString& name = QStringLiteral("名单.txt")) {
    WriteFile(Path(name), bytes);
    settings_->ListPath->setText(Path(name));
  }

  void Start() { settings_->StartButton->click(); }

  // The line under the list's path once its reading, away from the window, is done.
  QString ListSummaryShown() {
    QElapsedTimer waited;
    waited.start();
    while (settings_->ListSummaryPending() && waited.elapsed() < 20000)
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(settings_->ListSummaryPending());
    return settings_->ListSummaryLine->toolTip();
  }

  // One roll on the stage: start, a few ticks, stop. Returns the name the stage shows.
  QString Roll(int ticks = 3) {
    stage_->DrawPressed();
    for (int i = 0; i < ticks; ++i) stage_->RollTick();
    stage_->DrawPressed();
    return stage_->NameLabel->Text();
  }

  void LeaveStage() { stage_->LeaveOnEscape(Qt::Key_Escape); }

  QString NameOf(size_t i) const { return DecodeText(pool_.Entries.at(i).Name, pool_.Encoding); }
};
// ---------------------------------------------------------------------------------------
// The window

TEST_F(SettingsWindowTest, WindowHasItsCaptionAndAFixedSize) {
  SettingsWindow& settings = Open();
  EXPECT_EQ(settings.windowTitle(), QStringLiteral("  Tovrani 抽奖 1.0"));
  EXPECT_EQ(settings.size(), QSize(522, 434));
  EXPECT_EQ(settings.minimumSize(), QSize(522, 434));
  EXPECT_EQ(settings.maximumSize(), QSize(522, 434));
  settings.show();
  QApplication::processEvents();
  EXPECT_EQ(settings.size(), QSize(522, 434));
  EXPECT_TRUE(dialogs_.Boxes.empty());
}

TEST_F(SettingsWindowTest, ControlsStandAtTheirDesignedPlaces) {
  SettingsWindow& settings = Open();
  settings.show();
  QApplication::processEvents();
  struct Control {
    const char* Name;
    QWidget* Widget;
    QRect Geometry;
    QString Text;  // a button's caption, where it has one
  } controls[] = {
      {"StartButton", settings.StartButton, QRect(211, 395, 98, 32), QStringLiteral("开始抽奖")},
      {"ExitButton", settings.ExitButton, QRect(440, 400, 75, 25), QStringLiteral("退出")},
      {"Frame", settings.Frame, QRect(0, 0, 522, 393), {}},
      {"ListPath", settings.ListPath, QRect(24, 43, 383, 21), {}},
      {"ChooseListButton", settings.ChooseListButton, QRect(408, 43, 53, 22),
       QStringLiteral("导入")},
      {"BuiltInPicture", settings.BuiltInPicture, QRect(32, 257, 57, 17), QStringLiteral("默认")},
      {"OwnPicture", settings.OwnPicture, QRect(32, 281, 65, 17), QStringLiteral("自定义")},
      {"PicturePath", settings.PicturePath, QRect(96, 281, 337, 21), {}},
      {"HidePlaque", settings.HidePlaque, QRect(104, 257, 218, 17),
       QStringLiteral("不显示奖项牌（图片自带标题时）")},
      {"ChoosePictureButton", settings.ChoosePictureButton, QRect(434, 278, 59, 25),
       QStringLiteral("选择")},
      {"SampleList", settings.SampleList, QRect(160, 97, 220, 100), {}},
      {"Lantern", settings.Lantern, QRect(460, 2, 60, 65), {}},
  };
  for (const Control& c : controls) {
    SCOPED_TRACE(c.Name);
    ASSERT_NE(c.Widget, nullptr);
    EXPECT_EQ(c.Widget->geometry(), c.Geometry);
    EXPECT_TRUE(c.Widget->isVisible());
    if (auto* button = qobject_cast<QAbstractButton*>(c.Widget)) {
      EXPECT_EQ(button->text(), c.Text);
    }
  }
  EXPECT_TRUE(settings.StartButton->isDefault());
  EXPECT_FALSE(settings.ExitButton->isDefault());
  EXPECT_TRUE(settings.ListPath->isReadOnly());
  EXPECT_TRUE(settings.PicturePath->isReadOnly());
  EXPECT_TRUE(settings.BuiltInPicture->isChecked());
  EXPECT_FALSE(settings.OwnPicture->isChecked());
  EXPECT_FALSE(settings.SampleList->pixmap().isNull());
  EXPECT_FALSE(settings.Lantern->pixmap().isNull());
}

TEST_F(SettingsWindowTest, BackgroundChoicesExcludeEachOther) {
  SettingsWindow& settings = Open();
  settings.OwnPicture->click();
  EXPECT_TRUE(settings.OwnPicture->isChecked());
  EXPECT_FALSE(settings.BuiltInPicture->isChecked());
  settings.BuiltInPicture->click();
  EXPECT_TRUE(settings.BuiltInPicture->isChecked());
  EXPECT_FALSE(settings.OwnPicture->isChecked());
}

// ---------------------------------------------------------------------------------------
// First start: what the settings file and the program folder put in the edits

enum class Remembered { kNoSettingsFile, kNothing, kExisting, kDeleted, kFolder };
enum class Shown { kEmpty, kSample, kRememberedFile, kRememberedAsItWas };

struct FirstStartCase {
  const char* Name;
  Remembered Dict;
  bool SamplePresent;
  Remembered Background;
  Shown DictShown;
  bool BackgroundShown;
};

class SettingWindowFirstStartTest : public SettingsWindowTest,
                                    public ::testing::WithParamInterface<FirstStartCase> {};

TEST_P(SettingWindowFirstStartTest, FillsTheEditsFromTheSettingsFileAndTheFolder) {
  const FirstStartCase& c = GetParam();
  const QString list = Path(QStringLiteral("年会名单.txt"));
  const QString picture = Path(QStringLiteral("舞台.bmp"));
  WriteFile(list, "林晓 市场部\r\n");
  WritePicture(picture, QSize(8, 8), Qt::red);
  if (c.SamplePresent) WriteFile(SampleList(), "王芳\r\n");

  auto remembered = [](Remembered r, const QString& path) -> QString {
    switch (r) {
      case Remembered::kExisting:
        return path;
      case Remembered::kDeleted:
        return path + QStringLiteral(".deleted");
      case Remembered::kFolder:
        return QStringLiteral("%1/").arg(QFileInfo(path).absolutePath());
      default:
        return {};
    }
  };
  if (c.Dict != Remembered::kNoSettingsFile)
    WriteSettings(remembered(c.Dict, list), remembered(c.Background, picture));

  SettingsWindow& settings = Open();
  switch (c.DictShown) {
    case Shown::kEmpty:
      EXPECT_EQ(settings.ListPath->text(), QString());
      break;
    case Shown::kSample:
      EXPECT_EQ(settings.ListPath->text(), SampleList());
      break;
    case Shown::kRememberedFile:
      EXPECT_EQ(settings.ListPath->text(), list);
      break;
    case Shown::kRememberedAsItWas:
      EXPECT_EQ(settings.ListPath->Path(), PathFromQString(remembered(c.Dict, list)));
      break;
  }
  EXPECT_EQ(settings.PicturePath->text(), c.BackgroundShown ? picture : QString());
  // A remembered picture is only offered: the built-in one stays selected.
  EXPECT_TRUE(settings.BuiltInPicture->isChecked());
  EXPECT_FALSE(settings.OwnPicture->isChecked());
  EXPECT_EQ(settings.ProgramFolder(), folder_);
  EXPECT_TRUE(dialogs_.Boxes.empty()) << dialogs_.Texts().join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingWindowFirstStartTest,
    ::testing::Values(FirstStartCase{"NoSettingsNoSample", Remembered::kNoSettingsFile, false,
                                     Remembered::kNoSettingsFile, Shown::kEmpty, false},
                      FirstStartCase{"NoSettingsWithSample", Remembered::kNoSettingsFile, true,
                                     Remembered::kNoSettingsFile, Shown::kSample, false},
                      FirstStartCase{"EmptyKeysWithSample", Remembered::kNothing, true,
                                     Remembered::kNothing, Shown::kSample, false},
                      FirstStartCase{"RememberedListWinsOverSample", Remembered::kExisting, true,
                                     Remembered::kNothing, Shown::kRememberedFile, false},
                      FirstStartCase{"DeletedListIsKeptOverTheSample", Remembered::kDeleted, true,
                                     Remembered::kNothing, Shown::kRememberedAsItWas, false},
                      FirstStartCase{"DeletedListWithoutSample", Remembered::kDeleted, false,
                                     Remembered::kNothing, Shown::kRememberedAsItWas, false},
                      FirstStartCase{"RememberedListIsAFolder", Remembered::kFolder, true,
                                     Remembered::kFolder, Shown::kRememberedAsItWas, false},
                      FirstStartCase{"RememberedBackground", Remembered::kExisting, false,
                                     Remembered::kExisting, Shown::kRememberedFile, true},
                      FirstStartCase{"DeletedBackground", Remembered::kExisting, false,
                                     Remembered::kDeleted, Shown::kRememberedFile, false}),
    CaseName<FirstStartCase>);

TEST_F(SettingsWindowTest, ASettingsFileThatIsAFolderIsReadAsEmpty) {
  ASSERT_TRUE(QDir().mkdir(SettingsFile()));
  WriteFile(SampleList(), "王芳\r\n");
  SettingsWindow& settings = Open();
  EXPECT_EQ(settings.ListPath->text(), SampleList());
  EXPECT_EQ(settings.PicturePath->text(), QString());
  EXPECT_TRUE(dialogs_.Boxes.empty()) << dialogs_.Texts().join(u'\n').toStdString();
}

// ---------------------------------------------------------------------------------------
// Starting without a list

TEST_F(SettingsWindowTest, StartWithoutAListOnlyAsksForOne) {
  SettingsWindow& settings = Open();
  pool_.Entries = EntriesOf({{"林晓", "市场部"}, {"王芳", ""}});
  pool_.Drawn = {true, false};
  for (const QString& blank : {QString(), QStringLiteral("   "), QStringLiteral(" \t \r\n")}) {
    SCOPED_TRACE(blank.toStdString());
    dialogs_.Boxes.clear();
    settings.ListPath->setText(blank);
    Start();
    ASSERT_EQ(dialogs_.Boxes.size(), 1u);
    EXPECT_EQ(dialogs_.Boxes[0].Icon, BoxIcon::Information);
    EXPECT_EQ(dialogs_.Boxes[0].Caption, kCaption);
    EXPECT_EQ(dialogs_.Boxes[0].Text, kNoListNotice);
    EXPECT_FALSE(stage_->isVisible());
    EXPECT_EQ(pool_.Entries, EntriesOf({{"林晓", "市场部"}, {"王芳", ""}}));
    EXPECT_EQ(pool_.Drawn, (std::vector<bool>{true, false}));
  }
}

// ---------------------------------------------------------------------------------------
// Repeated entrants

TEST(SettingWindowDuplicateNotices, OneNoticeEachForTheFirstTenThenASum) {
  auto repeats = [](int count) {
    std::vector<Entry> entries;
    for (int i = 0; i < count; ++i)
      entries.push_back({"名" + std::to_string(i), "部" + std::to_string(i)});
    return entries;
  };
  struct Case {
    int Count;
    size_t Notices;
    QString Last;
  } cases[] = {
      {0, 0, {}},
      {1, 1, QStringLiteral("发现重复的名字：\r\n名0 部0\r\n软件已自动去重!")},
      {10, 10, QStringLiteral("发现重复的名字：\r\n名9 部9\r\n软件已自动去重!")},
      {11, 11, QStringLiteral("另有 1 个重复的名字，软件已自动去重!")},
      {13, 11, QStringLiteral("另有 3 个重复的名字，软件已自动去重!")},
      {1000, 11, QStringLiteral("另有 990 个重复的名字，软件已自动去重!")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Count);
    const std::vector<QString> notices = DuplicateNotices(repeats(c.Count), TextEncoding::Utf8);
    ASSERT_EQ(notices.size(), c.Notices);
    for (size_t i = 0; i < notices.size() && i < kDuplicateNoticeLimit; ++i) {
      EXPECT_TRUE(notices[i].startsWith(QStringLiteral("发现重复的名字：\r\n名%1 部%1\r\n").arg(i)))
          << notices[i].toStdString();
    }
    if (c.Notices > 0) {
      EXPECT_EQ(notices.back(), c.Last);
    }
  }
}

TEST(SettingWindowDuplicateNotices, DecodeByTheListEncodingAndKeepTheSpaceForAnEmptyRemark) {
  const std::vector<Entry> gbk = {{std::string(kZhangSanGbk), std::string(kCaiWuBuGbk)},
                                  {std::string(kLiSiGbk), ""}};
  const std::vector<QString> notices = DuplicateNotices(gbk, TextEncoding::Gbk);
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0], QStringLiteral("发现重复的名字：\r\n张三 财务部\r\n软件已自动去重!"));
  EXPECT_EQ(notices[1], QStringLiteral("发现重复的名字：\r\n李四 \r\n软件已自动去重!"));
}

struct RepeatCase {
  const char* Name;
  std::string List;
  QStringList Notices;
  size_t Entrants;
};

class SettingWindowRepeatTest : public SettingsWindowTest,
                                public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(SettingWindowRepeatTest, RepeatsAreNoticedInFileOrderAndDropped) {
  const RepeatCase& c = GetParam();
  Open();
  UseList(c.List);
  Start();
  EXPECT_EQ(dialogs_.Texts(), c.Notices);
  for (const Box& box : dialogs_.Boxes) {
    EXPECT_EQ(box.Icon, BoxIcon::Information);
    EXPECT_EQ(box.Caption, kCaption);
  }
  EXPECT_EQ(pool_.Entries.size(), c.Entrants);
  EXPECT_TRUE(stage_->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Lists, SettingWindowRepeatTest,
    ::testing::Values(
        RepeatCase{"Utf8",
                   "张三 财务部\r\n李四 技术部\r\n张三 财务部\r\n王五\r\nalice Sales\r\n"
                   "王五\r\nALICE sales\r\n李四 销售部\r\n",
                   {"发现重复的名字：\r\n张三 财务部\r\n软件已自动去重!",
                    "发现重复的名字：\r\n王五 \r\n软件已自动去重!",
                    "发现重复的名字：\r\nALICE sales\r\n软件已自动去重!"},
                   5},
        RepeatCase{"Gbk",
                   std::string(kZhangSanGbk) + " " + std::string(kCaiWuBuGbk) + "\r\n" +
                       std::string(kLiSiGbk) + "\r\n" + std::string(kZhangSanGbk) + " " +
                       std::string(kCaiWuBuGbk) + "\r\n" + std::string(kLiSiGbk) + "\r\n",
                   {"发现重复的名字：\r\n张三 财务部\r\n软件已自动去重!",
                    "发现重复的名字：\r\n李四 \r\n软件已自动去重!"},
                   2},
        RepeatCase{"NoRepeats", "张三 财务部\r\n李四 技术部\r\n", {}, 2}),
    CaseName<RepeatCase>);

TEST_F(SettingsWindowTest, ManyRepeatsGetTenNoticesAndOneSum) {
  Open();
  std::string list;
  for (int i = 0; i < 15; ++i) list += "员工" + std::to_string(i) + " 部门\n";
  for (int i = 0; i < 13; ++i) list += "员工" + std::to_string(i) + " 部门\n";
  UseList(list);
  Start();
  const QStringList texts = dialogs_.Texts();
  ASSERT_EQ(texts.size(), 11);
  EXPECT_EQ(texts[0], "发现重复的名字：\r\n员工0 部门\r\n软件已自动去重!");
  EXPECT_EQ(texts[9], "发现重复的名字：\r\n员工9 部门\r\n软件已自动去重!");
  EXPECT_EQ(texts[10], "另有 3 个重复的名字，软件已自动去重!");
  EXPECT_EQ(pool_.Entries.size(), 15u);
  EXPECT_TRUE(stage_->isVisible());
}

// ---------------------------------------------------------------------------------------
// The file choosers

struct ChooserCase {
  const char* Name;
  bool Pictures;  // 选择 for the background; otherwise 导入 for the list
  bool Confirmed;
};

class SettingWindowChooserTest : public SettingsWindowTest,
                                 public ::testing::WithParamInterface<ChooserCase> {};

TEST_P(SettingWindowChooserTest, ConfirmedPutsTheFullPathInTheEditCancelledChangesNothing) {
  const ChooserCase& c = GetParam();
  SettingsWindow& settings = Open();
  QLineEdit* edit = c.Pictures ? settings.PicturePath : settings.ListPath;
  QPushButton* button = c.Pictures ? settings.ChoosePictureButton : settings.ChooseListButton;
  const QString before = Path(QStringLiteral("之前的.txt"));
  const QString chosen = Path(c.Pictures ? QStringLiteral("照片/舞台 背景.jpg")
                                         : QStringLiteral("名单/2024 年会.txt"));
  edit->setText(before);
  if (c.Pictures) {
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("照片"))));
    WritePicture(chosen, QSize(16, 9), Qt::red);
  }
  dialogs_.Answers.push_back(c.Confirmed ? std::optional<QString>(chosen) : std::nullopt);

  button->click();

  EXPECT_EQ(dialogs_.Filters, QStringList{c.Pictures ? kPictureQtFilter : kListQtFilter});
  EXPECT_EQ(edit->text(), c.Confirmed ? chosen : before);
  QLineEdit* other = c.Pictures ? settings.ListPath : settings.PicturePath;
  EXPECT_EQ(other->text(), QString());
  EXPECT_TRUE(dialogs_.Boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Choosers, SettingWindowChooserTest,
                         ::testing::Values(ChooserCase{"ListConfirmed", false, true},
                                           ChooserCase{"ListCancelled", false, false},
                                           ChooserCase{"PictureConfirmed", true, true},
                                           ChooserCase{"PictureCancelled", true, false}),
                         CaseName<ChooserCase>);

// Choosing a picture is choosing to show it: 自定义 is selected at once. A file that is no
// picture is refused as it is chosen, with the reason; nothing changes.
TEST_F(SettingsWindowTest, AChosenPictureIsSelectedAndANonPictureRefusedWithTheReason) {
  SettingsWindow& settings = Open();
  WritePicture(Path(QStringLiteral("舞台.png")), QSize(32, 18), Qt::blue);
  WriteFile(Path(QStringLiteral("名单.png")), "林晓明 市场部\r\n");
  WriteFile(Path(QStringLiteral("说明.txt")), "not a picture");
  const struct {
    const char* Case;
    QString File;
    bool Taken;
    const char* Reason;
  } cases[] = {
      {"a text file named .png", QStringLiteral("名单.png"), false, "不是 PNG 格式"},
      {"another kind of file", QStringLiteral("说明.txt"), false, "不支持的图片格式"},
      {"a picture", QStringLiteral("舞台.png"), true, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    dialogs_.Boxes.clear();
    settings.BuiltInPicture->setChecked(true);
    dialogs_.Answers.push_back(Path(c.File));
    settings.ChoosePictureButton->click();
    EXPECT_EQ(settings.OwnPicture->isChecked(), c.Taken);
    EXPECT_EQ(settings.PicturePath->text(), c.Taken ? Path(c.File) : QString());
    if (c.Taken) {
      EXPECT_TRUE(dialogs_.Boxes.empty());
    } else {
      ASSERT_EQ(dialogs_.Texts().size(), 1);
      EXPECT_TRUE(dialogs_.Texts().front().contains(QString::fromUtf8(c.Reason)))
          << dialogs_.Texts().front().toStdString();
      EXPECT_TRUE(dialogs_.Texts().front().contains(c.File));
    }
  }
  dialogs_.Boxes.clear();
}

// The organiser's own picture and the hidden plaque come back as they were left; the path's
// key is written as it always was.
TEST_F(SettingsWindowTest, TheOwnPictureAndTheHiddenPlaqueComeBackChosen) {
  const QString picture = Path(QStringLiteral("舞台.jpg"));
  WritePicture(picture, QSize(32, 18), Qt::blue);
  {
    SettingsWindow& settings = Open();
    EXPECT_FALSE(settings.HidePlaque->isChecked());
    dialogs_.Answers.push_back(picture);
    settings.ChoosePictureButton->click();
    settings.HidePlaque->setChecked(true);
    settings.close();
  }
  EXPECT_EQ(Saved("UseBackground"), "1");
  EXPECT_EQ(Saved("Plaque"), "hidden");
  EXPECT_FALSE(Saved("Background").empty());
  SettingsWindow& settings = Open();
  EXPECT_TRUE(settings.OwnPicture->isChecked());
  EXPECT_TRUE(settings.HidePlaque->isChecked());
  EXPECT_EQ(settings.PicturePath->text(), picture);
  settings.BuiltInPicture->setChecked(true);
  settings.close();
  EXPECT_EQ(Saved("UseBackground"), "0");
}

TEST_F(SettingsWindowTest, EachChooserAsksWithItsOwnFilterWhicheverWentBefore) {
  SettingsWindow& settings = Open();
  settings.ChooseListButton->click();
  settings.ChoosePictureButton->click();
  settings.ChooseListButton->click();
  EXPECT_EQ(dialogs_.Filters, (QStringList{kListQtFilter, kPictureQtFilter, kListQtFilter}));
}

TEST_F(SettingsWindowTest, EachChooserOpensInTheFolderOfItsCurrentFile) {
  SettingsWindow& settings = Open();
  ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("年会/名单"))));
  ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("年会/图片"))));
  settings.ListPath->SetPath(PathFromQString(Path(QStringLiteral("年会/名单/名单.txt"))));
  settings.PicturePath->SetPath({});
  settings.ChooseListButton->click();
  settings.ChoosePictureButton->click();
  WritePicture(Path(QStringLiteral("年会/图片/背景.jpg")), QSize(16, 9), Qt::red);
  dialogs_.Answers.push_back(Path(QStringLiteral("年会/图片/背景.jpg")));
  settings.ChoosePictureButton->click();
  settings.ChoosePictureButton->click();
  EXPECT_EQ(dialogs_.Folders,
            (QStringList{QDir::toNativeSeparators(Path(QStringLiteral("年会/名单"))), QString(),
                         QString(), QDir::toNativeSeparators(Path(QStringLiteral("年会/图片")))}));
}

TEST_F(SettingsWindowTest, APathBoxShowsNoTextCursorAndTheWholePathAsItsTooltip) {
  SettingsWindow& settings = Open();
  const QString list = Path(QStringLiteral("一个很长的文件夹名字/又一个很长的文件夹名字/名单.txt"));
  settings.ListPath->SetPath(PathFromQString(list));
  for (PathEdit* edit : {settings.ListPath, settings.PicturePath, settings.MusicPath}) {
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(edit->cursor().shape(), Qt::ArrowCursor);
  }
  EXPECT_EQ(settings.ListPath->toolTip(), QDir::toNativeSeparators(list));
}

// ---------------------------------------------------------------------------------------
// Starting a draw

TEST_F(SettingsWindowTest, StartShowsTheStageWithEveryEntrantDrawableAgain) {
  Open();
  UseList("林晓 市场部\r\n周雨桐 技术部 前端组\r\n陈浩然\t财务部\r\n王芳\r\n");
  Start();
  ASSERT_TRUE(stage_->isVisible());
  EXPECT_EQ(
      pool_.Entries,
      EntriesOf(
          {{"林晓", "市场部"}, {"周雨桐", "技术部 前端组"}, {"陈浩然", "财务部"}, {"王芳", ""}}));
  EXPECT_EQ(pool_.Drawn, std::vector<bool>(4, false));

  Roll();
  Roll();
  ASSERT_EQ(std::count(pool_.Drawn.begin(), pool_.Drawn.end(), true), 2);
  LeaveStage();
  ASSERT_FALSE(stage_->isVisible());

  Start();
  EXPECT_TRUE(stage_->isVisible());
  EXPECT_EQ(pool_.Entries.size(), 4u);
  EXPECT_EQ(pool_.Drawn, std::vector<bool>(4, false));
  EXPECT_TRUE(dialogs_.Boxes.empty()) << dialogs_.Texts().join(u'\n').toStdString();
}

TEST_F(SettingsWindowTest, StartTakesTheListAsItIsNow) {
  Open();
  UseList("林晓 市场部\r\n");
  Start();
  LeaveStage();
  UseList("王芳\r\n周雨桐 技术部\r\n");
  Start();
  EXPECT_EQ(pool_.Entries, EntriesOf({{"王芳", ""}, {"周雨桐", "技术部"}}));
  EXPECT_TRUE(stage_->isVisible());
}

struct PictureCase {
  const char* Name;
  const char* File;
  int Tolerance;  // JPEG is lossy
};

class SettingWindowPictureTest : public SettingsWindowTest,
                                 public ::testing::WithParamInterface<PictureCase> {};

TEST_P(SettingWindowPictureTest, CustomBackgroundIsLoadedOntoTheStage) {
  const PictureCase& c = GetParam();
  const QColor color(200, 30, 40);
  WritePicture(Path(c.File), QSize(64, 48), color);
  SettingsWindow& settings = Open();
  UseList("林晓 市场部\r\n");
  settings.PicturePath->setText(Path(c.File));
  settings.OwnPicture->click();
  Start();
  ASSERT_TRUE(stage_->isVisible());
  const QImage& picture = stage_->Picture->Picture();
  EXPECT_EQ(picture.size(), QSize(64, 48));
  EXPECT_TRUE(NearColor(picture.pixel(32, 24), color, c.Tolerance))
      << std::hex << picture.pixel(32, 24);
  EXPECT_TRUE(dialogs_.Boxes.empty()) << dialogs_.Texts().join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Formats, SettingWindowPictureTest,
                         ::testing::Values(PictureCase{"Bmp", "背景.bmp", 0},
                                           PictureCase{"Jpeg", "背景.jpg", 8}),
                         CaseName<PictureCase>);

TEST_F(SettingsWindowTest, CustomBackgroundThatIsNotThereIsPassedOverSilently) {
  SettingsWindow& settings = Open();
  UseList("林晓 市场部\r\n");
  Start();
  ASSERT_TRUE(stage_->Picture->HasPicture());
  const qint64 builtIn = stage_->Picture->Picture().cacheKey();
  LeaveStage();

  for (const QString& missing : {Path(QStringLiteral("不在了.jpg")), QString(), folder_}) {
    SCOPED_TRACE(missing.toStdString());
    settings.PicturePath->setText(missing);
    settings.OwnPicture->click();
    Start();
    EXPECT_TRUE(stage_->isVisible());
    EXPECT_EQ(stage_->Picture->Picture().cacheKey(), builtIn);
    LeaveStage();
  }
  EXPECT_TRUE(dialogs_.Boxes.empty()) << dialogs_.Texts().join(u'\n').toStdString();
}

TEST_F(SettingsWindowTest, DefaultKeepsTheLastLoadedCustomPicture) {
  WritePicture(Path(QStringLiteral("红.bmp")), QSize(30, 20), Qt::red);
  WritePicture(Path(QStringLiteral("蓝.bmp")), QSize(40, 10), Qt::blue);
  SettingsWindow& settings = Open();
  UseList("林晓 市场部\r\n");
  settings.OwnPicture->click();
  settings.PicturePath->setText(Path(QStringLiteral("红.bmp")));
  Start();
  LeaveStage();
  settings.PicturePath->setText(Path(QStringLiteral("蓝.bmp")));
  Start();
  ASSERT_EQ(stage_->Picture->Picture().size(), QSize(40, 10));
  LeaveStage();

  settings.BuiltInPicture->click();
  Start();
  EXPECT_TRUE(stage_->isVisible());
  EXPECT_EQ(stage_->Picture->Picture().size(), QSize(40, 10));
  EXPECT_EQ(stage_->Picture->Picture().pixel(5, 5), QColor(Qt::blue).rgb());
  EXPECT_TRUE(dialogs_.Boxes.empty()) << dialogs_.Texts().join(u'\n').toStdString();
}

TEST_F(SettingsWindowTest, DamagedBackgroundIsReportedAndTheStageStaysHidden) {
  std::string noise;
  for (int i = 0; i < 4096; ++i) noise += static_cast<char>((i * 7919 + 13) % 251);
  const QString damaged = Path(QStringLiteral("坏的 背景.jpg"));
  WriteFile(damaged, noise);
  SettingsWindow& settings = Open();
  UseList("林晓 市场部\r\n");
  settings.PicturePath->setText(damaged);
  settings.OwnPicture->click();
  Start();
  ASSERT_EQ(dialogs_.Boxes.size(), 1u);
  EXPECT_EQ(dialogs_.Boxes[0].Icon, BoxIcon::Stop);
  EXPECT_EQ(dialogs_.Boxes[0].Caption, kCaption);
  EXPECT_TRUE(dialogs_.Boxes[0].Text.contains(damaged)) << dialogs_.Boxes[0].Text.toStdString();
  EXPECT_FALSE(stage_->isVisible());
  EXPECT_FALSE(stage_->Picture->HasPicture());
}

struct UnreadableListCase {
  const char* Name;
  bool Folder;  // otherwise a file that is not there
};

class SettingWindowUnreadableListTest : public SettingsWindowTest,
                                        public ::testing::WithParamInterface<UnreadableListCase> {};

TEST_P(SettingWindowUnreadableListTest, IsReportedAndThePreviousPoolKept) {
  SettingsWindow& settings = Open();
  UseList("林晓 市场部\r\n王芳\r\n周雨桐 技术部\r\n");
  Start();
  Roll();
  LeaveStage();
  const std::vector<Entry> entries = pool_.Entries;
  const std::vector<bool> drawn = pool_.Drawn;
  ASSERT_EQ(std::count(drawn.begin(), drawn.end(), true), 1);

  const QString bad = Path(QStringLiteral("没有的 名单.txt"));
  if (GetParam().Folder) {
    ASSERT_TRUE(QDir().mkdir(bad));
  }
  settings.ListPath->setText(bad);
  Start();
  ASSERT_EQ(dialogs_.Boxes.size(), 1u);
  // A list that is not there is no error of the program: the organiser is asked for one.
  EXPECT_EQ(dialogs_.Boxes[0].Icon, GetParam().Folder ? BoxIcon::Stop : BoxIcon::Information);
  EXPECT_EQ(dialogs_.Boxes[0].Caption, kCaption);
  EXPECT_TRUE(dialogs_.Boxes[0].Text.contains(bad)) << dialogs_.Boxes[0].Text.toStdString();
  EXPECT_FALSE(stage_->isVisible());
  EXPECT_EQ(pool_.Entries, entries);
  EXPECT_EQ(pool_.Drawn, drawn);
}

INSTANTIATE_TEST_SUITE_P(Lists, SettingWindowUnreadableListTest,
                         ::testing::Values(UnreadableListCase{"Missing", false},
                                           UnreadableListCase{"Folder", true}),
                         CaseName<UnreadableListCase>);

// ---------------------------------------------------------------------------------------
// Keys

struct EnterCase {
  const char* Name;
  QWidget* (*Focus)(SettingsWindow&);
  enum { kStarts, kChoosesList, kChoosesPicture, kCloses } Effect;
  bool ToWindow = false;  // the event goes to the window itself, not the focused control
};

class SettingWindowEnterTest : public SettingsWindowTest,
                               public ::testing::WithParamInterface<EnterCase> {};

TEST_P(SettingWindowEnterTest, PressesTheFocusedButtonOrElseStart) {
  const EnterCase& c = GetParam();
  SettingsWindow& settings = Open();
  settings.show();
  QApplication::processEvents();
  QWidget* focus = c.Focus(settings);
  focus->setFocus();
  ASSERT_EQ(settings.focusWidget(), focus);

  Type(c.ToWindow ? &settings : focus, Qt::Key_Return);

  // With no list the start flow says so, which shows that 开始抽奖 was pressed.
  const bool started = c.Effect == EnterCase::kStarts;
  EXPECT_EQ(dialogs_.Texts(), started ? QStringList{kNoListNotice} : QStringList{});
  QStringList filters;
  if (c.Effect == EnterCase::kChoosesList) filters << kListQtFilter;
  if (c.Effect == EnterCase::kChoosesPicture) filters << kPictureQtFilter;
  EXPECT_EQ(dialogs_.Filters, filters);
  EXPECT_EQ(settings.isVisible(), c.Effect != EnterCase::kCloses);
}

INSTANTIATE_TEST_SUITE_P(
    Focus, SettingWindowEnterTest,
    ::testing::Values(
        EnterCase{"ListEdit", [](SettingsWindow& s) -> QWidget* { return s.ListPath; },
                  EnterCase::kStarts},
        EnterCase{"ListEditKeyToWindow", [](SettingsWindow& s) -> QWidget* { return s.ListPath; },
                  EnterCase::kStarts, true},
        EnterCase{"PictureEdit", [](SettingsWindow& s) -> QWidget* { return s.PicturePath; },
                  EnterCase::kStarts},
        EnterCase{"RadioButton", [](SettingsWindow& s) -> QWidget* { return s.OwnPicture; },
                  EnterCase::kStarts},
        EnterCase{"StartButton", [](SettingsWindow& s) -> QWidget* { return s.StartButton; },
                  EnterCase::kStarts},
        EnterCase{"ImportButton", [](SettingsWindow& s) -> QWidget* { return s.ChooseListButton; },
                  EnterCase::kChoosesList},
        EnterCase{"ChooseButton",
                  [](SettingsWindow& s) -> QWidget* { return s.ChoosePictureButton; },
                  EnterCase::kChoosesPicture},
        EnterCase{"ExitButton", [](SettingsWindow& s) -> QWidget* { return s.ExitButton; },
                  EnterCase::kCloses}),
    CaseName<EnterCase>);

TEST_F(SettingsWindowTest, EscDoesNotCloseTheWindow) {
  SettingsWindow& settings = Open();
  settings.show();
  QApplication::processEvents();
  settings.ListPath->setFocus();
  Type(settings.ListPath, Qt::Key_Escape);
  Type(&settings, Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_TRUE(settings.isVisible());
  EXPECT_FALSE(QFile::exists(SettingsFile()));
  EXPECT_TRUE(dialogs_.Boxes.empty());
}

// ---------------------------------------------------------------------------------------
// Closing

TEST_F(SettingsWindowTest, ClosingRemembersBothPathsEitherWay) {
  const std::vector<std::pair<const char*, void (*)(SettingsWindow&)>> ways = {
      {"close", [](SettingsWindow& s) { s.close(); }},
      {"退出", [](SettingsWindow& s) { s.ExitButton->click(); }},
  };
  for (const auto& [way, closeWindow] : ways) {
    SCOPED_TRACE(way);
    QFile::remove(SettingsFile());
    SettingsWindow& settings = Open();
    settings.show();
    const QString list = Path(QStringLiteral("名单 2024.txt"));
    const QString picture = Path(QStringLiteral("舞台.jpg"));
    settings.ListPath->setText(list);
    settings.PicturePath->setText(picture);
    closeWindow(settings);
    EXPECT_FALSE(settings.isVisible());
    EXPECT_EQ(Saved("Dict"), IniText(list));
    EXPECT_EQ(Saved("Background"), IniText(picture));
    EXPECT_TRUE(dialogs_.Boxes.empty()) << dialogs_.Texts().join(u'\n').toStdString();
  }
}

TEST_F(SettingsWindowTest, ClosingWritesEmptyKeysToo) {
  SettingsWindow& settings = Open();
  settings.show();
  ASSERT_EQ(settings.ListPath->text(), QString());
  settings.close();
  EXPECT_EQ(ReadFile(SettingsFile()), "[Option]\r\nDict=\r\nBackground=\r\n");
}

TEST_F(SettingsWindowTest, ClosingKeepsTheRestOfTheSettingsFileByteForByte) {
  const std::string head = "; written by hand\r\n[Window]\r\nLeft=10\r\nTop=20\r\n\r\n";
  const std::string tail = "\r\n[Later]\nx=y\n[option2]\r\nDict=not ours\r\n";
  WriteFile(SettingsFile(),
            head + "[Option]\r\nDict=C:\\old.txt\r\nTheme=red\r\nBackground=old.jpg\r\n" + tail);
  SettingsWindow& settings = Open();
  const QString list = Path(QStringLiteral("名单.txt"));
  settings.ListPath->setText(list);
  settings.close();

  const std::string after = ReadFile(SettingsFile());
  EXPECT_EQ(after,
            head + "[Option]\r\nDict=" + IniText(list) + "\r\nTheme=red\r\nBackground=\r\n" + tail);
  EXPECT_EQ(Saved("Dict"), IniText(list));
  EXPECT_EQ(Saved("Background"), "");
  EXPECT_EQ(ReadProfileString(PathFromQString(SettingsFile()), "option2", "Dict"), "not ours");
}

struct UnwritableCase {
  const char* Name;
  enum { kSettingsFileIsAFolder, kNoFolderCanBeWritten, kSettingsFileIsReadOnly } How;
  const char* Reason;
};

class SettingWindowUnwritableTest : public SettingsWindowTest,
                                    public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(SettingWindowUnwritableTest, IsReportedAndTheWindowClosesAnyway) {
  QString settingsFile = SettingsFile();
  const std::string readOnly = "[Option]\r\nDict=\r\nBackground=\r\n";
  if (GetParam().How == UnwritableCase::kSettingsFileIsAFolder) {
    ASSERT_TRUE(QDir().mkdir(settingsFile));
  } else if (GetParam().How == UnwritableCase::kSettingsFileIsReadOnly) {
    WriteFile(settingsFile, readOnly);
    ASSERT_TRUE(QFile::setPermissions(settingsFile, QFile::ReadOwner | QFile::ReadGroup));
  } else {
    // Neither the program's folder nor the configuration folder: both lie under a file.
    const QString file = Path(QStringLiteral("不是文件夹"));
    WriteFile(file, "x");
    SetProgramFolderForTests(file + u'/');
    SetConfigFolderForTests(file + QStringLiteral("/config/"));
    settingsFile = file + QStringLiteral("/config/Kelvara.ini");
  }
  SettingsWindow& settings = Open();
  settings.show();
  settings.ListPath->setText(Path(QStringLiteral("名单.txt")));
  settings.close();
  EXPECT_FALSE(settings.isVisible());
  ASSERT_EQ(dialogs_.Boxes.size(), 1u);
  EXPECT_EQ(dialogs_.Boxes[0].Icon, BoxIcon::Stop);
  EXPECT_EQ(dialogs_.Boxes[0].Caption, kCaption);
  EXPECT_TRUE(dialogs_.Boxes[0].Text.startsWith(QStringLiteral("无法保存设置文件“") +
                                                QDir::toNativeSeparators(settingsFile)))
      << dialogs_.Boxes[0].Text.toStdString();
  EXPECT_TRUE(dialogs_.Boxes[0].Text.contains(QString::fromUtf8(GetParam().Reason)))
      << dialogs_.Boxes[0].Text.toStdString();
  if (GetParam().How == UnwritableCase::kSettingsFileIsReadOnly) {
    EXPECT_EQ(ReadFile(settingsFile), readOnly);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, SettingWindowUnwritableTest,
    ::testing::Values(
        UnwritableCase{"SettingsFileIsAFolder", UnwritableCase::kSettingsFileIsAFolder,
                       "这是一个文件夹"},
        UnwritableCase{"NoFolderCanBeWritten", UnwritableCase::kNoFolderCanBeWritten, "无法建立"},
        UnwritableCase{"SettingsFileIsReadOnly", UnwritableCase::kSettingsFileIsReadOnly, "只读"}),
    CaseName<UnwritableCase>);

// An installed program's folder (/usr/bin, C:\Program Files) cannot be written: the
// settings and the winners record go to the user's configuration folder instead.
TEST_F(SettingsWindowTest, AProgramFolderThatCannotBeWrittenKeepsTheSettingsInTheConfigFolder) {
  const QString program = Path(QStringLiteral("tovrani.exe"));  // a file: nobody writes in it
  WriteFile(program, "x");
  SetProgramFolderForTests(program + u'/');
  const QString config = Path(QStringLiteral("用户/tovrani/"));
  SetConfigFolderForTests(config);
  SettingsWindow& settings = Open();
  EXPECT_EQ(settings.SettingsFolder(), config);
  EXPECT_EQ(settings.WinnersRecord(), PathFromQString(config) / kWinnersRecordName);
  ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("抽奖"))));
  UseList("林晓 市场部\r\n王芳\r\n", QStringLiteral("抽奖/名单.txt"));
  Start();
  Roll();
  LeaveStage();
  EXPECT_EQ(ReadWinners(PathFromQString(config) / kWinnersRecordName).size(), 1u);
  settings.close();
  EXPECT_TRUE(dialogs_.Boxes.empty()) << dialogs_.Texts().join(u'\n').toStdString();
  EXPECT_EQ(
      ReadProfileString(PathFromQString(config + QStringLiteral("Kelvara.ini")), "Option", "Dict"),
      IniText(Path(QStringLiteral("抽奖/名单.txt"))));
}

// Chinese folder names on the way to the program and to the list: read, and remembered in
// the settings file's own text.
TEST_F(SettingsWindowTest, AListInAChineseFolderIsReadAndRemembered) {
  const QString program = Path(QStringLiteral("年会/抽奖/"));
  ASSERT_TRUE(QDir().mkpath(program));
  SetProgramFolderForTests(program);
  SettingsWindow& settings = Open();
  ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("抽奖"))));
  UseList("林晓 市场部\r\n王芳\r\n", QStringLiteral("抽奖/名单.txt"));
  Start();
  EXPECT_TRUE(stage_->isVisible());
  EXPECT_EQ(pool_.Entries, EntriesOf({{"林晓", "市场部"}, {"王芳", ""}}));
  LeaveStage();
  settings.close();
  EXPECT_TRUE(dialogs_.Boxes.empty()) << dialogs_.Texts().join(u'\n').toStdString();
  const std::filesystem::path ini = PathFromQString(program + QStringLiteral("Kelvara.ini"));
  EXPECT_EQ(ReadProfileString(ini, "Option", "Dict"),
            IniText(Path(QStringLiteral("抽奖/名单.txt"))));

  settings_.reset();
  stage_.reset();
  EXPECT_EQ(Open().ListPath->text(), Path(QStringLiteral("抽奖/名单.txt"))) << "the next run";
}

// On Windows the settings file holds paths in code page 936: a path with a character outside
// it is not remembered, and the organiser hears why as the window closes.
TEST_F(SettingsWindowTest, APathTheSettingsFileCannotHoldIsNotRememberedAndSaidSo) {
  SettingsWindow& settings = Open();
  UseList("林晓 市场部\r\n", QStringLiteral("명단.txt"));
  settings.close();
#ifdef _WIN32
  ASSERT_EQ(dialogs_.Boxes.size(), 1u);
  EXPECT_EQ(dialogs_.Boxes[0].Icon, BoxIcon::Stop);
  EXPECT_TRUE(dialogs_.Boxes[0].Text.startsWith(
      QStringLiteral("“") + Path(QStringLiteral("명단.txt")) + QStringLiteral("” 的路径中有")))
      << dialogs_.Boxes[0].Text.toStdString();
  EXPECT_TRUE(dialogs_.Boxes[0].Text.contains(QStringLiteral("不会记住")));
  EXPECT_EQ(Saved("Dict"), "");
#else
  EXPECT_TRUE(dialogs_.Boxes.empty()) << dialogs_.Texts().join(u'\n').toStdString();
  EXPECT_EQ(Saved("Dict"), IniText(Path(QStringLiteral("명단.txt"))));
#endif
}

// ---------------------------------------------------------------------------------------
// A whole evening

TEST_F(SettingsWindowTest, AWholeEveningThroughTheRealWindows) {
  const char* const names[] = {"林晓", "周雨桐", "陈浩然", "王芳", "赵磊", "孙悦",
                               "李娜", "吴强",   "郑洁",   "冯涛", "何静", "Zoë Müller"};
  std::string list;
  for (const char* name : names) list += std::string(name) + " 部门" + name + "\r\n";
  const QString listFile = Path(QStringLiteral("年会 名单.txt"));
  WriteFile(listFile, list);

  SettingsWindow& settings = Open();
  settings.show();
  QApplication::processEvents();
  dialogs_.Answers.push_back(listFile);
  settings.ChooseListButton->click();
  ASSERT_EQ(settings.ListPath->text(), listFile);

  // One draw: the winners the stage's big label showed, which are the ones marked drawn.
  auto draw = [&](int rolls) {
    settings.StartButton->click();
    EXPECT_TRUE(stage_->isVisible());
    EXPECT_EQ(pool_.Drawn, std::vector<bool>(std::size(names), false));
    std::vector<QString> winners;
    for (int roll = 0; roll < rolls; ++roll) {
      const QString winner = Roll(2 + roll % 3);
      EXPECT_TRUE(pool_.Drawn.at(static_cast<size_t>(engine_.Position())));
      EXPECT_EQ(NameOf(static_cast<size_t>(engine_.Position())), winner);
      EXPECT_EQ(std::count(winners.begin(), winners.end(), winner), 0)
          << winner.toStdString() << " won twice";
      winners.push_back(winner);
    }
    std::set<QString> drawn;
    for (size_t i = 0; i < pool_.Entries.size(); ++i)
      if (pool_.Drawn[i]) drawn.insert(NameOf(i));
    EXPECT_EQ(drawn, std::set<QString>(winners.begin(), winners.end()));
    // One roll left unfinished: Esc ends it without a winner.
    stage_->DrawPressed();
    stage_->RollTick();
    LeaveStage();
    EXPECT_FALSE(stage_->isVisible());
    EXPECT_FALSE(engine_.Running());
    EXPECT_EQ(static_cast<size_t>(std::count(pool_.Drawn.begin(), pool_.Drawn.end(), true)),
              winners.size());
  };

  draw(5);
  draw(8);
  EXPECT_EQ(pool_.Entries.size(), std::size(names));
  EXPECT_TRUE(dialogs_.Boxes.empty()) << dialogs_.Texts().join(u'\n').toStdString();

  settings.ExitButton->click();
  EXPECT_FALSE(settings.isVisible());
  EXPECT_EQ(Saved("Dict"), IniText(listFile));
}

// ---------------------------------------------------------------------------------------
// Lists as organisers make them

TEST_F(SettingsWindowTest, AnEmptyListIsSaidHereAndTheStageStaysClosed) {
  for (std::string_view bytes : {std::string_view(""), std::string_view("\r\n \t\r\n\r\n")}) {
    Open();
    UseList(bytes, QStringLiteral("空 名单.txt"));
    dialogs_.Boxes.clear();
    Start();
    ASSERT_EQ(dialogs_.Boxes.size(), 1u);
    EXPECT_EQ(dialogs_.Boxes[0].Icon, BoxIcon::Information);
    EXPECT_EQ(dialogs_.Boxes[0].Text, EmptyListNotice(Path(QStringLiteral("空 名单.txt"))));
    EXPECT_TRUE(dialogs_.Boxes[0].Text.contains(Path(QStringLiteral("空 名单.txt"))));
    EXPECT_FALSE(stage_->isVisible());
  }
}

TEST(UnreadableLinesNotice, GivesTheFirstTenLinesThenHowManyMore) {
  struct Case {
    std::vector<std::size_t> Lines;
    QString Text;
  } cases[] = {
      {{3},
       "名单文件“/x/名单.txt”的第 3 "
       "行有无法识别的字符，它们会显示为“�”。请检查名单文件，改正这些行。"},
      {{3, 7, 12},
       "名单文件“/x/名单.txt”的第 3、7、12 "
       "行有无法识别的字符，它们会显示为“�”。请检查名单文件，改正这些行。"},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13},
       "名单文件“/x/名单.txt”的第 1、2、3、4、5、6、7、8、9、10 行以及另外 3 行有无法识别的字符，"
       "它们会显示为“�”。请检查名单文件，改正这些行。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Lines.size());
    EXPECT_EQ(UnreadableLinesNotice(QStringLiteral("/x/名单.txt"), c.Lines), c.Text);
  }
}

TEST_F(SettingsWindowTest, UnreadableLinesAreToldOnceBeforeTheStageOpens) {
  Open();
  std::string list = "张三 市场部\r\n";
  for (int i = 0; i < 12; ++i) list += "Jos\xE9 " + std::to_string(i) + "\r\n";
  // Enough Chinese that the twelve stray bytes are clearly the exception.
  for (const char* name : {"李四", "王五", "赵六", "孙七", "周八", "吴九", "郑十"})
    list += std::string(name) + " 年会筹备委员会\r\n";
  UseList(list);
  Start();
  ASSERT_EQ(dialogs_.Boxes.size(), 1u) << dialogs_.Texts().join(u'\n').toStdString();
  EXPECT_EQ(dialogs_.Boxes[0].Text,
            UnreadableLinesNotice(Path(QStringLiteral("名单.txt")),
                                  {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
  EXPECT_TRUE(stage_->isVisible());
  EXPECT_EQ(pool_.Encoding, TextEncoding::Utf8);
  EXPECT_EQ(NameOf(0), "张三");
  EXPECT_EQ(NameOf(1), QString("Jos") + QChar::ReplacementCharacter);
}

struct RefusedListCase {
  const char* Name;
  enum { kFifo, kDevice, kSpreadsheet } Kind;
  const char* Reason;
};

class SettingWindowRefusedListTest : public SettingsWindowTest,
                                     public ::testing::WithParamInterface<RefusedListCase> {};

TEST_P(SettingWindowRefusedListTest, IsRefusedAtOnceAndThePreviousPoolKept) {
  const RefusedListCase& c = GetParam();
  SettingsWindow& settings = Open();
  UseList("林晓 市场部\r\n王芳\r\n");
  Start();
  LeaveStage();
  const std::vector<Entry> entries = pool_.Entries;

  QString bad = Path(QStringLiteral("名单.txt"));
  const PipeForTests pipe(PathFromQString(folder_), "管道.txt");
  switch (c.Kind) {
    case RefusedListCase::kFifo:
      ASSERT_TRUE(pipe.Made());
      bad = DisplayPath(pipe.Path());
      break;
    case RefusedListCase::kDevice:
      bad = DisplayPath(EndlessDevice());
      break;
    case RefusedListCase::kSpreadsheet:
      WriteFile(bad, std::string_view("PK\x03\x04\x14\0\x06\0[Content_Types].xml", 27));
      break;
  }
  settings.ListPath->setText(bad);
  Start();
  ASSERT_EQ(dialogs_.Boxes.size(), 1u);
  EXPECT_EQ(dialogs_.Boxes[0].Icon, BoxIcon::Stop);
  EXPECT_TRUE(dialogs_.Boxes[0].Text.contains(bad)) << dialogs_.Boxes[0].Text.toStdString();
  EXPECT_TRUE(dialogs_.Boxes[0].Text.contains(QString::fromUtf8(c.Reason)))
      << dialogs_.Boxes[0].Text.toStdString();
  EXPECT_FALSE(stage_->isVisible());
  EXPECT_EQ(pool_.Entries, entries);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, SettingWindowRefusedListTest,
    ::testing::Values(RefusedListCase{"Fifo", RefusedListCase::kFifo, "不是一个普通文件"},
                      RefusedListCase{"Device", RefusedListCase::kDevice, "不是一个普通文件"},
                      RefusedListCase{"Spreadsheet", RefusedListCase::kSpreadsheet,
                                      "不是文本格式的抽奖名单"}),
    CaseName<RefusedListCase>);

TEST_F(SettingsWindowTest, ARepeatedHugeNameIsCutInItsNotice) {
  Open();
  const std::string huge(5'000'000, 'x');
  UseList(huge + " A\r\n" + huge + " A\r\n");
  Start();
  ASSERT_EQ(dialogs_.Boxes.size(), 1u);
  EXPECT_LT(dialogs_.Boxes[0].Text.size(), 1000);
  EXPECT_TRUE(dialogs_.Boxes[0].Text.startsWith("发现重复的名字：\r\nxxxx"));
  EXPECT_TRUE(dialogs_.Boxes[0].Text.contains(QChar(0x2026)));
  EXPECT_TRUE(stage_->isVisible());
}

// Windows names are UTF-16: no name there is bytes in some other code page.
constexpr char kNamesAreUtf16[] = "a Windows name is UTF-16, never bytes in a code page";

TEST_F(SettingsWindowTest, FileNamesThatAreNotUtf8OpenAndAreRememberedByteForByte) {
#ifdef _WIN32
  GTEST_SKIP() << kNamesAreUtf16;
#endif
  // 抽奖名单.txt and 背景.bmp in GBK, as an archive made on Chinese Windows unpacks them.
  const std::string listName = "\xB3\xE9\xBD\xB1\xC3\xFB\xB5\xA5.txt";
  const std::string pictureName = "\xB1\xB3\xBE\xB0.bmp";
  const std::string folder = QFile::encodeName(folder_).toStdString();
  std::ofstream(folder + listName, std::ios::binary) << "林晓 市场部\r\n王芳\r\n";
  QImage picture(QSize(64, 48), QImage::Format_RGB32);
  picture.fill(QColor(0, 0, 255));
  ASSERT_TRUE(picture.save(QString::fromUtf8((folder + "blue.bmp").c_str())));
  std::filesystem::rename(folder + "blue.bmp", folder + pictureName);
  WriteFile(SettingsFile(), "[Option]\r\nDict=" + folder + listName + "\r\nBackground=" + folder +
                                pictureName + "\r\n");

  SettingsWindow& settings = Open();
  EXPECT_EQ(settings.ListPath->text(), folder_ + "抽奖名单.txt");
  EXPECT_EQ(settings.PicturePath->text(), folder_ + "背景.bmp");
  settings.OwnPicture->setChecked(true);
  Start();
  EXPECT_TRUE(dialogs_.Boxes.empty()) << dialogs_.Texts().join(u'\n').toStdString();
  ASSERT_TRUE(stage_->isVisible());
  EXPECT_EQ(pool_.Entries, EntriesOf({{"林晓", "市场部"}, {"王芳", ""}}));
  EXPECT_TRUE(stage_->Picture->HasPicture());
  LeaveStage();

  settings.ExitButton->click();
  EXPECT_EQ(Saved("Dict"), folder + listName);
  EXPECT_EQ(Saved("Background"), folder + pictureName);
}

TEST_F(SettingsWindowTest, AChosenFileWhoseNameIsNotUtf8IsFoundAgain) {
#ifdef _WIN32
  GTEST_SKIP() << kNamesAreUtf16;
#endif
  const std::string listName = "\xC3\xFB\xB5\xA5.txt";  // 名单.txt in GBK
  const std::string folder = QFile::encodeName(folder_).toStdString();
  std::ofstream(folder + listName, std::ios::binary) << "林晓 市场部\r\n";
  SettingsWindow& settings = Open();
  // A chooser hands back the name as the system decodes it, replacement characters and all.
  dialogs_.Answers.push_back(QFile::decodeName((folder + listName).c_str()));
  settings.ChooseListButton->click();
  EXPECT_EQ(settings.ListPath->text(), folder_ + "名单.txt");
  Start();
  EXPECT_TRUE(stage_->isVisible());
  EXPECT_EQ(pool_.Entries, EntriesOf({{"林晓", "市场部"}}));
}

// ---------------------------------------------------------------------------------------
// The winners record, prizes and rounds

class WinnersRecordWindowTest : public SettingsWindowTest {
 protected:
  std::filesystem::path Record() const { return PathFromQString(folder_) / kWinnersRecordName; }
  std::vector<WinnerRow> Recorded() const { return ReadWinners(Record()); }
  // The names of the record's rows, in order.
  QStringList RecordedNames() const {
    QStringList names;
    for (const WinnerRow& row : Recorded()) names << QString::fromStdString(row.Name);
    return names;
  }
  static constexpr std::string_view kTwelve =
      "林晓 市场部\r\n周雨桐 技术部\r\n陈浩然 财务部\r\n王芳 人事部\r\n赵磊 销售部\r\n"
      "孙悦 法务部\r\n李娜 研发部\r\n吴强 行政部\r\n郑洁 采购部\r\n冯涛 质量部\r\n"
      "何静 客服部\r\nZoë Müller Sales\r\n";
};

TEST_F(WinnersRecordWindowTest, NewControlsFitTheFreeBandWithoutTouchingTheOthers) {
  SettingsWindow& settings = Open();
  settings.show();
  QApplication::processEvents();
  const QList<QWidget*> added = {
      settings.PrizeLabel,          settings.PrizeChoice,   settings.PlanButton,
      settings.SkipWinners,         settings.RecordButton,  settings.NewEventButton,
      settings.ExportResultsButton, settings.SignOffButton, settings.Verifiable,
      settings.CheckInButton,       settings.HidePlaque};
  const QList<QWidget*> designed = {settings.ListLabel,        settings.ListPath,
                                    settings.ChooseListButton, settings.ListHelp,
                                    settings.SampleList,       settings.PictureLabel,
                                    settings.BuiltInPicture,   settings.OwnPicture,
                                    settings.PicturePath,      settings.ChoosePictureButton,
                                    settings.Lantern};
  for (QWidget* w : added) {
    SCOPED_TRACE(w->objectName().toStdString() + " " + w->metaObject()->className());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->parentWidget(), settings.Frame);
    EXPECT_TRUE(settings.Frame->rect().contains(w->geometry()));
    for (QWidget* other : designed) EXPECT_FALSE(w->geometry().intersects(other->geometry()));
    for (QWidget* other : added) {
      if (other != w) {
        EXPECT_FALSE(w->geometry().intersects(other->geometry()));
      }
    }
    // Nothing is cut: each control is at least as wide as its text.
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      EXPECT_GE(button->width(), button->sizeHint().width());
    }
  }
  EXPECT_EQ(settings.RecordButton->text(), "中奖记录");
  EXPECT_EQ(settings.NewEventButton->text(), "新的一场");
  EXPECT_EQ(settings.SkipWinners->text(), "已中奖者不再参与");
  EXPECT_EQ(settings.PrizeLabel->text(), "奖项：");
  EXPECT_FALSE(settings.SkipWinners->isChecked());
  // The tab order runs from the list (and who of it checked in) to the rounds to the picture.
  EXPECT_EQ(settings.ListPath->nextInFocusChain(), settings.CheckInButton);
  EXPECT_EQ(settings.CheckInButton->nextInFocusChain(), settings.PrizeChoice);
  EXPECT_EQ(settings.PrizeChoice->nextInFocusChain(), settings.PlanButton);
  EXPECT_EQ(settings.PlanButton->nextInFocusChain(), settings.RecordButton);
  EXPECT_EQ(settings.RecordButton->nextInFocusChain(), settings.NewEventButton);
  EXPECT_EQ(settings.NewEventButton->nextInFocusChain(), settings.SkipWinners);
  EXPECT_EQ(settings.SkipWinners->nextInFocusChain(), settings.Verifiable);
  EXPECT_EQ(settings.Verifiable->nextInFocusChain(), settings.ExportResultsButton);
  EXPECT_EQ(settings.ExportResultsButton->nextInFocusChain(), settings.SignOffButton);
  EXPECT_EQ(settings.SignOffButton->nextInFocusChain(), settings.BuiltInPicture);
  EXPECT_EQ(settings.BuiltInPicture->nextInFocusChain(), settings.HidePlaque);
  EXPECT_EQ(settings.HidePlaque->nextInFocusChain(), settings.OwnPicture);
  EXPECT_EQ(settings.Verifiable->text(), "公开验证");
  EXPECT_FALSE(settings.Verifiable->isChecked());
  EXPECT_FALSE(settings.SealButton->isEnabled());  // until an evening is sealed
  // 封存… stands on the foot beside 赛前检查, clear of 开始抽奖.
  EXPECT_EQ(settings.SealButton->parentWidget(), &settings);
  EXPECT_FALSE(settings.SealButton->geometry().intersects(settings.CheckButton->geometry()));
  EXPECT_FALSE(settings.SealButton->geometry().intersects(settings.StartButton->geometry()));
  EXPECT_GE(settings.SealButton->width(), settings.SealButton->sizeHint().width());
}

TEST_F(WinnersRecordWindowTest, EnterInThePrizeEditStillStartsTheDraw) {
  SettingsWindow& settings = Open();
  UseList(kTwelve);
  settings.show();
  QApplication::processEvents();
  settings.PrizeChoice->setFocus();
  Type(settings.PrizeChoice->lineEdit(), Qt::Key_Return);
  EXPECT_TRUE(stage_->isVisible());
}

TEST_F(WinnersRecordWindowTest, EachWinnerIsOnDiskWhenTheStopReturns) {
  SettingsWindow& settings = Open();
  UseList(kTwelve);
  settings.PrizeChoice->setEditText(QStringLiteral(" 三等奖 "));
  Start();
  EXPECT_FALSE(std::filesystem::exists(Record()));
  const QString first = Roll();
  std::vector<WinnerRow> rows = Recorded();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(QString::fromStdString(rows[0].Name), first);
  EXPECT_EQ(rows[0].Remark, pool_.Entries[static_cast<size_t>(engine_.Position())].Remark);
  EXPECT_EQ(rows[0].Prize, "三等奖");
  EXPECT_EQ(QString::fromStdString(rows[0].ListFile), Path(QStringLiteral("名单.txt")));
  EXPECT_TRUE(QDateTime::fromString(QString::fromStdString(rows[0].Time),
                                    QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                  .isValid())
      << rows[0].Time;
  const QString second = Roll();
  EXPECT_EQ(RecordedNames(), (QStringList{first, second}));
  // A roll left with Esc has no winner and no row.
  stage_->DrawPressed();
  stage_->RollTick();
  LeaveStage();
  EXPECT_EQ(Recorded().size(), 2u);
  EXPECT_TRUE(dialogs_.Boxes.empty()) << dialogs_.Texts().join(u'\n').toStdString();
}

TEST_F(WinnersRecordWindowTest, TheStageShowsThePrizeAboveTheNameInGold) {
  SettingsWindow& settings = Open();
  UseList(kTwelve);
  settings.PrizeChoice->setEditText(QStringLiteral("一等奖"));
  Start();
  ASSERT_TRUE(stage_->Plaque->isVisible());
  EXPECT_EQ(stage_->Plaque->Title(), "一等奖");
  EXPECT_LE(stage_->Plaque->geometry().bottom(), stage_->NameLabel->geometry().top());
  EXPECT_GE(stage_->Plaque->geometry().top(), stage_->KeyHint->geometry().bottom());
  LeaveStage();
  settings.PrizeChoice->clearEditText();
  Start();
  EXPECT_FALSE(stage_->Plaque->isVisible());
}

TEST_F(WinnersRecordWindowTest, WithTheBoxCheckedEarlierWinnersNeverRollAgain) {
  SettingsWindow& settings = Open();
  UseList(kTwelve);
  settings.SkipWinners->setChecked(true);
  Start();
  QStringList won;
  for (int i = 0; i < 4; ++i) won << Roll(2 + i);
  LeaveStage();

  // A second 开始抽奖 builds the pool anew and keeps the four out.
  Start();
  ASSERT_TRUE(stage_->isVisible());
  for (size_t i = 0; i < pool_.Entries.size(); ++i)
    EXPECT_EQ(pool_.Drawn[i], won.contains(NameOf(i))) << NameOf(i).toStdString();
  stage_->DrawPressed();
  for (int i = 0; i < 200; ++i) {
    stage_->RollTick();
    EXPECT_FALSE(won.contains(stage_->NameLabel->Text()))
        << stage_->NameLabel->Text().toStdString();
  }
  LeaveStage();

  // With the box cleared, the Part's draw: everyone rolls again.
  settings.SkipWinners->setChecked(false);
  Start();
  EXPECT_EQ(pool_.Drawn, std::vector<bool>(12, false));
}

TEST_F(WinnersRecordWindowTest, AfterARestartTheEveningGoesOnWhereItStopped) {
  QStringList won;
  {
    SettingsWindow& settings = Open();
    UseList(kTwelve);
    settings.SkipWinners->setChecked(true);
    settings.PrizeChoice->setEditText(QStringLiteral("二等奖"));
    Start();
    won << Roll() << Roll(4);
    LeaveStage();
    settings.close();
  }
  TearDown();
  SetUp();
  SettingsWindow& settings = Open();
  EXPECT_TRUE(settings.SkipWinners->isChecked());
  EXPECT_EQ(settings.PrizeChoice->currentText(), "二等奖");
  Start();
  ASSERT_TRUE(stage_->isVisible());
  EXPECT_EQ(std::count(pool_.Drawn.begin(), pool_.Drawn.end(), true), 2);
  for (size_t i = 0; i < pool_.Entries.size(); ++i)
    EXPECT_EQ(pool_.Drawn[i], won.contains(NameOf(i)));
}

TEST_F(WinnersRecordWindowTest, WhenEveryoneHasWonTheStageStaysClosed) {
  SettingsWindow& settings = Open();
  UseList("林晓 市场部\r\nTom Sales\r\n");
  settings.SkipWinners->setChecked(true);
  Start();
  Roll();
  Roll();
  LeaveStage();
  WriteFile(Path(QStringLiteral("名单.txt")), "林晓 市场部\r\nTOM sales\r\n");
  Start();
  EXPECT_FALSE(stage_->isVisible());
  ASSERT_EQ(dialogs_.Boxes.size(), 1u);
  EXPECT_EQ(dialogs_.Boxes[0].Text,
            AllWonNotice(Path(QStringLiteral("名单.txt")), Path(QStringLiteral("中奖记录.csv"))));
}

TEST_F(WinnersRecordWindowTest, ARecordThatCannotBeWrittenNeverStopsTheShowAndNobodyIsLost) {
  SettingsWindow& settings = Open();
  UseList(kTwelve);
  settings.PrizeChoice->setEditText(QStringLiteral("三等奖"));
  ASSERT_TRUE(QDir().mkdir(Path(QStringLiteral("中奖记录.csv"))));  // in the way of the file
  Start();
  const QString first = Roll();
  const QString second = Roll();
  EXPECT_TRUE(stage_->isVisible());
  EXPECT_EQ(stage_->NameLabel->Text(), second);
  EXPECT_TRUE(stage_->RemarkLabel->isVisible());
  EXPECT_TRUE(dialogs_.Boxes.empty());  // nothing pops up in front of the audience
  LeaveStage();
  QApplication::processEvents();
  ASSERT_EQ(dialogs_.Boxes.size(), 1u);
  const QString report = dialogs_.Boxes[0].Text;
  EXPECT_EQ(dialogs_.Boxes[0].Icon, BoxIcon::Stop);
  EXPECT_TRUE(report.contains(Path(QStringLiteral("中奖记录.csv")))) << report.toStdString();
  EXPECT_TRUE(report.contains(QStringLiteral("这是一个文件夹"))) << report.toStdString();
  EXPECT_TRUE(report.contains(QStringLiteral("三等奖 ") + first)) << report.toStdString();
  EXPECT_TRUE(report.contains(QStringLiteral("三等奖 ") + second)) << report.toStdString();

  // Once the way is clear, the waiting winners go in first, in order.
  ASSERT_TRUE(QDir().rmdir(Path(QStringLiteral("中奖记录.csv"))));
  Start();
  const QString third = Roll();
  EXPECT_EQ(RecordedNames(), (QStringList{first, second, third}));
  EXPECT_TRUE(settings.UnsavedWinners().empty());
}

// A batch stopped while the record cannot be written waits whole, is counted on the stage
// and goes in whole, with the next batch, once the record can be written again.
TEST_F(WinnersRecordWindowTest, ABatchThatCannotBeWrittenWaitsWholeAndGoesInWithTheNext) {
  SettingsWindow& settings = Open();
  UseList(kTwelve);
  settings.PlanEditor = [](PrizePlan& edited) {
    edited = {{"三等奖", 8, 4, ""}};
    return true;
  };
  settings.PlanButton->click();
  Start();
  ASSERT_TRUE(stage_->isVisible());
  ASSERT_TRUE(QDir().mkdir(Path(QStringLiteral("中奖记录.csv"))));
  Roll();
  QStringList first;
  for (int i = 0; i < 4; ++i) first << stage_->Grid->Name(i);
  EXPECT_EQ(settings.UnsavedWinners().size(), 4u);
  EXPECT_TRUE(stage_->WaitingNotice->isVisible());
  EXPECT_EQ(stage_->WaitingNotice->Text(), "中奖记录未写入：4 人");
  ASSERT_TRUE(QDir().rmdir(Path(QStringLiteral("中奖记录.csv"))));
  Roll();
  QStringList all = first;
  for (int i = 0; i < 4; ++i) all << stage_->Grid->Name(i);
  EXPECT_EQ(RecordedNames(), all);
  EXPECT_FALSE(stage_->WaitingNotice->isVisible());
  EXPECT_TRUE(dialogs_.Boxes.empty()) << dialogs_.Texts().join(u'\n').toStdString();
}

// Excel locks a CSV it has open, and every winner after that could not be written: the
// organiser looks at a copy in the temporary folder, never at the record itself.
TEST_F(WinnersRecordWindowTest, TheRecordButtonOpensACopyOfTheRecordOrSaysThereIsNone) {
  SettingsWindow& settings = Open();
  settings.RecordButton->click();
  ASSERT_EQ(dialogs_.Boxes.size(), 1u);
  EXPECT_TRUE(dialogs_.Boxes[0].Text.startsWith(QStringLiteral("还没有中奖记录")));
  EXPECT_TRUE(dialogs_.Opened.isEmpty());

  UseList(kTwelve);
  Start();
  Roll();
  LeaveStage();
  settings.RecordButton->click();
  ASSERT_EQ(dialogs_.Opened.size(), 1);
  const QFileInfo copy(dialogs_.Opened[0]);
  EXPECT_EQ(copy.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
  EXPECT_TRUE(
      QRegularExpression(QStringLiteral("^中奖记录（查看 \\d\\d时\\d\\d分\\d\\d秒）\\.csv$"))
          .match(copy.fileName())
          .hasMatch())
      << copy.fileName().toStdString();
  const std::string record = ReadFile(Path(QStringLiteral("中奖记录.csv")));
  EXPECT_EQ(ReadFile(copy.filePath()), record);
  QFile::remove(copy.filePath());

  // The record itself stays free for the next winner, which the copy does not have.
  Start();
  const QString next = Roll();
  LeaveStage();
  EXPECT_EQ(RecordedNames().size(), 2);
  EXPECT_EQ(RecordedNames().back(), next);
  EXPECT_TRUE(dialogs_.Boxes.size() == 1u) << dialogs_.Texts().join(u'\n').toStdString();
}

TEST(ViewingCopyNameTest, SaysItIsACopyAndWhenWithoutColons) {
  EXPECT_EQ(ViewingCopyName(QDateTime(QDate(2026, 12, 31), QTime(20, 31, 5))),
            QStringLiteral("中奖记录（查看 20时31分05秒）.csv"));
}

// Winners who wait in memory because the record could not be written won all the same: with
// 已中奖者不再参与 they are out of the next draw, and the stage tells the operator they wait.
TEST_F(WinnersRecordWindowTest, WinnersWaitingToBeWrittenAreKeptOutAndShownOnTheStage) {
  SettingsWindow& settings = Open();
  UseList(kTwelve);
  settings.SkipWinners->setChecked(true);
  Start();
  EXPECT_FALSE(stage_->WaitingNotice->isVisible());
  ASSERT_TRUE(QDir().mkdir(Path(QStringLiteral("中奖记录.csv"))));  // in the way of the file
  const QString first = Roll();
  EXPECT_TRUE(stage_->WaitingNotice->isVisible());
  EXPECT_EQ(stage_->WaitingNotice->Text(), QStringLiteral("中奖记录未写入：1 人"));
  const QString second = Roll();
  EXPECT_EQ(stage_->WaitingNotice->Text(), QStringLiteral("中奖记录未写入：2 人"));
  LeaveStage();
  QApplication::processEvents();
  dialogs_.Boxes.clear();  // the report of the two waiting winners

  // The way is clear again, but nobody was written yet: they still wait.
  ASSERT_TRUE(QDir().rmdir(Path(QStringLiteral("中奖记录.csv"))));
  Start();  // the same list is read again
  ASSERT_TRUE(stage_->isVisible());
  EXPECT_TRUE(stage_->WaitingNotice->isVisible()) << "they still wait";
  QStringList drawn;
  for (size_t i = 0; i < pool_.Entries.size(); ++i)
    if (pool_.Drawn[i]) drawn << NameOf(i);
  EXPECT_EQ(drawn.size(), 2);
  EXPECT_TRUE(drawn.contains(first) && drawn.contains(second)) << drawn.join(u' ').toStdString();

  // At the next stop they go in, and the notice goes.
  const QString third = Roll();
  EXPECT_FALSE(stage_->WaitingNotice->isVisible());
  EXPECT_EQ(RecordedNames(), (QStringList{first, second, third}));
  LeaveStage();
}

TEST_F(WinnersRecordWindowTest, ANewEventKeepsTheOldRecordUnderItsTime) {
  SettingsWindow& settings = Open();
  UseList(kTwelve);
  settings.SkipWinners->setChecked(true);
  Start();
  const QString winner = Roll();
  LeaveStage();
  const std::string before = ReadFile(Path(QStringLiteral("中奖记录.csv")));

  dialogs_.YesNoAnswers.push_back(false);  // 否: nothing happens
  settings.NewEventButton->click();
  ASSERT_EQ(dialogs_.Questions.size(), 1u);
  EXPECT_EQ(ReadFile(Path(QStringLiteral("中奖记录.csv"))), before);

  dialogs_.YesNoAnswers.push_back(true);
  settings.NewEventButton->click();
  EXPECT_FALSE(std::filesystem::exists(Record()));
  const QStringList archives =
      QDir(folder_).entryList({QStringLiteral("中奖记录-*.csv")}, QDir::Files);
  ASSERT_EQ(archives.size(), 1);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^中奖记录-\\d{8}-\\d{6}\\.csv$"))
                  .match(archives[0])
                  .hasMatch())
      << archives[0].toStdString();
  EXPECT_EQ(ReadFile(folder_ + archives[0]), before);
  EXPECT_TRUE(dialogs_.Questions[1].Text.contains(archives[0]));

  // Nobody is excluded in the new event.
  Start();
  EXPECT_EQ(pool_.Drawn, std::vector<bool>(12, false));
  (void)winner;
}

TEST_F(WinnersRecordWindowTest, ThreeRoundsOfAnEveningInTheRecord) {
  SettingsWindow& settings = Open();
  UseList(kTwelve);
  settings.SkipWinners->setChecked(true);
  const struct {
    const char* Prize;
    int Winners;
  } rounds[] = {{"三等奖", 5}, {"二等奖", 3}, {"一等奖", 1}};
  QStringList everyone;
  for (const auto& round : rounds) {
    settings.PrizeChoice->setEditText(QString::fromUtf8(round.Prize));
    Start();
    ASSERT_TRUE(stage_->isVisible());
    EXPECT_EQ(stage_->Plaque->Title(), QString::fromUtf8(round.Prize));
    for (int i = 0; i < round.Winners; ++i) {
      const QString winner = Roll(2 + i);
      EXPECT_FALSE(everyone.contains(winner)) << winner.toStdString() << " won twice";
      everyone << winner;
    }
    LeaveStage();
  }
  const std::vector<WinnerRow> rows = Recorded();
  ASSERT_EQ(rows.size(), 9u);
  EXPECT_EQ(RecordedNames(), everyone);
  for (size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(rows[i].Prize, i < 5 ? "三等奖" : i < 8 ? "二等奖" : "一等奖");
  EXPECT_TRUE(dialogs_.Boxes.empty()) << dialogs_.Texts().join(u'\n').toStdString();
  settings.ExitButton->click();
  EXPECT_EQ(Saved("Prize"), IniTextFromUtf8("一等奖").value());  // code page 936 on Windows
  EXPECT_EQ(Saved("SkipWinners"), "1");
}

// A plan of prizes: the choice shows each prize's progress, the stage draws the chosen one
// in batches, and after a restart both go on from the record; a new event starts at zero.
TEST_F(WinnersRecordWindowTest, APlanGoesOnFromTheRecordAfterARestart) {
  const PrizePlan plan = {{"三等奖", 6, 3, ""}, {"二等奖", 2, 2, ""}, {"一等奖", 1, 1, ""}};
  {
    SettingsWindow& settings = Open();
    UseList(kTwelve);
    settings.PlanEditor = [&](PrizePlan& edited) {
      edited = plan;
      return true;
    };
    EXPECT_FALSE(settings.KeysTip->isVisibleTo(&settings));
    settings.PlanButton->click();
    EXPECT_FALSE(settings.PrizeChoice->isEditable());
    ASSERT_EQ(settings.PrizeChoice->count(), 3);
    EXPECT_EQ(settings.PrizeChoice->itemText(0), "三等奖（0/6）");
    EXPECT_EQ(settings.PrizeChoice->currentIndex(), 0);
    // The first time a plan is used, the window says where the stage's keys are.
    EXPECT_TRUE(settings.KeysTip->isVisibleTo(&settings));
    EXPECT_TRUE(settings.KeysTip->text().contains(QStringLiteral("F1")));
    EXPECT_FALSE(settings.KeysTip->geometry().intersects(settings.StartButton->geometry()));
    Start();
    ASSERT_TRUE(stage_->isVisible());
    EXPECT_FALSE(settings.KeysTip->isVisibleTo(&settings));
    Roll();
    EXPECT_EQ(stage_->Grid->Count(), 3);
    LeaveStage();
    EXPECT_EQ(settings.PrizeChoice->itemText(0), "三等奖（3/6）");
    settings.close();
  }
  const std::vector<WinnerRow> first = Recorded();
  ASSERT_EQ(first.size(), 3u);
  for (const WinnerRow& row : first) EXPECT_EQ(row.Prize, "三等奖");

  TearDown();
  SetUp();
  SettingsWindow& settings = Open();
  EXPECT_EQ(settings.Plan(), plan);
  EXPECT_EQ(settings.PrizeChoice->itemText(0), "三等奖（3/6）");
  EXPECT_EQ(settings.PrizeChoice->currentText(), "三等奖（3/6）");
  Start();
  EXPECT_EQ(stage_->Plaque->Progress(), "第 1 批 · 3 / 6");
  Roll();
  EXPECT_EQ(stage_->Plaque->Progress(), "三等奖 已全部抽出");
  stage_->DrawPressed();  // 三等奖's roll of honour
  stage_->DrawPressed();  // 下一项：二等奖
  EXPECT_EQ(stage_->Plaque->Title(), "二等奖");
  LeaveStage();
  // The window picks up where the stage left off.
  EXPECT_EQ(settings.PrizeChoice->currentText(), "二等奖（0/2）");
  EXPECT_EQ(settings.PrizeChoice->itemText(0), "三等奖（6/6）");
  EXPECT_EQ(Recorded().size(), 6u);

  dialogs_.YesNoAnswers.push_back(true);
  settings.NewEventButton->click();
  EXPECT_EQ(settings.PrizeChoice->itemText(0), "三等奖（0/6）");
  EXPECT_EQ(settings.PrizeChoice->itemText(1), "二等奖（0/2）");
  // A new event starts again at the plan's first prize.
  EXPECT_EQ(settings.PrizeChoice->currentIndex(), 0);
  settings.ExitButton->click();
  EXPECT_EQ(Saved("Prize"), IniTextFromUtf8("三等奖").value());
  EXPECT_TRUE(dialogs_.Boxes.empty()) << dialogs_.Texts().join(u'\n').toStdString();
}

// A winner voided on the stage: the record keeps a row for the void and one for the
// replacement; the void does not count for the prize, and after a restart the voided
// entrant stays out with the box ticked.
TEST_F(WinnersRecordWindowTest, AVoidIsRecordedAndKeepsTheEntrantOutAfterARestart) {
  QString absent;
  {
    SettingsWindow& settings = Open();
    UseList(kTwelve);
    settings.SkipWinners->setChecked(true);
    settings.PlanEditor = [](PrizePlan& edited) {
      edited = {{"三等奖", 6, 3, ""}};
      return true;
    };
    settings.PlanButton->click();
    Start();
    Roll();
    absent = stage_->Grid->Name(1);
    stage_->SelectWinner(1);
    stage_->VoidPressed();
    stage_->VoidPressed();
    stage_->RollTick();
    stage_->DrawPressed();
    LeaveStage();
    const std::vector<WinnerRow> rows = Recorded();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(QString::fromStdString(rows[3].Name), absent);
    EXPECT_EQ(rows[3].Note, "作废：未到场");
    EXPECT_EQ(rows[3].Prize, "三等奖");
    EXPECT_EQ(rows[4].Note, "");
    EXPECT_EQ(QString::fromStdString(rows[4].Name), stage_->Grid->Name(1));
    EXPECT_EQ(settings.PrizeChoice->itemText(0), "三等奖（3/6）");
    settings.close();
  }
  TearDown();
  SetUp();
  SettingsWindow& settings = Open();
  EXPECT_EQ(settings.PrizeChoice->itemText(0), "三等奖（3/6）");
  Start();
  EXPECT_EQ(std::count(pool_.Drawn.begin(), pool_.Drawn.end(), true), 4);
  for (size_t i = 0; i < pool_.Entries.size(); ++i)
    EXPECT_TRUE(NameOf(i) != absent || pool_.Drawn[i]);
  EXPECT_TRUE(dialogs_.Boxes.empty()) << dialogs_.Texts().join(u'\n').toStdString();
}

// The program ended (or crashed) with a prize remembered that the record shows all drawn:
// the choice stands on the next prize with some left.
TEST_F(WinnersRecordWindowTest, ARememberedPrizeAllDrawnGivesWayToTheNext) {
  WriteFile(SettingsFile(), "[Option]\r\nPrize=" + IniTextFromUtf8("三等奖").value() +
                                "\r\n[Prizes]\r\nPrize1=" + IniTextFromUtf8("三等奖|2|2").value() +
                                "\r\nPrize2=" + IniTextFromUtf8("二等奖|1|1").value() + "\r\n");
  AppendWinners(Record(),
                {{"t", "三等奖", "林晓", "市场部", "f"}, {"t", "三等奖", "王芳", "", "f"}});
  SettingsWindow& settings = Open();
  EXPECT_EQ(settings.PrizeChoice->currentText(), "二等奖（0/1）");
  EXPECT_EQ(settings.PrizeChoice->itemText(0), "三等奖（2/2）");
}

TEST_F(WinnersRecordWindowTest, LeftAloneTheNewControlsChangeNothingOfTheDraw) {
  SettingsWindow& settings = Open();
  UseList(kTwelve);
  Start();
  Roll();
  Roll();
  LeaveStage();
  Start();
  EXPECT_EQ(pool_.Drawn, std::vector<bool>(12, false));
  EXPECT_FALSE(stage_->Plaque->isVisible());
  settings.ExitButton->click();
  EXPECT_EQ(
      ReadFile(SettingsFile()),
      "[Option]\r\nDict=" + IniText(Path(QStringLiteral("名单.txt"))) + "\r\nBackground=\r\n");
}

// After Esc and 开始抽奖 the plan stands on the next prize: the earlier grid is gone and
// cannot be voided under it; a void on the screen names its own winner's prize.
TEST_F(WinnersRecordWindowTest, AVoidReachesOnlyThisShowingsWinnersUnderTheirOwnPrize) {
  SettingsWindow& settings = Open();
  UseList(kTwelve);
  settings.PlanEditor = [](PrizePlan& edited) {
    edited = {{"三等奖", 3, 3, ""}, {"二等奖", 2, 2, ""}};
    return true;
  };
  settings.PlanButton->click();
  Start();
  Roll();
  const QStringList third = {stage_->Grid->Name(0), stage_->Grid->Name(1), stage_->Grid->Name(2)};
  LeaveStage();
  EXPECT_EQ(settings.PrizeChoice->currentText(), "二等奖（0/2）");
  Start();
  stage_->SelectNextWinner(1);
  stage_->VoidPressed();
  stage_->VoidPressed();
  EXPECT_EQ(stage_->SelectedWinner(), -1);
  EXPECT_FALSE(engine_.Running());
  EXPECT_EQ(Recorded().size(), 3u);
  EXPECT_EQ(settings.PrizeChoice->itemText(0), "三等奖（3/3）");

  Roll();  // 二等奖, two of them
  stage_->SelectWinner(1);
  const QString absent = stage_->Grid->Name(1);
  stage_->VoidPressed();
  stage_->VoidPressed();
  for (int i = 0; i < 3; ++i) stage_->RollTick();
  EXPECT_FALSE(third.contains(stage_->Grid->Name(1))) << "a winner of the earlier prize";
  stage_->DrawPressed();
  LeaveStage();
  const std::vector<WinnerRow> rows = Recorded();
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(QString::fromStdString(rows[5].Name), absent);
  EXPECT_EQ(rows[5].Prize, "二等奖");
  EXPECT_EQ(rows[5].Note, "作废：未到场");
  EXPECT_EQ(rows[6].Prize, "二等奖");
  EXPECT_EQ(settings.PrizeChoice->itemText(1), "二等奖（2/2）");
  EXPECT_TRUE(dialogs_.Boxes.empty()) << dialogs_.Texts().join(u'\n').toStdString();
}

// With earlier winners taking part, a prize's own winners still never roll for it again:
// not after Esc and 开始抽奖, nor after a restart.
TEST_F(WinnersRecordWindowTest, APrizesWinnersNeverRollForItAgain) {
  QStringList won;
  {
    SettingsWindow& settings = Open();
    UseList(kTwelve);
    ASSERT_FALSE(settings.SkipWinners->isChecked());
    settings.PlanEditor = [](PrizePlan& edited) {
      edited = {{"三等奖", 12, 4, ""}};
      return true;
    };
    settings.PlanButton->click();
    // A new plan ticks 已中奖者不再参与; the organiser unticks it.
    settings.SkipWinners->setChecked(false);
    for (int showing = 0; showing < 2; ++showing) {
      Start();
      Roll();
      for (int i = 0; i < 4; ++i) won << stage_->Grid->Name(i);
      LeaveStage();
    }
    settings.close();
  }
  TearDown();
  SetUp();
  Open();
  Start();
  Roll();
  for (int i = 0; i < 4; ++i) won << stage_->Grid->Name(i);
  won.removeDuplicates();
  EXPECT_EQ(won.size(), 12);
}

// A plan goes on from the record: a record that is there but cannot be read stops the draw
// with a word on what to do, instead of starting every prize again from zero.
TEST_F(WinnersRecordWindowTest, ARecordThatCannotBeReadStopsAPlansDraw) {
  SettingsWindow& settings = Open();
  UseList(kTwelve);
  settings.PlanEditor = [](PrizePlan& edited) {
    edited = {{"三等奖", 8, 4, ""}};
    return true;
  };
  settings.PlanButton->click();
  ASSERT_TRUE(QDir().mkdir(Path(QStringLiteral("中奖记录.csv"))));
  Start();
  EXPECT_FALSE(stage_->isVisible());
  ASSERT_EQ(dialogs_.Boxes.size(), 1u);
  EXPECT_TRUE(dialogs_.Boxes[0].Text.contains(Path(QStringLiteral("中奖记录.csv"))));
  EXPECT_TRUE(dialogs_.Boxes[0].Text.contains(QStringLiteral("再按“开始抽奖”")));
}

// Winners that wait are tried again as the stage closes; 新的一场 refuses while any still
// wait, saying who; the counts are of people, and a waiting void shows as a void.
TEST_F(WinnersRecordWindowTest, WaitingWinnersAreTriedAgainAndHoldBackANewEvening) {
  SettingsWindow& settings = Open();
  UseList(kTwelve);
  settings.SkipWinners->setChecked(true);
  settings.PlanEditor = [](PrizePlan& edited) {
    edited = {{"三等奖", 8, 4, ""}};
    return true;
  };
  settings.PlanButton->click();
  Start();
  Roll();
  // The record in the way: winners wait.
  ASSERT_TRUE(
      QFile::rename(Path(QStringLiteral("中奖记录.csv")), Path(QStringLiteral("aside.csv"))));
  ASSERT_TRUE(QDir().mkdir(Path(QStringLiteral("中奖记录.csv"))));
  Roll();
  stage_->SelectWinner(2);
  const QString absent = stage_->Grid->Name(2);
  stage_->VoidPressed();
  stage_->VoidPressed();
  stage_->RollTick();
  stage_->DrawPressed();
  EXPECT_EQ(settings.UnsavedWinners().size(), 6u);
  EXPECT_EQ(stage_->WaitingNotice->Text(), "中奖记录未写入：5 人");
  LeaveStage();
  QApplication::processEvents();
  ASSERT_EQ(dialogs_.Boxes.size(), 1u);
  const QString report = dialogs_.Boxes[0].Text;
  EXPECT_TRUE(report.startsWith(QStringLiteral("下面 5 位中奖者"))) << report.toStdString();
  EXPECT_TRUE(report.contains(QRegularExpression(absent + QStringLiteral(" \\S+（作废：未到场）"))))
      << report.toStdString();
  dialogs_.Boxes.clear();

  settings.NewEventButton->click();
  ASSERT_EQ(dialogs_.Boxes.size(), 1u);
  EXPECT_TRUE(dialogs_.Boxes[0].Text.contains(QStringLiteral("新的一场还不能开始")));
  EXPECT_TRUE(dialogs_.Boxes[0].Text.contains(absent));
  EXPECT_TRUE(QFileInfo::exists(Path(QStringLiteral("aside.csv"))));
  dialogs_.Boxes.clear();

  // The way clear again, closing the stage writes them in. Windows may keep the name of a
  // folder just removed a moment longer (its delete pending while something still looks at
  // it): under Wine the record's name was once not free yet for the rename straight after.
  ASSERT_TRUE(QDir().rmdir(Path(QStringLiteral("中奖记录.csv"))));
  QElapsedTimer waited;
  waited.start();
  while (!QFile::rename(Path(QStringLiteral("aside.csv")), Path(QStringLiteral("中奖记录.csv")))) {
    ASSERT_LT(waited.elapsed(), 3000) << "the record's name never came free";
    QThread::msleep(10);
  }
  Start();
  LeaveStage();
  QApplication::processEvents();
  EXPECT_TRUE(settings.UnsavedWinners().empty());
  EXPECT_EQ(Recorded().size(), 10u);
  // Eight winners kept out, the voided absentee too, but not counted as a winner.
  EXPECT_TRUE(ListSummaryShown().contains(QStringLiteral("已中奖 8 人")))
      << ListSummaryShown().toStdString();
  EXPECT_TRUE(dialogs_.Boxes.empty()) << dialogs_.Texts().join(u'\n').toStdString();
}

// The program ends: winners still waiting get a last try, and those the record still
// cannot take are shown so that nobody is lost.
TEST_F(WinnersRecordWindowTest, WaitingWinnersAreTriedAgainWhenTheProgramEnds) {
  SettingsWindow& settings = Open();
  UseList(kTwelve);
  Start();
  ASSERT_TRUE(QDir().mkdir(Path(QStringLiteral("中奖记录.csv"))));
  const QString first = Roll();
  LeaveStage();
  QApplication::processEvents();
  dialogs_.Boxes.clear();
  Start();
  const QString second = Roll();
  LeaveStage();
  QApplication::processEvents();
  dialogs_.Boxes.clear();
  ASSERT_TRUE(QDir().rmdir(Path(QStringLiteral("中奖记录.csv"))));
  ASSERT_TRUE(QDir().mkdir(Path(QStringLiteral("中奖记录.csv"))));
  settings.close();
  ASSERT_EQ(dialogs_.Boxes.size(), 1u);
  EXPECT_TRUE(dialogs_.Boxes[0].Text.contains(first));
  EXPECT_TRUE(dialogs_.Boxes[0].Text.contains(second));
  dialogs_.Boxes.clear();

  ASSERT_TRUE(QDir().rmdir(Path(QStringLiteral("中奖记录.csv"))));
  settings.close();
  EXPECT_EQ(RecordedNames(), (QStringList{first, second}));
  EXPECT_TRUE(settings.UnsavedWinners().empty());
  EXPECT_TRUE(dialogs_.Boxes.empty()) << dialogs_.Texts().join(u'\n').toStdString();
}

TEST(UnsavedWinnersNotice, ListsEveryWinnerWithTimeAndPrize) {
  EXPECT_EQ(UnsavedWinnersNotice("/x/中奖记录.csv", "磁盘空间不足",
                                 {{"2026-12-15 20:00:01", "三等奖", "张三", "市场部", ""},
                                  {"2026-12-15 20:00:09", "", "李四", "", ""}}),
            "下面 2 位中奖者没能写入中奖记录“/x/中奖记录.csv”（磁盘空间不足），请记下来：\r\n"
            "2026-12-15 20:00:01 三等奖 张三 市场部\r\n2026-12-15 20:00:09 李四 ");
  EXPECT_TRUE(UnsavedWinnersNotice("/x/中奖记录.csv", "磁盘空间不足",
                                   {{"t", "三等奖", "张三", "市场部", "", kAbsentNote}})
                  .endsWith(QStringLiteral("张三 市场部（作废：未到场）")));
}

TEST(UnreadableRecordNotice, TheProblemIsASentenceOfItsOwnBeforeTheAdvice) {
  for (const QString& problem : {QStringLiteral("无法读取文件“/x/中奖记录.csv”：没有读取权限"),
                                 QStringLiteral("无法读取文件“/x/中奖记录.csv”：没有读取权限。")}) {
    const QString notice = UnreadableRecordNotice(problem);
    EXPECT_TRUE(notice.startsWith(
        QStringLiteral("无法读取文件“/x/中奖记录.csv”：没有读取权限。\r\n奖项的进度")))
        << notice.toStdString();
    EXPECT_TRUE(notice.endsWith(u'。'));
  }
}

TEST(ArchiveName, CarriesTheDateAndTimeToTheSecond) {
  EXPECT_EQ(ArchiveName(QDateTime(QDate(2026, 12, 31), QTime(23, 5, 9))),
            "中奖记录-20261231-230509.csv");
}

}  // namespace
}  // namespace tovrani

namespace tovrani {
namespace {

// ---------------------------------------------------------------------------------------
// The line under the list's path

TEST_F(SettingsWindowTest, TheLineUnderTheListSaysWhoIsInAndFollowsEveryChange) {
  SettingsWindow& settings = Open();
  ListSummaryShown();  // the sample list or nothing, from the settings file
  settings.ListPath->setText(QDir::toNativeSeparators(
      QStringLiteral(TOVRANI_TEST_DATA) + QStringLiteral("/sheets/header-numbers.xlsx")));
  EXPECT_EQ(ListSummaryShown(), QStringLiteral("共 4 人 · 姓名列：姓名 · 备注取自：工号 部门"));

  UseList("林晓 市场部\r\n王芳\r\n林晓 市场部\r\n");
  EXPECT_EQ(ListSummaryShown(), QStringLiteral("共 2 人 · 略过重复 1 人"));

  // With earlier winners kept out, how many of them are on the list.
  settings.SkipWinners->setChecked(true);
  EXPECT_EQ(ListSummaryShown(), QStringLiteral("共 2 人 · 略过重复 1 人 · 已中奖 0 人"));
  Start();
  dialogs_.Boxes.clear();  // the repeat's notice
  stage_->DrawPressed();
  stage_->RollTick();
  stage_->DrawPressed();
  LeaveStage();
  EXPECT_EQ(ListSummaryShown(), QStringLiteral("共 2 人 · 略过重复 1 人 · 已中奖 1 人"));

  settings.ListPath->setText(Path(QStringLiteral("不在这里.txt")));
  EXPECT_EQ(
      ListSummaryShown(),
      QStringLiteral("无法读取文件“%1”：文件不存在。").arg(Path(QStringLiteral("不在这里.txt"))));
  EXPECT_TRUE(
      settings.ListSummaryLine->text().startsWith(QStringLiteral("无法读取：文件不存在 · ")));
  settings.ListPath->setText(QString());
  EXPECT_EQ(ListSummaryShown(), QString());
}

// The line says the reason first and the file after it; a long path gives up its middle,
// never the reason or the file's name.
TEST(ListProblemLine, TheReasonComesFirstAndThePathIsShortenedInTheMiddle) {
  const QFontMetrics metrics(FontOf(QStringLiteral("MS Sans Serif"), 12));
  const QString path = QStringLiteral("D:\\年会\\二〇二六\\行政部\\各部门汇总\\最终版\\名单.txt");
  const QString reason = QStringLiteral("这不是一个普通文件");
  const struct {
    int Width;
    bool Whole;
  } cases[] = {{2000, true}, {437, false}, {300, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Width);
    const QString line = ListProblemLine(reason, path, metrics, c.Width);
    EXPECT_TRUE(line.startsWith(QStringLiteral("无法读取：这不是一个普通文件 · D:")))
        << line.toStdString();
    EXPECT_TRUE(line.endsWith(QStringLiteral("名单.txt"))) << line.toStdString();
    EXPECT_EQ(line.contains(QStringLiteral("…")), !c.Whole);
    EXPECT_LE(metrics.horizontalAdvance(line), c.Width);
  }
  // Too narrow for the path: the reason still comes first.
  const QString narrow = ListProblemLine(reason, path, metrics, 120);
  EXPECT_TRUE(narrow.startsWith(QStringLiteral("无法读取："))) << narrow.toStdString();
  EXPECT_LE(metrics.horizontalAdvance(narrow), 120);
}

TEST_F(SettingsWindowTest, StartFindingTheListGoneWorksTheLineOutAgain) {
  SettingsWindow& settings = Open();
  UseList("王芳\r\n李四\r\n");
  ASSERT_EQ(ListSummaryShown(), QStringLiteral("共 2 人"));
  ASSERT_TRUE(QFile::remove(settings.ListPath->text()));
  Start();
  EXPECT_FALSE(stage_->isVisible());
  EXPECT_TRUE(ListSummaryShown().contains(QStringLiteral("文件不存在")));
  EXPECT_TRUE(settings.ListSummaryLine->text().startsWith(QStringLiteral("无法读取：文件不存在")));
  EXPECT_TRUE(settings.ListSummaryLine->styleSheet().contains(QStringLiteral("#C01010")));
}

TEST_F(SettingsWindowTest, AMissingRememberedListIsKeptSaidInRedAndNeverDrawnFrom) {
  WriteFile(SampleList(), "王芳\r\n");
  // The list was on a USB stick that now has another drive letter.
  const QString list = Path(QStringLiteral("U 盘/年会名单.txt"));
  WriteSettings(list, QString());
  {
    SettingsWindow& settings = Open();
    EXPECT_EQ(settings.ListPath->text(), list) << "never replaced by the sample";
    EXPECT_TRUE(ListSummaryShown().contains(QStringLiteral("文件不存在")));
    EXPECT_TRUE(settings.ListSummaryLine->styleSheet().contains(QStringLiteral("#C01010")));
    Start();
    ASSERT_EQ(dialogs_.Boxes.size(), 1u);
    EXPECT_TRUE(dialogs_.Boxes[0].Text.contains(list)) << dialogs_.Boxes[0].Text.toStdString();
    EXPECT_TRUE(dialogs_.Boxes[0].Text.contains(QStringLiteral("导入")));
    EXPECT_FALSE(stage_->isVisible());
    EXPECT_TRUE(pool_.Entries.empty()) << "nobody of the sample list is drawn";
    settings.close();
    EXPECT_EQ(Saved("Dict"), IniText(list)) << "quitting leaves Dict= as it was";
  }
  // The next start is the same; once a list is chosen, the draw starts.
  dialogs_.Boxes.clear();
  SettingsWindow& settings = Open();
  EXPECT_EQ(settings.ListPath->text(), list);
  const QString chosen = Path(QStringLiteral("名单.txt"));
  WriteFile(chosen, "林晓 市场部\r\n");
  dialogs_.Answers.push_back(chosen);
  settings.ChooseListButton->click();
  Start();
  EXPECT_TRUE(dialogs_.Boxes.empty()) << dialogs_.Texts().join(u'\n').toStdString();
  EXPECT_TRUE(stage_->isVisible());
  EXPECT_EQ(pool_.Entries.size(), 1u);
  LeaveStage();
}

TEST(ListSummaryText, SaysOnlyWhatThereIs) {
  ListSummary plain;
  plain.Entrants = 523;
  EXPECT_EQ(ListSummaryText(plain), QStringLiteral("共 523 人"));
  ListSummary sheet = plain;
  sheet.NameColumn = QStringLiteral("姓名");
  sheet.RemarkColumns = QStringList{QStringLiteral("工号"), QStringLiteral("部门")};
  sheet.Duplicates = 2;
  sheet.Nameless = 1;
  sheet.Won = 12;
  EXPECT_EQ(ListSummaryText(sheet),
            QStringLiteral("共 523 人 · 姓名列：姓名 · 备注取自：工号 部门 · 略过重复 2 人 · "
                           "1 行没有名字 · 已中奖 12 人"));
  ListSummary headless = plain;
  headless.LeftOutColumns = {3, 5};
  EXPECT_EQ(ListSummaryText(headless),
            QStringLiteral("共 523 人 · 第 3、5 列像是手机号或身份证号，不放进备注"));
}

TEST_F(SettingsWindowTest, ASheetsRowWithoutANameIsSaidBeforeTheShow) {
  SettingsWindow& settings = Open();
  UseList("工号,姓名,部门\r\n1023,林晓,市场部\r\n1024,,技术部\r\n", QStringLiteral("名单.csv"));
  (void)settings;
  Start();
  ASSERT_EQ(dialogs_.Boxes.size(), 1u);
  EXPECT_EQ(dialogs_.Boxes[0].Text, NamelessRowsNotice(Path(QStringLiteral("名单.csv")), {3}));
  EXPECT_TRUE(stage_->isVisible());
  EXPECT_EQ(pool_.Entries.size(), 1u);
  LeaveStage();
}

// ---------------------------------------------------------------------------------------
// The stage's sound

TEST_F(SettingsWindowTest, TheSoundsRowStandsUnderThePictureAndStartsAtTheDefaults) {
  SettingsWindow& settings = Open();
  settings.show();
  QApplication::processEvents();
  const QList<QWidget*> row = {settings.SoundLabel,      settings.SoundEffects,
                               settings.VolumeSlider,    settings.VolumeValue,
                               settings.MusicPath,       settings.ChooseMusicButton,
                               settings.ClearMusicButton};
  for (QWidget* w : row) {
    SCOPED_TRACE(w->objectName().toStdString() + " " + w->metaObject()->className());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->parentWidget(), settings.Frame);
    EXPECT_TRUE(settings.Frame->rect().contains(w->geometry()));
    EXPECT_GT(w->y(), settings.PicturePath->geometry().bottom());
    for (QObject* child : settings.Frame->children()) {
      auto* other = qobject_cast<QWidget*>(child);
      if (other && other != w && other->isVisible()) {
        EXPECT_FALSE(w->geometry().intersects(other->geometry()))
            << other->objectName().toStdString();
      }
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      EXPECT_GE(button->width(), button->sizeHint().width());
    }
  }
  EXPECT_GT(settings.StartButton->y(), settings.Frame->geometry().bottom());
  EXPECT_EQ(settings.SoundEffects->text(), "音效");
  EXPECT_TRUE(settings.SoundEffects->isChecked());
  EXPECT_EQ(settings.VolumeSlider->value(), 80);
  EXPECT_EQ(settings.VolumeValue->text(), "80%");
  EXPECT_TRUE(settings.MusicPath->text().isEmpty());
  EXPECT_TRUE(settings.MusicPath->isReadOnly());
  EXPECT_EQ(settings.ChooseMusicButton->text(), "选择");
  EXPECT_EQ(settings.ClearMusicButton->text(), "清除");
  settings.VolumeSlider->setValue(35);
  EXPECT_EQ(settings.VolumeValue->text(), "35%");
  // The tab order goes on from 导入 through the sound to 退出.
  const QList<QWidget*> order = {settings.ChooseListButton,  settings.SoundEffects,
                                 settings.VolumeSlider,      settings.MusicPath,
                                 settings.ChooseMusicButton, settings.ClearMusicButton,
                                 settings.ExitButton};
  auto nextTab = [](QWidget* w) {
    do w = w->nextInFocusChain();
    while (!(w->focusPolicy() & Qt::TabFocus));
    return w;
  };
  for (qsizetype i = 0; i + 1 < order.size(); ++i)
    EXPECT_EQ(nextTab(order[i]), order[i + 1]) << order[i]->objectName().toStdString();
}

TEST_F(SettingsWindowTest, TheMusicChooserOffersMp3WavAndOggAndClearTakesItAway) {
  SettingsWindow& settings = Open();
  const QString song = Path(QStringLiteral("开场曲.mp3"));
  dialogs_.Answers.push_back(song);
  settings.ChooseMusicButton->click();
  EXPECT_EQ(settings.MusicPath->text(), song);
  ASSERT_EQ(dialogs_.Filters.size(), 1);
  for (const char* pattern : {"*.mp3", "*.MP3", "*.wav", "*.WAV", "*.ogg", "*.OGG"})
    EXPECT_TRUE(dialogs_.Filters.front().contains(QString::fromUtf8(pattern))) << pattern;
  dialogs_.Answers.push_back(std::nullopt);  // cancelled: the music stays
  settings.ChooseMusicButton->click();
  EXPECT_EQ(settings.MusicPath->text(), song);
  settings.ClearMusicButton->click();
  EXPECT_TRUE(settings.MusicPath->text().isEmpty());
  EXPECT_TRUE(dialogs_.Boxes.empty());
}

TEST_F(SettingsWindowTest, TheSoundChoicesAreRememberedAndUntouchedOnesWriteNothing) {
  Open().close();
  EXPECT_EQ(ReadFile(SettingsFile()).find("Sound"), std::string::npos);
  EXPECT_EQ(ReadFile(SettingsFile()).find("Volume"), std::string::npos);
  EXPECT_EQ(ReadFile(SettingsFile()).find("Music"), std::string::npos);

  const QString song = Path(QStringLiteral("年会 音乐.ogg"));
  WriteFile(song, "music");
  SettingsWindow& settings = Open();
  settings.SoundEffects->setChecked(false);
  settings.VolumeSlider->setValue(35);
  settings.MusicPath->setText(song);
  settings.close();
  EXPECT_EQ(Saved("Sound"), "0");
  EXPECT_EQ(Saved("Volume"), "35");
  EXPECT_EQ(Saved("Music"), IniText(song));

  SettingsWindow& again = Open();
  EXPECT_FALSE(again.SoundEffects->isChecked());
  EXPECT_EQ(again.VolumeSlider->value(), 35);
  EXPECT_EQ(again.VolumeValue->text(), "35%");
  EXPECT_EQ(again.MusicPath->text(), song);
  // Back to the defaults: the keys stay, with the default values.
  again.SoundEffects->setChecked(true);
  again.VolumeSlider->setValue(80);
  again.ClearMusicButton->click();
  again.close();
  EXPECT_EQ(Saved("Sound"), "1");
  EXPECT_EQ(Saved("Volume"), "80");
  EXPECT_EQ(Saved("Music"), "");
  EXPECT_TRUE(dialogs_.Boxes.empty());
}

TEST_F(SettingsWindowTest, StartHandsTheChoicesToTheStagesSoundAndTheMusicLastsAsLongAsTheStage) {
  SettingsWindow& settings = Open();
  FakeSound sound;
  stage_->SetSound(&sound);
  UseList("张三\r\n李四\r\n");
  const QString song = Path(QStringLiteral("song.mp3"));
  WriteFile(song, "music");
  settings.MusicPath->setText(song);
  settings.SoundEffects->setChecked(false);
  settings.VolumeSlider->setValue(40);
  Start();
  ASSERT_TRUE(stage_->isVisible());
  EXPECT_FALSE(sound.EffectsOn);
  EXPECT_EQ(sound.Volume, 40);
  EXPECT_EQ(sound.Calls, QStringList({"StartMusic song.mp3", "Prepare"}));
  Roll();
  LeaveStage();
  EXPECT_EQ(sound.Count("StopMusic"), 1);
  // Without music, none starts.
  settings.ClearMusicButton->click();
  settings.SoundEffects->setChecked(true);
  sound.Calls.clear();
  Start();
  EXPECT_TRUE(sound.EffectsOn);
  EXPECT_EQ(sound.Calls, QStringList({"Prepare"}));
  LeaveStage();
  EXPECT_TRUE(dialogs_.Boxes.empty());
}

TEST_F(SettingsWindowTest, MusicThatCannotBePlayedIsNeverSaidOverTheStageAndTheShowGoesOn) {
  // See tests/platform/SoundTest.cpp: without an audio output GStreamer still plays.
  if (QMediaDevices::defaultAudioOutput().isNull()) {
#ifdef _WIN32
    GTEST_SKIP() << "no audio output for Windows Media Foundation";
#endif
    PlayMusicWithoutAnOutputForTests(true);
  }
  SettingsWindow& settings = Open();
  QtStageSound sound;
  stage_->SetSound(&sound);
  UseList("张三\r\n李四\r\n王五\r\n");
  const QString song = Path(QStringLiteral("坏的音乐.mp3"));
  WriteFile(song, "this is not music at all");
  settings.MusicPath->setText(song);
  Start();
  ASSERT_TRUE(stage_->isVisible());
  // Found out during the show, it is never said in a box over the stage.
  QElapsedTimer waited;
  waited.start();
  while (sound.KnownMusicProblem(PathFromQString(song)).isEmpty() && waited.elapsed() < 10000)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_FALSE(sound.KnownMusicProblem(PathFromQString(song)).isEmpty());
  EXPECT_TRUE(dialogs_.Boxes.empty()) << dialogs_.Texts().join(u'\n').toStdString();
  // The stage is still up and draws as ever.
  EXPECT_TRUE(stage_->isVisible());
  EXPECT_FALSE(Roll().isEmpty());
  EXPECT_EQ(std::count(pool_.Drawn.begin(), pool_.Drawn.end(), true), 1);
  LeaveStage();
  // The next showing says it among the notices, before the stage comes up.
  Start();
  ASSERT_EQ(dialogs_.Boxes.size(), 1U);
  EXPECT_EQ(dialogs_.Boxes.front().Icon, BoxIcon::Information);
  EXPECT_TRUE(dialogs_.Boxes.front().Text.contains(song))
      << dialogs_.Texts().join(u'\n').toStdString();
  if (stage_->isVisible()) LeaveStage();
  stage_->SetSound(nullptr);
  PlayMusicWithoutAnOutputForTests(false);
}

// ---------------------------------------------------------------------------------------
// The results to take home: 导出结果… and 签收单…

class ResultsExportTest : public WinnersRecordWindowTest {
 protected:
  // An evening in the record: two winners, one of them voided as absent, and the one drawn
  // in the absentee's place.
  void WriteEvening() {
    const WinnerRow absent{"2026-12-15 20:05:09", "一等奖", "赵六", "0456", "名单.txt", ""};
    WinnerRow voided = absent;
    voided.Time = "2026-12-15 20:05:40";
    voided.Note = kAbsentNote;
    AppendWinners(Record(), {{"2026-12-15 20:01:00", "三等奖", "林晓", "0123", "名单.txt", ""},
                             absent,
                             voided,
                             {"2026-12-15 20:06:02", "一等奖", "=1+1", "市场部", "名单.txt", ""}});
  }
  // What the fake dialogs were asked and shown so far.
  void ForgetDialogs() {
    dialogs_.Boxes.clear();
    dialogs_.SaveFilters.clear();
    dialogs_.SaveSuggestions.clear();
    dialogs_.SaveAnswers.clear();
  }
  static QString Today() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }

  struct Export {
    const char* Name;
    QPushButton* SettingsWindow::*Button;
    QString Suggested;  // the file name the chooser offers
    QString Suffix;
    QString Nothing;  // the notice when there is no winner
    // The names the exported file holds, read back.
    std::function<std::vector<std::string>(const std::filesystem::path&)> Names;
  };
  static std::vector<Export> Exports() {
    return {
        {"Workbook", &SettingsWindow::ExportResultsButton,
         QStringLiteral("抽奖结果 %1.xlsx").arg(Today()), QStringLiteral("xlsx"),
         QStringLiteral("还没有中奖者，没有可导出的结果。"),
         [](const std::filesystem::path& file) {
           std::vector<std::string> names;
           for (const Entry& entry : BuildPool(file).Pool.Entries) names.push_back(entry.Name);
           return names;
         }},
        {"SignOffSheet", &SettingsWindow::SignOffButton,
         QStringLiteral("中奖签收单 2026-12-15.pdf"), QStringLiteral("pdf"),
         QStringLiteral("还没有中奖者，没有可打印的签收单。"),
         [](const std::filesystem::path& file) {
           std::vector<std::string> names;
           const std::string pdf = ReadFile(DisplayPath(file));
           if (!pdf.starts_with("%PDF-")) return names;
           QProcess text;
           text.start(QStringLiteral("pdftotext"), {DisplayPath(file), QStringLiteral("-")});
           if (!text.waitForFinished(30000)) return names;
           const QString all = QString::fromUtf8(text.readAllStandardOutput());
           for (const char* name : {"林晓", "赵六", "=1+1"})
             if (all.contains(QString::fromUtf8(name))) names.push_back(name);
           return names;
         }},
    };
  }
  static bool HasPdfToText() {
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
  }
};

TEST_F(ResultsExportTest, EachExportGoesWhereTheOrganiserChoosesAndLeavesTheRecordAlone) {
  WriteEvening();
  const std::string record = ReadFile(DisplayPath(Record()));
  SettingsWindow& settings = Open();
  for (const Export& e : Exports()) {
    SCOPED_TRACE(e.Name);
    if (e.Suffix == "pdf" && !HasPdfToText()) {
      std::cout << "[ SKIPPED  ] the sign-off sheet: pdftotext (poppler-utils) is not installed\n";
      continue;
    }
    ForgetDialogs();
    // Typed without its suffix, the name gets it.
    dialogs_.SaveAnswers.push_back(Path(QStringLiteral("结果")));
    (settings.*e.Button)->click();
    ASSERT_EQ(dialogs_.SaveSuggestions.size(), 1u);
    EXPECT_EQ(dialogs_.SaveSuggestions[0], QDir(folder_).filePath(e.Suggested));
    EXPECT_TRUE(dialogs_.SaveFilters[0].contains(QStringLiteral("*.") + e.Suffix));
    const std::filesystem::path file = PathFromQString(Path(QStringLiteral("结果.") + e.Suffix));
    EXPECT_EQ(e.Names(file), (std::vector<std::string>{"林晓", "=1+1"}));
    ASSERT_EQ(dialogs_.Boxes.size(), 1u);
    EXPECT_EQ(dialogs_.Boxes[0].Icon, BoxIcon::Information);
    EXPECT_TRUE(dialogs_.Boxes[0].Text.contains(DisplayPath(file)))
        << dialogs_.Boxes[0].Text.toStdString();
    EXPECT_FALSE(dialogs_.Boxes[0].Text.contains(QStringLiteral("尚未写入")));
    EXPECT_EQ(ReadFile(DisplayPath(Record())), record);
  }
}

TEST_F(ResultsExportTest, WithoutWinnersOrWhenCancelledNothingIsWritten) {
  SettingsWindow& settings = Open();
  for (const Export& e : Exports()) {
    SCOPED_TRACE(e.Name);
    ForgetDialogs();
    (settings.*e.Button)->click();
    EXPECT_TRUE(dialogs_.SaveSuggestions.isEmpty());
    EXPECT_EQ(dialogs_.Texts(), QStringList{e.Nothing});
  }
  WriteEvening();
  const QStringList before = QDir(folder_).entryList(QDir::Files);
  for (const Export& e : Exports()) {
    SCOPED_TRACE(e.Name);
    ForgetDialogs();
    (settings.*e.Button)->click();  // the chooser is cancelled
    EXPECT_EQ(dialogs_.SaveSuggestions.size(), 1u);
    EXPECT_TRUE(dialogs_.Boxes.empty());
  }
  EXPECT_EQ(QDir(folder_).entryList(QDir::Files), before);
}

// Winners the record could not take (here a folder is in its way, as Excel's lock would be
// on Windows) are in the export all the same, and the notice says so.
TEST_F(ResultsExportTest, WinnersWaitingForTheRecordAreExportedAndTheNoticeSaysSo) {
  SettingsWindow& settings = Open();
  UseList(kTwelve);
  Start();
  ASSERT_TRUE(stage_->isVisible());
  const QString first = Roll();
  ASSERT_TRUE(QFile::rename(DisplayPath(Record()), Path(QStringLiteral("aside.csv"))));
  ASSERT_TRUE(QDir().mkdir(DisplayPath(Record())));
  const QString second = Roll();
  const QString third = Roll();
  ASSERT_EQ(settings.UnsavedWinners().size(), 2u);
  LeaveStage();
  QApplication::processEvents();
  ForgetDialogs();
  dialogs_.SaveAnswers.push_back(Path(QStringLiteral("结果.xlsx")));
  settings.ExportResultsButton->click();
  std::vector<std::string> names;
  for (const Entry& entry :
       BuildPool(PathFromQString(Path(QStringLiteral("结果.xlsx")))).Pool.Entries)
    names.push_back(entry.Name);
  EXPECT_EQ(names, (std::vector<std::string>{first.toStdString(), second.toStdString(),
                                             third.toStdString()}));
  ASSERT_EQ(dialogs_.Boxes.size(), 1u);
  const QString notice = dialogs_.Boxes[0].Text;
  EXPECT_TRUE(notice.contains(QStringLiteral("另有 2 位中奖者尚未写入中奖记录，已一并导出。")))
      << notice.toStdString();
  EXPECT_TRUE(notice.contains(QStringLiteral("现在无法读取"))) << notice.toStdString();
  EXPECT_EQ(settings.UnsavedWinners().size(), 2u);
}

// A file that may not be replaced: the error names it and why, and it keeps its bytes.
TEST_F(ResultsExportTest, AFileThatCannotBeReplacedIsNamedInTheErrorAndKept) {
  WriteEvening();
  SettingsWindow& settings = Open();
  for (const Export& e : Exports()) {
    SCOPED_TRACE(e.Name);
    const QString file = Path(QStringLiteral("只读.") + e.Suffix);
    WriteFile(file, "old");
    SetReadOnly(PathFromQString(file), true);
    ForgetDialogs();
    dialogs_.SaveAnswers.push_back(file);
    (settings.*e.Button)->click();
    ASSERT_EQ(dialogs_.Boxes.size(), 1u);
    EXPECT_EQ(dialogs_.Boxes[0].Icon, BoxIcon::Stop);
    EXPECT_EQ(
        dialogs_.Boxes[0].Text,
        QStringLiteral("无法保存“%1”：没有写入权限（文件或所在的文件夹是只读的）。").arg(file));
    EXPECT_EQ(ReadFile(file), "old");
    SetReadOnly(PathFromQString(file), false);
  }
}

}  // namespace
}  // namespace tovrani
