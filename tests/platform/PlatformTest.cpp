// The platform services the windows rely on: the error report's text and guard, text
// decoding by encoding, the file filter conversion, and the font stand-ins.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRegularExpression>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <stdexcept>
#include <vector>

#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/FileMessages.h"
#include "platform/Fonts.h"
#include "platform/PictureLoader.h"
#include "platform/TextCodec.h"
#include "tests/FakeDialogs.h"
#include "tests/TempFolder.h"

namespace tovrani {
namespace {

// Checks the platform services as seen from outside: sentences are compared with written-out
// Chinese texts, and message boxes are read back from a fake instead of being shown. Tests that
// expect a box use the fixture and look in its `Boxes` after Guarded, GuardedLater or InfoMessage
// has run; those that compare return values need no fixture. Error objects go through the Describe
// functions or ErrorText to become a sentence, and the guards put the closing full stop on it for
// the box. The tests need an application object, since one pumps its events and another installs a
// translation on it. Fonts and translations belong to the whole process, so they outlast the test
// that loads them.
class PlatformTest : public ::testing::Test {
 protected:
  // The tests never hand this to the code they call: boxes are expected to land here because the
  // object exists. GoogleTest builds a new fixture for each test, which is why the tests can count
  // boxes from zero.
  FakeDialogs dialogs_;
};

// The expected rule: line breaks at the end go first, then a closing 。, ？ or ！ stays, an ASCII
// full stop is replaced, and other endings get 。 added. A closing bracket or quotation mark does
// not count as an end, so “名单.txt” still gets its stop. An empty message stays empty and does not
// become a lone 。.
TEST(ErrorReportText, EndsEveryMessageWithAChineseFullStop) {
  struct Case {
    QString In, Out;
  } cases[] = {
      {"Unable to write to /x/Kelvara.ini", "Unable to write to /x/Kelvara.ini。"},
      {"无法读取文件", "无法读取文件。"},
      {"已经说完。", "已经说完。"},
      {"ASCII 的句点.", "ASCII 的句点。"},  // becomes the Chinese one, never both
      {"要继续吗？", "要继续吗？"},
      {"请先导入！", "请先导入！"},
      {"文件太大（12 MB）", "文件太大（12 MB）。"},
      {"“名单.txt”", "“名单.txt”。"},
      {"末尾有换行\r\n", "末尾有换行。"},
      {"", ""},
  };
  for (const Case& c : cases) {
    // The expectations in the loop do not stop it, so the trace tells which input a failure
    // belongs to.
    SCOPED_TRACE(c.In.toStdString());
    EXPECT_EQ(ErrorReportText(c.In), c.Out);
  }
}

TEST_F(PlatformTest, GuardEndsTheHandlerAndReportsWithStopIconAndTitle) {
  bool after = false;
  Guarded([&] {
    throw std::runtime_error("无法读取文件“/tmp/名单.txt”：文件不存在");
    // Reached only if the exception did not leave the handler, which is what the flag shows.
    after = true;
  });
  EXPECT_FALSE(after);
  // This has to be an ASSERT: with no box recorded, the lines below would index an empty list.
  ASSERT_EQ(dialogs_.Boxes.size(), 1u);
  EXPECT_EQ(dialogs_.Boxes[0].Icon, BoxIcon::Stop);
  EXPECT_EQ(dialogs_.Boxes[0].Caption, "Tovrani 抽奖");
  // The thrown text has no full stop, so this also shows that Guarded passes it through the
  // ErrorReportText rule.
  EXPECT_EQ(dialogs_.Boxes[0].Text, QString("无法读取文件“/tmp/名单.txt”：文件不存在。"));
}

TEST_F(PlatformTest, InfoMessageHasTheInformationIconAndTheTitle) {
  InfoMessage(nullptr, "请先导入抽奖名单文件！");
  ASSERT_EQ(dialogs_.Boxes.size(), 1u);
  EXPECT_EQ(dialogs_.Boxes[0].Icon, BoxIcon::Information);
  EXPECT_EQ(dialogs_.Boxes[0].Caption, "Tovrani 抽奖");
  EXPECT_EQ(dialogs_.Boxes[0].Text, "请先导入抽奖名单文件！");
}

// In GBK a byte such as 0x81 opens a two-byte character whose second byte is at least 0x40. So
// 0x81 0x41 is one character, while in 0x81 0x20 the space cannot be a second byte: the lead byte
// alone becomes U+FFFD, and the space and the x survive. A lone 0x80 is the euro sign, as in
// Windows code page 936, and 0xFF is invalid in both encodings. Markup characters come out as they
// are, not escaped.
TEST(DecodeText, DecodesByTheListsEncodingAndNeverFails) {
  struct Case {
    std::string Bytes;
    TextEncoding Encoding;
    QString Shown;
  } cases[] = {
      {"\xD5\xC5\xC8\xFD", TextEncoding::Gbk, "张三"},
      {"\x81\x41", TextEncoding::Gbk, "丄"},
      {"R&D <b>", TextEncoding::Gbk, "R&D <b>"},
      {"张三", TextEncoding::Utf8, "张三"},
      {"a\xFF", TextEncoding::Utf8, QString("a") + QChar(0xFFFD)},
      {"a\xFF", TextEncoding::Gbk, QString("a") + QChar(0xFFFD)},
      {"\x80", TextEncoding::Gbk, "€"},
      {"\x81 x", TextEncoding::Gbk, QString(QChar(0xFFFD)) + " x"},
      {"", TextEncoding::Gbk, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Shown.toStdString());
    EXPECT_EQ(DecodeText(c.Bytes, c.Encoding), c.Shown);
  }
  // A character cut off at the end shows a replacement character, not nothing.
  const QString broken = DecodeText("\xD5\xC5\x81", TextEncoding::Gbk);
  EXPECT_TRUE(broken.startsWith("张"));
  // 0xD5 0xC5 is 张, and 0x81 then waits for a second byte that never comes. Comparing the whole
  // string also rules out anything after the one replacement character.
  EXPECT_EQ(broken, QString("张") + QChar(0xFFFD));
}

// The short reason stands before the file on the settings window's line: a few words, with
// nothing of the path, and the same failure as the whole sentence says.
TEST(DescribeFileReason, SaysTheReasonInAFewWordsWithoutTheFile) {
  // From C++20 on a u8 literal is char8_t text, which a path reads as UTF-8 and not in the
  // system's narrow encoding.
  const std::filesystem::path list = u8"/tmp/名单.txt";
  const struct {
    FileError Error;
    const char* Reason;
  } cases[] = {
      {FileError(list, FileProblem::kMissing, ENOENT), "文件不存在"},
      {FileError(list, FileProblem::kNotRegularFile), "这不是一个普通文件"},
      {FileError(list, FileProblem::kReadFailed, EBUSY), "文件正在另一个程序中打开"},
      {FileError(list, FileProblem::kNotText), "这不是文本格式的名单"},
      {FileError(list, FileProblem::kOldWorkbook), "旧版 Excel 表格（.xls）需另存为 .xlsx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Reason);
    EXPECT_EQ(DescribeFileReason(c.Error), QString::fromUtf8(c.Reason));
  }
  // These errors carry no errno, so the kind of problem must be enough for a reason. The list is
  // kept by hand: a new FileProblem value is tested here only once it is added.
  for (const FileProblem problem :
       {FileProblem::kNotText, FileProblem::kEncryptedWorkbook, FileProblem::kOldWorkbook,
        FileProblem::kDamagedWorkbook, FileProblem::kWorkbookTooLarge, FileProblem::kMissing,
        FileProblem::kNoPermission, FileProblem::kFolder, FileProblem::kNotRegularFile,
        FileProblem::kTooLarge, FileProblem::kReadFailed}) {
    const QString reason = DescribeFileReason(FileError(list, problem));
    EXPECT_FALSE(reason.isEmpty());
    // The size counts UTF-16 units, so a Chinese character is one, not three bytes. The .xls
    // reason above comes to 27.
    EXPECT_LE(reason.size(), 30) << reason.toStdString();
    EXPECT_FALSE(reason.contains(QStringLiteral("名单.txt")));
  }
}

TEST(DescribeFileError, NamesTheFileAndAReasonInChinese) {
  const std::filesystem::path list = u8"/tmp/名单.txt";
  struct Case {
    FileError Error;
    QString Text;
  };
  // The third argument is the errno and the fourth the file's size in bytes: 3 << 30 bytes divided
  // by 2^20 gives the 3072 MB in the text. For kReadFailed the errno picks the words: EBUSY has a
  // sentence of its own, while EIO falls back to its number, 5.
  std::vector<Case> cases = {
      {FileError(list, FileProblem::kMissing, ENOENT), "无法读取文件“/tmp/名单.txt”：文件不存在"},
      {FileError(list, FileProblem::kNoPermission, EACCES),
       "无法读取文件“/tmp/名单.txt”：没有读取权限"},
      {FileError(list, FileProblem::kFolder),
       "无法读取文件“/tmp/名单.txt”：这是一个文件夹，不是文件"},
      {FileError(list, FileProblem::kNotRegularFile),
       "无法读取文件“/tmp/名单.txt”：这不是一个普通文件（可能是设备或管道）"},
      {FileError(list, FileProblem::kTooLarge, 0, std::uint64_t{3} << 30),
       "无法读取文件“/tmp/名单.txt”：文件太大（3072 MB）"},
      {FileError(list, FileProblem::kReadFailed, EIO),
       "无法读取文件“/tmp/名单.txt”：读取时出错（错误代码 5）"},
      {FileError(list, FileProblem::kReadFailed, EBUSY),
       "无法读取文件“/tmp/名单.txt”：文件正在另一个程序（例如 "
       "Excel）中打开，请先在那个程序中关闭它"},
  };
#ifndef _WIN32  // a Windows name is UTF-16, never bytes in some code page
  // These bytes are not valid UTF-8, so the readable name can only come from decoding them as GBK.
  cases.push_back({FileError("/tmp/\xC3\xFB\xB5\xA5.txt", FileProblem::kMissing),
                   "无法读取文件“/tmp/名单.txt”：文件不存在"});  // a GBK name shows readably
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text.toStdString());
    // On Windows this turns each slash of the sentence into a backslash, and elsewhere it changes
    // nothing. That works on the whole text because slashes occur only in the path.
    EXPECT_EQ(DescribeFileError(c.Error), QDir::toNativeSeparators(c.Text));
  }
  const QString notText = DescribeFileError(FileError(list, FileProblem::kNotText));
  EXPECT_TRUE(notText.contains(QDir::toNativeSeparators("“/tmp/名单.txt”不是文本格式的抽奖名单")))
      << notText.toStdString();
  EXPECT_TRUE(notText.contains("另存为")) << notText.toStdString();
  // Sheets are read directly; tab-separated text is no longer the way to them.
  EXPECT_TRUE(notText.contains(".xlsx")) << notText.toStdString();
  EXPECT_TRUE(notText.contains(".csv")) << notText.toStdString();
  EXPECT_FALSE(notText.contains("制表符")) << notText.toStdString();
  const QString old = DescribeFileError(FileError("/tmp/名单.xls", FileProblem::kOldWorkbook));
  EXPECT_FALSE(old.contains("制表符")) << old.toStdString();
}

TEST(DescribeWriteError, NamesTheSettingsFileAndAReasonInChinese) {
  struct Case {
    int Errno;
    const char* Reason;
  } cases[] = {
      {EACCES, "没有写入权限（文件或所在的文件夹是只读的）"},
      {EROFS, "所在的磁盘是只读的"},
      {ENOSPC, "磁盘空间不足"},
      {ENOTDIR, "所在的文件夹不存在"},
      {EBUSY, "文件正在另一个程序（例如 Excel）中打开，请先在那个程序中关闭它"},
      {EIO, "写入磁盘时出错（U 盘或网络位置可能已断开，或磁盘有故障），请换一个位置再试"},
      {ENAMETOOLONG, nullptr},  // an errno without words of its own gives its number
  };
  for (const Case& c : cases) {
    // The number is taken from the case and not written out, because ENAMETOOLONG differs between
    // systems: 36 on Linux, 38 on Windows.
    const QString reason = c.Reason ? QString::fromUtf8(c.Reason)
                                    : QStringLiteral("写入时出错（错误代码 %1）").arg(c.Errno);
    SCOPED_TRACE(reason.toStdString());
    EXPECT_EQ(
        DescribeWriteError(IniWriteError("/x/Kelvara.ini", c.Errno)),
        QDir::toNativeSeparators(QStringLiteral("无法保存设置文件“/x/Kelvara.ini”：")) + reason);
  }
}

// Every error of ours that can reach the error report is one Chinese sentence that names the
// file: nothing of the English that the core's errors carry for developers.
TEST(ErrorText, EachOfOurErrorsIsSaidInChineseAndNamesTheFile) {
  const std::filesystem::path record = std::filesystem::path(u8"/tmp/年会") / kWinnersRecordName;
  const std::filesystem::path ini = u8"/tmp/年会/Kelvara.ini";
  const std::filesystem::path list = u8"/tmp/年会/名单.txt";
  const std::filesystem::path workbook = u8"/tmp/年会/抽奖结果 2026-12-15.xlsx";
  const TempFolder folder("tovrani-error-text");
  const std::filesystem::path missingPicture = folder.Path() / u8"背景.jpg";
  // Neither picture is ever created. The .gif must therefore be turned down for its kind before
  // its absence is noticed, or the last case would read 文件不存在.
  const std::filesystem::path oddPicture = folder.Path() / u8"背景.gif";
  auto pictureError = [](const std::filesystem::path& file) -> PictureError {
    try {
      LoadPicture(file);
    } catch (const PictureError& error) {
      return error;
    }
    // ASSERT and FAIL cannot be used in a function that returns a value, so the failure is
    // recorded and an empty error returned to satisfy the return type.
    ADD_FAILURE() << "no picture error";
    return PictureError("");
  };
  struct Case {
    const char* Title;
    // A function, not a finished text, so that the error is made inside the loop, where the trace
    // already names the case.
    std::function<QString()> Text;
    std::filesystem::path File;
    const char* Says;
  } cases[] = {
      {"a list that cannot be read",
       [&] { return ErrorText(FileError(list, FileProblem::kMissing, ENOENT)); }, list,
       "无法读取文件"},
      {"a settings file that cannot be written",
       [&] { return ErrorText(IniWriteError(ini, EACCES)); }, ini, "无法保存设置文件"},
      {"a settings file open in another program",
       [&] { return ErrorText(IniWriteError(ini, EBUSY)); }, ini, "Excel"},
      {"a record that cannot be written",
       [&] { return ErrorText(RecordWriteError(record, ENOSPC)); }, record, "无法写入中奖记录"},
      {"a record that cannot be renamed",
       [&] { return ErrorText(RecordWriteError(record, EBUSY, RecordStep::kArchive)); }, record,
       "无法把中奖记录"},
      {"an export held open by Excel",
       [&] { return ErrorText(ExportWriteError(workbook, EBUSY)); }, workbook, "Excel"},
      {"an export to a read-only folder",
       [&] { return ErrorText(ExportWriteError(workbook, EACCES)); }, workbook, "无法保存"},
      {"a missing picture", [&] { return ErrorText(pictureError(missingPicture)); }, missingPicture,
       "文件不存在"},
      {"a picture of a kind not read", [&] { return ErrorText(pictureError(oddPicture)); },
       oddPicture, "不支持的图片格式"},
  };
  // Matches two Latin words with spaces between them, the mark of an English phrase. A single word
  // such as Excel or MB is allowed.
  static const QRegularExpression english(QStringLiteral("[A-Za-z]+ +[A-Za-z]+"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Title);
    const QString text = c.Text();
    const QString file = DisplayPath(c.File);
    EXPECT_TRUE(text.contains(QStringLiteral("“") + file + QStringLiteral("”")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.Says))) << text.toStdString();
    QString words = text;
    // The path goes first, since folder and file names may hold Latin words that say nothing about
    // the sentence's language.
    words.remove(file);
    EXPECT_FALSE(english.match(words).hasMatch()) << text.toStdString();
    EXPECT_TRUE(words.startsWith(QStringLiteral("无法")) || words.startsWith(QStringLiteral("不")))
        << text.toStdString();
  }
}

