  // ---- the global object ------------------------------------------------------------------

  window.__ORVANE__ = {
    app: Object.freeze(app),
    core: Object.freeze({
      invoke,
      transformCallback,
      convertFileSrc,
      Channel,
      Resource,
      PluginListener,
      addPluginListener,
      checkPermissions,
      requestPermissions,
      isShell,
      SERIALIZE_TO_IPC_FN,
    }),
    dpi: Object.freeze({ LogicalSize, PhysicalSize, LogicalPosition, PhysicalPosition }),
    event: Object.freeze({ listen, once, emit, emitTo }),
    image: Object.freeze({ Image }),
    menu: Object.freeze({
      Menu,
      MenuItem,
      Submenu,
      CheckMenuItem,
      PredefinedMenuItem,
      IconMenuItem,
    }),
    mocks: Object.freeze(mocks),
    path: Object.freeze(path),
    tray: Object.freeze({ TrayIcon }),
    webview: Object.freeze({ Webview, getCurrentWebview, getAllWebviews }),
    webviewWindow: Object.freeze({ WebviewWindow, getCurrentWebviewWindow, getAllWebviewWindows }),
    window: Object.freeze(windowNamespace),
  };
})();
