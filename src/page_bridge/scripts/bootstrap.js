// The shell-presence flag and the internals object every later script fills in.
(function () {
  "use strict";

  Object.defineProperty(window, "__ORVANE_SHELL__", { value: true, enumerable: true });

  if (window.__ORVANE_INTERNALS__ === undefined) {
    Object.defineProperty(window, "__ORVANE_INTERNALS__", {
      value: { plugins: {} },
      enumerable: true,
    });
  }
})();
