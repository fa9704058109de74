/*
 * Turns facts the settings window has already gathered into finished Chinese text: notices, the
 * summary and problem lines under the list's path, and file names for copies of the record.
 * Nothing here shows a message or touches a file; callers do that with the returned text. Long
 * lists of repeats and line numbers are capped and the remainder is given as a count, while
 * unsaved winners are listed in full. The report of unsaved winners is also meant to be passed on
 * as the tail of the notice that holds back a new event.
 */
#include "ui/settings/SettingsNotices.h"

#include <QStringList>
#include <set>

#include "platform/Dialogs.h"
#include "platform/TextCodec.h"

namespace tovrani {
namespace {

// A name in a notice is cut here: a message box as wide as the screen holds no more.
constexpr qsizetype kNoticeTextChars = 200;

}  // namespace

std::vector<QString> DuplicateNotices(const std::vector<Entry>& duplicates, TextEncoding encoding) {
  std::vector<QString> notices;
  for (std::size_t i = 0; i < duplicates.size() && i < kDuplicateNoticeLimit; ++i) {
    const Entry& d = duplicates[i];
    // Name and remark are still bytes in the list's encoding, so they are decoded here, each with
    // its own limit of 200 characters.
    notices.push_back(QStringLiteral("发现重复的名字：\r\n") +
                      DecodeAtMost(d.Name, encoding, kNoticeTextChars) + u' ' +
                      DecodeAtMost(d.Remark, encoding, kNoticeTextChars) +
                      QStringLiteral("\r\n软件已自动去重!"));
  }
  // With 13 repeats the loop gives 10 notices and this adds an eleventh that says 3; with exactly
  // 10 nothing is added.
  if (duplicates.size() > kDuplicateNoticeLimit) {
    notices.push_back(QStringLiteral("另有 %1 个重复的名字，软件已自动去重!")
                          .arg(duplicates.size() - kDuplicateNoticeLimit));
  }
  return notices;
}

// One character above 0x20 settles it, so no trimming is needed. Empty text is blank, but a
// full-width space (U+3000) is not.
bool IsBlankPath(const QString& text) {
  for (QChar c : text)
    if (c.unicode() > 0x20) return false;
  return true;
}

namespace {

// "第 3、7、12 行": the first ten line numbers, then "以及另外 N 行" for the rest.
QString LineNumbersText(const std::vector<std::size_t>& lines) {
  // Expects at least one number: an empty vector would still give "第" and "行" with nothing
  // between. Twelve numbers give the first ten and then "以及另外 2 行".
  QStringList numbers;
  for (std::size_t i = 0; i < lines.size() && i < kUnreadableLinesShown; ++i)
    numbers << QString::number(lines[i]);
  QString text = QStringLiteral("第 %1 行").arg(numbers.join(QStringLiteral("、")));
  if (lines.size() > kUnreadableLinesShown)
    text += QStringLiteral("以及另外 %1 行").arg(lines.size() - kUnreadableLinesShown);
  return text;
}

}  // namespace

// All three values go into one arg() call, which fills the markers in a single pass, so a file
// name that itself contains "%2" is left as it is.
QString UnreadableLinesNotice(const QString& listFile, const std::vector<std::size_t>& lines) {
  return QStringLiteral(
             "名单文件“%1”的%2有无法识别的字符，它们会显示为“%3”。"
             "请检查名单文件，改正这些行。")
      .arg(listFile, LineNumbersText(lines), QString(QChar::ReplacementCharacter));
}

QString EmptyListNotice(const QString& listFile) {
  return QStringLiteral("名单文件“%1”中没有任何名字，请检查名单文件后再开始抽奖。").arg(listFile);
}

QString AllWonNotice(const QString& listFile, const QString& recordFile) {
  return QStringLiteral(
             "名单文件“%1”中的每个人都已经中过奖（见中奖记录“%2”）。"
             "要让大家重新参与，请取消“已中奖者不再参与”，或者点“新的一场”。")
      .arg(listFile, recordFile);
}

QString UnsavedWinnersNotice(const QString& recordFile, const QString& reason,
                             const std::vector<WinnerRow>& winners) {
  // People, not rows: a void and the winner's row it takes back are one person.
  std::set<std::string> people;
  for (const WinnerRow& w : winners) people.insert(WinnerKey(w.Name, w.Remark));
  // The count goes in first and alone, since digits cannot form a new marker; the file and the
  // reason then fill %2 and %3 together in one pass.
  QString text = QStringLiteral("下面 %1 位中奖者没能写入中奖记录“%2”（%3），请记下来：")
                     .arg(people.size())
                     .arg(recordFile, reason);
  // Every row gets a line, so there can be more lines than the count above says: a winner and the
  // void of that win count as 1 but take two lines. An empty prize or note is skipped along with
  // its space or brackets.
  for (const WinnerRow& w : winners) {
    text += QStringLiteral("\r\n") + QString::fromStdString(w.Time) + u' ';
    if (!w.Prize.empty()) text += QString::fromStdString(w.Prize) + u' ';
    text += QString::fromStdString(w.Name) + u' ' + QString::fromStdString(w.Remark);
    if (!w.Note.empty()) text += QStringLiteral("（%1）").arg(QString::fromStdString(w.Note));
  }
  return text;
}

QString WaitingBeforeNewEventNotice(const QString& unsaved) {
  return QStringLiteral(
             "新的一场还不能开始：这一场还有中奖者没写入中奖记录，换成新的记录后他们就会丢失。"
             "请先让中奖记录可以写入（例如关闭正在打开它的 Excel），再按“新的一场”。\r\n") +
         unsaved;
}

QString UnreadableRecordNotice(const QString& problem) {
  // The problem is a sentence of its own, on its own line: it ends as one.
  return WithFullStop(problem) +
         QStringLiteral(
             "\r\n奖项的进度和谁已中过哪个奖都记在中奖记录里，读不出来就无法接着抽。"
             "请关闭正在打开它的程序（如 Excel、WPS），或把它恢复成能打开的文件，"
             "再按“开始抽奖”；如果要从头开始，可以把它移走或改名。");
}

std::string NotRememberedNotice(const std::vector<std::filesystem::path>& files) {
  QStringList names;
  for (const std::filesystem::path& file : files)
    names << QStringLiteral("“%1”").arg(DisplayPath(file));
  return QStringLiteral(
             "%1 的路径中有设置文件（Kelvara.ini）保存不了的字符，下次启动时不会记住它。"
             "请让文件名和所在的文件夹名只含中文、英文和数字，再重新选择")
      .arg(names.join(QStringLiteral("、")))
      .toStdString();
}

// 20:05:09 on 10 January 2025 gives "中奖记录-20250110-200509.csv". EveningToPutAside stamps the
// notary folder with the same pattern and the same moment, so change both together or the names of
// one evening no longer match. Whether the name is already taken is not checked here.
std::string ArchiveName(const QDateTime& when) {
  return (QStringLiteral("中奖记录-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss")) +
          QStringLiteral(".csv"))
      .toStdString();
}

