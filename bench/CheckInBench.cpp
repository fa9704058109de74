// How fast a hall of phones is checked in: 1,000 check-ins from 200 clients at once against
// the check-in server on 127.0.0.1, each the whole of a phone's visit (the QR code's page,
// then the confirmed form), every one recorded once on the disk before its answer.
//
// Prints the check-in answer's median and 99th percentile (the goal: under 200 ms) twice:
// as the program does it, rows that arrive during a flush going to the disk with the next
// one, and as the baseline, one flush per check-in; and what one flush alone costs on this
// disk. Usage: bench_checkin [check-ins [clients]]
//
// WhileClientsRun is where the stage's own work can run on the main thread during the load.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/CheckIn.h"
#include "core/CheckInRecord.h"
#include "platform/CheckInServer.h"
#include "platform/Digests.h"
#include "platform/SystemRandom.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace tovrani;

// One request on its own connection to 127.0.0.1; the whole answer, or empty.
std::string Exchange(int port, const std::string& request) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return {};
  timeval timeout{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
          static_cast<ssize_t>(request.size())) {
    char buffer[8192];
    for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, got);
  }
  ::close(fd);
  return answer;
}

// The text between `before` and the next `after`, empty when it is not there.
std::string Between(const std::string& text, const std::string& before, const std::string& after) {
  const std::size_t start = text.find(before);
  if (start == std::string::npos) return {};
  const std::size_t from = start + before.size();
  const std::size_t end = text.find(after, from);
  return end == std::string::npos ? std::string() : text.substr(from, end - from);
}

