// The evening's check-in as the windows share it: the book of who is in the hall (for the
// list chosen in the settings window), the page's server while check-in is open, and the
// address its QR code shows. The settings window owns it; its dialog and the stage's
// check-in screen read it, and poll Changes() with a timer to show what phones did.
#pragma once

#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/CheckIn.h"
#include "core/CheckInToken.h"
#include "core/EntryPool.h"
#include "platform/CheckInServer.h"

namespace tovrani {

class CheckInSession : public std::enable_shared_from_this<CheckInSession> {
 public:
  CheckInSession();
  ~CheckInSession();
  CheckInSession(const CheckInSession&) = delete;
  CheckInSession& operator=(const CheckInSession&) = delete;

  // The book for the list `list` (its entrants, in UTF-8, in the list's order), with its
  // record `record` read back. A book already open for that list and record, with the same
  // entrants, stays as it is; another replaces it, and an open check-in goes on serving the
  // new one. Throws FileError when the record cannot be read; the book is open then, without
  // what the record held (the operator is told, and nobody is checked in twice on disk,
  // since each row is written whole).
  void OpenBook(const std::filesystem::path& list, std::vector<CheckInEntrant> entrants,
                const std::filesystem::path& record);
  // No book: 新的一场 put its record aside. Check-in closes.
  void CloseBook();
  CheckIn* Book() { return book_.get(); }
  const CheckIn* Book() const { return book_.get(); }
  const std::filesystem::path& BookList() const { return list_; }

  // Opens check-in on `address` (empty: the computer's own choice) from `port` on (the next
  // free one when taken); returns the port. Throws CheckInServerError. Needs a book.
  int Start(const std::string& address, int port);
  void Stop();
  bool Serving() const;
  // Why check-in stopped by itself (the server's library failed); empty otherwise.
  QString Failure() const;
  QString Address() const;
  int Port() const;
  // The QR code's address now (its token changes every 30 seconds); empty while closed.
  QString Url() const;

  // Goes up at every check-in, take-back, opening and closing.
  std::uint64_t Changes() const;
  // "已签到 N / M", or empty without a book.
  QString CountText() const;

  // Who of `pool` is in the hall, each of its entrants found in the book by name and remark
  // (core/CheckIn.h MatchEntrants); the matching is worked out once per pool, so a press on
  // the stage only reads the flags. `toUtf8` turns the pool's bytes into UTF-8. The session
  // must be held by a shared_ptr; once it is gone, nobody is checked in.
  std::function<std::vector<bool>()> PresenceOf(
      const EntryPool& pool, const std::function<std::string(std::string_view)>& toUtf8);

  // For tests: the clock the QR tokens are made by.
  void SetClockForTests(std::function<WallClock::time_point()> clock);

 private:
  void Restart();

  std::filesystem::path list_;
  std::unique_ptr<CheckIn> book_;
  CheckInTokens tokens_;
  std::unique_ptr<CheckInServer> server_;
  CheckInServerOptions options_;
  std::function<WallClock::time_point()> clock_;
  std::uint64_t openings_ = 0;        // changes of the book or the server, beside the book's own
  std::uint64_t bookChanges_ = 0;     // the changes of books that went
  std::uint64_t bookGeneration_ = 0;  // one more for each book opened
};

}  // namespace tovrani
