/*
 * Keeps two in-memory tables under one mutex: a count of new sessions per address, and the tokens
 * already used with their origins. Each table is swept when a call brings a window other than the
 * one it last saw, so no timer is needed.
 */
#include "core/PhoneSessions.h"

namespace tovrani {

bool PhoneSessions::AllowNew(std::string_view address, std::int64_t window) {
  std::lock_guard lock(mutex_);
  // Only the current window counts: the others go as soon as a new one starts.
  if (window != mintedWindow_) {
    std::erase_if(minted_, [&](const auto& entry) { return entry.second.Window != window; });
    mintedWindow_ = window;
  }
  Minted& minted = minted_[std::string(address)];
  if (minted.Window != window) minted = {window, 0};
  if (minted.Count >= kMostNewPerWindow) return false;
  ++minted.Count;
  return true;
}

bool PhoneSessions::Use(std::string_view token, std::int64_t origin, std::int64_t window,
                        std::int64_t keepWindows) {
  std::lock_guard lock(mutex_);
  if (window != usedWindow_) {
    // With keepWindows 3 and window 10, an origin of 7 is forgotten and 8 stays.
    std::erase_if(used_, [&](const auto& entry) { return window - entry.second >= keepWindows; });
    usedWindow_ = window;
  }
  // emplace leaves a known token untouched and yields false, so test and mark are one step.
  return used_.emplace(std::string(token), origin).second;
}

void PhoneSessions::GiveBack(std::string_view token) {
  std::lock_guard lock(mutex_);
  used_.erase(std::string(token));
}

std::size_t PhoneSessions::Remembered() const {
  std::lock_guard lock(mutex_);
  return minted_.size() + used_.size();
}

}  // namespace tovrani
