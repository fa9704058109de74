// 新的一场 as one step: the winners record, the check-in record and the 公证 folder of the
// evening that ends are put aside (renamed in their folder) together, or none of them is.
// The moves are first written to a small journal beside them; a move that fails puts the
// ones before it back, and a stop of the program between the moves is finished at the next
// start (FinishPuttingAside). Finished, not undone: the organiser agreed to end the evening,
// and a sealed evening's seed is revealed before the first move, so the old evening could
// not draw again anyway; finishing leaves what was asked for, and never the old evening's
// winners in the new record.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tovrani {

// The journal's name, beside the records. It holds one move a line while a 新的一场 is
// under way, and is gone when it is done.
inline constexpr char8_t kAsideJournalName[] = u8"新的一场.进行中";

// What is put aside, in the order of the moves.
enum class AsideItem { kWinnersRecord, kCheckInRecord, kNotaryFolder };

struct AsideMove {
  AsideItem Item;
  std::filesystem::path From;  // as it is named during the evening
  std::filesystem::path To;    // its name aside, in the same folder
  bool operator==(const AsideMove&) const = default;
};

// An item that could not be moved: which one, its path, the errno. `PutBack` says whether
// the items moved before it were put back; when they could not be, the journal stays and the
// next start finishes the step. The words for a person are made in platform/FileMessages.
class PutAsideError : public std::runtime_error {
 public:
  PutAsideError(AsideItem item, std::filesystem::path path, int error, bool putBack);
  AsideItem Item() const { return item_; }
  const std::filesystem::path& Path() const { return path_; }
  int Errno() const { return errno_; }
  bool PutBack() const { return putBack_; }

 private:
  AsideItem item_;
  std::filesystem::path path_;
  int errno_;
  bool putBack_;
};

// One item the evening may hold: where it is, and the name wanted for it aside
// ("中奖记录-20261215-203000.csv"; a name already taken gets "-2", "-3" … before its
// extension, as ArchiveRecord's do).
struct AsideWish {
  AsideItem Item;
  std::filesystem::path From;
  std::string ArchiveName;  // UTF-8
};

// The moves for the items that are there now, each to a free name.
std::vector<AsideMove> PlanAside(const std::vector<AsideWish>& wishes);

// Makes the moves, after writing them to `journal` (see kAsideJournalName). None of them
// replaces anything: a name taken since PlanAside is a failure. Throws PutAsideError: the
// moves made are put back, and the journal removed once they are. A journal that cannot be
// written fails as the first item, with nothing moved.
void PutAside(const std::filesystem::path& journal, const std::vector<AsideMove>& moves);

// At start: finishes the moves of a journal left by a stop in the middle of PutAside, and
// removes it. Returns the moves it finished (none without a journal). An item whose name
// aside was taken meanwhile gets the next free one. Throws PutAsideError when an item cannot
// be moved, and the journal stays for the next start; FileError when the journal cannot be
// read. A journal that is not one is left alone.
std::vector<AsideMove> FinishPuttingAside(const std::filesystem::path& journal);

// The journal's text for the moves, and the moves of a journal's text (none when it is not
// one: a journal damaged by hand is left alone).
std::string AsideJournalText(const std::vector<AsideMove>& moves);
std::optional<std::vector<AsideMove>> ParseAsideJournal(std::string_view text,
                                                        const std::filesystem::path& folder);

}  // namespace tovrani
