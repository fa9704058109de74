/*
 * Runs a prize draw whose list, plan and secret seed are fixed beforehand by their SHA-256 prints,
 * and keeps a log that can be replayed. SealEvening stores these and writes the seal, SetNumbers
 * turns the seed and the hall's digits into the draw key, Draw and Void append a log line and then
 * change the state in memory, and Reveal writes out the seed. Read rebuilds that state from the
 * files and repeats the logged draws, so it and Draw must work out candidates, order and picks
 * alike. People are zero-based indexes in memory and one-based numbers in the log.
 */
#include "core/Notary.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <stdexcept>
#include <utility>

#include "core/FileReader.h"
#include "core/FileReplace.h"
#include "core/NotaryFiles.h"
#include "core/PathText.h"
#include "core/PrizePlan.h"

namespace tovrani {
namespace {

constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";  // U+3000
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kEventWord = "抽取";
constexpr std::string_view kVoidWord = "作废";

// What the program reads back of its own files; anything larger is not one of them.
constexpr std::uint64_t kMostSealBytes = 64 << 10;
constexpr std::uint64_t kMostPlanBytes = 4 << 20;
constexpr std::uint64_t kMostNumbersFileBytes = 4 << 10;
constexpr std::uint64_t kMostSeedFileBytes = 1 << 10;
constexpr std::uint64_t kMostLogBytes = std::uint64_t{256} << 20;

// The order is the order of the lines in the seal file: SealText's values and the indexes in
// ParseSeal follow it, so a key cannot be moved or added here alone.
constexpr const char* kSealKeys[] = {"版本", "时间", "人数", "名单指纹", "奖项指纹", "种子承诺"};

bool IsLowerHex(std::string_view text, std::size_t digits) {
  return text.size() == digits && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// Two digits make one byte, the high half first: "1f" gives 1 * 16 + 15 = 31. An odd length or a
// capital letter gives nothing; empty text gives empty bytes, so callers check the length
// themselves.
std::optional<std::string> BytesOfHex(std::string_view hex) {
  if (hex.size() % 2 != 0 || !IsLowerHex(hex, hex.size())) return std::nullopt;
  auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2)
    bytes += static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1]));
  return bytes;
}

// A whole number of digits only (no sign, no blanks), as the program writes them.
template <typename Number>
std::optional<Number> ParseNumber(std::string_view text) {
  // Twelve digits at most; a shorter text can still be too large for a narrow Number, and
  // from_chars reports that as an error below.
  if (text.empty() || text.size() > 12 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Keeps empty parts, so field counts are exact: "a||b" gives three parts, and empty text gives one
// empty part. The parts are views into the text, which must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t from = 0;;) {
    const std::size_t at = text.find(separator, from);
    // With no separator left, at is npos and the count is far too large; substr cuts it to the
    // rest of the text.
    parts.push_back(text.substr(from, at - from));
    if (at == std::string_view::npos) return parts;
    from = at + 1;
  }
}

// The lines of a text the program wrote: each ends in LF, the last one too.
std::optional<std::vector<std::string_view>> WholeLines(std::string_view text) {
  std::vector<std::string_view> lines;
  // Empty text is no lines at all, not an error, so an empty plan parses to a plan without prizes.
  if (text.empty()) return lines;
  if (text.back() != '\n') return std::nullopt;
  // The last LF is taken off first, or Split would add an empty line after it.
  lines = Split(text.substr(0, text.size() - 1), '\n');
  return lines;
}

// Each line has four fields: name, places, a whole number and the eligibility text. The third must
// parse as an int but is not kept. For "A|3|1|", the prize is A with 3 places and an empty
// eligibility text. One bad line refuses the whole plan.
std::optional<std::vector<SealedPrize>> ParsePlan(std::string_view text) {
  const auto lines = WholeLines(text);
  if (!lines) return std::nullopt;
  std::vector<SealedPrize> plan;
  for (std::string_view line : *lines) {
    const std::vector<std::string_view> fields = Split(line, '|');
    if (fields.size() != 4 || fields[0].empty()) return std::nullopt;
    const std::optional<std::size_t> places = ParseNumber<std::size_t>(fields[1]);
    if (!places || !ParseNumber<int>(fields[2])) return std::nullopt;
    plan.push_back({std::string(fields[0]), *places, std::string(fields[3])});
  }
  return plan;
}

