// The bad-input battery, page side. The test steers it through /command: "attack:K" runs the
// scenario named by window.e2eCase (round K), "exit:N" ends the client through the bridge with N.
(function () {
  'use strict';
  var bridge = window.__ORVANE__;

  function randomBytes(n) {
    var bytes = new Uint8Array(n);
    for (var i = 0; i < n; i += 65536) crypto.getRandomValues(bytes.subarray(i, Math.min(n, i + 65536)));
    return bytes;
  }

  function scheme(path, init) {
    return fetch('ipc://localhost/' + path, init).then(function (r) {
      return r.text().then(function (t) { return {status: r.status, text: t}; });
    }, function (e) { return {failed: String(e)}; });
  }

  function settleAll(promises) {
    return Promise.all(promises.map(function (p) {
      return p.then(function (v) { return {ok: v}; }, function (e) { return {rejected: String(e)}; });
    }));
  }

  function refusedBurst(count, route) {
    var calls = [];
    for (var i = 0; i < count; i++) {
      calls.push(bridge.core.invoke('plugin:event|listen', {event: 'x' + i, handler: i},
                                    route === 'message' ? {headers: {}} : undefined));
    }
    return settleAll(calls).then(function (results) {
      return results.filter(function (r) { return r.rejected; }).length;
    });
  }

  var scenarios = {
    bodies: function () {
      var sizes = [0, 1 << 20, 64 << 20];
      return sizes.reduce(function (chain, size) {
        return chain.then(function (seen) {
          return settleAll([bridge.core.invoke('plugin:event|emit', randomBytes(size))])
              .then(function (r) { seen.push(r[0]); return seen; });
        });
      }, Promise.resolve([]));
    },
    burst: function () {
      return refusedBurst(10000, 'scheme');
    },
    messages: function () {
      var texts = ['{', '', 'null', '[]', '42', '{"cmd":1}', '{"cmd":"x","callback":-1}',
                   '{"cmd":"plugin:process|exit","callback":1,"error":2,"payload":{"code":3}}',
                   new Array(100000).join('['), JSON.stringify({cmd: 'x', callback: 1e20, error: 2})];
      texts.forEach(function (t) { window.ipc.postMessage(t); });
      [42, null, undefined, {a: 1}, [1, 2], true, 1.5].forEach(function (v) {
        try { window.ipc.postMessage(v); } catch (e) { /* the engine may refuse some values */ }
      });
      // A burst of refused calls through the message handler, with the real key.
      var calls = [];
      for (var i = 0; i < 10000; i++) {
        calls.push(new Promise(function (resolve, reject) {
          var ok = window.__ORVANE_INTERNALS__.transformCallback(resolve, true);
          var err = window.__ORVANE_INTERNALS__.transformCallback(reject, true);
          window.__ORVANE_INTERNALS__.postMessage({cmd: 'plugin:event|listen', callback: ok,
                                                   error: err, payload: {}, options: {}});
        }));
      }
      return settleAll(calls).then(function (r) {
        return r.filter(function (x) { return x.rejected; }).length;
      });
    },
    guesses: function () {
      var tries = [];
      for (var i = 0; i < 2000; i++) {
        var controller = new AbortController();
        tries.push(fetch('ipc://localhost/plugin%3Aprocess%7Cexit', {
          method: 'POST', signal: controller.signal, body: '{"code":9}',
          headers: {'Content-Type': 'application/json', 'Orvane-Callback': '1', 'Orvane-Error': '2',
                    'Orvane-Invoke-Key': Math.random().toString(36).slice(2, 12).padEnd(20, 'x')}
        }).then(function () { return 'answered'; }, function () { return 'pending'; }));
        setTimeout(controller.abort.bind(controller), 2000);
      }
      return Promise.all(tries).then(function (r) {
        return r.filter(function (x) { return x === 'answered'; }).length;
      });
    },
    decoding: function () {
      var h = function (extra) {
        var base = {'Content-Type': 'application/json', 'Orvane-Callback': '1', 'Orvane-Error': '2',
                    'Orvane-Invoke-Key': 'k'};
        Object.keys(extra).forEach(function (k) {
          if (extra[k] === null) delete base[k]; else base[k] = extra[k];
        });
        return base;
      };
      return Promise.all([
        scheme('x', {method: 'GET'}),
        scheme('x', {method: 'PUT', body: 'x'}),
        scheme('x', {method: 'POST', headers: h({'Content-Type': 'json'})}),
        scheme('x', {method: 'POST', headers: h({'Orvane-Invoke-Key': null})}),
        scheme('x', {method: 'POST', headers: h({'Orvane-Callback': null})}),
        scheme('x', {method: 'POST', headers: h({'Orvane-Callback': 'abc'})}),
        scheme('x', {method: 'POST', headers: h({'Orvane-Error': '4294967296'})}),
        scheme('x', {method: 'POST', headers: h({'Orvane-Error': ''})}),
      ]);
    },
    sandboxed: function () {
      return new Promise(function (resolve) {
        window.addEventListener('message', function (event) { resolve(event.data); });
        var frame = document.createElement('iframe');
        frame.setAttribute('sandbox', 'allow-scripts');
        frame.src = 'https://game.orvane.test:8443/sandboxed.html';
        document.body.appendChild(frame);
      });
    },
    assets: function () {
      var done = 0;
      var statuses = {};
      function one() {
        var bytes = randomBytes(1 + Math.floor(Math.random() * 40));
        var path = Array.prototype.map.call(bytes, function (b) {
          return '%' + (b < 16 ? '0' : '') + b.toString(16);
        }).join('');
        return fetch('orvane://localhost/' + path).then(function (r) {
          statuses[r.status] = (statuses[r.status] || 0) + 1;
          return r.arrayBuffer();
        }, function (e) { statuses.failed = (statuses.failed || 0) + 1; });
      }
      function batch() {
        var calls = [];
        for (var i = 0; i < 200; i++) calls.push(one());
        return Promise.all(calls).then(function () {
          done += 200;
          return done < 10000 ? batch() : statuses;
        });
      }
      return batch();
    }
  };

  var rounds = {};
  function poll() {
    fetch('/command', {cache: 'no-store'}).then(function (r) { return r.text(); }).then(function (c) {
      if (c.indexOf('attack:') === 0 && !rounds[c]) {
        rounds[c] = true;
        scenarios[window.e2eCase]().then(function (result) {
          return bridge.process.relaunch().then(function () { return 'resolved'; },
                                                function (e) { return String(e); })
              .then(function (normal) {
                e2eReport('battery:done', {round: c, result: result, normal: normal});
              });
        }, function (e) { e2eReport('battery:done', {round: c, error: String(e)}); });
      }
      if (c.indexOf('exit:') === 0) {
        bridge.process.exit(Number(c.slice(5)));
        return;
      }
      setTimeout(poll, 200);
    }, function () { setTimeout(poll, 200); });
  }
  e2eReport('battery:ready', true);
  poll();
})();
