#include "core/Evening.h"

namespace tovrani {

bool Evening::AddWinner(WinnerRow winner) {
  waiting_.push_back(std::move(winner));
  return WriteWaiting();
}

bool Evening::WriteWaiting() {
  try {
    while (!waiting_.empty()) {
      AppendWinner(record_, waiting_.front());
      waiting_.erase(waiting_.begin());
    }
    waitReason_ = 0;
    return true;
  } catch (const RecordWriteError& error) {
    waitReason_ = error.Errno();
    return false;
  }
}

}  // namespace tovrani