// Rules are compared after parsing, so two texts that are written differently but parse to the
// same sets count as equal.
bool SameRule(const EligibilityRule& a, const EligibilityRule& b) {
  return a.AnyOf == b.AnyOf && a.NoneOf == b.NoneOf;
}

// The indexes come out in ascending order of the snapshot. Draw and Read both pass this list to
// PickForEvent, and its length goes into the log, so another order or filter would no longer agree
// with logs already written. The out flags must be as many as the lines.
std::vector<std::int32_t> CandidatesOf(const SnapshotLines& lines,
                                       const std::vector<std::uint8_t>& out,
                                       const EligibilityRule& rule) {
  std::vector<std::int32_t> candidates;
  const bool everyone = rule.Everyone();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (out[i]) continue;
    if (everyone || EligibleFor(lines.Remark(i), rule))
      candidates.push_back(static_cast<std::int32_t>(i));
  }
  return candidates;
}

// The same test as CandidatesOf, stopping at the first hit. The two must agree, or DueOf would
// name a prize that has nobody to draw, or pass over one that has.
bool HasCandidate(const SnapshotLines& lines, const std::vector<std::uint8_t>& out,
                  const EligibilityRule& rule) {
  const bool everyone = rule.Everyone();
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (!out[i] && (everyone || EligibleFor(lines.Remark(i), rule))) return true;
  return false;
}

// The place of a prize (as the log writes it) in the sealed plan; nothing when outside it.
std::optional<std::size_t> PlaceInPlan(const std::vector<SealedPrize>& plan,
                                       std::string_view prize) {
  const std::string name = LogPrize(prize);
  for (std::size_t i = 0; i < plan.size(); ++i)
    if (plan[i].Name == name) return i;
  return std::nullopt;
}

// Counts the standing winners only, since a void erases its entry. The prize must already be in
// the form LogPrize gives, as that is how winners are stored.
std::size_t StandingOf(const std::vector<std::pair<std::int32_t, std::string>>& winners,
                       const std::string& prize) {
  return static_cast<std::size_t>(std::count_if(
      winners.begin(), winners.end(), [&](const auto& winner) { return winner.second == prize; }));
}

// The order of the sealed plan: the first prize that is not full and still has candidates.
// The earlier ones are full (a void opens its prize again) or have nobody left to draw, so
// drawing them in order is the only way on, and no prize is passed while it could be drawn.
std::optional<std::size_t> DueOf(const std::vector<SealedPrize>& plan, const SnapshotLines& lines,
                                 const std::vector<std::uint8_t>& out,
                                 const std::vector<std::pair<std::int32_t, std::string>>& winners) {
  for (std::size_t i = 0; i < plan.size(); ++i) {
    // With places 2 and 3, two standing winners of the first prize make the second one due;
    // voiding one of them leaves 1 < 2, and the first is due again if a candidate for it remains.
    if (StandingOf(winners, plan[i].Name) >= plan[i].Places) continue;
    if (HasCandidate(lines, out, ParseEligibility(plan[i].Eligibility))) return i;
  }
  return std::nullopt;
}

// The file's bytes, or nothing when it is not there.
std::optional<std::string> ReadIfThere(const std::filesystem::path& file, std::uint64_t most) {
  try {
    return ReadWholeFile(file, most);
  } catch (const FileError& error) {
    // Only a missing file counts as absent. A file that is too large or cannot be read still
    // throws, so it is never mistaken for an evening without that file.
    if (error.Problem() == FileProblem::kMissing) return std::nullopt;
    throw;
  }
}

[[noreturn]] void Damaged(const std::filesystem::path& file) {
  ThrowFileError(file, FileProblem::kDamaged);
}

void WriteWhole(const std::filesystem::path& file, std::string_view bytes) {
  const ReplaceOutcome outcome = ReplaceThroughTemporary(file, bytes, nullptr);
  if (outcome.Error != 0) ThrowFileError(file, FileProblem::kWriteFailed, outcome.Error);
}

