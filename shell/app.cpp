#include "shell/app.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "shell/app_core.h"
#include "shell/data_directory.h"
#include "shell/glib_callback.h"
#include "shell/opener.h"
#include "shell/script_arguments.h"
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

void App::set_state(std::type_index type, std::shared_ptr<void> value) const {
  core_->set_state(type, std::move(value));
}

std::shared_ptr<void> App::get_state(std::type_index type) const { return core_->state(type); }

void App::evaluate_script(const std::string& webview_label, const std::string& script) const {
  WebKitWebView* view = core_->webview(webview_label);
  if (view == nullptr) return;
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

void App::call_function(const std::string& webview_label, const std::string& body,
                        const std::vector<std::pair<std::string, std::string>>& arguments) const {
  WebKitWebView* view = core_->webview(webview_label);
  if (view == nullptr) return;
  // Ours to free: the engine only reads the dictionary (see script_arguments.h).
  const GVariantPtr values = script_arguments(arguments);
  webkit_web_view_call_async_javascript_function(view, body.c_str(),
                                                 static_cast<gssize>(body.size()), values.get(),
                                                 nullptr, nullptr, nullptr, nullptr, nullptr);
}

void App::load(const std::string& webview_label, const std::string& address) const {
  WebKitWebView* view = core_->webview(webview_label);
  if (view != nullptr) webkit_web_view_load_uri(view, address.c_str());
}

void App::load_past_policy(const std::string& webview_label, const std::string& address) const {
  WebKitWebView* view = core_->webview(webview_label);
  if (view == nullptr) return;
  // The handler sees parsed addresses: compare in the same form.
  auto parsed = url::parse(address);
  if (!parsed) return;
  core_->expect_application_load(webview_label, parsed->href());
  webkit_web_view_load_uri(view, parsed->href().c_str());
}

std::string App::webview_uri(const std::string& webview_label) const {
  WebKitWebView* view = core_->webview(webview_label);
  const gchar* uri = view != nullptr ? webkit_web_view_get_uri(view) : nullptr;
  return uri != nullptr ? uri : "";
}

bool App::has_webview(const std::string& webview_label) const {
  return core_->webview(webview_label) != nullptr;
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
  GBytesPtr bytes(g_bytes_new(icon.pixels.data(), icon.pixels.size()));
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

// Asks the instance that owns the application's name on the session bus to show its window.
// The toolkit's own run does that for a remote instance and leaves the bus as it should.
void hand_over(GApplication* remote) {
  GDBusConnection* bus = g_application_get_dbus_connection(remote);
  auto held_bus = bus ? GRef<GDBusConnection>::retain(bus) : GRef<GDBusConnection>();
  (void)g_application_run(remote, 0, nullptr);
  // The request may still be queued; it must leave before this process ends.
  if (held_bus) g_dbus_connection_flush_sync(held_bus.get(), nullptr, nullptr);
}

// The lock file in the web data directory. Two processes on one web data directory each keep
// their own view of the stores (local storage, cookies) and overwrite each other's writes, so
// only the process holding this lock may use it. Without a data directory there is nothing to
// guard; when the directory cannot be made, building the web view reports it.
constexpr const char* kWebDataLockName = "instance.lock";

Result<FileLock, LockError> lock_web_data(const std::string& identifier) {
  auto directory = web_data_directory_for(identifier);
  if (!directory || !make_private_directory(*directory)) return FileLock();
  return FileLock::take(*directory / kWebDataLockName);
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

  // With the identifier as its application id, the toolkit application owns that name on the
  // session bus, and a later launch finds this instance there instead of opening the same web
  // data a second time. Without a session bus the registration succeeds as a lone instance.
  const bool unique = descriptor.identifier_as_toolkit_id;
  auto toolkit_app = GRef<GtkApplication>::adopt(
      gtk_application_new(unique ? descriptor.identifier.c_str() : nullptr,
                          unique ? G_APPLICATION_DEFAULT_FLAGS : G_APPLICATION_NON_UNIQUE));
  GApplication* gapp = G_APPLICATION(toolkit_app.get());
  GErrorPtr error;
  if (!g_application_register(gapp, nullptr, out(error))) {
    return unexpected(BuildError{BuildError::Kind::kToolkit,
                                 error ? error->message : "application registration failed"});
  }
  if (g_application_get_is_remote(gapp)) {
    hand_over(gapp);
    return unexpected(BuildError{BuildError::Kind::kHandedOver, "the application is running"});
  }

  // The lock holds where the bus cannot help: no session bus, or another session's bus.
  auto web_data_lock = lock_web_data(descriptor.identifier);
  if (!web_data_lock) {
    if (web_data_lock.error().kind == LockError::Kind::kBusy) {
      std::fprintf(stderr, "%s: another instance is using the web data (%s); this launch ends\n",
                   descriptor.identifier.c_str(), web_data_lock.error().message.c_str());
      return unexpected(BuildError{BuildError::Kind::kHandedOver, "the application is running"});
    }
    std::fprintf(stderr, "%s: running without the web data lock: %s\n",
                 descriptor.identifier.c_str(), web_data_lock.error().message.c_str());
    web_data_lock = FileLock();
  }

  if (descriptor.default_window_icon) set_default_icon(*descriptor.default_window_icon);
  auto core = std::make_shared<AppCore>(
      AppParts{std::move(descriptor), facilities_, setup_, schemes_, bridge_},
      std::move(toolkit_app), std::move(*web_data_lock));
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

  g_main_loop_run(loop_.get());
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
  auto windows = windows_;
  for (auto& [label, window] : windows) gtk_widget_destroy(window);
  windows_.clear();
  webviews_.clear();
  web_contexts_.clear();
  std::lock_guard lock(state_mutex_);
  state_.clear();
}

// Lets the relaunched process become the instance: it would otherwise find this one still on the
// bus or still holding the lock, and hand over to a process that is about to end.
void AppCore::give_up_instance() {
  GApplication* gapp = G_APPLICATION(toolkit_app_.get());
  GDBusConnection* bus = g_application_get_dbus_connection(gapp);
  if (const char* id = g_application_get_application_id(gapp); bus != nullptr && id != nullptr) {
    // Synchronous: once the bus has answered, the name is free for the new process.
    GVariantPtr answer(g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
        g_variant_new("(s)", id), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr,
        nullptr));
  }
  web_data_lock_.release();
}

}  // namespace orvane::shell
