#pragma once

// Owning handles for GLib and GObject values. Every ownership hand-off has a visible name:
// `adopt` for values we were given a reference to (transfer full), `retain` for values we only
// borrow (transfer none) and want to keep, `sink` for floating references such as widgets.
//
// Two holders, one for each kind of value: GRef<T> for reference-counted values (GObjects and
// the GLib and WebKit types with a ref and an unref of their own), whose ref and unref come from
// RefTraits<T>; GOwned<T, free> for values with one owner and a free function.

#include <glib-object.h>

#include <memory>
#include <utility>

// WebKit's user scripts are counted like GLib's own types; their two functions, as WebKit
// declares them, so that the pure parts of the shell need no WebKit headers.
typedef struct _WebKitUserScript WebKitUserScript;
extern "C" {
WebKitUserScript* webkit_user_script_ref(WebKitUserScript* user_script);
void webkit_user_script_unref(WebKitUserScript* user_script);
}

namespace orvane::shell {

// How a reference-counted type is counted: GObjects by default.
template <class T>
struct RefTraits {
  static T* ref(T* value) { return static_cast<T*>(g_object_ref(value)); }
  static T* ref_sink(T* value) { return static_cast<T*>(g_object_ref_sink(value)); }
  static void unref(T* value) { g_object_unref(value); }
};

// A type with a ref and an unref function of its own and no floating references.
template <class T, T* (*Ref)(T*), void (*Unref)(T*)>
struct RefFunctions {
  static T* ref(T* value) { return Ref(value); }
  static T* ref_sink(T* value) { return Ref(value); }
  static void unref(T* value) { Unref(value); }
};

template <>
struct RefTraits<GBytes> : RefFunctions<GBytes, g_bytes_ref, g_bytes_unref> {};
template <>
struct RefTraits<GMainLoop> : RefFunctions<GMainLoop, g_main_loop_ref, g_main_loop_unref> {};
template <>
struct RefTraits<WebKitUserScript>
    : RefFunctions<WebKitUserScript, webkit_user_script_ref, webkit_user_script_unref> {};
// GVariant has floating references of its own (g_variant_new_*).
template <>
struct RefTraits<GVariant> {
  static GVariant* ref(GVariant* value) { return g_variant_ref(value); }
  static GVariant* ref_sink(GVariant* value) { return g_variant_ref_sink(value); }
  static void unref(GVariant* value) { g_variant_unref(value); }
};

template <class T>
class GRef {
 public:
  GRef() = default;
  ~GRef() { reset(); }

  // Takes over a reference the caller owns.
  static GRef adopt(T* object) { return GRef(object); }
  // Adds a reference of our own to an object we were lent.
  static GRef retain(T* object) { return GRef(object ? RefTraits<T>::ref(object) : nullptr); }
  // Converts a floating reference into ours (and adds one to a non-floating object).
  static GRef sink(T* object) { return GRef(object ? RefTraits<T>::ref_sink(object) : nullptr); }

  GRef(const GRef& other) : object_(other.object_) {
    if (object_) RefTraits<T>::ref(object_);
  }
  GRef& operator=(const GRef& other) {
    GRef copy(other);
    std::swap(object_, copy.object_);
    return *this;
  }
  GRef(GRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GRef& operator=(GRef&& other) noexcept {
    if (this != &other) {
      reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  // Hands our reference to a transfer-full parameter.
  T* release() { return std::exchange(object_, nullptr); }
  void reset() {
    if (object_) RefTraits<T>::unref(std::exchange(object_, nullptr));
  }

 private:
  explicit GRef(T* object) : object_(object) {}
  T* object_ = nullptr;
};

// The deleter that calls one named C function: the one deleter of every GOwned handle.
template <auto Free>
struct FreeWith {
  template <class T>
  void operator()(T* p) const {
    Free(p);
  }
};
// A value with one owner, freed with `Free`: GOwned<gchar, g_free>.
template <class T, auto Free>
using GOwned = std::unique_ptr<T, FreeWith<Free>>;

using GCharPtr = GOwned<gchar, g_free>;
using GStrvPtr = GOwned<gchar*, g_strfreev>;
using GErrorPtr = GOwned<GError, g_error_free>;

// An out-parameter whose value an owning handle takes: `GErrorPtr error; f(..., out(error));`.
// The handle owns what the callee wrote once the whole expression has been evaluated, so test the
// call's own result within it and the handle after it.
template <class Handle>
class OutParameter {
 public:
  explicit OutParameter(Handle& owner) : owner_(owner) {}
  OutParameter(const OutParameter&) = delete;
  OutParameter& operator=(const OutParameter&) = delete;
  ~OutParameter() { owner_.reset(written_); }

  operator typename Handle::pointer *() { return &written_; }

 private:
  Handle& owner_;
  typename Handle::pointer written_ = nullptr;
};

template <class Handle>
OutParameter<Handle> out(Handle& owner) {
  return OutParameter<Handle>(owner);
}

}  // namespace orvane::shell