// The link itself is looked at, not its target, so a dangling link counts as there. So does a path
// whose status cannot be told, which makes SealEvening refuse rather than write over it.
bool IsThere(const std::filesystem::path& file) {
  std::error_code ignored;
  return std::filesystem::symlink_status(file, ignored).type() !=
         std::filesystem::file_type::not_found;
}

std::string SeedFileText(std::string_view seed) { return HexOf(seed) + "\n"; }

// The reverse of SeedFileText: 64 lower-case hex digits and one LF, giving 32 bytes. Anything else
// is nothing, even a CR before the LF.
std::optional<std::string> SeedOfFileText(std::string_view text) {
  if (!text.ends_with('\n')) return std::nullopt;
  std::optional<std::string> seed = BytesOfHex(text.substr(0, text.size() - 1));
  if (!seed || seed->size() != 32) return std::nullopt;
  return seed;
}

}  // namespace

// Winners, steps and log lines hold a prize's name in this form, and the plan is searched by it.
// Log lines are split at '|', so a name with a bare '|' in it would change the number of fields.
std::string LogPrize(std::string_view prize) { return OneLine(prize, "|\t"); }

// Brings typed numbers to one form: digits, with a single space for each run of blanks between
// them and none at the ends. "  07   12 " becomes "07 12", leading zero kept. Text in this form
// comes back unchanged, which is how SetNumbers and Read test for it. Any other character, too
// many bytes or no digit at all gives nothing.
std::optional<std::string> AudienceNumbers(std::string_view typed) {
  std::string numbers;
  bool blank = false;
  for (std::size_t i = 0; i < typed.size();) {
    const char c = typed[i];
    if (c >= '0' && c <= '9') {
      // A blank is only remembered until the next digit, so blanks at the start or the end leave
      // nothing behind.
      if (blank && !numbers.empty()) numbers += ' ';
      blank = false;
      numbers += c;
      ++i;
    } else if (c == ' ' || c == '\t') {
      blank = true;
      ++i;
    } else if (typed.substr(i).starts_with(kIdeographicSpace)) {
      blank = true;
      i += kIdeographicSpace.size();
    } else {
      return std::nullopt;
    }
    if (numbers.size() > kMostNumbersBytes) return std::nullopt;
  }
  if (numbers.empty()) return std::nullopt;
  return numbers;
}

std::string SealText(const Seal& seal) {
  // In the order of kSealKeys; the loop below pairs the two by index.
  const std::string values[] = {kDrawVersion,   seal.Time,      std::to_string(seal.People),
                                seal.ListPrint, seal.PlanPrint, seal.Commitment};
  std::string text;
  for (std::size_t i = 0; i < std::size(kSealKeys); ++i)
    text += std::string(kSealKeys[i]) + '=' + values[i] + '\n';
  return text;
}

// Read leniently where a person may have opened the posted file in an editor and saved it
// again: a byte-order mark and CR LF line ends change nothing.
std::optional<Seal> ParseSeal(std::string_view text) {
  if (text.starts_with(kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());
  std::vector<std::string_view> lines = Split(text, '\n');
  // The LF at the end leaves one empty part. A text whose last LF was lost is accepted too.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (lines.size() != std::size(kSealKeys)) return std::nullopt;
  std::string_view values[std::size(kSealKeys)];
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::string_view key = kSealKeys[i];
    // The key is known to be a prefix here, so substr is within the line; a line that is the key
    // alone gives an empty piece and is refused.
    if (!line.starts_with(key) || line.substr(key.size(), 1) != "=") return std::nullopt;
    values[i] = line.substr(key.size() + 1);
  }
  const std::optional<std::size_t> people = ParseNumber<std::size_t>(values[2]);
  // A seal of another draw version is refused, since the version is part of the key's message. One
  // CR per line end was taken off above; a CR still inside the time is refused.
  if (values[0] != kDrawVersion || !people || !IsLowerHex(values[3], 64) ||
      !IsLowerHex(values[4], 64) || !IsLowerHex(values[5], 64) ||
      values[1].find('\r') != std::string_view::npos)
    return std::nullopt;
  return Seal{std::string(values[1]), *people, std::string(values[3]), std::string(values[4]),
              std::string(values[5])};
}

