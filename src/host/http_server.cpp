// Socket handling and request parsing of the host's loopback HTTP server.
#include "host/http_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>

#include "base/system_error.hpp"
#include "base/worker.hpp"

namespace tembrin {

namespace {

constexpr std::size_t kMaxHeadBytes = 64 * 1024;
constexpr std::size_t kMaxBodyBytes = 256 * 1024 * 1024;

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string_view reason_of(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 413:
      return "Content Too Large";
    default:
      return "Error";
  }
}

}  // namespace

const std::string* HttpRequest::header(const std::string& lower_name) const {
  auto it = headers.find(lower_name);
  return it == headers.end() ? nullptr : &it->second;
}

std::optional<std::string> HttpRequest::query_value(std::string_view name) const {
  std::string_view rest = query;
  while (!rest.empty()) {
    const auto amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    const auto eq = pair.find('=');
    if (pair.substr(0, eq) == name) {
      return std::string(eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1));
    }
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  return std::nullopt;
}

std::optional<HttpRequest> parse_http_request(const std::string& bytes, bool& bad) {
  bad = false;
  const auto head_end = bytes.find("\r\n\r\n");
  if (head_end == std::string::npos) {
    bad = bytes.size() > kMaxHeadBytes;
    return std::nullopt;
  }
  const std::string_view head(bytes.data(), head_end);
  const auto line_end = head.find("\r\n");
  const std::string_view line = head.substr(0, line_end);
  const auto sp1 = line.find(' ');
  const auto sp2 = line.rfind(' ');
  if (sp1 == std::string_view::npos || sp2 == sp1 || !line.substr(sp2 + 1).starts_with("HTTP/1.")) {
    bad = true;
    return std::nullopt;
  }
  HttpRequest request;
  request.method = std::string(line.substr(0, sp1));
  const std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  const auto q = target.find('?');
  request.path = std::string(target.substr(0, q));
  if (q != std::string_view::npos) request.query = std::string(target.substr(q + 1));
  if (request.path.empty() || request.path.front() != '/') {
    bad = true;
    return std::nullopt;
  }

  std::string_view rest =
      line_end == std::string_view::npos ? std::string_view{} : head.substr(line_end + 2);
  while (!rest.empty()) {
    const auto end = rest.find("\r\n");
    const std::string_view field = rest.substr(0, end);
    const auto colon = field.find(':');
    if (colon == std::string_view::npos || colon == 0) {
      bad = true;
      return std::nullopt;
    }
    request.headers[lower(field.substr(0, colon))] = std::string(trim(field.substr(colon + 1)));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 2);
  }

  std::size_t length = 0;
  if (const std::string* text = request.header("content-length")) {
    const auto [ptr, ec] = std::from_chars(text->data(), text->data() + text->size(), length);
    if (ec != std::errc{} || ptr != text->data() + text->size() || length > kMaxBodyBytes) {
      bad = true;
      return std::nullopt;
    }
  } else if (request.header("transfer-encoding")) {
    bad = true;  // the page's fetch always sends a length
    return std::nullopt;
  }
  const std::size_t body_start = head_end + 4;
  if (bytes.size() < body_start + length) return std::nullopt;
  request.body = bytes.substr(body_start, length);
  return request;
}

HttpConnection::~HttpConnection() {
  if (fd_ >= 0) ::close(fd_);
}

bool HttpConnection::send(std::string_view bytes) {
  std::lock_guard<std::mutex> guard(write_mutex_);
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool HttpConnection::respond(int status, std::string_view content_type, std::string_view body,
                             std::string_view extra_headers) {
  std::string head =
      "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason_of(status)) + "\r\n";
  head += "Content-Type: " + std::string(content_type) + "\r\n";
  head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  head += "Cache-Control: no-store\r\nConnection: close\r\n";
  head += extra_headers;
  head += "\r\n";
  return send(head) && send(body);
}

bool HttpConnection::begin_stream(std::string_view content_type) {
  std::string head = "HTTP/1.1 200 OK\r\nContent-Type: " + std::string(content_type) + "\r\n";
  head += "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
  return send(head);
}

Result<std::unique_ptr<HttpServer>> HttpServer::listen_loopback(std::uint16_t port,
                                                                HttpHandler handler) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return make_error(system_error_text(errno));
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 || ::listen(fd, 64) != 0) {
    const int err = errno;
    ::close(fd);
    return make_error(system_error_text(err));
  }
  socklen_t size = sizeof local;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size);
  std::unique_ptr<HttpServer> server(new HttpServer(fd, ntohs(local.sin_port), std::move(handler)));
  server->acceptor_ = start_named_thread("http-accept", [s = server.get()] { s->accept_loop(); });
  if (!server->acceptor_) return make_error(std::string("no thread for the HTTP server"));
  return server;
}

HttpServer::HttpServer(int fd, std::uint16_t port, HttpHandler handler)
    : fd_(fd), port_(port), handler_(std::make_shared<const HttpHandler>(std::move(handler))) {}

HttpServer::~HttpServer() {
  // Wakes the acceptor out of accept(); connections in flight finish on their own.
  ::shutdown(fd_, SHUT_RDWR);
  if (acceptor_ && acceptor_->joinable()) acceptor_->join();
  ::close(fd_);
}

void HttpServer::accept_loop() {
  for (;;) {
    const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EMFILE || errno == ENFILE) {
        // Out of descriptors for a moment: let the open connections finish first.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        continue;
      }
      return;
    }
    auto connection = std::make_shared<HttpConnection>(client);
    timeval timeout{10, 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    auto handler = handler_;
    start_detached_thread("http-conn", [connection, handler] {
      std::string bytes;
      char buffer[16 * 1024];
      for (;;) {
        bool bad = false;
        if (auto request = parse_http_request(bytes, bad)) {
          (*handler)(*request, connection);
          return;
        }
        if (bad) {
          connection->respond(400, "text/plain; charset=utf-8", "bad request");
          return;
        }
        const ssize_t n = ::recv(connection->fd(), buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes.append(buffer, static_cast<std::size_t>(n));
      }
    });
  }
}

}  // namespace tembrin
