#pragma once

// The one way C++ callables cross into GLib: the callable is moved to the heap and GLib is given
// a destroy notify that deletes it, so it lives exactly as long as the connection or source.

#include <glib-object.h>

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

// Runs `task` once on a later turn of the main loop; callable from any thread. Returns at once.
void post_to_main(std::function<void()> task, int priority = G_PRIORITY_DEFAULT);

}  // namespace orvane::shell
