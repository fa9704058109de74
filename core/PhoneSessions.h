// What the check-in page remembers of phones between requests, in memory only: how many new
// phone sessions (cookies) each address was given in the current window of the QR code, and
// which "是你吗？" confirmations were used. A phone that drops its cookie, or a script that
// mints cookie after cookie from one sight of the code, gets a few per window and no more; a
// confirmation sent twice counts once. Addresses are never written anywhere. Thread-safe: the
// server's threads share one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tovrani {

class PhoneSessions {
 public:
  // New sessions one address may have in one window of the QR code: a phone whose browser
  // lost its cookie scans again and still gets in, a script does not get a hall's worth.
  static constexpr std::size_t kMostNewPerWindow = 3;

  // Whether `address` may be given a new session in `window`; one that may counts.
  bool AllowNew(std::string_view address, std::int64_t window);

  // Marks the confirmation `token`, made in window `origin`, used: true the first time.
  // Forgets those older than `keepWindows` before `window`, which their tickets no longer
  // reach anyway.
  bool Use(std::string_view token, std::int64_t origin, std::int64_t window,
           std::int64_t keepWindows);
  // Gives back a use whose check-in did not happen (the record could not be written), so
  // that the guest may press again.
  void GiveBack(std::string_view token);

  // How many addresses and confirmations it holds (for tests: it forgets old ones).
  std::size_t Remembered() const;

 private:
  struct Minted {
    std::int64_t Window = 0;
    std::size_t Count = 0;
  };

  mutable std::mutex mutex_;
  std::unordered_map<std::string, Minted> minted_;
  std::int64_t mintedWindow_ = 0;                       // the newest window minted_ was swept for
  std::unordered_map<std::string, std::int64_t> used_;  // token -> its origin
  std::int64_t usedWindow_ = 0;
};

}  // namespace tovrani
