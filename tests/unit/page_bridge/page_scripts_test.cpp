// The joined document-start script: the realm's mark is looked for before anything else runs,
// and every script follows, in order, on lines of its own.

#include "page_bridge/page_scripts.h"

#include <gtest/gtest.h>

namespace orvane::bridge {
namespace {

TEST(OncePerRealm, LooksForTheMarkBeforeAnyScriptAndKeepsTheirOrder) {
  const std::string joined = once_per_realm({"first();", "second(); // ends in a comment"}, "RAN");
  const auto guard = joined.find("if (\"RAN\" in window) return;");
  const auto mark = joined.find("Object.defineProperty(window, \"RAN\", { value: true });");
  const auto first = joined.find("first();");
  const auto second = joined.find("second(); // ends in a comment\n}");
  ASSERT_NE(guard, std::string::npos) << joined;
  ASSERT_NE(mark, std::string::npos) << joined;
  ASSERT_NE(first, std::string::npos) << joined;
  ASSERT_NE(second, std::string::npos) << joined;
  EXPECT_LT(guard, mark);
  EXPECT_LT(mark, first);
  EXPECT_LT(first, second);
  // The guard is the first statement: nothing before it can reach a built-in.
  EXPECT_EQ(joined.rfind("(function () {\n", 0), 0U) << joined;
  EXPECT_EQ(joined.find(';'), joined.find("return;") + 6) << joined;
}

TEST(OncePerRealm, TheMarkIsAStringLiteral) {
  const std::string joined = once_per_realm({}, "a\"];alert(1);//");
  EXPECT_NE(joined.find(R"("a\"];alert(1);//" in window)"), std::string::npos) << joined;
}

}  // namespace
}  // namespace orvane::bridge
