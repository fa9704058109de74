// What the settings file and the winners record share when they write (on the one file handle
// of core/FileHandle.h): a write that puts every byte out, a read of what is there already, a
// change of a file's length, a move that never replaces a file, and, on POSIX, making a new name in
// a folder durable. One form for POSIX and one for Windows, as the system calls differ;
// <windows.h> stays in .cpp files, so that its macros reach no includer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/FileHandle.h"

namespace tovrani {

#ifdef _WIN32
// The errno for the calling thread's last Windows error.
int LastErrno();
#endif

// 0 when all of the bytes went out at the file's position (its end, for a file opened to
// append), else the errno; some of the bytes may be in the file then.
int WriteAll(NativeFile file, std::string_view bytes);
// The same from `offset`.
int WriteAllAt(NativeFile file, std::uint64_t offset, std::string_view bytes);

// Reads the file from its start to its end into `bytes`: 0, EFBIG when it holds more than
// `mostBytes`, or the errno.
int ReadFromStart(NativeFile file, std::uint64_t mostBytes, std::string& bytes);

// Puts the file's data on the disk (fsync, FlushFileBuffers): 0 or the errno.
int SyncFile(NativeFile file);

// Cuts the file to `size` bytes (or lengthens it with zeros); its position stays. 0 or the
// errno.
int SetFileLength(NativeFile file, std::uint64_t size);
// Lengthens the file to `size` bytes with the disk space for them taken, so that a full
// disk is found before anything is written; its position stays. 0 or the errno.
int ReserveFileLength(NativeFile file, std::uint64_t size);

// Moves `from` to `to` in the same folder unless something, even a dangling link, is at `to`
// already: 0, EEXIST when the name is taken (nothing is moved then), or the errno. The check
// and the move are one step, so nothing made there in the meantime is ever replaced.
int MoveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

#ifndef _WIN32
// The two ways MoveWithoutReplacing works: renameat2 with RENAME_NOREPLACE, and where a file
// system does not know it, a second name (link) for the file and the old one taken away.
// Tests run both.
int RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);
int LinkThenUnlink(const std::filesystem::path& from, const std::filesystem::path& to);

// Makes a name just made or changed in `file`'s folder durable; best effort, as the file
// itself is already in place.
void SyncFolderOf(const std::filesystem::path& file);
#endif

// For tests: the next WriteAll or WriteAllAt puts at most `bytes` bytes into the file and
// then fails with `error`, as a write to a full disk or a failing drive does; the writes
// after it work again.
void FailNextWriteForTests(std::size_t bytes, int error);

}  // namespace tovrani
