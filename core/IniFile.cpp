// The settings file. Its reading and the private-profile rules are plain C++; the atomic
// replace at the end, with its POSIX and Windows forms, is core/FileReplace.
#include "core/IniFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>

#include "core/AsciiFold.h"
#include "core/FileReader.h"
#include "core/FileReplace.h"
#include "core/PathText.h"
#include "core/TextBlanks.h"
#include "core/Utf8.h"

namespace tovrani {

namespace {

// Only ASCII letters fold: names in other encodings must match byte for byte.
bool SameName(std::string_view a, std::string_view b) { return SameIgnoringAsciiCase(a, b); }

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
      name = TrimBlanks(name.substr(0, name.find(']')));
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
    std::string_view name = TrimBlanks(text.substr(0, equals));
    if (!found.keyFound && SameName(name, key)) {
      found.keyFound = true;
      found.keyLine = *line;
      found.keyText = name;
      found.value = text.substr(equals + 1);
    }
  }
  return found;
}

// The first occurrence of a section (up to the next header): its header and its key lines.
struct SectionLines {
  bool found = false;
  Line header;
  std::vector<Line> keyLines;
};

SectionLines FindSection(std::string_view bytes, std::string_view section) {
  SectionLines found;
  for (auto line = NextLine(bytes, 0); line; line = NextLine(bytes, line->next)) {
    std::string_view text = bytes.substr(line->begin, line->end - line->begin);
    std::size_t first = 0;
    while (first < text.size() && IsBlank(text[first])) ++first;
    if (first == text.size() || text[first] == ';') continue;
    if (text[first] == '[') {
      if (found.found) break;
      std::string_view name = text.substr(first + 1);
      name = TrimBlanks(name.substr(0, name.find(']')));
      if (SameName(name, section)) {
        found.found = true;
        found.header = *line;
      }
      continue;
    }
    if (found.found && text.find('=') != std::string_view::npos) found.keyLines.push_back(*line);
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
  std::string_view sectionName = TrimBlanks(section);
  std::string_view keyName = TrimBlanks(key);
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

enum class ReadOutcome { kRead, kMissing, kFailed };

struct ExistingFile {
  ReadOutcome outcome = ReadOutcome::kFailed;
  int error = 0;
  std::string bytes;
  struct stat info {};
};

// Read the way every file of the program is read: only a regular file, of a sane size.
ExistingFile ReadExisting(const std::filesystem::path& path) {
  ExistingFile file;
  try {
    const OpenFile opened = OpenForReading(path, kMostSettingsBytes);
    if (::fstat(opened.Descriptor(), &file.info) != 0) {
      file.error = errno;
      return file;
    }
    file.bytes = ReadAll(opened, path, kMostSettingsBytes);
  } catch (const FileError& error) {
    if (error.Problem() == FileProblem::kMissing && error.Errno() == ENOENT)
      file.outcome = ReadOutcome::kMissing;
    switch (error.Problem()) {
      case FileProblem::kFolder:
        file.error = EISDIR;
        break;
      case FileProblem::kNotRegularFile:
      case FileProblem::kNotText:
        file.error = EINVAL;
        break;
      case FileProblem::kTooLarge:
        file.error = EFBIG;
        break;
      default:
        file.error = error.Errno() != 0 ? error.Errno() : EIO;
        break;
    }
    return file;
  }
  file.outcome = ReadOutcome::kRead;
  return file;
}

// A rewrite goes to the file a symbolic link points at, also when that file does not exist
// yet, so the link survives.
std::filesystem::path WriteTarget(const std::filesystem::path& iniFile) {
  std::filesystem::path target = iniFile;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(target, ec))) break;
    const std::filesystem::path link = std::filesystem::read_symlink(target, ec);
    if (ec) break;
    target = link.is_absolute() ? link : target.parent_path() / link;
  }
  return target;
}

std::string_view LineEndOf(std::string_view bytes) {
  const std::size_t at = bytes.find_first_of("\r\n");
  if (at == std::string_view::npos) return "\r\n";
  if (bytes[at] == '\n') return "\n";
  return at + 1 < bytes.size() && bytes[at + 1] == '\n' ? "\r\n" : "\r";
}

