  // ---- event ------------------------------------------------------------------------------

  function eventTarget(target) {
    if (target === undefined) return { kind: "Any" };
    return typeof target === "string" ? { kind: "AnyLabel", label: target } : target;
  }

  async function unlisten(event, eventId) {
    window.__ORVANE_EVENT_INTERNALS__.unregisterListener(event, eventId);
    await invoke("plugin:event|unlisten", { event, eventId });
  }

  async function listen(event, handler, options = {}) {
    const handlerId = transformCallback(handler);
    let eventId;
    try {
      eventId = await invoke("plugin:event|listen", {
        event,
        target: eventTarget(options.target),
        handler: handlerId,
      });
    } catch (reason) {
      internals.unregisterCallback(handlerId);
      throw reason;
    }
    return () => unlisten(event, eventId);
  }

  async function once(event, handler, options) {
    // Not a const: an event may arrive before the listen command has answered.
    let stop;
    stop = await listen(
      event,
      (delivered) => {
        if (stop) stop();
        handler(delivered);
      },
      options,
    );
    return stop;
  }

  async function emit(event, payload) {
    await invoke("plugin:event|emit", { event, payload });
  }

  async function emitTo(target, event, payload) {
    await invoke("plugin:event|emit_to", { target: eventTarget(target), event, payload });
  }

  // Event helpers of a window or web view: listening is scoped to its label.
  function eventMethods(kind) {
    return {
      listen(event, handler) {
        return listen(event, handler, { target: { kind, label: this.label } });
      },
      once(event, handler) {
        return once(event, handler, { target: { kind, label: this.label } });
      },
      emit,
      emitTo,
    };
  }

