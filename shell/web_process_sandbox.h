#pragma once

// Whether the web engine's web-process sandbox can start on this machine. The engine runs each
// web process inside bubblewrap (namespaces of its own, a seccomp filter) and reaches the session
// bus from there through xdg-dbus-proxy, itself started in bubblewrap. Where either is missing,
// or where the kernel lets no new namespace be made (user namespaces forbidden, a container
// without the rights), the engine aborts the whole client the moment it starts its first web
// process: the window would die before it shows anything. So the client asks first.

namespace orvane::shell {

enum class SandboxStart {
  kStarts,
  kNoBubblewrap,  // the engine's bubblewrap is not installed
  kNoBusProxy,    // the engine's xdg-dbus-proxy is not installed
  kNoNamespaces,  // bubblewrap cannot make the namespaces the engine asks for
  // The engine's own switch (WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS) keeps it off; nothing is
  // tried then.
  kSwitchedOff,
};

// Starts bubblewrap once as the engine would, with the namespaces it asks for, around a program
// that does nothing. Takes a few milliseconds; call it before the first web view.
SandboxStart check_web_process_sandbox();

}  // namespace orvane::shell
