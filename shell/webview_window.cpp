#include "shell/webview_window.h"

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "shell/app_core.h"
#include "shell/webview_window_private.h"
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif
#include "shell/color_scheme.h"
#include "shell/data_directory.h"
#include "shell/glib_callback.h"
#include "shell/log_text.h"
#include "shell/opener.h"
#include "shell/script_arguments.h"
#include "shell/web_context.h"

namespace orvane::shell {
namespace {

void apply_settings(WebKitSettings* settings) {
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_enable_webgl(settings, TRUE);
  webkit_settings_set_enable_webaudio(settings, TRUE);
  webkit_settings_set_enable_page_cache(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
}

GRef<WebKitUserContentManager> make_content_manager(const std::vector<std::string>& scripts) {
  auto manager = GRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  for (const auto& source : scripts) {
    const auto script = GRef<WebKitUserScript>::adopt(
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    webkit_user_content_manager_add_script(manager.get(), script.get());
  }
  const auto keys = GRef<WebKitUserScript>::adopt(webkit_user_script_new_for_world(
      history_keys_script(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kKeysWorld, nullptr, nullptr));
  webkit_user_content_manager_add_script(manager.get(), keys.get());
  return manager;
}

std::optional<Monitor> primary_monitor() {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
  if (monitor == nullptr) return std::nullopt;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  return Monitor{gdk_monitor_get_scale_factor(monitor),
                 Rect{area.x, area.y, area.width, area.height}};
}

bool is_wayland() {
#ifdef GDK_WINDOWING_WAYLAND
  return GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default());
#else
  return false;
#endif
}

// What a navigation may spend of the hand-off budget. The engine says nothing of the frame that
// asks for a navigation, nor of its document, when it first asks; a redirect it follows carries
// the request headers it set itself, which no page can set: "Sec-Fetch-Dest" tells a top-level
// load from a frame's. The referrer only narrows that: a page can leave it out or cut it, never
// name another origin, so a top-level navigation that a frame of another origin started (or
// that hides where it came from) gets nothing.
Gesture gesture_of(WebKitNavigationAction* action, WebKitURIRequest* request,
                   const std::string& own_origin) {
  if (webkit_navigation_action_is_user_gesture(action)) return Gesture::kClaimed;
  if (!webkit_navigation_action_is_redirect(action)) return Gesture::kNone;
  if (request_header(request, "Sec-Fetch-Dest") != "document") return Gesture::kNone;
  const auto referrer = url::parse(request_header(request, "Referer"));
  return referrer && referrer->origin() == own_origin ? Gesture::kPageRedirect : Gesture::kNone;
}

WebProcessEnd process_end_of(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return WebProcessEnd::kCrashed;
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return WebProcessEnd::kMemoryLimit;
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return WebProcessEnd::kEndedByApplication;
  }
  return WebProcessEnd::kCrashed;
}

// A posted value as the engine gives it to this process: a JavaScript value of a context of our
// own, which no page script can reach. Its length and head are read there, without copying it.
class PostedValue final : public ScriptMessage {
 public:
  explicit PostedValue(JSCValue* value)
      : value_(value != nullptr && jsc_value_is_string(value) ? value : nullptr) {}

  std::size_t length() const override {
    if (value_ == nullptr) return 0;
    const auto length = GRef<JSCValue>::adopt(jsc_value_object_get_property(value_, "length"));
    const double units = jsc_value_to_double(length.get());
    return units > 0 ? static_cast<std::size_t>(units) : 0;
  }

  std::optional<std::string> text(std::size_t max_bytes) const override {
    if (value_ == nullptr) return std::string();
    // Every UTF-16 unit becomes at least one byte of UTF-8.
    if (length() > max_bytes) return std::nullopt;
    return bytes_of(value_, max_bytes);
  }

  std::string head(std::size_t count) const override {
    if (value_ == nullptr) return {};
    const auto head = GRef<JSCValue>::adopt(
        jsc_value_object_invoke_method(value_, "slice", G_TYPE_DOUBLE, 0.0, G_TYPE_DOUBLE,
                                       static_cast<double>(count), G_TYPE_NONE));
    return bytes_of(head.get(), 4 * count).value_or(std::string());
  }

 private:
  static std::optional<std::string> bytes_of(JSCValue* value, std::size_t max_bytes) {
    const auto bytes = GRef<GBytes>::adopt(jsc_value_to_string_as_bytes(value));
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
    if (size > max_bytes) return std::nullopt;
    return std::string(data == nullptr ? "" : data, size);
  }

  JSCValue* value_;
};

}  // namespace

std::string header_value(SoupMessageHeaders* headers, const char* name) {
  const char* value = headers ? soup_message_headers_get_one(headers, name) : nullptr;
  return value ? value : "";
}

std::string request_header(WebKitURIRequest* request, const char* name) {
  return header_value(request ? webkit_uri_request_get_http_headers(request) : nullptr, name);
}

WebviewWindowBuilder::WebviewWindowBuilder(App app, std::string label, url::Url start_address)
    : app_(std::move(app)) {
  options_.label = std::move(label);
  options_.start_address = std::move(start_address);
  options_.geometry.inner_size = Size{800, 600};
}

WebviewWindowBuilder& WebviewWindowBuilder::title(std::string title) {
  options_.title = std::move(title);
  return *this;
}

WebviewWindowBuilder& WebviewWindowBuilder::inner_size(int width, int height) {
  options_.geometry.inner_size = Size{width, height};
  return *this;
}

WebviewWindowBuilder& WebviewWindowBuilder::min_inner_size(int width, int height) {
  options_.geometry.min_size = Size{width, height};
  return *this;
}

WebviewWindowBuilder& WebviewWindowBuilder::center() {
  options_.geometry.center = true;
  return *this;
}

WebviewWindowBuilder& WebviewWindowBuilder::prevent_overflow(Size margin) {
  options_.geometry.overflow_margin = margin;
  return *this;
}

WebviewWindowBuilder& WebviewWindowBuilder::page_scripts(std::vector<std::string> scripts) {
  options_.scripts = std::move(scripts);
  return *this;
}

WebviewWindowBuilder& WebviewWindowBuilder::on_navigation(NavigationHandler handler) {
  options_.navigation_handler = std::move(handler);
  return *this;
}

WebviewWindowBuilder& WebviewWindowBuilder::on_load_failed(LoadFailureHandler handler) {
  options_.load_failure_handler = std::move(handler);
  return *this;
}

WebviewWindowBuilder& WebviewWindowBuilder::on_web_process_ended(WebProcessEndHandler handler) {
  options_.process_end_handler = std::move(handler);
  return *this;
}

WebviewWindowBuilder& WebviewWindowBuilder::on_page_committed(PageCommittedHandler handler) {
  options_.committed_handler = std::move(handler);
  return *this;
}

WebviewWindowBuilder& WebviewWindowBuilder::on_main_response(MainResponseHandler handler) {
  options_.main_response_handler = std::move(handler);
  return *this;
}

WebviewWindowBuilder& WebviewWindowBuilder::on_download(DownloadHandler handler,
                                                        SaveDialog dialog) {
  options_.download_handler = std::move(handler);
  options_.save_dialog = std::move(dialog);
  return *this;
}

WebviewWindowBuilder& WebviewWindowBuilder::on_reload(ReloadHandler handler) {
  options_.reload_handler = std::move(handler);
  return *this;
}

Result<void, std::string> WebviewWindowBuilder::build() {
  AppCore& core = app_.core();
  if (core.window(options_.label) != nullptr) {
    return unexpected("a window labelled '" + options_.label + "' already exists");
  }
  auto window = WebviewWindow::make(app_, std::move(options_));
  if (!window) return unexpected(window.error());
  WebviewWindow& shown = core.add_window(std::move(*window));
  follow_desktop_color_scheme();
  shown.show();
  return {};
}

Result<std::unique_ptr<WebviewWindow>, std::string> WebviewWindow::make(App app,
                                                                        WindowOptions options) {
  AppCore& core = app.core();
  auto context = web_context_for(core, web_data_directory_for(core.descriptor().identifier));
  if (!context) return unexpected(context.error());
  return std::unique_ptr<WebviewWindow>(
      new WebviewWindow(std::move(app), std::move(options), *context));
}

WebviewWindow::WebviewWindow(App app, WindowOptions options, WebKitWebContext* context)
    : app_(std::move(app)),
      options_(std::move(options)),
      own_origin_(options_.start_address.origin()),
      hand_offs_(std::chrono::steady_clock::now()) {
  make_view(context);
  connect_signals();
  // The page starts loading before the window is made: the engine launches its web process
  // while the toolkit sets up the window and its theme.
  webkit_web_view_load_uri(view_.get(), options_.start_address.href().c_str());
  make_window();
}

WebviewWindow::~WebviewWindow() {
  downloads_.reset();
  for (const auto& [instance, id] : std::exchange(connections_, {})) {
    g_signal_handler_disconnect(instance, id);
  }
}

void WebviewWindow::make_view(WebKitWebContext* context) {
  const auto content = make_content_manager(options_.scripts);
  auto settings = GRef<WebKitSettings>::adopt(webkit_settings_new());
  apply_settings(settings.get());
  view_ = GRef<WebKitWebView>::sink(WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                   content.get(), "settings", settings.get(), nullptr)));
  if (WebKitInputMethodContext* input = webkit_web_view_get_input_method_context(view_.get())) {
    webkit_input_method_context_set_enable_preedit(input, FALSE);
  }
}

