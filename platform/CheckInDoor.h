// The check-in server's front door: it listens on one IPv4 address and keeps each new
// connection only until its request has arrived whole (core/RequestHead). A whole, plain
// request is handed on to the HTTP library with its connection; a malformed one is refused
// here with the page's headers; one that comes too slowly is closed. It looks at what has
// arrived without taking it off the socket, so the library then reads the request itself.
//
// Why our own: the library's connection timeout is reset by every byte, so a client that
// sends one byte every few seconds keeps its connection for ever, and 32 addresses with 8
// such connections each held all 256 that the server had; the library offers no deadline for
// a request as a whole. And it refuses a malformed head with answers of its own, without our
// headers, and for some heads (a Content-Length of -1, 200 cookies) with two status lines.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>

#include "core/RequestHead.h"

namespace tovrani {

class CheckInDoor {
 public:
  struct Limits {
    std::size_t Waiting = 256;  // connections whose request is still coming, from everyone
    std::size_t WaitingPerAddress = 6;
    RequestPace Pace;
  };

  // A connection whose request is whole: whoever takes it owns the socket from then on.
  struct Client {
    std::uintptr_t Socket = 0;
    std::array<unsigned char, 4> Address{};
    std::uint16_t Port = 0;  // the client's, in host order
  };
  using HandOn = std::function<void(const Client&)>;

  enum class ListenFailure { None, PortTaken, NoSuchAddress, NotAllowed, Other };
  struct Listening {
    int Port = 0;  // the port listened on, 0 when it failed
    ListenFailure Failure = ListenFailure::None;
    int SystemError = 0;
  };

  // What the door did, for tests and the benchmark.
  struct Counts {
    std::atomic<std::size_t> HandedOn{0}, Refused{0}, TooSlow{0}, Evicted{0}, AddressBusy{0};
    std::atomic<std::size_t> WaitingNow{0};  // connections whose request is still coming
  };

  CheckInDoor() = default;
  ~CheckInDoor();
  CheckInDoor(const CheckInDoor&) = delete;
  CheckInDoor& operator=(const CheckInDoor&) = delete;

  // Binds to the address (four numbers) and port (0: any free one) and listens.
  Listening Listen(const std::array<unsigned char, 4>& address, int port);
  // Starts taking connections on a thread of its own.
  void Open(const Limits& limits, HandOn handOn);
  // Stops taking connections and closes every one it holds, and the listening socket.
  void Close();
  std::thread::id ThreadId() const { return thread_.get_id(); }
  const Counts& Done() const { return counts_; }

  // Closes a socket handed on that nobody can take.
  static void Drop(std::uintptr_t socket);

 private:
  void Run();

  std::uintptr_t listening_ = 0;
  bool hasListening_ = false;
  Limits limits_;
  HandOn handOn_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  Counts counts_;
};

}  // namespace tovrani
