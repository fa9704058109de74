// A draw the hall can check afterwards (公开验证). Before the first draw the evening is
// sealed: the pool as text (名单快照.txt), the plan as text (奖项计划.txt) and 封存.txt with
// their SHA-256 fingerprints and the SHA-256 of a secret 32-byte seed S, all in the folder
// 公证 beside the winners record, for the organiser to post before the show. The hall then
// calls out numbers E. Every press that picks names is an event n, and its picks follow
// from S, E, the fingerprints and n alone:
//
//   K      = HMAC-SHA256(S, "tovrani-draw-1\n" + 名单指纹 + "\n" + 奖项指纹 + "\n" + E)
//   block  = HMAC-SHA256(K, "event <n> block <j>"), j = 0, 1, 2 ..., each eight big-endian
//            unsigned 32-bit words, used in order
//   a pick = with m candidates left and limit = 2^32 - (2^32 mod m), the first word u below
//            limit picks the candidate at u mod m, which leaves the candidates
//
// The candidates of an event are the snapshot's lines, in order, whose remark the prize's
// 参与范围 lets in and who have neither won nor been voided this evening. Each event and
// each void is logged in 公证记录.txt before the names show; after the show 公布种子
// writes S to 种子.txt, and anyone can recompute every event (tools/verify-draw.py).
//
// The seed waits, secret, in a folder of the user's own (see SetFolders) under the name of
// its commitment, so a crash and a restart go on with it.
//
// A sealed plan is drawn in its order: an event for a prize comes only when every prize
// before it in the plan is full (its standing winners, winners less voids, fill its places)
// or has no candidate left. A void of an earlier prize's winner opens that prize again, so
// its replacement comes next. A sealed plan draws none of its prizes beyond their places,
// nor a prize outside it; an empty plan has no order, and its typed prizes are everyone's.
//
// A worked evening (the known answers of tests/platform/NotaryTest.cpp): ten entrants, plan
// 三等奖|3|3|－技术部 and 一等奖|2|2|技术部 -实习, S = bytes 00..1f, E = "4 8 15 16 23 42":
//
//   Draw("一等奖", 2)   refused (OutOfOrder): 三等奖 comes first
//   Draw("三等奖", 3)   event 1, 6 candidates      抽取|1|三等奖|6|4,10,5
//   Void("三等奖", 9)   line 10 did not come up     作废|三等奖|10
//   Draw("一等奖", 2)   refused: 三等奖 has a place again, and candidates
//   Draw("三等奖", 1)   event 2, 3 candidates      抽取|2|三等奖|3|2
//   Draw("一等奖", 2)   event 3, 3 candidates      抽取|3|一等奖|3|9,3
//
// The order case of the same known answers goes on from event 2 otherwise: a void of a
// 三等奖 winner after 一等奖 has begun puts 三等奖 first again.
//
//   Draw("一等奖", 1)   event 3, 3 candidates      抽取|3|一等奖|3|9
//   Void("三等奖", 3)   line 4 did not come up     作废|三等奖|4
//   Draw("一等奖", 1)   refused: 三等奖 is due
//   Draw("三等奖", 1)   event 4, 2 candidates      抽取|4|三等奖|2|7
//
// The files are written through core/FileWriting and core/FileReplace (every write put on
// the disk before it counts); their failures, and files that are not what this program
// wrote, are FileErrors (kWriteFailed, kDamaged and the readers' problems).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Digests.h"
#include "core/EventWords.h"
#include "core/NotarySnapshot.h"

