// Lets the page API drop a listener from the table the event delivery function reads.
// Injected as a function body.
"use strict";

Object.defineProperty(window, "__ORVANE_EVENT_INTERNALS__", {
  value: Object.freeze({
    unregisterListener(event, id) {
      const listeners = window["__internal_unstable_listeners_object_id__"];
      const forEvent = listeners && listeners[event];
      const listener = forEvent && forEvent[id];
      if (!listener) return;
      delete forEvent[id];
      window.__ORVANE_INTERNALS__.unregisterCallback(listener.handlerId);
    },
  }),
  enumerable: true,
});
