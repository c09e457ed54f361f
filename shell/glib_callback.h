#pragma once

// The one way C++ callables cross into GLib: the callable is moved to the heap and GLib is given
// a destroy notify that deletes it, so it lives exactly as long as the connection, the source or
// the registration.

#include <glib-object.h>

#include <chrono>
#include <functional>
#include <utility>

namespace orvane::shell {

namespace detail {

template <class F>
void delete_callable(gpointer data, GClosure* /*closure*/) {
  delete static_cast<F*>(data);
}

template <class Signature>
struct SignalThunk;

// GObject passes the instance first and the callable's data last; the callable sees the
// instance and the signal's own arguments.
template <class R, class... Args>
struct SignalThunk<R(Args...)> {
  template <class F>
  static R call(Args... args, gpointer data) {
    return (*static_cast<F*>(data))(args...);
  }
};

}  // namespace detail

// Connects `callable` to `signal` of `instance`. Signature is the handler's C signature without
// the trailing user-data pointer, e.g. `gboolean(WebKitWebView*, WebKitPolicyDecision*,
// WebKitPolicyDecisionType)`. Returns the handler id.
template <class Signature, class F>
gulong connect_signal(gpointer instance, const char* signal, F callable,
                      GConnectFlags flags = GConnectFlags(0)) {
  using Stored = std::decay_t<F>;
  auto* stored = new Stored(std::move(callable));
  return g_signal_connect_data(instance, signal,
                               G_CALLBACK(&detail::SignalThunk<Signature>::template call<Stored>),
                               stored, &detail::delete_callable<Stored>, flags);
}

// A callable for a C function that takes a callback, its data and a destroy notify (an idle
// source, a URI scheme handler): the callable moves to the heap, and the notify deletes it.
// Signature is the callback's C signature without the trailing user-data pointer.
template <class Signature>
struct CCallable;

template <class R, class... Args>
struct CCallable<R(Args...)> {
  R (*function)(Args..., gpointer);
  gpointer data;
  GDestroyNotify destroy;
};

template <class Signature, class F>
CCallable<Signature> c_callable(F callable) {
  using Stored = std::decay_t<F>;
  return {&detail::SignalThunk<Signature>::template call<Stored>, new Stored(std::move(callable)),
          [](gpointer data) { delete static_cast<Stored*>(data); }};
}

// Runs `task` once on a later turn of the main loop; callable from any thread. Returns at once.
void post_to_main(std::function<void()> task, int priority = G_PRIORITY_DEFAULT);

// Runs a task once on the main loop after a delay, unless the Timeout is destroyed first. Main
// thread only.
class Timeout {
 public:
  Timeout(std::chrono::milliseconds delay, std::function<void()> task);
  ~Timeout();
  Timeout(const Timeout&) = delete;
  Timeout& operator=(const Timeout&) = delete;

 private:
  struct Pending;
  Pending* pending_;  // owned by the GLib source; null once the task has run
};

}  // namespace orvane::shell
