// The window's transport: WebKit's script message handler with reply; the shell pushes events.
(() => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.tembrin;
  if (!handler) return null;
  const post = handler.postMessage.bind(handler);
  // The shell calls this with each event it pushes; the payload is already a value.
  Object.defineProperty(window, "__TEMBRIN_EVENT__", { value: deliver });
  return {
    send: (cmd, args) => post({ key: KEY, cmd, args }),
    opened: (name) => {
      invoke("plugin:event|listen", { event: name }).catch(() => {});
    },
    closed: (name) => {
      invoke("plugin:event|unlisten", { event: name }).catch(() => {});
    },
    window: {
      setTitle: (text) => invoke("plugin:window|set_title", { title: String(text) }).then(() => {}),
      isFullscreen: () => invoke("plugin:window|is_fullscreen"),
      setFullscreen: (on) =>
        invoke("plugin:window|set_fullscreen", { fullscreen: Boolean(on) }).then(() => {}),
    },
  };
})()
