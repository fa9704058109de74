// The slow senders of bench_checkin: connections from many addresses of the loopback network
// to a server on 127.0.0.1 that each send the start of a request and then a byte a second.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace tovrani::bench {

// Slow senders: each connection, from one of `addresses` loopback addresses, sends the start
// of a request and then one byte a second, and opens again as soon as the server closes it.
class SlowSenders {
 public:
  SlowSenders(int port, int connections, int addresses) {
    thread_ = std::thread([=, this] {
      std::vector<int> fds(static_cast<std::size_t>(connections), -1);
      std::vector<std::chrono::steady_clock::time_point> next(fds.size());
      while (!stop_) {
        const auto now = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < fds.size(); ++i) {
          int& fd = fds[i];
          if (fd >= 0) {
            char byte;
            const ssize_t got = ::recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
              ::close(fd);
              fd = -1;
            }
          }
          if (fd < 0) {
            fd = Connect(port, 2 + static_cast<int>(i) % addresses);
            if (fd < 0) continue;
            ::send(fd, "GET /c?t=", 9, MSG_NOSIGNAL);
            next[i] = now + std::chrono::seconds(1);
          } else if (now >= next[i]) {
            ::send(fd, "a", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            next[i] = now + std::chrono::seconds(1);
          }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      for (int fd : fds)
        if (fd >= 0) ::close(fd);
    });
  }
  ~SlowSenders() {
    stop_ = true;
    thread_.join();
  }

  // A connection from 127.0.0.<host> to the server on 127.0.0.1; -1 when it fails.
  static int Connect(int port, int host) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(0x7F000000u | static_cast<std::uint32_t>(host));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0)
      return fd;
    if (fd >= 0) ::close(fd);
    return -1;
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace tovrani::bench
