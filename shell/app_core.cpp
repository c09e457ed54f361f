#include "shell/app_core.h"

namespace orvane::shell {

AppCore::AppCore(AppParts parts, GRef<GtkApplication> toolkit_app, FileLock web_data_lock)
    : parts_(std::move(parts)),
      toolkit_app_(std::move(toolkit_app)),
      web_data_lock_(std::move(web_data_lock)),
      loop_(g_main_loop_new(nullptr, FALSE)) {}

AppCore::~AppCore() = default;

void AppCore::add_window(const std::string& label, GtkWidget* window) { windows_[label] = window; }

void AppCore::add_webview(const std::string& label, WebKitWebView* view) {
  webviews_[label] = view;
}

void AppCore::webview_destroyed(const std::string& label) {
  application_loads_.erase(label);
  webviews_.erase(label);
}

void AppCore::present_windows() const {
  for (const auto& [label, window] : windows_) gtk_window_present(GTK_WINDOW(window));
}

WebKitWebView* AppCore::webview(const std::string& label) const {
  auto found = webviews_.find(label);
  return found == webviews_.end() ? nullptr : found->second;
}

WebKitWebContext* AppCore::web_context(const std::string& key) const {
  auto found = web_contexts_.find(key);
  return found == web_contexts_.end() ? nullptr : found->second.get();
}

void AppCore::add_web_context(const std::string& key, GRef<WebKitWebContext> context) {
  web_contexts_.emplace(key, std::move(context));
}

void AppCore::expect_application_load(const std::string& label, std::string address) {
  application_loads_[label] = std::move(address);
}

bool AppCore::take_application_load(const std::string& label, const std::string& address) {
  auto found = application_loads_.find(label);
  if (found == application_loads_.end() || found->second != address) return false;
  application_loads_.erase(found);
  return true;
}

void AppCore::set_state(std::type_index type, std::shared_ptr<void> value) {
  std::lock_guard lock(state_mutex_);
  state_[type] = std::move(value);
}

std::shared_ptr<void> AppCore::state(std::type_index type) const {
  std::lock_guard lock(state_mutex_);
  auto found = state_.find(type);
  return found == state_.end() ? nullptr : found->second;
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
  for (const auto& [label, view] : webviews_) webkit_web_view_terminate_web_process(view);
}

void AppCore::window_destroyed(App& app, const std::string& label) {
  windows_.erase(label);
  if (windows_.empty()) raise_exit(app, std::nullopt);
}

}  // namespace orvane::shell
