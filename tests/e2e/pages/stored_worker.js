// A service worker that does nothing: registering it is what makes the engine store it.
self.addEventListener('install', function () { self.skipWaiting(); });
