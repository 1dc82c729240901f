// The page's window.__TEMBRIN__ in HTTP mode: the shell's contract carried by fetch and an event
// stream.
#include "host/page_bridge.hpp"

#include <algorithm>
#include <cctype>
#include <random>

#include "json/json.hpp"

namespace tembrin {

namespace {

// Placeholders __KEY__ and __VERSION__ take JSON strings.
constexpr std::string_view kBridgeScript = R"js((() => {
  "use strict";
  const KEY = __KEY__;
  const VERSION = __VERSION__;
  if (window !== window.top || window.__TEMBRIN__) return;
  // Kept before any page script runs, so a page cannot swap them under the bridge.
  const post = window.fetch.bind(window);
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const atob = window.atob.bind(window);
  const textOf = (err) => (typeof err === "string" ? err : String(err && err.message ? err.message : err));

  const bytesOf = (base64) => {
    const text = atob(base64);
    const out = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i += 1) out[i] = text.charCodeAt(i);
    return out;
  };

  const invoke = (cmd, args) => {
    let body;
    try {
      body = stringify(args === undefined ? { cmd: String(cmd) } : { cmd: String(cmd), args });
    } catch (err) {
      return Promise.reject(textOf(err));
    }
    return post("/invoke", {
      method: "POST",
      headers: { "Content-Type": "application/json", "X-Tembrin-Key": KEY },
      body,
    })
      .then((res) =>
        res.text().then((text) => {
          if (!res.ok) throw text || "HTTP " + res.status;
          const reply = parse(text);
          if ("err" in reply) throw reply.err;
          if ("bytes" in reply) return bytesOf(reply.bytes);
          return reply.ok;
        }),
      )
      .catch((err) => {
        throw textOf(err);
      });
  };

  const listeners = new Map();
  let stream = null;
  const openStream = () => {
    if (stream) return;
    stream = new EventSource("/events?key=" + encodeURIComponent(KEY));
    stream.onmessage = (message) => {
      let line;
      try {
        line = parse(message.data);
      } catch (err) {
        return;
      }
      const set = listeners.get(line.event);
      if (!set) return;
      for (const entry of [...set]) {
        try {
          entry.callback(line.payload, line.event);
        } catch (err) {
          setTimeout(() => {
            throw err;
          });
        }
      }
    };
  };
  const listen = (event, callback) => {
    const name = String(event);
    let set = listeners.get(name);
    if (!set) {
      set = new Set();
      listeners.set(name, set);
    }
    const entry = { callback };
    set.add(entry);
    openStream();
    return () => {
      set.delete(entry);
    };
  };

  const shell = Object.freeze({
    invoke,
    listen,
    version: VERSION,
    os: "linux",
    setTitle: (text) => {
      document.title = String(text);
      return Promise.resolve();
    },
    isFullscreen: () => Promise.resolve(false),
    setFullscreen: () => Promise.resolve(),
  });
  Object.defineProperty(window, "__TEMBRIN__", { value: shell, enumerable: true });
})();
)js";

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

std::string json_string(std::string_view text) {
  std::string out;
  append_json_string(out, text);
  // A script element ends at "</": keep that sequence out of the inlined strings.
  replace_all(out, "</", "<\\/");
  return out;
}

}  // namespace

std::string make_run_key() {
  std::random_device device;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  for (int i = 0; i < 32; ++i) key += kHex[device() & 15u];
  return key;
}

std::string page_bridge_script(std::string_view key, std::string_view version) {
  std::string script(kBridgeScript);
  replace_all(script, "__KEY__", json_string(key));
  replace_all(script, "__VERSION__", json_string(version));
  return script;
}

std::string inject_bridge(std::string_view html, std::string_view script) {
  const std::string tag = "<script>" + std::string(script) + "</script>";
  std::string lowered(html);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::string out(html);
  // Right after <head>, before the page's own scripts; a page without one gets it first.
  auto head = lowered.find("<head");
  while (head != std::string::npos && lowered[head + 5] != '>' &&
         !std::isspace(static_cast<unsigned char>(lowered[head + 5]))) {
    head = lowered.find("<head", head + 5);
  }
  const auto close = head == std::string::npos ? std::string::npos : lowered.find('>', head);
  if (close == std::string::npos) return tag + out;
  out.insert(close + 1, tag);
  return out;
}

}  // namespace tembrin
