// The record of the evening's check-ins, "签到记录.csv" beside the winners record: one row per
// check-in, and one per check-in taken back, so the file is only ever appended to. It is
// written as the winners record is (core/WinnersRecord.h: UTF-8 with a byte-order mark,
// RFC 4180 quoting, the formula guard, one write and one flush per batch) and read back as
// the program starts, so a restart keeps everyone who checked in. A phone is known in it only
// by a hash of the random cookie the page gave it, never by its address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrani {

inline constexpr char8_t kCheckInRecordName[] = u8"签到记录.csv";

// The 方式 column: how the entrant came to be checked in, or that the staff took it back.
inline constexpr char kByScan[] = "扫码";
inline constexpr char kByStaff[] = "工作人员";
inline constexpr char kTakenBackByStaff[] = "工作人员撤销";

struct CheckInRow {
  std::string Time;  // local date and time to the second
  std::string Name;
  std::string Remark;
  std::string Way;        // kByScan, kByStaff or kTakenBackByStaff
  std::string PhoneHash;  // hex; empty unless Way is kByScan
  friend bool operator==(const CheckInRow&, const CheckInRow&) = default;
};

// 时间,名字,备注,方式,手机标识 with its CR LF.
std::string CheckInHeader();
std::string CheckInCsvRow(const CheckInRow& row);
// The bytes that AppendCheckIns adds to a record that holds `record`: the mark and the
// header for an empty one, a line end (and a closing quote) after a last row a cut write left
// open, then the rows.
std::string CheckInBytesToAppend(std::string_view record, const std::vector<CheckInRow>& rows);

// Appends the rows with one write and one flush (see AppendToRecord); throws
// RecordWriteError, and then the file is as it was. Reads the whole record first: for a
// single append; an evening's appends go through a CheckInAppender.
void AppendCheckIns(const std::filesystem::path& record, const std::vector<CheckInRow>& rows);

// The appends of one book to its record. The record is read (for CheckInBytesToAppend's lead-in)
// only at the first append, and again only when its length is not the one the last append
// left (a spreadsheet saved it meanwhile): otherwise the rows go straight to its end. Reading
// and scanning the whole record at each check-in made the ten-thousandth cost forty times the
// first. One write and one flush a batch, and a write that fails is cut away again, as
// AppendToRecord does. One thread at a time (the book's group commit is that one).
class CheckInAppender {
 public:
  explicit CheckInAppender(std::filesystem::path record);
  // Throws RecordWriteError, and then the file is as it was.
  void Append(const std::vector<CheckInRow>& rows);
  // How many times the record was read whole (for tests).
  std::size_t Reads() const { return reads_; }

 private:
  std::filesystem::path record_;
  std::optional<std::uint64_t> leftSize_;  // the record's length after the last append
  std::size_t reads_ = 0;
};

// The rows of a record's bytes, the header and the formula guard taken off; a row in GBK
// (the record saved again by a spreadsheet) is read through the record's GBK decoder.
std::vector<CheckInRow> ParseCheckIns(std::string_view bytes);
// The same for the file: a missing file has none; one that cannot be read throws FileError.
std::vector<CheckInRow> ReadCheckIns(const std::filesystem::path& record);

// The name the check-in record is put aside under at 新的一场, made from the winners
// record's (see ArchiveRecord): "中奖记录-20261215-203000.csv" gives
// "签到记录-20261215-203000.csv", so the two records of one evening keep one time.
std::string CheckInArchiveName(std::string_view winnersArchiveName);
// Puts the record aside under that name (ArchiveRecord's rules); returns the new path.
// Throws RecordWriteError.
std::filesystem::path ArchiveCheckIns(const std::filesystem::path& record,
                                      std::string_view winnersArchiveName);

}  // namespace tovrani
