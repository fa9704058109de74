/*
 * Turns the error objects of readers and writers into Chinese text by switching on the problem
 * kind or the errno. The functions for whole sentences put a displayable path and a reason into a
 * template, and the write failures share DescribeWriteReason for that reason. Reasons are
 * fragments without a closing "。", because they are embedded in longer sentences. Nothing here
 * keeps state or shows a box; the caller does that with the returned text.
 */
#include "platform/FileMessages.h"

#include <cerrno>

#include "core/PathText.h"
#include "platform/TextCodec.h"

namespace tovrani {
namespace {

// Excel, for one, holds a file open without sharing it; Windows then refuses every other
// program, and the file is closed in Excel first.
QString InAnotherProgram() {
  return QStringLiteral("文件正在另一个程序（例如 Excel）中打开，请先在那个程序中关闭它");
}

// Counts 1024 * 1024 bytes to the megabyte and rounds to a whole number: 52428800 bytes read "50
// MB".
QString Megabytes(std::uint64_t bytes) {
  return QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 0) +
         QStringLiteral(" MB");
}

}  // namespace

// Cases take one of two ways out. Those that need their own wording, such as steps to follow in
// Excel, return a finished sentence at once; the others set only a reason and break, to be joined
// to the common "cannot read" opening at the end. A new kind of problem needs a case here and in
// DescribeFileReason, since neither switch has a default and an unlisted value would give an empty
// reason.
QString DescribeFileError(const FileError& error) {
  const QString file = DisplayPath(error.Path());
  QString reason;
  switch (error.Problem()) {
    case FileProblem::kNotText:
      return QStringLiteral(
                 "“%1”不是文本格式的抽奖名单（它像是 Excel 表格、Word 文档、图片或程序）。"
                 "Excel 表格（.xlsx）和 CSV 文件（.csv）可以直接导入：请在 Excel 中选择"
                 "“另存为”，保存类型选“Excel 工作簿(*.xlsx)”或“CSV UTF-8(逗号分隔)(*.csv)”，"
                 "然后导入保存好的文件")
          .arg(file);
    case FileProblem::kEncryptedWorkbook:
      return QStringLiteral(
                 "“%1”是设有打开密码的 Excel 表格，程序无法读取。请在 Excel 中打开它，"
                 "在“文件 → 信息 → 保护工作簿 → 用密码进行加密”中删去密码并保存，然后再导入")
          .arg(file);
    case FileProblem::kOldWorkbook:
      return QStringLiteral(
                 "“%1”是旧版 Excel 表格（.xls），程序无法直接读取。请在 Excel 中选择“另存为”，"
                 "保存类型选“Excel 工作簿(*.xlsx)”或“CSV "
                 "UTF-8(逗号分隔)(*.csv)”，然后导入保存好的文件")
          .arg(file);
    case FileProblem::kDamagedWorkbook:
      reason = QStringLiteral(
          "这不是完整的 Excel 表格（.xlsx），可能已损坏或没有复制完整。"
          "请在 Excel 中打开它并另存一份，再导入");
      break;
    case FileProblem::kWorkbookTooLarge:
      reason = QStringLiteral(
          "表格的内容超出了程序能读取的范围（解压后过大，或行、列、单元格过多），"
          "它可能已损坏或不是正常的 Excel 表格");
      break;
    case FileProblem::kWriteFailed:
      // A failed write must not fall through to the closing sentence, which says the file could
      // not be read.
      return QStringLiteral("无法写入文件“%1”：%2").arg(file, DescribeWriteReason(error.Errno()));
    case FileProblem::kDamaged:
      reason = QStringLiteral("文件已损坏或被改动过，内容不是本程序写下的样子");
      break;
    case FileProblem::kMissing:
      reason = QStringLiteral("文件不存在");
      break;
    case FileProblem::kNoPermission:
      reason = QStringLiteral("没有读取权限");
      break;
    case FileProblem::kFolder:
      reason = QStringLiteral("这是一个文件夹，不是文件");
      break;
    case FileProblem::kNotRegularFile:
      reason = QStringLiteral("这不是一个普通文件（可能是设备或管道）");
      break;
    case FileProblem::kTooLarge:
      reason = QStringLiteral("文件太大（%1）").arg(Megabytes(error.Size()));
      break;
    case FileProblem::kReadFailed:
      // EBUSY is the one read error with a remedy the organiser can carry out, so it gets words;
      // other codes are shown as numbers.
      reason = error.Errno() == EBUSY
                   ? InAnotherProgram()
                   : QStringLiteral("读取时出错（错误代码 %1）").arg(error.Errno());
      break;
  }
  // Both values go into a single arg call, which fills the places in one pass. With chained calls,
  // a file name containing "%2" would have the reason put inside it.
  return QStringLiteral("无法读取文件“%1”：%2").arg(file, reason);
}

// Must cover the same problems as DescribeFileError, but without the path, which the caller shows
// itself. Advice is cut to what fits in a few words.
QString DescribeFileReason(const FileError& error) {
  switch (error.Problem()) {
    case FileProblem::kNotText:
      return QStringLiteral("这不是文本格式的名单");
    case FileProblem::kEncryptedWorkbook:
      return QStringLiteral("Excel 表格设有打开密码");
    case FileProblem::kOldWorkbook:
      return QStringLiteral("旧版 Excel 表格（.xls）需另存为 .xlsx");
    case FileProblem::kDamagedWorkbook:
      return QStringLiteral("Excel 表格不完整或已损坏");
    case FileProblem::kWorkbookTooLarge:
      return QStringLiteral("表格内容过多");
    case FileProblem::kWriteFailed:
      return DescribeWriteReason(error.Errno());
    case FileProblem::kDamaged:
      return QStringLiteral("文件已损坏或被改动过");
    case FileProblem::kMissing:
      return QStringLiteral("文件不存在");
    case FileProblem::kNoPermission:
      return QStringLiteral("没有读取权限");
    case FileProblem::kFolder:
      return QStringLiteral("这是一个文件夹，不是文件");
    case FileProblem::kNotRegularFile:
      return QStringLiteral("这不是一个普通文件");
    case FileProblem::kTooLarge:
      return QStringLiteral("文件太大（%1）").arg(Megabytes(error.Size()));
    case FileProblem::kReadFailed:
      return error.Errno() == EBUSY
                 ? QStringLiteral("文件正在另一个程序中打开")
                 : QStringLiteral("读取时出错（错误代码 %1）").arg(error.Errno());
  }
  // Reached only by a value outside the cases above.
  return QString();
}