// Every signal of the view, in one place. The engine's questions each have one handler here;
// where a decision is made in another file, the comment at the split says which.
void WebviewWindow::connect_signals() {
  WebKitWebView* view = view_.get();
  on<gboolean(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType)>(
      view, "decide-policy",
      [this](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
        return decide_policy(decision, type);
      });
  on<void(WebKitWebView*, WebKitLoadEvent)>(
      view, "load-changed", [this](WebKitWebView*, WebKitLoadEvent event) { load_changed(event); });
  on<gboolean(WebKitWebView*, WebKitLoadEvent, gchar*, GError*)>(
      view, "load-failed", [this](WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error) {
        return load_failed(uri, error);
      });
  on<void(WebKitWebView*, WebKitWebProcessTerminationReason)>(
      view, "web-process-terminated",
      [this](WebKitWebView*, WebKitWebProcessTerminationReason reason) {
        web_process_ended(reason);
      });
  // The user's input: webview_input.cpp.
  on<gboolean(GtkWidget*, GdkEventButton*)>(
      view, "button-press-event",
      [this](GtkWidget*, GdkEventButton* event) { return button_pressed(event); });
  on<gboolean(GtkWidget*, GdkEventButton*)>(
      view, "button-release-event",
      [this](GtkWidget*, GdkEventButton* event) { return button_released(event); });
  on<gboolean(GtkWidget*, GdkEventKey*)>(
      view, "key-press-event",
      [this](GtkWidget*, GdkEventKey* event) { return key_pressed(event); });
  // Only what the engine left: the page did not take the key.
  on<gboolean(GtkWidget*, GdkEventKey*)>(
      view, "key-press-event",
      [this](GtkWidget*, GdkEventKey* event) { return key_left_by_view(event); }, G_CONNECT_AFTER);
  on<gboolean(GtkWidget*, GdkEventKey*)>(
      view, "key-release-event",
      [this](GtkWidget*, GdkEventKey* event) { return key_released(event); });
  on<gboolean(GtkWidget*, GdkEvent*)>(view, "focus-out-event", [this](GtkWidget*, GdkEvent*) {
    focus_lost();
    return FALSE;
  });
  on<gboolean(GtkWidget*, GdkDragContext*, gint, gint, guint)>(
      view, "drag-drop", [this](GtkWidget*, GdkDragContext* context, gint, gint, guint time) {
        return drag_dropped(context, time);
      });
  on<void(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData*, guint, guint)>(
      view, "drag-data-received",
      [this](GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint,
             guint time) { drag_data_received(context, data, time); });
  // The context menu: webview_menu.cpp.
  on<gboolean(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*)>(
      view, "context-menu",
      [this](WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit) {
        return context_menu(menu, hit);
      });
  // A page closing its window takes only the web view away; the window stays until the user
  // closes it.
  on<void(WebKitWebView*)>(view, "close",
                           [](WebKitWebView* closing) { gtk_widget_destroy(GTK_WIDGET(closing)); });
  on<void(GtkWidget*)>(view, "destroy", [this](GtkWidget*) { view_destroyed(); });

  // The page's side of the history keys, in a script world of the window's own.
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  const std::string keys_signal = std::string("script-message-received::") + kKeysHandler;
  on<void(WebKitUserContentManager*, WebKitJavascriptResult*)>(
      manager, keys_signal.c_str(),
      [this](WebKitUserContentManager*, WebKitJavascriptResult* result) {
        history_key_left(result);
      });
  webkit_user_content_manager_register_script_message_handler_in_world(manager, kKeysHandler,
                                                                       kKeysWorld);

  // Messages pages post to the bridge's handler reach the application unread.
  const PageBridgeHooks* bridge = app_.core().bridge();
  if (bridge && !bridge->message_handler.empty()) {
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
    const std::string signal = "script-message-received::" + bridge->message_handler;
    on<void(WebKitUserContentManager*, WebKitJavascriptResult*)>(
        content, signal.c_str(), [this](WebKitUserContentManager*, WebKitJavascriptResult* result) {
          message_received(result);
        });
    webkit_user_content_manager_register_script_message_handler(content,
                                                                bridge->message_handler.c_str());
  }
}

