/*
 * Turns a pool and a plan into the exact bytes to be fingerprinted, and indexes a snapshot's text
 * by line. SnapshotText and SealedEntries both build lines with SnapshotLine, so a pool read again
 * compares byte for byte with the sealed text.
 */
#include "core/NotarySnapshot.h"

#include <utility>

namespace tovrani {

std::string OneLine(std::string_view text, std::string_view splitters) {
  std::string line(text);
  // Going byte by byte suits UTF-8, whose multi-byte characters hold no ASCII bytes. The length
  // stays the same: CR LF becomes two spaces.
  for (char& c : line)
    if (c == '\r' || c == '\n' || splitters.find(c) != std::string_view::npos) c = ' ';
  return line;
}

std::optional<SnapshotLines> SnapshotLines::Parse(std::string text) {
  if (!text.empty() && text.back() != '\n') return std::nullopt;
  // Offsets are kept in 32 bits, and the largest one stored is the text's size.
  if (text.size() >= std::uint64_t{1} << 32) return std::nullopt;
  SnapshotLines lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    const std::string_view line = std::string_view(text).substr(start, end - start);
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos || line.find('\t', tab + 1) != std::string_view::npos ||
        line.find('\r') != std::string_view::npos)
      return std::nullopt;
    // For "A\tx\nB\t\n" the starts become 0, 4, 7 and the remarks 2, 6; the second remark is
    // empty.
    lines.remarks_.push_back(static_cast<std::uint32_t>(start + tab + 1));
    lines.starts_.push_back(static_cast<std::uint32_t>(end + 1));
    start = end + 1;
  }
  lines.starts_.shrink_to_fit();
  lines.remarks_.shrink_to_fit();
  lines.text_ = std::move(text);
  lines.text_.shrink_to_fit();  // a text built up line by line has room to spare
  return lines;
}

std::string SnapshotLine(const Entry& entry,
                         const std::function<std::string(std::string_view)>& toUtf8) {
  return OneLine(toUtf8(entry.Name), "\t") + '\t' + OneLine(toUtf8(entry.Remark), "\t");
}

std::string SnapshotText(const EntryPool& pool,
                         const std::function<std::string(std::string_view)>& toUtf8,
                         const std::vector<bool>& included) {
  std::string text;
  for (std::size_t i = 0; i < pool.Entries.size(); ++i) {
    // A non-empty `included` shorter than the pool leaves the later entries out.
    if (!included.empty() && (i >= included.size() || !included[i])) continue;
    text += SnapshotLine(pool.Entries[i], toUtf8);
    text += '\n';
  }
  return text;
}

std::optional<std::vector<bool>> SealedEntries(
    const EntryPool& pool, const std::function<std::string(std::string_view)>& toUtf8,
    const SnapshotLines& lines) {
  std::vector<bool> sealed(pool.Entries.size(), false);
  std::size_t line = 0;
  // One pass is enough: taking the earliest match leaves the most entries for later lines. Pool A,
  // B, A, C with lines A, C flags the first A and C.
  for (std::size_t i = 0; i < pool.Entries.size() && line < lines.size(); ++i) {
    if (SnapshotLine(pool.Entries[i], toUtf8) != lines[line]) continue;
    sealed[i] = true;
    ++line;
  }
  if (line < lines.size()) return std::nullopt;
  return sealed;
}

std::string PlanText(const PrizePlan& plan) {
  std::string text;
  for (const Prize& prize : plan) {
    text += prize.Name + '|' + std::to_string(prize.Total) + '|' + std::to_string(prize.PerDraw) +
            '|' + prize.Eligibility + '\n';
  }
  return text;
}

}  // namespace tovrani
