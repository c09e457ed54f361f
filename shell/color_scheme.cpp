#include "shell/color_scheme.h"

#include <gtk/gtk.h>

#include <cstdint>
#include <optional>

#include "shell/glib_handle.h"

namespace orvane::shell {
namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* kNamespace = "org.freedesktop.appearance";
constexpr const char* kKey = "color-scheme";

// The portal's values: 0 no preference, 1 prefer dark, 2 prefer light.
constexpr std::uint32_t kPreferDark = 1;

struct Follower {
  GRef<GDBusConnection> bus;
  bool started = false;
};

Follower& follower() {
  static Follower instance;
  return instance;
}

// Read() wraps the value in one more variant than ReadOne(); unwrap however many there are.
std::optional<std::uint32_t> scheme_from(GVariant* value) {
  auto current = GRef<GVariant>::retain(value);
  while (g_variant_is_of_type(current.get(), G_VARIANT_TYPE_VARIANT)) {
    current = GRef<GVariant>::adopt(g_variant_get_variant(current.get()));
  }
  if (!g_variant_is_of_type(current.get(), G_VARIANT_TYPE_UINT32)) return std::nullopt;
  return g_variant_get_uint32(current.get());
}

void apply(std::uint32_t scheme) {
  GtkSettings* settings = gtk_settings_get_default();
  if (settings == nullptr) return;
  g_object_set(settings, "gtk-application-prefer-dark-theme", scheme == kPreferDark ? TRUE : FALSE,
               nullptr);
}

void on_setting_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                        GVariant* parameters, gpointer) {
  const gchar* name_space = nullptr;
  const gchar* key = nullptr;
  GVariant* raw_value = nullptr;
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
  g_variant_get(parameters, "(&s&sv)", &name_space, &key, &raw_value);
  const auto value = GRef<GVariant>::adopt(raw_value);
  if (g_strcmp0(name_space, kNamespace) != 0 || g_strcmp0(key, kKey) != 0) return;
  if (auto scheme = scheme_from(value.get())) apply(*scheme);
}

void read_setting(const char* method);

void on_read(GObject* source, GAsyncResult* result, gpointer data) {
  const bool was_read_one = data != nullptr;
  GErrorPtr error;
  const auto reply = GRef<GVariant>::adopt(
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, out(error)));
  if (!reply) {
    // Portals before version 2 have only Read().
    if (was_read_one && g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD)) {
      read_setting("Read");
    }
    return;
  }
  const auto value = GRef<GVariant>::adopt(g_variant_get_child_value(reply.get(), 0));
  if (auto scheme = scheme_from(value.get())) apply(*scheme);
}

void read_setting(const char* method) {
  const bool read_one = g_strcmp0(method, "ReadOne") == 0;
  g_dbus_connection_call(follower().bus.get(), kPortalName, kPortalPath, kSettingsInterface, method,
                         g_variant_new("(ss)", kNamespace, kKey), G_VARIANT_TYPE("(v)"),
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_read,
                         read_one ? GINT_TO_POINTER(1) : nullptr);
}

void on_bus(GObject*, GAsyncResult* result, gpointer) {
  GErrorPtr error;
  GDBusConnection* bus = g_bus_get_finish(result, out(error));
  if (bus == nullptr) return;  // no session bus: keep the toolkit's own setting
  follower().bus = GRef<GDBusConnection>::adopt(bus);
  g_dbus_connection_signal_subscribe(bus, kPortalName, kSettingsInterface, "SettingChanged",
                                     kPortalPath, kNamespace, G_DBUS_SIGNAL_FLAGS_NONE,
                                     on_setting_changed, nullptr, nullptr);
  read_setting("ReadOne");
}

}  // namespace

void follow_desktop_color_scheme() {
  if (follower().started) return;
  follower().started = true;
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, nullptr);
}

}  // namespace orvane::shell
