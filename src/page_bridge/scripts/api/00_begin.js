// The global bridge object, window.__ORVANE__, with the page API namespaces. Everything that
// needs the native side goes through invoke with a command of its group; the access policy
// decides what runs. The dpi classes, the path constants, convertFileSrc, isShell and the mocks
// work in the page alone.
(function () {
  "use strict";

  const internals = window.__ORVANE_INTERNALS__;
  const SERIALIZE_TO_IPC_FN = "__ORVANE_TO_IPC_KEY__";
  const CHANNEL_FETCH = "plugin:__orvane_channel__|fetch";

