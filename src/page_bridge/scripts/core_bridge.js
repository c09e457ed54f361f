// The core of the page side: routing, the callback registry, invoke and event delivery.
(function () {
  "use strict";

  const internals = window.__ORVANE_INTERNALS__;

  function deepFreeze(value) {
    if (value !== null && typeof value === "object" && !Object.isFrozen(value)) {
      Object.freeze(value);
      for (const key of Reflect.ownKeys(value)) deepFreeze(value[key]);
    }
    return value;
  }

  // Requests go straight to the transport; no isolation frame sits in between.
  Object.defineProperty(internals, "routingMode", {
    value: deepFreeze({ mode: "direct" }),
    enumerable: true,
  });

  // Left writable on purpose: the page API's mocks swap it for their own router.
  internals.ipc = Object.freeze(function ipc(message) {
    return internals.postMessage(message);
  });

  const callbacks = new Map();

  function convertFileSrc(path, protocol = "asset") {
    return protocol + "://localhost/" + encodeURIComponent(path);
  }

  function newCallbackId() {
    const ids = new Uint32Array(1);
    do {
      crypto.getRandomValues(ids);
    } while (callbacks.has(ids[0]));
    return ids[0];
  }

  // Every registered function runs at most once: it leaves the registry before it runs its
  // target, so a second answer under the same id finds nothing and only warns.
  function transformCallback(callback) {
    const id = newCallbackId();
    callbacks.set(id, (data) => {
      callbacks.delete(id);
      return callback && callback(data);
    });
    return id;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  function runCallback(id, data) {
    const callback = callbacks.get(id);
    if (callback) {
      callback(data);
    } else {
      console.warn(
        `Orvane bridge: no callback is registered under id ${id}; ` +
          "the page was probably reloaded while the call was running",
      );
    }
  }

  // Calls made before a router exists wait here and are retried every 50 ms.
  const waiting = [];
  let retryTimer = null;

  function flushWaiting() {
    if (typeof internals.ipc !== "function") return;
    clearInterval(retryTimer);
    retryTimer = null;
    for (const message of waiting.splice(0)) internals.ipc(message);
  }

  function route(message) {
    if (typeof internals.ipc === "function") {
      internals.ipc(message);
      return;
    }
    waiting.push(message);
    if (retryTimer === null) retryTimer = setInterval(flushWaiting, 50);
  }

  function invoke(cmd, payload = {}, options) {
    return new Promise((resolve, reject) => {
      const callback = transformCallback((value) => {
        unregisterCallback(error);
        resolve(value);
      });
      const error = transformCallback((reason) => {
        unregisterCallback(callback);
        reject(reason);
      });
      try {
        route({ cmd, callback, error, payload, options });
      } catch (reason) {
        // A payload that cannot be encoded fails here; nothing will ever answer these ids.
        unregisterCallback(callback);
        unregisterCallback(error);
        throw reason;
      }
    });
  }

  Object.assign(internals, {
    convertFileSrc,
    transformCallback,
    unregisterCallback,
    runCallback,
    callbacks,
    invoke,
  });

  // Listeners are kept by the native side as
  //   window.__internal_unstable_listeners_object_id__[eventName][listenerId] = { handlerId }
  // where handlerId is the transformCallback id of the page's handler.
  Object.defineProperty(window, "__internal_unstable_listeners_function_id__", {
    value: function deliverEvent(event, ids) {
      const listeners = window["__internal_unstable_listeners_object_id__"];
      const forEvent = listeners && listeners[event.event];
      if (!forEvent) return;
      for (const id of ids) {
        const listener = forEvent[id];
        if (listener) internals.runCallback(listener.handlerId, { ...event, id });
      }
    },
    enumerable: true,
  });
})();
