// Sends bridge requests: a POST on the "ipc" scheme, or a message to the "ipc" handler once the
// scheme has failed on this page. The invoke key lives only in this closure.
(function () {
  "use strict";

  const invokeKey = __ORVANE_INVOKE_KEY_LITERAL__;
  const hookKey = "__ORVANE_TO_IPC_KEY__";

  // Our own references, taken before any page script runs, so that a page which wraps fetch,
  // JSON.stringify or the Headers methods never sees the invoke key go by.
  const fetchImpl = window.fetch.bind(window);
  const stringify = JSON.stringify;
  const ownHeaders = ["content-type", "orvane-callback", "orvane-error", "orvane-invoke-key"];

  // Set by the first scheme request that fails and kept for the life of the page: a page whose
  // content security policy blocks the scheme would otherwise pay for a failed fetch per call.
  let schemeFailed = false;

  function replacer(_key, value) {
    if (value !== null && typeof value === "object" && typeof value[hookKey] === "function") {
      return value[hookKey]();
    }
    if (value instanceof Map) return Object.fromEntries(value);
    if (value instanceof Uint8Array) return Array.from(value);
    if (value instanceof ArrayBuffer) return Array.from(new Uint8Array(value));
    return value;
  }

  function isRawPayload(payload) {
    return payload instanceof ArrayBuffer || ArrayBuffer.isView(payload) || Array.isArray(payload);
  }

  function rawBody(payload) {
    return Array.isArray(payload) ? new Uint8Array(payload) : payload;
  }

  function plainHeaders(headers) {
    if (headers instanceof Headers || Array.isArray(headers)) return Object.fromEntries(headers);
    return headers;
  }

  function sendByMessage(message) {
    const { cmd, callback, error, payload, options } = message;
    const messageOptions = { ...options, customProtocolIpcBlocked: schemeFailed };
    if (options?.headers !== undefined) {
      messageOptions.headers = plainHeaders(options.headers);
    }
    // A view other than Uint8Array has no byte form under the replacer; send its bytes, as the
    // scheme route does.
    const messagePayload = ArrayBuffer.isView(payload)
      ? Array.from(new Uint8Array(payload.buffer, payload.byteOffset, payload.byteLength))
      : payload;
    window.ipc.postMessage(
      stringify(
        {
          cmd,
          callback,
          error,
          options: messageOptions,
          payload: messagePayload,
          __ORVANE_INVOKE_KEY__: invokeKey,
        },
        replacer,
      ),
    );
  }

  function mediaType(response) {
    const contentType = response.headers.get("Content-Type") || "";
    return contentType.split(",")[0].split(";")[0].trim().toLowerCase();
  }

  async function readAnswer(response, callback, error) {
    const id = response.headers.get("Orvane-Response") === "ok" ? callback : error;
    switch (mediaType(response)) {
      case "application/json":
        return { id, value: await response.json() };
      case "text/plain":
        return { id, value: await response.text() };
      default:
        return { id, value: await response.arrayBuffer() };
    }
  }

  function sendByScheme(message) {
    const { cmd, callback, error, payload, options } = message;
    const raw = isRawPayload(payload);
    // A plain object of our own, not a Headers object whose methods the page could replace.
    const headers = {};
    for (const [name, value] of Object.entries(plainHeaders(options?.headers) ?? {})) {
      if (!ownHeaders.includes(String(name).toLowerCase())) headers[name] = value;
    }
    headers["Content-Type"] = raw ? "application/octet-stream" : "application/json";
    headers["Orvane-Callback"] = String(callback);
    headers["Orvane-Error"] = String(error);
    headers["Orvane-Invoke-Key"] = invokeKey;

    fetchImpl("ipc://localhost/" + encodeURIComponent(cmd), {
      method: "POST",
      body: raw ? rawBody(payload) : stringify(payload, replacer),
      headers,
    })
      .then((response) => readAnswer(response, callback, error))
      .then(
        ({ id, value }) => window.__ORVANE_INTERNALS__.runCallback(id, value),
        (reason) => {
          console.warn(
            "Orvane bridge: the ipc scheme request failed, using the ipc message handler instead:",
            reason,
          );
          schemeFailed = true;
          sendByMessage(message);
        },
      );
  }

  window.__ORVANE_INTERNALS__.postMessage = function postMessage(message) {
    if (schemeFailed) {
      sendByMessage(message);
    } else {
      sendByScheme(message);
    }
  };
})();
