// The test page's checks of the bridge, each reported to the test through "probe:report".
(async () => {
  const shell = window.__TEMBRIN__;
  const handler = window.webkit.messageHandlers.tembrin;
  const report = (check, ok, detail) =>
    shell.invoke("probe:report", { check, ok: Boolean(ok), detail: detail === undefined ? null : detail });
  const settle = (promise) =>
    promise.then((value) => ({ value }), (error) => ({ error }));
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const frameLoaded = new Promise((resolve) => {
    const child = document.getElementById("child");
    if (child.contentDocument && child.contentDocument.readyState === "complete") resolve();
    else child.addEventListener("load", resolve);
  });

  if (!shell) {
    document.title = "SANS PONT";
    return;
  }
  await report("shape", typeof shell.invoke === "function" && shell.version === "0.2.0" && shell.os === "linux"
    && Object.isFrozen(shell) && !JSON.stringify(Object.keys(shell)).includes("key"),
    { version: shell.version, os: shell.os, keys: Object.keys(shell) });

  const config = await settle(shell.invoke("get_artnet_config"));
  await report("command", config.value && Array.isArray(config.value.nodes) && config.value.fps === 40,
    config);

  // Animation frames go on while a command holds the thread that serves it; each frame gives the
  // square at the top left a new colour, which the test watches on the screen.
  const flip = document.getElementById("flip");
  const frames = [];
  let animating = true;
  let flowing;
  const framesFlow = new Promise((resolve) => { flowing = resolve; });
  const onFrame = (t) => {
    frames.push(t);
    flip.style.background = `rgb(${frames.length % 256}, 0, 128)`;
    if (frames.length === 10) flowing();
    if (animating) requestAnimationFrame(onFrame);
  };
  requestAnimationFrame(onFrame);
  // Frames start once the window shows the page.
  await Promise.race([framesFlow, sleep(10000)]);
  const blockStart = performance.now();
  const held = await settle(shell.invoke("probe:block", { ms: 500 }));
  const blockEnd = performance.now();
  animating = false;
  let longestGap = 0;
  let framesDuring = 0;
  for (let i = 1; i < frames.length; i += 1) {
    if (frames[i] >= blockStart && frames[i] <= blockEnd) framesDuring += 1;
    if (frames[i] >= blockStart && frames[i - 1] <= blockEnd) {
      longestGap = Math.max(longestGap, frames[i] - frames[i - 1]);
    }
  }
  await report("frames-during-block", !held.error && blockEnd - blockStart >= 490
    && framesDuring >= 5 && longestGap <= 250,
    { blockMs: blockEnd - blockStart, framesDuring, longestGap, held });

  const unknown = await settle(shell.invoke("nope_nope", {}));
  await report("unknown", unknown.error === "Command nope_nope not found", unknown);

  const refused = await settle(shell.invoke("get_artnet_config", { config: 5 }));
  await report("extra-args-ignored", refused.value && refused.value.fps === 40, refused);

  const wrongKey = await settle(handler.postMessage({ key: "0123456789abcdefghij", cmd: "get_artnet_config", args: "{}" }));
  const noKey = await settle(handler.postMessage({ cmd: "get_artnet_config", args: "{}" }));
  const notObject = await settle(handler.postMessage("get_artnet_config"));
  await report("wrong-key", wrongKey.value === '{"err":"invalid invoke key"}'
    && noKey.value === '{"err":"invalid invoke key"}' && notObject.value === '{"err":"invalid invoke key"}',
    { wrongKey, noKey, notObject });

  const fileDialog = await settle(shell.invoke("plugin:dialog|open", {}));
  const updater = await settle(shell.invoke("plugin:updater|check", {}));
  const shellUnknown = await settle(shell.invoke("plugin:fs|read_file", {}));
  await report("permissions", fileDialog.error === "plugin:dialog|open not allowed"
    && updater.error === "plugin:updater|check not allowed"
    && shellUnknown.error === "Command plugin:fs|read_file not found", { fileDialog, updater, shellUnknown });

  const version = await settle(shell.invoke("plugin:app|version"));
  const full = await settle(shell.isFullscreen());
  await report("window-queries", version.value === "0.2.0" && full.value === false, { version, full });

  const echo = await settle(shell.invoke("probe:echo", { a: 1.5, b: "é\u2028", c: [null, true], d: { z: 1, a: 2 } }));
  await report("echo", echo.value && echo.value.a === 1.5 && echo.value.b === "é\u2028"
    && echo.value.c[1] === true && echo.value.d.z === 1, echo);

  const bytes = await settle(shell.invoke("probe:bytes"));
  await report("bytes", bytes.value instanceof Uint8Array && Array.from(bytes.value).join(",") === "0,1,127,128,255",
    bytes.value instanceof Uint8Array ? Array.from(bytes.value) : bytes);

  const later = await settle(Promise.all([shell.invoke("probe:later"), shell.invoke("get_artnet_config")]));
  await report("worker-reply", later.value && later.value[0].from === "worker" && later.value[1].fps === 40, later);

  // Events pushed from a worker thread reach the listener; none after unlisten.
  const seen = [];
  const unlisten = shell.listen("probe-event", (payload) => seen.push(payload));
  await sleep(50);
  await shell.invoke("probe:emit", { event: "probe-event", payload: [1, null] });
  await shell.invoke("probe:emit", { event: "other-event", payload: 2 });
  await sleep(300);
  unlisten();
  await sleep(50);
  await shell.invoke("probe:emit", { event: "probe-event", payload: [3, 4] });
  await sleep(300);
  await report("events", JSON.stringify(seen) === "[[1,null]]", seen);

  // Only the main frame gets the bridge and the dialog script.
  await frameLoaded;
  const child = document.getElementById("child").contentWindow;
  await report("main-frame-only", child.__TEMBRIN__ === undefined && child.alert !== window.alert
    && child.document.body.textContent === "cadre", { child: typeof child.__TEMBRIN__ });

  // Sub-resources from elsewhere are refused by the page's security policy.
  const blocked = [];
  document.addEventListener("securitypolicyviolation", (e) => blocked.push(e.violatedDirective));
  const img = document.createElement("img");
  img.src = "http://192.0.2.77/x.png";
  document.body.appendChild(img);
  const fetched = await settle(fetch("http://192.0.2.77/data"));
  await sleep(200);
  await report("subresources", fetched.error !== undefined && blocked.some((d) => d.startsWith("img-src"))
    && blocked.some((d) => d.startsWith("connect-src")), { blocked, fetched: String(fetched.error) });

  // Navigation elsewhere and new windows are refused.
  const opened = window.open("https://example.invalid/", "_blank");
  location.href = "file:///etc/hostname";
  await sleep(600);
  location.href = "https://example.invalid/";
  await sleep(600);
  await report("navigation", opened === null && location.href.startsWith("tembrin://localhost/"),
    { opened: opened === null ? null : "window", href: location.href });

  const titled = await settle(shell.setTitle("Sonde — titre"));
  // The test looks at the windows, then presses a key to let the dialogs come.
  const goOn = new Promise((resolve) => window.addEventListener("keydown", resolve, { once: true }));
  await report("title", titled.value === undefined && !titled.error, titled);
  await goOn;

  // alert returns at once; confirm answers a promise; commands go on meanwhile.
  const t0 = performance.now();
  const alerted = window.alert("Bonjour de la sonde");
  const alertMs = performance.now() - t0;
  const asked = window.confirm("Continuer la sonde ?");
  const during = await settle(shell.invoke("get_artnet_config"));
  await report("alert", alerted === undefined && alertMs < 50 && asked instanceof Promise && during.value,
    { alertMs, promise: asked instanceof Promise });
  await report("dialogs-open", true);
  const answered = await settle(asked);
  await report("confirm-answer", answered.value === false, answered);
  await sleep(1000);

  // A status poll goes on while the file dialog is open.
  const chosen = shell.invoke("probe:choose_show_path", { save: true });
  let polls = 0;
  let pollFailures = 0;
  let dialogClosed = false;
  chosen.then(() => { dialogClosed = true; }, () => { dialogClosed = true; });
  for (let i = 0; i < 15 && !dialogClosed; i += 1) {
    const r = await settle(shell.invoke("get_artnet_config"));
    if (r.value) polls += 1; else pollFailures += 1;
    await sleep(100);
  }
  await report("poll-during-dialog", polls >= 10 && pollFailures === 0 && !dialogClosed, { polls, pollFailures });
  const answer = await settle(chosen);
  await report("file-dialog-answer", answer.value === null, answer);
  await report("done", true);
})();
