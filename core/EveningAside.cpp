/*
 * Renames an evening's items aside as a group, with a journal on disk that outlasts a stop between
 * two renames. PlanAside picks the names, PutAside writes the journal, makes the moves in order
 * and removes the journal, and FinishPuttingAside carries out what a leftover journal still lists.
 * The journal holds bare names, so its own folder stands for the folder of every item in it.
 */
#include "core/EveningAside.h"

#include <cerrno>
#include <system_error>

#include "core/FileReader.h"
#include "core/FileReplace.h"
#include "core/FileWriting.h"
#include "core/PathText.h"

namespace tovrani {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kJournalVersion = "tovrani-aside-1";

bool IsThere(const fs::path& path) {
  std::error_code error;
  // The link itself is looked at, not its target, so a dangling link still counts as a taken name.
  return fs::exists(fs::symlink_status(path, error));
}

// The wanted name, or the first of "-2", "-3" … that is free.
fs::path FreeName(const fs::path& folder, const std::string& wanted, const fs::path& besides = {}) {
  // Each try starts from the wanted stem: with "a.csv" and "a-2.csv" taken the result is
  // "a-3.csv", not "a-2-2.csv". The search ends at "-999" without checking that last name.
  const fs::path name = PathFromUtf8(wanted);
  fs::path target = folder / name;
  for (int n = 2; (IsThere(target) || target == besides) && n < 1000; ++n)
    target = folder / PathFromUtf8(Utf8FromPath(name.stem()) + "-" + std::to_string(n) +
                                   Utf8FromPath(name.extension()));
  return target;
}

void RemoveJournal(const fs::path& journal) {
  std::error_code ignored;
  fs::remove(journal, ignored);
#ifndef _WIN32
  SyncFolderOf(journal);
#endif
}

}  // namespace

// The base class is built first, so the message reads the path before it is moved into path_.
PutAsideError::PutAsideError(AsideItem item, std::filesystem::path path, int error, bool putBack)
    : std::runtime_error("cannot put aside " + Utf8FromPath(path) + ": errno " +
                         std::to_string(error)),
      item_(item),
      path_(std::move(path)),
      errno_(error),
      putBack_(putBack) {}

std::vector<AsideMove> PlanAside(const std::vector<AsideWish>& wishes) {
  std::vector<AsideMove> moves;
  for (const AsideWish& wish : wishes) {
    // An absent item gets no move, so the plan may be empty, and PutAside then returns without
    // writing a journal.
    if (!IsThere(wish.From)) continue;
    fs::path to = FreeName(wish.From.parent_path(), wish.ArchiveName);
    // Two items never get one name, even before either is moved.
    for (const AsideMove& planned : moves)
      if (planned.To == to) to = FreeName(wish.From.parent_path(), wish.ArchiveName, to);
    moves.push_back({wish.Item, wish.From, std::move(to)});
  }
  return moves;
}

std::string AsideJournalText(const std::vector<AsideMove>& moves) {
  std::string text(kJournalVersion);
  text += '\n';
  for (const AsideMove& move : moves)
    text += std::to_string(static_cast<int>(move.Item)) + '\t' +
            Utf8FromPath(move.From.filename()) + '\t' + Utf8FromPath(move.To.filename()) + '\n';
  return text;
}

std::optional<std::vector<AsideMove>> ParseAsideJournal(std::string_view text,
                                                        const std::filesystem::path& folder) {
  // The closing newline shows that the last line is whole, and guarantees that each search for a
  // line end below finds one.
  if (!text.starts_with(kJournalVersion) || !text.ends_with('\n')) return std::nullopt;
  std::vector<AsideMove> moves;
  std::size_t at = text.find('\n') + 1;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    // In "0", TAB, "a.csv", TAB, "b.csv" the tabs are at 1 and 7, so the first name is the 5
    // characters from 2. Testing tab1 first also keeps line[0] from being read on an empty line.
    const std::size_t tab1 = line.find('\t'), tab2 = line.find('\t', tab1 + 1);
    if (tab1 != 1 || tab2 == std::string_view::npos || line[0] < '0' || line[0] > '2')
      return std::nullopt;
    const fs::path from = PathFromUtf8(line.substr(2, tab2 - 2));
    const fs::path to = PathFromUtf8(line.substr(tab2 + 1));
    // Names only, in the journal's own folder.
    if (from.empty() || to.empty() || from.has_parent_path() || to.has_parent_path() ||
        from == ".." || to == ".." || from == "." || to == ".")
      return std::nullopt;
    moves.push_back({static_cast<AsideItem>(line[0] - '0'), folder / from, folder / to});
  }
  return moves;
}

void PutAside(const std::filesystem::path& journal, const std::vector<AsideMove>& moves) {
  if (moves.empty()) return;
  // The journal has to be in place before the first move, or a stop in between would leave nothing
  // to finish from. If writing it fails, nothing has moved, so the error reports PutBack as true.
  const ReplaceOutcome written = ReplaceThroughTemporary(journal, AsideJournalText(moves), nullptr);
  if (written.Error != 0)
    throw PutAsideError(moves.front().Item, moves.front().From, written.Error, true);
  for (std::size_t i = 0; i < moves.size(); ++i) {
    const int error = MoveWithoutReplacing(moves[i].From, moves[i].To);
    if (error == 0) continue;
    bool putBack = true;
    // Goes back from the last move made: a failure at i = 2 undoes 1, then 0. The move stands
    // before "&& putBack" so that the remaining items are still tried after one fails.
    for (std::size_t j = i; j-- > 0;)
      putBack = MoveWithoutReplacing(moves[j].To, moves[j].From) == 0 && putBack;
    // Put back, the evening is as it was; otherwise the journal stays and the next start
    // finishes what was begun, rather than leave the evening in two halves.
    if (putBack) RemoveJournal(journal);
    throw PutAsideError(moves[i].Item, moves[i].From, error, putBack);
  }
  RemoveJournal(journal);
}

std::vector<AsideMove> FinishPuttingAside(const std::filesystem::path& journal) {
  std::error_code error;
  if (!fs::exists(fs::symlink_status(journal, error))) return {};
  // A few lines of names; anything larger was not written by this program.
  constexpr std::uint64_t kMostJournalBytes = 64 << 10;
  const std::string text = ReadWholeFile(journal, kMostJournalBytes);
  const std::optional<std::vector<AsideMove>> moves =
      ParseAsideJournal(text, journal.parent_path());
  // Text that does not parse leaves the file where it is, while a journal with no moves left to
  // make is removed below.
  if (!moves) return {};
  std::vector<AsideMove> finished;
  for (AsideMove move : *moves) {
    if (!IsThere(move.From)) continue;  // moved before the stop
    int error = MoveWithoutReplacing(move.From, move.To);
    if (error == EEXIST) {
      // The move is a copy, so the caller gets the name really used. The suffix goes on the
      // journal's name: a taken "a-2.csv" becomes "a-2-2.csv".
      move.To = FreeName(move.To.parent_path(), Utf8FromPath(move.To.filename()));
      error = MoveWithoutReplacing(move.From, move.To);
    }
    // Items already moved stay aside; the next start skips them because their old names are gone.
    if (error != 0) throw PutAsideError(move.Item, move.From, error, false);
    finished.push_back(std::move(move));
  }
  RemoveJournal(journal);
  return finished;
}

}  // namespace tovrani
