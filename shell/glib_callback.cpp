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
