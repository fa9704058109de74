// How fast a hall of phones is checked in while the stage rolls: 1,000 check-ins from 200
// clients at once against the check-in server on 127.0.0.1, each the whole of a phone's visit
// (the QR code's page, then the confirmed form), every one recorded once on the disk before
// its answer, and meanwhile a real stage window (offscreen, 1920x1080, 2,000 names) rolling
// names by its own timer in the event loop of the main thread, as in the hall.
//
// Prints the check-in answer's median and 99th percentile (the goal: under 200 ms) twice:
// as the program does it, rows that arrive during a flush going to the disk with the next
// one, and as the baseline, one flush per check-in; and what one flush alone costs on this
// disk. The program's way runs in rounds of the 1,000 (each with a book and record of its
// own), so that the roll has enough ticks to measure; after each round the stage rolls
// alone for as long as that round took, which is the ticks' baseline from the same run.
// A tick is timed from the roll timer's event to the end of the repaint it asks for (the
// window's pending update request is sent at once, as in bench_stage_tick), and the
// interval between ticks (50 ms when nothing holds the main thread up) is shown too, and
// the main thread's own processor time in a tick (the rest of a tick is waiting for a core).
// Goal: the tick's p90 with the check-ins no worse than rolling alone, that is, at most the
// larger of the p90s of the stage alone after the even rounds and after the odd ones (how
// much the baseline itself varies). The clients stand in for phones and run at the lowest
// priority, since a phone's own work is not done on the stage's computer. Peak resident
// memory (VmHWM) is printed at the end.
//
// Then two more: the time a real guest waits for the page while 300 slow connections from 40
// addresses of the loopback network (127.0.0.2-41, each sending a byte a second and opening
// again whenever closed) try to hold the server, and from 100 addresses, enough to fill it,
// beside the same guest's wait with no attack;
// and a check-in record that already holds 20,000 rows: one check-in's cost alone and the
// p99 of 1,000 check-ins from 200 clients, with the peak memory of each, beside an empty record.
// Usage: bench_checkin [check-ins [clients [rounds]]]
// Exits with 1 when a check-in failed or was not recorded once, or a guest waited 2 s or more.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchStage.h"
#include "bench/ChineseNames.h"
#include "bench/SlowSenders.h"
#include "core/CheckIn.h"
#include "core/CheckInRecord.h"
#include "platform/CheckInServer.h"
#include "platform/Digests.h"
#include "platform/SystemRandom.h"
#include "ui/stage/StageWindow.h"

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

// The page's form sent with the phone's cookie; the answer, head and page.
std::string PostForm(int port, const std::string& cookie, const std::string& body) {
  return Exchange(port,
                  "POST /c HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                  "Content-Type: application/x-www-form-urlencoded\r\nCookie: " +
                      cookie + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                      body);
}

// A guest's check-in as the page has it: the name and the person chosen, "是你吗？" with its
// confirmation, and the confirmed form, whose answer this returns.
std::string CheckInAsAGuest(int port, const std::string& ticket, const std::string& cookie,
                            const std::string& name, std::size_t person) {
  const std::string chosen = "f=" + ticket + "&n=" + Encoded(name) + "&p=" + std::to_string(person);
  const std::string asked = PostForm(port, cookie, chosen);
  return PostForm(port, cookie, chosen + "&ok=1&c=" + Between(asked, "name=\"c\" value=\"", "\""));
}

struct Run {
  std::vector<double> CheckInMs;  // the confirmed form's answer
  std::vector<double> PageMs;     // the QR code's page, which touches no disk
  int Failures = 0;
  double Seconds = 0;
};

double MsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// The stage's names: 2 to 4 common characters, as bench_stage_tick's (fixed seed).
EntryPool MakeStagePool() {
  RandomSource random(20261215);
  EntryPool pool;
  pool.Encoding = TextEncoding::Utf8;
  while (pool.Entries.size() < 2000) {
    std::string name = bench::Pick(random, bench::kSurnames);
    for (uint32_t k = 1 + random.Next(2); k > 0; --k) name += bench::Pick(random, bench::kGiven);
    pool.Entries.push_back({name, bench::Pick(random, bench::kDepartments)});
  }
  pool.Drawn.assign(pool.Entries.size(), false);
  return pool;
}

// The processor time this thread has used, in milliseconds.
double ThreadProcessorMs() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Times the stage's roll as the event loop drives it: each tick from the roll timer's event
// to the end of the repaint it asked for, and the interval from one tick to the next.
class TickWatch : public QObject {
 public:
  explicit TickWatch(StageWindow& stage) : stage_(stage) {
    stage.RollTimer->installEventFilter(this);
    // Connected after the stage's own handler, so it runs once RollTick has.
    connect(stage.RollTimer, &QTimer::timeout, this, [this] {
      QCoreApplication::sendPostedEvents(&stage_, QEvent::UpdateRequest);
      if (start_) {
        Work.push_back(MsBetween(*start_, Clock::now()));
        Processor.push_back(ThreadProcessorMs() - startProcessor_);
      }
    });
  }

  // Starts a new span: its first interval is not counted.
  void Reset() {
    Work.clear();
    Processor.clear();
    Intervals.clear();
    start_.reset();
  }

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Timer) {
      const auto now = Clock::now();
      if (start_) Intervals.push_back(MsBetween(*start_, now));
      start_ = now;
      startProcessor_ = ThreadProcessorMs();
    }
    return false;
  }

  // Processor: the main thread's own processor time in the tick; what the tick took beyond
  // it, it spent waiting for a core.
  std::vector<double> Work, Processor, Intervals;

 private:
  StageWindow& stage_;
  std::optional<Clock::time_point> start_;
  double startProcessor_ = 0;
};

// Runs the event loop (the stage rolls) until `done` says so, looking every 5 ms.
void RollUntil(const std::function<bool()>& done) {
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  poll.start(5);
  if (!done()) loop.exec();
}

void RollFor(double seconds) {
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(seconds));
  RollUntil([end] { return Clock::now() >= end; });
}

// The clients' threads run while the stage's event loop goes on, on the main thread.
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
        // The clients stand in for phones, whose own work is not done on this computer:
        // at the lowest priority they take from the stage and the server only what is
        // left over. (At the normal priority, 200 threads of clients on a computer of two
        // cores crowd out the stage they are meant to be measured beside.)
        // SCHED_IDLE where Linux allows it: 200 threads even at nice 19 weigh more together
        // than the stage's one.
        const sched_param idle{};
        if (::sched_setscheduler(0, SCHED_IDLE, &idle) != 0)
          ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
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
          const std::string answer = CheckInAsAGuest(port, ticket, cookie, book.Entrant(i).Name,
                                                     static_cast<std::size_t>(i));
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
  RollUntil([&] { return done.load(); });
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

// Ticks of one span of the roll, and how long it lasted.
struct Ticks {
  std::vector<double> Work, Processor, Intervals;
  double Seconds = 0;
  void Take(TickWatch& watch, double seconds) {
    Work.insert(Work.end(), watch.Work.begin(), watch.Work.end());
    Processor.insert(Processor.end(), watch.Processor.begin(), watch.Processor.end());
    Intervals.insert(Intervals.end(), watch.Intervals.begin(), watch.Intervals.end());
    Seconds += seconds;
  }
};

// The time until a guest has the whole page, one after the other with a pause between.
std::vector<double> GuestWaits(int port, const CheckInTokens& tokens, int guests) {
  std::vector<double> waits;
  for (int g = 0; g < guests; ++g) {
    const auto t0 = Clock::now();
    const std::string page =
        Exchange(port, "GET /c?t=" + tokens.QrToken(WallClock::now()) +
                           " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    waits.push_back(page.find("name=\"f\"") != std::string::npos ? MsBetween(t0, Clock::now())
                                                                 : 1e9);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  return waits;
}

