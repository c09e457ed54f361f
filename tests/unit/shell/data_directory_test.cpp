// Where the web data directory goes for each combination of XDG_DATA_HOME and HOME.

#include "shell/data_directory.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace orvane::shell {
namespace {

struct Case {
  const char* name;
  std::optional<std::string_view> xdg_data_home;
  std::optional<std::string_view> home;
  std::optional<std::string_view> expected;
};

const Case kCases[] = {
    {"AbsoluteXdgDataHome", "/data/xdg", "/home/ana", "/data/xdg/fr.orvane.rorivedavu"},
    {"UnsetUsesHome", std::nullopt, "/home/ana", "/home/ana/.local/share/fr.orvane.rorivedavu"},
    {"RelativeIsIgnored", "data/xdg", "/home/ana", "/home/ana/.local/share/fr.orvane.rorivedavu"},
    {"DotRelativeIsIgnored", "./xdg", "/home/ana", "/home/ana/.local/share/fr.orvane.rorivedavu"},
    {"EmptyIsIgnored", "", "/home/ana", "/home/ana/.local/share/fr.orvane.rorivedavu"},
    {"AbsoluteWithoutHome", "/data/xdg", std::nullopt, "/data/xdg/fr.orvane.rorivedavu"},
    {"NeitherGivesNone", std::nullopt, std::nullopt, std::nullopt},
    {"RelativeHomeGivesNone", "rel", "home/ana", std::nullopt},
};

class DataDirectory : public ::testing::TestWithParam<Case> {};

TEST_P(DataDirectory, Resolves) {
  const Case& c = GetParam();
  auto directory = web_data_directory(c.xdg_data_home, c.home, "fr.orvane.rorivedavu");
  if (!c.expected) {
    EXPECT_FALSE(directory.has_value());
  } else {
    ASSERT_TRUE(directory.has_value());
    EXPECT_EQ(directory->string(), *c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, DataDirectory, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace orvane::shell
