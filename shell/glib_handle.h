#pragma once

// Owning handles for GLib and GObject values. Every ownership hand-off has a visible name:
// `adopt` for values we were given a reference to (transfer full), `retain` for values we only
// borrow (transfer none) and want to keep, `sink` for floating references such as widgets.

#include <glib-object.h>

#include <memory>
#include <utility>

namespace orvane::shell {

template <class T>
class GRef {
 public:
  GRef() = default;
  ~GRef() { reset(); }

  // Takes over a reference the caller owns.
  static GRef adopt(T* object) { return GRef(object); }
  // Adds a reference of our own to an object we were lent.
  static GRef retain(T* object) {
    return GRef(object ? static_cast<T*>(g_object_ref(object)) : nullptr);
  }
  // Converts a floating reference into ours (and adds one to a non-floating object).
  static GRef sink(T* object) {
    return GRef(object ? static_cast<T*>(g_object_ref_sink(object)) : nullptr);
  }

  GRef(const GRef& other) : object_(other.object_) {
    if (object_) g_object_ref(object_);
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
    if (object_) g_object_unref(std::exchange(object_, nullptr));
  }

 private:
  explicit GRef(T* object) : object_(object) {}
  T* object_ = nullptr;
};

struct GFreeDeleter {
  void operator()(void* p) const { g_free(p); }
};
struct GErrorDeleter {
  void operator()(GError* e) const { g_error_free(e); }
};
struct GVariantDeleter {
  void operator()(GVariant* v) const { g_variant_unref(v); }
};
struct GBytesDeleter {
  void operator()(GBytes* b) const { g_bytes_unref(b); }
};

// The deleter that calls one named C function, for types with their own unref or free:
// GOwned<WebKitUserScript, webkit_user_script_unref>.
template <auto Free>
struct FreeWith {
  template <class T>
  void operator()(T* p) const {
    Free(p);
  }
};
template <class T, auto Free>
using GOwned = std::unique_ptr<T, FreeWith<Free>>;

using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;
using GMainLoopPtr = GOwned<GMainLoop, g_main_loop_unref>;
using GStrvPtr = GOwned<gchar*, g_strfreev>;
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;
using GVariantPtr = std::unique_ptr<GVariant, GVariantDeleter>;
using GBytesPtr = std::unique_ptr<GBytes, GBytesDeleter>;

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
