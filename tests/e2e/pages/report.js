// Shared by the test pages: sends what a page saw to the test game server, and reads the marks
// the client sets on a page (the native flag and the root element's data-orvane-client).
(function () {
  'use strict';

  window.e2eReport = function (key, value) {
    var body = JSON.stringify({key: key, value: value, page: location.href});
    return fetch('/report', {
      method: 'POST', body: body, keepalive: true, headers: {'Content-Type': 'text/plain'}
    });
  };

  window.e2eMarks = function (win) {
    var doc = win.document;
    var root = doc.documentElement;
    var flag = win.__ORVANE_NATIVE__;
    var client = root ? root.dataset.orvaneClient : undefined;
    return {
      url: doc.URL,
      top: win === win.top,
      nativeType: typeof flag,
      native: flag === undefined ? null : flag,
      clientType: typeof client,
      client: client === undefined ? null : client,
      attribute: root ? root.getAttribute('data-orvane-client') : null
    };
  };
})();
