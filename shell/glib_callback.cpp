#include "shell/glib_callback.h"

namespace orvane::shell {

void post_to_main(std::function<void()> task, int priority) {
  // An idle source, not g_main_context_invoke: even on the main thread the task runs on a later
  // turn of the loop, never inside the caller.
  const auto once = c_callable<gboolean()>([task = std::move(task)]() -> gboolean {
    task();
    return G_SOURCE_REMOVE;
  });
  g_idle_add_full(priority, once.function, once.data, once.destroy);
}

struct Timeout::Pending {
  std::function<void()> task;
  Timeout* owner;
  guint source = 0;
};

Timeout::Timeout(std::chrono::milliseconds delay, std::function<void()> task)
    : pending_(new Pending{std::move(task), this}) {
  pending_->source = g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()),
      [](gpointer data) -> gboolean {
        auto* pending = static_cast<Pending*>(data);
        // The task may destroy its own Timeout: the owner lets go of the source first.
        pending->owner->pending_ = nullptr;
        auto task = std::move(pending->task);
        task();
        return G_SOURCE_REMOVE;
      },
      pending_, [](gpointer data) { delete static_cast<Pending*>(data); });
}

Timeout::~Timeout() {
  if (pending_ != nullptr) g_source_remove(pending_->source);
}

}  // namespace orvane::shell
