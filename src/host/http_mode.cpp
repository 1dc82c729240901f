// Routes of the host's HTTP mode and the asset sources it serves the pages from.
#include "host/http_mode.hpp"

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <future>

#include "app/app_config.hpp"
#include "assets/bridge_script.hpp"
#include "assets/embedded_files.hpp"
#include "host/page_bridge.hpp"
#include "platform/atomic_file.hpp"

namespace tembrin {

namespace {

// Connects the loopback HTTP server to the host: pages come from an asset lookup, commands arrive
// by POST on /invoke and run on the command thread, and event lines go out on /events streams. A
// request's head first passes admit, which checks the Host header, the method and the run's key;
// serve then picks the route by path. The constructor makes that key and hands it to the script
// injected into the index page. Connection threads and broadcast share the list of open streams
// under one mutex.
constexpr std::string_view kText = "text/plain; charset=utf-8";

// A folder's files are typed by these extensions only, matched exactly; text as UTF-8.
constexpr std::array<std::string_view, 11> kFolderExtensions{
    ".html", ".js", ".mjs", ".css", ".json", ".woff2", ".woff", ".png", ".svg", ".ico", ".txt"};

std::string type_of(const std::filesystem::path& file) {
  // Only the last extension counts: "a.min.js" gives ".js", while "A.JS" gives ".JS", which is not
  // in the list and goes out as an octet stream.
  const std::string ext = file.extension().string();
  if (std::find(kFolderExtensions.begin(), kFolderExtensions.end(), ext) ==
      kFolderExtensions.end()) {
    return "application/octet-stream";
  }
  const std::string_view type = mime_type_for(ext);
  return type.starts_with("text/") ? std::string(type) + "; charset=utf-8" : std::string(type);
}

// A request path as a relative file path, or none when it could leave the folder.
std::optional<std::filesystem::path> relative_file(std::string_view path) {
  if (path.empty() || path.front() != '/' || path.find('\\') != std::string_view::npos ||
      path.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  std::filesystem::path out;
  std::string_view rest = path.substr(1);
  // Goes through the path part by part and drops empty parts and ".": "/a//./b.js" becomes
  // "a/b.js". Any ".." refuses the path, even "/a/../b", which would stay in the folder. Percent
  // escapes are not decoded, so "%2e%2e" is just a name.
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") out /= std::string(part);
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  if (out.empty()) return std::nullopt;
  return out;
}

bool inside(const std::filesystem::path& file, const std::filesystem::path& folder) {
  // Compares whole path components without reading the disk, so both paths must be canonical
  // already. For the folder /ui, "/ui/a.js" gives "a.js" and passes; "/ui2/a.js" gives
  // "../ui2/a.js" and fails, where a plain prefix test would accept it.
  const std::filesystem::path relative = file.lexically_relative(folder);
  return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

bool peer_closed(const HttpConnection& connection) {
  char byte = 0;
  // Peeks without waiting or taking data. Only 0, the peer's orderly shutdown, counts as closed;
  // -1 is usually just "no data yet".
  const ssize_t n = ::recv(connection.fd(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return n == 0;
}

}  // namespace

AssetLookup folder_assets(std::filesystem::path root) {
  std::error_code ec;
  // Resolved once here, so that the check in the lookup compares canonical paths with each other.
  std::filesystem::path real_root = std::filesystem::canonical(root, ec);
  if (ec) real_root = std::move(root);
  return [root = std::move(real_root)](std::string_view path) -> std::optional<PageAsset> {
    const auto relative = relative_file(path);
    if (!relative) return std::nullopt;
    // Links are followed, but only to files that are in the folder too.
    std::error_code error;
    // canonical needs the file to exist, so a missing file ends as "none" through the error code.
    const std::filesystem::path file = std::filesystem::canonical(root / *relative, error);
    if (error || !inside(file, root) || !std::filesystem::is_regular_file(file, error)) {
      return std::nullopt;
    }
    std::string bytes;
    if (read_whole_file(file, bytes)) return std::nullopt;
    // Typed by the requested name, not by the target of a link: "app.js" linked to a file without
    // an extension is still typed as ".js".
    return PageAsset{std::move(bytes), type_of(root / *relative)};
  };
}

std::optional<AssetLookup> embedded_assets() {
  return AssetLookup([](std::string_view path) -> std::optional<PageAsset> {
    auto bytes = ui_assets().read(path);
    if (!bytes) return std::nullopt;
    return PageAsset{std::string(bytes->begin(), bytes->end()), std::string(mime_type_for(path))};
  });
}

Result<std::unique_ptr<HttpMode>> HttpMode::start(Host& host, CommandThread& commands,
                                                  std::uint16_t port, AssetLookup assets,
                                                  HttpLimits limits) {
  // The constructor is private, so std::make_unique could not call it.
  std::unique_ptr<HttpMode> mode(new HttpMode(host, commands, std::move(assets)));
  auto server = HttpServer::listen_loopback(port, limits);
  if (!server) return std::move(server).take_error();
  // Everything the routes read is set before the first connection is accepted.
  mode->port_ = (*server)->port();
  mode->server_ = std::move(*server);
  // The routes keep this bare pointer. Moving the unique_ptr out to the caller leaves the object
  // where it is, so the pointer holds until the destructor.
  HttpMode* m = mode.get();
  auto served = mode->server_->serve(
      HttpRoutes{[m](const HttpRequest& head, HttpConnection& connection) {
                   return m->admit(head, connection);
                 },
                 [m](HttpRequest request, std::shared_ptr<HttpConnection> connection) {
                   m->serve(std::move(request), std::move(connection));
                 }});
  if (!served) return std::move(served).take_error();
  return mode;
}

HttpMode::HttpMode(Host& host, CommandThread& commands, AssetLookup assets)
    : host_(host), commands_(commands), assets_(std::move(assets)), key_(make_run_key()) {
  script_ = bridge_script(BridgeTransport::Http, key_, "linux", app_config().version);
}

HttpMode::~HttpMode() {
  // streams_ and its mutex are declared after server_ and would be destroyed before it, while a
  // connection thread could still be in subscribe.
  server_.reset();
}

bool HttpMode::allowed_host(const HttpRequest& request) const {
  // Pages reached under another name (DNS rebinding) never get an answer.
  const std::string* host = request.header("host");
  if (!host) return false;
  const std::string port = ":" + std::to_string(port_);
  // An exact match, port included: on port 8123 "localhost:8123" passes and a bare "localhost"
  // does not.
  return *host == "127.0.0.1" + port || *host == "localhost" + port;
}

// Every check a request's head allows, so that no body is read for a request refused anyway.
bool HttpMode::admit(const HttpRequest& head, HttpConnection& connection) const {
  if (!allowed_host(head)) {
    connection.respond(403, kText, "forbidden");
    return false;
  }
  if (head.path == "/invoke") {
    if (head.method != "POST") {
      connection.respond(405, kText, "method not allowed", "Allow: POST\r\n");
      return false;
    }
    const std::string* key = head.header("x-tembrin-key");
    if (!key || !same_invoke_key(key_, *key)) {
      connection.respond(403, kText, "forbidden");
      return false;
    }
    return true;
  }
  if (head.method != "GET") {
    connection.respond(405, kText, "method not allowed", "Allow: GET\r\n");
    return false;
  }
  if (head.path == "/events") {
    // A browser's EventSource cannot set request headers, so the key comes in the query here. It
    // is compared without percent-decoding.
    const auto key = head.query_value("key");
    if (!key || !same_invoke_key(key_, *key)) {
      connection.respond(403, kText, "forbidden");
      return false;
    }
  }
  return true;
}

void HttpMode::serve(HttpRequest request, std::shared_ptr<HttpConnection> connection) {
  if (request.path == "/invoke") {
    invoke(std::move(request.body), connection);
    return;
  }
  if (request.path == "/events") {
    subscribe(std::move(connection));
    return;
  }
  // Both names lead to one lookup, and only this page gets the bridge script; other HTML files go
  // out unchanged.
  const bool page = request.path == "/" || request.path == "/index.html";
  auto asset = assets_(page ? "/index.html" : request.path);
  if (!asset) {
    connection->respond(404, kText, "not found");
    return;
  }
  if (page) asset->body = inject_bridge(asset->body, script_);
  connection->respond(200, asset->content_type, asset->body);
}

void HttpMode::invoke(std::string body, const std::shared_ptr<HttpConnection>& connection) {
  // Shared with the posted command, which may outlive this call when the server stops first. A
  // second set_value would throw, so the flag lets only the first reply line through.
  auto reply = std::make_shared<std::promise<std::string>>();
  auto answered = std::make_shared<std::once_flag>();
  auto future = reply->get_future();
  // Captures the host instead of this, because the command may still run after the HttpMode is
  // gone.
  commands_.post([&host = host_, body = std::move(body), reply, answered] {
    host.handle_request(body, [reply, answered](const std::string& line) {
      std::call_once(*answered, [&] { reply->set_value(line); });
    });
  });
  // A stopping server does not wait for a command that is still running.
  while (future.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
    if (connection->stopping()) return;
  }
  connection->respond(200, "application/json", future.get());
}

void HttpMode::subscribe(std::shared_ptr<HttpConnection> connection) {
  // The head and a comment line, which event stream clients ignore, go out before the connection
  // joins the list; otherwise a broadcast could put an event ahead of the head.
  if (!connection->begin_stream("text/event-stream") || !connection->send(": tembrin\n\n")) return;
  std::lock_guard<std::mutex> guard(streams_mutex_);
  // A closed stream is otherwise noticed only when a broadcast fails, so without events each
  // reconnect would leave a dead one here.
  std::erase_if(streams_, [](const auto& stream) { return peer_closed(*stream); });
  // This reference keeps the socket open after the connection's thread has returned.
  streams_.push_back(std::move(connection));
}

void HttpMode::broadcast(const std::string& event_line) {
  std::string message;
  std::string_view rest = event_line;
  // A message is a run of "data:" lines ended by an empty line, so an event line with a line break
  // in it is split: "a\nb" becomes "data: a\ndata: b\n\n".
  while (true) {
    const auto nl = rest.find('\n');
    message += "data: ";
    message += rest.substr(0, nl);
    message += "\n";
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  message += "\n";
  std::lock_guard<std::mutex> guard(streams_mutex_);
  // A failed send may have put part of the message on the wire, so that stream cannot carry
  // another one.
  std::erase_if(streams_, [&](const auto& stream) { return !stream->send_now(message); });
}

}  // namespace tembrin
