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

