#include "shell/saved_notice.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <memory>
#include <string_view>
#include <utility>

#include "shell/glib_handle.h"
#include "shell/opener.h"

namespace orvane::shell {
namespace {

// The application's action that opens a folder, and the name GLib's notifications refer to it by.
constexpr const char* kOpenFolderAction = "open-download-folder";
constexpr const char* kOpenFolderDetailed = "app.open-download-folder";
// The name a notification server owns on the session bus. GLib sends through it when the
// desktop's own notification services (the portal, GNOME's org.gtk.Notifications) are absent.
constexpr const char* kNotificationsName = "org.freedesktop.Notifications";
// The folders this run saved into: the only ones the action opens. The application's actions
// are on the session bus, where any program could ask for one with any folder.
constexpr std::size_t kMaxFolders = 32;
constexpr std::size_t kMaxPathBytes = 4096;

std::deque<std::string>& saved_folders() {
  static std::deque<std::string> folders;
  return folders;
}

void remember(const std::string& folder) {
  auto& folders = saved_folders();
  std::erase(folders, folder);
  folders.push_back(folder);
  while (folders.size() > kMaxFolders) folders.pop_front();
}

void open_folder(GSimpleAction*, GVariant* parameter, gpointer) {
  if (parameter == nullptr || !g_variant_is_of_type(parameter, G_VARIANT_TYPE_STRING)) return;
  gsize length = 0;
  const char* folder = g_variant_get_string(parameter, &length);
  if (length > kMaxPathBytes) return;
  const auto& folders = saved_folders();
  if (std::find(folders.begin(), folders.end(), std::string_view(folder, length)) ==
      folders.end()) {
    return;
  }
  const GCharPtr uri{g_filename_to_uri(folder, nullptr, nullptr)};
  // As for any hand-off: a desktop without a handler leaves the folder unopened.
  if (uri) (void)open_external(uri.get());
}

void add_open_folder_action(GApplication* application) {
  if (g_action_map_lookup_action(G_ACTION_MAP(application), kOpenFolderAction) != nullptr) return;
  const auto action =
      GRef<GSimpleAction>::adopt(g_simple_action_new(kOpenFolderAction, G_VARIANT_TYPE_STRING));
  g_signal_connect(action.get(), "activate", G_CALLBACK(open_folder), nullptr);
  g_action_map_add_action(G_ACTION_MAP(application), G_ACTION(action.get()));
}

// One saved file waiting to be told of, while the bus is asked whether anything shows it.
struct Pending {
  GRef<GApplication> application;
  std::string path;
  SavedNoticeWords words;
};

void send(const Pending& pending) {
  GApplication* application = pending.application.get();
  add_open_folder_action(application);
  const GCharPtr folder{g_path_get_dirname(pending.path.c_str())};
  const GCharPtr name{g_filename_display_basename(pending.path.c_str())};
  remember(folder.get());
  const auto notification =
      GRef<GNotification>::adopt(g_notification_new(pending.words.title.c_str()));
  // Notification servers read the body as markup: the name is the player's, or the page's.
  const GCharPtr body{g_markup_escape_text(name.get(), -1)};
  g_notification_set_body(notification.get(), body.get());
  g_notification_set_default_action_and_target_value(notification.get(), kOpenFolderDetailed,
                                                     g_variant_new_string(folder.get()));
  g_notification_add_button_with_target_value(notification.get(), pending.words.open_folder.c_str(),
                                              kOpenFolderDetailed,
                                              g_variant_new_string(folder.get()));
  g_application_send_notification(application, nullptr, notification.get());
}

void ask_bus(GDBusConnection* bus, const char* method, GVariant* arguments,
             const GVariantType* reply, std::unique_ptr<Pending> pending,
             void (*answered)(GObject*, GAsyncResult*, gpointer)) {
  g_dbus_connection_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", method, arguments, reply, G_DBUS_CALL_FLAGS_NONE,
                         -1, nullptr, answered, pending.release());
}

// Not running: a server the bus can start is as good.
void activatable_answered(GObject* source, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  const auto reply = GRef<GVariant>::adopt(
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr));
  if (!reply) return;
  const auto names = GRef<GVariant>::adopt(g_variant_get_child_value(reply.get(), 0));
  GVariantIter iter;
  g_variant_iter_init(&iter, names.get());
  const gchar* name = nullptr;
  while (g_variant_iter_next(&iter, "&s", &name)) {
    if (std::string_view(name) == kNotificationsName) {
      send(*pending);
      return;
    }
  }
}

void owner_answered(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  auto* bus = G_DBUS_CONNECTION(source);
  const auto reply = GRef<GVariant>::adopt(g_dbus_connection_call_finish(bus, result, nullptr));
  if (!reply) return;
  gboolean owned = FALSE;
  g_variant_get(reply.get(), "(b)", &owned);
  if (owned) {
    send(*pending);
    return;
  }
  ask_bus(bus, "ListActivatableNames", nullptr, G_VARIANT_TYPE("(as)"), std::move(pending),
          activatable_answered);
}

}  // namespace

void announce_saved(GApplication* application, const std::string& path,
                    const SavedNoticeWords& words) {
  if (application == nullptr || words.title.empty() ||
      g_application_get_application_id(application) == nullptr) {
    return;
  }
  // Without a bus there is nobody to tell; GLib would complain of the missing connection.
  GDBusConnection* bus = g_application_get_dbus_connection(application);
  if (bus == nullptr) return;
  // Asked first: with no server GLib warns on standard error that it could not send.
  ask_bus(bus, "NameHasOwner", g_variant_new("(s)", kNotificationsName), G_VARIANT_TYPE("(b)"),
          std::make_unique<Pending>(Pending{GRef<GApplication>::retain(application), path, words}),
          owner_answered);
}

}  // namespace orvane::shell
