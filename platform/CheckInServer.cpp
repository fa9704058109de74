#include "platform/CheckInServer.h"

#include <microhttpd.h>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <QHostAddress>
#include <QNetworkInterface>
#include <QString>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>

#include "core/CheckInAddress.h"
#include "core/CheckInPage.h"
#include "platform/SystemRandom.h"
#include "platform/ThreadPriority.h"

namespace tovrani {

struct CheckInServer::Answering {
  Answering(CheckIn& book, const CheckInTokens& tokens, const CheckInServerOptions& options)
      : limiter(options.RequestsPerAddress, options.RequestWindow),
        desk{book, tokens, limiter, NewPhoneId} {}

  RateLimiter limiter;
  CheckInDesk desk;
  std::function<WallClock::time_point()> clock;
  std::mutex logMutex;
  std::string lastLog;
  std::atomic<bool> failed{false};  // the library panicked: nothing more is answered
};

namespace {

// One request as it comes in, from its first line to its answer.
struct Incoming {
  std::string target;
  bool started = false;
  bool bodyTooLarge = false;
  std::string body;
};

// What the library's panic leaves behind, for every server of the program: the running
// servers to mark as failed, the threads parked for good, and a count that wakes whoever waits
// on a call into the library. Never destroyed: a parked thread or a library thread may still
// look at it while the program ends.
struct LibraryState {
  std::mutex mutex;
  std::condition_variable changed;
  unsigned panics = 0;
  std::set<CheckInServer::Answering*> serving;
  std::set<std::thread::id> parked;
};

LibraryState& Library() {
  static LibraryState* state = new LibraryState;
  return *state;
}

bool ParkedByTheLibrary(std::thread::id thread) {
  std::lock_guard lock(Library().mutex);
  return Library().parked.count(thread) != 0;
}

// Starting and stopping the library's daemon can meet a panic too (its locks, its threads),
// and a panic parks the thread it happens on: so those calls run on a thread of their own,
// never the window's. False when the library panicked meanwhile: the call is then given up,
// and the daemon with it.
bool CallAwayFromTheWindow(const std::function<void()>& call) {
  LibraryState& library = Library();
  unsigned panicsBefore;
  {
    std::lock_guard lock(library.mutex);
    panicsBefore = library.panics;
  }
  auto done = std::make_shared<bool>(false);
  std::thread caller([call, done, &library] {
    call();
    std::lock_guard lock(library.mutex);
    *done = true;
    library.changed.notify_all();
  });
  std::unique_lock lock(library.mutex);
  library.changed.wait(lock, [&] { return *done || library.panics != panicsBefore; });
  if (*done) {
    lock.unlock();
    caller.join();
    return true;
  }
  caller.detach();
  return false;
}

void Log(void* cls, const char* format, va_list arguments) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, arguments);
  auto* answering = static_cast<CheckInServer::Answering*>(cls);
  std::lock_guard lock(answering->logMutex);
  answering->lastLog = text;
}

void* Begin(void*, const char* uri, MHD_Connection*) {
  auto* incoming = new Incoming;
  if (uri != nullptr) incoming->target = uri;
  return incoming;
}

void Completed(void*, MHD_Connection*, void** context, MHD_RequestTerminationCode) {
  delete static_cast<Incoming*>(*context);
  *context = nullptr;
}

std::string Header(MHD_Connection* connection, const char* name) {
  const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
  return value != nullptr ? value : "";
}

MHD_Result CountHeader(void* cls, MHD_ValueKind, const char* key, const char* value) {
  *static_cast<std::size_t*>(cls) +=
      std::strlen(key) + (value != nullptr ? std::strlen(value) : 0) + 4;
  return MHD_YES;
}

// The dotted address of the phone, for the rate limit.
std::string ClientAddress(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info =
      MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  if (info == nullptr || info->client_addr == nullptr || info->client_addr->sa_family != AF_INET)
    return {};
  const auto* address = reinterpret_cast<const sockaddr_in*>(info->client_addr);
  const auto* o = reinterpret_cast<const unsigned char*>(&address->sin_addr);
  return std::to_string(o[0]) + "." + std::to_string(o[1]) + "." + std::to_string(o[2]) + "." +
         std::to_string(o[3]);
}

