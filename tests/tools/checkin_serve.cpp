// The check-in server on its own, for a check from outside the process: the Windows build
// runs under Wine and tests/tools/checkin_from_host.py talks to it from the host, as a phone
// in the hall would, so what is tested is the zip's server on Windows' sockets, not a copy.
//
// Usage: checkin_serve <list file> <record folder> [seconds]
// Builds the check-in over the list as the check-in window does (the record is 签到记录.csv in
// the folder), listens on 127.0.0.1 at a port the system gives, prints "url <address>" on one
// line, and serves until its standard input closes or the seconds (60 by default, at most
// 600) have passed. A failure prints "error <reason>" and ends with status 1.
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <QCoreApplication>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/CheckIn.h"
#include "core/CheckInRecord.h"
#include "core/CheckInToken.h"
#include "core/EntryPool.h"
#include "platform/CheckInServer.h"
#include "platform/Digests.h"
#include "platform/SystemRandom.h"
#include "platform/TextCodec.h"

namespace {

using namespace tovrani;

// Set once standard input has closed; a thread reads it, since a read cannot wait with a
// time limit on every system.
struct InputWatch {
  std::mutex Mutex;
  std::condition_variable Closed;
  bool IsClosed = false;
};

// Reads standard input to its end with the system's own read, not stdio's: a thread left
// blocked in getchar() holds the stream's lock, which the C runtime of Windows takes again
// as the process exits.
void ReadToEnd() {
  char buffer[256];
#ifdef _WIN32
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD got = 0;
  while (ReadFile(input, buffer, sizeof buffer, &got, nullptr) && got > 0) {
  }
#else
  while (::read(0, buffer, sizeof buffer) > 0) {
  }
#endif
}

int Serve(const std::filesystem::path& list, const std::filesystem::path& folder, int seconds) {
  const PoolBuild build = BuildPool(list);
  const auto toUtf8 = [&](const std::string& bytes) {
    return DecodeText(bytes, build.Pool.Encoding).toStdString();
  };
  CheckIn book(CheckInEntrantsOf(build.Pool, toUtf8), folder / kCheckInRecordName);
  book.ReadRecord();
  const CheckInTokens tokens(SystemRandomBytes(32), QtDigests());
  CheckInServer server(book, tokens);
  CheckInServerOptions options;
  options.Port = 0;
  server.Start(options);
  std::printf("url %s\n", server.Url().c_str());
  std::fflush(stdout);

  // Shared, not on the stack: at the time limit the reading thread is left behind, still
  // blocked in its read, and ends with the process.
  const auto watch = std::make_shared<InputWatch>();
  std::thread([watch] {
    ReadToEnd();
    std::lock_guard lock(watch->Mutex);
    watch->IsClosed = true;
    watch->Closed.notify_all();
  }).detach();
  std::unique_lock lock(watch->Mutex);
  watch->Closed.wait_for(lock, std::chrono::seconds(seconds), [&] { return watch->IsClosed; });
  server.Stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList arguments = QCoreApplication::arguments();
  if (arguments.size() < 3 || arguments.size() > 4) {
    std::fprintf(stderr, "usage: checkin_serve <list file> <record folder> [seconds]\n");
    return 2;
  }
  bool number = true;
  const int seconds = arguments.size() > 3 ? arguments[3].toInt(&number) : 60;
  if (!number || seconds <= 0 || seconds > 600) {
    std::fprintf(stderr, "checkin_serve: seconds must be 1 to 600\n");
    return 2;
  }
  try {
    return Serve(PathFromQString(arguments[1]), PathFromQString(arguments[2]), seconds);
  } catch (const std::exception& e) {
    std::printf("error %s\n", e.what());
    std::fflush(stdout);
    return 1;
  }
}