// A modal box runs an event loop of its own, which could call the same paint handler again while
// it is still running. So the call must return with the exception caught and the box left to the
// event loop, which processEvents then runs.
TEST_F(PlatformTest, APaintErrorIsReportedOnlyOnceTheEventIsOver) {
  GuardedLater([] { throw FileError(u8"/tmp/图片.jpg", FileProblem::kMissing); });
  EXPECT_TRUE(dialogs_.Boxes.empty());  // no modal box inside the event
  QCoreApplication::processEvents();
  ASSERT_EQ(dialogs_.Boxes.size(), 1u);
  EXPECT_EQ(dialogs_.Boxes[0].Icon, BoxIcon::Stop);
  EXPECT_EQ(dialogs_.Boxes[0].Text,
            QDir::toNativeSeparators("无法读取文件“/tmp/图片.jpg”：文件不存在。"));
}

TEST_F(PlatformTest, RunningOutOfMemoryIsSaidInChinese) {
  // The text of bad_alloc's what() is up to the standard library, so the box needs a sentence of
  // its own.
  Guarded([] { throw std::bad_alloc(); });
  ASSERT_EQ(dialogs_.Boxes.size(), 1u);
  EXPECT_EQ(dialogs_.Boxes[0].Text, "内存不足，无法完成这个操作。");
}

