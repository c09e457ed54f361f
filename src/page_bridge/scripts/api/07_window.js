  // ---- window, webview, webviewWindow -------------------------------------------------------

  const labelIdentity = (object) => ({ label: object.label });

  // Labels of every window, from the mocks when a page has mocked them.
  async function windowLabels(command) {
    const mocked = internals.metadata.windows;
    return mocked ? mocked.slice() : invoke(command);
  }

  function monitorFrom(raw) {
    if (!raw) return null;
    const { size, position } = raw;
    return { ...raw, size: new PhysicalSize(size), position: new PhysicalPosition(position) };
  }

  class Window {
    constructor(label) {
      this.label = label;
    }

    static getCurrent() {
      return getCurrentWindow();
    }

    static getAll() {
      return getAllWindows();
    }

    static async getByLabel(label) {
      return (await getAllWindows()).find((candidate) => candidate.label === label) || null;
    }
  }

  Object.assign(Window.prototype, eventMethods("Window"));
  defineCommands(
    Window,
    "window",
    labelIdentity,
    [
      "scaleFactor", "innerPosition", "outerPosition", "innerSize", "outerSize", "isFullscreen",
      "isMinimized", "isMaximized", "isFocused", "isDecorated", "isResizable", "isMaximizable",
      "isMinimizable", "isClosable", "isVisible", "isAlwaysOnTop", "title", "theme", "center",
      "requestUserAttention", "setResizable", "setMaximizable", "setMinimizable", "setClosable",
      "setTitle", "maximize", "unmaximize", "toggleMaximize", "minimize", "unminimize", "show",
      "hide", "close", "destroy", "setDecorations", "setShadow", "setAlwaysOnTop",
      "setAlwaysOnBottom", "setContentProtected", "setSize", "setMinSize", "setMaxSize",
      "setPosition", "setFullscreen", "setFocus", "setIcon", "setSkipTaskbar", "setCursorGrab",
      "setCursorVisible", "setCursorIcon", "setCursorPosition", "setIgnoreCursorEvents",
      "startDragging", "startResizeDragging", "setProgressBar", "setBadgeCount", "setTheme",
      "setBackgroundColor",
    ],
    {
      innerPosition: asPhysicalPosition,
      outerPosition: asPhysicalPosition,
      innerSize: asPhysicalSize,
      outerSize: asPhysicalSize,
    },
  );

  function getCurrentWindow() {
    return new Window(internals.metadata.currentWindow.label);
  }

  async function getAllWindows() {
    return (await windowLabels("plugin:window|get_all_windows")).map((label) => new Window(label));
  }

  const windowNamespace = {
    Window,
    getCurrentWindow,
    getAllWindows,
    currentMonitor: async () => monitorFrom(await invoke("plugin:window|current_monitor")),
    primaryMonitor: async () => monitorFrom(await invoke("plugin:window|primary_monitor")),
    availableMonitors: async () =>
      (await invoke("plugin:window|available_monitors")).map(monitorFrom),
    monitorFromPoint: async (x, y) =>
      monitorFrom(await invoke("plugin:window|monitor_from_point", { x, y })),
    cursorPosition: async () =>
      new PhysicalPosition(await invoke("plugin:window|cursor_position")),
  };

  class Webview {
    constructor(label, windowLabel = label) {
      this.label = label;
      this.windowLabel = windowLabel;
    }

    static async create(label, windowLabel, options = {}) {
      const args = { windowLabel, options: { ...options, label } };
      await invoke("plugin:webview|create_webview", args);
      return new Webview(label, windowLabel);
    }

    static getCurrent() {
      return getCurrentWebview();
    }

    static getAll() {
      return getAllWebviews();
    }

    static async getByLabel(label) {
      return (await getAllWebviews()).find((candidate) => candidate.label === label) || null;
    }

    get window() {
      return new Window(this.windowLabel);
    }
  }

  const webviewCommands = [
    "position", "size", "close", "setSize", "setPosition", "setFocus", "hide", "show", "setZoom",
    "reparent", "clearAllBrowsingData", "setBackgroundColor", "setAutoResize",
  ];
  const webviewWrap = { position: asPhysicalPosition, size: asPhysicalSize };
  Object.assign(Webview.prototype, eventMethods("Webview"));
  defineCommands(Webview, "webview", labelIdentity, webviewCommands, webviewWrap);

  function getCurrentWebview() {
    const { currentWebview, currentWindow } = internals.metadata;
    return new Webview(currentWebview.label, currentWindow.label);
  }

  // The native answer lists { label, windowLabel } records.
  async function webviewRecords() {
    const mocked = internals.metadata.windows;
    if (mocked) return mocked.map((label) => ({ label, windowLabel: label }));
    return invoke("plugin:webview|get_all_webviews");
  }

  async function getAllWebviews() {
    const records = await webviewRecords();
    return records.map(({ label, windowLabel }) => new Webview(label, windowLabel));
  }

  // A window holding exactly one web view of the same label.
  class WebviewWindow extends Window {
    static async create(label, options = {}) {
      await invoke("plugin:webview|create_webview_window", { options: { ...options, label } });
      return new WebviewWindow(label);
    }

    static getCurrent() {
      return getCurrentWebviewWindow();
    }

    static getAll() {
      return getAllWebviewWindows();
    }

    static async getByLabel(label) {
      return (await getAllWebviewWindows()).find((candidate) => candidate.label === label) || null;
    }
  }

  Object.assign(WebviewWindow.prototype, eventMethods("WebviewWindow"));
  defineCommands(
    WebviewWindow,
    "webview",
    labelIdentity,
    webviewCommands.filter((name) => !(name in Window.prototype)),
    webviewWrap,
  );

  function getCurrentWebviewWindow() {
    return new WebviewWindow(internals.metadata.currentWebview.label);
  }

  async function getAllWebviewWindows() {
    return (await webviewRecords())
      .filter(({ label, windowLabel }) => label === windowLabel)
      .map(({ label }) => new WebviewWindow(label));
  }

