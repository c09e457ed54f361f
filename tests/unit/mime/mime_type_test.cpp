// MIME type parsing and serialising: every row of the web-platform-tests data
// (mimesniff/mime-types.json), then a table of our own cases.

#include "mime/mime_type.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/testdata.h"

namespace orvane::mime {
namespace {

struct Row {
  std::size_t index = 0;
  nlohmann::json data;
  std::string skip;  // non-empty: the reason the row is skipped
};

std::vector<Row> load_rows() {
  std::string why;
  auto json = orvane::testing::load_testdata("mimesniff/mime-types.json", &why);
  if (!json) return {Row{0, nlohmann::json::object({{"input", "missing"}}), why}};
  std::vector<Row> rows;
  for (std::size_t i = 0; i < json->size(); ++i) {
    const auto& item = (*json)[i];
    if (!item.is_object()) continue;  // a section title
    rows.push_back(Row{i, item, ""});
  }
  return rows;
}

class MimeTypeTestData : public ::testing::TestWithParam<Row> {};

TEST_P(MimeTypeTestData, ParsesAndSerialises) {
  const Row& row = GetParam();
  if (!row.skip.empty()) GTEST_SKIP() << row.skip;
  const std::string input = row.data.at("input").get<std::string>();
  const auto& output = row.data.at("output");

  auto parsed = parse(input);
  if (output.is_null()) {
    EXPECT_FALSE(parsed.has_value()) << "parsed to " << parsed->serialize();
    return;
  }
  ASSERT_TRUE(parsed.has_value()) << "failed to parse";
  const std::string serialized = parsed->serialize();
  EXPECT_EQ(serialized, output.get<std::string>());

  auto reparsed = parse(serialized);
  ASSERT_TRUE(reparsed.has_value()) << "serialisation does not parse again";
  EXPECT_EQ(reparsed->serialize(), serialized);
}

INSTANTIATE_TEST_SUITE_P(Wpt, MimeTypeTestData, ::testing::ValuesIn(load_rows()),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           return orvane::testing::test_name(
                               info.param.data.at("input").get<std::string>(), info.param.index);
                         });

// Our own cases. `serialized` empty means the input must fail with `error`.
struct Case {
  const char* name;
  std::string_view input;
  std::string_view serialized;
  Error error = Error::kInvalidType;
};

const Case kCases[] = {
    {"Simple", "text/plain", "text/plain"},
    {"LowercasesTypeAndName", "Text/HTML;Charset=UTF-8", "text/html;charset=UTF-8"},
    {"TrimsHttpWhitespace", " \t\r\ntext/css \t", "text/css"},
    {"SubtypeTrailingWhitespace", "text/css ;a=b", "text/css;a=b"},
    {"KeepsParameterOrder", "a/b;z=1;y=2", "a/b;z=1;y=2"},
    {"FirstDuplicateWins", "a/b;x=1;X=2", "a/b;x=1"},
    {"EmptyParameterDropped", "a/b;x=;y=1", "a/b;y=1"},
    {"NameWithoutValueDropped", "a/b;x;y=1", "a/b;y=1"},
    {"QuotedValueUnescaped", "a/b;x=\"a\\\"b\"", "a/b;x=\"a\\\"b\""},
    {"QuotedTokenUnquoted", "a/b;x=\"abc\"", "a/b;x=abc"},
    {"QuotedEmptyValueKept", "a/b;x=\"\"", "a/b;x=\"\""},
    {"TextAfterQuoteDropped", "a/b;x=\"q\"junk;y=1", "a/b;x=q;y=1"},
    {"UnterminatedQuote", "a/b;x=\"abc", "a/b;x=abc"},
    {"TrailingBackslashInQuote", "a/b;x=\"abc\\", "a/b;x=\"abc\\\\\""},
    {"Latin1ValueKept", "a/b;x=\xC3\xA9", "a/b;x=\"\xC3\xA9\""},
    {"BeyondLatin1ValueDropped", "a/b;x=\xC4\x80;y=1", "a/b;y=1"},
    {"IllFormedUtf8ValueDropped", "a/b;x=\xE9;y=1", "a/b;y=1"},
    {"NulInValueDropped", std::string_view("a/b;x=\0;y=1", 11), "a/b;y=1"},
    {"Empty", "", "", Error::kInvalidType},
    {"OnlyWhitespace", " \t", "", Error::kInvalidType},
    {"NoSlash", "text", "", Error::kMissingSlash},
    {"EmptyType", "/plain", "", Error::kInvalidType},
    {"EmptySubtype", "text/", "", Error::kInvalidSubtype},
    {"EmptySubtypeBeforeParameter", "text/ ;a=b", "", Error::kInvalidSubtype},
    {"SpaceInsideType", "te xt/plain", "", Error::kInvalidType},
    {"SlashInSubtype", "text/pl/ain", "", Error::kInvalidSubtype},
    {"NonAsciiType", "t\xC3\xA9xt/plain", "", Error::kInvalidType},
    {"IllFormedUtf8Subtype", "text/\xFF", "", Error::kInvalidSubtype},
};

class MimeTypeCase : public ::testing::TestWithParam<Case> {};

TEST_P(MimeTypeCase, ParsesAsExpected) {
  const Case& c = GetParam();
  auto parsed = parse(c.input);
  if (c.serialized.empty()) {
    ASSERT_FALSE(parsed.has_value()) << "parsed to " << parsed->serialize();
    EXPECT_EQ(parsed.error(), c.error);
    return;
  }
  ASSERT_TRUE(parsed.has_value()) << "failed to parse";
  EXPECT_EQ(parsed->serialize(), c.serialized);
}

INSTANTIATE_TEST_SUITE_P(Own, MimeTypeCase, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return info.param.name;
                         });

TEST(MimeType, Accessors) {
  auto parsed = parse("Text/HTML; Charset=\"utf-8\"; q=1");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->type(), "text");
  EXPECT_EQ(parsed->subtype(), "html");
  EXPECT_EQ(parsed->essence(), "text/html");
  ASSERT_EQ(parsed->parameters().size(), 2U);
  EXPECT_EQ(parsed->parameter("charset"), "utf-8");
  EXPECT_EQ(parsed->parameter("q"), "1");
  EXPECT_EQ(parsed->parameter("Charset"), std::nullopt);
  EXPECT_EQ(parsed->parameter("missing"), std::nullopt);
}

}  // namespace
}  // namespace orvane::mime
