// The page side of the bridge benchmark: round trips of a refused invoke, timed in the page,
// then rounds of untimed calls while the driver reads the client's memory between them.
// window.benchConfig (from /bench-config.js, routed by the driver) says how many calls to make;
// the driver forces the message route by serving this page with a content security policy that
// leaves the ipc: scheme out of connect-src.
(function () {
  'use strict';

  const config = window.benchConfig;
  const command = 'plugin:event|listen';
  const refusal = 'Command plugin:event|listen not allowed by ACL';
  let violations = 0;
  let blocked = null;
  document.addEventListener('securitypolicyviolation', (event) => {
    violations += 1;
    blocked = blocked || String(event.blockedURI);
  });

  function status(text) {
    document.getElementById('status').textContent = text;
  }

  function report(key, value) {
    return fetch('/report', {
      method: 'POST', body: JSON.stringify({key: key, value: value, page: location.href}),
      headers: {'Content-Type': 'text/plain'}
    });
  }

  function sleep(ms) {
    return new Promise((resolve) => setTimeout(resolve, ms));
  }

  // null when the call was refused as expected, otherwise what happened instead.
  async function refusedCall() {
    try {
      await window.__ORVANE__.core.invoke(command, {event: 'bench', target: {kind: 'Any'}, handler: 0});
      return 'the call was admitted';
    } catch (reason) {
      return String(reason) === refusal ? null : String(reason);
    }
  }

  // The smallest step of performance.now() this engine shows a page.
  function clockStep() {
    let smallest = Infinity;
    for (let i = 0; i < 20; i++) {
      const a = performance.now();
      let b = a;
      while (b === a) b = performance.now();
      smallest = Math.min(smallest, b - a);
    }
    return smallest;
  }

  function sorted(values) {
    return values.slice().sort((a, b) => a - b);
  }

  function quantile(ordered, q) {
    const at = (ordered.length - 1) * q;
    const low = Math.floor(at);
    const high = Math.ceil(at);
    return ordered[low] + (ordered[high] - ordered[low]) * (at - low);
  }

  async function timedRound(calls, batch) {
    const perCall = [];
    const perBatch = [];
    let unexpected = 0;
    let firstUnexpected = null;
    const start = performance.now();
    for (let done = 0; done < calls; done += batch) {
      const batchStart = performance.now();
      for (let i = 0; i < batch; i++) {
        const callStart = performance.now();
        const problem = await refusedCall();
        perCall.push(performance.now() - callStart);
        if (problem !== null) {
          unexpected += 1;
          firstUnexpected = firstUnexpected || problem;
        }
      }
      perBatch.push((performance.now() - batchStart) / batch);
    }
    const total = performance.now() - start;
    const ordered = sorted(perCall);
    const batches = sorted(perBatch);
    return {
      calls: perCall.length,
      medianMs: quantile(ordered, 0.5),
      p10Ms: quantile(ordered, 0.1),
      p90Ms: quantile(ordered, 0.9),
      maxMs: ordered[ordered.length - 1],
      meanMs: total / perCall.length,
      batchMedianMs: quantile(batches, 0.5),
      batch: batch,
      clockStepMs: clockStep(),
      unexpected: unexpected,
      firstUnexpected: firstUnexpected,
      violations: violations,
      blocked: blocked
    };
  }

  async function untimedCalls(count) {
    let unexpected = 0;
    let firstUnexpected = null;
    const start = performance.now();
    for (let i = 0; i < count; i++) {
      const problem = await refusedCall();
      if (problem !== null) {
        unexpected += 1;
        firstUnexpected = firstUnexpected || problem;
      }
    }
    return {calls: count, ms: performance.now() - start, unexpected: unexpected,
            firstUnexpected: firstUnexpected};
  }

  async function waitForGo(round) {
    for (;;) {
      const response = await fetch('/bench-go-' + round, {cache: 'no-store'});
      if (response.ok) return;
      await sleep(100);
    }
  }

  async function main() {
    if (typeof window.__ORVANE__ !== 'object') {
      await report('bridge-error', 'window.__ORVANE__ is missing');
      return;
    }
    status('échauffement');
    const warmUp = await untimedCalls(config.warmUpCalls);
    status('mesure');
    const timed = await timedRound(config.timedCalls, config.batch);
    timed.warmUp = warmUp;
    await report('bridge-round-trip', timed);
    for (let round = 1; round <= config.memoryRounds; round++) {
      status('mémoire, tour ' + round);
      await report('bridge-memory-ready', round);
      await waitForGo(round);
      const result = await untimedCalls(config.memoryCalls);
      result.round = round;
      await report('bridge-memory-done', result);
    }
    status('fini');
  }

  window.addEventListener('load', () => {
    main().catch((error) => report('bridge-error', String(error && error.stack || error)));
  });
})();
