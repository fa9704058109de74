#include "core/NotaryRecord.h"

#include <map>
#include <tuple>

namespace tovrani {
namespace {

using RowKey = std::tuple<bool, std::string, std::string, std::string>;  // void, prize, who

RowKey KeyOf(bool isVoid, std::string_view prize, const std::string& name,
             const std::string& remark) {
  return {isVoid, LogPrize(prize), name, remark};
}

}  // namespace

RecordCatchUp RowsMissingFromRecord(const std::vector<LoggedStep>& log,
                                    const std::vector<RecordEntrant>& entrants,
                                    const std::vector<WinnerRow>& record, const std::string& time,
                                    const std::string& listFile) {
  // The record as a count of its rows: the rows the program wrote are a part of the log's
  // from its start, and rows it could not tell apart stand for each other.
  std::map<RowKey, std::size_t> held;
  for (const WinnerRow& row : record) ++held[KeyOf(IsVoid(row), row.Prize, row.Name, row.Remark)];
  RecordCatchUp catchUp;
  for (const LoggedStep& step : log) {
    for (std::int32_t line : step.Lines) {
      if (line < 0 || static_cast<std::size_t>(line) >= entrants.size()) continue;
      const auto& [name, remark] = entrants[static_cast<std::size_t>(line)];
      const auto found = held.find(KeyOf(step.Void, step.Prize, name, remark));
      if (found != held.end() && found->second > 0) {
        --found->second;
        continue;
      }
      catchUp.Rows.push_back(
          {time, step.Prize, name, remark, listFile, step.Void ? kAbsentNote : std::string()});
      ++(step.Void ? catchUp.Voids : catchUp.Winners);
    }
  }
  return catchUp;
}

}  // namespace tovrani
