// window.__ORVANE__.process: end or restart the application.
(function () {
  "use strict";

  const bridge = window.__ORVANE__;
  if (!bridge) return;

  const invoke = (cmd, args) => window.__ORVANE_INTERNALS__.invoke(cmd, args);

  const process = Object.freeze({
    async exit(code = 0) {
      await invoke("plugin:process|exit", { code });
    },

    async relaunch() {
      await invoke("plugin:process|restart");
    },
  });

  Object.defineProperty(bridge, "process", { value: process, enumerable: false });
})();
