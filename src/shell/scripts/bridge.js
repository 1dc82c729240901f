// The page's side of the command bridge: window.__TEMBRIN__, main frame only, at document start.
(() => {
  "use strict";
  const KEY = __TEMBRIN_KEY__;
  const OS = __TEMBRIN_OS__;
  const VERSION = __TEMBRIN_VERSION__;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.tembrin;
  if (!handler || window !== window.top || window.__TEMBRIN__) return;
  // Kept before any page script runs, so a page cannot swap them under the bridge.
  const post = handler.postMessage.bind(handler);
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const atob = window.atob.bind(window);

  const bytesOf = (base64) => {
    const text = atob(base64);
    const out = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i += 1) out[i] = text.charCodeAt(i);
    return out;
  };

  const invoke = (cmd, args) => {
    let text;
    try {
      text = args === undefined ? "{}" : stringify(args);
    } catch (err) {
      return Promise.reject(String(err && err.message ? err.message : err));
    }
    if (text === undefined) text = "null";
    return post({ key: KEY, cmd: String(cmd), args: text }).then(
      (raw) => {
        const reply = parse(raw);
        if ("err" in reply) throw reply.err;
        if ("bytes" in reply) return bytesOf(reply.bytes);
        return reply.ok;
      },
      (err) => {
        throw String(err && err.message ? err.message : err);
      },
    );
  };

  const listeners = new Map();
  const listen = (event, callback) => {
    const name = String(event);
    let set = listeners.get(name);
    if (!set) {
      set = new Set();
      listeners.set(name, set);
      invoke("plugin:event|listen", { event: name }).catch(() => {});
    }
    const entry = { callback };
    set.add(entry);
    return () => {
      if (!set.delete(entry) || set.size > 0 || listeners.get(name) !== set) return;
      listeners.delete(name);
      invoke("plugin:event|unlisten", { event: name }).catch(() => {});
    };
  };

  // The shell calls this with each event it pushes; the payload is already a value.
  Object.defineProperty(window, "__TEMBRIN_EVENT__", {
    value: (event, payload) => {
      const set = listeners.get(event);
      if (!set) return;
      for (const entry of [...set]) {
        try {
          entry.callback(payload, event);
        } catch (err) {
          setTimeout(() => {
            throw err;
          });
        }
      }
    },
  });

  const shell = Object.freeze({
    invoke,
    listen,
    version: VERSION,
    os: OS,
    setTitle: (text) => invoke("plugin:window|set_title", { title: String(text) }).then(() => {}),
    isFullscreen: () => invoke("plugin:window|is_fullscreen"),
    setFullscreen: (on) =>
      invoke("plugin:window|set_fullscreen", { fullscreen: Boolean(on) }).then(() => {}),
  });
  Object.defineProperty(window, "__TEMBRIN__", { value: shell, enumerable: true });
})();
