// A small HTTP/1.1 server on the loopback address: one thread per connection, one request each.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "base/result.hpp"

namespace tembrin {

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

// An accepted connection; closed when the last owner lets it go.
class HttpConnection {
 public:
  explicit HttpConnection(int fd) : fd_(fd) {}
  ~HttpConnection();
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;

  // Writes everything or fails (the peer went away); safe from several threads.
  bool send(std::string_view bytes);
  // A whole response with its length; the connection is closed after it.
  bool respond(int status, std::string_view content_type, std::string_view body,
               std::string_view extra_headers = {});
  // Status line and headers of a response whose body follows as it comes.
  bool begin_stream(std::string_view content_type);

  int fd() const { return fd_; }

 private:
  int fd_;
  std::mutex write_mutex_;
};

using HttpHandler = std::function<void(const HttpRequest&, std::shared_ptr<HttpConnection>)>;

// Parses one request head and body from the bytes read so far; none while more are needed.
// Sets `bad` when the bytes cannot be a request.
std::optional<HttpRequest> parse_http_request(const std::string& bytes, bool& bad);

class HttpServer {
 public:
  // Listens on 127.0.0.1:port (0: a free one).
  static Result<std::unique_ptr<HttpServer>> listen_loopback(std::uint16_t port,
                                                             HttpHandler handler);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  std::uint16_t port() const { return port_; }

 private:
  HttpServer(int fd, std::uint16_t port, HttpHandler handler);
  void accept_loop();

  int fd_;
  std::uint16_t port_;
  std::shared_ptr<const HttpHandler> handler_;
  std::optional<std::thread> acceptor_;
};

}  // namespace tembrin