TEST(InstallQtTranslation, QtsOwnDialogsSpeakChinese) {
  // Without a matching translation, translate returns its source text, so "Open" would come back
  // unchanged below.
  ASSERT_TRUE(InstallQtTranslation(*QCoreApplication::instance()));
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Open"), "打开");
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "取消");
}

// Tells a missing decoder apart from a wrong result in the GBK cases above.
TEST(DecodeText, GbkDecodingIsAvailable) { EXPECT_TRUE(GbkDecoderAvailable()); }

TEST_F(PlatformTest, AFileErrorIsReportedInWords) {
  Guarded([] { throw FileError(u8"/tmp/名单.txt", FileProblem::kFolder); });
  ASSERT_EQ(dialogs_.Boxes.size(), 1u);
  EXPECT_EQ(dialogs_.Boxes[0].Text,
            QDir::toNativeSeparators("无法读取文件“/tmp/名单.txt”：这是一个文件夹，不是文件。"));
}

#ifdef _WIN32
// Windows names are UTF-16: what the chooser gives is the file's own name, in any script.
TEST(PathFromChosen, AChineseFolderAndFileAreTheChosenOnes) {
  const TempFolder folder("tovrani-chosen");
  std::filesystem::create_directory(folder.Path() / u8"抽奖");
  const std::filesystem::path file = folder.Path() / u8"抽奖" / u8"名单.txt";
  // The unnamed stream closes at the end of the statement, so the file is complete on disk before
  // it is looked up.
  std::ofstream(file) << "张三 市场部\n";
  // The separators are mixed on purpose: backslashes from the native path, then slashes as Qt
  // writes them. Paths compare part by part, so this still equals `file`, while DisplayPath must
  // show backslashes throughout.
  const QString chosen = QString::fromStdWString(folder.Path().wstring()) + "/抽奖/名单.txt";
  EXPECT_EQ(PathFromChosen(chosen), PathFromQString(chosen));
  EXPECT_TRUE(std::filesystem::is_regular_file(PathFromChosen(chosen)));
  EXPECT_EQ(DisplayPath(PathFromChosen(chosen)), QDir::toNativeSeparators(chosen));
  EXPECT_EQ(PathFromQString(chosen), file);
}
#else
TEST(PathFromChosen, FindsTheFileBehindANameThatIsNotUtf8) {
  const TempFolder folder("tovrani-chosen");
  const std::string gbkFolder = "\xB3\xE9\xBD\xB1";    // 抽奖
  const std::string gbkFile = "\xC3\xFB\xB5\xA5.txt";  // 名单.txt
  std::filesystem::create_directory(folder.Path() / gbkFolder);
  const std::filesystem::path file = folder.Path() / gbkFolder / gbkFile;
  std::ofstream(file) << "张三 市场部\n";
  const std::filesystem::path plain = folder.Path() / "名单.txt";
  std::ofstream(plain) << "x\n";

  // What a file chooser gives back for them: names decoded as the system decodes them.
  const QString chosen = QFile::decodeName(file.native().c_str());
  // Where file names are taken as UTF-8, decoding loses the GBK bytes, so `chosen` cannot simply
  // be encoded back. PathFromChosen has to find the real entry, through the folder as well as the
  // file.
  EXPECT_EQ(PathFromChosen(chosen), file);
  EXPECT_EQ(PathFromChosen(QFile::decodeName(plain.native().c_str())), plain);
  EXPECT_EQ(DisplayPath(file),
            QFile::decodeName(folder.Path().native().c_str()) + "/抽奖/名单.txt");
  // A file that is not there stays what was given.
  const QString missing = QFile::decodeName(folder.Path().native().c_str()) + "/nobody.txt";
  EXPECT_EQ(PathFromChosen(missing), PathFromQString(missing));
}
#endif

