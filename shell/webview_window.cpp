#include "shell/webview_window.h"

#include <memory>
#include <string>
#include <utility>

#include "shell/app_core.h"
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif
#include "shell/color_scheme.h"
#include "shell/data_directory.h"
#include "shell/downloads.h"
#include "shell/glib_callback.h"
#include "shell/opener.h"
#include "shell/user_action.h"
#include "shell/web_context.h"

namespace orvane::shell {
namespace {

// Mouse buttons 8 and 9 of the X11/Wayland numbering are "back" and "forward"; the DOM numbers
// them 3 and 4.
constexpr guint kBackButton = 8;
constexpr guint kForwardButton = 9;

void apply_settings(WebKitSettings* settings) {
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_enable_webgl(settings, TRUE);
  webkit_settings_set_enable_webaudio(settings, TRUE);
  webkit_settings_set_enable_page_cache(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
}

WebKitUserContentManager* make_content_manager(const std::vector<std::string>& scripts) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  for (const auto& source : scripts) {
    const GOwned<WebKitUserScript, webkit_user_script_unref> script(
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    webkit_user_content_manager_add_script(manager, script.get());
  }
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

// Replays a back or forward button on the element under the pointer as a DOM mouse event.
void forward_navigation_button(WebKitWebView* view, const GdkEventButton* event) {
  const int dom_button = event->button == kBackButton ? 3 : 4;
  const char* type = event->type == GDK_BUTTON_PRESS ? "mousedown" : "mouseup";
  const int buttons = event->type == GDK_BUTTON_PRESS ? (dom_button == 3 ? 8 : 16) : 0;
  // Only numbers and a fixed event name go into the script.
  const std::string script =
      "(function(x, y) {"
      " var target = document.elementFromPoint(x, y) || document.documentElement;"
      " if (target) target.dispatchEvent(new MouseEvent('" +
      std::string(type) +
      "', {"
      " bubbles: true, cancelable: true, composed: true, view: window,"
      " clientX: x, clientY: y, button: " +
      std::to_string(dom_button) + ", buttons: " + std::to_string(buttons) +
      " }));"
      "})(" +
      std::to_string(static_cast<int>(event->x)) + ", " +
      std::to_string(static_cast<int>(event->y)) + ");";
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

std::string header(WebKitURIRequest* request, const char* name) {
  SoupMessageHeaders* headers = request ? webkit_uri_request_get_http_headers(request) : nullptr;
  const char* value = headers ? soup_message_headers_get_one(headers, name) : nullptr;
  return value ? value : "";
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
  if (header(request, "Sec-Fetch-Dest") != "document") return Gesture::kNone;
  const auto referrer = url::parse(header(request, "Referer"));
  return referrer && referrer->origin() == own_origin ? Gesture::kPageRedirect : Gesture::kNone;
}

void connect_navigation(const App& app, const std::string& label, WebKitWebView* view,
                        NavigationHandler handler, std::string own_origin) {
  connect_signal<gboolean(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType)>(
      view, "decide-policy",
      [app, label, handler = std::move(handler), own_origin = std::move(own_origin)](
          WebKitWebView*, WebKitPolicyDecision* decision,
          WebKitPolicyDecisionType type) -> gboolean {
        // New-window and response decisions keep the engine's default.
        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION || !handler) return FALSE;
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        const gchar* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
        auto target = url::parse(uri ? uri : "");
        if (!target) return FALSE;  // a target that does not parse proceeds
        // The one address the application itself asked this web view to load goes past the
        // handler, once.
        if (app.core().take_application_load(label, target->href())) {
          webkit_policy_decision_use(decision);
          return TRUE;
        }
        if (handler(*target, gesture_of(action, request, own_origin)) ==
            NavigationVerdict::kAllow) {
          webkit_policy_decision_use(decision);
        } else {
          webkit_policy_decision_ignore(decision);
        }
        return TRUE;
      });
}

void connect_load_events(WebKitWebView* view, LoadFailureHandler failed,
                         PageCommittedHandler committed) {
  if (failed) {
    connect_signal<gboolean(WebKitWebView*, WebKitLoadEvent, gchar*, GError*)>(
        view, "load-failed",
        [failed = std::move(failed)](WebKitWebView*, WebKitLoadEvent, gchar* uri,
                                     GError* error) -> gboolean {
          if (error == nullptr) return FALSE;
          const LoadFailure failure{
              uri ? uri : "", load_failure_cause(g_quark_to_string(error->domain), error->code),
              error->message ? error->message : ""};
          return failed(failure) == LoadFailureVerdict::kHandled ? TRUE : FALSE;
        });
  }
  if (committed) {
    connect_signal<void(WebKitWebView*, WebKitLoadEvent)>(
        view, "load-changed",
        [committed = std::move(committed)](WebKitWebView* view, WebKitLoadEvent event) {
          if (event != WEBKIT_LOAD_COMMITTED) return;
          const gchar* uri = webkit_web_view_get_uri(view);
          committed(uri ? uri : "");
        });
  }
}

void connect_process_end(WebKitWebView* view, WebProcessEndHandler handler) {
  connect_signal<void(WebKitWebView*, WebKitWebProcessTerminationReason)>(
      view, "web-process-terminated",
      [handler = std::move(handler)](WebKitWebView*, WebKitWebProcessTerminationReason reason) {
        switch (reason) {
          case WEBKIT_WEB_PROCESS_CRASHED:
            handler(WebProcessEnd::kCrashed);
            return;
          case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
            handler(WebProcessEnd::kMemoryLimit);
            return;
          case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
            handler(WebProcessEnd::kEndedByApplication);
            return;
        }
        handler(WebProcessEnd::kCrashed);
      });
}

void connect_input(const App& app, WebKitWebView* view) {
  // Real, fresh presses, which no page can make, are what lets a page hand an address to the
  // desktop or put up a save dialog; a save dialog needs a pointer press, Enter or Space.
  auto presses = std::make_shared<FreshPresses>();
  auto on_press = [app, presses](GtkWidget* widget, GdkEvent* event) -> gboolean {
    UserAction action = UserAction::kNone;
    if (event->type == GDK_BUTTON_PRESS) {
      action = UserAction::kPointer;
    } else if (event->type == GDK_KEY_PRESS) {
      action =
          presses->key_pressed(event->key.hardware_keycode, event->key.keyval, event->key.time);
    } else if (event->type == GDK_KEY_RELEASE) {
      presses->key_released(event->key.hardware_keycode);
    }
    if (action == UserAction::kNone) return FALSE;
    if (auto opener = app.state<OpenerState>()) opener->note_user_action();
    if (action == UserAction::kOtherKey) return FALSE;
    if (auto* downloads = downloads_of(WEBKIT_WEB_VIEW(widget))) {
      downloads->note_user_action();
    }
    return FALSE;
  };
  connect_signal<gboolean(GtkWidget*, GdkEvent*)>(view, "button-press-event", on_press);
  connect_signal<gboolean(GtkWidget*, GdkEvent*)>(view, "key-press-event", on_press);
  connect_signal<gboolean(GtkWidget*, GdkEvent*)>(view, "key-release-event", on_press);
  connect_signal<gboolean(GtkWidget*, GdkEvent*)>(view, "focus-out-event",
                                                  [presses](GtkWidget*, GdkEvent*) -> gboolean {
                                                    presses->forget_keys();
                                                    return FALSE;
                                                  });
  auto on_button = [](WebKitWebView* view, GdkEventButton* event) -> gboolean {
    if (event->button != kBackButton && event->button != kForwardButton) return FALSE;
    if (event->type == GDK_BUTTON_PRESS || event->type == GDK_BUTTON_RELEASE) {
      forward_navigation_button(view, event);
    }
    return TRUE;  // the engine must not navigate the history itself
  };
  connect_signal<gboolean(WebKitWebView*, GdkEventButton*)>(view, "button-press-event", on_button);
  connect_signal<gboolean(WebKitWebView*, GdkEventButton*)>(view, "button-release-event",
                                                            on_button);
}

// Each top-level load of a page of the window's own site may hand one address to the desktop
// without a user action (its redirect off the site after a login).
void connect_page_loads(const App& app, WebKitWebView* view, std::string own_origin) {
  connect_signal<void(WebKitWebView*, WebKitLoadEvent)>(
      view, "load-changed",
      [app, own_origin = std::move(own_origin)](WebKitWebView* view, WebKitLoadEvent event) {
        if (event != WEBKIT_LOAD_COMMITTED) return;
        const gchar* uri = webkit_web_view_get_uri(view);
        const auto page = url::parse(uri ? uri : "");
        if (!page || page->origin() != own_origin) return;
        if (auto opener = app.state<OpenerState>()) opener->note_page_load();
      });
}

// Dropped files are taken by the shell and reported as a window event; the page never sees them.
void connect_drops(App app, const std::string& label, WebKitWebView* view) {
  auto taking = std::make_shared<bool>(false);
  connect_signal<gboolean(GtkWidget*, GdkDragContext*, gint, gint, guint)>(
      view, "drag-drop",
      [taking](GtkWidget* widget, GdkDragContext* context, gint, gint, guint time) -> gboolean {
        *taking = true;
        gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
        return TRUE;
      });
  connect_signal<void(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData*, guint, guint)>(
      view, "drag-data-received",
      [app, label, taking](GtkWidget* widget, GdkDragContext* context, gint, gint,
                           GtkSelectionData* data, guint, guint time) {
        if (!*taking) return;
        *taking = false;
        g_signal_stop_emission_by_name(widget, "drag-data-received");
        FilesDropped event{label, {}};
        if (const GStrvPtr uris{gtk_selection_data_get_uris(data)}) {
          for (gchar** uri = uris.get(); *uri != nullptr; ++uri) event.uris.emplace_back(*uri);
        }
        gtk_drag_finish(context, TRUE, FALSE, time);
        App handle = app;
        handle.core().emit(handle, std::move(event));
      });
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
    const GOwned<GBytes, g_bytes_unref> bytes(jsc_value_to_string_as_bytes(value));
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
    if (size > max_bytes) return std::nullopt;
    return std::string(data == nullptr ? "" : data, size);
  }

  JSCValue* value_;
};

// Messages pages post to the bridge's handler reach the application unread.
void connect_message_handler(App app, const std::string& label, WebKitUserContentManager* content,
                             const std::string& name) {
  const std::string signal = "script-message-received::" + name;
  connect_signal<void(WebKitUserContentManager*, WebKitJavascriptResult*)>(
      content, signal.c_str(),
      [app, label](WebKitUserContentManager*, WebKitJavascriptResult* result) {
        const PostedValue message(webkit_javascript_result_get_js_value(result));
        App handle = app;
        const PageBridgeHooks* bridge = handle.core().bridge();
        if (bridge && bridge->on_message) bridge->on_message(handle, label, message);
      });
  webkit_user_content_manager_register_script_message_handler(content, name.c_str());
}

}  // namespace

WebviewWindowBuilder::WebviewWindowBuilder(App app, std::string label, url::Url start_address)
    : app_(std::move(app)), label_(std::move(label)), start_address_(std::move(start_address)) {
  geometry_.inner_size = Size{800, 600};
}

WebviewWindowBuilder& WebviewWindowBuilder::title(std::string title) {
  title_ = std::move(title);
  return *this;
}

WebviewWindowBuilder& WebviewWindowBuilder::inner_size(int width, int height) {
  geometry_.inner_size = Size{width, height};
  return *this;
}

WebviewWindowBuilder& WebviewWindowBuilder::min_inner_size(int width, int height) {
  geometry_.min_size = Size{width, height};
  return *this;
}

WebviewWindowBuilder& WebviewWindowBuilder::center() {
  geometry_.center = true;
  return *this;
}

WebviewWindowBuilder& WebviewWindowBuilder::prevent_overflow(Size margin) {
  geometry_.overflow_margin = margin;
  return *this;
}

WebviewWindowBuilder& WebviewWindowBuilder::page_scripts(std::vector<std::string> scripts) {
  scripts_ = std::move(scripts);
  return *this;
}

WebviewWindowBuilder& WebviewWindowBuilder::on_navigation(NavigationHandler handler) {
  navigation_handler_ = std::move(handler);
  return *this;
}

WebviewWindowBuilder& WebviewWindowBuilder::on_load_failed(LoadFailureHandler handler) {
  load_failure_handler_ = std::move(handler);
  return *this;
}

WebviewWindowBuilder& WebviewWindowBuilder::on_web_process_ended(WebProcessEndHandler handler) {
  process_end_handler_ = std::move(handler);
  return *this;
}

WebviewWindowBuilder& WebviewWindowBuilder::on_page_committed(PageCommittedHandler handler) {
  committed_handler_ = std::move(handler);
  return *this;
}

WebviewWindowBuilder& WebviewWindowBuilder::on_main_response(MainResponseHandler handler) {
  main_response_handler_ = std::move(handler);
  return *this;
}

WebviewWindowBuilder& WebviewWindowBuilder::on_download(DownloadHandler handler,
                                                        SaveDialog dialog) {
  download_handler_ = std::move(handler);
  save_dialog_ = std::move(dialog);
  return *this;
}

Result<WebviewWindow, std::string> WebviewWindowBuilder::build() {
  if (app_.core().has_window(label_)) {
    return unexpected("a window labelled '" + label_ + "' already exists");
  }
  auto view = make_view();
  if (!view) return unexpected(view.error());
  GtkWidget* window = make_window(*view);
  follow_desktop_color_scheme();
  gtk_widget_show_all(window);
  gtk_window_present(GTK_WINDOW(window));
  return WebviewWindow{label_};
}

Result<WebKitWebView*, std::string> WebviewWindowBuilder::make_view() {
  AppCore& core = app_.core();
  auto context = web_context_for(core, web_data_directory_for(core.descriptor().identifier));
  if (!context) return unexpected(context.error());

  auto content = GRef<WebKitUserContentManager>::adopt(make_content_manager(scripts_));
  const PageBridgeHooks* bridge = core.bridge();
  if (bridge && !bridge->message_handler.empty()) {
    connect_message_handler(app_, label_, content.get(), bridge->message_handler);
  }
  auto settings = GRef<WebKitSettings>::adopt(webkit_settings_new());
  apply_settings(settings.get());
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", *context,
                                            "user-content-manager", content.get(), "settings",
                                            settings.get(), nullptr));
  if (WebKitInputMethodContext* input = webkit_web_view_get_input_method_context(view)) {
    webkit_input_method_context_set_enable_preedit(input, FALSE);
  }

