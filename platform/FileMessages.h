// Where a failure to read a file becomes one Chinese sentence for the organiser: the file,
// shown readably whatever bytes its name holds, and a reason a person understands. Every
// reader's failure (list, settings file, picture) is worded here, so they all read alike.
#pragma once

#include <QString>

#include "core/FileReader.h"
#include "core/IniFile.h"

namespace tovrani {

QString DescribeFileError(const FileError& error);
// Why a write failed, in words, from its errno.
QString DescribeWriteReason(int error);
// A settings file that could not be written.
QString DescribeWriteError(const IniWriteError& error);

}  // namespace tovrani
