#include "shell/app.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "shell/app_core.h"
#include "shell/glib_callback.h"
#include "shell/opener.h"

namespace orvane::shell {

AppCore::~AppCore() = default;

void AppCore::emit(App& app, RunEvent event) {
  if (callback) callback(app, std::move(event));
}

void AppCore::raise_exit(App& app, std::optional<int> code) {
  if (ending) return;
  ExitRequested request(code);
  emit(app, &request);
  if (request.prevented()) return;
  ending = true;
  exit_status = code.value_or(0);
  g_main_loop_quit(loop.get());
}

void AppCore::window_destroyed(App& app, const std::string& label) {
  windows.erase(label);
  if (windows.empty()) raise_exit(app, std::nullopt);
}

const Descriptor& App::descriptor() const { return core_->descriptor; }

void App::request_exit(int code) const {
  if (core_->loop_ended) {
    // Nothing would ever handle the request: end the process here and now.
    std::exit(code);
  }
  post_to_main([core = core_, code] {
    App app(core);
    core->raise_exit(app, code);
  });
}

void App::request_restart(int code) const {
  core_->restart_requested = true;
  request_exit(code);
}

void App::set_state(std::type_index type, std::shared_ptr<void> value) const {
  std::lock_guard lock(core_->state_mutex);
  core_->state[type] = std::move(value);
}

std::shared_ptr<void> App::get_state(std::type_index type) const {
  std::lock_guard lock(core_->state_mutex);
  auto found = core_->state.find(type);
  return found == core_->state.end() ? nullptr : found->second;
}

void App::evaluate_script(const std::string& webview_label, const std::string& script) const {
  auto found = core_->webviews.find(webview_label);
  if (found == core_->webviews.end()) return;
  webkit_web_view_evaluate_javascript(found->second, script.c_str(),
                                      static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void App::call_function(const std::string& webview_label, const std::string& body,
                        const std::vector<std::pair<std::string, std::string>>& arguments) const {
  auto found = core_->webviews.find(webview_label);
  if (found == core_->webviews.end()) return;
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  for (const auto& [name, value] : arguments) {
    g_variant_builder_add(&builder, "{sv}", name.c_str(), g_variant_new_string(value.c_str()));
  }
  webkit_web_view_call_async_javascript_function(
      found->second, body.c_str(), static_cast<gssize>(body.size()), g_variant_builder_end(&builder),
      nullptr, nullptr, nullptr, nullptr, nullptr);
}

std::string App::webview_uri(const std::string& webview_label) const {
  auto found = core_->webviews.find(webview_label);
  if (found == core_->webviews.end()) return {};
  const gchar* uri = webkit_web_view_get_uri(found->second);
  return uri != nullptr ? uri : "";
}

bool App::has_webview(const std::string& webview_label) const {
  return core_->webviews.count(webview_label) != 0;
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

}  // namespace

Result<App, BuildError> AppBuilder::build(Descriptor descriptor) {
  // The program name becomes the X11 WM_CLASS and the Wayland app_id, so desktops match the
  // window to the desktop entry named after the identifier. The toolkit application itself gets
  // no identifier: every launch stays an independent instance.
  g_set_prgname(descriptor.config.identifier.c_str());
  g_set_application_name(descriptor.config.product_name.c_str());

  if (!gtk_init_check(nullptr, nullptr)) {
    return unexpected(BuildError{BuildError::Kind::kToolkit, display_error()});
  }

  auto core = std::make_shared<AppCore>();
  core->toolkit_app = GRef<GtkApplication>::adopt(
      gtk_application_new(descriptor.config.app.identifier_as_toolkit_id
                              ? descriptor.config.identifier.c_str()
                              : nullptr,
                          G_APPLICATION_NON_UNIQUE));
  GError* raw_error = nullptr;
  if (!g_application_register(G_APPLICATION(core->toolkit_app.get()), nullptr, &raw_error)) {
    GErrorPtr error(raw_error);
    return unexpected(BuildError{BuildError::Kind::kToolkit,
                                 error ? error->message : "application registration failed"});
  }
  core->loop.reset(g_main_loop_new(nullptr, FALSE));
  core->descriptor = std::move(descriptor);
  core->facilities = facilities_;
  core->setup = setup_;
  core->schemes = schemes_;
  core->bridge = bridge_;
  if (core->descriptor.default_window_icon) set_default_icon(*core->descriptor.default_window_icon);

  App app(core);
  for (auto& facility : core->facilities) {
    if (facility.on_start) facility.on_start(app);
  }
  return app;
}

int run(App& app, RunCallback callback) {
  AppCore& core = app.core();
  core.callback = std::move(callback);

  post_to_main(
      [&app, &core] {
        core.emit(app, Ready{});
        if (!core.setup) return;
        auto result = core.setup(app);
        if (!result) {
          std::fprintf(stderr, "Failed to setup app: error encountered during setup hook: %s\n",
                       result.error().c_str());
          core.ending = true;
          core.exit_status = 101;
          g_main_loop_quit(core.loop.get());
        }
      },
      G_PRIORITY_HIGH);

  g_main_loop_run(core.loop.get());
  core.ending = true;
  core.loop_ended = true;

  core.emit(app, LoopEnded{});
  for (auto& facility : core.facilities) {
    if (facility.on_exit) facility.on_exit(app);
  }
  // Release what the shell holds for the application.
  auto windows = core.windows;
  for (auto& [label, window] : windows) gtk_widget_destroy(window);
  core.windows.clear();
  core.downloads.clear();
  core.webviews.clear();
  core.web_contexts.clear();
  {
    std::lock_guard lock(core.state_mutex);
    core.state.clear();
  }
  if (core.restart_requested) {
    relaunch_self();
    return 0;
  }
  return core.exit_status;
}

}  // namespace orvane::shell
