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

