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

}  // namespace
}  // namespace orvane::shell
