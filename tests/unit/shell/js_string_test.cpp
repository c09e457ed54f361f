// Text put into page scripts: nothing in it can end the literal, the script or its element.

#include "shell/js_string.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace orvane::shell {
namespace {

struct Case {
  const char* name;
  std::string_view text;
  std::string_view literal;
  bool lossless = true;  // ill-formed input reads back with replacement characters
};

const Case kCases[] = {
    {"Plain", "main", "\"main\""},
    {"Empty", "", "\"\""},
    {"DoubleQuote", "a\"b", "\"a\\\"b\""},
    {"Backslash", "a\\b", "\"a\\\\b\""},
    {"QuoteAfterBackslash", "\\\"", "\"\\\\\\\"\""},
    {"SingleQuoteKept", "it's", "\"it's\""},
    {"ClosingScriptTag", "</script><script>x()",
     "\"\\u003C/script\\u003E\\u003Cscript\\u003Ex()\""},
    {"HtmlComment", "<!--", "\"\\u003C!--\""},
    {"LineTerminators",
     "a\xE2\x80\xA8"
     "b\xE2\x80\xA9"
     "c",
     "\"a\\u2028b\\u2029c\""},
    {"Controls", std::string_view("\n\r\t\0\x1F\x7F", 6), "\"\\n\\r\\t\\u0000\\u001F\\u007F\""},
    {"Utf8Kept",
     "Fran\xC3\xA7"
     "aise \xE2\x80\x94 \xF0\x9F\x8F\x9B",
     "\"Fran\xC3\xA7"
     "aise \xE2\x80\x94 \xF0\x9F\x8F\x9B\""},
    {"IllFormedUtf8",
     "a\xFF"
     "b\xC3",
     "\"a\\uFFFDb\\uFFFD\"", false},
    {"EncodedSurrogate", "\xED\xA0\x80", "\"\\uFFFD\\uFFFD\\uFFFD\"", false},
};

class JsStringLiteral : public ::testing::TestWithParam<Case> {};

TEST_P(JsStringLiteral, Escapes) {
  const Case& c = GetParam();
  EXPECT_EQ(js_string_literal(c.text), c.literal);
}

TEST_P(JsStringLiteral, IsJsonThatReadsBackTheText) {
  const Case& c = GetParam();
  const std::string literal = js_string_literal(c.text);
  auto parsed = nlohmann::json::parse(literal, nullptr, false);
  ASSERT_TRUE(parsed.is_string()) << literal;
  if (c.lossless) {
    EXPECT_EQ(parsed.get<std::string>(), c.text);
  }
  // Nothing outside the literal's own quotes can end it.
  EXPECT_EQ(literal.find('<'), std::string::npos);
  EXPECT_EQ(literal.find('\n'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Table, JsStringLiteral, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace orvane::shell
