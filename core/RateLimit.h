// How often one address may ask the check-in page for something: a phone that asks more than
// a person could type (a script, a stuck reload) gets a short refusal instead of the server's
// time. Pure and thread-safe; the clock comes in with each request.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tovrani {

class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;
  // At most `most` requests in any `per`.
  explicit RateLimiter(std::size_t most = 20, Clock::duration per = std::chrono::seconds(10));

  // Whether a request from `address` at `now` may be answered; one that may counts.
  bool Allow(std::string_view address, Clock::time_point now);

  // How many addresses it remembers (for tests: it forgets the quiet ones).
  std::size_t Addresses() const;

 private:
  void ForgetQuiet(Clock::time_point now);

  std::size_t most_;
  Clock::duration per_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::deque<Clock::time_point>> recent_;
  std::size_t sinceSweep_ = 0;
};

}  // namespace tovrani
