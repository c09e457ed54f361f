<!doctype html>
<html lang="fr">
<head>
<meta charset="utf-8">
<script>
  // The page's first script: what it reads here is what the client set up before any page code
  // ran. It repeats report.js on purpose so that nothing else runs before it.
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
    window.e2eReport('marks:top', window.e2eMarks(window));
  })();
</script>
<title>Orvane Curulix : page de lancement de test</title>
</head>
<body>
<h1>Page de lancement de test</h1>
<!-- Every frame reports the marks of its own document where a script runs in it, and the page
     reports what it sees inside each frame it may look into; no frame may carry a mark. The
     client's navigation policy may refuse some of these frames (another site, srcdoc): they
     then keep their initial blank document. -->
<iframe id="same-origin" src="/frame.html?name=same-origin"></iframe>
<iframe id="cross-origin" src="https://game.orvane.test:8443/frame.html?name=cross-origin"></iframe>
<iframe id="cross-site" src="https://other.orvane.test/frame.html?name=cross-site"></iframe>
<iframe id="srcdoc" srcdoc="<!doctype html><html><head><script>parent.e2eReport('marks:srcdoc', parent.e2eMarks(window));</script></head><body>srcdoc</body></html>"></iframe>
<iframe id="blank" src="about:blank"></iframe>
<script>
  (function () {
    'use strict';
    function inside(frame) {
      try {
        return e2eMarks(frame.contentWindow);
      } catch (error) {
        return {inaccessible: String(error)};
      }
    }
    var frames = Array.prototype.slice.call(document.querySelectorAll('iframe'));
    // about:blank documents run no script of their own: the page looks into them.
    e2eReport('marks:blank-initial', inside(document.getElementById('blank')));
    var made = document.createElement('iframe');
    made.id = 'created';
    document.body.appendChild(made);
    e2eReport('marks:created', inside(made));
    frames.push(made);
    window.addEventListener('load', function () {
      var seen = {};
      frames.forEach(function (frame) { seen[frame.id] = inside(frame); });
      e2eReport('frames', seen);
      e2eReport('load', {
        instance: Math.random().toString(36).slice(2), marks: e2eMarks(window)
      });
    });
  })();
</script>
</body>
</html>
