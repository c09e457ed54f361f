// Labels of the window and web view this page lives in; the native side writes them in.
(function () {
  "use strict";

  window.__ORVANE_INTERNALS__.metadata = {
    currentWindow: { label: __ORVANE_WINDOW_LABEL_LITERAL__ },
    currentWebview: { label: __ORVANE_WEBVIEW_LABEL_LITERAL__ },
  };
})();
