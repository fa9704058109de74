#include "core/RateLimit.h"

#include <iterator>

namespace tovrani {
namespace {

// Quiet addresses are forgotten every so many requests, so a hall of phones that came and
// went costs no memory.
constexpr std::size_t kSweepEvery = 1024;

}  // namespace

RateLimiter::RateLimiter(std::size_t most, Clock::duration per) : most_(most), per_(per) {}

bool RateLimiter::Allow(std::string_view address, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (++sinceSweep_ >= kSweepEvery) ForgetQuiet(now);
  std::deque<Clock::time_point>& times = recent_[std::string(address)];
  while (!times.empty() && now - times.front() >= per_) times.pop_front();
  if (times.size() >= most_) return false;
  times.push_back(now);
  return true;
}

std::size_t RateLimiter::Addresses() const {
  std::lock_guard lock(mutex_);
  return recent_.size();
}

void RateLimiter::ForgetQuiet(Clock::time_point now) {
  sinceSweep_ = 0;
  for (auto it = recent_.begin(); it != recent_.end();)
    it = it->second.empty() || now - it->second.back() >= per_ ? recent_.erase(it) : std::next(it);
}

}  // namespace tovrani