MHD_Result Send(MHD_Connection* connection, const CheckInReply& reply) {
  MHD_Response* response = MHD_create_response_from_buffer(
      reply.Body.size(), const_cast<char*>(reply.Body.data()), MHD_RESPMEM_MUST_COPY);
  if (response == nullptr) return MHD_NO;
  for (const auto& [name, value] : CheckInCommonHeaders())
    MHD_add_response_header(response, name.c_str(), value.c_str());
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.ContentType.c_str());
  for (const auto& [name, value] : reply.Headers)
    MHD_add_response_header(response, name.c_str(), value.c_str());
  // One request per connection: the front door judged only this one, so the library must not
  // read another from the same connection.
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
  const MHD_Result queued =
      MHD_queue_response(connection, static_cast<unsigned>(reply.Status), response);
  MHD_destroy_response(response);
  return queued;
}

MHD_Result Answer(void* cls, MHD_Connection* connection, const char*, const char* method,
                  const char*, const char* uploadData, std::size_t* uploadSize, void** context) {
  GiveWayToTheStage();
  auto* answering = static_cast<CheckInServer::Answering*>(cls);
  auto* incoming = static_cast<Incoming*>(*context);
  if (incoming == nullptr || answering->failed) return MHD_NO;
  CheckInRequest request;
  request.Method = method != nullptr ? method : "";
  if (!incoming->started) {
    incoming->started = true;
    std::size_t size = incoming->target.size() + request.Method.size() + 12;
    MHD_get_connection_values(connection, MHD_HEADER_KIND, CountHeader, &size);
    request.TooLarge = size > kMostRequestBytes;
    const std::string length = Header(connection, MHD_HTTP_HEADER_CONTENT_LENGTH);
    request.BodyTooLarge =
        length.size() > 6 ||
        (!length.empty() && std::strtoul(length.c_str(), nullptr, 10) > kMostBodyBytes);
    // Everything but a form's POST is answered before any body is read.
    if (request.Method == "POST" && !request.TooLarge && !request.BodyTooLarge) return MHD_YES;
  } else if (*uploadSize != 0) {
    // The body is measured as it comes; the rest of one too large is read and dropped (the
    // front door already refuses one whose length says so).
    if (incoming->body.size() + *uploadSize > kMostBodyBytes)
      incoming->bodyTooLarge = true;
    else
      incoming->body.append(uploadData, *uploadSize);
    *uploadSize = 0;
    return MHD_YES;
  }
  request.Target = incoming->target;
  request.ContentType = Header(connection, MHD_HTTP_HEADER_CONTENT_TYPE);
  request.Cookie = Header(connection, MHD_HTTP_HEADER_COOKIE);
  request.Address = ClientAddress(connection);
  request.Body = std::move(incoming->body);
  request.BodyTooLarge = request.BodyTooLarge || incoming->bodyTooLarge;
  try {
    return Send(connection, AnswerCheckIn(request, answering->desk, answering->clock(),
                                          std::chrono::steady_clock::now()));
  } catch (const std::exception&) {
    // Nothing a phone sends gets past this thread: the connection is closed instead.
    return MHD_NO;
  }
}

std::once_flag panicSet;

QString Quoted(const std::string& text) {
  return QStringLiteral("“%1”").arg(QString::fromStdString(text));
}

// The broadcast addresses of the computer's networks, which depend on each network's mask.
std::vector<std::string> LocalBroadcasts() {
  std::vector<std::string> broadcasts;
  for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces())
    for (const QNetworkAddressEntry& entry : interface.addressEntries())
      if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol && !entry.broadcast().isNull())
        broadcasts.push_back(entry.broadcast().toString().toStdString());
  return broadcasts;
}