// The first 16 digits in groups of four: "0123456789abcdef01" is shown as "0123 4567 89ab cdef".
// Shorter text is shown as far as it goes.
std::string ShortPrint(std::string_view hex) {
  std::string shown;
  for (std::size_t i = 0; i < 16 && i < hex.size(); ++i) {
    if (i > 0 && i % 4 == 0) shown += ' ';
    shown += hex[i];
  }
  return shown;
}

// HMAC-SHA-256 with the seed as its key, over the version, the list print, the plan print and the
// numbers, joined by LF with none at the end. Changing one byte of this layout changes the key,
// and Read would then refuse the logs of earlier evenings.
Digest DrawKey(const Digests& digests, std::string_view seed, const Seal& seal,
               std::string_view numbers) {
  const std::string message = std::string(kDrawVersion) + '\n' + seal.ListPrint + '\n' +
                              seal.PlanPrint + '\n' + std::string(numbers);
  return digests.HmacSha256(seed, message);
}

// Everything Read finds, taken over at once only when all of it is read and agrees.
struct Notary::Loaded {
  std::optional<Seal> TheSeal;
  std::optional<std::string> Numbers;
  std::string Seed;
  Digest Key{};
  SnapshotLines Snapshot;
  // One flag per snapshot line, set when that line is drawn. A void does not clear it, so nobody
  // is drawn twice.
  std::vector<std::uint8_t> Out;
  std::vector<SealedPrize> Plan;
  // The winners still standing, as the zero-based line and the prize's name in log form.
  std::vector<std::pair<std::int32_t, std::string>> Winners;
  std::vector<LoggedStep> Steps;
  // The bytes of the log's whole lines, and so the place where the next line is written.
  std::uint64_t LogSize = 0;
  // The number of the last draw. Voids have no number and do not count.
  std::size_t Events = 0;
  bool Revealed = false;
};

Notary::Notary(Digests digests) : digests_(std::move(digests)) {}

// Forgets the evening held in memory without reading the new folders; Read has to be called to
// find what they hold.
void Notary::SetFolders(std::filesystem::path notary, std::filesystem::path seeds) {
  folder_ = std::move(notary);
  seeds_ = std::move(seeds);
  Take(Loaded{});
}

std::filesystem::path Notary::FileOf(const char* name) const {
  return folder_ / PathFromUtf8(name);
}

void Notary::Take(Loaded&& loaded) {
  seal_ = std::move(loaded.TheSeal);
  numbers_ = std::move(loaded.Numbers);
  seed_ = std::move(loaded.Seed);
  key_ = loaded.Key;
  lines_ = std::move(loaded.Snapshot);
  out_ = std::move(loaded.Out);
  plan_ = std::move(loaded.Plan);
  winners_ = std::move(loaded.Winners);
  steps_ = std::move(loaded.Steps);
  logSize_ = loaded.LogSize;
  events_ = loaded.Events;
  revealed_ = loaded.Revealed;
}

