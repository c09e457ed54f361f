<!doctype html>
<html lang="fr">
<head>
<meta charset="utf-8">
<title>Orvane Curulix : serveur de jeu de remplacement</title>
<style>
  body { margin: 0; font: 16px/1.5 system-ui, sans-serif; background: #04294d; color: #fff; }
  #quit { position: fixed; left: 24px; top: 24px; width: 200px; height: 56px; font-size: 18px;
          border: 0; border-radius: 12px; background: #ef4135; color: #fff; cursor: pointer; }
  main { padding: 112px 24px 24px; max-width: 760px; }
  a { color: #9cc9ff; }
  code { background: rgba(255,255,255,.12); padding: 1px 6px; border-radius: 6px; }
  li { margin: 6px 0; }
</style>
</head>
<body>
<button id="quit" type="button">Quitter</button>
<main>
  <h1>Serveur de jeu de remplacement</h1>
  <p>Cette page remplace le vrai jeu : le client la charge depuis
     <code>https://game.orvane.test/launcher.php?client=native</code>.</p>
  <ul>
    <li>Marques natives : <code id="native">…</code> et <code id="client">…</code></li>
    <li>Pont de page : <code id="bridge">…</code></li>
    <li><a id="other" href="https://other.orvane.test/">Un autre site</a> — confié au navigateur du bureau</li>
    <li><a id="mail" href="mailto:assemblee@orvane.fr">Un lien mailto:</a> — confié à la messagerie</li>
    <li><a id="blank" href="https://game.orvane.test/autre-fenetre" target="_blank">Un lien target="_blank"</a> — n'ouvre aucune fenêtre</li>
  </ul>
  <p id="status"></p>
</main>
<script>
  (function () {
    'use strict';
    document.getElementById('native').textContent =
        '__ORVANE_NATIVE__ = ' + String(window.__ORVANE_NATIVE__);
    document.getElementById('client').textContent =
        'data-orvane-client = ' + String(document.documentElement.dataset.orvaneClient);
    document.getElementById('bridge').textContent =
        typeof window.__ORVANE__ === 'object' ? '__ORVANE__ présent' : '__ORVANE__ absent';
    window.addEventListener('unhandledrejection', function (event) {
      document.getElementById('status').textContent = 'Refusé : ' + String(event.reason);
    });
    document.getElementById('quit').addEventListener('click', function () {
      window.__ORVANE__.process.exit(0);
    });
    window.addEventListener('load', function () {
      fetch('/report', {method: 'POST', body: JSON.stringify({key: 'load', value: true}),
                        headers: {'Content-Type': 'text/plain'}});
    });
  })();
</script>
</body>
</html>
