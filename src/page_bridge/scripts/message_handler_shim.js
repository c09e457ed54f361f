// window.ipc: the page's door to the engine's "ipc" script message handler.
(function () {
  "use strict";

  const ipc = Object.freeze({
    postMessage(message) {
      // Looked up per call: the handler object belongs to the engine, not to us.
      window.webkit.messageHandlers.ipc.postMessage(message);
    },
  });

  Object.defineProperty(window, "ipc", { value: ipc, enumerable: true });
})();
