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

