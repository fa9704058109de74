// Facts about the system the windows ask for: the screen size, the running program's
// folder, and where the settings and the sample list are. Tests put their own screen and
// folders in place.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>

class QWidget;

namespace tovrani {

// The size of the screen the widget stands on (the primary screen without a widget).
QSize ScreenSize(const QWidget* near = nullptr);
void SetScreenSizeForTests(std::optional<QSize> size);

// Now, as the evening's files write a time: local, to the second ("2026-12-15 20:00:00"):
// a winner's row, a void's, a row put back from the seal's log, the seal's own time.
std::string TimeNow();

// The running program's folder, ending in the path separator.
QString ProgramFolder();
void SetProgramFolderForTests(std::optional<QString> folder);

// The folder of Kelvara.ini and the winners record, ending in the path separator: the
// program's own folder while the program may write there, so a copy on a USB stick keeps
// everything beside itself; otherwise (an installed program in /usr/bin or C:\Program Files)
// the user's configuration folder, $XDG_CONFIG_HOME/tovrani or %APPDATA%\Tovrani, made when
// it is missing. A folder under /usr belongs to the system and is never written, not even
// by root.
//
// A program folder that cannot be written but holds an earlier evening (Kelvara.ini, the
// records, the 公证 folder) is not ignored: they are copied to the configuration folder and go on
// there. That, or a configuration folder that cannot be made, is said once, in the words of
// TakeSettingsFolderNotice.
QString SettingsFolder();
// What the organiser should hear of the last SettingsFolder choice; empty when nothing, and
// empty again once taken.
QString TakeSettingsFolderNotice();
// The user's configuration folder for Tovrani, ending in the path separator.
QString ConfigFolder();
void SetConfigFolderForTests(std::optional<QString> folder);
// Where a sealed evening's secret seed waits until it is revealed: in the user's own
// configuration folder, never beside the list or the record, which others may read.
QString SeedFolder();
// Whether the program may make a file in `folder` (tried, not guessed from permission bits,
// which say nothing about Windows' access lists or a read-only disk).
bool CanWriteInFolder(const QString& folder);

// Copies an earlier evening's Kelvara.ini, winners record, check-in record and 公证 folder
// (whole, with everything in it) from a program folder that cannot be written to the
// configuration folder: each one the configuration folder lacks, or holds in an older form
// (a record kept beside it as "中奖记录-此前.csv" or "签到记录-此前.csv", a 公证 folder as
// "公证-此前"; a folder's age is its newest file's).
// Returns the names of what was copied, as the notice says them.
QStringList CopyEarlierEvening(const QString& program, const QString& config);

// The folder of the sample list, ending in the path separator: beside the program, or the
// share folder of an installed program (/usr/share/tovrani/ for /usr/bin/tovrani).
QString SampleListFolder();

}  // namespace tovrani
