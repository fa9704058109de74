// The texts of the settings window's notices, as pure functions of what they report, so
// tests compare them with the words the organiser reads.
#pragma once

#include <QDateTime>
#include <QFontMetrics>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/EntryPool.h"
#include "core/WinnersRecord.h"

namespace tovrani {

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

// The notice that everyone on the list has won already, in this evening's record.
QString AllWonNotice(const QString& listFile, const QString& recordFile);

// The report of winners that could not go into the record: the file, the reason, and each
// winner, so that nobody is lost; a void is shown as one, with its 说明.
QString UnsavedWinnersNotice(const QString& recordFile, const QString& reason,
                             const std::vector<WinnerRow>& winners);

// Why 新的一场 does not start while winners still wait: `unsaved` is their report.
QString WaitingBeforeNewEventNotice(const QString& unsaved);

// Why a plan's draw does not start when the record is there but cannot be read: `problem`
// names the file and the reason (platform/FileMessages), and what to do follows.
QString UnreadableRecordNotice(const QString& problem);

// The notice (UTF-8) that these chosen files cannot be remembered: the settings file holds
// paths in code page 936 on Windows, and theirs have characters outside it.
std::string NotRememberedNotice(const std::vector<std::filesystem::path>& files);

// The name an evening's record is kept under when a new event starts.
std::string ArchiveName(const QDateTime& when);

// The name of the copy of the record that 中奖记录 opens, in the system's temporary folder
// (no colons: Windows allows none in a name).
QString ViewingCopyName(const QDateTime& when);

// What the line under the list's path says of a list: how many are in, which columns a
// sheet's names and remarks come from, how many repeats were left out, and, when earlier
// winners are kept out, how many of those there are.
struct ListSummary {
  std::size_t Entrants = 0;
  std::size_t Duplicates = 0;
  std::size_t Nameless = 0;
  QString NameColumn;  // empty: not a sheet with a header
  QStringList RemarkColumns;
  // Without a header: columns (1-based) whose phone or identity numbers were left out.
  std::vector<std::size_t> LeftOutColumns;
  std::optional<std::size_t> Won;  // when 已中奖者不再参与 is ticked
};
QString ListSummaryText(const ListSummary& summary);
// The red line under the list's path when the list cannot be read, `width` pixels wide in
// `metrics`: the reason first, then the file, its path shortened in the middle to fit
// ("无法读取：文件不存在 · D:\年会\…\名单.txt"), so that the reason and the file's name are
// never the part cut off.
QString ListProblemLine(const QString& reason, const QString& file, const QFontMetrics& metrics,
                        int width);

// The notice that rows of a sheet have no name, and so are not in the draw.
QString NamelessRowsNotice(const QString& listFile, const std::vector<std::size_t>& rows);

}  // namespace tovrani