// The seal comes first because its prints decide whether the other files belong to it. Without a
// seal file the state becomes empty, whatever else the folder holds. An exception on the way
// leaves the earlier state as it was.
void Notary::Read() {
  Loaded loaded;
  const std::filesystem::path sealFile = FileOf(kSealFileName);
  const std::optional<std::string> sealText = ReadIfThere(sealFile, kMostSealBytes);
  if (!sealText) {
    Take(std::move(loaded));
    return;
  }
  loaded.TheSeal = ParseSeal(*sealText);
  if (!loaded.TheSeal) Damaged(sealFile);
  const Seal& seal = *loaded.TheSeal;

  const std::filesystem::path snapshotFile = FileOf(kSnapshotFileName);
  {
    std::string snapshot = ReadWholeFile(snapshotFile, kMostListBytes);
    // The print covers the exact bytes of the file, so it is taken before Parse is given the
    // string.
    if (HexOf(digests_.Sha256(snapshot)) != seal.ListPrint) Damaged(snapshotFile);
    std::optional<SnapshotLines> lines = SnapshotLines::Parse(std::move(snapshot));
    if (!lines || lines->size() != seal.People) Damaged(snapshotFile);
    loaded.Snapshot = std::move(*lines);
    loaded.Out.assign(loaded.Snapshot.size(), 0);
  }
  const std::filesystem::path planFile = FileOf(kPlanFileName);
  {
    const std::string plan = ReadWholeFile(planFile, kMostPlanBytes);
    auto prizes = ParsePlan(plan);
    if (!prizes || HexOf(digests_.Sha256(plan)) != seal.PlanPrint) Damaged(planFile);
    loaded.Plan = std::move(*prizes);
  }

  // A revealed seed is the evening's own; until then it waits in the seeds folder.
  const std::filesystem::path revealedFile = FileOf(kSeedFileName);
  // The seed's file is named after its commitment, so the seal alone leads to it and several
  // evenings can share the seeds folder.
  const std::filesystem::path seedFile = seeds_ / PathFromUtf8(seal.Commitment + ".txt");
  const std::optional<std::string> revealed = ReadIfThere(revealedFile, kMostSeedFileBytes);
  const std::filesystem::path& from = revealed ? revealedFile : seedFile;
  const std::optional<std::string> seed =
      SeedOfFileText(revealed ? *revealed : ReadWholeFile(seedFile, kMostSeedFileBytes));
  if (!seed || HexOf(digests_.Sha256(*seed)) != seal.Commitment) Damaged(from);
  loaded.Seed = *seed;
  loaded.Revealed = revealed.has_value();

  const std::filesystem::path numbersFile = FileOf(kNumbersFileName);
  if (const auto numbers = ReadIfThere(numbersFile, kMostNumbersFileBytes)) {
    // For an empty file size() - 1 wraps round and substr gives an empty view; the missing LF is
    // then reported as damage.
    const std::string_view typed = std::string_view(*numbers).substr(0, numbers->size() - 1);
    if (!numbers->ends_with('\n') || AudienceNumbers(typed) != typed) Damaged(numbersFile);
    loaded.Numbers = std::string(typed);
    loaded.Key = DrawKey(digests_, loaded.Seed, seal, typed);
  }

  const std::filesystem::path logFile = FileOf(kNotaryLogFileName);
  if (const auto log = ReadIfThere(logFile, kMostLogBytes)) {
    // A line without its LF was being written when the program stopped: nothing of it was
    // shown, and the next line takes its place.
    const std::size_t whole = log->rfind('\n') + 1;
    // When there is no LF, rfind gives npos and adding 1 wraps to 0: no whole line. For "ab\ncd"
    // it is 2 + 1 = 3, and "cd" is left out.
    loaded.LogSize = whole;
    if (whole > 0 && !loaded.Numbers) Damaged(logFile);
    // Cut just after an LF, or empty, the text passes WholeLines in either case, so the result can
    // be dereferenced.
    const std::vector<std::string_view> lines =
        *WholeLines(std::string_view(*log).substr(0, whole));
    for (std::string_view line : lines) {
      const std::vector<std::string_view> fields = Split(line, '|');
      // A draw is written as word|event|prize|candidates|winners: with event 1, 40 candidates and
      // winners "7,12", the zero-based lines are 6 and 11.
      if (fields.size() == 5 && fields[0] == kEventWord) {
        const auto event = ParseNumber<std::size_t>(fields[1]);
        const auto m = ParseNumber<std::size_t>(fields[3]);
        // Events count up from 1 without gaps, so a draw taken out of the log or repeated in it
        // shows.
        if (!event || *event != loaded.Events + 1 || !m) Damaged(logFile);
        std::vector<std::int32_t> logged;
        // An empty winners field splits into one empty part, which ParseNumber refuses; a draw
        // without winners is never logged.
        for (std::string_view number : Split(fields[4], ',')) {
          const auto at = ParseNumber<std::size_t>(number);
          if (!at || *at < 1 || *at > loaded.Snapshot.size()) Damaged(logFile);
          logged.push_back(static_cast<std::int32_t>(*at - 1));
        }
        // The log is checked as the hall's checker checks it: a line that does not follow
        // from the seed, or draws a prize out of the plan's order or beyond its places, is
        // not this program's.
        const std::string prize(fields[2]);
        // A plan without prizes sets no order and no number of places, so both checks are left
        // out.
        if (!loaded.Plan.empty()) {
          const std::optional<std::size_t> place = PlaceInPlan(loaded.Plan, prize);
          if (!place || DueOf(loaded.Plan, loaded.Snapshot, loaded.Out, loaded.Winners) != place ||
              StandingOf(loaded.Winners, prize) + logged.size() > loaded.Plan[*place].Places)
            Damaged(logFile);
        }
        // Built from the state before this event, as Draw had it; the winners are marked out only
        // after the comparison.
        std::vector<std::int32_t> candidates = CandidatesOf(
            loaded.Snapshot, loaded.Out, ParseEligibility(SealedEligibility(loaded.Plan, prize)));
        // The sizes are compared before the candidates are moved away. The picks must match in
        // their order too, not just as a set.
        if (candidates.size() != *m || PickForEvent(digests_, loaded.Key, *event,
                                                    std::move(candidates), logged.size()) != logged)
          Damaged(logFile);
        loaded.Steps.push_back({false, prize, logged});
        for (std::int32_t at : logged) {
          loaded.Out[at] = 1;
          loaded.Winners.emplace_back(at, prize);
        }
        loaded.Events = *event;
      } else if (fields.size() == 3 && fields[0] == kVoidWord) {
        // A missing or zero number becomes -1, which no winner has, so the search fails and the
        // log counts as damaged.
        const auto at = ParseNumber<std::size_t>(fields[2]);
        const auto winner = std::find(loaded.Winners.begin(), loaded.Winners.end(),
                                      std::pair<std::int32_t, std::string>(
                                          at ? static_cast<std::int32_t>(*at - 1) : -1, fields[1]));
        if (winner == loaded.Winners.end()) Damaged(logFile);
        loaded.Steps.push_back({true, std::string(fields[1]), {winner->first}});
        // Out keeps its flag here, as in Void; clearing it would change the candidates of every
        // later draw.
        loaded.Winners.erase(winner);
      } else {
        Damaged(logFile);
      }
    }
  }
  Take(std::move(loaded));
}