QString ListSummaryText(const ListSummary& summary) {
  QStringList parts{QStringLiteral("共 %1 人").arg(summary.Entrants)};
  // Remark columns are named only alongside a name column; without a header the summary can list
  // the left-out columns by number instead.
  if (!summary.NameColumn.isEmpty()) {
    parts << QStringLiteral("姓名列：%1").arg(summary.NameColumn);
    if (!summary.RemarkColumns.isEmpty())
      parts << QStringLiteral("备注取自：%1").arg(summary.RemarkColumns.join(u' '));
  }
  if (!summary.LeftOutColumns.empty()) {
    QStringList columns;
    for (const std::size_t column : summary.LeftOutColumns) columns << QString::number(column);
    parts << QStringLiteral("第 %1 列像是手机号或身份证号，不放进备注")
                 .arg(columns.join(QStringLiteral("、")));
  }
  if (summary.Duplicates > 0) parts << QStringLiteral("略过重复 %1 人").arg(summary.Duplicates);
  if (summary.Nameless > 0) parts << QStringLiteral("%1 行没有名字").arg(summary.Nameless);
  // Tests whether a count was given, not its size: 0 winners is still shown, whereas zero repeats
  // or nameless rows are left out above.
  if (summary.Won) parts << QStringLiteral("已中奖 %1 人").arg(*summary.Won);
  return parts.join(QStringLiteral(" · "));
}

QString ListProblemLine(const QString& reason, const QString& file, const QFontMetrics& metrics,
                        int width) {
  const QString lead = QStringLiteral("无法读取：%1 · ").arg(reason);
  // The room can be small or even negative when the reason is long. If "…" is 12 pixels wide, the
  // path needs 48: a width of 400 with a lead of 150 leaves 250, and the path is shortened in its
  // middle, while a width of 180 leaves 30, and the whole line is cut at its end.
  const int room = width - metrics.horizontalAdvance(lead);
  // Too narrow for any of the path: the reason alone, cut at its end.
  if (room < metrics.horizontalAdvance(QStringLiteral("…")) * 4)
    return metrics.elidedText(lead + file, Qt::ElideRight, width);
  return lead + metrics.elidedText(file, Qt::ElideMiddle, room);
}

QString NamelessRowsNotice(const QString& listFile, const std::vector<std::size_t>& rows) {
  return QStringLiteral("名单文件“%1”的%2没有名字，这些行不参加抽奖。请检查名单文件，补上名字。")
      .arg(listFile, LineNumbersText(rows));
}

// At 20:05:09 this gives "中奖记录（查看 20时05分09秒）.csv". The name holds no date, so copies opened at the
// same second of different days share it.
QString ViewingCopyName(const QDateTime& when) {
  return QStringLiteral("中奖记录（查看 %1）.csv")
      .arg(when.toString(QStringLiteral("HH时mm分ss秒")));
}

}  // namespace tovrani
