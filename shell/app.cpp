#include "shell/app.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "shell/app_core.h"
#include "shell/glib_callback.h"
#include "shell/opener.h"
#include "shell/private_files.h"
#include "shell/session_end.h"
#include "shell/single_instance.h"
#include "shell/webview_window_private.h"
#include "url/url.h"

namespace orvane::shell {

const Descriptor& App::descriptor() const { return core_->descriptor(); }

void App::request_exit(int code) const {
  if (core_->loop_ended()) {
    // Nothing would ever handle the request: end the process here and now.
    std::exit(code);
  }
  post_to_main([core = core_, code] {
    App app(core);
    core->raise_exit(app, code);
  });
}

void App::request_restart(int code) const {
  core_->request_restart();
  request_exit(code);
}

void App::evaluate_script(const std::string& webview_label, const std::string& script) const {
  if (WebviewWindow* window = core_->window(webview_label)) window->evaluate_script(script);
}

void App::call_function(const std::string& webview_label, const std::string& body,
                        const std::vector<std::pair<std::string, std::string>>& arguments) const {
  if (WebviewWindow* window = core_->window(webview_label)) window->call_function(body, arguments);
}

void App::load(const std::string& webview_label, const std::string& address) const {
  if (WebviewWindow* window = core_->window(webview_label)) window->load(address);
}

void App::load_past_policy(const std::string& webview_label, const std::string& address) const {
  WebviewWindow* window = core_->window(webview_label);
  if (window == nullptr || window->view() == nullptr) return;
  // The handler sees parsed addresses: compare in the same form.
  auto parsed = url::parse(address);
  if (!parsed) return;
  window->load_past_policy(*parsed);
}

std::string App::webview_uri(const std::string& webview_label) const {
  WebviewWindow* window = core_->window(webview_label);
  return window != nullptr ? window->uri() : "";
}

bool App::has_webview(const std::string& webview_label) const {
  WebviewWindow* window = core_->window(webview_label);
  return window != nullptr && window->view() != nullptr;
}

bool App::admit_hand_off(const std::string& webview_label, std::string_view address,
                         Gesture gesture) const {
  WebviewWindow* window = core_->window(webview_label);
  return window != nullptr && window->admit_hand_off(address, gesture);
}

AppBuilder::AppBuilder() = default;

AppBuilder& AppBuilder::uri_scheme(std::string name, SchemeHandler handler, bool cors_enabled) {
  std::erase_if(schemes_, [&](const UriScheme& s) { return s.name == name; });
  schemes_.push_back(UriScheme{std::move(name), std::move(handler), cors_enabled});
  return *this;
}

AppBuilder& AppBuilder::page_bridge(PageBridgeHooks hooks) {
  bridge_ = std::move(hooks);
  return *this;
}

AppBuilder& AppBuilder::facility(Facility facility) {
  std::erase_if(facilities_, [&](const Facility& f) { return f.name == facility.name; });
  facilities_.push_back(std::move(facility));
  return *this;
}

AppBuilder& AppBuilder::setup(SetupStep step) {
  setup_ = std::move(step);
  return *this;
}

namespace {

std::string display_error() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* x11 = std::getenv("DISPLAY");
  std::string name = wayland && *wayland ? wayland : x11 && *x11 ? x11 : "";
  return name.empty() ? "no display is set (neither WAYLAND_DISPLAY nor DISPLAY)"
                      : "cannot open display " + name;
}

void set_default_icon(const RgbaImage& icon) {
  if (icon.width <= 0 || icon.height <= 0 ||
      icon.pixels.size() != static_cast<std::size_t>(icon.width) * icon.height * 4) {
    return;
  }
  const auto bytes = GRef<GBytes>::adopt(g_bytes_new(icon.pixels.data(), icon.pixels.size()));
  auto pixbuf = GRef<GdkPixbuf>::adopt(gdk_pixbuf_new_from_bytes(
      bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4));
  gtk_window_set_default_icon(pixbuf.get());
}

// Starts this executable again, detached, with the arguments it was started with.
void relaunch_self() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  std::size_t start = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i] == '\0') {
      arguments.emplace_back(all.substr(start, i - start));
      start = i + 1;
    }
  }
  if (!arguments.empty()) arguments.erase(arguments.begin());  // the program name
  (void)spawn_detached(Launcher{"/proc/self/exe", std::move(arguments), std::nullopt});
}

}  // namespace

