// Page text in a diagnostic line: one line of printable characters, bounded in length.

#include "shell/log_text.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane::shell {
namespace {

struct Case {
  const char* name;
  std::string text;
  std::string line;
  std::size_t limit = kLogTextLimit;
};

const std::string kCut(kLogCutMark);

const Case kCases[] = {
    {"Plain", "plugin:process|exit", "plugin:process|exit"},
    {"Empty", "", ""},
    {"ForgedLine", "x\norvane: forged line\x1B[31m", "x\\norvane: forged line\\x1B[31m"},
    {"CarriageReturnAndTab", "a\rb\tc", "a\\rb\\tc"},
    {"Nul", std::string("a\0b", 3), "a\\x00b"},
    {"Delete",
     "a\x7F"
     "b",
     "a\\x7Fb"},
    {"Backslash", "a\\nb", "a\\\\nb"},
    {"C1NextLine",
     "a\xC2\x85"
     "b",
     "a\\u0085b"},
    {"C1ControlSequenceIntroducer",
     "\xC2\x9B"
     "31m",
     "\\u009B31m"},
    {"LineSeparators",
     "a\xE2\x80\xA8"
     "b\xE2\x80\xA9",
     "a\\u2028b\\u2029"},
    {"Utf8Kept",
     "Fran\xC3\xA7"
     "aise \xF0\x9F\x8F\x9B",
     "Fran\xC3\xA7"
     "aise \xF0\x9F\x8F\x9B"},
    {"RawC1Byte",
     "a\x9B"
     "b",
     "a\\x9Bb"},
    {"IllFormedUtf8", "a\xFF\xC3", "a\\xFF\\xC3"},
    {"EncodedSurrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
    {"Overlong", "\xC0\xAF", "\\xC0\\xAF"},
    {"AtTheLimit", std::string(10, 'a'), std::string(10, 'a'), 10},
    {"OverTheLimit", std::string(11, 'a'), std::string(10, 'a') + kCut, 10},
    {"CutBeforeAnEscape", "aaaaaaaa\n", "aaaaaaaa" + kCut, 9},
    {"MultiByteCountsOnce", "\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9\xC3\xA9", 3},
    {"DefaultLimit", std::string(1 << 20, 'x'), std::string(kLogTextLimit, 'x') + kCut},
};

class LogText : public ::testing::TestWithParam<Case> {};

TEST_P(LogText, EscapesAndBounds) {
  const Case& c = GetParam();
  EXPECT_EQ(log_text(c.text, c.limit), c.line);
}

TEST_P(LogText, IsOneLineOfPrintableCharacters) {
  const Case& c = GetParam();
  for (unsigned char byte : log_text(c.text, c.limit)) {
    EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, LogText, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace orvane::shell
