#include "shell/glib_callback.h"

namespace orvane::shell {

void post_to_main(std::function<void()> task, int priority) {
  auto* stored = new std::function<void()>(std::move(task));
  // An idle source, not g_main_context_invoke: even on the main thread the task runs on a later
  // turn of the loop, never inside the caller.
  g_idle_add_full(
      priority,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      stored, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace orvane::shell