namespace tovrani {

inline constexpr char kNotaryFolderName[] = "公证";
inline constexpr char kSnapshotFileName[] = "名单快照.txt";
inline constexpr char kPlanFileName[] = "奖项计划.txt";
inline constexpr char kSealFileName[] = "封存.txt";
inline constexpr char kNumbersFileName[] = "现场数字.txt";
inline constexpr char kNotaryLogFileName[] = "公证记录.txt";
inline constexpr char kSeedFileName[] = "种子.txt";
inline constexpr char kDrawVersion[] = "tovrani-draw-1";

// What the hall calls out, as the draw uses it: runs of blanks made one space, the ends
// trimmed. Nothing when the text holds anything but ASCII digits and spaces, or no digit.
// Blanks are ASCII spaces, TABs and the ideographic space U+3000 that a Chinese input method
// types; more than kMostNumbersBytes of numbers are none either.
inline constexpr std::size_t kMostNumbersBytes = 1000;
std::optional<std::string> AudienceNumbers(std::string_view typed);

// A prize as the log writes it: '|', TAB, CR and LF become spaces, so the line keeps its
// fields. The winners record is compared with the log in this form (core/NotaryRecord).
std::string LogPrize(std::string_view prize);

// One line of the log: an event's picks, or the void of one winner.
struct LoggedStep {
  bool Void = false;
  std::string Prize;                // in LogPrize's form
  std::vector<std::int32_t> Lines;  // 0-based: an event's picks in pick order, a void's one line
  bool operator==(const LoggedStep&) const = default;
};

struct Seal {
  std::string Time;  // as written, "2026-12-15 20:00:00"
  std::size_t People = 0;
  std::string ListPrint;   // SHA-256 of the snapshot, lower-case hex
  std::string PlanPrint;   // SHA-256 of the plan's text
  std::string Commitment;  // SHA-256 of the seed
  bool operator==(const Seal&) const = default;
};
std::string SealText(const Seal& seal);
std::optional<Seal> ParseSeal(std::string_view text);
// A fingerprint as people compare it: the first 16 hex digits in groups of four.
std::string ShortPrint(std::string_view hex);

// The event arithmetic alone, for the tests and the verifier's known answers.
Digest DrawKey(const Digests& digests, std::string_view seed, const Seal& seal,
               std::string_view numbers);

// A prize of the sealed plan, as 奖项计划.txt holds it.
struct SealedPrize {
  std::string Name;  // as the log writes it
  std::size_t Places = 0;
  std::string Eligibility;  // 参与范围
  bool operator==(const SealedPrize&) const = default;
};

// Draw for a prize of the sealed plan that its order does not let come now.
class OutOfOrder : public std::logic_error {
 public:
  explicit OutOfOrder(const std::string& prize)
      : std::logic_error("not the sealed plan's prize to draw now: " + prize) {}
};

// The sealed evening: its files, what has been drawn, and the next event.
class Notary {
 public:
  explicit Notary(Digests digests);

  // `notary` is the folder 公证 beside the record; `seeds` a folder only the user can
  // read, where a seed waits until it is revealed. Forgets the evening it knew: Read next.
  void SetFolders(std::filesystem::path notary, std::filesystem::path seeds);
  const std::filesystem::path& Folder() const { return folder_; }

  // Reads the seal, the numbers, the log and a revealed seed back (a restart). Nothing
  // there: not sealed. Throws FileError when a file is there but cannot be read or is not
  // what this program writes (a log whose events break the plan's order or overfill a
  // prize among them), and keeps what it knew.
  void Read();

  bool Sealed() const { return seal_.has_value(); }
  const Seal& TheSeal() const { return *seal_; }
  // 封存.txt's text, for the organiser to post.
  std::string SealFileText() const;
  // Seals `snapshot` (SnapshotText) and `plan` (PlanText) at `time`: a new seed from
  // `seed` (32 bytes from the system's cryptographic source), kept secret in the seeds
  // folder, and the files of the folder. Throws FileError when they cannot be written;
  // then nothing is sealed.
  void SealEvening(std::string snapshot, std::string plan, std::string_view seed, std::string time);
  // Whether the seal may still be made again: sealed, nothing drawn and no numbers of the
  // hall's taken. Until the hall has called its numbers nobody can know a pick, so a seal
  // made for a list or plan that then changed is thrown away and made afresh; once they are
  // in, the operator could compute every pick, and only a new evening (the seed revealed,
  // the folder put aside for all to see) may replace it.
  bool Unused() const { return Sealed() && events_ == 0 && !numbers_ && !revealed_; }
  // Throws an unused seal away: its files and its secret seed. The seal file goes first, so
  // a stop part-way leaves no seal, only files the next seal writes over. Throws FileError
  // when a file cannot be removed (the seal stays, read again), std::logic_error unless
  // Unused().
  void Discard();
  // Whether the pool and plan now are the ones sealed.
  bool ListMatches(std::string_view snapshot) const;
  bool PlanMatches(std::string_view plan) const;

