// The one way files are read: only regular files, only up to the size the caller allows,
// and a failure that says which file and what went wrong.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <string>

#include "core/FileReader.h"
#include "core/PathText.h"
#include "tests/SystemForTests.h"
#include "tests/TempFolder.h"

namespace tovrani {
namespace {

class FileReaderTest : public ::testing::Test {
 protected:
  // The unnamed stream is destroyed at the end of its statement, so the bytes are flushed and the
  // file closed before the path is returned. Binary mode keeps Windows from turning "\n" into
  // "\r\n", which would upset the sizes the tests count on.
  std::filesystem::path Write(const std::string& name, const std::string& bytes) {
    const std::filesystem::path file = folder_.Path() / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }
  TempFolder folder_{"tovrani-read"};
};

TEST_F(FileReaderTest, ReadsARegularFileWhole) {
  // The length 5 has to be given: without it the string would end at the zero byte, after "a". The
  // file then holds 300,005 bytes.
  const std::string bytes = std::string("a\0b\r\n", 5) + std::string(300'000, 'x');
  EXPECT_EQ(ReadWholeFile(Write("list.txt", bytes), kMostListBytes), bytes);
  EXPECT_EQ(ReadWholeFile(Write("empty.txt", ""), kMostListBytes), "");
}

TEST_F(FileReaderTest, RefusesWhatIsNotAReadableRegularFileAtOnce) {
  const PipeForTests fifo(folder_.Path(), "pipe.txt");
  ASSERT_TRUE(fifo.Made());
  const std::filesystem::path locked = Write("locked.txt", "a b");
  // Taken after the file has been written and held to the end of the test, because the locked file
  // is read only after the table is done.
  const UnreadableForTests lock(locked);
  struct Case {
    std::filesystem::path Path;
    FileProblem Problem;
    // The limit passed to the reader. Only the too-large case sets its own: 1001 bytes against
    // 1000, one byte over.
    std::uint64_t Most = kMostListBytes;
  } cases[] = {
      {folder_.Path() / "missing.txt", FileProblem::kMissing},
      {folder_.Path() / "missing" / "list.txt", FileProblem::kMissing},
      {Write("file", "x") / "list.txt", FileProblem::kMissing},  // a file on the way
      {folder_.Path(), FileProblem::kFolder},
      {fifo.Path(), FileProblem::kNotRegularFile},      // would wait for a writer forever
      {EndlessDevice(), FileProblem::kNotRegularFile},  // would read without end
      {Write("big.txt", std::string(1001, 'x')), FileProblem::kTooLarge, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8FromPath(c.Path));
    try {
      ReadWholeFile(c.Path, c.Most);
      ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
      EXPECT_EQ(e.Problem(), c.Problem);
      EXPECT_EQ(e.Path(), c.Path);
    }
  }
  if (UnreadableForTests::Works()) {  // root reads whatever the mode says
    try {
      ReadWholeFile(locked, kMostListBytes);
      ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
#ifdef _WIN32
      // Held open by another program, which can be closed; no missing permission.
      EXPECT_EQ(e.Problem(), FileProblem::kReadFailed);
      EXPECT_EQ(e.Errno(), EBUSY);
#else
      EXPECT_EQ(e.Problem(), FileProblem::kNoPermission);
#endif
    }
  }
}

#ifdef _WIN32
TEST(ErrnoOfWindowsError, AFileOpenInAnotherProgramIsBusyNotReadOnly) {
  struct Case {
    unsigned long Error;
    int Errno;
  } cases[] = {
      {ERROR_SHARING_VIOLATION, EBUSY}, {ERROR_LOCK_VIOLATION, EBUSY},
      {ERROR_ACCESS_DENIED, EACCES},    {ERROR_FILE_NOT_FOUND, ENOENT},
      {ERROR_DISK_FULL, ENOSPC},        {ERROR_ALREADY_EXISTS, EEXIST},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Error);
    EXPECT_EQ(ErrnoOfWindowsError(c.Error), c.Errno);
  }
}
#endif

TEST_F(FileReaderTest, ATooLargeFileSaysItsSize) {
  const std::filesystem::path file = Write("big.txt", std::string(5000, 'x'));
  try {
    OpenForReading(file, 4096);
    ADD_FAILURE() << "no error";
  } catch (const FileError& e) {
    EXPECT_EQ(e.Problem(), FileProblem::kTooLarge);
    // The size reported is that of the file, 5000, and not the limit of 4096 it broke.
    EXPECT_EQ(e.Size(), 5000u);
  }
  // The limit is inclusive: a file of exactly 5000 bytes opens under a limit of 5000.
  EXPECT_EQ(OpenForReading(file, 5000).Size, 5000u);
}

TEST_F(FileReaderTest, ARelativePathIsReportedInFull) {
  const std::filesystem::path previous = std::filesystem::current_path();
  // The working folder belongs to the whole process, so it is changed just for the read and put
  // back before the fixture removes the temporary folder.
  std::filesystem::current_path(folder_.Path());
  try {
    ReadWholeFile(u8"名单.txt", kMostListBytes);
    ADD_FAILURE() << "no error";
  } catch (const FileError& e) {
    // The name was given without a folder; the error must carry it joined to the working folder of
    // that moment.
    EXPECT_EQ(e.Path(), folder_.Path() / u8"名单.txt");
  }
  std::filesystem::current_path(previous);
}

}  // namespace
}  // namespace tovrani
