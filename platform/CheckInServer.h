// The check-in page's HTTP server (GNU libmicrohttpd): listens on one IPv4 address of the
// computer while the check-in is open, answers on its own threads through core/CheckInPage
// and records through core/CheckIn. Whatever a phone sends, it answers or closes the
// connection; the library is never let to end the program. Connections come in through
// platform/CheckInDoor, which hands the library only requests that have arrived whole and
// plain, and refuses the others itself.
//
// The evening's wiring, as the check-in window does it:
//   CheckIn book(CheckInEntrantsOf(pool, toUtf8), settingsFolder / path(kCheckInRecordName));
//   book.ReadRecord();                                  // a restart keeps everyone
//   CheckInTokens tokens(SystemRandomBytes(32), QtDigests());
//   CheckInServer server(book, tokens);
//   server.Start({.Address = DefaultCheckInAddress()}); // the port used comes back
//   server.Url();            // the QR code's address; show it again every 30 seconds
//   book.Changes();          // poll with a timer; CountText() for "N / M"
//   server.Stop();           // or let it go: the destructor stops it
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "core/CheckIn.h"
#include "core/CheckInToken.h"
#include "core/RateLimit.h"
#include "core/RequestHead.h"
#include "platform/CheckInDoor.h"

struct MHD_Daemon;

namespace tovrani {

struct CheckInServerOptions {
  std::string Address = "127.0.0.1";  // an IPv4 address of this computer, as text
  int Port = 8080;                    // 0: any free port
  int PortTries = 20;                 // the port taken: the next ones, so many in all
  // Threads that answer, each for many connections. An answer that checks someone in holds
  // its thread while the record is flushed, and the rows of the others go with that flush, so
  // a few threads serve a hall (bench/CheckInBench: 1,000 check-ins from 200 phones), and a
  // thread per connection was slower there: creating threads cost more than the flushes.
  unsigned Threads = 16;
  // At once, from everyone: requests still arriving (the oldest of them makes room for a new
  // one when full), and as many again being answered.
  unsigned Connections = 256;
  // The same for one address: a phone's browser opens two or three connections at most, and
  // 40 addresses with this many requests arriving each still leave room for the guests.
  unsigned ConnectionsPerAddress = 6;
  RequestPace Pace;              // how fast a request must arrive (core/RequestHead.h)
  unsigned TimeoutSeconds = 10;  // an answer not taken for this long is dropped
  std::size_t RequestsPerAddress = 20;
  std::chrono::steady_clock::duration RequestWindow = std::chrono::seconds(10);
};

// Why the server could not start, in one Chinese sentence.
class CheckInServerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CheckInServer {
 public:
  // `tokens` holds the run's secret (CheckInTokens(SystemRandomBytes(32), QtDigests())).
  CheckInServer(CheckIn& book, const CheckInTokens& tokens);
  ~CheckInServer();
  CheckInServer(const CheckInServer&) = delete;
  CheckInServer& operator=(const CheckInServer&) = delete;

  // Starts listening (stopping first when running); returns the port it listens on. Throws
  // CheckInServerError.
  int Start(const CheckInServerOptions& options);
  // Stops listening and waits for the answers under way; nothing is left listening.
  void Stop();
  // Listening and answering; false too once the library has failed.
  bool Running() const;
  // Why the server stopped by itself (the library failed), in Chinese; empty while it runs.
  std::string Failure() const;
  int Port() const { return port_; }
  const std::string& Address() const { return address_; }

  // The address the QR code shows now (its token changes every 30 seconds).
  std::string Url(WallClock::time_point now = WallClock::now()) const;

  // For tests: the clock the tokens are judged by, from the next Start.
  void SetClock(std::function<WallClock::time_point()> clock);

  // What the front door did since Start (for tests and the benchmark).
  const CheckInDoor::Counts* DoorCounts() const;

  // The library's panic function (installed at the first Start; public for tests). The
  // library must not be returned into (its header: continuing "is never safe"), and neither
  // exit() nor abort() may end the evening, nor may an exception or a longjmp unwind its C
  // frames with its locks held. So it reports, marks every running server as failed (they
  // answer no more, Running() turns false and Failure() says why), and parks the thread it was
  // called on for good. Nothing is lost: every check-in was on the disk before its answer.
  static void LibraryPanicked(void* cls, const char* file, unsigned int line, const char* reason);

  // What the page answers with; the server's request handler calls it.
  struct Answering;

 private:
  CheckIn& book_;
  const CheckInTokens& tokens_;
  std::unique_ptr<Answering> answering_;
  std::unique_ptr<CheckInDoor> door_;
  std::function<WallClock::time_point()> clock_ = [] { return WallClock::now(); };
  MHD_Daemon* daemon_ = nullptr;
  bool failed_ = false;  // the library failed; cleared by the next Start
  std::string address_;
  int port_ = 0;
};

}  // namespace tovrani
