// Sends bridge requests: a POST on the "ipc" scheme, or a message to the "ipc" handler once the
// scheme has failed on this page. The invoke key lives only in this closure.
//
// Page scripts run after this one and may redefine nearly anything: accessors on
// Object.prototype (which fire on a missed property read or an assignment to a plain object,
// with the object as `this`), Symbol.hasInstance on constructors, globals and prototype methods.
// So every object that holds the key or reaches it (fetch init, headers, the message) has no
// prototype, nothing here uses instanceof, and every built-in used is one taken before any page
// script ran and called through Reflect.apply.
(function () {
  "use strict";

  const invokeKey = __ORVANE_INVOKE_KEY_LITERAL__;
  const hookKey = "__ORVANE_TO_IPC_KEY__";

  const apply = Reflect.apply;
  const fetchImpl = window.fetch;
  const postToHandler = window.ipc.postMessage;
  const stringify = JSON.stringify;
  const fromEntries = Object.fromEntries;
  const entries = Object.entries;
  const arrayFrom = Array.from;
  const isArray = Array.isArray;
  const isView = ArrayBuffer.isView;
  const includes = Array.prototype.includes;
  const toLowerCase = String.prototype.toLowerCase;
  const encodeComponent = encodeURIComponent;
  const Uint8ArrayImpl = Uint8Array;
  const getter = (object, name) => Reflect.getOwnPropertyDescriptor(object, name).get;
  const mapSize = getter(Map.prototype, "size");
  const arrayBufferByteLength = getter(ArrayBuffer.prototype, "byteLength");
  const typedArrayTag = getter(Reflect.getPrototypeOf(Uint8Array.prototype), Symbol.toStringTag);
  const headersGet = Headers.prototype.get;
  const ownHeaders = ["content-type", "orvane-callback", "orvane-error", "orvane-invoke-key"];

  // Brand checks through the built-ins' own getters: they throw (or give another tag) for
  // anything else, whatever the page did to the constructors.
  function hasBrand(method, value, args) {
    try {
      apply(method, value, args);
      return true;
    } catch {
      return false;
    }
  }
  const isMap = (value) => hasBrand(mapSize, value, []);
  const isArrayBuffer = (value) => hasBrand(arrayBufferByteLength, value, []);
  const isHeaders = (value) => hasBrand(headersGet, value, ["content-type"]);
  const isUint8Array = (value) => apply(typedArrayTag, value, []) === "Uint8Array";

  // Set by the first scheme request that fails and kept for the life of the page: a page whose
  // content security policy blocks the scheme would otherwise pay for a failed fetch per call.
  let schemeFailed = false;

  function replacer(_key, value) {
    if (value === null || typeof value !== "object") return value;
    if (typeof value[hookKey] === "function") return value[hookKey]();
    if (isMap(value)) return fromEntries(value);
    if (isUint8Array(value)) return arrayFrom(value);
    if (isArrayBuffer(value)) return arrayFrom(new Uint8ArrayImpl(value));
    return value;
  }

  function isRawPayload(payload) {
    return isArrayBuffer(payload) || isView(payload) || isArray(payload);
  }

  function rawBody(payload) {
    return isArray(payload) ? new Uint8ArrayImpl(payload) : payload;
  }

  function plainHeaders(headers) {
    if (isHeaders(headers) || isArray(headers)) return fromEntries(headers);
    return headers;
  }

  function sendByMessage(message) {
    const { cmd, callback, error, payload, options } = message;
    const messageOptions = { __proto__: null, ...options, customProtocolIpcBlocked: schemeFailed };
    if (options?.headers !== undefined) {
      messageOptions.headers = plainHeaders(options.headers);
    }
    // A view other than Uint8Array has no byte form under the replacer; send its bytes, as the
    // scheme route does.
    const messagePayload = isView(payload)
      ? arrayFrom(new Uint8ArrayImpl(payload.buffer, payload.byteOffset, payload.byteLength))
      : payload;
    // The key and the ids come first: the native side reads them off the head of the message
    // before it copies or parses the rest.
    const outer = {
      __proto__: null,
      __ORVANE_INVOKE_KEY__: invokeKey,
      cmd,
      callback,
      error,
      options: messageOptions,
      payload: messagePayload,
    };
    apply(postToHandler, null, [apply(stringify, null, [outer, replacer])]);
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
    const headers = { __proto__: null };
    const given = plainHeaders(options?.headers);
    if (given !== null && given !== undefined) {
      for (const [name, value] of apply(entries, null, [given])) {
        if (!apply(includes, ownHeaders, [apply(toLowerCase, "" + name, [])])) {
          headers[name] = value;
        }
      }
    }
    headers["Content-Type"] = raw ? "application/octet-stream" : "application/json";
    headers["Orvane-Callback"] = "" + callback;
    headers["Orvane-Error"] = "" + error;
    headers["Orvane-Invoke-Key"] = invokeKey;
    const init = {
      __proto__: null,
      method: "POST",
      body: raw ? rawBody(payload) : apply(stringify, null, [payload, replacer]),
      headers,
    };

    apply(fetchImpl, window, ["ipc://localhost/" + encodeComponent(cmd), init])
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
