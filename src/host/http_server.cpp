// Socket handling and request parsing of the host's loopback HTTP server.
#include "host/http_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>

#include "base/system_error.hpp"

namespace tembrin {

namespace {

// Serves HTTP on the loopback address with one accept thread and one thread for each connection it
// takes on; a connection carries a single request. Bytes are read until the parser finds a whole
// head, the admit route judges that head, and only then is the body read and the serve route
// called. The sockets are non-blocking, and waits for them go through poll together with the stop
// signal's descriptor, so a stop wakes a waiting thread. The calls come in order: listen_loopback
// first, then serve, once.
constexpr std::string_view kText = "text/plain; charset=utf-8";
constexpr std::size_t kReadChunk = 16 * 1024;

std::string lower(std::string_view text) {
  std::string out(text);
  // The cast matters where char is signed: tolower is undefined for negative values, which UTF-8
  // bytes would give.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// RFC 9110 token characters: method and header names.
bool is_token(std::string_view text) {
  // An empty name fails, so a header line such as ": x" is refused.
  if (text.empty()) return false;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u)) continue;
    if (std::string_view("!#$%&'*+-.^_`|~").find(c) == std::string_view::npos) return false;
  }
  return true;
}

// Visible characters, spaces and tabs, and bytes of UTF-8; no control character.
bool is_field_value(std::string_view text) {
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    // The cast to unsigned keeps bytes from 0x80 up from looking like values below 0x20. A lone CR
    // or LF fails here too, so it cannot end up inside a stored value.
    if ((u < 0x20 && c != '\t') || u == 0x7f) return false;
  }
  return true;
}

bool is_target(std::string_view text) {
  // Only a path starting with a slash passes; "*" and full URLs are refused, and the loop below
  // allows printable ASCII without spaces.
  if (text.empty() || text.front() != '/') return false;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7f) return false;
  }
  return true;
}

// Headers that carry one value: a second one makes the request ambiguous.
bool single_valued(std::string_view lower_name) {
  return lower_name == "host" || lower_name == "content-length";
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
    case 408:
      return "Request Timeout";
    case 413:
      return "Content Too Large";
    case 431:
      return "Request Header Fields Too Large";
    case 503:
      return "Service Unavailable";
    default:
      return "Error";
  }
}

std::string response_head(int status, std::string_view content_type, std::size_t length,
                          std::string_view extra_headers) {
  std::string head =
      "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason_of(status)) + "\r\n";
  head += "Content-Type: " + std::string(content_type) + "\r\n";
  head += "Content-Length: " + std::to_string(length) + "\r\n";
  head += "Cache-Control: no-store\r\nConnection: close\r\n";
  // Extra headers must each bring their own CRLF, since the next line adds only the one that
  // closes the head.
  head += extra_headers;
  head += "\r\n";
  return head;
}

HttpHead bad_head(int status) {
  HttpHead head;
  head.state = HeadState::Bad;
  head.status = status;
  return head;
}

int remaining_ms(Instant deadline) {
  // Rounded up, so that 0.4 ms left still waits 1 ms instead of counting as timed out.
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  // A deadline in the past gives 0, which makes poll look once without waiting; a negative number
  // would make it wait without limit. The cap keeps the value within an int.
  return left.count() <= 0 ? 0 : static_cast<int>(std::min<long long>(left.count(), 1 << 30));
}

bool expects_continue(const HttpRequest& request) {
  const std::string* expect = request.header("expect");
  return expect && lower(*expect) == "100-continue";
}

}  // namespace

const std::string* HttpRequest::header(const std::string& lower_name) const {
  // The parser stores names in lower case, so a lookup with a capital letter finds nothing.
  auto it = headers.find(lower_name);
  return it == headers.end() ? nullptr : &it->second;
}

std::optional<std::string> HttpRequest::query_value(std::string_view name) const {
  std::string_view rest = query;
  while (!rest.empty()) {
    const auto amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    const auto eq = pair.find('=');
    // The first match wins, and the value is not percent-decoded. In "a=1&key=x=y" the name "key"
    // gives "x=y"; a bare "key" without "=" gives an empty string rather than none.
    if (pair.substr(0, eq) == name) {
      return std::string(eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1));
    }
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  return std::nullopt;
}

