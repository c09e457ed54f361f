// The arguments of a function called in a page: an a{sv} dictionary of strings that the handle
// owns (the engine only reads it), whatever text the values hold.

#include "shell/script_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace orvane::shell {
namespace {

using Arguments = std::vector<std::pair<std::string, std::string>>;

struct Row {
  const char* name;
  Arguments given;
  Arguments expected;  // what the dictionary holds, in order
};

const Row kRows[] = {
    {"NoArguments", {}, {}},
    {"AnIdAndAnAnswer",
     {{"id", "4021"}, {"value", "\"Command plugin:event|listen not allowed by ACL\""}},
     {{"id", "4021"}, {"value", "\"Command plugin:event|listen not allowed by ACL\""}}},
    {"TextBeyondAscii",
     {{"value", "\"Fin du tour — 3 min\""}},
     {{"value", "\"Fin du tour — 3 min\""}}},
    {"IllFormedUtf8",
     {{"value", std::string("a\xff"
                            "b",
                            3)}},
     {{"value",
       "a\xef\xbf\xbd"
       "b"}}},
};

class ScriptArguments : public testing::TestWithParam<Row> {};

TEST_P(ScriptArguments, AnOwnedDictionaryOfStrings) {
  const Row& row = GetParam();
  const GRef<GVariant> values = script_arguments(row.given);
  ASSERT_TRUE(values);
  // Not floating: nobody else would ever free it.
  EXPECT_FALSE(g_variant_is_floating(values.get()));
  ASSERT_TRUE(g_variant_is_of_type(values.get(), G_VARIANT_TYPE_VARDICT));
  ASSERT_EQ(g_variant_n_children(values.get()), row.expected.size());
  for (std::size_t i = 0; i < row.expected.size(); ++i) {
    const char* name = nullptr;
    GVariant* boxed = nullptr;
    g_variant_get_child(values.get(), i, "{&sv}", &name, &boxed);
    const auto value = GRef<GVariant>::adopt(boxed);
    EXPECT_EQ(name, row.expected[i].first);
    ASSERT_TRUE(g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING));
    EXPECT_EQ(g_variant_get_string(value.get(), nullptr), row.expected[i].second);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, ScriptArguments, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return info.param.name; });

}  // namespace
}  // namespace orvane::shell