// Why the address cannot be the check-in's, in one sentence; empty when it can.
QString AddressRefusal(const std::string& address) {
  const QString choose = QStringLiteral("请改用这台电脑在会场网络中的地址（如 192.168.x.x）。");
  switch (CheckCheckInAddress(address, LocalBroadcasts())) {
    case CheckInAddressProblem::Usable:
      return {};
    case CheckInAddressProblem::NotAnAddress:
      return QStringLiteral("%1不是一个 IPv4 地址，签到服务无法开始。").arg(Quoted(address));
    case CheckInAddressProblem::Everywhere:
      return QStringLiteral(
                 "%1不是一台电脑的地址，而是指这台电脑的所有网络，签到服务不在上面开始。")
                 .arg(Quoted(address)) +
             choose;
    case CheckInAddressProblem::Broadcast:
      return QStringLiteral("%1是广播地址，不是一台电脑的地址，签到服务无法在上面开始。")
                 .arg(Quoted(address)) +
             choose;
    case CheckInAddressProblem::Multicast:
      return QStringLiteral("%1是组播地址，不是一台电脑的地址，签到服务无法在上面开始。")
                 .arg(Quoted(address)) +
             choose;
    case CheckInAddressProblem::Reserved:
      return QStringLiteral("%1是保留地址，不会属于任何电脑，签到服务无法在上面开始。")
                 .arg(Quoted(address)) +
             choose;
  }
  return {};
}

QString ListenReason(const CheckInDoor::Listening& listening) {
  switch (listening.Failure) {
    case CheckInDoor::ListenFailure::PortTaken:
      return QStringLiteral("端口已被占用");
    case CheckInDoor::ListenFailure::NoSuchAddress:
      return QStringLiteral("这台电脑没有这个地址");
    case CheckInDoor::ListenFailure::NotAllowed:
      return QStringLiteral("没有使用这个端口的权限");
    default:
      return QStringLiteral("系统错误 %1").arg(listening.SystemError);
  }
}

const char kLibraryFailed[] =
    "签到服务的网络库出现内部错误，签到服务已停止；已签到的都已记录。请重新开始签到。";

}  // namespace

