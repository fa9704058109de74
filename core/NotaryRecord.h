// The winners record put back in step with the sealed log (公证记录.txt). A stop is logged
// before its winners are written, and a void before its row, and a record that cannot be
// written keeps rows waiting in memory: a stop of the program in between leaves the log
// holding what the record lacks. The log is what the hall checks, so before anything more is
// drawn the record gets the rows it lacks, in the log's order, as tools/verify-draw.py reads
// them: each event's winners, and for each void the voided winner's own row (which stays)
// followed by a void row (说明 kAbsentNote).
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "core/Notary.h"
#include "core/WinnersRecord.h"

namespace tovrani {

// A sealed entrant as the record shows them: name and remark in UTF-8, by snapshot line.
using RecordEntrant = std::pair<std::string, std::string>;

struct RecordCatchUp {
  std::vector<WinnerRow> Rows;  // to append, in order
  std::size_t Winners = 0;      // winners' rows among them
  std::size_t Voids = 0;        // void rows among them
};

// The rows `record` lacks of what `log` (Notary::Steps) says, each made at `time` from
// `listFile` and the entrant of its line. A row of the record counts for a row of the log
// when both are winners' rows or both void rows, of one entrant and one prize in LogPrize's
// form (so "a|b" typed and "a b" logged are one prize); each row of the record counts once.
// A line outside `entrants` gives no row.
RecordCatchUp RowsMissingFromRecord(const std::vector<LoggedStep>& log,
                                    const std::vector<RecordEntrant>& entrants,
                                    const std::vector<WinnerRow>& record, const std::string& time,
                                    const std::string& listFile);

}  // namespace tovrani
