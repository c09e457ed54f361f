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
#include "shell/file_lock.h"
#include "shell/glib_handle.h"

namespace orvane::shell {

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

  // Windows and their web views by label. A window's entry goes when it is destroyed, its web
  // view's when the view is.
  bool has_window(const std::string& label) const { return windows_.count(label) != 0; }
  void add_window(const std::string& label, GtkWidget* window);
  void add_webview(const std::string& label, WebKitWebView* view);
  void webview_destroyed(const std::string& label);
  WebKitWebView* webview(const std::string& label) const;
  // Shows and raises every window: another launch of the application handed over to this one.
  void present_windows() const;

  // The address the application asked a web view to load past its navigation handler, until the
  // engine asks about it (or about another one the application asked for).
  void expect_application_load(const std::string& label, std::string address);
  // Whether `address` is the one expected for the web view; using it ends the expectation.
  bool take_application_load(const std::string& label, const std::string& address);

  // One web engine context per data directory ("" for the engine's default locations).
  WebKitWebContext* web_context(const std::string& key) const;
  void add_web_context(const std::string& key, GRef<WebKitWebContext> context);

  // Typed per-application state. Any thread.
  void set_state(std::type_index type, std::shared_ptr<void> value);
  std::shared_ptr<void> state(std::type_index type) const;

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
  GMainLoopPtr loop_;
  RunCallback callback_;

  mutable std::mutex state_mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> state_;

  std::map<std::string, GtkWidget*> windows_;  // GTK owns top-level windows
  std::map<std::string, WebKitWebView*> webviews_;
  std::map<std::string, GRef<WebKitWebContext>> web_contexts_;
  std::map<std::string, std::string> application_loads_;

  int exit_status_ = 0;
  bool ending_ = false;                  // an exit was accepted; the loop is stopping
  std::atomic<bool> loop_ended_{false};  // the loop has returned
  std::atomic<bool> restart_requested_{false};
};

}  // namespace orvane::shell
