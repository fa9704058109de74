// Putting new bytes in a file's place so that a reader sees the old file or the new one,
// never half of one: a temporary file in the same folder, put on the disk, then moved over
// the old one (rename on POSIX; ReplaceFileW on Windows, which keeps the old file's
// attributes and security, or MoveFileExW for a new file). One form for each system, in
// FileReplace.cpp; the settings file (core/IniFile) writes through it.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string_view>

namespace tovrani {

struct ReplaceOutcome {
  int Error = 0;                 // 0 when the file was replaced, else the errno
  bool NoTemporaryFile = false;  // the folder refused the temporary file
};

// Replaces `target` with `bytes`. `old` is the replaced file's status (its owner and mode
// stay on POSIX), or null when there is no file yet. A failure leaves the old file, unless
// the system had already taken it away: then the temporary file, which holds the only copy
// of the new bytes, stays beside it.
ReplaceOutcome ReplaceThroughTemporary(const std::filesystem::path& target, std::string_view bytes,
                                       const struct stat* old);

// Without a writable folder there is no atomic replace: the file itself is rewritten, which
// is not atomic. A failure puts the `old` bytes back as far as the disk lets it. 0 or the
// errno.
int RewriteInPlace(const std::filesystem::path& target, std::string_view bytes,
                   std::string_view old);

// 0 when the existing file may be written; EACCES for a file its owner marked read-only
// (whoever the program runs as), or the errno.
int WhyNotWritable(const std::filesystem::path& target, const struct stat& old);

#ifdef _WIN32
// For tests: the call that puts the new file in the old one's place, with ReplaceFileW's
// arguments, result and last error (nullptr: ReplaceFileW itself). Returns the one in use
// before.
using ReplaceFileCall = int (*)(const wchar_t* replaced, const wchar_t* replacement,
                                const wchar_t* backup);
ReplaceFileCall SetReplaceFileCallForTests(ReplaceFileCall call);
#endif

}  // namespace tovrani
