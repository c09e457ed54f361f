// window.ipc: the page's door to the engine's "ipc" script message handler.
(function () {
  "use strict";

  // Taken before any page script runs: a page that replaces window.webkit, the handler's
  // postMessage or Reflect.apply later never sees what the bridge sends.
  const handler = window.webkit.messageHandlers.ipc;
  const send = handler.postMessage;
  const apply = Reflect.apply;

  const ipc = Object.freeze({
    postMessage(message) {
      apply(send, handler, [message]);
    },
  });

  Object.defineProperty(window, "ipc", { value: ipc, enumerable: true });
})();