std::size_t Within2s(const std::vector<double>& waits) {
  return static_cast<std::size_t>(
      std::count_if(waits.begin(), waits.end(), [](double ms) { return ms < 2000; }));
}

// The guests' wait with no attack, then under 300 slow connections from 40 addresses (the
// server's share for each address keeps them from filling it) and from 100 (they fill it, and
// the one that has waited longest makes room), each against a server started afresh.
bool SlowSenderAttack(const CheckInTokens& tokens, const fs::path& folder) {
  CheckIn book({{"客人", "部门"}}, folder / "attack.csv");
  std::printf("slow senders: 300 connections, a byte a second each, opening again when closed\n");
  std::printf("%-34s %8s %8s %7s %6s %8s %9s %11s\n", "a guest's page", "p50 ms", "max ms", "< 2 s",
              "held", "too slow", "made room", "turned away");
  bool met = true;
  for (const int addresses : {0, 40, 100}) {
    CheckInServer server(book, tokens);
    CheckInServerOptions options;  // as the program starts it
    options.Port = 0;
    options.RequestsPerAddress = 1'000'000;
    const int port = server.Start(options);
    std::vector<double> waits;
    std::size_t held = 0;
    if (addresses == 0) {
      waits = GuestWaits(port, tokens, 12);
    } else {
      bench::SlowSenders attack(port, 300, addresses);
      // Long enough for the first slow ones to reach their deadline and come back.
      std::this_thread::sleep_for(std::chrono::seconds(7));
      held = server.DoorCounts()->WaitingNow.load();
      waits = GuestWaits(port, tokens, 12);
    }
    const CheckInDoor::Counts& counts = *server.DoorCounts();
    const std::string name = addresses == 0 ? std::string("no attack (baseline)")
                                            : "from " + std::to_string(addresses) + " addresses";
    std::printf("%-34s %8.1f %8.1f %4zu/%zu %6zu %8zu %9zu %11zu\n", name.c_str(),
                Percentile(waits, 0.5), Percentile(waits, 1.0), Within2s(waits), waits.size(), held,
                counts.TooSlow.load(), counts.Evicted.load(), counts.AddressBusy.load());
    met = met && Within2s(waits) == waits.size();
  }
  std::printf("goal, every guest answered within 2 s under the attacks: %s\n",
              met ? "met" : "NOT met");
  return met;
}

