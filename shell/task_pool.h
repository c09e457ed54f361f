#pragma once

// Background work for the application: a small pool of worker threads. Work that must touch the
// toolkit afterwards hands its result back with post_to_main().

#include <functional>

namespace orvane::shell {

// Runs `work` on a worker thread of the shared pool. Callable from any thread.
void run_in_background(std::function<void()> work);

}  // namespace orvane::shell
