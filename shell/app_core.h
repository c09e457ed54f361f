#pragma once

// The shell's own view of a running application. Only shell sources include this header: it is
// where the toolkit objects live.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "shell/app.h"
#include "shell/glib_handle.h"

namespace orvane::shell {

class WebviewDownloads;

struct AppCore : std::enable_shared_from_this<AppCore> {
  Descriptor descriptor;
  std::vector<Facility> facilities;
  SetupStep setup;
  RunCallback callback;
  std::vector<UriScheme> schemes;
  std::optional<PageBridgeHooks> bridge;

  GRef<GtkApplication> toolkit_app;
  GMainLoopPtr loop;

  std::mutex state_mutex;
  std::unordered_map<std::type_index, std::shared_ptr<void>> state;

  // Open windows by label. GTK owns top-level windows; an entry goes when its window is destroyed.
  std::map<std::string, GtkWidget*> windows;
  // Live web views by label; an entry goes when its web view is destroyed.
  std::map<std::string, WebKitWebView*> webviews;
  // The download handling of web views that have one, by label; goes with its web view.
  std::map<std::string, std::shared_ptr<WebviewDownloads>> downloads;
  // One web engine context per data directory ("" for the engine's default locations).
  std::map<std::string, GRef<WebKitWebContext>> web_contexts;

  int exit_status = 0;
  bool ending = false;                  // an exit was accepted; the loop is stopping
  std::atomic<bool> loop_ended{false};  // the loop has returned
  std::atomic<bool> restart_requested{false};  // any thread

  ~AppCore();

  // Raises the exit notification and ends the loop unless a handler prevents it.
  void raise_exit(App& app, std::optional<int> code);
  void window_destroyed(App& app, const std::string& label);
  void emit(App& app, RunEvent event);
};

}  // namespace orvane::shell
