// SemVer 2.0.0 against the shared strings (semver/semver-2.0.0-strings.json), then a table of
// our own for the error kinds, the 64-bit limit and precedence corners the file does not reach.

#include "semver/semver.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/testdata.h"

namespace orvane::semver {
namespace {

using nlohmann::json;

struct Row {
  std::string name;
  json data;
  std::string missing;  // the loader's reason when the data is absent
};

std::optional<json> load(std::string* why) {
  return orvane::testing::load_testdata("semver/semver-2.0.0-strings.json", why);
}

std::vector<Row> rows_of(const char* key) {
  std::string why;
  std::optional<json> file = load(&why);
  if (!file) return {{"data_missing", json(), why}};
  std::vector<Row> rows;
  const json& list = (*file)[key];
  for (std::size_t i = 0; i < list.size(); ++i) {
    std::string label = list[i].is_string() ? list[i].get<std::string>()
                                            : list[i]["version"].get<std::string>();
    rows.push_back({orvane::testing::test_name(label, i), list[i], ""});
  }
  return rows;
}

// One row per adjacent pair of every chain ({"pair": [lower, higher]}), and one per chain for
// transitivity ({"chain": [...]}).
std::vector<Row> precedence_rows() {
  std::string why;
  std::optional<json> file = load(&why);
  if (!file) return {{"data_missing", json(), why}};
  std::vector<Row> rows;
  std::size_t index = 0;
  for (const json& chain : (*file)["precedence_chains"]) {
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
      std::string label = chain[i].get<std::string>() + "<" + chain[i + 1].get<std::string>();
      rows.push_back({"pair_" + orvane::testing::test_name(label, index++),
                      json{{"pair", json::array({chain[i], chain[i + 1]})}}, ""});
    }
    rows.push_back({"chain_" + orvane::testing::test_name(chain[0].get<std::string>(), index++),
                    json{{"chain", chain}}, ""});
  }
  return rows;
}

// Valid SemVer that we decline on purpose, with the error we give instead.
std::string row_name(const ::testing::TestParamInfo<Row>& info) { return info.param.name; }

Version parse_or_fail(const std::string& text) {
  Result<Version> parsed = parse(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed ? *parsed : Version{};
}

class SemverValid : public ::testing::TestWithParam<Row> {};
class SemverInvalid : public ::testing::TestWithParam<Row> {};
class SemverPrecedence : public ::testing::TestWithParam<Row> {};

TEST_P(SemverValid, ParsesIntoItsPartsAndPrintsBack) {
  const Row& row = GetParam();
  if (!row.missing.empty()) GTEST_SKIP() << row.missing;
  std::string text = row.data["version"].get<std::string>();

  Result<Version> parsed = parse(text);
  ASSERT_TRUE(parsed.has_value()) << static_cast<int>(parsed.error());
  EXPECT_EQ(parsed->major, row.data["major"].get<std::string>());
  EXPECT_EQ(parsed->minor, row.data["minor"].get<std::string>());
  EXPECT_EQ(parsed->patch, row.data["patch"].get<std::string>());
  EXPECT_EQ(parsed->prerelease, row.data["prerelease"].get<std::vector<std::string>>());
  EXPECT_EQ(parsed->build, row.data["build"].get<std::vector<std::string>>());
  EXPECT_EQ(to_string(*parsed), text);
}

TEST_P(SemverInvalid, IsRejected) {
  const Row& row = GetParam();
  if (!row.missing.empty()) GTEST_SKIP() << row.missing;
  Result<Version> parsed = parse(row.data.get<std::string>());
  EXPECT_FALSE(parsed.has_value()) << "accepted as " << to_string(*parsed);
}

TEST_P(SemverPrecedence, AscendsAlongTheChain) {
  const Row& row = GetParam();
  if (!row.missing.empty()) GTEST_SKIP() << row.missing;
  if (row.data.contains("pair")) {
    Version lower = parse_or_fail(row.data["pair"][0].get<std::string>());
    Version higher = parse_or_fail(row.data["pair"][1].get<std::string>());
    EXPECT_TRUE(compare(lower, higher) < 0);
    EXPECT_TRUE(compare(higher, lower) > 0);
    EXPECT_TRUE(lower < higher);
    EXPECT_FALSE(lower == higher);
    return;
  }
  // Every earlier element is below every later one, not only its neighbour.
  std::vector<Version> chain;
  for (const json& text : row.data["chain"]) chain.push_back(parse_or_fail(text.get<std::string>()));
  for (std::size_t i = 0; i < chain.size(); ++i) {
    EXPECT_TRUE(compare(chain[i], chain[i]) == 0) << i;
    for (std::size_t j = i + 1; j < chain.size(); ++j) {
      EXPECT_TRUE(compare(chain[i], chain[j]) < 0) << i << " vs " << j;
      EXPECT_TRUE(compare(chain[j], chain[i]) > 0) << j << " vs " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Strings, SemverValid, ::testing::ValuesIn(rows_of("valid")), row_name);
INSTANTIATE_TEST_SUITE_P(Strings, SemverInvalid, ::testing::ValuesIn(rows_of("invalid")),
                         row_name);
INSTANTIATE_TEST_SUITE_P(Strings, SemverPrecedence, ::testing::ValuesIn(precedence_rows()),
                         row_name);

// --- Our own cases ---

struct ParseCase {
  const char* name;
  std::string_view text;
  std::optional<Error> error;  // nullopt: must parse and print back unchanged
};

const ParseCase kParseCases[] = {
    {"CoreNumberAbove64Bits", "18446744073709551616.0.0", std::nullopt},
    {"HugeNumericPrereleaseIsFine", "1.0.0-123456789012345678901234567890", std::nullopt},
    {"BuildMayHaveLeadingZeros", "1.0.0+007", std::nullopt},
    {"PrereleaseNumericLeadingZero", "1.0.0-01", Error::kLeadingZero},
    {"CoreLeadingZero", "1.00.0", Error::kLeadingZero},
    {"VPrefix", "v1.2.3", Error::kInvalidCore},
    {"LeadingSpace", " 1.2.3", Error::kInvalidCore},
    {"TrailingSpace", "1.2.3 ", Error::kInvalidCore},
    {"FourParts", "1.2.3.4", Error::kInvalidCore},
    {"Empty", "", Error::kInvalidCore},
    {"EmptyPrerelease", "1.2.3-", Error::kEmptyIdentifier},
    {"EmptyBuild", "1.2.3+", Error::kEmptyIdentifier},
    {"EmptyPrereleaseField", "1.2.3-a..b", Error::kEmptyIdentifier},
    {"UnderscoreInPrerelease", "1.2.3-a_b", Error::kInvalidCharacter},
    {"PlusInBuild", "1.2.3+a+b", Error::kInvalidCharacter},
    {"NonAsciiInBuild", "1.2.3+\xC3\xA9", Error::kInvalidCharacter},
    {"NulInPrerelease", std::string_view("1.2.3-a\0b", 9), Error::kInvalidCharacter},
};

class SemverParseCase : public ::testing::TestWithParam<ParseCase> {};

TEST_P(SemverParseCase, GivesTheExpectedResult) {
  const ParseCase& c = GetParam();
  Result<Version> parsed = parse(c.text);
  if (!c.error) {
    ASSERT_TRUE(parsed.has_value()) << static_cast<int>(parsed.error());
    EXPECT_EQ(to_string(*parsed), c.text);
    return;
  }
  ASSERT_FALSE(parsed.has_value()) << "accepted as " << to_string(*parsed);
  EXPECT_EQ(parsed.error(), *c.error);
}

INSTANTIATE_TEST_SUITE_P(Table, SemverParseCase, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct OrderCase {
  const char* name;
  const char* a;
  const char* b;
  std::weak_ordering expected;
  bool identical;
};

const OrderCase kOrderCases[] = {
    {"BuildIgnoredForPrecedence", "1.0.0+a", "1.0.0+b", std::weak_ordering::equivalent, false},
    {"SameBuildIsIdentical", "1.0.0-rc.1+x.7", "1.0.0-rc.1+x.7", std::weak_ordering::equivalent,
     true},
    {"NumericBelowAlphanumeric", "1.0.0-999", "1.0.0-a", std::weak_ordering::less, false},
    {"NumericComparedAsNumbers", "1.0.0-10", "1.0.0-9", std::weak_ordering::greater, false},
    {"NumericBeyond64Bits", "1.0.0-99999999999999999999", "1.0.0-100000000000000000000",
     std::weak_ordering::less, false},
    {"AlphanumericInAsciiOrder", "1.0.0-Beta", "1.0.0-alpha", std::weak_ordering::less, false},
    {"HyphenSortsBelowDigitsInAscii", "1.0.0--", "1.0.0-0a", std::weak_ordering::less, false},
    {"MixedIdentifierIsAlphanumeric", "1.0.0-1a", "1.0.0-2", std::weak_ordering::greater, false},
    {"CoreBeatsPrerelease", "1.0.1-alpha", "1.0.0", std::weak_ordering::greater, false},
    {"LargeCoreNumbers", "18446744073709551615.0.0", "18446744073709551614.9.9",
     std::weak_ordering::greater, false},
    {"CoreBeyond64BitsByLength", "99999999999999999999.0.0", "100000000000000000000.0.0",
     std::weak_ordering::less, false},
};

class SemverOrderCase : public ::testing::TestWithParam<OrderCase> {};

TEST_P(SemverOrderCase, ComparesByPrecedence) {
  const OrderCase& c = GetParam();
  Version a = parse_or_fail(c.a);
  Version b = parse_or_fail(c.b);
  EXPECT_TRUE(compare(a, b) == c.expected);
  EXPECT_TRUE((a <=> b) == c.expected);
  EXPECT_EQ(a == b, c.expected == 0);
  EXPECT_EQ(identical(a, b), c.identical);
}

INSTANTIATE_TEST_SUITE_P(Table, SemverOrderCase, ::testing::ValuesIn(kOrderCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvane::semver