void WebviewWindow::make_window() {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  window_ = GRef<GtkWidget>::retain(window);
  gtk_window_set_title(GTK_WINDOW(window), options_.title.c_str());
  gtk_window_set_resizable(GTK_WINDOW(window), TRUE);
  if (is_wayland()) {
    GtkWidget* header = gtk_header_bar_new();
    gtk_header_bar_set_title(GTK_HEADER_BAR(header), options_.title.c_str());
    gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(header), TRUE);
    gtk_header_bar_set_decoration_layout(GTK_HEADER_BAR(header), "menu:minimize,maximize,close");
    gtk_window_set_titlebar(GTK_WINDOW(window), header);
  }

  const Geometry geometry = compute_geometry(options_.geometry, primary_monitor());
  const int scale = [&] {
    auto monitor = primary_monitor();
    return monitor ? std::max(monitor->scale, 1) : 1;
  }();
  gtk_window_set_default_size(GTK_WINDOW(window), geometry.physical_size.width / scale,
                              geometry.physical_size.height / scale);
  if (options_.geometry.min_size) {
    GdkGeometry hints{};
    hints.min_width = options_.geometry.min_size->width;
    hints.min_height = options_.geometry.min_size->height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  if (geometry.position) {
    gtk_window_move(GTK_WINDOW(window), geometry.position->x, geometry.position->y);
  }

  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view_.get()));
  if (options_.download_handler) {
    downloads_ =
        std::make_unique<ViewDownloads>(options_.download_handler, options_.save_dialog,
                                        GTK_WINDOW(window), app_.core().toolkit_app(), presses_);
  }
  // The window's end is the object's: the application lets go of it there.
  on<void(GtkWidget*)>(window, "destroy", [app = app_, label = options_.label](GtkWidget*) {
    App handle = app;
    handle.core().window_destroyed(handle, label);
  });
}

