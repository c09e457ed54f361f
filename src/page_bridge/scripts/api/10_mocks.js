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