std::string Encoded(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

struct Run {
  std::vector<double> CheckInMs;  // the confirmed form's answer
  std::vector<double> PageMs;     // the QR code's page, which touches no disk
  int Failures = 0;
  double Seconds = 0;
};

void WhileClientsRun(const std::atomic<bool>& done) {
  while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

Run Load(CheckIn& book, const CheckInTokens& tokens, int checkIns, int clients) {
  CheckInServer server(book, tokens);
  CheckInServerOptions options;
  options.Port = 0;
  options.Connections = static_cast<unsigned>(clients) * 2 + 16;
  options.ConnectionsPerAddress = options.Connections;  // every client is 127.0.0.1 here
  options.RequestsPerAddress = 1'000'000;
  const int port = server.Start(options);

  Run run;
  std::mutex mutex;
  std::atomic<int> next{0};
  std::atomic<bool> done{false};
  const auto start = Clock::now();
  std::thread load([&] {
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
      threads.emplace_back([&] {
        for (int i; (i = next++) < checkIns;) {
          const auto t0 = Clock::now();
          const std::string page =
              Exchange(port, "GET /c?t=" + tokens.QrToken(WallClock::now()) +
                                 " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
          const auto t1 = Clock::now();
          const std::string ticket = Between(page, "name=\"f\" value=\"", "\"");
          const std::string cookie = Between(page, "Set-Cookie: ", ";");
          if (ticket.empty() || cookie.empty()) {
            std::lock_guard lock(mutex);
            ++run.Failures;
            continue;
          }
          const std::string body = "f=" + ticket + "&n=" + Encoded(book.Entrant(i).Name) +
                                   "&p=" + std::to_string(i) + "&ok=1";
          const std::string answer =
              Exchange(port,
                       "POST /c HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                       "Content-Type: application/x-www-form-urlencoded\r\nCookie: " +
                           cookie + "\r\nContent-Length: " + std::to_string(body.size()) +
                           "\r\n\r\n" + body);
          const auto t2 = Clock::now();
          std::lock_guard lock(mutex);
          if (answer.find("已签到 ✓") == std::string::npos) ++run.Failures;
          run.PageMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
          run.CheckInMs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
        }
      });
    for (std::thread& t : threads) t.join();
    done = true;
  });
  WhileClientsRun(done);
  load.join();
  run.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
  server.Stop();
  return run;
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t at = std::min(values.size() - 1, static_cast<std::size_t>(p * values.size()));
  return values[at];
}

// Whether the record holds each entrant's check-in exactly once.
bool RecordedOnce(const fs::path& record, int checkIns) {
  const std::vector<CheckInRow> rows = ReadCheckIns(record);
  std::set<std::string> names;
  for (const CheckInRow& row : rows) names.insert(row.Name);
  return static_cast<int>(rows.size()) == checkIns && static_cast<int>(names.size()) == checkIns;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int checkIns = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int clients = argc > 2 ? std::atoi(argv[2]) : 200;
  if (checkIns <= 0 || clients <= 0) return 2;

  std::vector<CheckInEntrant> entrants;
  for (int i = 0; i < checkIns; ++i)
    entrants.push_back({"客人" + std::to_string(i), "部门" + std::to_string(i % 17)});
  const CheckInTokens tokens(SystemRandomBytes(32), QtDigests());

  std::string pattern = (fs::temp_directory_path() / "tovrani-checkin-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path folder = pattern;

  // One flush alone, as a single guest meets it.
  std::vector<double> flushMs;
  for (int i = 0; i < 20; ++i) {
    const auto t0 = Clock::now();
    AppendCheckIns(folder / "flush.csv", {{"2026-12-15 19:30:00", "客人", "", kByScan, "x"}});
    flushMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }

  // The baseline: each row goes to the disk with a flush of its own.
  CheckIn baselineBook(entrants, folder / "baseline.csv");
  baselineBook.SetRecordWriter([&](const std::vector<CheckInRow>& rows) {
    for (const CheckInRow& row : rows) AppendCheckIns(baselineBook.Record(), {row});
  });
  const Run baseline = Load(baselineBook, tokens, checkIns, clients);

  CheckIn book(entrants, folder / fs::path(kCheckInRecordName));
  // The program's own writer, timed: how many flushes the check-ins shared.
  std::vector<double> batchMs;
  book.SetRecordWriter([&](const std::vector<CheckInRow>& rows) {
    const auto t0 = Clock::now();
    AppendCheckIns(book.Record(), rows);
    batchMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  });
  const Run grouped = Load(book, tokens, checkIns, clients);

  std::printf("%d check-ins from %d clients on 127.0.0.1\n", checkIns, clients);
  std::printf("one flush alone:              median %7.2f ms\n", Percentile(flushMs, 0.5));
  std::printf("%-30s %8s %8s %8s %10s %8s\n", "", "p50 ms", "p99 ms", "max ms", "page p99",
              "total s");
  for (const auto& [name, run] : {std::pair{"one flush a check-in (base)", &baseline},
                                  std::pair{"flushes shared (program)", &grouped}})
    std::printf("%-30s %8.1f %8.1f %8.1f %10.1f %8.2f\n", name, Percentile(run->CheckInMs, 0.5),
                Percentile(run->CheckInMs, 0.99), Percentile(run->CheckInMs, 1.0),
                Percentile(run->PageMs, 0.99), run->Seconds);
  const double ratio =
      Percentile(grouped.CheckInMs, 0.99) > 0
          ? Percentile(baseline.CheckInMs, 0.99) / Percentile(grouped.CheckInMs, 0.99)
          : 0;
  std::printf("program's flushes: %zu, median %.2f ms, longest %.2f ms\n", batchMs.size(),
              Percentile(batchMs, 0.5), Percentile(batchMs, 1.0));
  std::printf("p99 base / program: %.1fx; goal p99 < 200 ms: %s\n", ratio,
              Percentile(grouped.CheckInMs, 0.99) < 200 ? "met" : "NOT met");
  const bool once =
      RecordedOnce(book.Record(), checkIns) && RecordedOnce(baselineBook.Record(), checkIns);
  std::printf("every check-in recorded once: %s; failures: %d + %d; count %s\n",
              once ? "yes" : "NO", grouped.Failures, baseline.Failures, book.CountText().c_str());
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return once && grouped.Failures == 0 && baseline.Failures == 0 ? 0 : 1;
}
