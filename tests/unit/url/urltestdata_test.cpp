// Every row of the web-platform-tests URL parsing data (url/urltestdata.json), one test each.

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "lone_surrogates.h"
#include "support/testdata.h"
#include "url/url.h"

namespace orvane::url {
namespace {

struct Row {
  std::size_t index = 0;
  nlohmann::json data;
  std::string skip;  // non-empty: the reason the row is skipped
};

// GoogleTest shows a failing row by this instead of by its bytes.
void PrintTo(const Row& row, std::ostream* os) {
  *os << "row " << row.index << ": " << row.data.dump();
}

std::vector<Row> load_rows() {
  constexpr const char* kFile = "url/urltestdata.json";
  std::string why;
  auto json = orvane::testing::load_testdata(kFile, &why);
  if (!json) return {Row{0, nlohmann::json::object({{"input", "missing"}}), why}};
  const std::set<std::size_t> lone = testing::rows_with_lone_surrogates(kFile);
  std::vector<Row> rows;
  for (std::size_t i = 0; i < json->size(); ++i) {
    const auto& item = (*json)[i];
    if (!item.is_object()) continue;  // a comment
    rows.push_back(Row{i, item, lone.count(i) != 0 ? testing::kLoneSurrogateSkip : ""});
  }
  return rows;
}

class UrlTestData : public ::testing::TestWithParam<Row> {};

TEST_P(UrlTestData, Parses) {
  const Row& row = GetParam();
  if (!row.skip.empty()) GTEST_SKIP() << row.skip;
  const auto& data = row.data;
  const std::string input = data.at("input").get<std::string>();
  const bool expect_failure = data.value("failure", false);

  Result<Url> base_result = Url();
  const Url* base = nullptr;
  if (data.contains("base") && data.at("base").is_string()) {
    base_result = parse(data.at("base").get<std::string>());
    if (!base_result) {
      EXPECT_TRUE(expect_failure) << "base failed to parse but the row expects success";
      return;
    }
    base = &*base_result;
  }

  auto url = parse(input, base);
  EXPECT_EQ(can_parse(input, base), url.has_value());
  if (expect_failure) {
    EXPECT_FALSE(url.has_value()) << "parsed to " << url->href();
    return;
  }
  ASSERT_TRUE(url.has_value()) << "failed to parse";
  EXPECT_EQ(url->href(), data.at("href").get<std::string>());
  EXPECT_EQ(url->protocol(), data.at("protocol").get<std::string>());
  EXPECT_EQ(url->username(), data.at("username").get<std::string>());
  EXPECT_EQ(url->password(), data.at("password").get<std::string>());
  EXPECT_EQ(url->host_and_port(), data.at("host").get<std::string>());
  EXPECT_EQ(url->hostname(), data.at("hostname").get<std::string>());
  EXPECT_EQ(url->port_string(), data.at("port").get<std::string>());
  EXPECT_EQ(url->pathname(), data.at("pathname").get<std::string>());
  EXPECT_EQ(url->search(), data.at("search").get<std::string>());
  EXPECT_EQ(url->hash(), data.at("hash").get<std::string>());
  if (data.contains("origin")) {
    EXPECT_EQ(url->origin(), data.at("origin").get<std::string>());
  }

  // The serialisation must parse back to itself.
  auto reparsed = parse(url->href());
  ASSERT_TRUE(reparsed.has_value()) << "href does not parse again";
  EXPECT_EQ(reparsed->href(), url->href());
}

INSTANTIATE_TEST_SUITE_P(Conformance, UrlTestData, ::testing::ValuesIn(load_rows()),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           return orvane::testing::test_name(
                               info.param.data.value("input", std::string()), info.param.index);
                         });

}  // namespace
}  // namespace orvane::url