// Gives empty text for a prize the plan does not hold. With an empty plan that is every prize, so
// Draw then compares the caller's rule with the empty one.
std::string Notary::SealedEligibility(const std::vector<SealedPrize>& plan,
                                      std::string_view prize) {
  const std::optional<std::size_t> place = PlaceInPlan(plan, prize);
  return place ? plan[*place].Eligibility : std::string();
}

std::optional<std::size_t> Notary::DuePrize() const { return DueOf(plan_, lines_, out_, winners_); }

std::string Notary::SealFileText() const { return seal_ ? SealText(*seal_) : std::string(); }

void Notary::SealEvening(std::string snapshot, std::string plan, std::string_view seed,
                         std::string time) {
  if (Sealed()) throw std::logic_error("the evening is sealed already");
  if (folder_.empty()) throw std::logic_error("no folder for the sealed draw");
  if (seed.size() != 32) throw std::invalid_argument("a seed is 32 bytes");
  // Taken before the snapshot is moved into Parse; the same bytes are written later through
  // Text().
  const Digest listPrint = digests_.Sha256(snapshot);
  std::optional<SnapshotLines> lines = SnapshotLines::Parse(std::move(snapshot));
  std::optional<std::vector<SealedPrize>> prizes = ParsePlan(plan);
  // A line break in the time would add a line to the seal file, and ParseSeal takes exactly one
  // line per key.
  if (!lines || !prizes || time.find_first_of("\r\n") != std::string::npos)
    throw std::invalid_argument("not a snapshot, a plan or a time of this program");

  Seal seal{std::move(time), lines->size(), HexOf(listPrint), HexOf(digests_.Sha256(plan)),
            HexOf(digests_.Sha256(seed))};
  // A folder that holds an evening already is never written over: its seal may be posted.
  for (const char* name : {kSealFileName, kNumbersFileName, kNotaryLogFileName, kSeedFileName})
    if (IsThere(FileOf(name))) ThrowFileError(FileOf(name), FileProblem::kWriteFailed, EEXIST);

  // The seed is on the disk before anything names its commitment.
  if (const int error = MakeOwnerOnlyFolder(seeds_))
    ThrowFileError(seeds_, FileProblem::kWriteFailed, error);
  const std::filesystem::path seedFile = seeds_ / PathFromUtf8(seal.Commitment + ".txt");
  if (const int error = CreateOwnerOnly(seedFile, SeedFileText(seed)))
    ThrowFileError(seedFile, FileProblem::kWriteFailed, error);

  std::error_code made;
  std::filesystem::create_directories(folder_, made);
  if (made) ThrowFileError(folder_, FileProblem::kWriteFailed, ErrnoOf(made));
  // The check above does not look for these two, so what a sealing that stopped before its seal
  // left behind does not block a new one.
  WriteWhole(FileOf(kSnapshotFileName), lines->Text());
  WriteWhole(FileOf(kPlanFileName), plan);
  // The seal last: with it the evening is sealed, and Read finds the rest.
  WriteWhole(FileOf(kSealFileName), SealText(seal));

  // The same state Read would find now: no numbers, no events, not revealed. The key stays empty
  // until SetNumbers.
  Loaded loaded;
  loaded.TheSeal = std::move(seal);
  loaded.Seed = std::string(seed);
  loaded.Snapshot = std::move(*lines);
  loaded.Out.assign(loaded.Snapshot.size(), 0);
  loaded.Plan = std::move(*prizes);
  Take(std::move(loaded));
}