// Replaces the file with what `change` makes of its bytes (of nothing, for a missing file).
template <typename Change>
void Rewrite(const std::filesystem::path& iniFile, Change change) {
  const std::filesystem::path target = WriteTarget(iniFile);
  const ExistingFile old = ReadExisting(target);
  // An existing file that cannot be read must not be replaced by one made from nothing.
  if (old.outcome == ReadOutcome::kFailed) throw IniWriteError(iniFile, old.error);
  if (old.outcome == ReadOutcome::kRead) {
    if (const int error = WhyNotWritable(target, old.info)) throw IniWriteError(iniFile, error);
  }
  const std::string bytes = change(old.bytes);
  const bool existed = old.outcome == ReadOutcome::kRead;
  const ReplaceOutcome replaced =
      ReplaceThroughTemporary(target, bytes, existed ? &old.info : nullptr);
  int error = replaced.Error;
  if (replaced.NoTemporaryFile && existed && (error == EACCES || error == EPERM)) {
    error = RewriteInPlace(target, bytes, old.bytes);
  }
  if (error != 0) throw IniWriteError(iniFile, error);
}

}  // namespace

IniWriteError::IniWriteError(std::filesystem::path path, int error)
    : std::runtime_error("Unable to write to " + Utf8FromPath(path)),
      path_(std::move(path)),
      errno_(error) {}

std::string ReadProfileStringFrom(std::string_view fileBytes, std::string_view section,
                                  std::string_view key) {
  if (fileBytes.starts_with(kUtf8Bom)) fileBytes.remove_prefix(kUtf8Bom.size());
  Lookup found = Find(fileBytes, TrimBlanks(section), TrimBlanks(key));
  if (!found.keyFound) return {};
  return std::string(Unquote(TrimBlanks(found.value)));
}

std::string WriteProfileStringTo(std::string_view fileBytes, std::string_view section,
                                 std::string_view key, std::string_view value) {
  if (auto reason = WhyRefused(section, key, value)) throw std::invalid_argument(*reason);
  // A byte-order mark (Notepad writes one) is no part of the first line, and stays.
  const bool bom = fileBytes.starts_with(kUtf8Bom);
  if (bom) fileBytes.remove_prefix(kUtf8Bom.size());
  // A new or rewritten line ends as the line it replaces or follows does, or else as the
  // file's lines do; a new file gets CR LF.
  std::string_view eol = LineEndOf(fileBytes);
  std::string_view sectionName = TrimBlanks(section);
  std::string_view keyName = TrimBlanks(key);
  Lookup found = Find(fileBytes, sectionName, keyName);

  std::string result;
  result.reserve(fileBytes.size() + sectionName.size() + keyName.size() + value.size() + 16);
  if (bom) result.append(kUtf8Bom);
  auto appendKeyLine = [&](std::string_view name) {
    result.append(name).append("=").append(value).append(eol);
  };
  auto breakOf = [&](const Line& line) {
    return line.HasLineBreak() ? fileBytes.substr(line.end, line.next - line.end) : eol;
  };

  if (found.keyFound) {
    eol = breakOf(found.keyLine);
    result.append(fileBytes.substr(0, found.keyLine.begin));
    appendKeyLine(found.keyText);
    result.append(fileBytes.substr(found.keyLine.next));
  } else if (found.sectionFound) {
    const Line& after = found.sectionHasKeys ? found.lastKeyLine : found.header;
    eol = breakOf(after);
    result.append(fileBytes.substr(0, after.next));
    if (!after.HasLineBreak()) result.append(eol);
    appendKeyLine(keyName);
    result.append(fileBytes.substr(after.next));
  } else {
    result.append(fileBytes);
    if (!fileBytes.empty() && fileBytes.back() != '\r' && fileBytes.back() != '\n') {
      result.append(eol);
    }
    result.append("[").append(sectionName).append("]").append(eol);
    appendKeyLine(keyName);
  }
  return result;
}

std::vector<ProfileKeyValue> ReadProfileSectionFrom(std::string_view fileBytes,
                                                    std::string_view section) {
  if (fileBytes.starts_with(kUtf8Bom)) fileBytes.remove_prefix(kUtf8Bom.size());
  const SectionLines found = FindSection(fileBytes, TrimBlanks(section));
  std::vector<ProfileKeyValue> keys;
  std::set<std::string> seen;
  for (const Line& line : found.keyLines) {
    const std::string_view text = fileBytes.substr(line.begin, line.end - line.begin);
    const std::size_t equals = text.find('=');
    const std::string_view name = TrimBlanks(text.substr(0, equals));
    if (!seen.insert(FoldedAscii(name)).second) continue;
    keys.push_back({std::string(name), std::string(Unquote(TrimBlanks(text.substr(equals + 1))))});
  }
  return keys;
}

