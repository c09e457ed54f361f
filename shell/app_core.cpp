#include "shell/app_core.h"

#include "shell/webview_window_private.h"

namespace orvane::shell {

AppCore::AppCore(AppParts parts, GRef<GtkApplication> toolkit_app, FileLock web_data_lock)
    : parts_(std::move(parts)),
      toolkit_app_(std::move(toolkit_app)),
      web_data_lock_(std::move(web_data_lock)),
      loop_(GRef<GMainLoop>::adopt(g_main_loop_new(nullptr, FALSE))) {}

AppCore::~AppCore() = default;

WebviewWindow* AppCore::window(const std::string& label) const {
  auto found = windows_.find(label);
  return found == windows_.end() ? nullptr : found->second.get();
}

WebviewWindow* AppCore::window_of(WebKitWebView* view) const {
  for (const auto& [label, window] : windows_) {
    if (view != nullptr && window->view() == view) return window.get();
  }
  return nullptr;
}

WebviewWindow& AppCore::add_window(std::unique_ptr<WebviewWindow> window) {
  const std::string label = window->label();
  return *(windows_[label] = std::move(window));
}

void AppCore::present_windows() const {
  for (const auto& [label, window] : windows_) window->present();
}

WebKitWebContext* AppCore::web_context(const std::string& key) const {
  auto found = web_contexts_.find(key);
  return found == web_contexts_.end() ? nullptr : found->second.get();
}

void AppCore::add_web_context(const std::string& key, GRef<WebKitWebContext> context) {
  web_contexts_.emplace(key, std::move(context));
}

void AppCore::emit(App& app, RunEvent event) {
  if (callback_) callback_(app, std::move(event));
}

void AppCore::raise_exit(App& app, std::optional<int> code) {
  if (ending_) return;
  ExitRequested request(code);
  emit(app, &request);
  if (request.prevented()) return;
  ending_ = true;
  exit_status_ = code.value_or(0);
  end_web_processes();
  g_main_loop_quit(loop_.get());
}

// A web process busy in a page's endless loop does not notice that its view or the whole
// application is gone, and would spin on for seconds: it is ended here, at once. The page gets
// no unload events, as with any exit.
void AppCore::end_web_processes() {
  for (const auto& [label, window] : windows_) window->end_web_process();
}

void AppCore::window_destroyed(App& app, const std::string& label) {
  auto found = windows_.find(label);
  if (found == windows_.end()) return;
  // The window goes once the loop's exit is decided: its view's process is ended with the others.
  const std::unique_ptr<WebviewWindow> closed = std::move(found->second);
  windows_.erase(found);
  if (!windows_.empty() || ending_) return;
  raise_exit(app, std::nullopt);
  if (ending_) closed->end_web_process();
}

}  // namespace orvane::shell