void WebviewWindow::show() {
  gtk_widget_show_all(window_.get());
  gtk_window_present(window());
}

void WebviewWindow::present() const { gtk_window_present(window()); }

void WebviewWindow::end_web_process() const {
  if (view_) webkit_web_view_terminate_web_process(view_.get());
}

void WebviewWindow::disconnect(gpointer instance) {
  std::erase_if(connections_, [instance](const std::pair<gpointer, gulong>& connection) {
    if (connection.first != instance) return false;
    g_signal_handler_disconnect(connection.first, connection.second);
    return true;
  });
}

// The engine's one question about the view: where each kind of decision is made.
gboolean WebviewWindow::decide_policy(WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
      return decide_navigation(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      // An answer to the top document may be put aside by the application (its handler).
      if (decide_main_response(response)) return TRUE;
      // What the view shows and what it saves: webview_downloads.cpp.
      return downloads_ && downloads_->decide_response(response) ? TRUE : FALSE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      break;  // the engine's default: the view opens no window of its own
  }
  return FALSE;
}

bool WebviewWindow::decide_main_response(WebKitResponsePolicyDecision* decision) {
  const MainResponseHandler& handler = options_.main_response_handler;
  if (!handler || !webkit_response_policy_decision_is_main_frame_main_resource(decision)) {
    return false;
  }
  WebKitURIResponse* answer = webkit_response_policy_decision_get_response(decision);
  if (answer == nullptr) return false;
  // The server's words: no value it means is longer than this, and a longer one is left out.
  constexpr std::size_t kMaxHeader = 256;
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(answer);
  std::optional<std::string> retry_after = header_value(headers, "Retry-After");
  if (retry_after->empty() || retry_after->size() > kMaxHeader) retry_after.reset();
  const gchar* uri = webkit_uri_response_get_uri(answer);
  const MainResponse response{uri ? uri : "", webkit_uri_response_get_status_code(answer),
                              std::move(retry_after),
                              header_value(headers, "Content-Length") == "0"};
  if (handler(response) == MainResponseVerdict::kShow) return false;
  webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
  return true;
}