void Notary::Discard() {
  if (!Unused()) throw std::logic_error("only a seal nothing was drawn by is thrown away");
  const std::filesystem::path seedFile = seeds_ / PathFromUtf8(seal_->Commitment + ".txt");
  // The seal goes first: once it is gone Read finds no evening, even if a stop leaves the other
  // files behind. Removing a file that is not there is no error, so the log need not exist.
  for (const std::filesystem::path& file :
       {FileOf(kSealFileName), FileOf(kSnapshotFileName), FileOf(kPlanFileName),
        FileOf(kNotaryLogFileName), seedFile}) {
    std::error_code error;
    std::filesystem::remove(file, error);
    if (error) {
      // What is left on the disk decides: the seal, if its file could not go.
      try {
        Read();
      } catch (const FileError&) {
        // Read failed as well, so nothing is kept in memory; the error of the removal is still the
        // one thrown below.
        Take(Loaded{});
      }
      ThrowFileError(file, FileProblem::kWriteFailed, ErrnoOf(error));
    }
  }
  Take(Loaded{});
}

bool Notary::ListMatches(std::string_view snapshot) const {
  // False when nothing is sealed. The bytes must be identical to the sealed ones; a changed line
  // end is enough to differ.
  return seal_ && HexOf(digests_.Sha256(snapshot)) == seal_->ListPrint;
}

bool Notary::PlanMatches(std::string_view plan) const {
  return seal_ && HexOf(digests_.Sha256(plan)) == seal_->PlanPrint;
}

// May be called again until the first draw, each time replacing the file and the key. After a draw
// new numbers would give other picks than those logged. The file is written first, so a failed
// write leaves the old numbers and key in force.
void Notary::SetNumbers(std::string numbers) {
  if (!Sealed() || revealed_ || events_ > 0)
    throw std::logic_error("the hall's numbers are taken before the first draw only");
  if (AudienceNumbers(numbers) != numbers)
    throw std::invalid_argument("not the hall's numbers as the draw takes them");
  WriteWhole(FileOf(kNumbersFileName), numbers + '\n');
  key_ = DrawKey(digests_, seed_, *seal_, numbers);
  numbers_ = std::move(numbers);
}

std::vector<std::int32_t> Notary::Candidates(std::string_view eligibility) const {
  return CandidatesOf(lines_, out_, ParseEligibility(eligibility));
}

void Notary::AppendToLog(const std::string& line) {
  const std::filesystem::path logFile = FileOf(kNotaryLogFileName);
  // What follows the lines read or written here is cut before the new line goes on: the
  // start of a line a stop cut short, never a whole line another program put there.
  std::error_code unknown;
  // The order matters: file_size sets the error code that is tested right after it. For a missing
  // file it returns the largest value, and the second test then stops the check.
  if (std::filesystem::file_size(logFile, unknown) > logSize_ && !unknown &&
      ReadWholeFile(logFile, kMostLogBytes).find('\n', logSize_) != std::string::npos)
    Damaged(logFile);
  const AppendOutcome outcome = AppendAfter(logFile, logSize_, line + '\n');
  if (outcome.Shorter) Damaged(logFile);
  if (outcome.Error != 0) ThrowFileError(logFile, FileProblem::kWriteFailed, outcome.Error);
  // The added 1 is the LF. The size grows only after a successful append, so whatever a failed one
  // left behind lies past it and is cut next time.
  logSize_ += line.size() + 1;
}

