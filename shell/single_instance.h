#pragma once

// Which process is the one instance of an application on its web data. The lock on the web data
// is the truth: the process that holds it is the instance, whatever else the session bus holds.
// The bus only carries the hand-over: a later launch asks the instance, by the application's name
// there, to show its window. A name on the bus that is not the instance's (a stranger owning it,
// a program stopped while owning it) never stops the instance from starting, and a launch never
// waits long on an instance that does not answer.

#include <gtk/gtk.h>

#include <string>

#include "base/result.h"
#include "shell/file_lock.h"
#include "shell/glib_handle.h"

namespace orvane::shell {

struct BuildError;

// What the instance keeps for its life: its toolkit application (registered) and the lock.
struct Instance {
  GRef<GtkApplication> toolkit_app;
  FileLock web_data_lock;
};

// Makes this process the instance of `identifier` on its web data, or hands over to the running
// one. `unique`: the identifier is the toolkit's application id, the name on the session bus.
// Errors: kHandedOver (another instance runs; it was asked to show its window where it could be
// reached), kInstanceSilent, kInstanceUnreachable, kToolkit.
Result<Instance, BuildError> become_instance(const std::string& identifier, bool unique);

}  // namespace orvane::shell
