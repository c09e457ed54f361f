// The libraries' one UTF-8 decoder and repair: well-formed sequences, and ill-formed ones
// replaced by maximal subparts.

#include "utf8/utf8.h"

#include <gtest/gtest.h>

namespace orvane::utf8 {
namespace {

struct RepairCase {
  const char* name;
  std::string_view input;
  std::string_view repaired;
  std::size_t first_length;  // decode_at(input, 0).length
  bool first_well_formed;
};

const RepairCase kRepairCases[] = {
    {"Ascii", "abc", "abc", 1, true},
    {"TwoBytes", "\xC3\xA7", "\xC3\xA7", 2, true},
    {"FourBytes", "\xF0\x9F\x8F\x9B", "\xF0\x9F\x8F\x9B", 4, true},
    {"StrayContinuation", "\x80" "a", "\xEF\xBF\xBD" "a", 1, false},
    {"TruncatedThreeBytes", "\xE2\x82" "A", "\xEF\xBF\xBD" "A", 2, false},
    {"OverlongTwoBytes", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD", 1, false},
    {"OverlongThreeBytes", "\xE0\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", 1, false},
    {"EncodedSurrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", 1, false},
    {"AboveMaximum", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", 1,
     false},
    {"TruncatedAtEnd", "a\xF0\x9F\x8F", "a\xEF\xBF\xBD", 1, true},
    {"LeadByteFF", "\xFF", "\xEF\xBF\xBD", 1, false},
};

class Repair : public ::testing::TestWithParam<RepairCase> {};

TEST_P(Repair, ReplacesMaximalSubparts) {
  const RepairCase& c = GetParam();
  EXPECT_EQ(make_valid(std::string(c.input)), c.repaired);
  std::string repaired;
  EXPECT_EQ(make_valid(c.input, repaired), c.input == c.repaired);
  const Decoded first = decode_at(c.input, 0);
  EXPECT_EQ(first.length, c.first_length);
  EXPECT_EQ(first.well_formed, c.first_well_formed);
  EXPECT_EQ(encode(decode(c.input)), c.repaired);
}

INSTANTIATE_TEST_SUITE_P(Table, Repair, ::testing::ValuesIn(kRepairCases),
                         [](const ::testing::TestParamInfo<RepairCase>& info) {
                           return std::string(info.param.name);
                         });

struct EncodeCase {
  const char* name;
  char32_t code_point;
  std::string_view encoded;
};

const EncodeCase kEncodeCases[] = {
    {"Nul", 0, std::string_view("\0", 1)},
    {"LastOneByte", 0x7F, "\x7F"},
    {"FirstTwoBytes", 0x80, "\xC2\x80"},
    {"Replacement", 0xFFFD, "\xEF\xBF\xBD"},
    {"LastCodePoint", 0x10FFFF, "\xF4\x8F\xBF\xBF"},
    {"SurrogateBecomesReplacement", 0xD800, "\xEF\xBF\xBD"},
    {"BeyondBecomesReplacement", 0x110000, "\xEF\xBF\xBD"},
};

class Encode : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(Encode, AppendsOneCodePoint) {
  std::string out;
  append(out, GetParam().code_point);
  EXPECT_EQ(out, GetParam().encoded);
}

INSTANTIATE_TEST_SUITE_P(Table, Encode, ::testing::ValuesIn(kEncodeCases),
                         [](const ::testing::TestParamInfo<EncodeCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace orvane::utf8
