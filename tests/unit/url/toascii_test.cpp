// Every row of the web-platform-tests domain-to-ASCII data (url/toascii.json): directly through
// domain_to_ascii, and as the host of "https://" + input + "/x".

#include <gtest/gtest.h>

#include <optional>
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
  std::string input;
  std::optional<std::string> output;
  std::string skip;
};

// GoogleTest shows a failing row by this instead of by its bytes.
void PrintTo(const Row& row, std::ostream* os) {
  *os << "row " << row.index << ": \"" << row.input << "\" -> "
      << (row.output ? "\"" + *row.output + "\"" : std::string("failure"));
}

std::vector<Row> load_rows() {
  constexpr const char* kFile = "url/toascii.json";
  std::string why;
  auto json = orvane::testing::load_testdata(kFile, &why);
  if (!json) return {Row{0, "missing", std::nullopt, why}};
  const std::set<std::size_t> lone = testing::rows_with_lone_surrogates(kFile);
  std::vector<Row> rows;
  for (std::size_t i = 0; i < json->size(); ++i) {
    const auto& item = (*json)[i];
    if (!item.is_object()) continue;
    Row row{i, item.at("input").get<std::string>(), std::nullopt, ""};
    if (item.at("output").is_string()) row.output = item.at("output").get<std::string>();
    if (lone.count(i) != 0) row.skip = testing::kLoneSurrogateSkip;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string row_name(const ::testing::TestParamInfo<Row>& info) {
  return orvane::testing::test_name(info.param.input, info.param.index);
}

class ToAscii : public ::testing::TestWithParam<Row> {};

TEST_P(ToAscii, DomainToAscii) {
  const Row& row = GetParam();
  if (!row.skip.empty()) GTEST_SKIP() << row.skip;
  EXPECT_EQ(domain_to_ascii(row.input), row.output);
}

TEST_P(ToAscii, AsUrlHost) {
  const Row& row = GetParam();
  if (!row.skip.empty()) GTEST_SKIP() << row.skip;
  auto url = parse("https://" + row.input + "/x");
  if (!row.output) {
    EXPECT_FALSE(url.has_value()) << "parsed to " << url->href();
    return;
  }
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->host_and_port(), *row.output);
  EXPECT_EQ(url->hostname(), *row.output);
  EXPECT_EQ(url->pathname(), "/x");
}

INSTANTIATE_TEST_SUITE_P(Conformance, ToAscii, ::testing::ValuesIn(load_rows()), row_name);

}  // namespace
}  // namespace orvane::url
