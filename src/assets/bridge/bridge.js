// The page's side of the command bridge, window.__TEMBRIN__, around a front-end's transport.
(() => {
  "use strict";
  const KEY = __TEMBRIN_KEY__;
  const VERSION = __TEMBRIN_VERSION__;
  if (window !== window.top || window.__TEMBRIN__) return;
  // Kept before any page script runs, so a page cannot swap them under the bridge.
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

  const listeners = new Map();
  const deliver = (event, payload) => {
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
  };

  // { send(cmd, argsText) → Promise of the reply envelope's text, opened(event), closed(event),
  // window: { setTitle, isFullscreen, setFullscreen } }, or null where the front-end is absent.
  const transport = __TEMBRIN_TRANSPORT__;
  if (!transport) return;

  const invoke = (cmd, args) => {
    let text;
    try {
      text = args === undefined ? "{}" : stringify(args);
    } catch (err) {
      return Promise.reject(textOf(err));
    }
    if (text === undefined) text = "null";
    return transport
      .send(String(cmd), text)
      .then((raw) => {
        const reply = parse(raw);
        if ("err" in reply) throw reply.err;
        if ("bytes" in reply) return bytesOf(reply.bytes);
        return reply.ok;
      })
      .catch((err) => {
        throw textOf(err);
      });
  };

  // The transport hears of an event name when its first callback comes and its last goes.
  const listen = (event, callback) => {
    const name = String(event);
    let set = listeners.get(name);
    if (!set) {
      set = new Set();
      listeners.set(name, set);
      transport.opened(name);
    }
    const entry = { callback };
    set.add(entry);
    return () => {
      if (!set.delete(entry) || set.size > 0 || listeners.get(name) !== set) return;
      listeners.delete(name);
      transport.closed(name);
    };
  };

  const shell = Object.freeze({
    invoke,
    listen,
    version: VERSION,
    os: __TEMBRIN_OS__,
    setTitle: transport.window.setTitle,
    isFullscreen: transport.window.isFullscreen,
    setFullscreen: transport.window.setFullscreen,
  });
  Object.defineProperty(window, "__TEMBRIN__", { value: shell, enumerable: true });
})();
