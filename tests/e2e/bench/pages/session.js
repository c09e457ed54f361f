// The long session's game page, in the top frame and in a frame of another origin (the game host
// on its second port) alike: every tick it asks the server for news and redraws a list with the
// answer, redraws its board, moves over its WebSocket, writes a cookie and its localStorage
// state, and makes bridge calls, one the access policy refuses and one a command answers (the
// frame, which gets no bridge, and a bare engine window find none: their calls fail at once).
// It can also (ORVANE_BENCH_SESSION_EVERY) make two plain requests to the game server a tick.
// Every few ticks it also clicks a link meant for a new window (the client's link interception
// takes it) and, in the frame, posts to the engine's message handler and fetches the bridge
// scheme without a key, as a hostile frame may. window.sessionConfig (/session-config.js) says
// how often; a poll answer or a socket message with "pause" set stops everything: the page then stays open, idle.
(function () {
  'use strict';

  const config = window.sessionConfig || {};
  const inFrame = window.top !== window;
  const role = inFrame ? 'frame' : 'top';
  // Which program's page this is: the top frame's configuration says, and the top frame tells
  // its frame in the frame's address.
  const who = config.who || new URLSearchParams(location.search).get('qui') || '';
  const tickMs = config.tickMs || 200;
  const every = config.every || {};
  // Whether this tick does the named part: every[name] ticks (0: never).
  function due(name, fallback) {
    const period = name in every ? every[name] : fallback;
    return period > 0 && counts.ticks % period === 0;
  }
  const counts = {ticks: 0, polls: 0, pollFailures: 0, socketSent: 0, socketReceived: 0,
                  socketOpens: 0, socketErrors: 0, refused: 0, answered: 0, bridgeMissing: 0,
                  bridgeOther: 0, firstOther: null, clicks: 0, posted: 0, schemeFetches: 0,
                  storageFailures: 0, echoes: 0, echoFailures: 0};
  let socket = null;
  let timer = null;
  let paused = false;

  function report(key, value) {
    const body = JSON.stringify({key: key, value: value, page: location.href});
    return fetch('/report', {method: 'POST', body: body, keepalive: true,
                             headers: {'Content-Type': 'text/plain'}}).catch(() => {});
  }

  // What the engine tells a page of its own memory: nothing, on this engine, as far as
  // performance.memory and measureUserAgentSpecificMemory go; the driver reads the heap from
  // the engine's collector log instead.
  function heapProbe() {
    const memory = performance.memory;
    return {
      performanceMemory: memory ? {used: memory.usedJSHeapSize, total: memory.totalJSHeapSize}
                                : (typeof memory),
      measureMemory: typeof performance.measureUserAgentSpecificMemory,
      webkitHandlers: typeof (window.webkit && window.webkit.messageHandlers),
      bridge: typeof window.__ORVANE__
    };
  }

  function stats() {
    return Object.assign({who: who, role: role, at: performance.now(), paused: paused,
                          elements: document.getElementsByTagName('*').length,
                          heap: heapProbe()}, counts);
  }

  function outcome(result) {
    if (result === 'refused') counts.refused++;
    else if (result === 'answered') counts.answered++;
    else if (result === 'missing') counts.bridgeMissing++;
    else {
      counts.bridgeOther++;
      counts.firstOther = counts.firstOther || String(result).slice(0, 200);
    }
  }

  // A refused call: a command the access policy admits for no page.
  function refusedCall() {
    const bridge = window.__ORVANE__;
    if (!bridge) return Promise.resolve('missing');
    return bridge.core.invoke('plugin:event|listen', {event: 'tour', target: {kind: 'Any'},
                                                      handler: 0})
      .then(() => 'admitted', (reason) =>
        String(reason) === 'Command plugin:event|listen not allowed by ACL' ? 'refused'
                                                                            : 'refused: ' + reason);
  }

  // An answered call: the channel-data command passes the access policy, and its handler
  // answers that the request names no channel.
  function answeredCall() {
    const bridge = window.__ORVANE__;
    if (!bridge) return Promise.resolve('missing');
    return bridge.core.invoke('plugin:__orvane_channel__|fetch', {})
      .then(() => 'resolved', (reason) =>
        /channel id|data not found/.test(String(reason)) ? 'answered' : 'answered: ' + reason);
  }

  function redrawFeed(answer) {
    const fragment = document.createDocumentFragment();
    for (const event of answer.events) {
      const item = document.createElement('li');
      item.textContent = '#' + (event.id + counts.ticks) + ' ' + event.who + ' — ' + event.what +
          ' (' + event.points + ' points)';
      fragment.appendChild(item);
    }
    document.getElementById('feed').replaceChildren(fragment);
  }

  function redrawBoard() {
    const body = document.querySelector('#board tbody');
    const rows = document.createDocumentFragment();
    for (let r = 0; r < 10; r++) {
      const row = document.createElement('tr');
      for (let c = 0; c < 10; c++) {
        const cell = document.createElement('td');
        cell.textContent = String((counts.ticks * 31 + r * 10 + c) % 997);
        row.appendChild(cell);
      }
      rows.appendChild(row);
    }
    body.replaceChildren(rows);
  }

  function poll() {
    fetch('/poll?' + role + '=' + counts.ticks, {cache: 'no-store'})
      .then((response) => response.json())
      .then((answer) => {
        counts.polls++;
        if (answer.pause) pause();
        else redrawFeed(answer);
      })
      .catch(() => { counts.pollFailures++; });
  }

  // What a game's own request of the same size costs the engine: a request to the game server
  // carrying what a bridge call carries, which the bridge's calls can be set against (the
  // reference program makes these too).
  function echo() {
    const payload = JSON.stringify({event: 'tour', target: {kind: 'Any'}, tick: counts.ticks});
    fetch('/session-echo?demande=' + encodeURIComponent(payload), {cache: 'no-store'})
      .then((response) => response.json())
      .then(() => { counts.echoes++; }, () => { counts.echoFailures++; });
  }

  function openSocket() {
    const scheme = location.protocol === 'https:' ? 'wss://' : 'ws://';
    socket = new WebSocket(scheme + location.host + '/session-socket');
    socket.onopen = () => { counts.socketOpens++; };
    socket.onerror = () => { counts.socketErrors++; };
    socket.onmessage = (event) => {
      counts.socketReceived++;
      const move = JSON.parse(event.data);
      if (move.pause) {
        pause();
        return;
      }
      document.getElementById('socket').textContent =
          'tour ' + move.tick + ' : ' + move.moves.length + ' mouvements';
    };
    socket.onclose = () => {
      socket = null;
      if (!paused) setTimeout(openSocket, 1000);
    };
  }

  function writeState() {
    document.cookie = (inFrame ? 'cadre' : 'tour') + '=' + counts.ticks +
        '; path=/; Secure; SameSite=Lax; max-age=86400';
    const orders = [];
    for (let i = 0; i < 40; i++) orders.push('ordre ' + (counts.ticks + i) + ' : garnison');
    try {
      localStorage.setItem('etat-' + role, JSON.stringify({tour: counts.ticks, ordres: orders}));
    } catch (e) {
      counts.storageFailures++;
    }
  }

  // What a hostile frame may try: the engine's message handler and the bridge scheme, without
  // the run's key. Neither is answered; the fetch gives up after a second.
  function hostileTries() {
    const handlers = window.webkit && window.webkit.messageHandlers;
    if (handlers && handlers.ipc) {
      try {
        handlers.ipc.postMessage(JSON.stringify({cmd: 'plugin:process|exit', callback: 1,
                                                 error: 2, payload: {code: 3}}));
        counts.posted++;
      } catch (e) {}
    }
    const abort = new AbortController();
    setTimeout(() => abort.abort(), 1000);
    counts.schemeFetches++;
    fetch('ipc://localhost/plugin%3Aprocess%7Cexit', {method: 'POST', body: '{"code":3}',
                                                       signal: abort.signal,
                                                       headers: {'Content-Type': 'application/json'}})
      .catch(() => {});
  }

  function tick() {
    counts.ticks++;
    const n = counts.ticks;
    if (due('poll', 1)) poll();
    if (due('board', 1)) redrawBoard();
    if (due('socket', 1) && socket && socket.readyState === WebSocket.OPEN) {
      socket.send(JSON.stringify({tick: n, role: role, order: 'avancer', unit: n % 16}));
      counts.socketSent++;
    }
    if (due('state', 1)) writeState();
    if (due('echo', 0)) {
      echo();
      echo();
    }
    if (due('bridge', 1)) {
      refusedCall().then(outcome);
      answeredCall().then(outcome);
    }
    if (!inFrame && due('click', 5)) {
      counts.clicks++;
      document.getElementById('outside').click();
    }
    if (inFrame && due('hostile', 5)) hostileTries();
  }

  function pause() {
    if (paused) return;
    paused = true;
    clearInterval(timer);
    if (socket) socket.close();
    report('session-paused', stats());
  }

  window.addEventListener('load', () => {
    if (inFrame) {
      document.getElementById('frame').remove();
      document.getElementById('outside').remove();
    } else if (config.frameAddress) {
      document.getElementById('frame').src = config.frameAddress;
    }
    report(inFrame ? 'frame-load' : 'load', {who: who, heap: heapProbe(), now: performance.now()});
    document.getElementById('status').textContent = 'partie en cours (' + role + ')';
    openSocket();
    timer = setInterval(tick, tickMs);
    setInterval(() => { if (!paused) report('session-stats', stats()); },
                config.reportEveryMs || 60000);
  });
})();
