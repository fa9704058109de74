// The check-in page's HTTP server (GNU libmicrohttpd): listens on one IPv4 address of the
// computer while the check-in is open, answers on its own threads through core/CheckInPage
// and records through core/CheckIn. Whatever a phone sends, it answers or closes the
// connection; the library is never let to end the program.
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
  unsigned Connections = 256;  // at once, from everyone
  unsigned ConnectionsPerAddress = 8;
  unsigned TimeoutSeconds = 10;  // a connection quiet this long is closed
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
  bool Running() const;
  int Port() const { return port_; }
  const std::string& Address() const { return address_; }

  // The address the QR code shows now (its token changes every 30 seconds).
  std::string Url(WallClock::time_point now = WallClock::now()) const;

  // For tests: the clock the tokens are judged by, from the next Start.
  void SetClock(std::function<WallClock::time_point()> clock);

  // What the page answers with; the server's request handler calls it.
  struct Answering;

 private:
  CheckIn& book_;
  const CheckInTokens& tokens_;
  std::unique_ptr<Answering> answering_;
  std::function<WallClock::time_point()> clock_ = [] { return WallClock::now(); };
  MHD_Daemon* daemon_ = nullptr;
  std::string address_;
  int port_ = 0;
};

}  // namespace tovrani
