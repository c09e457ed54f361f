// window.__ORVANE__.opener: hand URLs and paths to the desktop's default programs.
(function () {
  "use strict";

  const bridge = window.__ORVANE__;
  if (!bridge) return;

  const invoke = (cmd, args) => window.__ORVANE_INTERNALS__.invoke(cmd, args);

  // "with" is a reserved word, hence the parameter names.
  const opener = Object.freeze({
    async openUrl(url, openWith) {
      await invoke("plugin:opener|open_url", { url, with: openWith });
    },

    async openPath(path, openWith) {
      await invoke("plugin:opener|open_path", { path, with: openWith });
    },

    async revealItemInDir(paths) {
      return invoke("plugin:opener|reveal_item_in_dir", {
        paths: typeof paths === "string" ? [paths] : paths,
      });
    },
  });

  Object.defineProperty(bridge, "opener", { value: opener, enumerable: false });
})();
