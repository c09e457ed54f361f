#include "shell/single_instance.h"

#include <cstdio>

#include "shell/app.h"
#include "shell/data_directory.h"

namespace orvane::shell {
namespace {

// The bus daemon answers at once; a peer that is stopped never does. The toolkit's own calls
// wait 25 s.
constexpr int kBusTimeoutMs = 5000;
// How often, and how far apart, a launch asks an owner of the name that shows no actions yet.
constexpr int kRegisterAttempts = 10;
constexpr gulong kRegisterPauseUs = 200000;  // 0.2 s
// RequestName's flag and answers, as the D-Bus message bus defines them.
constexpr guint32 kDoNotQueue = 4;
constexpr guint32 kPrimaryOwner = 1;
constexpr guint32 kAlreadyOwner = 4;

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

// No session bus (none set, or "disabled:") is no error: the lock alone decides then.
GRef<GDBusConnection> session_bus() {
  return GRef<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
}

GRef<GVariant> ask_bus(GDBusConnection* bus, const char* method, GVariant* arguments,
                       const char* reply_type) {
  return GRef<GVariant>::adopt(g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
      arguments, G_VARIANT_TYPE(reply_type), G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs, nullptr,
      nullptr));
}

enum class Name { kOurs, kAnothers, kUnknown };

// Takes the name for this process before the toolkit asks for it: the toolkit's own request then
// finds the name already this connection's and makes the application the primary instance,
// without asking whoever else may own it anything (a stopped owner would never answer).
Name claim_name(GDBusConnection* bus, const std::string& name) {
  const auto reply =
      ask_bus(bus, "RequestName", g_variant_new("(su)", name.c_str(), kDoNotQueue), "(u)");
  if (!reply) return Name::kUnknown;
  guint32 answer = 0;
  g_variant_get(reply.get(), "(u)", &answer);
  return answer == kPrimaryOwner || answer == kAlreadyOwner ? Name::kOurs : Name::kAnothers;
}

bool has_owner(GDBusConnection* bus, const std::string& name) {
  const auto reply = ask_bus(bus, "NameHasOwner", g_variant_new("(s)", name.c_str()), "(b)");
  gboolean owned = FALSE;
  if (reply) g_variant_get(reply.get(), "(b)", &owned);
  return owned != FALSE;
}

// Every D-Bus connection answers Peer.Ping by itself, unless its process is stopped.
bool answers(GDBusConnection* bus, const std::string& name) {
  const auto reply = GRef<GVariant>::adopt(g_dbus_connection_call_sync(
      bus, name.c_str(), "/", "org.freedesktop.DBus.Peer", "Ping", nullptr, nullptr,
      G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs, nullptr, nullptr));
  return static_cast<bool>(reply);
}

GRef<GtkApplication> toolkit_application(const std::string& identifier, GApplicationFlags flags) {
  return GRef<GtkApplication>::adopt(gtk_application_new(identifier.c_str(), flags));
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

BuildError handed_over() { return {BuildError::Kind::kHandedOver, "the application is running"}; }

// Another process holds the web data: this launch does not start. It asks the running instance
// to show its window where the bus can reach it.
BuildError hand_over_to_instance(const std::string& identifier, bool unique,
                                 const std::string& lock_message) {
  GRef<GDBusConnection> bus = unique ? session_bus() : GRef<GDBusConnection>();
  if (!bus || !has_owner(bus.get(), identifier)) {
    // No bus, or the instance is on another session's: the lock alone stops this launch.
    std::fprintf(stderr, "%s: another instance is using the web data (%s); this launch ends\n",
                 identifier.c_str(), lock_message.c_str());
    return handed_over();
  }
  if (!answers(bus.get(), identifier)) {
    return {BuildError::Kind::kInstanceSilent, "the running instance does not answer"};
  }
  // An instance that is starting owns its name a moment before it shows its actions on the bus:
  // an owner that has none is asked again for a little while before it counts as a stranger.
  GRef<GtkApplication> remote;
  GErrorPtr error;
  for (int attempt = 0;; ++attempt) {
    remote = toolkit_application(identifier, G_APPLICATION_DEFAULT_FLAGS);
    error.reset();
    if (g_application_register(G_APPLICATION(remote.get()), nullptr, out(error))) break;
    if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
      return {BuildError::Kind::kInstanceSilent, error->message};
    }
    if (attempt == kRegisterAttempts - 1) {
      return {BuildError::Kind::kInstanceUnreachable,
              error ? error->message : "application registration failed"};
    }
    g_usleep(kRegisterPauseUs);
  }
  GApplication* gapp = G_APPLICATION(remote.get());
  if (g_application_get_is_remote(gapp)) {
    hand_over(gapp);
  } else {
    // The instance let the name go in between: it is ending, and this launch ends too.
    std::fprintf(stderr, "%s: another instance is using the web data (%s); this launch ends\n",
                 identifier.c_str(), lock_message.c_str());
  }
  return handed_over();
}

}  // namespace

Result<Instance, BuildError> become_instance(const std::string& identifier, bool unique) {
  auto lock = lock_web_data(identifier);
  if (!lock) {
    if (lock.error().kind == LockError::Kind::kBusy) {
      return unexpected(hand_over_to_instance(identifier, unique, lock.error().message));
    }
    std::fprintf(stderr, "%s: running without the web data lock: %s\n", identifier.c_str(),
                 lock.error().message.c_str());
    lock = FileLock();
  }

  // This process is the instance. It owns the name on the bus, so that later launches find it
  // there, unless something else owns it already: then it starts alone, and later launches,
  // stopped by the lock, say that they cannot reach it.
  GRef<GtkApplication> app;
  if (!unique) {
    app = GRef<GtkApplication>::adopt(gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE));
  } else if (GRef<GDBusConnection> bus = session_bus();
             bus && claim_name(bus.get(), identifier) != Name::kOurs) {
    std::fprintf(stderr,
                 "%s: another program owns this application's name on the session bus; this "
                 "instance starts without it, and later launches cannot hand over to it\n",
                 identifier.c_str());
    app = toolkit_application(identifier, G_APPLICATION_NON_UNIQUE);
  } else {
    // Without a bus the registration succeeds as a lone instance.
    app = toolkit_application(identifier, G_APPLICATION_DEFAULT_FLAGS);
  }
  GApplication* gapp = G_APPLICATION(app.get());
  GErrorPtr error;
  if (!g_application_register(gapp, nullptr, out(error))) {
    return unexpected(BuildError{BuildError::Kind::kToolkit,
                                 error ? error->message : "application registration failed"});
  }
  if (g_application_get_is_remote(gapp)) {
    // Cannot happen with the name this connection's own; never wait on another owner.
    return unexpected(
        BuildError{BuildError::Kind::kOther, "another process took the application's name"});
  }
  return Instance{std::move(app), std::move(*lock)};
}

}  // namespace orvane::shell
