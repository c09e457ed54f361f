// Shared by the scenario pages (after report.js and case.js): settling a call into something a
// report can carry, and watching what the page sees happen to it (unhandled promise rejections,
// console errors and warnings, content security policy violations, clicks).
(function () {
  'use strict';

  // Tells this document apart from any other the client may load later (a reload, a navigation).
  window.e2eInstance = Math.random().toString(36).slice(2);

  window.e2eSleep = function (ms) {
    return new Promise(function (resolve) { setTimeout(resolve, ms); });
  };

  window.e2eDescribe = function (reason) {
    if (typeof reason === 'string') return reason;
    if (reason instanceof Error) return reason.name + ': ' + reason.message;
    try {
      return JSON.stringify(reason);
    } catch (error) {
      return String(reason);
    }
  };

  // {state: 'fulfilled', value} | {state: 'rejected', reason, reasonType} | {state: 'pending'}
  // once the promise has settled or ms have passed.
  window.e2eSettle = function (promise, ms) {
    var settled = Promise.resolve(promise).then(
      function (value) { return {state: 'fulfilled', value: value === undefined ? null : value}; },
      function (reason) {
        return {state: 'rejected', reason: e2eDescribe(reason), reasonType: typeof reason};
      });
    var timeout = e2eSleep(ms).then(function () { return {state: 'pending'}; });
    return Promise.race([settled, timeout]);
  };

  // What of the client's page bridge a window has: the type of each global it would define.
  window.e2eGlobals = function (win) {
    var root = win.document.documentElement;
    return {
      url: win.document.URL,
      top: win === win.top,
      bridge: typeof win.__ORVANE__,
      internals: typeof win.__ORVANE_INTERNALS__,
      native: typeof win.__ORVANE_NATIVE__,
      shell: typeof win.__ORVANE_SHELL__,
      eventInternals: typeof win.__ORVANE_EVENT_INTERNALS__,
      ipc: typeof win.ipc,
      listeners: typeof win.__internal_unstable_listeners_function_id__,
      // The engine's own door to the bridge's message handler, which every frame has.
      handler: typeof (win.webkit && win.webkit.messageHandlers &&
                       win.webkit.messageHandlers.ipc),
      attribute: root ? root.getAttribute('data-orvane-client') : null
    };
  };

  window.e2eLoaded = new Promise(function (resolve) {
    if (document.readyState === 'complete') {
      resolve();
    } else {
      window.addEventListener('load', function () { resolve(); });
    }
  });

  window.addEventListener('unhandledrejection', function (event) {
    e2eReport('unhandled', {
      reason: e2eDescribe(event.reason), reasonType: typeof event.reason, instance: e2eInstance
    });
  });

  // What the page and the client write to the page's console as errors and warnings.
  ['error', 'warn'].forEach(function (level) {
    var original = console[level];
    console[level] = function () {
      e2eReport('console', {
        level: level, text: Array.prototype.map.call(arguments, e2eDescribe).join(' '),
        instance: e2eInstance
      });
      return original.apply(console, arguments);
    };
  });

  window.e2eViolations = [];
  document.addEventListener('securitypolicyviolation', function (event) {
    e2eViolations.push({directive: event.effectiveDirective, blocked: event.blockedURI});
  });

  // Every click that reaches the window, seen before any other listener of the page.
  window.addEventListener('click', function (event) {
    var anchor = event.target && event.target.closest ? event.target.closest('a') : null;
    e2eReport('clicked', {
      id: anchor ? anchor.id : null, button: event.button, ctrl: event.ctrlKey,
      shift: event.shiftKey, alt: event.altKey, trusted: event.isTrusted, instance: e2eInstance
    });
  }, true);
})();
