// Facts about the system the windows ask for: the screen size, whether a file exists and
// the running program's folder. Tests put their own screen and folder in place.
#pragma once

#include <QSize>
#include <QString>
#include <optional>

class QWidget;

namespace tovrani {

// The size of the screen the widget stands on (the primary screen without a widget).
QSize ScreenSize(const QWidget* near = nullptr);
void SetScreenSizeForTests(std::optional<QSize> size);

// True for an existing regular file.
bool FileExists(const QString& file);

// The running program's folder, ending in the path separator.
QString ProgramFolder();
void SetProgramFolderForTests(std::optional<QString> folder);

}  // namespace tovrani
