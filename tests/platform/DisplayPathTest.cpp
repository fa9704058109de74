// On Windows every path a person reads (in the edits, the notices and the record's 名单文件
// column) has the system's backslashes, however it was built.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/TextCodec.h"

namespace tovrani {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32

TEST(DisplayPath, IsInTheSystemsFormWhateverSeparatorsThePathWasBuiltWith) {
  EXPECT_EQ(DisplayPath(fs::path(L"C:/活动/年会 抽奖/名单.txt")),
            QStringLiteral("C:\\活动\\年会 抽奖\\名单.txt"));
  EXPECT_EQ(DisplayPath(PathFromQString(QStringLiteral("C:/活动/名单.txt"))),
            QStringLiteral("C:\\活动\\名单.txt"));
}

#endif

}  // namespace
}  // namespace tovrani