// Codes that call for the same action share one text, for example EACCES and EPERM. The result
// names no file and has no full stop, so callers can put it after their own "：".
QString DescribeWriteReason(int error) {
  QString reason;
  switch (error) {
    case EACCES:
    case EPERM:
      reason = QStringLiteral("没有写入权限（文件或所在的文件夹是只读的）");
      break;
    case EBUSY:
      reason = InAnotherProgram();
      break;
    case EROFS:
      reason = QStringLiteral("所在的磁盘是只读的");
      break;
    case ENOSPC:
#ifdef EDQUOT  // a quota, which Windows reports as a full disk
    // Guarded because not every platform defines this errno; where it exists, a used-up quota
    // reads the same as a full disk.
    case EDQUOT:
#endif
      reason = QStringLiteral("磁盘空间不足");
      break;
    case EFBIG:
      reason = QStringLiteral("文件太大");
      break;
    case EISDIR:
      reason = QStringLiteral("这是一个文件夹，不是文件");
      break;
    case ENOENT:
    case ENOTDIR:
      reason = QStringLiteral("所在的文件夹不存在");
      break;
    case EINVAL:
      reason = QStringLiteral("要保存的路径中含有换行符或不能保存的字符");
      break;
    case EEXIST:
      reason = QStringLiteral("同名的文件已经存在");
      break;
    case ENODEV:
    case ENXIO:
      reason = QStringLiteral("这不是一个普通文件（可能是设备或管道）");
      break;
    // A failing drive, and on Windows every failure to replace the file that has no reason
    // of its own: an errno's number would only mislead there, where 5 means "access denied".
    case EIO:
      reason = QStringLiteral(
          "写入磁盘时出错（U 盘或网络位置可能已断开，或磁盘有故障），请换一个位置再试");
      break;
    default:
      // The number is kept for codes without words of their own, so that the organiser can at
      // least pass it on.
      reason = QStringLiteral("写入时出错（错误代码 %1）").arg(error);
      break;
  }
  return reason;
}

QString DescribeWriteError(const IniWriteError& error) {
  return QStringLiteral("无法保存设置文件“%1”：%2")
      .arg(DisplayPath(error.Path()), DescribeWriteReason(error.Errno()));
}

// The error does not say which record it concerns, so the file name decides: one beginning with
// 签到记录 is the check-in record, and any other is called the winners record. If the check-in
// record's name ever changes, this prefix must change with it. The cast is there because a u8
// literal has its own character type in C++20, while the comparison is made on plain char.
QString DescribeRecordError(const RecordWriteError& error) {
  // The check-in record is written and put aside by the same code as the winners record.
  const QString record =
      Utf8FromPath(error.Path().filename()).starts_with(reinterpret_cast<const char*>(u8"签到记录"))
          ? QStringLiteral("签到记录")
          : QStringLiteral("中奖记录");
  // Both templates take the record, the path and the reason in the same order, so the one arg call
  // below serves either step.
  const QString text = error.Step() == RecordStep::kArchive ? QStringLiteral("无法把%1“%2”改名：%3")
                                                            : QStringLiteral("无法写入%1“%2”：%3");
  return text.arg(record, DisplayPath(error.Path()), DescribeWriteReason(error.Errno()));
}

// Unlike the other descriptions, this one is several sentences and ends with its own "。". PutBack
// chooses the last of them: true says that everything is as before and no new evening has begun;
// false says that some items keep their new names and the next start will rename the rest. That
// promise is carried out elsewhere, so the wording must stay in step with it.
QString DescribeAsideError(const PutAsideError& error) {
  QString item;
  switch (error.Item()) {
    case AsideItem::kWinnersRecord:
      item = QStringLiteral("中奖记录");
      break;
    case AsideItem::kCheckInRecord:
      item = QStringLiteral("签到记录");
      break;
    case AsideItem::kNotaryFolder:
      item = QStringLiteral("公证文件夹");
      break;
  }
  // A name taken meanwhile, by another program or a person.
  const QString reason = error.Errno() == EEXIST
                             ? QStringLiteral("要改成的名字已被别的文件或文件夹占用")
                             : DescribeWriteReason(error.Errno());
  return QStringLiteral("无法把%1“%2”改名保存：%3。%4")
      .arg(item, DisplayPath(error.Path()), reason,
           error.PutBack()
               ? QStringLiteral("中奖记录、签到记录和公证文件夹都保持原样，新的一场没有开始。")
               : QStringLiteral("已改名的几项没能改回原名；下次启动程序时会把这一场的其余几项也"
                                "改名保存。"));
}

// Names the file by its path alone, so the same sentence suits whichever kind of export failed.
QString DescribeExportError(const ExportWriteError& error) {
  return QStringLiteral("无法保存“%1”：%2")
      .arg(DisplayPath(error.Path()), DescribeWriteReason(error.Errno()));
}

}  // namespace tovrani
