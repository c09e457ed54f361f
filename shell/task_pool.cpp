#include "shell/task_pool.h"

#include <glib.h>

#include <algorithm>
#include <thread>

namespace orvane::shell {
namespace {

GThreadPool* pool() {
  static GThreadPool* shared = [] {
    const unsigned workers = std::max(2u, std::thread::hardware_concurrency());
    return g_thread_pool_new(
        [](gpointer task, gpointer) {
          auto* work = static_cast<std::function<void()>*>(task);
          (*work)();
          delete work;
        },
        nullptr, static_cast<gint>(workers), FALSE, nullptr);
  }();
  return shared;
}

}  // namespace

void run_in_background(std::function<void()> work) {
  g_thread_pool_push(pool(), new std::function<void()>(std::move(work)), nullptr);
}

}  // namespace orvane::shell