HttpHead parse_http_head(std::string_view bytes, const HttpLimits& limits) {
  const auto head_end = bytes.find("\r\n\r\n");
  // The limit includes the closing empty line: with a limit of 100, a head ending at offset 96
  // passes and one at 97 gets 431. An unfinished head gets 431 once the limit is reached; before
  // that, the default HttpHead returned below asks for more bytes.
  if (head_end == std::string_view::npos || head_end + 4 > limits.max_head_bytes) {
    if (head_end != std::string_view::npos || bytes.size() >= limits.max_head_bytes) {
      return bad_head(431);
    }
    return HttpHead{};
  }
  const std::string_view head = bytes.substr(0, head_end);
  const auto line_end = head.find("\r\n");
  const std::string_view line = head.substr(0, line_end);
  // The target lies between the first and the last space. With just one space both searches agree
  // and the line is refused; with a third, the space stays in the target and is_target refuses it.
  const auto sp1 = line.find(' ');
  const auto sp2 = line.rfind(' ');
  if (sp1 == std::string_view::npos || sp2 == sp1) return bad_head(400);
  const std::string_view method = line.substr(0, sp1);
  const std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  const std::string_view version = line.substr(sp2 + 1);
  if (!is_token(method) || !is_target(target) || (version != "HTTP/1.1" && version != "HTTP/1.0")) {
    return bad_head(400);
  }
  HttpHead out;
  HttpRequest& request = out.request;
  request.method = std::string(method);
  const auto q = target.find('?');
  request.path = std::string(target.substr(0, q));
  if (q != std::string_view::npos) request.query = std::string(target.substr(q + 1));

  // The head was cut before its closing empty line, so a request line without headers has no CRLF
  // left and there is nothing to read.
  std::string_view rest =
      line_end == std::string_view::npos ? std::string_view{} : head.substr(line_end + 2);
  while (!rest.empty()) {
    const auto end = rest.find("\r\n");
    const std::string_view field = rest.substr(0, end);
    const auto colon = field.find(':');
    // A name followed at once by its colon; a line starting with white space folds, refused.
    if (colon == std::string_view::npos || !is_token(field.substr(0, colon))) return bad_head(400);
    const std::string_view value = trim(field.substr(colon + 1));
    if (!is_field_value(value)) return bad_head(400);
    std::string name = lower(field.substr(0, colon));
    // Asked now because the next line moves the name into the map.
    const bool once = single_valued(name);
    const auto [it, added] = request.headers.emplace(std::move(name), std::string(value));
    if (!added) {
      if (once) return bad_head(400);
      // For other headers the last value stands; values are not joined.
      it->second = std::string(value);
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 2);
  }

  if (request.header("transfer-encoding")) return bad_head(400);  // fetch always sends a length
  if (const std::string* text = request.header("content-length")) {
    std::size_t length = 0;
    // from_chars accepts no sign or space, so "+5" and "5, 5" stop short of the end and get 400.
    // On overflow it still moves past all the digits, so a number too large for size_t passes the
    // end test and gets 413.
    const auto [ptr, ec] = std::from_chars(text->data(), text->data() + text->size(), length);
    if (text->empty() || ptr != text->data() + text->size()) return bad_head(400);
    if (ec == std::errc::result_out_of_range || length > limits.max_body_bytes) {
      return bad_head(413);
    }
    if (ec != std::errc{}) return bad_head(400);
    out.body_length = length;
  }
  out.state = HeadState::Done;
  out.body_start = head_end + 4;
  return out;
}

HttpConnection::HttpConnection(int fd, std::shared_ptr<StopSignal> stop,
                               std::chrono::milliseconds timeout)
    : fd_(fd), stop_(std::move(stop)), timeout_(timeout) {}

HttpConnection::~HttpConnection() {
  // The connection owns the descriptor, so the socket closes when the last shared_ptr to it goes,
  // whether that is held by its thread or by a route that kept it.
  if (fd_ >= 0) ::close(fd_);
}

bool HttpConnection::send_until(std::string_view bytes, Instant deadline) {
  // Held until the whole span is out, so that two writers cannot mix their bytes. After a false
  // return, part of the span may already have been sent.
  std::lock_guard<std::mutex> guard(write_mutex_);
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error; without it SIGPIPE would by
    // default end the process.
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
    // The send buffer is full: wait for room or for a stop. The deadline is a fixed point in time,
    // so each further wait gets only what is left of it.
    std::array<pollfd, 2> fds{pollfd{fd_, POLLOUT, 0}, pollfd{stop_->event_fd(), POLLIN, 0}};
    const int ready = ::poll(fds.data(), fds.size(), remaining_ms(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || fds[1].revents != 0 || stopping()) return false;
  }
  return true;
}

