// A small HTTP/1.1 server on the loopback address: a few connection threads, one request each.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "base/clock.hpp"
#include "base/result.hpp"
#include "base/stop_signal.hpp"
#include "base/worker.hpp"

namespace tembrin {

struct HttpLimits {
  std::size_t max_head_bytes = 64 * 1024;
  // The largest "set_show" request a page sends, with room to spare.
  std::size_t max_body_bytes = 64 * 1024 * 1024;
  // Connections being read or answered at once; more are refused, not queued.
  std::size_t max_connections = 8;
  // A request must arrive whole within it, and each response leave within it.
  std::chrono::milliseconds timeout{10000};
};

struct HttpRequest {
  std::string method;
  std::string path;                            // without the query
  std::string query;                           // after "?", may be empty
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;

  const std::string* header(const std::string& lower_name) const;
  // The value of `name` in the query, as written (no percent decoding).
  std::optional<std::string> query_value(std::string_view name) const;
};

enum class HeadState { NeedMore, Bad, Done };

// A request's line and headers, read before any of its body.
struct HttpHead {
  HeadState state = HeadState::NeedMore;
  int status = 0;  // the answer to a bad head: 400, 413 or 431
  HttpRequest request;
  std::size_t body_start = 0;
  std::size_t body_length = 0;
};

// Parses the head from the bytes read so far (which may run on into the body).
HttpHead parse_http_head(std::string_view bytes, const HttpLimits& limits);

// An accepted connection; closed when the last owner lets it go. Writes give up when the
// server stops.
class HttpConnection {
 public:
  HttpConnection(int fd, std::shared_ptr<StopSignal> stop, std::chrono::milliseconds timeout);
  ~HttpConnection();
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;

  // Writes everything within the time-out or fails; safe from several threads.
  bool send(std::string_view bytes);
  // Writes everything at once or fails, never waiting: a short write leaves the stream broken.
  bool send_now(std::string_view bytes);
  // A whole response with its length; the connection is closed after it.
  bool respond(int status, std::string_view content_type, std::string_view body,
               std::string_view extra_headers = {});
  // Status line and headers of a response whose body follows as it comes.
  bool begin_stream(std::string_view content_type);

  enum class Received { Data, Closed, TimedOut, Stopped };
  // Appends what the peer sent, at most `limit` bytes, waiting until `deadline`.
  Received receive(std::string& into, std::size_t limit, Instant deadline);

  bool stopping() const { return stop_->requested(); }
  int fd() const { return fd_; }

 private:
  bool send_until(std::string_view bytes, Instant deadline);

  int fd_;
  std::shared_ptr<StopSignal> stop_;
  std::chrono::milliseconds timeout_;
  std::mutex write_mutex_;
};

// What the server asks of its owner, on a connection's thread.
struct HttpRoutes {
  // Whether a request may go on, from its head alone; when not, it has answered.
  std::function<bool(const HttpRequest& head, HttpConnection& connection)> admit;
  // The whole request, body read.
  std::function<void(HttpRequest request, std::shared_ptr<HttpConnection> connection)> serve;
};

class HttpServer {
 public:
  // Listens on 127.0.0.1:port (0: a free one); nothing is accepted before `serve`.
  static Result<std::unique_ptr<HttpServer>> listen_loopback(std::uint16_t port,
                                                             HttpLimits limits = {});
  // Stops accepting, wakes every connection's waits and joins their threads.
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  std::uint16_t port() const { return port_; }
  Status serve(HttpRoutes routes);

 private:
  HttpServer(int fd, std::uint16_t port, HttpLimits limits);
  void accept_loop();
  void serve_connection(const std::shared_ptr<HttpConnection>& connection);

  int fd_;
  std::uint16_t port_;
  HttpLimits limits_;
  HttpRoutes routes_;
  std::shared_ptr<StopSignal> stop_ = std::make_shared<StopSignal>();
  std::atomic<std::size_t> active_{0};
  WorkerGroup connections_;
  std::optional<std::thread> acceptor_;
};

}  // namespace tembrin
