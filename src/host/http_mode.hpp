// The host's test-only HTTP mode: the pages on 127.0.0.1, invoke by POST, events as a stream.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_thread.hpp"
#include "base/result.hpp"
#include "host/host_protocol.hpp"
#include "host/http_server.hpp"

namespace tembrin {

struct PageAsset {
  std::string body;
  std::string content_type;
};

using AssetLookup = std::function<std::optional<PageAsset>(std::string_view path)>;

// Files under a folder (a built page folder such as build/ui-dist), looked up by request path;
// nothing outside it, not even through a link.
AssetLookup folder_assets(std::filesystem::path root);
// The pages built into the program, when this build has them.
std::optional<AssetLookup> embedded_assets();

class HttpMode {
 public:
  static Result<std::unique_ptr<HttpMode>> start(Host& host, CommandThread& commands,
                                                 std::uint16_t port, AssetLookup assets,
                                                 HttpLimits limits = {});
  // The server goes first: its connection threads use everything below.
  ~HttpMode();
  HttpMode(const HttpMode&) = delete;
  HttpMode& operator=(const HttpMode&) = delete;

  std::uint16_t port() const { return port_; }
  // Sends one event line to every open event stream; a stream that cannot take it at once is
  // dropped, so a client that stops reading never holds the others up.
  void broadcast(const std::string& event_line);

 private:
  HttpMode(Host& host, CommandThread& commands, AssetLookup assets);
  bool admit(const HttpRequest& head, HttpConnection& connection) const;
  void serve(HttpRequest request, std::shared_ptr<HttpConnection> connection);
  bool allowed_host(const HttpRequest& request) const;
  void invoke(std::string body, const std::shared_ptr<HttpConnection>& connection);
  void subscribe(std::shared_ptr<HttpConnection> connection);

  Host& host_;
  CommandThread& commands_;
  AssetLookup assets_;
  std::string key_;
  std::string script_;
  std::uint16_t port_ = 0;
  std::unique_ptr<HttpServer> server_;
  std::mutex streams_mutex_;
  std::vector<std::shared_ptr<HttpConnection>> streams_;
};

}  // namespace tembrin
