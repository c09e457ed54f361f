// The diagnostic line for a refused download quotes page addresses escaped and bounded.

#include <gtest/gtest.h>

#include "shell/download.h"
#include "shell/log_text.h"

namespace orvane::shell {
namespace {

struct Case {
  const char* name;
  std::string_view reason;
  std::string address;
  std::string initiator;
  std::string expect;
};

constexpr std::string_view kRefuseOtherOrigin = "a document of another origin started it";
constexpr std::string_view kRefuseBusy = "another download is asking where to save";
constexpr std::string_view kRefuseUnknown = "the document that started it is unknown";
constexpr std::string_view kRefuseOtherPage = "the page is not the game's";

const Case kCases[] = {
    {"OtherOrigin", kRefuseOtherOrigin, "https://game.orvane.test:8443/f.bin",
     "https://game.orvane.test:8443/frame.html",
     "orvane: refused a download of \"https://game.orvane.test:8443/f.bin\" started by "
     "\"https://game.orvane.test:8443/frame.html\": a document of another origin started it"},
    {"Busy", kRefuseBusy, "https://game.orvane.test/f", "https://game.orvane.test/",
     "orvane: refused a download of \"https://game.orvane.test/f\" started by "
     "\"https://game.orvane.test/\": another download is asking where to save"},
    {"Unknown", kRefuseUnknown, "https://game.orvane.test/f", "",
     "orvane: refused a download of \"https://game.orvane.test/f\" started by \"\": "
     "the document that started it is unknown"},
    {"OtherPage", kRefuseOtherPage, "https://game.orvane.test/f", "about:blank",
     "orvane: refused a download of \"https://game.orvane.test/f\" started by "
     "\"about:blank\": the page is not the game's"},
    {"ControlCharacters", kRefuseOtherOrigin, "a\nb\rc\x1b[2Jd\x7f", "",
     "orvane: refused a download of \"a\\nb\\rc\\x1B[2Jd\\x7F\" started by \"\": "
     "a document of another origin started it"},
    {"C1AndLineSeparator", kRefuseOtherOrigin, "\xc2\x85x\xe2\x80\xa8", "",
     "orvane: refused a download of \"\\u0085x\\u2028\" started by \"\": "
     "a document of another origin started it"},
    {"InvalidUtf8", kRefuseOtherOrigin, "\xff\xc3", "",
     "orvane: refused a download of \"\\xFF\\xC3\" started by \"\": "
     "a document of another origin started it"},
    {"NulByte", kRefuseOtherOrigin, std::string("a\0b", 3), "",
     "orvane: refused a download of \"a\\x00b\" started by \"\": "
     "a document of another origin started it"},
    {"LongAddressIsCut", kRefuseOtherOrigin, std::string(100000, 'x'), std::string(201, 'y'),
     "orvane: refused a download of \"" + std::string(kLogTextLimit, 'x') +
         std::string(kLogCutMark) + "\" started by \"" + std::string(kLogTextLimit, 'y') +
         std::string(kLogCutMark) + "\": a document of another origin started it"},
    {"AddressAtTheBoundIsWhole", kRefuseOtherOrigin, std::string(kLogTextLimit, 'x'), "",
     "orvane: refused a download of \"" + std::string(kLogTextLimit, 'x') +
         "\" started by \"\": a document of another origin started it"},
};

class DownloadReport : public ::testing::TestWithParam<Case> {};

TEST_P(DownloadReport, WritesOneSafeLine) {
  const Case& c = GetParam();
  const std::string line = refused_download_line(c.address, c.initiator, c.reason);
  EXPECT_EQ(line, c.expect);
  for (const char byte : line) {
    EXPECT_TRUE(static_cast<unsigned char>(byte) >= 0x20 && byte != 0x7F)
        << "byte " << static_cast<int>(byte);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, DownloadReport, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace orvane::shell
