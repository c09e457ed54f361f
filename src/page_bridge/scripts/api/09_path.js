  // ---- path -------------------------------------------------------------------------------

  const path = {
    sep: () => internals.plugins.path.sep,
    delimiter: () => internals.plugins.path.delimiter,
    resolveResource: (p) => invoke("plugin:path|resolve_resource", { path: p }),
    join: (...paths) => invoke("plugin:path|join", { paths }),
    normalize: (p) => invoke("plugin:path|normalize", { path: p }),
    resolve: (...paths) => invoke("plugin:path|resolve", { paths }),
    dirname: (p) => invoke("plugin:path|dirname", { path: p }),
    extname: (p) => invoke("plugin:path|extname", { path: p }),
    basename: (p, ext) => invoke("plugin:path|basename", { path: p, ext }),
    isAbsolute: (p) => invoke("plugin:path|is_absolute", { path: p }),
  };
  for (const directory of [
    "appConfig", "appData", "appLocalData", "appCache", "appLog", "audio", "cache", "config",
    "data", "desktop", "document", "download", "executable", "font", "home", "localData",
    "picture", "public", "resource", "runtime", "template", "video", "temp",
  ]) {
    path[directory + "Dir"] = () => invoke("plugin:path|resolve_directory", { directory });
  }

