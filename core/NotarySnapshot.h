// The sealed draw's two texts (core/Notary): the pool as the snapshot 名单快照.txt and the
// prize plan as 奖项计划.txt, each in the one form whose fingerprint 封存.txt holds, and the
// snapshot's lines read back so that a list read again can be matched to them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/EntryPool.h"
#include "core/PrizePlan.h"

namespace tovrani {

// Text that goes into a line of a file whose fields are split at `splitters`: a CR, an LF
// or one of them becomes a space.
std::string OneLine(std::string_view text, std::string_view splitters);

// The sealed snapshot's lines (name TAB remark, no LF), by 0-based line: one text and where
// each line and its remark start, which takes less memory than the pool itself.
class SnapshotLines {
 public:
  // The lines of a snapshot's text (SnapshotText), or nothing when it is not one.
  static std::optional<SnapshotLines> Parse(std::string text);

  // The whole text, as sealed.
  const std::string& Text() const { return text_; }
  std::size_t size() const { return remarks_.size(); }
  bool empty() const { return remarks_.empty(); }
  std::string_view operator[](std::size_t line) const {
    return std::string_view(text_).substr(starts_[line], starts_[line + 1] - 1 - starts_[line]);
  }
  std::string_view Remark(std::size_t line) const {
    return std::string_view(text_).substr(remarks_[line], starts_[line + 1] - 1 - remarks_[line]);
  }

  class Iterator {
   public:
    Iterator(const SnapshotLines& lines, std::size_t line) : lines_(&lines), line_(line) {}
    std::string_view operator*() const { return (*lines_)[line_]; }
    Iterator& operator++() {
      ++line_;
      return *this;
    }
    bool operator==(const Iterator&) const = default;

   private:
    const SnapshotLines* lines_;
    std::size_t line_;
  };
  Iterator begin() const { return Iterator(*this, 0); }
  Iterator end() const { return Iterator(*this, size()); }

 private:
  std::string text_;
  std::vector<std::uint32_t> starts_{0};  // each line's, and one past the last LF
  std::vector<std::uint32_t> remarks_;    // where each line's remark starts, after its TAB
};

// The pool as the snapshot's text: one line per entry in the pool's order, the name, a TAB
// and the remark, in UTF-8, each line ending in LF; a TAB, CR or LF inside becomes a space.
// Only the entries whose flag is set in `included` (empty: all) are written, in order.
// SnapshotLine is one entry's line, without its LF, as Notary::Lines() holds it.
std::string SnapshotLine(const Entry& entry,
                         const std::function<std::string(std::string_view)>& toUtf8);
std::string SnapshotText(const EntryPool& pool,
                         const std::function<std::string(std::string_view)>& toUtf8,
                         const std::vector<bool>& included = {});
// The entries of `pool` that make up `lines`, a snapshot sealed from some of them (those
// checked in when the evening was sealed): the first entry of each line's text, in order,
// after the one before. None when the pool lacks a line.
std::optional<std::vector<bool>> SealedEntries(
    const EntryPool& pool, const std::function<std::string(std::string_view)>& toUtf8,
    const SnapshotLines& lines);
// The plan as text: one line per prize "名称|名额|每次抽取|参与范围", each ending in LF; all four
// fields always, the last empty for a prize everyone may win.
std::string PlanText(const PrizePlan& plan);

}  // namespace tovrani
