// Glob patterns: a table of match cases, a table of patterns that must not compile, and one
// pathological pattern that would take exponential time in a naive backtracking matcher.

#include "glob/glob.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>

namespace orvane::glob {
namespace {

enum class Expect { kMatch, kNoMatch };

struct MatchCase {
  const char* name;
  std::string_view pattern;
  std::string_view text;
  Expect expect;
};

const MatchCase kMatchCases[] = {
    {"ExactLiteral", "main", "main", Expect::kMatch},
    {"LiteralIsWholeText", "main", "mainx", Expect::kNoMatch},
    {"LiteralIsCaseSensitive", "Main", "main", Expect::kNoMatch},
    {"EmptyPatternEmptyText", "", "", Expect::kMatch},
    {"EmptyPatternNonEmptyText", "", "a", Expect::kNoMatch},
    {"StarMatchesEmpty", "doc-*", "doc-", Expect::kMatch},
    {"StarMatchesRun", "doc-*", "doc-123", Expect::kMatch},
    {"StarCrossesSlash", "a*c", "a/b/c", Expect::kMatch},
    {"StarAloneMatchesEmpty", "*", "", Expect::kMatch},
    {"StarNeedsSuffix", "*.json", "settings.jso", Expect::kNoMatch},
    {"StarBacktracksPastFalseStart", "*ab", "aaab", Expect::kMatch},
    {"TwoStarsBacktrack", "a*b*c", "axxbyybzzc", Expect::kMatch},
    {"TwoStarsNoMatch", "a*b*c", "axxbyyb", Expect::kNoMatch},
    {"LeadingDotIsOrdinary", "*rc", ".bashrc", Expect::kMatch},
    {"QuestionOneChar", "w?n", "win", Expect::kMatch},
    {"QuestionNotZeroChars", "w?n", "wn", Expect::kNoMatch},
    {"QuestionMatchesSlash", "a?b", "a/b", Expect::kMatch},
    {"QuestionTakesWholeCodePoint", "?", "\xC3\xA9", Expect::kMatch},
    {"QuestionTakesOneCodePointOnly", "?", "\xC3\xA9\xC3\xA9", Expect::kNoMatch},
    {"QuestionTakesStrayByte", "a?b", "a\xFF" "b", Expect::kMatch},
    {"ClassMember", "[abc]x", "bx", Expect::kMatch},
    {"ClassNonMember", "[abc]x", "dx", Expect::kNoMatch},
    {"ClassRange", "doc-[0-9]", "doc-7", Expect::kMatch},
    {"ClassRangeOutside", "doc-[0-9]", "doc-a", Expect::kNoMatch},
    {"ClassNegatedBang", "[!a]", "b", Expect::kMatch},
    {"ClassNegatedBangExcludes", "[!a]", "a", Expect::kNoMatch},
    {"ClassNegatedCaret", "[^a-c]", "d", Expect::kMatch},
    {"ClassNegatedCaretExcludes", "[^a-c]", "b", Expect::kNoMatch},
    {"ClassBracketFirstIsMember", "[]a]", "]", Expect::kMatch},
    {"ClassNegatedBracketFirstIsMember", "[!]]", "]", Expect::kNoMatch},
    {"ClassNegatedBracketFirstOthers", "[!]]", "x", Expect::kMatch},
    {"ClassTrailingDashIsMember", "[a-]", "-", Expect::kMatch},
    {"ClassLeadingDashIsMember", "[-a]", "-", Expect::kMatch},
    {"ClassEscapedBracket", "[\\]]", "]", Expect::kMatch},
    {"ClassStarIsMember", "[*]", "*", Expect::kMatch},
    {"ClassStarIsNotWildcard", "[*]", "x", Expect::kNoMatch},
    {"ClassIsCaseSensitive", "[a-z]", "Q", Expect::kNoMatch},
    {"ClassCodePointRange", "[\xC3\xA0-\xC3\xBF]", "\xC3\xA9", Expect::kMatch},
    {"ClassCodePointRangeOutside", "[\xC3\xA0-\xC3\xBF]", "\xC3\x80", Expect::kNoMatch},
    {"ClassNeverMatchesStrayByte", "[\x01-\x7F]", "\xC3", Expect::kNoMatch},
    {"NegatedClassMatchesStrayByte", "[!a]", "\xC3", Expect::kMatch},
    {"ClassConsumesOneCharacter", "[a-z]", "ab", Expect::kNoMatch},
    {"EscapedStarIsLiteral", "a\\*", "a*", Expect::kMatch},
    {"EscapedStarIsNotWildcard", "a\\*", "ab", Expect::kNoMatch},
    {"EscapedQuestionIsLiteral", "\\?", "x", Expect::kNoMatch},
    {"EscapedBracketIsLiteral", "\\[a]", "[a]", Expect::kMatch},
    {"EscapedBackslash", "a\\\\b", "a\\b", Expect::kMatch},
    {"EscapedOrdinaryCharacter", "\\m", "m", Expect::kMatch},
    {"NonAsciiLiteral", "caf\xC3\xA9-*", "caf\xC3\xA9-1", Expect::kMatch},
    {"StarThenClassAtEnd", "*[0-9]", "window12", Expect::kMatch},
    {"StarThenClassAtEndNoDigit", "*[0-9]", "window", Expect::kNoMatch},
};

class GlobMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(GlobMatch, MatchesAsExpected) {
  const MatchCase& c = GetParam();
  Result<Pattern> pattern = Pattern::compile(c.pattern);
  ASSERT_TRUE(pattern.has_value()) << "error " << static_cast<int>(pattern.error());
  EXPECT_EQ(pattern->matches(c.text), c.expect == Expect::kMatch);
}

INSTANTIATE_TEST_SUITE_P(Table, GlobMatch, ::testing::ValuesIn(kMatchCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct MalformedCase {
  const char* name;
  std::string_view pattern;
  Error error;
};

const MalformedCase kMalformedCases[] = {
    {"UnclosedBracket", "doc-[0-9", Error::kUnclosedBracket},
    {"LoneBracket", "[", Error::kUnclosedBracket},
    {"EmptyClassIsUnclosed", "[]", Error::kUnclosedBracket},
    {"NegatedEmptyClassIsUnclosed", "[!]", Error::kUnclosedBracket},
    {"EscapeAtEndOfClass", "[a\\", Error::kUnclosedBracket},
    {"DanglingEscape", "abc\\", Error::kDanglingEscape},
    {"ReversedRange", "[z-a]", Error::kReversedRange},
    {"IllFormedUtf8Literal", "a\xFF", Error::kInvalidUtf8},
    {"TruncatedUtf8Literal", "a\xC3", Error::kInvalidUtf8},
    {"IllFormedUtf8InClass", "[\xC3]", Error::kInvalidUtf8},
    {"EncodedSurrogate", "\xED\xA0\x80", Error::kInvalidUtf8},
};

class GlobMalformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(GlobMalformed, IsRejectedAtCompileTime) {
  const MalformedCase& c = GetParam();
  Result<Pattern> pattern = Pattern::compile(c.pattern);
  ASSERT_FALSE(pattern.has_value());
  EXPECT_EQ(pattern.error(), c.error);
}

INSTANTIATE_TEST_SUITE_P(Table, GlobMalformed, ::testing::ValuesIn(kMalformedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A naive recursive matcher tries every split of the text among the stars: with nine stars and
// 200k characters that never finishes. The bound is loose enough for sanitizer builds.
TEST(GlobPathological, ManyStarsAgainstLongTextStaysFast) {
  Result<Pattern> pattern = Pattern::compile("*a*a*a*a*a*a*a*a*b");
  ASSERT_TRUE(pattern.has_value());
  std::string text(200000, 'a');
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(pattern->matches(text));
  text.back() = 'b';
  EXPECT_TRUE(pattern->matches(text));
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_LT(elapsed, std::chrono::seconds(2));
}

}  // namespace
}  // namespace orvane::glob