  bool HasNumbers() const { return numbers_.has_value(); }
  const std::string& Numbers() const { return *numbers_; }
  // Keeps the hall's numbers (AudienceNumbers' form) in 现场数字.txt. Numbers mistyped may be
  // typed again until the first event; after it they are fixed (std::logic_error), as every
  // pick follows from them. Throws std::invalid_argument for text not in AudienceNumbers'
  // form, FileError when the file cannot be written.
  void SetNumbers(std::string numbers);

  // The 0-based snapshot lines that may win a prize of `eligibility` (UTF-8) now.
  std::vector<std::int32_t> Candidates(std::string_view eligibility) const;
  // Whether Draw may be called: sealed, the numbers in, not revealed.
  bool CanDraw() const { return Sealed() && HasNumbers() && !revealed_; }
  // The sealed plan, in its order; empty for an evening sealed without a plan.
  const std::vector<SealedPrize>& Plan() const { return plan_; }
  // The place in Plan() of the prize the next event must be for: the first prize that is
  // not full and still has candidates. Nothing when every prize is full or has none left,
  // and for an empty plan.
  std::optional<std::size_t> DuePrize() const;
  // An event: picks `count` of the candidates, logs and flushes it, and returns the
  // picked lines (0-based) in pick order. Throws FileError when the log cannot be written;
  // then nothing was drawn. With no candidate left it returns nothing and is no event.
  // `eligibility` must be the rule the sealed plan gives the prize (with an empty plan:
  // everyone), or the checker would find other candidates: std::invalid_argument. With a
  // plan, the prize must be in it (std::invalid_argument), be the one DuePrize() names
  // (OutOfOrder), and keep within its places (std::invalid_argument). Unless CanDraw()
  // (after Reveal, say) it throws std::logic_error and draws nothing. A prize's '|', TAB,
  // CR and LF become spaces in the log.
  std::vector<std::int32_t> Draw(const std::string& prize, std::string_view eligibility,
                                 std::size_t count);
  // A winner of `prize` at `line` (0-based) was voided. Throws FileError; and
  // std::invalid_argument unless the line won that prize and stands, std::logic_error
  // after Reveal.
  void Void(const std::string& prize, std::int32_t line);
  // The number the next event gets (1 for the first).
  std::size_t NextEvent() const { return events_ + 1; }
  // The sealed snapshot's lines (name TAB remark, no LF), by 0-based line, so a pool read
  // again can be matched to them.
  const SnapshotLines& Lines() const { return lines_; }
  // Whether the line has won or been voided this evening.
  bool Out(std::int32_t line) const;
  // Who holds a prize by the log: each standing winner's line (0-based) and prize, in the
  // order drawn. A winner voided since is not among them.
  const std::vector<std::pair<std::int32_t, std::string>>& Winners() const { return winners_; }
  // Every line of the log in order, events and voids: what the winners record must hold.
  const std::vector<LoggedStep>& Steps() const { return steps_; }

  bool Revealed() const { return revealed_; }
  // The seed in hex once revealed; empty while it is secret.
  std::string RevealedSeed() const { return revealed_ ? HexOf(seed_) : std::string(); }
  // Writes 种子.txt and returns the seed in hex. After it, nothing more is drawn (Draw and
  // Void throw std::logic_error). Throws FileError, std::logic_error when not sealed.
  std::string Reveal();

 private:
  struct Loaded;
  void Take(Loaded&& loaded);
  // The rule the sealed plan gives a prize; a prize outside it is everyone's.
  static std::string SealedEligibility(const std::vector<SealedPrize>& plan,
                                       std::string_view prize);
  void AppendToLog(const std::string& line);
  std::filesystem::path FileOf(const char* name) const;

  Digests digests_;
  std::filesystem::path folder_;
  std::filesystem::path seeds_;
  std::optional<Seal> seal_;
  std::optional<std::string> numbers_;
  std::string seed_;  // 32 bytes, once known
  Digest key_{};      // K, once the numbers are in
  SnapshotLines lines_;
  std::vector<std::uint8_t> out_;  // won or voided, by line
  std::vector<SealedPrize> plan_;
  std::vector<std::pair<std::int32_t, std::string>> winners_;  // standing: line, prize
  std::vector<LoggedStep> steps_;
  std::uint64_t logSize_ = 0;  // the log's bytes that hold whole lines
  std::size_t events_ = 0;
  bool revealed_ = false;
};

}  // namespace tovrani
