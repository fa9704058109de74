// Where a failure to read or write a file becomes one Chinese sentence for the organiser: the
// file, shown readably whatever bytes its name holds, and a reason a person understands.
// Every reader's failure (list, settings file, picture) and every writer's (settings file,
// winners record) is worded here, so they all read alike.
#pragma once

#include <QString>

#include "core/EveningAside.h"
#include "core/ExportFile.h"
#include "core/FileReader.h"
#include "core/IniFile.h"
#include "core/WinnersRecord.h"

namespace tovrani {

QString DescribeFileError(const FileError& error);
// The reason alone, in a few words, for a line that names the file after it (the settings
// window's line under the list's path); the whole sentence is DescribeFileError's.
QString DescribeFileReason(const FileError& error);
// Why a write failed, in words, from its errno.
QString DescribeWriteReason(int error);
// A settings file that could not be written.
QString DescribeWriteError(const IniWriteError& error);
// A winners or check-in record that could not be written or renamed (for a check-in that
// failed, RecordWriteError(book.Record(), book.LastWriteError())).
QString DescribeRecordError(const RecordWriteError& error);
// An item 新的一场 could not put aside: which one, why, and where the others now are.
QString DescribeAsideError(const PutAsideError& error);
// A file of the evening's results (the workbook, the sign-off sheet) that could not be saved.
QString DescribeExportError(const ExportWriteError& error);

}  // namespace tovrani
