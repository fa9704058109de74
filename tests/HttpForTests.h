// A phone's side of the check-in page in tests: raw HTTP/1.1 requests to 127.0.0.1 (never any
// other address) over a Qt socket, each bounded in time, and the answer taken apart.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <cctype>
#include <map>
#include <string>

namespace tovrani {

struct HttpAnswer {
  int Status = 0;  // 0: the server closed the connection without an answer
  std::map<std::string, std::string> Headers;  // names in lower case
  std::string Body;
};

// Waits at most `timeout` for the server to close the connection, and reads what it sent.
inline QByteArray ReadUntilClosed(QTcpSocket& socket, int timeoutMs) {
  QByteArray bytes;
  QElapsedTimer timer;
  timer.start();
  while (socket.state() == QAbstractSocket::ConnectedState && timer.elapsed() < timeoutMs) {
    socket.waitForReadyRead(100);
    bytes += socket.readAll();
  }
  bytes += socket.readAll();
  return bytes;
}

inline HttpAnswer Parse(const QByteArray& bytes) {
  HttpAnswer answer;
  const std::string text = bytes.toStdString();
  const std::size_t end = text.find("\r\n\r\n");
  if (!text.starts_with("HTTP/1.") || end == std::string::npos) return answer;
  answer.Status = std::stoi(text.substr(9, 3));
  std::size_t line = text.find("\r\n") + 2;
  while (line < end) {
    const std::size_t next = text.find("\r\n", line);
    const std::string header = text.substr(line, next - line);
    const std::size_t colon = header.find(':');
    std::string name = header.substr(0, colon);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    answer.Headers[name] = header.substr(header.find_first_not_of(' ', colon + 1));
    line = next + 2;
  }
  answer.Body = text.substr(end + 4);
  return answer;
}

// Sends the bytes to 127.0.0.1 and reads all that comes back until the server closes.
inline QByteArray ExchangeBytes(int port, const std::string& request, int timeoutMs = 5000) {
  QTcpSocket socket;
  socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
  if (!socket.waitForConnected(timeoutMs)) return {};
  socket.write(request.data(), static_cast<qint64>(request.size()));
  socket.waitForBytesWritten(timeoutMs);
  return ReadUntilClosed(socket, timeoutMs);
}

// Sends the bytes to 127.0.0.1 and reads the answer; the request asks to close after it.
inline HttpAnswer Exchange(int port, const std::string& request, int timeoutMs = 5000) {
  return Parse(ExchangeBytes(port, request, timeoutMs));
}

// How many status lines came back (an answer's head sent twice shows as two).
inline int StatusLines(const QByteArray& bytes) {
  int count = bytes.startsWith("HTTP/1.") ? 1 : 0;
  for (qsizetype at = 0; (at = bytes.indexOf("\r\nHTTP/1.", at)) >= 0; ++at) ++count;
  return count;
}

inline std::string Get(const std::string& target, const std::string& cookie = {}) {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
         (cookie.empty() ? "" : "Cookie: " + cookie + "\r\n") + "\r\n";
}

inline std::string Post(const std::string& body, const std::string& cookie) {
  return "POST /c HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
         "Content-Type: application/x-www-form-urlencoded\r\nCookie: " +
         cookie + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace tovrani
