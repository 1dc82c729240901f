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

constexpr std::string_view kText = "text/plain; charset=utf-8";

// A folder's files are typed by these extensions only, matched exactly; text as UTF-8.
constexpr std::array<std::string_view, 11> kFolderExtensions{
    ".html", ".js", ".mjs", ".css", ".json", ".woff2", ".woff", ".png", ".svg", ".ico", ".txt"};

std::string type_of(const std::filesystem::path& file) {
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

bool peer_closed(const HttpConnection& connection) {
  char byte = 0;
  const ssize_t n = ::recv(connection.fd(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return n == 0;
}

}  // namespace

AssetLookup folder_assets(std::filesystem::path root) {
  return [root = std::move(root)](std::string_view path) -> std::optional<PageAsset> {
    const auto relative = relative_file(path);
    if (!relative) return std::nullopt;
    const std::filesystem::path file = root / *relative;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    std::string bytes;
    if (read_whole_file(file, bytes)) return std::nullopt;
    return PageAsset{std::move(bytes), type_of(file)};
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
                                                  std::uint16_t port, AssetLookup assets) {
  std::unique_ptr<HttpMode> mode(new HttpMode(host, commands, std::move(assets)));
  auto server = HttpServer::listen_loopback(
      port,
      [m = mode.get()](const HttpRequest& request, std::shared_ptr<HttpConnection> connection) {
        m->handle(request, std::move(connection));
      });
  if (!server) return std::move(server).take_error();
  mode->server_ = std::move(*server);
  return mode;
}

HttpMode::HttpMode(Host& host, CommandThread& commands, AssetLookup assets)
    : host_(host), commands_(commands), assets_(std::move(assets)), key_(make_run_key()) {
  script_ = bridge_script(BridgeTransport::Http, key_, "linux", app_config().version);
}

std::uint16_t HttpMode::port() const {
  return server_->port();
}

bool HttpMode::allowed_host(const HttpRequest& request) const {
  // Pages reached under another name (DNS rebinding) never get an answer.
  const std::string* host = request.header("host");
  if (!host) return false;
  const std::string port = ":" + std::to_string(server_->port());
  return *host == "127.0.0.1" + port || *host == "localhost" + port;
}

void HttpMode::handle(const HttpRequest& request, std::shared_ptr<HttpConnection> connection) {
  if (!allowed_host(request)) {
    connection->respond(403, kText, "forbidden");
    return;
  }
  if (request.path == "/invoke") {
    if (request.method != "POST") {
      connection->respond(405, kText, "method not allowed", "Allow: POST\r\n");
    } else {
      invoke(request, connection);
    }
    return;
  }
  if (request.method != "GET") {
    connection->respond(405, kText, "method not allowed", "Allow: GET\r\n");
    return;
  }
  if (request.path == "/events") {
    const auto key = request.query_value("key");
    if (!key || !same_invoke_key(key_, *key)) {
      connection->respond(403, kText, "forbidden");
      return;
    }
    subscribe(std::move(connection));
    return;
  }
  const bool page = request.path == "/" || request.path == "/index.html";
  auto asset = assets_(page ? "/index.html" : request.path);
  if (!asset) {
    connection->respond(404, kText, "not found");
    return;
  }
  if (page) asset->body = inject_bridge(asset->body, script_);
  connection->respond(200, asset->content_type, asset->body);
}

void HttpMode::invoke(const HttpRequest& request,
                      const std::shared_ptr<HttpConnection>& connection) {
  const std::string* key = request.header("x-tembrin-key");
  if (!key || !same_invoke_key(key_, *key)) {
    connection->respond(403, kText, "forbidden");
    return;
  }
  auto reply = std::make_shared<std::promise<std::string>>();
  auto answered = std::make_shared<std::once_flag>();
  auto future = reply->get_future();
  commands_.post([this, body = request.body, reply, answered] {
    host_.handle_request(body, [reply, answered](const std::string& line) {
      std::call_once(*answered, [&] { reply->set_value(line); });
    });
  });
  connection->respond(200, "application/json", future.get());
}

void HttpMode::subscribe(std::shared_ptr<HttpConnection> connection) {
  if (!connection->begin_stream("text/event-stream") || !connection->send(": tembrin\n\n")) return;
  std::lock_guard<std::mutex> guard(streams_mutex_);
  std::erase_if(streams_, [](const auto& stream) { return peer_closed(*stream); });
  streams_.push_back(std::move(connection));
}

void HttpMode::broadcast(const std::string& event_line) {
  std::string message;
  std::string_view rest = event_line;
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
  std::erase_if(streams_, [&](const auto& stream) { return !stream->send(message); });
}

}  // namespace tembrin
