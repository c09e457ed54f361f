<!doctype html>
<html lang="fr">
<head>
<meta charset="utf-8">
<title>Orvane Curulix : salon de jeu (banc d'essai)</title>
<link rel="stylesheet" href="/game.css">
<script>
  // Registered first, so that nothing the page does later can delay it: the benchmark's clock
  // stops when the server receives this beacon.
  (function () {
    'use strict';
    window.addEventListener('load', function () {
      var navigation = performance.getEntriesByType('navigation')[0] || {};
      var body = JSON.stringify({key: 'load', page: location.href, value: {
        now: performance.now(),
        timeOrigin: performance.timeOrigin,
        responseStart: navigation.responseStart,
        responseEnd: navigation.responseEnd,
        domContentLoaded: navigation.domContentLoadedEventStart,
        loadEventStart: navigation.loadEventStart,
        modules: window.gameModules,
        checksum: window.gameChecksum,
        bridge: typeof window.__ORVANE__ === 'object'
      }});
      if (!navigator.sendBeacon('/report', body)) {
        fetch('/report', {method: 'POST', body: body, keepalive: true,
                          headers: {'Content-Type': 'text/plain'}});
      }
    });
  })();
</script>
</head>
<body>
<header>
  <img src="/banner.png" alt="Bannière de la république" width="160" height="90">
  <div>
    <h1>Rizedadodo Française</h1>
    <nav><a href="#classement">Classement</a><a href="#villes">Villes</a><a href="#assemblee">Assemblée</a><a href="#aide">Aide</a></nav>
  </div>
</header>
<main>
  <section id="classement">
    <h2>Classement des joueurs</h2>
    <table><thead><tr><th>#</th><th>Joueur</th><th>Points</th><th>Module</th></tr></thead>
      <tbody id="ranking"></tbody></table>
  </section>
  <aside>
    <section id="assemblee">
      <h2>Assemblée</h2>
      <p>La séance du jour examine le budget des provinces, la route de la vallée et le traité
         de commerce avec les îles. Les députés votent à la tombée de la nuit ; les tribuns
         présentent leurs amendements avant midi.</p>
      <ul>
        <li>Décret sur les impôts des communes</li>
        <li>Garnisons des cantons frontaliers</li>
        <li>Marchés de la citadelle et du port</li>
        <li>Récoltes et réserves de la préfecture</li>
      </ul>
    </section>
    <section id="villes">
      <h2>Villes</h2>
      <table><thead><tr><th>#</th><th>Ville</th><th>Habitants</th><th>Module</th></tr></thead>
        <tbody id="cities"></tbody></table>
    </section>
    <section id="aide">
      <h2>Aide</h2>
      <p>Chaque tour dure une heure. Les ordres donnés avant la fin du tour sont exécutés dans
         l'ordre où ils ont été reçus.</p>
    </section>
  </aside>
</main>
<script src="/game.js"></script>
</body>
</html>