Result<App, BuildError> AppBuilder::build(Descriptor descriptor) {
  // The program name becomes the X11 WM_CLASS and the Wayland app_id, so desktops match the
  // window to the desktop entry named after the identifier.
  g_set_prgname(descriptor.identifier.c_str());
  g_set_application_name(descriptor.product_name.c_str());

  if (!gtk_init_check(nullptr, nullptr)) {
    return unexpected(BuildError{BuildError::Kind::kToolkit, display_error()});
  }

  // With the identifier as its application id, the instance owns that name on the session bus,
  // and a later launch finds it there instead of opening the same web data a second time.
  auto instance = become_instance(descriptor.identifier, descriptor.identifier_as_toolkit_id);
  if (!instance) return unexpected(std::move(instance.error()));
  // The data directory and the folders above it exist now (made with the player's mask); what
  // comes next in it, from this process or the engine's, is private.
  keep_new_files_private();

  if (descriptor.default_window_icon) set_default_icon(*descriptor.default_window_icon);
  GApplication* gapp = G_APPLICATION(instance->toolkit_app.get());  // the core holds it
  auto core = std::make_shared<AppCore>(
      AppParts{std::move(descriptor), facilities_, setup_, schemes_, bridge_},
      std::move(instance->toolkit_app), std::move(instance->web_data_lock));
  // Another launch handed over: show the window it would have opened. Before the set-up step
  // there is none yet, and the window comes up shown when it is made.
  connect_signal<void(GApplication*)>(gapp, "activate",
                                      [weak = core->weak_from_this()](GApplication*) {
                                        if (auto owner = weak.lock()) owner->present_windows();
                                      });

  App app(core);
  for (const auto& facility : core->facilities()) {
    if (facility.on_start) facility.on_start(app);
  }
  return app;
}

int run(App& app, RunCallback callback) { return app.core().run(app, std::move(callback)); }

int AppCore::run(App& app, RunCallback callback) {
  callback_ = std::move(callback);

  post_to_main(
      [&app, this] {
        emit(app, Ready{});
        if (!parts_.setup) return;
        auto result = parts_.setup(app);
        if (!result) {
          std::fprintf(stderr, "Failed to setup app: error encountered during setup hook: %s\n",
                       result.error().c_str());
          ending_ = true;
          exit_status_ = 101;
          g_main_loop_quit(loop_.get());
        }
      },
      G_PRIORITY_HIGH);

  {
    const SessionSignals session_signals(app);
    g_main_loop_run(loop_.get());
  }
  ending_ = true;
  loop_ended_ = true;

  emit(app, LoopEnded{});
  for (const auto& facility : parts_.facilities) {
    if (facility.on_exit) facility.on_exit(app);
  }
  release();
  if (restart_requested_) {
    give_up_instance();
    relaunch_self();
    return 0;
  }
  return exit_status_;
}

// Releases what the shell holds for the application.
void AppCore::release() {
  std::vector<GRef<GtkWidget>> windows;
  for (const auto& [label, window] : windows_) {
    windows.push_back(GRef<GtkWidget>::retain(GTK_WIDGET(window->window())));
  }
  // Each window lets go of itself as it is destroyed.
  for (const auto& window : windows) gtk_widget_destroy(window.get());
  windows_.clear();
  web_contexts_.clear();
}

// Lets the relaunched process become the instance: it would otherwise find this one still on the
// bus or still holding the lock, and hand over to a process that is about to end.
void AppCore::give_up_instance() {
  GApplication* gapp = G_APPLICATION(toolkit_app_.get());
  GDBusConnection* bus = g_application_get_dbus_connection(gapp);
  if (const char* id = g_application_get_application_id(gapp); bus != nullptr && id != nullptr) {
    // Synchronous: once the bus has answered, the name is free for the new process.
    const auto answer = GRef<GVariant>::adopt(g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
        g_variant_new("(s)", id), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr,
        nullptr));
  }
  web_data_lock_.release();
}

}  // namespace orvane::shell
