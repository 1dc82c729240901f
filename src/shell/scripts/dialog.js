// The dialog script, injected after the bridge: alert and confirm become the shell's message
// dialogs; alert does not block, confirm answers a promise.
(() => {
  "use strict";
  const shell = window.__TEMBRIN__;
  if (!shell || window !== window.top) return;
  const invoke = shell.invoke;
  window.alert = function alert(message) {
    const text = arguments.length === 0 ? "" : String(message);
    invoke("plugin:dialog|message", { message: text }).catch(() => {});
  };
  window.confirm = function confirm(message) {
    const text = arguments.length === 0 ? "" : String(message);
    return invoke("plugin:dialog|confirm", { message: text }).then((yes) => yes === true);
  };
})();
