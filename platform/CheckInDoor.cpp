#include "platform/CheckInDoor.h"

#ifdef _WIN32
#if !defined(_WIN32_WINNT) || _WIN32_WINNT < 0x0600
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0600  // WSAPoll
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/CheckInPage.h"

namespace tovrani {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

#ifdef _WIN32
using Socket = SOCKET;
using PollEntry = WSAPOLLFD;
constexpr int kNoSignal = 0;
constexpr int kShutWrite = SD_SEND;
int LastError() { return WSAGetLastError(); }
bool WouldBlock(int error) { return error == WSAEWOULDBLOCK; }
void CloseSocket(Socket s) { ::closesocket(s); }
int PollAll(PollEntry* entries, std::size_t count, int ms) {
  return ::WSAPoll(entries, static_cast<ULONG>(count), ms);
}
void SetNonBlocking(Socket s) {
  u_long on = 1;
  ::ioctlsocket(s, FIONBIO, &on);
}
void StartSockets() {
  static std::once_flag started;
  std::call_once(started, [] {
    WSADATA data;
    ::WSAStartup(MAKEWORD(2, 2), &data);
  });
}
CheckInDoor::ListenFailure FailureOf(int error) {
  switch (error) {
    case WSAEADDRINUSE:
      return CheckInDoor::ListenFailure::PortTaken;
    case WSAEADDRNOTAVAIL:
      return CheckInDoor::ListenFailure::NoSuchAddress;
    case WSAEACCES:
      return CheckInDoor::ListenFailure::NotAllowed;
    default:
      return CheckInDoor::ListenFailure::Other;
  }
}
#else
using Socket = int;
using PollEntry = pollfd;
constexpr int kNoSignal = MSG_NOSIGNAL;
constexpr int kShutWrite = SHUT_WR;
int LastError() { return errno; }
bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }
void CloseSocket(Socket s) { ::close(s); }
int PollAll(PollEntry* entries, std::size_t count, int ms) {
  return ::poll(entries, static_cast<nfds_t>(count), ms);
}
void SetNonBlocking(Socket s) { ::fcntl(s, F_SETFL, ::fcntl(s, F_GETFL) | O_NONBLOCK); }
void StartSockets() {}
CheckInDoor::ListenFailure FailureOf(int error) {
  switch (error) {
    case EADDRINUSE:
      return CheckInDoor::ListenFailure::PortTaken;
    case EADDRNOTAVAIL:
      return CheckInDoor::ListenFailure::NoSuchAddress;
    case EACCES:
      return CheckInDoor::ListenFailure::NotAllowed;
    default:
      return CheckInDoor::ListenFailure::Other;
  }
}
#endif

Socket AsSocket(std::uintptr_t s) { return static_cast<Socket>(s); }

// A request is judged on at most this much: a head at its largest and a body at its largest
// fit, so a whole request is always seen whole, and anything larger is refused.
constexpr std::size_t kLookBytes = kMostRequestBytes + kMostBodyBytes + 1;
// A connection whose request has begun is looked at again on a schedule, not on every wake
// of the poll (what it has sent stays unread, so the poll would wake at once): soon while
// it grows, as a phone's POST sends its body just after its head, less often while it stalls.
constexpr Clock::duration kFirstLook = 10ms, kLongestLook = 200ms;
// A refused connection is read and dropped for a moment after its answer, so that closing it
// with bytes unread does not reset it before the answer is read.
constexpr Clock::duration kLinger = 1s;

struct Waiting {
  Socket socket;
  std::array<unsigned char, 4> address;
  std::uint16_t port;
  Clock::time_point opened, headWhole, deadline, nextLook;
  Clock::duration lookEvery = kFirstLook;
  std::size_t seen = 0;
  bool headSeen = false;
};

struct Closing {
  Socket socket;
  Clock::time_point until;
};

