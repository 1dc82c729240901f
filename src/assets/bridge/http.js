// The host's HTTP transport: POST /invoke and the GET /events stream, both carrying the key.
(() => {
  const post = window.fetch.bind(window);
  let stream = null;
  return {
    send: (cmd, args) =>
      post("/invoke", {
        method: "POST",
        headers: { "Content-Type": "application/json", "X-Tembrin-Key": KEY },
        body: '{"cmd":' + stringify(cmd) + ',"args":' + args + "}",
      }).then((res) =>
        res.text().then((text) => {
          if (!res.ok) throw text || "HTTP " + res.status;
          return text;
        }),
      ),
    // One stream carries every event; it stays open once a page listens.
    opened: () => {
      if (stream) return;
      stream = new EventSource("/events?key=" + encodeURIComponent(KEY));
      stream.onmessage = (message) => {
        let line;
        try {
          line = parse(message.data);
        } catch (err) {
          return;
        }
        deliver(line.event, line.payload);
      };
    },
    closed: () => {},
    window: {
      setTitle: (text) => {
        document.title = String(text);
        return Promise.resolve();
      },
      isFullscreen: () => Promise.resolve(false),
      setFullscreen: () => Promise.resolve(),
    },
  };
})()
