// An out-parameter handed to a GLib-style function: the handle owns what the callee wrote as
// soon as the call's expression has ended, and holds nothing when the callee wrote nothing.

#include "shell/glib_handle.h"

#include <gtest/gtest.h>

namespace orvane::shell {
namespace {

gboolean fail_with(const char* message, GError** error) {
  g_set_error_literal(error, G_FILE_ERROR, G_FILE_ERROR_NOENT, message);
  return FALSE;
}

gboolean succeed(GError**) { return TRUE; }

TEST(OutParameter, TheHandleOwnsWhatTheCalleeWrote) {
  GErrorPtr error;
  ASSERT_FALSE(fail_with("first", out(error)));
  ASSERT_TRUE(error);
  EXPECT_STREQ(error->message, "first");
  EXPECT_TRUE(g_error_matches(error.get(), G_FILE_ERROR, G_FILE_ERROR_NOENT));

  // Handed out again, the handle lets go of the first error and takes the second.
  EXPECT_FALSE(fail_with("second", out(error)));
  ASSERT_TRUE(error);
  EXPECT_STREQ(error->message, "second");
}

TEST(OutParameter, NothingWrittenLeavesTheHandleEmpty) {
  GErrorPtr error;
  EXPECT_TRUE(succeed(out(error)));
  EXPECT_FALSE(error);
}

// Reference-counted GLib values share GRef with GObjects: each copy holds a reference, and the
// value goes with the last one.
TEST(GRef, BytesGoWithTheLastHandle) {
  bool freed = false;
  static char data[] = "bytes";
  auto bytes = GRef<GBytes>::adopt(g_bytes_new_with_free_func(
      data, sizeof data, [](gpointer flag) { *static_cast<bool*>(flag) = true; }, &freed));
  GRef<GBytes> copy = bytes;
  bytes.reset();
  EXPECT_FALSE(freed);
  EXPECT_EQ(g_bytes_get_size(copy.get()), sizeof data);
  copy.reset();
  EXPECT_TRUE(freed);
}

TEST(GRef, SinkTakesAVariantsFloatingReference) {
  auto variant = GRef<GVariant>::sink(g_variant_new_int32(7));
  EXPECT_FALSE(g_variant_is_floating(variant.get()));
  const GRef<GVariant> copy = variant;
  EXPECT_EQ(g_variant_get_int32(copy.get()), 7);
}

TEST(GRef, RetainedMainLoopOutlivesTheAdoptedOne) {
  auto loop = GRef<GMainLoop>::adopt(g_main_loop_new(nullptr, FALSE));
  const auto kept = GRef<GMainLoop>::retain(loop.get());
  loop.reset();
  EXPECT_FALSE(g_main_loop_is_running(kept.get()));
}

}  // namespace
}  // namespace orvane::shell