void Refuse(Socket socket, std::size_t received, int status) {
  // Take what was only looked at off the socket, then answer.
  char sink[1024];
  for (std::size_t taken = 0; taken < received;) {
    const int got = static_cast<int>(::recv(socket, sink, static_cast<int>(sizeof sink), 0));
    if (got <= 0) break;
    taken += static_cast<std::size_t>(got);
  }
  const std::string answer = RefusalAnswer(status);
  ::send(socket, answer.data(), static_cast<int>(answer.size()), kNoSignal);
  ::shutdown(socket, kShutWrite);
}

}  // namespace

CheckInDoor::~CheckInDoor() { Close(); }

void CheckInDoor::Drop(std::uintptr_t socket) { CloseSocket(AsSocket(socket)); }

CheckInDoor::Listening CheckInDoor::Listen(const std::array<unsigned char, 4>& address, int port) {
  StartSockets();
  Listening result;
  const Socket s = ::socket(AF_INET, SOCK_STREAM, 0);
#ifdef _WIN32
  if (s == INVALID_SOCKET) {
#else
  if (s < 0) {
#endif
    result.SystemError = LastError();
    result.Failure = ListenFailure::Other;
    return result;
  }
  int on = 1;
#ifdef _WIN32
  // Another program may not take the port from under us, nor we from it.
  ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
#else
  // A restart takes the port again at once, with the last run's connections still closing.
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
#endif
  sockaddr_in bound{};
  bound.sin_family = AF_INET;
  bound.sin_port = htons(static_cast<std::uint16_t>(port));
  std::copy(address.begin(), address.end(), reinterpret_cast<unsigned char*>(&bound.sin_addr));
  socklen_t length = sizeof bound;
  if (::bind(s, reinterpret_cast<const sockaddr*>(&bound), sizeof bound) != 0 ||
      ::listen(s, SOMAXCONN) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
    result.SystemError = LastError();
    result.Failure = FailureOf(result.SystemError);
    CloseSocket(s);
    return result;
  }
  SetNonBlocking(s);
  Close();
  listening_ = static_cast<std::uintptr_t>(s);
  hasListening_ = true;
  result.Port = ntohs(bound.sin_port);
  return result;
}

void CheckInDoor::Open(const Limits& limits, HandOn handOn) {
  limits_ = limits;
  handOn_ = std::move(handOn);
  stopping_ = false;
  thread_ = std::thread([this] { Run(); });
}

void CheckInDoor::Close() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  if (hasListening_) CloseSocket(AsSocket(listening_));
  hasListening_ = false;
}