std::string ReplaceProfileSectionIn(std::string_view fileBytes, std::string_view section,
                                    const std::vector<ProfileEntry>& entries) {
  if (auto reason = WhyRefused(section, "", "")) throw std::invalid_argument(*reason);
  std::set<std::string> keys;
  for (const ProfileEntry& entry : entries) {
    if (auto reason = WhyRefused(section, entry.Key, entry.Value))
      throw std::invalid_argument(*reason);
    if (!keys.insert(FoldedAscii(TrimBlanks(entry.Key))).second)
      throw std::invalid_argument("a key cannot be written twice in one section");
  }
  const bool bom = fileBytes.starts_with(kUtf8Bom);
  if (bom) fileBytes.remove_prefix(kUtf8Bom.size());
  std::string_view eol = LineEndOf(fileBytes);
  const std::string_view sectionName = TrimBlanks(section);
  const SectionLines found = FindSection(fileBytes, sectionName);

  std::string result;
  result.reserve(fileBytes.size() + 64 * entries.size() + 16);
  if (bom) result.append(kUtf8Bom);
  auto appendKeyLines = [&] {
    for (const ProfileEntry& entry : entries)
      result.append(TrimBlanks(entry.Key)).append("=").append(entry.Value).append(eol);
  };

  if (!found.found) {
    result.append(fileBytes);
    if (entries.empty()) return result;
    if (!fileBytes.empty() && fileBytes.back() != '\r' && fileBytes.back() != '\n')
      result.append(eol);
    result.append("[").append(sectionName).append("]").append(eol);
    appendKeyLines();
    return result;
  }

  // The new lines end as the line they take the place of, or follow, does.
  std::size_t from = 0;
  if (found.keyLines.empty()) {
    const Line& header = found.header;
    if (header.HasLineBreak()) eol = fileBytes.substr(header.end, header.next - header.end);
    result.append(fileBytes.substr(0, header.next));
    if (!header.HasLineBreak()) result.append(eol);
    from = header.next;
  } else {
    const Line& first = found.keyLines.front();
    if (first.HasLineBreak()) eol = fileBytes.substr(first.end, first.next - first.end);
    result.append(fileBytes.substr(0, first.begin));
    from = first.begin;
  }
  appendKeyLines();
  // Taking lines out can put a line that ends in a lone CR before one that starts with LF
  // (a blank line), which would read as a single CR LF; the CR gets its LF, and the blank
  // line stays a line.
  auto appendKept = [&](std::string_view kept) {
    if (!kept.empty() && kept.front() == '\n' && !result.empty() && result.back() == '\r')
      result.push_back('\n');
    result.append(kept);
  };
  for (const Line& line : found.keyLines) {
    appendKept(fileBytes.substr(from, line.begin - from));
    from = line.next;
  }
  appendKept(fileBytes.substr(from));
  return result;
}

std::vector<ProfileKeyValue> ReadProfileSection(const std::filesystem::path& iniFile,
                                                std::string_view section) {
  if (iniFile.empty()) return {};
  ExistingFile file = ReadExisting(iniFile);
  if (file.outcome != ReadOutcome::kRead) return {};
  return ReadProfileSectionFrom(file.bytes, section);
}

std::string ReadProfileString(const std::filesystem::path& iniFile, std::string_view section,
                              std::string_view key) {
  if (iniFile.empty()) return {};
  ExistingFile file = ReadExisting(iniFile);
  if (file.outcome != ReadOutcome::kRead) return {};
  return ReadProfileStringFrom(file.bytes, section, key);
}

void WriteProfileString(const std::filesystem::path& iniFile, std::string_view section,
                        std::string_view key, std::string_view value) {
  WriteProfileStrings(iniFile, section, {{key, value}});
}

void WriteProfileStrings(const std::filesystem::path& iniFile, std::string_view section,
                         const std::vector<ProfileEntry>& entries) {
  if (iniFile.empty() || !iniFile.has_filename()) throw IniWriteError(iniFile, EISDIR);
  for (const ProfileEntry& entry : entries)
    if (WhyRefused(section, entry.Key, entry.Value)) throw IniWriteError(iniFile, EINVAL);
  Rewrite(iniFile, [&](std::string bytes) {
    for (const ProfileEntry& entry : entries)
      bytes = WriteProfileStringTo(bytes, section, entry.Key, entry.Value);
    return bytes;
  });
}

void ReplaceProfileSection(const std::filesystem::path& iniFile, std::string_view section,
                           const std::vector<ProfileEntry>& entries) {
  if (iniFile.empty() || !iniFile.has_filename()) throw IniWriteError(iniFile, EISDIR);
  try {
    // The same rules on no file at all, so that a refusal comes before any reading.
    ReplaceProfileSectionIn("", section, entries);
  } catch (const std::invalid_argument&) {
    throw IniWriteError(iniFile, EINVAL);
  }
  Rewrite(iniFile, [&](const std::string& bytes) {
    return ReplaceProfileSectionIn(bytes, section, entries);
  });
}

}  // namespace tovrani
