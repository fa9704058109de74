#include "core/IniFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "core/FileReader.h"

namespace tovrani {

namespace {

// The blanks that reading trims around names and values.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Only ASCII letters fold: names in other encodings must match byte for byte.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// One line of the file: its text runs from begin to end, its line break (if any) from
// end to next.
struct Line {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t next = 0;
  bool HasLineBreak() const { return next > end; }
};

// Lines end at CR LF, LF or a lone CR.
std::optional<Line> NextLine(std::string_view bytes, std::size_t from) {
  if (from >= bytes.size()) return std::nullopt;
  Line line;
  line.begin = from;
  std::size_t i = from;
  while (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n') ++i;
  line.end = i;
  if (i < bytes.size()) {
    i += (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
  }
  line.next = i;
  return line;
}

// Where a (section, key) pair sits in a file, as far as the first occurrences go.
struct Lookup {
  bool sectionFound = false;
  Line header;
  bool keyFound = false;
  Line keyLine;
  std::string_view keyText;  // the key as the file spells it, trimmed
  std::string_view value;    // untrimmed, as it follows the '='
  bool sectionHasKeys = false;
  Line lastKeyLine;
};

Lookup Find(std::string_view bytes, std::string_view section, std::string_view key) {
  Lookup found;
  bool inSection = false;
  for (auto line = NextLine(bytes, 0); line; line = NextLine(bytes, line->next)) {
    std::string_view text = bytes.substr(line->begin, line->end - line->begin);
    std::size_t first = 0;
    while (first < text.size() && IsBlank(text[first])) ++first;
    if (first == text.size() || text[first] == ';') continue;

    if (text[first] == '[') {
      // Any header, a repeat of ours included, closes the first occurrence of the section.
      if (inSection) break;
      std::string_view name = text.substr(first + 1);
      name = Trim(name.substr(0, name.find(']')));
      if (SameName(name, section)) {
        inSection = true;
        found.sectionFound = true;
        found.header = *line;
      }
      continue;
    }

    std::size_t equals = text.find('=');
    if (!inSection || equals == std::string_view::npos) continue;
    found.sectionHasKeys = true;
    found.lastKeyLine = *line;
    std::string_view name = Trim(text.substr(0, equals));
    if (!found.keyFound && SameName(name, key)) {
      found.keyFound = true;
      found.keyLine = *line;
      found.keyText = name;
      found.value = text.substr(equals + 1);
    }
  }
  return found;
}

bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

// A write must read back as written: names are trimmed as reading trims them, and any
// name that would turn the new line into a header, a comment or another key is refused,
// as is a line break anywhere, which would split the line.
std::optional<std::string> WhyRefused(std::string_view section, std::string_view key,
                                      std::string_view value) {
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) {
    return "a section, key or value cannot hold a line break";
  }
  std::string_view sectionName = Trim(section);
  std::string_view keyName = Trim(key);
  if (sectionName.find(']') != std::string_view::npos) {
    return "a section name cannot hold ']'";
  }
  if (keyName.find('=') != std::string_view::npos) return "a key name cannot hold '='";
  if (!keyName.empty() && (keyName.front() == '[' || keyName.front() == ';')) {
    return "a key name cannot start with '[' or ';'";
  }
  return std::nullopt;
}

// --- Files -------------------------------------------------------------------------------

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  // Closes now so that a failing close (a delayed write error) can be reported.
  bool Close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

enum class ReadOutcome { kRead, kMissing, kFailed };

struct ExistingFile {
  ReadOutcome outcome = ReadOutcome::kFailed;
  std::string bytes;
  struct stat info {};
};

// Read the way every file of the program is read: only a regular file, of a sane size.
ExistingFile ReadExisting(const std::string& path) {
  ExistingFile file;
  try {
    const OpenFile opened = OpenForReading(path, kMostSettingsBytes);
    if (::fstat(opened.Descriptor(), &file.info) != 0) return file;
    file.bytes = ReadAll(opened, path, kMostSettingsBytes);
  } catch (const FileError& error) {
    if (error.Problem() == FileProblem::kMissing && error.Errno() == ENOENT)
      file.outcome = ReadOutcome::kMissing;
    return file;
  }
  file.outcome = ReadOutcome::kRead;
  return file;
}

// The mode a newly created file gets from open(..., 0666). umask() can only be read by
// setting it, which races with other threads creating files, so /proc is asked first.
mode_t NewFileMode() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) {
      try {
        return static_cast<mode_t>(0666 & ~std::stoul(line.substr(6), nullptr, 8));
      } catch (const std::exception&) {
        break;
      }
    }
  }
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

// A rewrite goes to the file a symbolic link points at, so the link survives.
std::string WriteTarget(const std::filesystem::path& iniFile) {
  struct stat info {};
  if (::lstat(iniFile.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    if (char* resolved = ::realpath(iniFile.c_str(), nullptr)) {
      std::string target(resolved);
      ::free(resolved);
      return target;
    }
  }
  return iniFile.string();
}

// Replaces target with bytes through a temporary file in the same folder, so a reader
// sees either the old file or the new one, never a half-written one.
bool ReplaceFile(const std::string& target, std::string_view bytes, const ExistingFile& old) {
  std::filesystem::path targetPath(target);
  std::filesystem::path folder = targetPath.parent_path();
  // Keep the temporary name within NAME_MAX whatever the file's own name.
  std::string stem = targetPath.filename().string().substr(0, 200);
  std::string pattern = (folder / ("." + stem + ".XXXXXX")).string();

  int fd = ::mkstemp(pattern.data());
  if (fd < 0) return false;
  FileDescriptor temp(fd);
  bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  if (ok && old.outcome == ReadOutcome::kRead) {
    // Best effort: only root can hand a file to another owner. Done before fchmod,
    // since a change of owner clears set-id bits.
    if (::fchown(fd, old.info.st_uid, old.info.st_gid) != 0) {
      // Keeping our own ownership is acceptable.
    }
    ok = ::fchmod(fd, old.info.st_mode & 07777) == 0;
  } else if (ok) {
    ok = ::fchmod(fd, NewFileMode()) == 0;
  }
  ok = temp.Close() && ok;
  ok = ok && ::rename(pattern.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(pattern.c_str());
    return false;
  }
  // Make the rename itself durable; the new file is in place whether or not this works.
  std::string folderName = folder.empty() ? std::string(".") : folder.string();
  int dirFd = ::open(folderName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

}  // namespace

std::string ReadProfileStringFrom(std::string_view fileBytes, std::string_view section,
                                  std::string_view key) {
  Lookup found = Find(fileBytes, Trim(section), Trim(key));
  if (!found.keyFound) return {};
  return std::string(Unquote(Trim(found.value)));
}

std::string WriteProfileStringTo(std::string_view fileBytes, std::string_view section,
                                 std::string_view key, std::string_view value) {
  if (auto reason = WhyRefused(section, key, value)) throw std::invalid_argument(*reason);
  std::string_view sectionName = Trim(section);
  std::string_view keyName = Trim(key);
  Lookup found = Find(fileBytes, sectionName, keyName);

  std::string result;
  result.reserve(fileBytes.size() + sectionName.size() + keyName.size() + value.size() + 10);
  auto appendKeyLine = [&](std::string_view name) {
    result.append(name).append("=").append(value).append("\r\n");
  };

  if (found.keyFound) {
    result.append(fileBytes.substr(0, found.keyLine.begin));
    appendKeyLine(found.keyText);
    result.append(fileBytes.substr(found.keyLine.next));
  } else if (found.sectionFound) {
    const Line& after = found.sectionHasKeys ? found.lastKeyLine : found.header;
    result.append(fileBytes.substr(0, after.next));
    if (!after.HasLineBreak()) result.append("\r\n");
    appendKeyLine(keyName);
    result.append(fileBytes.substr(after.next));
  } else {
    result.append(fileBytes);
    if (!fileBytes.empty() && fileBytes.back() != '\r' && fileBytes.back() != '\n') {
      result.append("\r\n");
    }
    result.append("[").append(sectionName).append("]\r\n");
    appendKeyLine(keyName);
  }
  return result;
}

std::string ReadProfileString(const std::filesystem::path& iniFile, std::string_view section,
                              std::string_view key) {
  if (iniFile.empty()) return {};
  ExistingFile file = ReadExisting(iniFile.string());
  if (file.outcome != ReadOutcome::kRead) return {};
  return ReadProfileStringFrom(file.bytes, section, key);
}

void WriteProfileString(const std::filesystem::path& iniFile, std::string_view section,
                        std::string_view key, std::string_view value) {
  const IniWriteError refused("Unable to write to " + iniFile.string());
  if (iniFile.empty() || !iniFile.has_filename() || WhyRefused(section, key, value)) {
    throw refused;
  }
  std::string target = WriteTarget(iniFile);
  ExistingFile old = ReadExisting(target);
  // An existing file that cannot be read must not be replaced by one made from nothing.
  if (old.outcome == ReadOutcome::kFailed) throw refused;
  std::string bytes = WriteProfileStringTo(old.bytes, section, key, value);
  if (!ReplaceFile(target, bytes, old)) throw refused;
}

}  // namespace tovrani
