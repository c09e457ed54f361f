// Separators of this platform's paths, read by the page API's path namespace.
// Injected as a function body.
"use strict";

window.__ORVANE_INTERNALS__.plugins.path = Object.freeze({ sep: "/", delimiter: ":" });