// Bars separate descriptions and patterns in turn; the result joins the pairs with ";;". Each
// pattern also gets an upper-case twin, for systems where names are case-sensitive, but "*" has no
// letters and stays single. Round brackets in a description become square ones, because Qt reads
// the patterns from the round brackets: "Text (plain)|*.txt" gives "Text [plain] (*.txt *.TXT)".
TEST(QtFilterFromBars, ConvertsDescriptionPatternPairs) {
  struct Case {
    QString Bars, Qt;
  } cases[] = {
      {"*.txt|*.txt", "*.txt (*.txt *.TXT)"},
      {"*.bmp;*.jpg|*.bmp;*.jpg", "*.bmp;*.jpg (*.bmp *.BMP *.jpg *.JPG)"},
      {"Text (plain)|*.txt|All|*", "Text [plain] (*.txt *.TXT);;All (*)"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Bars.toStdString());
    EXPECT_EQ(QtFilterFromBars(c.Bars), c.Qt);
  }
}

// The brush face of the Windows folder: loaded only where the system has no 华文行楷 and no
// LXGW WenKai. On Windows the tests' fonts folder holds the Hei face alone, so the face is
// there only once it has been loaded; on Linux the system has it already.
TEST(FontOf, TheBundledBrushFaceStandsInFor华文行楷) {
  // Asked before anything is loaded, because a loaded font counts as a family of the process from
  // then on.
  const bool systemHasIt = QFontDatabase::hasFamily("LXGW WenKai");
#ifdef _WIN32
  EXPECT_FALSE(systemHasIt);
#endif
  const TempFolder empty("tovrani-fonts-none");
  // With no font file in the folder, the result tells whether the face is available at all, not
  // whether this call loaded it.
  EXPECT_EQ(LoadBundledFonts(DisplayPath(empty.Path()) + u'/'), systemHasIt);

  const TempFolder program("tovrani-fonts");
  std::filesystem::create_directory(program.Path() / "fonts");
  // The empty u8 literal joins the macro's string literal and gives it the u8 prefix. copy_file
  // makes no folders, so `fonts` has to exist by now.
  std::filesystem::copy_file(std::filesystem::path(u8"" TOVRANI_TEST_BRUSH_FONT),
                             program.Path() / kBundledBrushFont);
  EXPECT_TRUE(LoadBundledFonts(DisplayPath(program.Path()) + u'/'));
  EXPECT_TRUE(QFontDatabase::hasFamily("LXGW WenKai"));
  // QFontInfo names the family really used; QFont::family would only repeat the one asked for.
  EXPECT_EQ(QFontInfo(FontOf("华文行楷", 20)).family(), "LXGW WenKai");
}

TEST(FontOf, StandInsHaveChineseGlyphs) {
  for (const QString& family :
       {QString("华文行楷"), QString("微软雅黑"), QString("黑体"), QString("MS Sans Serif")}) {
    SCOPED_TRACE(family.toStdString());
    const QFont font = FontOf(family, 64, true);
    EXPECT_EQ(font.pixelSize(), 64);
    EXPECT_TRUE(font.bold());
    // inFont asks about this font itself, so a family without the character fails here.
    EXPECT_TRUE(QFontMetrics(font).inFont(QChar(u'奖')));
  }
  // On Windows this needs the test above to have run first in the same process, since that is
  // where the face is loaded.
  EXPECT_EQ(QFontInfo(FontOf("华文行楷", 20)).family(), "LXGW WenKai");
}

}  // namespace
}  // namespace tovrani