  if (navigation_handler_) {
    connect_navigation(app_, label_, view, navigation_handler_, start_address_.origin());
  }
  connect_page_loads(app_, view, start_address_.origin());
  if (main_response_handler_) connect_main_response(view, main_response_handler_);
  connect_load_events(view, load_failure_handler_, committed_handler_);
  if (process_end_handler_) connect_process_end(view, process_end_handler_);
  connect_input(app_, view);
  connect_drops(app_, label_, view);
  // A page closing its window takes only the web view away; the window stays until the user
  // closes it.
  connect_signal<void(WebKitWebView*)>(
      view, "close", [](WebKitWebView* closing) { gtk_widget_destroy(GTK_WIDGET(closing)); });

  g_object_set_data_full(G_OBJECT(view), "orvane-label", g_strdup(label_.c_str()), g_free);
  connect_signal<void(GtkWidget*)>(view, "destroy", [app = app_, label = label_](GtkWidget*) {
    app.core().webview_destroyed(label);
  });

  // The page starts loading before the window is made: the engine launches its web process
  // while the toolkit sets up the window and its theme.
  webkit_web_view_load_uri(view, start_address_.href().c_str());
  return view;
}

GtkWidget* WebviewWindowBuilder::make_window(WebKitWebView* view) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), title_.c_str());
  gtk_window_set_resizable(GTK_WINDOW(window), TRUE);
  if (is_wayland()) {
    GtkWidget* header = gtk_header_bar_new();
    gtk_header_bar_set_title(GTK_HEADER_BAR(header), title_.c_str());
    gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(header), TRUE);
    gtk_header_bar_set_decoration_layout(GTK_HEADER_BAR(header), "menu:minimize,maximize,close");
    gtk_window_set_titlebar(GTK_WINDOW(window), header);
  }

  const Geometry geometry = compute_geometry(geometry_, primary_monitor());
  const int scale = [&] {
    auto monitor = primary_monitor();
    return monitor ? std::max(monitor->scale, 1) : 1;
  }();
  gtk_window_set_default_size(GTK_WINDOW(window), geometry.physical_size.width / scale,
                              geometry.physical_size.height / scale);
  if (geometry_.min_size) {
    GdkGeometry hints{};
    hints.min_width = geometry_.min_size->width;
    hints.min_height = geometry_.min_size->height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  if (geometry.position) {
    gtk_window_move(GTK_WINDOW(window), geometry.position->x, geometry.position->y);
  }

  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  AppCore& core = app_.core();
  core.add_window(label_, window);
  core.add_webview(label_, view);
  if (download_handler_) {
    WebviewDownloads::attach(view, download_handler_, save_dialog_, GTK_WINDOW(window));
  }
  connect_signal<void(GtkWidget*)>(window, "destroy", [app = app_, label = label_](GtkWidget*) {
    App handle = app;
    handle.core().window_destroyed(handle, label);
  });
  return window;
}

}  // namespace orvane::shell
