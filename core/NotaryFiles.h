// The two writes of the sealed draw (core/Notary) that the settings file and the record do
// not make: the secret seed, in a new file only its owner can read, and the log, whose new
// line goes after the lines already on the disk or not at all. One form for POSIX and one for
// Windows, on core/FileWriting's calls.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace tovrani {

// Makes `folder` (and those on its way); on POSIX it is then open to its owner alone (0700).
// 0 or the errno.
int MakeOwnerOnlyFolder(const std::filesystem::path& folder);

// Makes the new file `file` with `bytes`, on the disk before it returns, readable by its
// owner alone (0600 on POSIX; on Windows the folder's permissions, which in the user's
// application data are the user's). A file already there is left alone: EEXIST. 0 or the
// errno; a failure leaves no file.
int CreateOwnerOnly(const std::filesystem::path& file, std::string_view bytes);

struct AppendOutcome {
  int Error = 0;         // 0, or the errno of the open or the write
  bool Shorter = false;  // the file holds fewer than `keep` bytes: someone cut it
};
// Puts `bytes` at `keep` in `file` (made when missing), cutting whatever a write cut short
// left after `keep`, and on the disk before it returns. A failure cuts the file back to
// `keep` bytes (as far as the disk lets it), so the lines before stay whole.
AppendOutcome AppendAfter(const std::filesystem::path& file, std::uint64_t keep,
                          std::string_view bytes);

// The errno of a failure std::filesystem reported (on Windows it reports the system's code).
int ErrnoOf(const std::error_code& error);

}  // namespace tovrani
