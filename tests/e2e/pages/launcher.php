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
<!-- Each frame reports the marks of its own document; none may carry them. -->
<iframe id="same" src="/frame.html?name=same"></iframe>
<iframe id="cross" src="https://other.orvane.test/frame.html?name=cross"></iframe>
<iframe id="srcdoc" srcdoc="<!doctype html><html><head><script>parent.e2eReport('marks:srcdoc', parent.e2eMarks(window));</script></head><body>srcdoc</body></html>"></iframe>
<iframe id="blank" src="about:blank"></iframe>
<script>
  (function () {
    'use strict';
    // about:blank documents run no script of their own: the page looks into them.
    var blank = document.getElementById('blank');
    e2eReport('marks:blank-initial', e2eMarks(blank.contentWindow));
    var made = document.createElement('iframe');
    document.body.appendChild(made);
    e2eReport('marks:created', e2eMarks(made.contentWindow));
    window.addEventListener('load', function () {
      e2eReport('marks:blank', e2eMarks(blank.contentWindow));
      e2eReport('load', {
        instance: Math.random().toString(36).slice(2), marks: e2eMarks(window)
      });
    });
  })();
</script>
</body>
</html>