void CheckInServer::LibraryPanicked(void*, const char* file, unsigned int line,
                                    const char* reason) {
  std::fprintf(stderr, "libmicrohttpd: %s (%s:%u)\n", reason ? reason : "", file ? file : "", line);
  LibraryState& library = Library();
  {
    std::lock_guard lock(library.mutex);
    ++library.panics;
    library.parked.insert(std::this_thread::get_id());
    for (Answering* answering : library.serving) answering->failed = true;
  }
  library.changed.notify_all();
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

CheckInServer::CheckInServer(CheckIn& book, const CheckInTokens& tokens)
    : book_(book), tokens_(tokens) {}

CheckInServer::~CheckInServer() { Stop(); }

int CheckInServer::Start(const CheckInServerOptions& options) {
  Stop();
  failed_ = false;
  std::call_once(panicSet, [] { MHD_set_panic_func(LibraryPanicked, nullptr); });
  if (const QString refusal = AddressRefusal(options.Address); !refusal.isEmpty())
    throw CheckInServerError(refusal.toStdString());
  unsigned char octets[4];
  ParseIpv4(options.Address, octets);
  auto answering = std::make_unique<Answering>(book_, tokens_, options);
  answering->clock = clock_;

  // Shared with the call: given up after a panic, it may still finish after Start has gone.
  auto started = std::make_shared<MHD_Daemon*>(nullptr);
  const bool called = CallAwayFromTheWindow([started, cls = answering.get(), options] {
    *started = MHD_start_daemon(
        MHD_USE_AUTO_INTERNAL_THREAD | MHD_USE_NO_LISTEN_SOCKET | MHD_USE_ITC | MHD_USE_ERROR_LOG,
        0, nullptr, nullptr, Answer, cls, MHD_OPTION_EXTERNAL_LOGGER, Log, cls,
        MHD_OPTION_URI_LOG_CALLBACK, Begin, nullptr, MHD_OPTION_NOTIFY_COMPLETED, Completed,
        nullptr,
        // The pool holds the request's line and fields, each field and cookie taken apart, and
        // the answer's headers: room for the most that the front door lets through.
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<std::size_t>(4 * kMostRequestBytes),
        MHD_OPTION_THREAD_POOL_SIZE, std::max(1u, options.Threads), MHD_OPTION_CONNECTION_LIMIT,
        options.Connections, MHD_OPTION_PER_IP_CONNECTION_LIMIT, options.ConnectionsPerAddress,
        MHD_OPTION_CONNECTION_TIMEOUT, options.TimeoutSeconds, MHD_OPTION_END);
  });
  if (!called) {
    (void)answering.release();  // the library may still hold it
    throw CheckInServerError(kLibraryFailed);
  }
  MHD_Daemon* const daemon = *started;
  if (daemon == nullptr) {
    std::string reason;
    {
      std::lock_guard lock(answering->logMutex);
      reason = answering->lastLog;
    }
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '.')) reason.pop_back();
    throw CheckInServerError(
        QStringLiteral("签到服务无法开始%1。")
            .arg(reason.empty() ? QString()
                                : QStringLiteral("（%1）").arg(QString::fromStdString(reason)))
            .toStdString());
  }

  auto door = std::make_unique<CheckInDoor>();
  const std::array<unsigned char, 4> address{octets[0], octets[1], octets[2], octets[3]};
  const int tries = options.Port == 0 ? 1 : std::max(1, options.PortTries);
  CheckInDoor::Listening listening;
  for (int attempt = 0; attempt < tries && options.Port + attempt <= 65535; ++attempt) {
    listening = door->Listen(address, options.Port + attempt);
    if (listening.Port != 0) break;
  }
  if (listening.Port == 0) {
    if (!CallAwayFromTheWindow([daemon] { MHD_stop_daemon(daemon); })) (void)answering.release();
    throw CheckInServerError(
        QStringLiteral("签到服务无法在 %1 的 %2 端口上开始（%3）。")
            .arg(QString::fromStdString(options.Address),
                 tries > 1 ? QStringLiteral("%1–%2").arg(options.Port).arg(options.Port + tries - 1)
                           : QString::number(options.Port),
                 ListenReason(listening))
            .toStdString());
  }
  {
    std::lock_guard lock(Library().mutex);
    Library().serving.insert(answering.get());
  }
  Answering* const answeringNow = answering.get();
  door->Open({options.Connections, options.ConnectionsPerAddress, options.Pace},
             [daemon, answeringNow](const CheckInDoor::Client& client) {
               if (answeringNow->failed) return CheckInDoor::Drop(client.Socket);
               sockaddr_in from{};
               from.sin_family = AF_INET;
               auto* portBytes = reinterpret_cast<unsigned char*>(&from.sin_port);
               portBytes[0] = static_cast<unsigned char>(client.Port >> 8);
               portBytes[1] = static_cast<unsigned char>(client.Port & 0xFF);
               std::memcpy(&from.sin_addr, client.Address.data(), 4);
               // The library closes the socket itself when it cannot take it.
               MHD_add_connection(daemon, static_cast<MHD_socket>(client.Socket),
                                  reinterpret_cast<const sockaddr*>(&from), sizeof from);
             });
  daemon_ = daemon;
  door_ = std::move(door);
  port_ = listening.Port;
  address_ = options.Address;
  answering_ = std::move(answering);
  return port_;
}

void CheckInServer::Stop() {
  if (daemon_ != nullptr) {
    // The door first, so that nothing more is handed to the library; a door whose thread the
    // library parked is left as it is.
    if (door_ && ParkedByTheLibrary(door_->ThreadId()))
      (void)door_.release();
    else
      door_.reset();
    bool failed = answering_->failed;
    // A daemon whose library failed is not called again: stopping it would wait for a parked
    // thread. It is left, with what it may still call, until the program ends.
    if (!failed) failed = !CallAwayFromTheWindow([daemon = daemon_] { MHD_stop_daemon(daemon); });
    {
      std::lock_guard lock(Library().mutex);
      Library().serving.erase(answering_.get());
    }
    if (failed) {
      (void)answering_.release();
      failed_ = true;
    }
    daemon_ = nullptr;
  }
  answering_.reset();
  port_ = 0;
}

bool CheckInServer::Running() const { return daemon_ != nullptr && !answering_->failed; }

std::string CheckInServer::Failure() const {
  return failed_ || (answering_ && answering_->failed) ? kLibraryFailed : std::string();
}

const CheckInDoor::Counts* CheckInServer::DoorCounts() const {
  return door_ ? &door_->Done() : nullptr;
}

std::string CheckInServer::Url(WallClock::time_point now) const {
  return CheckInUrl(address_, port_, tokens_.QrToken(now));
}

void CheckInServer::SetClock(std::function<WallClock::time_point()> clock) {
  clock_ = std::move(clock);
}

}  // namespace tovrani
