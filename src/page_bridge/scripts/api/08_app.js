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

