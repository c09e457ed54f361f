// Hand-made cases for the URL Pattern library: the ECMAScript-to-ICU regexp translation, the
// public API's errors and limits, and inputs found by the fuzzer. Each table row is one test.

#include "urlpattern/url_pattern.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/testdata.h"
#include "urlpattern/component.h"

namespace orvane::urlpattern {
namespace {

// --- The regexp translation, checked by running the translated expression ---

enum class Outcome { kMatch, kNoMatch, kCompileError };

// One row of the translation table. The members are C strings, so neither the expression nor the
// input can hold an embedded NUL, and the name doubles as the gtest test name.
struct RegexpCase {
  const char* name;
  // The expression as ECMAScript would see it once C++ has undone its own escaping: "^\\d$" here
  // is ^\d$ there.
  const char* ecmascript;
  // Has no effect when the outcome is kCompileError, because such a row returns before anything is
  // run.
  const char* input;
  Outcome outcome;
  // The default lets a row stop after its outcome; a row that needs case folding adds the fifth
  // value.
  IgnoreCase ignore_case = IgnoreCase::kNo;
};

// Non-ASCII text is written as UTF-8 bytes. The code point and surrogate escape rows share one
// input because both name the same character: (0xD83D - 0xD800) * 0x400 + (0xDE00 - 0xDC00) +
// 0x10000 = 0x1F600. In "[[:alpha:]]" the inner brackets are an ordinary nested class holding ":",
// "a", "l", "p" and "h", so ":" matches and "b" does not. In the difference rows "bcd" passes,
// while "bad" fails at its "a", which the subtraction removed. Rows that come in pairs check both
// sides of one rule, so keep them together.
const RegexpCase kRegexpCases[] = {
    {"DigitClassIsAscii", "^\\d$", "\xD9\xA1", Outcome::kNoMatch},
    {"DigitClassMatchesAsciiDigit", "^\\d+$", "2024", Outcome::kMatch},
    {"WordClassIsAscii", "^\\w$", "\xC3\xA9", Outcome::kNoMatch},
    {"SpaceClassIsEcmascriptWhitespace", "^\\s$", "\xEF\xBB\xBF", Outcome::kMatch},
    {"DollarIsEndOfInputOnly", "^a$", "a\n", Outcome::kNoMatch},
    {"DotStopsAtLineTerminator", "^.$", "\n", Outcome::kNoMatch},
    {"EmptyNegatedClassMatchesAnything", "^[^]$", "\n", Outcome::kMatch},
    {"EmptyClassNeverMatches", "^[]$", "", Outcome::kNoMatch},
    {"NonCapturingGroup", "^(?:ab)+$", "abab", Outcome::kMatch},
    {"Lookahead", "^a(?=b)b$", "ab", Outcome::kMatch},
    {"NegativeLookahead", "^a(?!b)", "ab", Outcome::kNoMatch},
    {"Lookbehind", "^a(?<=a)b$", "ab", Outcome::kMatch},
    {"NegativeLookbehind", "^a(?<!a)b$", "ab", Outcome::kNoMatch},
    {"NamedGroupBackReference", "^(?<x>a)\\k<x>$", "aa", Outcome::kMatch},
    {"NonAsciiGroupName", "^(?<caf\xC3\xA9>a)\\k<caf\xC3\xA9>$", "aa", Outcome::kMatch},
    {"BackReferenceThenDigit", "^(a)\\1 1$", "aa 1", Outcome::kMatch},
    {"CodePointEscape", "^\\u{1F600}$", "\xF0\x9F\x98\x80", Outcome::kMatch},
    {"SurrogatePairEscape", "^\\uD83D\\uDE00$", "\xF0\x9F\x98\x80", Outcome::kMatch},
    {"ClassPunctuationIsLiteral", "^[.:$^]+$", ".:$^", Outcome::kMatch},
    {"ClassUnescapedBraceIsAnError", "^[.:{}]+$", ".:", Outcome::kCompileError},
    {"ClassEscapedPunctuation", "^[.:\\{\\}]+$", ".:{}", Outcome::kMatch},
    {"NestedClassIsNotPosixClass", "^[[:alpha:]]$", ":", Outcome::kMatch},
    {"NestedClassIsNotPosixClassLetter", "^[[:alpha:]]$", "b", Outcome::kNoMatch},
    {"ClassDifference", "^[[a-z]--[aeiou]]+$", "bcd", Outcome::kMatch},
    {"ClassDifferenceExcludes", "^[[a-z]--[aeiou]]+$", "bad", Outcome::kNoMatch},
    {"UnicodeProperty", "^\\p{Lu}+$", "AB", Outcome::kMatch},
    // Properties whose data ICU loads at run time rather than carrying in its code: these fail
    // to compile when the executable's ICU data lacks them.
    {"EmojiProperty", "^\\p{Emoji}+$", "\xF0\x9F\x98\x80#1", Outcome::kMatch},
    {"EmojiPropertyExcludesLetters", "^\\p{Emoji}$", "a", Outcome::kNoMatch},
    {"EmojiPresentation", "^\\p{Emoji_Presentation}$", "\xF0\x9F\x98\x80", Outcome::kMatch},
    {"EmojiPresentationExcludesTextEmoji", "^\\p{Emoji_Presentation}$", "#", Outcome::kNoMatch},
    {"ExtendedPictographic", "^\\p{Extended_Pictographic}$", "\xC2\xA9", Outcome::kMatch},
    {"ExtendedPictographicExcludesKeycapBase", "^\\p{Extended_Pictographic}$", "#",
     Outcome::kNoMatch},
    {"NegatedEmojiProperty", "^\\P{Emoji}+$", "ab", Outcome::kMatch},
    {"EmojiPropertyInClass", "^[\\p{Emoji}a]+$", "a\xE2\x9A\xBD", Outcome::kMatch},
    {"ScriptProperty", "^\\p{Script=Greek}+$", "\xCE\xB1\xCE\xB2", Outcome::kMatch},
    {"ScriptPropertyExcludesOtherScripts", "^\\p{Script=Greek}$", "a", Outcome::kNoMatch},
    {"ChangesWhenNfkcCasefolded", "^\\p{Changes_When_NFKC_Casefolded}+$", "A\xEF\xAC\x81",
     Outcome::kMatch},
    {"ChangesWhenNfkcCasefoldedExcludesFoldedText", "^\\p{Changes_When_NFKC_Casefolded}$", "a",
     Outcome::kNoMatch},
    {"ScriptExtensionsProperty", "^\\p{Script_Extensions=Latin}+$", "ab", Outcome::kMatch},
    {"IgnoreCase", "^abc$", "ABC", Outcome::kMatch, IgnoreCase::kYes},
    {"CaseSensitiveByDefault", "^abc$", "ABC", Outcome::kNoMatch},
    {"LazyQuantifier", "^(a+?)(a*)$", "aaa", Outcome::kMatch},
    {"BraceQuantifier", "^a{2,3}$", "aaa", Outcome::kMatch},
    {"StackedQuantifierIsAnError", "a*+", "", Outcome::kCompileError},
    {"LazyThenQuantifierIsAnError", "a*?+", "", Outcome::kCompileError},
    {"LoneBraceIsAnError", "a{", "", Outcome::kCompileError},
    {"LoneClosingBracketIsAnError", "a]", "", Outcome::kCompileError},
    {"IdentityEscapeOfLetterIsAnError", "\\e", "", Outcome::kCompileError},
    {"OctalEscapeIsAnError", "\\01", "", Outcome::kCompileError},
    {"BackReferenceToMissingGroupIsAnError", "(a)\\2", "", Outcome::kCompileError},
    {"UnknownGroupNameIsAnError", "(?<a>x)\\k<b>", "", Outcome::kCompileError},
    {"DuplicateGroupNameIsAnError", "(?<a>x)(?<a>y)", "", Outcome::kCompileError},
    {"InlineModifiersAreAnError", "(?i:a)", "", Outcome::kCompileError},
    {"UnterminatedClassIsAnError", "[a", "", Outcome::kCompileError},
    {"TrailingBackslashIsAnError", "a\\", "", Outcome::kCompileError},
};

// Carries no state and exists to bind the row type to the suite. The plain TEST further down uses
// the same suite name but does not run on this fixture; the parameterized tests are registered
// under the "Cases/" prefix, so the two do not clash.
class RegexpTranslation : public ::testing::TestWithParam<RegexpCase> {};

// Compiles the row's expression, stops there if a compile error is what the row wants, and
// otherwise runs it once on the row's input.
TEST_P(RegexpTranslation, BehavesAsEcmascript) {
  const RegexpCase& c = GetParam();
  auto regexp = compile_regexp(c.ecmascript, c.ignore_case);
  if (c.outcome == Outcome::kCompileError) {
    // An expression that compiles here has been accepted more leniently than ECMAScript allows,
    // which is as much a failure as rejecting a valid one.
    EXPECT_FALSE(regexp.has_value()) << "compiled although ECMAScript rejects it";
    return;
  }
  // This has to be an ASSERT, since regexp is dereferenced below. The streamed message is
  // evaluated only on failure, so error() is not called on a successful result.
  ASSERT_TRUE(regexp.has_value()) << regexp.error().message;
  // The generated expressions are anchored at both ends; these are too, so a full match is the
  // same as ECMAScript's exec() finding one.
  auto result = regexp_exec(**regexp, c.input);
  // The result has two layers: the outer one says whether the run itself worked, the inner one
  // whether the expression matched. A failed run must not pass for a kNoMatch row, so the outer
  // layer is checked first.
  ASSERT_TRUE(result.has_value()) << result.error().message;
  EXPECT_EQ(result->has_value(), c.outcome == Outcome::kMatch);
}

// Each row becomes a test of its own, so one failing expression does not hide the others.
INSTANTIATE_TEST_SUITE_P(Cases, RegexpTranslation, ::testing::ValuesIn(kRegexpCases),
                         [](const ::testing::TestParamInfo<RegexpCase>& info) {
                           // gtest accepts letters, digits and underscores in a test name and
                           // refuses duplicates within a suite, so a new row needs a unique name
                           // of that form.
                           return std::string(info.param.name);
                         });

// Every binary property ECMAScript names compiles, whichever ICU data it needs (some are in ICU's
// code, others in data items loaded at run time: emoji, NFKC case folding).
TEST(RegexpTranslation, EveryEcmascriptBinaryPropertyCompiles) {
  // Bare names, as they stand between the braces of \p{...}. Properties that take a value, such as
  // Script=Greek, have rows in the table above instead. What a property matches is not checked
  // here, just that it compiles.
  const char* const kProperties[] = {"ASCII",
                                     "ASCII_Hex_Digit",
                                     "Alphabetic",
                                     "Any",
                                     "Assigned",
                                     "Bidi_Control",
                                     "Bidi_Mirrored",
                                     "Case_Ignorable",
                                     "Cased",
                                     "Changes_When_Casefolded",
                                     "Changes_When_Casemapped",
                                     "Changes_When_Lowercased",
                                     "Changes_When_NFKC_Casefolded",
                                     "Changes_When_Titlecased",
                                     "Changes_When_Uppercased",
                                     "Dash",
                                     "Default_Ignorable_Code_Point",
                                     "Deprecated",
                                     "Diacritic",
                                     "Emoji",
                                     "Emoji_Component",
                                     "Emoji_Modifier",
                                     "Emoji_Modifier_Base",
                                     "Emoji_Presentation",
                                     "Extended_Pictographic",
                                     "Extender",
                                     "Grapheme_Base",
                                     "Grapheme_Extend",
                                     "Hex_Digit",
                                     "IDS_Binary_Operator",
                                     "IDS_Trinary_Operator",
                                     "ID_Continue",
                                     "ID_Start",
                                     "Ideographic",
                                     "Join_Control",
                                     "Logical_Order_Exception",
                                     "Lowercase",
                                     "Math",
                                     "Noncharacter_Code_Point",
                                     "Pattern_Syntax",
                                     "Pattern_White_Space",
                                     "Quotation_Mark",
                                     "Radical",
                                     "Regional_Indicator",
                                     "Sentence_Terminal",
                                     "Soft_Dotted",
                                     "Terminal_Punctuation",
                                     "Unified_Ideograph",
                                     "Uppercase",
                                     "Variation_Selector",
                                     "White_Space",
                                     "XID_Continue",
                                     "XID_Start"};
  // One test covers the whole list, and the check inside is an EXPECT, so a single run reports
  // every name that fails and not just the first.
  for (const char* property : kProperties) {
    // For "Emoji" this builds ^\p{Emoji}$.
    const std::string expression = std::string("^\\p{") + property + "}$";
    auto regexp = compile_regexp(expression, IgnoreCase::kNo);
    // As in the test above, error() is reached only when the check fails; calling it on a compiled
    // expression would be invalid.
    EXPECT_TRUE(regexp.has_value()) << expression << ": " << regexp.error().message;
  }
}

// --- Constructor errors: malformed input is an error value, never a crash ---

struct ErrorCase {
  const char* name;
  // Holds either a constructor string or a UrlPatternInit. Rows write std::string(...) in full for
  // the first and use pathname_init() for the second.
  UrlPatternInput input;
  // std::nullopt means that no base is passed at all, which is not the same as passing an empty
  // string.
  std::optional<std::string> base;
};

// Sets the pathname and leaves the other members unset. The tests use it to aim a pattern at the
// pathname parser without going through constructor string parsing, and also to build inputs for
// test() and exec().
UrlPatternInit pathname_init(std::string pathname) {
  UrlPatternInit init;
  init.pathname = std::move(pathname);
  return init;
}

// The table is built on the first call and lives until the program ends. Some rows turn on a
// single detail: port 99999 is above the 65535 limit, the byte 0xFF cannot occur in UTF-8, and
// "/(a{)" has a closed group whose body is not a valid expression. InitWithSeparateBase fails
// although both of its parts are fine, because an init object has to carry its base in its own
// base_url member.
const std::vector<ErrorCase>& error_cases() {
  static const std::vector<ErrorCase> kCases = {
      {"RelativeStringWithoutBase", std::string("/books/:id"), std::nullopt},
      {"InitWithSeparateBase", pathname_init("/books"), std::string("https://example.com")},
      {"UnclosedRegexpGroup", std::string("https://example.com/(\\d+"), std::nullopt},
      {"RegexpGroupStartingWithQuestionMark", std::string("https://example.com/(?x)"),
       std::nullopt},
      {"CapturingGroupInsideRegexp", std::string("https://example.com/((a))"), std::nullopt},
      {"EmptyRegexpGroup", std::string("https://example.com/()"), std::nullopt},
      {"NameWithoutCharacters", pathname_init("/:"), std::nullopt},
      {"DuplicateGroupName", pathname_init("/:id/:id"), std::nullopt},
      {"UnclosedBrace", pathname_init("/{foo"), std::nullopt},
      {"TrailingBackslash", pathname_init("/foo\\"), std::nullopt},
      {"InvalidRegexpBody", pathname_init("/(a{)"), std::nullopt},
      {"NonAsciiInRegexp", pathname_init("/(\xC3\xA9)"), std::nullopt},
      {"PortOutOfRange", std::string("https://example.com:99999/"), std::nullopt},
      {"ForbiddenHostCodePoint", std::string("https://exa mple.com/"), std::nullopt},
      {"BadBaseUrl", std::string("/books"), std::string("not a url")},
      {"MalformedUtf8Name", pathname_init("/:\xFF"), std::nullopt},
  };
  return kCases;
}

class ConstructorErrors : public ::testing::TestWithParam<ErrorCase> {};

// Checks that creation fails, not which error code or message comes back, so a row can fail for an
// unintended reason unnoticed. Keep the rest of a new row's input valid.
TEST_P(ConstructorErrors, ReturnAnError) {
  const ErrorCase& c = GetParam();
  std::optional<std::string_view> base;
  // The view points into the row's own string, which gtest keeps alive for the whole test.
  if (c.base) base = *c.base;
  EXPECT_FALSE(UrlPattern::create(c.input, base).has_value());
}

INSTANTIATE_TEST_SUITE_P(Cases, ConstructorErrors, ::testing::ValuesIn(error_cases()),
                         [](const ::testing::TestParamInfo<ErrorCase>& info) {
                           return std::string(info.param.name);
                         });

// --- Matching through the public API ---

struct MatchCase {
  const char* name;
  const char* pattern;
  // Has no default here, because input and matches come after it, so every row states it.
  IgnoreCase ignore_case;
  const char* input;
  // The expected answer of test() and exec() alike.
  bool matches;
};

// In the port rows, 443 is the default for https and is dropped from the pattern, so a URL without
// a port matches; a pattern that names no port does not accept 8443. In the year rows \d{4} takes
// "2024" and refuses "24", which has two digits. "42" satisfies \p{Emoji} but not
// \p{Extended_Pictographic}, so the same path matches in one row and fails in another.
const MatchCase kMatchCases[] = {
    {"PathnameIgnoresCaseWhenAsked", "https://example.com/Books/:id", IgnoreCase::kYes,
     "https://example.com/books/7", true},
    {"PathnameIsCaseSensitiveByDefault", "https://example.com/Books/:id", IgnoreCase::kNo,
     "https://example.com/books/7", false},
    {"HostnameWildcardSubdomain", "https://*.example.com/*", IgnoreCase::kNo,
     "https://a.b.example.com/x", true},
    {"DefaultPortIsElided", "https://example.com:443/", IgnoreCase::kNo, "https://example.com/",
     true},
    {"OtherPortDoesNotMatchOmittedPort", "https://example.com/*", IgnoreCase::kNo,
     "https://example.com:8443/x", false},
    {"RegexpGroup", "https://example.com/:year(\\d{4})", IgnoreCase::kNo,
     "https://example.com/2024", true},
    {"RegexpGroupRejects", "https://example.com/:year(\\d{4})", IgnoreCase::kNo,
     "https://example.com/24", false},
    {"InputThatIsNotAUrl", "https://example.com/*", IgnoreCase::kNo, "not a url", false},
    // Keycap bases (digits, "#", "*") are the ASCII characters with the Emoji property.
    {"EmojiPropertyInRegexpGroup", "https://example.com/:key(\\p{Emoji}+)", IgnoreCase::kNo,
     "https://example.com/42", true},
    {"EmojiPropertyInRegexpGroupRejects", "https://example.com/:key(\\p{Emoji}+)", IgnoreCase::kNo,
     "https://example.com/ab", false},
    {"EmojiPresentationNegatedInRegexpGroup", "https://example.com/:word(\\P{Emoji_Presentation}+)",
     IgnoreCase::kNo, "https://example.com/ab", true},
    {"ExtendedPictographicInRegexpGroupRejects",
     "https://example.com/:icon(\\p{Extended_Pictographic}+)", IgnoreCase::kNo,
     "https://example.com/42", false},
};

class Matching : public ::testing::TestWithParam<MatchCase> {};

// Runs test() and exec() separately on the same input and holds both to the row's answer, so a
// difference between the two paths shows up as a failure of one of them.
TEST_P(Matching, TestAgreesWithExec) {
  const MatchCase& c = GetParam();
  UrlPatternOptions options;
  options.ignore_case = c.ignore_case;
  // The overload without a base: patterns in this table are absolute and the options come second.
  auto pattern = UrlPattern::create(std::string(c.pattern), options);
  ASSERT_TRUE(pattern.has_value()) << pattern.error().message;
  auto tested = pattern->test(std::string(c.input));
  // The row "not a url" passes this check and then expects false: a string that does not parse is
  // a non-match, not an error.
  ASSERT_TRUE(tested.has_value());
  EXPECT_EQ(*tested, c.matches);
  auto executed = pattern->exec(std::string(c.input));
  ASSERT_TRUE(executed.has_value());
  EXPECT_EQ(executed->has_value(), c.matches);
}

INSTANTIATE_TEST_SUITE_P(Cases, Matching, ::testing::ValuesIn(kMatchCases),
                         [](const ::testing::TestParamInfo<MatchCase>& info) {
                           return std::string(info.param.name);
                         });

// Follows one optional group from the pattern string to the match result, with a base URL on both
// the constructor and the exec() call.
TEST(UrlPattern, ExecReportsGroupsAndInputs) {
  auto pattern = UrlPattern::create(std::string("/books/:id{/:chapter}?"),
                                    std::string_view("https://example.com"));
  ASSERT_TRUE(pattern.has_value()) << pattern.error().message;
  // The getter returns the normalized pattern, not the text that was given. "/" is the implied
  // prefix of a pathname group, so "{/:chapter}?" is written back without braces as "/:chapter?".
  EXPECT_EQ(pattern->pathname(), "/books/:id/:chapter?");
  // Named groups without a parenthesized expression, such as :id, do not count as regexp groups.
  // HasRegexpGroups below checks the opposite case.
  EXPECT_FALSE(pattern->has_regexp_groups());

  auto result = pattern->exec(std::string("/books/12"), std::string_view("https://example.com"));
  ASSERT_TRUE(result.has_value());
  // Both layers must hold a value before the double dereference on the next line.
  ASSERT_TRUE(result->has_value());
  const UrlPatternResult& match = **result;
  // The inputs are the arguments as passed: the string and, because one was given, the base.
  ASSERT_EQ(match.inputs.size(), 2u);
  EXPECT_EQ(std::get<std::string>(match.inputs[0]), "/books/12");
  EXPECT_EQ(std::get<std::string>(match.inputs[1]), "https://example.com");
  // The component input comes from the resolved URL, so the base's protocol and host are not part
  // of it.
  EXPECT_EQ(match.pathname.input, "/books/12");
  EXPECT_EQ(match.pathname.groups.at("id"), std::optional<std::string>("12"));
  // A group that took no part in the match is still listed, with no value. Were the key missing,
  // at() would throw, so this line checks for both.
  EXPECT_EQ(match.pathname.groups.at("chapter"), std::nullopt);
}

TEST(UrlPattern, HasRegexpGroups) {
  auto pattern = UrlPattern::create(std::string("https://example.com/:id(\\d+)"));
  ASSERT_TRUE(pattern.has_value());
  EXPECT_TRUE(pattern->has_regexp_groups());
}

// The pattern itself is good; the failure comes from the call. An init object has its own base_url
// member, so a separate base beside it is refused by test() and exec() with an error and not with
// a plain non-match.
TEST(UrlPattern, InitInputWithBaseUrlIsAnError) {
  auto pattern = UrlPattern::create(std::string("https://example.com/*"));
  ASSERT_TRUE(pattern.has_value());
  EXPECT_FALSE(
      pattern->test(pathname_init("/x"), std::string_view("https://example.com")).has_value());
  EXPECT_FALSE(
      pattern->exec(pathname_init("/x"), std::string_view("https://example.com")).has_value());
}

TEST(UrlPattern, CatastrophicBacktrackingStopsAsNoMatch) {
  // "(?:a|a)*b" against a run of "a"s without a "b" takes exponential time to fail; the match
  // limit ends it, and the limit counts as no match.
  auto pattern = UrlPattern::create(pathname_init("/((?:a|a)*b)"));
  ASSERT_TRUE(pattern.has_value()) << pattern.error().message;
  // The clock starts after the pattern is built, so the limit covers matching alone. steady_clock
  // is used because wall clock adjustments do not affect it.
  const auto start = std::chrono::steady_clock::now();
  // Each "a" can be taken by either alternative, so 60 of them give 2^60 ways to try before the
  // missing "b" settles it.
  auto result = pattern->test(pathname_init("/" + std::string(60, 'a')));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // Reaching the match limit must not come back as an error, which is why this is checked apart
  // from the value.
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(*result);
  // An upper bound with room for slow machines, not a performance target.
  EXPECT_LT(elapsed, std::chrono::seconds(5));
}

// --- Inputs the fuzzer found, replayed the way the fuzz target runs them ---

struct FuzzCase {
  const char* name;
  // A std::string and not a C string, because fuzzer inputs may contain NUL bytes that would cut a
  // C string short.
  std::string pattern;
  std::string input;
  std::optional<std::string> base;   // for test() and exec()
  bool base_to_constructor = false;  // the base goes to the constructor as well
};

// The length 7 passed with "\0http:/" is needed because the text begins with a NUL; without it the
// string would be empty. Some literals are split because a hex escape swallows every hex digit
// after it: "\xd8" followed directly by "4" would be read as one escape.
const std::vector<FuzzCase>& fuzz_cases() {
  static const std::vector<FuzzCase> kCases = {
      // Some thirty adjacent full wildcards in the protocol: each match against a special scheme
      // backtracked polynomially and ran to the match limit, 6 s a pattern under the sanitizers.
      {"ManyAdjacentWildcards",
       std::string("**************************KKKK***:*********************j****ht"
                   "\x9c\x90"
                   "a\x93\x8f\x93\x9a\xd1\x9c\x90\x98/:\xd8"
                   "4"),
       "", std::nullopt, false},
      // The same with a hundred wildcards and fixed text after them, through a base URL.
      {"WildcardsBeforeFixedProtocolText", std::string(113, '*') + std::string("\0http:/", 7),
       std::string("http/e") + std::string(11, '\0') +
           "el/Boo\x95\x8c\xd0\xbd"
           "id",
       std::string("https:xampom.cel/Bo:z/[::2]/"), true},
  };
  return kCases;
}

class FuzzRegressions : public ::testing::TestWithParam<FuzzCase> {};

// The main check is time, and the only check on the answers is that test() and exec() agree, since
// the table holds no expected match.
TEST_P(FuzzRegressions, FinishQuickly) {
  const FuzzCase& c = GetParam();
  // Unlike the backtracking test, the clock starts before the constructor, so parsing and
  // compiling count too.
  const auto start = std::chrono::steady_clock::now();
  std::optional<std::string_view> base;
  if (c.base) base = *c.base;
  // The row's base reaches the constructor only when the flag is set, while test() and exec()
  // below get it whenever there is one.
  auto pattern = UrlPattern::create(c.pattern, c.base_to_constructor ? base : std::nullopt);
  // A pattern that is rejected is an acceptable outcome, and then just the time is checked. An
  // accepted one is also run with the input as a bare pathname, whose result is dropped because
  // finishing is all that matters there.
  if (pattern) {
    auto tested = pattern->test(c.input, base);
    auto executed = pattern->exec(c.input, base);
    ASSERT_TRUE(tested.has_value());
    ASSERT_TRUE(executed.has_value());
    EXPECT_EQ(*tested, executed->has_value());
    (void)pattern->exec(pathname_init(c.input));
  }
  // The bound covers everything the row did, from the constructor to the last exec().
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

INSTANTIATE_TEST_SUITE_P(Cases, FuzzRegressions, ::testing::ValuesIn(fuzz_cases()),
                         [](const ::testing::TestParamInfo<FuzzCase>& info) {
                           // The pattern and input hold bytes that gtest does not allow in test
                           // names, so a row needs a readable name of its own.
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace orvane::urlpattern
