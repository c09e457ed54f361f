#pragma once

// The shell's own view of a running application. Only shell sources include this header: it is
// where the toolkit objects live.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/app.h"
#include "shell/file_lock.h"
#include "shell/glib_handle.h"

namespace orvane::shell {

class WebviewWindow;  // shell/webview_window_private.h

// What the builder gathered; fixed once the application is built.
struct AppParts {
  Descriptor descriptor;
  std::vector<Facility> facilities;
  SetupStep setup;
  std::vector<UriScheme> schemes;
  std::optional<PageBridgeHooks> bridge;
};

class AppCore : public std::enable_shared_from_this<AppCore> {
 public:
  AppCore(AppParts parts, GRef<GtkApplication> toolkit_app, FileLock web_data_lock);
  ~AppCore();
  AppCore(const AppCore&) = delete;
  AppCore& operator=(const AppCore&) = delete;

  // What the application was built with.
  const Descriptor& descriptor() const { return parts_.descriptor; }
  const std::vector<Facility>& facilities() const { return parts_.facilities; }
  const std::vector<UriScheme>& schemes() const { return parts_.schemes; }
  const PageBridgeHooks* bridge() const { return parts_.bridge ? &*parts_.bridge : nullptr; }
  // The toolkit's application: this instance on the session bus, and its notifications.
  GApplication* toolkit_app() const { return G_APPLICATION(toolkit_app_.get()); }

  // The application's windows by label; each owns its web view and everything about it. A
  // window goes when it is destroyed.
  WebviewWindow* window(const std::string& label) const;
  // The window whose web view is `view`, or null.
  WebviewWindow* window_of(WebKitWebView* view) const;
  WebviewWindow& add_window(std::unique_ptr<WebviewWindow> window);
  // Shows and raises every window: another launch of the application handed over to this one.
  void present_windows() const;

  // One web engine context per data directory ("" for the engine's default locations).
  WebKitWebContext* web_context(const std::string& key) const;
  void add_web_context(const std::string& key, GRef<WebKitWebContext> context);

  // Runs the loop until the application ends; returns the process exit status.
  int run(App& app, RunCallback callback);
  // Raises the exit notification and ends the loop unless a handler prevents it.
  void raise_exit(App& app, std::optional<int> code);
  void window_destroyed(App& app, const std::string& label);
  void emit(App& app, RunEvent event);
  bool loop_ended() const { return loop_ended_; }
  // Any thread.
  void request_restart() { restart_requested_ = true; }

 private:
  void release();
  void give_up_instance();
  void end_web_processes();

  const AppParts parts_;
  GRef<GtkApplication> toolkit_app_;
  FileLock web_data_lock_;  // held for the whole run: no other process uses the web data
  GRef<GMainLoop> loop_;
  RunCallback callback_;

  std::map<std::string, std::unique_ptr<WebviewWindow>> windows_;
  std::map<std::string, GRef<WebKitWebContext>> web_contexts_;

  int exit_status_ = 0;
  bool ending_ = false;                  // an exit was accepted; the loop is stopping
  std::atomic<bool> loop_ended_{false};  // the loop has returned
  std::atomic<bool> restart_requested_{false};
};

}  // namespace orvane::shell