void CheckInDoor::Run() {
  const Socket listening = AsSocket(listening_);
  std::vector<Waiting> waiting;
  std::vector<Closing> closing;
  std::vector<PollEntry> entries;
  std::vector<char> buffer(kLookBytes);
  const auto drop = [](Socket& s) {
    CloseSocket(s);
    s = static_cast<Socket>(~static_cast<std::uintptr_t>(0));
  };
  const auto dropped = [](Socket s) { return s == static_cast<Socket>(~std::uintptr_t{0}); };

  while (!stopping_) {
    Clock::time_point now = Clock::now();
    // Wake for a new connection, the first bytes of a waiting one, a refused one's close, the
    // next look at a request that has begun, or a deadline; and at least every 50 ms to see
    // whether the door is closing.
    Clock::time_point wake = now + 50ms;
    entries.clear();
    entries.push_back({listening, POLLIN, 0});
    for (const Waiting& w : waiting) {
      if (w.seen == 0)
        entries.push_back({w.socket, POLLIN, 0});
      else
        wake = std::min(wake, w.nextLook);
      wake = std::min(wake, w.deadline);
    }
    const std::size_t firstClosing = entries.size();
    for (const Closing& c : closing) {
      entries.push_back({c.socket, POLLIN, 0});
      wake = std::min(wake, c.until);
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count();
    PollAll(entries.data(), entries.size(), static_cast<int>(std::clamp<long long>(ms, 0, 50)));
    now = Clock::now();

    // Which waiting connections have something new: those in the poll that woke it, and
    // those whose next look is due.
    std::size_t entry = 1;
    for (Waiting& w : waiting) {
      const bool polled = w.seen == 0;
      const bool woke = polled && entries[entry].revents != 0;
      if (polled) ++entry;
      if (!woke && (polled || now < w.nextLook)) continue;
      const int got = static_cast<int>(
          ::recv(w.socket, buffer.data(), static_cast<int>(buffer.size()), MSG_PEEK));
      if (got == 0 || (got < 0 && !WouldBlock(LastError()))) {
        drop(w.socket);  // gone before its request was whole
        continue;
      }
      if (got < 0) continue;
      const RequestVerdict verdict =
          JudgeRequest(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
      if (verdict.HeadWhole && !w.headSeen) {
        w.headSeen = true;
        w.headWhole = now;
      }
      w.deadline = RequestDeadline(limits_.Pace, verdict, w.opened, w.headWhole);
      if (verdict.Is == RequestVerdict::Whole) {
        ++counts_.HandedOn;
        handOn_({static_cast<std::uintptr_t>(w.socket), w.address, w.port});
        w.socket = static_cast<Socket>(~std::uintptr_t{0});
      } else if (verdict.Is == RequestVerdict::Refused) {
        ++counts_.Refused;
        Refuse(w.socket, static_cast<std::size_t>(got), verdict.Status);
        closing.push_back({w.socket, now + kLinger});
        w.socket = static_cast<Socket>(~std::uintptr_t{0});
      } else {
        w.lookEvery = static_cast<std::size_t>(got) > w.seen
                          ? kFirstLook
                          : std::min<Clock::duration>(w.lookEvery * 2, kLongestLook);
        w.seen = static_cast<std::size_t>(got);
        w.nextLook = now + w.lookEvery;
      }
    }
    for (Waiting& w : waiting) {
      if (!dropped(w.socket) && now >= w.deadline) {
        ++counts_.TooSlow;
        drop(w.socket);
      }
    }
    std::erase_if(waiting, [&](const Waiting& w) { return dropped(w.socket); });

    for (std::size_t i = 0; i < closing.size(); ++i) {
      Closing& c = closing[i];
      bool done = now >= c.until;
      // Those refused just now were not in this poll.
      if (!done && firstClosing + i < entries.size() && entries[firstClosing + i].revents != 0) {
        char sink[1024];
        const int got = static_cast<int>(::recv(c.socket, sink, static_cast<int>(sizeof sink), 0));
        done = got == 0 || (got < 0 && !WouldBlock(LastError()));
      }
      if (done) drop(c.socket);
    }
    std::erase_if(closing, [&](const Closing& c) { return dropped(c.socket); });

    // New connections: each address may have a few waiting; when the door is full, the one
    // that has waited longest makes room, since a phone sends its request at once.
    for (;;) {
      sockaddr_in from{};
      socklen_t length = sizeof from;
      const Socket s = ::accept(listening, reinterpret_cast<sockaddr*>(&from), &length);
#ifdef _WIN32
      if (s == INVALID_SOCKET) break;
#else
      if (s < 0) break;
#endif
      SetNonBlocking(s);
      Waiting w{s, {}, ntohs(from.sin_port), now, now, now + limits_.Pace.Head, now};
      std::copy_n(reinterpret_cast<const unsigned char*>(&from.sin_addr), 4, w.address.begin());
      const auto fromThere = std::count_if(
          waiting.begin(), waiting.end(), [&](const Waiting& o) { return o.address == w.address; });
      if (static_cast<std::size_t>(fromThere) >= limits_.WaitingPerAddress) {
        ++counts_.AddressBusy;
        CloseSocket(s);
        continue;
      }
      if (waiting.size() >= std::max<std::size_t>(1, limits_.Waiting)) {
        const auto oldest = std::min_element(
            waiting.begin(), waiting.end(),
            [](const Waiting& a, const Waiting& b) { return a.opened < b.opened; });
        ++counts_.Evicted;
        CloseSocket(oldest->socket);
        waiting.erase(oldest);
      }
      waiting.push_back(w);
    }
    counts_.WaitingNow = waiting.size();
  }
  for (Waiting& w : waiting) CloseSocket(w.socket);
  for (Closing& c : closing) CloseSocket(c.socket);
}

}  // namespace tovrani