// Peak resident memory from here on (Linux: clears the high-water mark).
void ResetPeakMemory() {
  if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

// 1,000 check-ins (and one at a time, alone) against a record that already holds `already`
// rows of other entrants.
void LargeRecord(const CheckInTokens& tokens, const fs::path& folder, int already, int checkIns,
                 int clients) {
  std::vector<CheckInEntrant> entrants;
  for (int i = 0; i < checkIns + 50 + already; ++i)
    entrants.push_back({"客人" + std::to_string(i), "部门" + std::to_string(i % 17)});
  const fs::path record = folder / ("record-" + std::to_string(already) + ".csv");
  std::vector<CheckInRow> rows;
  char hash[65];
  for (int i = 0; i < already; ++i) {
    const CheckInEntrant& e = entrants[static_cast<std::size_t>(checkIns + 50 + i)];
    std::snprintf(hash, sizeof hash, "%064x", i + 1);
    rows.push_back({"2026-12-15 19:30:00", e.Name, e.Remark, kByScan, hash});
  }
  if (!rows.empty()) AppendCheckIns(record, rows);
  ResetPeakMemory();
  CheckIn book(entrants, record);
  book.ReadRecord();
  const Run run = Load(book, tokens, checkIns, clients);
  // One at a time: the last 50 entrants of the fresh ones, each a whole visit alone.
  std::vector<double> alone;
  {
    CheckInServer server(book, tokens);
    CheckInServerOptions options;
    options.Port = 0;
    options.RequestsPerAddress = 1'000'000;
    const int port = server.Start(options);
    for (int i = checkIns; i < checkIns + 50; ++i) {
      const std::string page =
          Exchange(port, "GET /c?t=" + tokens.QrToken(WallClock::now()) +
                             " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
      const auto t0 = Clock::now();
      const std::string answer = CheckInAsAGuest(
          port, Between(page, "name=\"f\" value=\"", "\""), Between(page, "Set-Cookie: ", ";"),
          book.Entrant(static_cast<std::size_t>(i)).Name, static_cast<std::size_t>(i));
      if (answer.find("已签到 ✓") != std::string::npos)
        alone.push_back(MsBetween(t0, Clock::now()));
    }
  }
  std::printf("%-30s %10.2f %8zu %8.1f %8.1f %8d %8.0f\n",
              already == 0 ? "empty record (baseline)" : "20,000 rows already",
              Percentile(alone, 0.5), alone.size(), Percentile(run.CheckInMs, 0.5),
              Percentile(run.CheckInMs, 0.99), run.Failures, PeakResidentMb());
}
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int checkIns = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int clients = argc > 2 ? std::atoi(argv[2]) : 200;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 30;
  if (checkIns <= 0 || clients <= 0 || rounds <= 0) return 2;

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
    flushMs.push_back(MsBetween(t0, Clock::now()));
  }

  // The stage as the hall sees it: shown, standing a moment (it renders its names' glyphs
  // meanwhile), then rolling by its own timer for the rest of the run.
  EntryPool stagePool = MakeStagePool();
  BenchStage stage(stagePool, QSize(1920, 1080), 3000);
  TickWatch watch(stage.Stage);
  stage.Stage.DrawPressed();
  RollFor(0.5);

  // The baseline: each row goes to the disk with a flush of its own.
  CheckIn baselineBook(entrants, folder / "baseline.csv");
  baselineBook.SetRecordWriter([&](const std::vector<CheckInRow>& rows) {
    for (const CheckInRow& row : rows) AppendCheckIns(baselineBook.Record(), {row});
  });
  watch.Reset();
  const Run baseline = Load(baselineBook, tokens, checkIns, clients);
  Ticks baselineTicks;
  baselineTicks.Take(watch, baseline.Seconds);
  bool once = RecordedOnce(baselineBook.Record(), checkIns);

  // The program's way, in rounds, each followed by the stage rolling alone as long.
  Run grouped;
  Ticks loadedTicks, aloneTicks;
  Ticks aloneHalves[2];  // alone after the even rounds and after the odd: the baseline's spread
  std::vector<double> batchMs;  // the program's own writer, timed: how many flushes were shared
  std::string countText;
  for (int round = 0; round < rounds; ++round) {
    const fs::path record = folder / std::to_string(round) / fs::path(kCheckInRecordName);
    fs::create_directories(record.parent_path());
    CheckIn book(entrants, record);
    book.SetRecordWriter([&](const std::vector<CheckInRow>& rows) {
      const auto t0 = Clock::now();
      AppendCheckIns(book.Record(), rows);
      batchMs.push_back(MsBetween(t0, Clock::now()));
    });
    watch.Reset();
    const Run run = Load(book, tokens, checkIns, clients);
    loadedTicks.Take(watch, run.Seconds);
    grouped.CheckInMs.insert(grouped.CheckInMs.end(), run.CheckInMs.begin(), run.CheckInMs.end());
    grouped.PageMs.insert(grouped.PageMs.end(), run.PageMs.begin(), run.PageMs.end());
    grouped.Failures += run.Failures;
    grouped.Seconds += run.Seconds;
    once = once && RecordedOnce(record, checkIns);
    countText = book.CountText();

    watch.Reset();
    const auto alone = Clock::now();
    RollFor(run.Seconds);
    const double aloneSeconds = std::chrono::duration<double>(Clock::now() - alone).count();
    aloneTicks.Take(watch, aloneSeconds);
    aloneHalves[round % 2].Take(watch, aloneSeconds);
  }

  std::printf(
      "%d check-ins from %d clients on 127.0.0.1 (the program's way: %d rounds), the stage\n"
      "rolling %zu names at 1920x1080 (offscreen) on the main thread meanwhile; the clients,\n"
      "standing in for phones, at the lowest priority\n",
      checkIns, clients, rounds, stagePool.Entries.size());
  std::printf("one flush alone:              median %7.2f ms\n", Percentile(flushMs, 0.5));
  std::printf("%-30s %8s %8s %8s %10s %8s\n", "check-in answer", "p50 ms", "p99 ms", "max ms",
              "page p99", "total s");
  for (const auto& [name, run] :
       {std::pair{"one flush a check-in (base)", &baseline},
        std::pair{"flushes shared (program)", static_cast<const Run*>(&grouped)}})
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

  std::printf("%-30s %6s %7s %9s %9s %9s %9s %9s\n", "stage's roll (main thread), ms", "ticks",
              "secs", "tick p50", "tick p90", "cpu p90", "gap p50", "gap p90");
  for (const auto& [name, ticks] : {std::pair{"rolling alone (baseline)", &aloneTicks},
                                    std::pair{"with the program's check-ins", &loadedTicks},
                                    std::pair{"with one flush a check-in", &baselineTicks}})
    std::printf("%-30s %6zu %7.2f %9.3f %9.3f %9.3f %9.2f %9.2f\n", name, ticks->Work.size(),
                ticks->Seconds, Percentile(ticks->Work, 0.5), Percentile(ticks->Work, 0.9),
                Percentile(ticks->Processor, 0.9), Percentile(ticks->Intervals, 0.5),
                Percentile(ticks->Intervals, 0.9));
  const double aloneP90 = Percentile(aloneTicks.Work, 0.9);
  const double loadedP90 = Percentile(loadedTicks.Work, 0.9);
  const double halfP90[2] = {Percentile(aloneHalves[0].Work, 0.9),
                             Percentile(aloneHalves[1].Work, 0.9)};
  // "No worse" within what the stage alone varies by from one half of the rounds to the other.
  const double worstAloneP90 = std::max({aloneP90, halfP90[0], halfP90[1]});
  std::printf("tick p90 alone after the even rounds %.3f ms, after the odd %.3f ms\n", halfP90[0],
              halfP90[1]);
  std::printf(
      "tick p90 with check-ins / alone: %.2fx, gap p90: %.2fx; goal, tick p90 no worse "
      "with the check-ins (at most the worse half's): %s\n",
      aloneP90 > 0 ? loadedP90 / aloneP90 : 0.0,
      Percentile(aloneTicks.Intervals, 0.9) > 0
          ? Percentile(loadedTicks.Intervals, 0.9) / Percentile(aloneTicks.Intervals, 0.9)
          : 0.0,
      loadedP90 <= worstAloneP90 ? "met" : "NOT met");
  std::printf("every check-in recorded once: %s; failures: %d + %d; count %s\n",
              once ? "yes" : "NO", grouped.Failures, baseline.Failures, countText.c_str());
  std::printf("peak resident memory (VmHWM): %.0f MB\n", PeakResidentMb());

  std::printf("\n");
  const bool heldOut = SlowSenderAttack(tokens, folder);

  std::printf("\n%d check-ins from %d clients beside a record already on the disk\n", checkIns,
              clients);
  std::printf("%-30s %10s %8s %8s %8s %8s %8s\n", "record", "alone p50", "(of)", "p50 ms", "p99 ms",
              "failed", "peak MB");
  LargeRecord(tokens, folder, 0, checkIns, clients);
  LargeRecord(tokens, folder, 20'000, checkIns, clients);
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return once && heldOut && grouped.Failures == 0 && baseline.Failures == 0 ? 0 : 1;
}