// Returns the zero-based lines drawn. The picks follow from the key, the event number, the
// candidates and the count, with no fresh chance, so a draw repeated after a failed write picks
// the same people.
std::vector<std::int32_t> Notary::Draw(const std::string& prize, std::string_view eligibility,
                                       std::size_t count) {
  if (!CanDraw()) throw std::logic_error("no draw: not sealed, no numbers, or revealed");
  if (!SameRule(ParseEligibility(eligibility), ParseEligibility(SealedEligibility(plan_, prize))))
    throw std::invalid_argument("the prize's rule is not the sealed plan's");
  std::vector<std::int32_t> candidates = Candidates(eligibility);
  // Nothing is logged and no event number is used up, so the numbering stays without gaps.
  if (candidates.empty() || count == 0) return {};
  if (!plan_.empty()) {
    // A prize outside a sealed plan has no place in its order: the hall could not tell
    // whether drawing it passed over another.
    const std::optional<std::size_t> place = PlaceInPlan(plan_, prize);
    if (!place) throw std::invalid_argument("a prize outside the sealed plan");
    if (DuePrize() != place) throw OutOfOrder(plan_[*place].Name);
    // No more can be drawn than there are candidates: with 3 places, 1 standing winner, 2
    // candidates and a count of 5, 1 + 2 = 3 still fits.
    if (StandingOf(winners_, plan_[*place].Name) + std::min(count, candidates.size()) >
        plan_[*place].Places)
      throw std::invalid_argument("more winners than the prize's places left");
  }
  const std::size_t event = events_ + 1;
  // Counted before the candidates are moved into PickForEvent; Read compares this number with its
  // own count.
  const std::size_t m = candidates.size();
  std::vector<std::int32_t> picks =
      PickForEvent(digests_, key_, event, std::move(candidates), count);
  std::string line = std::string(kEventWord) + '|' + std::to_string(event) + '|' + LogPrize(prize) +
                     '|' + std::to_string(m) + '|';
  for (std::size_t i = 0; i < picks.size(); ++i) {
    if (i > 0) line += ',';
    line += std::to_string(picks[i] + 1);
  }
  // The log comes before the state and the result: if the append throws, no winner is returned and
  // memory still matches the file.
  AppendToLog(line);
  steps_.push_back({false, LogPrize(prize), picks});
  for (std::int32_t at : picks) {
    out_[at] = 1;
    winners_.emplace_back(at, LogPrize(prize));
  }
  events_ = event;
  return picks;
}

// Takes the prize from a standing winner and opens the place again, so DuePrize may go back to an
// earlier prize. The person stays out of later draws.
void Notary::Void(const std::string& prize, std::int32_t line) {
  if (!Sealed() || revealed_) throw std::logic_error("no void: not sealed, or revealed");
  const auto winner = std::find(winners_.begin(), winners_.end(),
                                std::pair<std::int32_t, std::string>(line, LogPrize(prize)));
  if (winner == winners_.end()) throw std::invalid_argument("not a standing winner of the prize");
  AppendToLog(std::string(kVoidWord) + '|' + LogPrize(prize) + '|' + std::to_string(line + 1));
  // Recorded before the erase, which makes the winner iterator invalid.
  steps_.push_back({true, LogPrize(prize), {line}});
  winners_.erase(winner);
}

// True for anyone ever drawn, voided or not. A line outside the snapshot is not out.
bool Notary::Out(std::int32_t line) const {
  return line >= 0 && static_cast<std::size_t>(line) < out_.size() && out_[line] != 0;
}

// Once the file is written, SetNumbers and Void refuse, and Read takes the seed from the evening's
// folder. If the write fails the evening stays open. Calling it again writes the same seed.
std::string Notary::Reveal() {
  if (!Sealed()) throw std::logic_error("nothing sealed to reveal");
  WriteWhole(FileOf(kSeedFileName), SeedFileText(seed_));
  revealed_ = true;
  return HexOf(seed_);
}

}  // namespace tovrani
