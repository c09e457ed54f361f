#include "shell/web_process_sandbox.h"

#include <glib.h>

#include "shell/glib_handle.h"

namespace orvane::shell {
namespace {

// Where the engine looks for them: fixed when it is built, the same on every distribution we
// package for.
constexpr const char* kBubblewrap = "/usr/bin/bwrap";
constexpr const char* kBusProxy = "/usr/bin/xdg-dbus-proxy";

}  // namespace

SandboxStart check_web_process_sandbox() {
  const char* switched_off = g_getenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS");
  if (switched_off != nullptr && *switched_off != '\0') return SandboxStart::kSwitchedOff;
  if (!g_file_test(kBubblewrap, G_FILE_TEST_IS_EXECUTABLE)) return SandboxStart::kNoBubblewrap;
  if (!g_file_test(kBusProxy, G_FILE_TEST_IS_EXECUTABLE)) return SandboxStart::kNoBusProxy;

  // The namespaces the engine unshares for a web process (a user namespace comes with them when
  // bubblewrap runs unprivileged), around the system's own `true`.
  const char* argv[] = {kBubblewrap,
                        "--unshare-pid",
                        "--unshare-ipc",
                        "--unshare-uts",
                        "--unshare-net",
                        "--ro-bind",
                        "/",
                        "/",
                        "--proc",
                        "/proc",
                        "--dev",
                        "/dev",
                        "true",
                        nullptr};
  gint status = 0;
  GErrorPtr error;
  const gboolean ran = g_spawn_sync(
      nullptr, const_cast<gchar**>(argv), nullptr,
      static_cast<GSpawnFlags>(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL), nullptr,
      nullptr, nullptr, nullptr, &status, out(error));
  if (!ran || !g_spawn_check_wait_status(status, nullptr)) return SandboxStart::kNoNamespaces;
  return SandboxStart::kStarts;
}

}  // namespace orvane::shell