gboolean WebviewWindow::decide_navigation(WebKitNavigationPolicyDecision* decision) {
  const NavigationHandler& handler = options_.navigation_handler;
  if (!handler) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(decision);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const gchar* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  auto target = url::parse(uri ? uri : "");
  if (!target) return FALSE;  // a target that does not parse proceeds
  auto* policy = WEBKIT_POLICY_DECISION(decision);
  // The one address the application itself asked this web view to load goes past the handler,
  // once. The engine tells nothing else of who asked for a load: its address, with a part no
  // page can know, is what marks it.
  if (application_load_ && *application_load_ == target->href()) {
    application_load_.reset();
    webkit_policy_decision_use(policy);
    return TRUE;
  }
  switch (handler(*target)) {
    case NavigationVerdict::kAllow:
      webkit_policy_decision_use(policy);
      return TRUE;
    case NavigationVerdict::kHandOff:
      // The opener's failure changes nothing: the navigation is denied either way.
      if (admit_hand_off(target->href(), gesture_of(action, request, own_origin_))) {
        (void)open_external(target->href());
      }
      break;
    case NavigationVerdict::kDeny:
      break;
  }
  webkit_policy_decision_ignore(policy);
  return TRUE;
}

// The top frame's progress: the page's address, the hand-off budget and the application hear of
// each committed page together.
void WebviewWindow::load_changed(WebKitLoadEvent event) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const gchar* raw = webkit_web_view_get_uri(view_.get());
  const std::string address = raw ? raw : "";
  // Each top-level load of a page of the window's own site may hand one address to the desktop
  // without a user action (its redirect off the site after a login).
  if (const auto page = url::parse(address); page && page->origin() == own_origin_) {
    hand_offs_.note_page_load();
  }
  if (options_.committed_handler) options_.committed_handler(address);
  if (downloads_) downloads_->page_committed(address);
}

gboolean WebviewWindow::load_failed(const gchar* uri, GError* error) {
  if (!options_.load_failure_handler || error == nullptr) return FALSE;
  const LoadFailure failure{uri ? uri : "",
                            load_failure_cause(g_quark_to_string(error->domain), error->code),
                            error->message ? error->message : ""};
  return options_.load_failure_handler(failure) == LoadFailureVerdict::kHandled ? TRUE : FALSE;
}

void WebviewWindow::web_process_ended(WebKitWebProcessTerminationReason reason) {
  if (options_.process_end_handler) options_.process_end_handler(process_end_of(reason));
}

void WebviewWindow::message_received(WebKitJavascriptResult* result) {
  const PostedValue message(webkit_javascript_result_get_js_value(result));
  App handle = app_;
  const PageBridgeHooks* bridge = handle.core().bridge();
  if (bridge && bridge->on_message) bridge->on_message(handle, options_.label, message);
}

// The view is gone and the window stays: what was the view's goes with it.
void WebviewWindow::view_destroyed() {
  downloads_.reset();
  application_load_.reset();
  disconnect(view_.get());
  disconnect(webkit_web_view_get_user_content_manager(view_.get()));
  view_.reset();
}

void WebviewWindow::evaluate_script(const std::string& script) const {
  if (!view_) return;
  webkit_web_view_evaluate_javascript(view_.get(), script.c_str(),
                                      static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

void WebviewWindow::call_function(
    const std::string& body,
    const std::vector<std::pair<std::string, std::string>>& arguments) const {
  if (!view_) return;
  // Ours to free: the engine only reads the dictionary (see script_arguments.h).
  const GRef<GVariant> values = script_arguments(arguments);
  webkit_web_view_call_async_javascript_function(view_.get(), body.c_str(),
                                                 static_cast<gssize>(body.size()), values.get(),
                                                 nullptr, nullptr, nullptr, nullptr, nullptr);
}

void WebviewWindow::load(const std::string& address) const {
  if (view_) webkit_web_view_load_uri(view_.get(), address.c_str());
}

void WebviewWindow::load_past_policy(const url::Url& address) {
  if (!view_) return;
  // The handler sees parsed addresses: the pass is kept in the same form.
  application_load_ = address.href();
  webkit_web_view_load_uri(view_.get(), application_load_->c_str());
}

std::string WebviewWindow::uri() const {
  const gchar* uri = view_ ? webkit_web_view_get_uri(view_.get()) : nullptr;
  return uri != nullptr ? uri : "";
}

bool WebviewWindow::admit_hand_off(std::string_view address, Gesture gesture) {
  const HandOffVerdict verdict = hand_offs_.ask(std::chrono::steady_clock::now(), gesture);
  if (verdict == HandOffVerdict::kDropAndReport) {
    std::fprintf(stderr,
                 "orvane: dropped a hand-off to the desktop of %s and any more until one opens: "
                 "the page asked for more than a few\n",
                 log_text(address).c_str());
  }
  return verdict == HandOffVerdict::kOpen;
}

}  // namespace orvane::shell
