// Hand-made cases for the domain parser, one named row each: the ASCII rule of the lenient parser,
// UTS #46 label checks on non-ASCII input, the code points patched on top of ICU's older table,
// and the strict flags. Expected Punycode was worked out independently of the code under test.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "url/url.h"

namespace orvane::url {
namespace {

enum class Strict { kNo, kYes };

struct Case {
  const char* name;
  std::string_view input;
  std::optional<std::string_view> expected;  // nullopt: failure
  Strict strict = Strict::kNo;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

constexpr std::nullopt_t kFails = std::nullopt;

const Case kCases[] = {
    // Lenient and ASCII: lowercased whatever ToASCII would say.
    {"AsciiLowercased", "ExAmPlE.CoM", "example.com"},
    {"AsciiInvalidPunycodeKept", "XN--A.b", "xn--a.b"},
    {"AsciiEmptyPunycodeKept", "xn--", "xn--"},
    {"AsciiPunycodeOfJoinerKept", "xn--1ug", "xn--1ug"},
    {"AsciiPunycodeOfMappedKept", "xn--8i7caa", "xn--8i7caa"},
    {"AsciiForbiddenCodePointFails", "a%b", kFails},
    {"AsciiEmptyFails", "", kFails},
    // Non-ASCII: every "xn--" label must hold valid Punycode of a valid, non-ASCII label.
    {"XnEmptyWithUnicodeFails", "xn--.\u00DF", kFails},
    {"XnDecodesToAsciiWithUnicodeFails", "xn--abc-.\u00DF", kFails},
    {"XnBadDigitWithUnicodeFails", "xn--ls8h=.\u00DF", kFails},
    {"XnJoinerWithUnicodeFails", "xn--1ug.\u00DF", kFails},
    {"XnReplacementCharacterWithUnicodeFails", "xn--zn7c.\u00DF", kFails},
    {"XnMappedCodePointsWithUnicodeFails", "xn--8i7caa.\u00DF", kFails},
    {"XnBidiWithUnicodeFails", "xn--a-yoc.\u00DF", kFails},
    {"XnValidWithUnicode", "XN--LS8H.\u00DF", "xn--ls8h.xn--zca"},
    // Code points whose UTS #46 status changed after Unicode 15.0 (patched over ICU 72).
    {"NewerGeorgianCapitalFirst", "\u10A0.ge", "xn--rkj.ge"},
    {"NewerGeorgianCapitalLast", "\u10C5.ge", "xn--tlj.ge"},
    {"NewerTurnedCapitalF", "\u2132.com", "xn--73g.com"},
    {"NewerReversedRomanHundred", "\u2183.com", "xn--r5g.com"},
    {"NewerCapitalSharpS", "\u1E9E.de", "xn--zca.de"},
    {"NewerCjkCompatibilityBmpTarget", "\U0002F874.jp", "xn--u2t.jp"},
    {"NewerCjkCompatibilitySupplementaryTarget", "\U0002F91F.jp", "xn--hb5j.jp"},
    {"NewerHangulFillerIgnored", "a\u3164b.kr", "ab.kr"},
    {"NewerHalfwidthHangulFillerIgnored", "a\uFFA0b.kr", "ab.kr"},
    {"NewerChoseongFillerIgnored", "a\u115F\u1160b.kr", "ab.kr"},
    {"NewerInvisibleTimesIgnored", "a\u2062b.com", "ab.com"},
    {"NewerMusicalBeamIgnored", "a\U0001D173b.com", "ab.com"},
    {"NewerIgnoredBesideUnicode", "\u00DF\u180E.de", "xn--zca.de"},
    // Not patched: ICU 72 disallows it and cannot be told otherwise, so it still fails.
    {"MongolianTodoSoftHyphenStillRejected", "a\u1806b.mn", kFails},
    // Strict: UseSTD3ASCIIRules, CheckHyphens and VerifyDnsLength, and no ASCII shortcut.
    {"StrictPlain", "Example.COM", "example.com", Strict::kYes},
    {"StrictInvalidPunycodeFails", "xn--a", kFails, Strict::kYes},
    {"StrictUnderscoreFails", "a_b.com", kFails, Strict::kYes},
    {"StrictLeadingHyphenFails", "-a.com", kFails, Strict::kYes},
    {"StrictEmptyLabelFails", "a..com", kFails, Strict::kYes},
    {"StrictLongLabelFails", "a123456789012345678901234567890123456789012345678901234567890123.com",
     kFails, Strict::kYes},
    {"StrictUnicode", "B\u00FCcher.de", "xn--bcher-kva.de", Strict::kYes},
    {"StrictNewerMapping", "\u04C0.com", "xn--s5a.com", Strict::kYes},
};

class DomainParser : public ::testing::TestWithParam<Case> {};

TEST_P(DomainParser, ToAscii) {
  const Case& c = GetParam();
  const std::optional<std::string> result = domain_to_ascii(c.input, c.strict == Strict::kYes);
  if (!c.expected) {
    EXPECT_EQ(result, std::nullopt);
    return;
  }
  EXPECT_EQ(result, std::string(*c.expected));
}

INSTANTIATE_TEST_SUITE_P(Table, DomainParser, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace orvane::url
