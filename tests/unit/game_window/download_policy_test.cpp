// Which downloads may ask the player, from what the engine reports about the load that brought
// the file.

#include "game_window/download_policy.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

constexpr std::string_view kHost = "game.orvane.test";
constexpr const char* kTop = "https://game.orvane.test/launcher.php?client=native";
constexpr const char* kFile = "https://game.orvane.test/fichiers/rapport.bin";

using shell::DownloadRoute;
constexpr DownloadRoute kPage = DownloadRoute::kPageLoad;
constexpr DownloadRoute kFrame = DownloadRoute::kFrameLoad;
constexpr DownloadRoute kLink = DownloadRoute::kLink;

struct Case {
  const char* name;
  DownloadRoute route;
  const char* address;
  const char* final_address;  // "" before the response is in
  const char* referrer;
  const char* page;
  DownloadDecision expect;
};

using enum DownloadDecision;

const Case kCases[] = {
    // The top-level page's download link.
    {"Link", kLink, kFile, "", kTop, kTop, kAsk},
    {"LinkResponseIn", kLink, kFile, kFile, kTop, kTop, kAsk},
    {"LinkDefaultPortWritten", kLink, "https://game.orvane.test:443/f", "", kTop, kTop, kAsk},
    {"LinkHostInCapitals", kLink, "HTTPS://GAME.ORVANE.TEST/f", "", kTop, kTop, kAsk},
    // The link's address is its document's origin, whatever the Referer says.
    {"LinkOfOtherPort", kLink, "https://game.orvane.test:8443/f", "", kTop, kTop,
     kRefuseOtherOrigin},
    {"LinkOfOtherSite", kLink, "https://other.orvane.test/f", "", kTop, kTop, kRefuseOtherOrigin},
    {"LinkOfSubDomain", kLink, "https://www.game.orvane.test/f", "", kTop, kTop,
     kRefuseOtherOrigin},
    {"LinkOverPlainHttp", kLink, "http://game.orvane.test/f", "", kTop, kTop, kRefuseOtherOrigin},
    // A file the game's page generates: of the origin in its address's path.
    {"LinkToGameBlob", kLink, "blob:https://game.orvane.test/0d1c",
     "blob:https://game.orvane.test/0d1c", kTop, kTop, kAsk},
    {"LinkToBlobOfOtherSite", kLink, "blob:https://other.orvane.test/0d1c", "", kTop, kTop,
     kRefuseOtherOrigin},
    {"LinkToBlobOfOtherPort", kLink, "blob:https://game.orvane.test:8443/0d1c", "", kTop, kTop,
     kRefuseOtherOrigin},
    {"LinkToData", kLink, "data:application/octet-stream,x", "", kTop, kTop, kRefuseOtherOrigin},
    {"LinkNotAnAddress", kLink, "not an address", "", kTop, kTop, kRefuseOtherOrigin},
    // Redirects may not leave the game's origin.
    {"LinkRedirectedToOtherPort", kLink, kFile, "https://game.orvane.test:8443/f", kTop, kTop,
     kRefuseOffSite},
    {"LinkRedirectedToOtherSite", kLink, kFile, "https://other.orvane.test/f", kTop, kTop,
     kRefuseOffSite},
    {"LinkRedirectedWithinTheGame", kLink, kFile, "https://game.orvane.test/g", kTop, kTop, kAsk},
    // A load of the top-level page answered with a file.
    {"PageLoad", kPage, kFile, kFile, kTop, kTop, kAsk},
    {"PageLoadRefererOriginOnly", kPage, kFile, kFile, "https://game.orvane.test/", kTop, kAsk},
    {"PageLoadByFrameOfOtherPort", kPage, kFile, kFile, "https://game.orvane.test:8443/", kTop,
     kRefuseOtherOrigin},
    {"PageLoadRefererWithheld", kPage, kFile, kFile, "", kTop, kRefuseUnknown},
    {"PageLoadOfOtherPort", kPage, "https://game.orvane.test:8443/f",
     "https://game.orvane.test:8443/f", kTop, kTop, kRefuseOffSite},
    {"PageLoadRedirectedOffSite", kPage, kFile, "https://other.orvane.test/f", kTop, kTop,
     kRefuseOffSite},
    // A frame's load, whatever its origin and whatever its Referer says.
    {"FrameLoadOfGameOrigin", kFrame, kFile, kFile, kTop, kTop, kRefuseOtherOrigin},
    {"FrameLoadOfOtherPort", kFrame, "https://game.orvane.test:8443/f",
     "https://game.orvane.test:8443/f", "https://game.orvane.test/", kTop, kRefuseOtherOrigin},
    // The top-level page must be the game's.
    {"TopPageOnOtherPort", kLink, kFile, "", kTop, "https://game.orvane.test:8443/x",
     kRefuseOtherPage},
    {"BlankTopPage", kLink, kFile, "", kTop, "about:blank", kRefuseOtherPage},
    {"NoTopPage", kPage, kFile, kFile, kTop, "", kRefuseOtherPage},
    {"TopPageTrailingDot", kLink, kFile, "", kTop, "https://game.orvane.test./", kRefuseOtherPage},
};

class DownloadPolicy : public ::testing::TestWithParam<Case> {};

TEST_P(DownloadPolicy, Decides) {
  const Case& c = GetParam();
  const shell::DownloadStart start{c.route, c.address, c.final_address, c.referrer, c.page};
  EXPECT_EQ(decide_download(start, kHost), c.expect);
}

INSTANTIATE_TEST_SUITE_P(Table, DownloadPolicy, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

TEST(DownloadPolicyHost, FollowsTheConfiguredHost) {
  const shell::DownloadStart start{kLink, "https://rizedadodo.orvane.fr/f", "",
                                   "https://rizedadodo.orvane.fr/",
                                   "https://rizedadodo.orvane.fr/"};
  EXPECT_EQ(decide_download(start, "rizedadodo.orvane.fr"), DownloadDecision::kAsk);
  EXPECT_EQ(decide_download(start, "game.orvane.test"), DownloadDecision::kRefuseOtherPage);
}

TEST(DownloadPolicyReasons, EveryRefusalHasItsOwnWords) {
  EXPECT_EQ(refusal_reason(kRefuseOtherOrigin), "a document of another origin started it");
  EXPECT_EQ(refusal_reason(kRefuseUnknown), "the document that started it is unknown");
  EXPECT_EQ(refusal_reason(kRefuseOtherPage), "the page is not the game's");
  EXPECT_NE(refusal_reason(kRefuseOffSite), refusal_reason(kRefuseOtherOrigin));
}

}  // namespace
}  // namespace orvane
