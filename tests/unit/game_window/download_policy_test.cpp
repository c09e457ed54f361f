// Which downloads may ask the player, from the addresses the engine reports.

#include "game_window/download_policy.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

constexpr std::string_view kHost = "game.orvane.test";
constexpr const char* kTop = "https://game.orvane.test/launcher.php?client=native";

struct Case {
  const char* name;
  const char* page;
  const char* initiator;
  SaveQuestion question;
  DownloadDecision expect;
};

using enum DownloadDecision;
constexpr SaveQuestion kNone = SaveQuestion::kNone;
constexpr SaveQuestion kPending = SaveQuestion::kPending;

const Case kCases[] = {
    {"TopPage", kTop, kTop, kNone, kAsk},
    {"TopPageOriginOnly", kTop, "https://game.orvane.test/", kNone, kAsk},
    {"SameOriginFrame", kTop, "https://game.orvane.test/frame.html", kNone, kAsk},
    {"DefaultPortWritten", kTop, "https://game.orvane.test:443/x", kNone, kAsk},
    {"HostInCapitals", kTop, "HTTPS://GAME.ORVANE.TEST/x", kNone, kAsk},
    {"SecondWhileAsking", kTop, kTop, kPending, kRefuseBusy},
    {"FrameOnOtherPort", kTop, "https://game.orvane.test:8443/frame.html", kNone,
     kRefuseOtherOrigin},
    {"FrameOnOtherPortOriginOnly", kTop, "https://game.orvane.test:8443/", kNone,
     kRefuseOtherOrigin},
    {"FrameOfOtherSite", kTop, "https://other.orvane.test/frame.html", kNone, kRefuseOtherOrigin},
    {"FrameOfSubDomain", kTop, "https://www.game.orvane.test/", kNone, kRefuseOtherOrigin},
    {"PlainHttpOnGameHost", kTop, "http://game.orvane.test/", kNone, kRefuseOtherOrigin},
    {"OwnScheme", kTop, "orvane://localhost/index.html", kNone, kRefuseOtherOrigin},
    {"InitiatorNotAnAddress", kTop, "not an address", kNone, kRefuseOtherOrigin},
    {"InitiatorWithheld", kTop, "", kNone, kRefuseUnknown},
    {"OtherFrameWhileAsking", kTop, "https://game.orvane.test:8443/", kPending,
     kRefuseOtherOrigin},
    {"TopPageOnOtherPort", "https://game.orvane.test:8443/x", "https://game.orvane.test:8443/x",
     kNone, kRefuseOtherPage},
    {"GameFrameInTopPageOnOtherPort", "https://game.orvane.test:8443/x",
     "https://game.orvane.test/frame.html", kNone, kRefuseOtherPage},
    {"BlankTopPage", "about:blank", kTop, kNone, kRefuseOtherPage},
    {"NoTopPage", "", kTop, kNone, kRefuseOtherPage},
    {"TopPageTrailingDot", "https://game.orvane.test./", "https://game.orvane.test./", kNone,
     kRefuseOtherPage},
};

class DownloadPolicy : public ::testing::TestWithParam<Case> {};

TEST_P(DownloadPolicy, Decides) {
  const Case& c = GetParam();
  EXPECT_EQ(decide_download({c.page, c.initiator, c.question}, kHost), c.expect);
}

INSTANTIATE_TEST_SUITE_P(Table, DownloadPolicy, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

TEST(DownloadPolicyHost, FollowsTheConfiguredHost) {
  const DownloadFacts facts{"https://rizedadodo.orvane.fr/", "https://rizedadodo.orvane.fr/",
                            SaveQuestion::kNone};
  EXPECT_EQ(decide_download(facts, "rizedadodo.orvane.fr"), DownloadDecision::kAsk);
  EXPECT_EQ(decide_download(facts, "game.orvane.test"), DownloadDecision::kRefuseOtherPage);
}

}  // namespace
}  // namespace orvane
