#include "platform/CheckInServer.h"

#include <microhttpd.h>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <QString>
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>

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
};

namespace {

// One request as it comes in, from its first line to its answer.
struct Incoming {
  std::string target;
  bool started = false;
  bool bodyTooLarge = false;
  std::string body;
};

// The library reports a broken invariant here instead of aborting; the program goes on, and
// the check-in with it as far as it can.
void Panic(void*, const char* file, unsigned int line, const char* reason) {
  std::fprintf(stderr, "libmicrohttpd: %s (%s:%u)\n", reason ? reason : "", file ? file : "", line);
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
  if (incoming == nullptr) return MHD_NO;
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
    // A body sent in chunks, without a length, is measured as it comes; the rest of one too
    // large is read and dropped.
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

}  // namespace

CheckInServer::CheckInServer(CheckIn& book, const CheckInTokens& tokens)
    : book_(book), tokens_(tokens) {}

CheckInServer::~CheckInServer() { Stop(); }

int CheckInServer::Start(const CheckInServerOptions& options) {
  Stop();
  std::call_once(panicSet, [] { MHD_set_panic_func(Panic, nullptr); });
  unsigned char octets[4];
  if (!ParseIpv4(options.Address, octets))
    throw CheckInServerError(QStringLiteral("“%1”不是一个 IPv4 地址，签到服务无法开始。")
                                 .arg(QString::fromStdString(options.Address))
                                 .toStdString());
  auto answering = std::make_unique<Answering>(book_, tokens_, options);
  answering->clock = clock_;
  const int tries = options.Port == 0 ? 1 : std::max(1, options.PortTries);
  for (int attempt = 0; attempt < tries && options.Port + attempt <= 65535; ++attempt) {
    const int port = options.Port + attempt;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Both in network order, written byte by byte.
    auto* portBytes = reinterpret_cast<unsigned char*>(&address.sin_port);
    portBytes[0] = static_cast<unsigned char>(port >> 8);
    portBytes[1] = static_cast<unsigned char>(port & 0xFF);
    std::memcpy(&address.sin_addr, octets, 4);
    daemon_ = MHD_start_daemon(
        MHD_USE_AUTO_INTERNAL_THREAD | MHD_USE_ERROR_LOG, static_cast<std::uint16_t>(port), nullptr,
        nullptr, Answer, answering.get(), MHD_OPTION_SOCK_ADDR,
        reinterpret_cast<const sockaddr*>(&address), MHD_OPTION_EXTERNAL_LOGGER, Log,
        answering.get(), MHD_OPTION_URI_LOG_CALLBACK, Begin, nullptr, MHD_OPTION_NOTIFY_COMPLETED,
        Completed, nullptr,
        // The pool holds the request's line and headers and the answer's headers: twice the
        // most a request may be, so that one a little over it still gets our own answer.
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<std::size_t>(2 * kMostRequestBytes),
        MHD_OPTION_THREAD_POOL_SIZE, std::max(1u, options.Threads), MHD_OPTION_CONNECTION_LIMIT,
        options.Connections, MHD_OPTION_PER_IP_CONNECTION_LIMIT, options.ConnectionsPerAddress,
        MHD_OPTION_CONNECTION_TIMEOUT, options.TimeoutSeconds, MHD_OPTION_END);
    if (daemon_ != nullptr) break;
  }
  if (daemon_ == nullptr) {
    std::string reason;
    {
      std::lock_guard lock(answering->logMutex);
      reason = answering->lastLog;
    }
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '.')) reason.pop_back();
    throw CheckInServerError(
        QStringLiteral("签到服务无法在 %1 的 %2 端口上开始%3。")
            .arg(QString::fromStdString(options.Address),
                 tries > 1 ? QStringLiteral("%1–%2").arg(options.Port).arg(options.Port + tries - 1)
                           : QString::number(options.Port),
                 reason.empty() ? QString()
                                : QStringLiteral("（%1）").arg(QString::fromStdString(reason)))
            .toStdString());
  }
  const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
  port_ = info != nullptr ? info->port : 0;
  address_ = options.Address;
  answering_ = std::move(answering);
  return port_;
}

void CheckInServer::Stop() {
  if (daemon_ != nullptr) {
    MHD_stop_daemon(daemon_);
    daemon_ = nullptr;
  }
  answering_.reset();
  port_ = 0;
}

bool CheckInServer::Running() const { return daemon_ != nullptr; }

std::string CheckInServer::Url(WallClock::time_point now) const {
  return CheckInUrl(address_, port_, tokens_.QrToken(now));
}

void CheckInServer::SetClock(std::function<WallClock::time_point()> clock) {
  clock_ = std::move(clock);
}

}  // namespace tovrani