bool HttpConnection::send(std::string_view bytes) {
  return send_until(bytes, std::chrono::steady_clock::now() + timeout_);
}

bool HttpConnection::send_now(std::string_view bytes) {
  std::lock_guard<std::mutex> guard(write_mutex_);
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    // A full buffer ends the attempt at once, even with part of the bytes gone, so after false the
    // caller should not send more on this connection.
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool HttpConnection::respond(int status, std::string_view content_type, std::string_view body,
                             std::string_view extra_headers) {
  // One deadline for head and body together, so a reply does not get the time-out twice.
  const Instant deadline = std::chrono::steady_clock::now() + timeout_;
  return send_until(response_head(status, content_type, body.size(), extra_headers), deadline) &&
         send_until(body, deadline);
}

bool HttpConnection::begin_stream(std::string_view content_type) {
  std::string head = "HTTP/1.1 200 OK\r\nContent-Type: " + std::string(content_type) + "\r\n";
  // There is no Content-Length, so the stream ends when the connection closes.
  head += "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
  return send(head);
}

HttpConnection::Received HttpConnection::receive(std::string& into, std::size_t limit,
                                                 Instant deadline) {
  for (;;) {
    if (stopping()) return Received::Stopped;
    const std::size_t size = into.size();
    // The limit caps this one read, not the total in the string. It must not be 0, since recv with
    // no room may return 0, which would be taken for a closed peer.
    const std::size_t chunk = std::min(limit, kReadChunk);
    // The string grows first so that recv can write straight into it, then shrinks to what
    // arrived; -1 counts as nothing, and the earlier bytes stay as they were.
    into.resize(size + chunk);
    const ssize_t n = ::recv(fd_, into.data() + size, chunk, MSG_DONTWAIT);
    into.resize(size + (n > 0 ? static_cast<std::size_t>(n) : 0));
    if (n > 0) return Received::Data;
    if (n == 0) return Received::Closed;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return Received::Closed;
    // The deadline is looked at only after recv found nothing, so data that has already arrived is
    // taken even at the last moment.
    std::array<pollfd, 2> fds{pollfd{fd_, POLLIN, 0}, pollfd{stop_->event_fd(), POLLIN, 0}};
    const int ready = ::poll(fds.data(), fds.size(), remaining_ms(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return Received::Closed;
    if (fds[1].revents != 0) return Received::Stopped;
    if (ready == 0) return Received::TimedOut;
  }
}

Result<std::unique_ptr<HttpServer>> HttpServer::listen_loopback(std::uint16_t port,
                                                                HttpLimits limits) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return make_error(system_error_text(errno));
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 || ::listen(fd, 64) != 0) {
    // Saved first, because close may change errno.
    const int err = errno;
    ::close(fd);
    return make_error(system_error_text(err));
  }
  socklen_t size = sizeof local;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size);
  // The port is read back from the socket because with port 0 the kernel picks a free one. The
  // server owns the descriptor from here on.
  return std::unique_ptr<HttpServer>(new HttpServer(fd, ntohs(local.sin_port), limits));
}

HttpServer::HttpServer(int fd, std::uint16_t port, HttpLimits limits)
    : fd_(fd), port_(port), limits_(limits) {}

Status HttpServer::serve(HttpRoutes routes) {
  if (acceptor_) return make_error(std::string("the HTTP server is already serving"));
  // Set before the thread starts, since the connection threads read the routes without a lock.
  routes_ = std::move(routes);
  acceptor_ = start_named_thread("http-accept", [this] { accept_loop(); });
  if (!acceptor_) return make_error(std::string("no thread for the HTTP server"));
  return {};
}

HttpServer::~HttpServer() {
  // The order matters: the signal wakes the acceptor, and once it is joined no new connection
  // thread can start. Then the running connections are stopped, and the listening socket closes
  // last, when the acceptor no longer polls it.
  stop_->request();
  if (acceptor_ && acceptor_->joinable()) acceptor_->join();
  connections_.stop_all();
  ::close(fd_);
}

