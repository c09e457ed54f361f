// The global bridge object, window.__ORVANE__, with the page API namespaces. Everything that
// needs the native side goes through invoke with a command of its group; the access policy
// decides what runs. The dpi classes, the path constants, convertFileSrc, isShell and the mocks
// work in the page alone.
(function () {
  "use strict";

  const internals = window.__ORVANE_INTERNALS__;
  const SERIALIZE_TO_IPC_FN = "__ORVANE_TO_IPC_KEY__";
  const CHANNEL_FETCH = "plugin:__orvane_channel__|fetch";

  // ---- core -------------------------------------------------------------------------------

  function invoke(cmd, args = {}, options) {
    return internals.invoke(cmd, args, options);
  }

  function transformCallback(callback) {
    return internals.transformCallback(callback);
  }

  function convertFileSrc(filePath, protocol = "asset") {
    return internals.convertFileSrc(filePath, protocol);
  }

  function isShell() {
    return window.__ORVANE_SHELL__ === true;
  }

  // The native side talks to a channel through its callback id with one of
  //   { index, message }  the value itself,
  //   { index, fetch }    the value waits in the channel-data queue under the id `fetch`,
  //   { index, end }      nothing follows;
  // indices start at 0 and messages reach onmessage in index order.
  class Channel {
    #nextIndex = 0;
    #pending = new Map();

    constructor(onmessage) {
      this.onmessage = onmessage || (() => {});
      this.id = transformCallback((notice) => this.#receive(notice));
    }

    #receive(notice) {
      if (notice.fetch === undefined) {
        this.#deliver(notice.index, notice);
        return;
      }
      const headers = { "Orvane-Channel-Id": String(notice.fetch) };
      invoke(CHANNEL_FETCH, {}, { headers }).then(
        (message) => this.#deliver(notice.index, { message }),
        (reason) => {
          console.warn(`Orvane bridge: channel ${this.id} lost message ${notice.index}:`, reason);
          this.#deliver(notice.index, {});
        },
      );
    }

    #deliver(index, entry) {
      this.#pending.set(index, entry);
      while (this.#pending.has(this.#nextIndex)) {
        const next = this.#pending.get(this.#nextIndex);
        this.#pending.delete(this.#nextIndex++);
        if ("message" in next) this.onmessage(next.message);
        if (next.end) internals.unregisterCallback(this.id);
      }
    }

    [SERIALIZE_TO_IPC_FN]() {
      return "__orvane_channel__:" + this.id;
    }
  }

  // A native object the page holds by its resource id.
  class Resource {
    #rid;

    constructor(rid) {
      this.#rid = rid;
    }

    get rid() {
      return this.#rid;
    }

    async close() {
      await invoke("plugin:resources|close", { rid: this.#rid });
    }

    [SERIALIZE_TO_IPC_FN]() {
      return this.#rid;
    }
  }

  class PluginListener {
    constructor(plugin, event, channelId) {
      this.plugin = plugin;
      this.event = event;
      this.channelId = channelId;
    }

    async unregister() {
      await invoke(`plugin:${this.plugin}|remove_listener`, {
        event: this.event,
        channelId: this.channelId,
      });
    }
  }

  async function addPluginListener(plugin, event, callback) {
    const handler = new Channel(callback);
    try {
      await invoke(`plugin:${plugin}|register_listener`, { event, handler });
    } catch (reason) {
      internals.unregisterCallback(handler.id);
      throw reason;
    }
    return new PluginListener(plugin, event, handler.id);
  }

  function checkPermissions(plugin) {
    return invoke(`plugin:${plugin}|check_permissions`);
  }

  function requestPermissions(plugin) {
    return invoke(`plugin:${plugin}|request_permissions`);
  }

  // Gives a class one method per name, each sending the group's command of the same name in
  // snake case with the object's identity and the method's argument as "value".
  function defineCommands(Class, group, identity, names, wrap = {}) {
    for (const name of names) {
      const command = `plugin:${group}|${name.replace(/[A-Z]/g, (c) => "_" + c.toLowerCase())}`;
      const method = {
        async [name](value) {
          const result = await invoke(command, { ...identity(this), value });
          return wrap[name] ? wrap[name](result) : result;
        },
      }[name];
      Object.defineProperty(Class.prototype, name, {
        value: method,
        writable: true,
        configurable: true,
      });
    }
  }

  // ---- dpi --------------------------------------------------------------------------------

  class LogicalSize {
    constructor(width, height) {
      if (typeof width === "object") ({ width, height } = width);
      this.type = "Logical";
      this.width = width;
      this.height = height;
    }

    toPhysical(scaleFactor) {
      return new PhysicalSize(this.width * scaleFactor, this.height * scaleFactor);
    }
  }

  class PhysicalSize {
    constructor(width, height) {
      if (typeof width === "object") ({ width, height } = width);
      this.type = "Physical";
      this.width = width;
      this.height = height;
    }

    toLogical(scaleFactor) {
      return new LogicalSize(this.width / scaleFactor, this.height / scaleFactor);
    }
  }

  class LogicalPosition {
    constructor(x, y) {
      if (typeof x === "object") ({ x, y } = x);
      this.type = "Logical";
      this.x = x;
      this.y = y;
    }

    toPhysical(scaleFactor) {
      return new PhysicalPosition(this.x * scaleFactor, this.y * scaleFactor);
    }
  }

  class PhysicalPosition {
    constructor(x, y) {
      if (typeof x === "object") ({ x, y } = x);
      this.type = "Physical";
      this.x = x;
      this.y = y;
    }

    toLogical(scaleFactor) {
      return new LogicalPosition(this.x / scaleFactor, this.y / scaleFactor);
    }
  }

  const asPhysicalSize = (value) => new PhysicalSize(value);
  const asPhysicalPosition = (value) => new PhysicalPosition(value);

  // ---- event ------------------------------------------------------------------------------

  function eventTarget(target) {
    if (target === undefined) return { kind: "Any" };
    return typeof target === "string" ? { kind: "AnyLabel", label: target } : target;
  }

  async function unlisten(event, eventId) {
    window.__ORVANE_EVENT_INTERNALS__.unregisterListener(event, eventId);
    await invoke("plugin:event|unlisten", { event, eventId });
  }

  async function listen(event, handler, options = {}) {
    const handlerId = transformCallback(handler);
    let eventId;
    try {
      eventId = await invoke("plugin:event|listen", {
        event,
        target: eventTarget(options.target),
        handler: handlerId,
      });
    } catch (reason) {
      internals.unregisterCallback(handlerId);
      throw reason;
    }
    return () => unlisten(event, eventId);
  }

  async function once(event, handler, options) {
    // Not a const: an event may arrive before the listen command has answered.
    let stop;
    stop = await listen(
      event,
      (delivered) => {
        if (stop) stop();
        handler(delivered);
      },
      options,
    );
    return stop;
  }

  async function emit(event, payload) {
    await invoke("plugin:event|emit", { event, payload });
  }

  async function emitTo(target, event, payload) {
    await invoke("plugin:event|emit_to", { target: eventTarget(target), event, payload });
  }

  // Event helpers of a window or web view: listening is scoped to its label.
  function eventMethods(kind) {
    return {
      listen(event, handler) {
        return listen(event, handler, { target: { kind, label: this.label } });
      },
      once(event, handler) {
        return once(event, handler, { target: { kind, label: this.label } });
      },
      emit,
      emitTo,
    };
  }

  // ---- image ------------------------------------------------------------------------------

  class Image extends Resource {
    static async new(rgba, width, height) {
      return new Image(await invoke("plugin:image|new", { rgba, width, height }));
    }

    static async fromBytes(bytes) {
      return new Image(await invoke("plugin:image|from_bytes", { bytes }));
    }

    static async fromPath(path) {
      return new Image(await invoke("plugin:image|from_path", { path }));
    }

    async rgba() {
      return new Uint8Array(await invoke("plugin:image|rgba", { rid: this.rid }));
    }

    async size() {
      return invoke("plugin:image|size", { rid: this.rid });
    }
  }

  // ---- menu -------------------------------------------------------------------------------

  // Each kind is created by "plugin:menu|new" and answers with [rid, id].
  class MenuEntry extends Resource {
    static async new(options = {}) {
      const [rid, id] = await invoke("plugin:menu|new", { kind: this.kind, options });
      return new this(rid, id);
    }

    constructor(rid, id) {
      super(rid);
      this.id = id;
    }

    get kind() {
      return this.constructor.kind;
    }

    [SERIALIZE_TO_IPC_FN]() {
      return [this.rid, this.kind];
    }
  }

  class Menu extends MenuEntry {
    static kind = "Menu";
  }
  class Submenu extends MenuEntry {
    static kind = "Submenu";
  }
  class MenuItem extends MenuEntry {
    static kind = "MenuItem";
  }
  class CheckMenuItem extends MenuEntry {
    static kind = "Check";
  }
  class IconMenuItem extends MenuEntry {
    static kind = "Icon";
  }
  class PredefinedMenuItem extends MenuEntry {
    static kind = "Predefined";
  }

  const menuKinds = Object.fromEntries(
    [Menu, Submenu, MenuItem, CheckMenuItem, IconMenuItem, PredefinedMenuItem].map((Kind) => [
      Kind.kind,
      Kind,
    ]),
  );
  const menuIdentity = (entry) => ({ rid: entry.rid, kind: entry.kind });
  const asMenuEntries = (entries) => entries.map(([rid, id, kind]) => new menuKinds[kind](rid, id));

  const textCommands = ["text", "setText"];
  const itemCommands = [...textCommands, "isEnabled", "setEnabled", "setAccelerator"];
  const containerCommands = ["append", "prepend", "remove", "removeAt", "items", "get"];
  const containerWrap = { items: asMenuEntries };
  const containerMethods = {
    async insert(items, position) {
      await invoke("plugin:menu|insert", { ...menuIdentity(this), items, position });
    },
    async popup(at, window) {
      const args = { ...menuIdentity(this), at, window: window && window.label };
      await invoke("plugin:menu|popup", args);
    },
  };
  Object.assign(Menu.prototype, containerMethods);
  Object.assign(Submenu.prototype, containerMethods);
  const menuCommands = [...containerCommands, "setAsAppMenu"];
  defineCommands(Menu, "menu", menuIdentity, menuCommands, containerWrap);
  defineCommands(
    Submenu,
    "menu",
    menuIdentity,
    [...textCommands, "isEnabled", "setEnabled", ...containerCommands, "setAsWindowsMenu"],
    containerWrap,
  );
  defineCommands(MenuItem, "menu", menuIdentity, itemCommands);
  defineCommands(CheckMenuItem, "menu", menuIdentity, [...itemCommands, "isChecked", "setChecked"]);
  defineCommands(IconMenuItem, "menu", menuIdentity, [...itemCommands, "setIcon"]);
  defineCommands(PredefinedMenuItem, "menu", menuIdentity, textCommands);

  // ---- tray -------------------------------------------------------------------------------

  class TrayIcon extends Resource {
    static async new(options = {}) {
      const [rid, id] = await invoke("plugin:tray|new", { options });
      return new TrayIcon(rid, id);
    }

    static async getById(id) {
      const rid = await invoke("plugin:tray|get_by_id", { id });
      return rid === null ? null : new TrayIcon(rid, id);
    }

    static async removeById(id) {
      await invoke("plugin:tray|remove_by_id", { id });
    }

    constructor(rid, id) {
      super(rid);
      this.id = id;
    }
  }

  defineCommands(TrayIcon, "tray", (tray) => ({ rid: tray.rid }), [
    "setIcon",
    "setMenu",
    "setTooltip",
    "setTitle",
    "setVisible",
    "setTempDirPath",
    "setIconAsTemplate",
    "setShowMenuOnLeftClick",
  ]);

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

  // ---- app --------------------------------------------------------------------------------

  const app = {
    getName: () => invoke("plugin:app|name"),
    getVersion: () => invoke("plugin:app|version"),
    getIdentifier: () => invoke("plugin:app|identifier"),
    getShellVersion: () => invoke("plugin:app|shell_version"),
    show: async () => {
      await invoke("plugin:app|show");
    },
    hide: async () => {
      await invoke("plugin:app|hide");
    },
    setTheme: async (theme) => {
      await invoke("plugin:app|set_theme", { theme });
    },
    defaultWindowIcon: async () => {
      const rid = await invoke("plugin:app|default_window_icon");
      return rid === null ? null : new Image(rid);
    },
    dataStoreIds: () => invoke("plugin:app|data_store_ids"),
    removeDataStore: async (id) => {
      await invoke("plugin:app|remove_data_store", { id });
    },
  };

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

  // ---- mocks ------------------------------------------------------------------------------

  // Internals as they were before the first mock of each, for clearMocks.
  const unmocked = new Map();

  function mockInternal(name, value) {
    if (!unmocked.has(name)) unmocked.set(name, internals[name]);
    internals[name] = value;
  }

  const mocks = {
    mockIPC(handler) {
      mockInternal("ipc", async ({ cmd, callback, error, payload }) => {
        try {
          internals.runCallback(callback, await handler(cmd, payload));
        } catch (reason) {
          internals.runCallback(error, reason);
        }
      });
    },

    mockWindows(current, ...others) {
      mockInternal("metadata", {
        currentWindow: { label: current },
        currentWebview: { label: current },
        windows: [current, ...others],
      });
    },

    mockConvertFileSrc(os) {
      const viaHttp = os === "windows" || os === "android";
      mockInternal("convertFileSrc", (filePath, protocol = "asset") => {
        const encoded = encodeURIComponent(filePath);
        return viaHttp
          ? `http://${protocol}.localhost/${encoded}`
          : `${protocol}://localhost/${encoded}`;
      });
    },

    clearMocks() {
      for (const [name, value] of unmocked) internals[name] = value;
      unmocked.clear();
    },
  };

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