void HttpServer::accept_loop() {
  // The length 4 is that of "busy" and must change with it. Built once, as both refusals below
  // send it.
  const std::string busy = response_head(503, kText, 4, "Retry-After: 1\r\n") + "busy";
  while (!stop_->requested()) {
    std::array<pollfd, 2> fds{pollfd{fd_, POLLIN, 0}, pollfd{stop_->event_fd(), POLLIN, 0}};
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client < 0) {
      const int err = errno;
      // The wait ends after 50 ms or on a stop. Without it poll would report the same waiting
      // client at once and the loop would spin.
      if (err == EMFILE || err == ENFILE || err == ENOBUFS || err == ENOMEM) {
        // Out of descriptors for a moment: let the open connections finish first.
        stop_->wait_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(50),
                          [] { return false; });
        continue;
      }
      // A connection gone before it was taken, or nothing there after all.
      if (err == EAGAIN || err == EWOULDBLOCK || err == EINTR || err == ECONNABORTED ||
          err == EPROTO) {
        continue;
      }
      return;
    }
    // The connection owns the descriptor from here, so each refusal below closes it just by
    // dropping the pointer.
    auto connection = std::make_shared<HttpConnection>(client, stop_, limits_.timeout);
    // Only this thread raises the count, and the others only lower it, so the limit still holds
    // when the count goes up below.
    if (active_.load() >= limits_.max_connections) {
      connection->send_now(busy);
      continue;
    }
    // Counted before the thread starts; otherwise a quick connection could take its one off first
    // and wrap the unsigned count.
    ++active_;
    const bool started = connections_.start("http-conn", [this, connection](StopSignal&) {
      // Gives the place back however serve_connection ends, an early return or an exception
      // included.
      struct Leaving {
        std::atomic<std::size_t>& count;
        ~Leaving() { --count; }
      } leaving{active_};
      serve_connection(connection);
    });
    if (!started) {
      // The thread's function never ran, so the count is taken back here.
      --active_;
      connection->send_now(busy);
    }
  }
}

void HttpServer::serve_connection(const std::shared_ptr<HttpConnection>& connection) {
  // The whole request, head and body, comes within one time-out.
  const Instant deadline = std::chrono::steady_clock::now() + limits_.timeout;
  std::string bytes;
  auto read_more = [&](std::size_t limit) {
    switch (connection->receive(bytes, limit, deadline)) {
      case HttpConnection::Received::Data:
        return true;
      case HttpConnection::Received::TimedOut:
        // Only a time-out gets an answer, and respond sets a new deadline for it. After a close or
        // a stop the connection is just dropped.
        connection->respond(408, kText, "request timeout");
        return false;
      default:
        return false;
    }
  };
  // Nothing has been read yet, so this first parse only asks for more and starts the loop.
  HttpHead head = parse_http_head(bytes, limits_);
  while (head.state == HeadState::NeedMore) {
    if (!read_more(limits_.max_head_bytes)) return;
    head = parse_http_head(bytes, limits_);
  }
  if (head.state == HeadState::Bad) {
    connection->respond(head.status, kText, reason_of(head.status));
    return;
  }
  // Nothing is sent here on a refusal, so a route that returns false must have replied itself.
  if (!routes_.admit(head.request, *connection)) return;

  // The last read may have gone past the head. With 120 bytes read, a head of 100 and a body
  // length of 8, 20 bytes remain and are cut to 8; the rest is dropped, as no second request is
  // read.
  bytes.erase(0, head.body_start);
  if (bytes.size() > head.body_length) bytes.resize(head.body_length);
  // Such a client holds its body back until told to go on. This comes after admit, so a refused
  // request gets its final reply instead, and it is left out when the whole body is already here.
  if (bytes.size() < head.body_length && expects_continue(head.request) &&
      !connection->send("HTTP/1.1 100 Continue\r\n\r\n")) {
    return;
  }
  bytes.reserve(head.body_length);
  while (bytes.size() < head.body_length) {
    // Asks only for what is missing, so the body cannot grow past its declared length.
    if (!read_more(head.body_length - bytes.size())) return;
  }
  head.request.body = std::move(bytes);
  // The route gets the shared pointer, so it can keep the connection open after this thread ends,
  // as an event stream does.
  routes_.serve(std::move(head.request), connection);
}

}  // namespace tembrin
