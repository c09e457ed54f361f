// The navigation decision for raw addresses as a page would write them.

#include "game_window/navigation_policy.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

constexpr std::string_view kHost = "game.orvane.test";

struct Case {
  const char* name;
  const char* address;
  NavigationDecision expect;
};

const Case kCases[] = {
    {"GameRoot", "https://game.orvane.test/", NavigationDecision::kAllow},
    {"GamePathQueryFragment", "https://game.orvane.test/a/b?c=d#e", NavigationDecision::kAllow},
    {"GameExplicitPort", "https://game.orvane.test:8443/x", NavigationDecision::kAllow},
    {"GameDefaultPortWritten", "https://game.orvane.test:443/x", NavigationDecision::kAllow},
    {"GameWithCredentials", "https://user:pw@game.orvane.test/", NavigationDecision::kAllow},
    {"GameInCapitals", "HTTPS://GAME.ORVANE.TEST/Path", NavigationDecision::kAllow},
    {"GameTrailingDot", "https://game.orvane.test./", NavigationDecision::kOpenExternally},
    {"SubDomain", "https://www.game.orvane.test/", NavigationDecision::kOpenExternally},
    {"SuffixHost", "https://evilgame.orvane.test/", NavigationDecision::kOpenExternally},
    {"HostAsUserName", "https://game.orvane.test@other.test/", NavigationDecision::kOpenExternally},
    {"OtherHttps", "https://other.orvane.test/page", NavigationDecision::kOpenExternally},
    {"PlainHttpOnGameHost", "http://game.orvane.test/", NavigationDecision::kDeny},
    {"WebSocketOnGameHost", "wss://game.orvane.test/", NavigationDecision::kDeny},
    {"AboutBlank", "about:blank", NavigationDecision::kAllow},
    {"AboutBlankQuery", "about:blank?x", NavigationDecision::kDeny},
    {"AboutBlankFragment", "about:blank#x", NavigationDecision::kDeny},
    {"AboutSrcdoc", "about:srcdoc", NavigationDecision::kDeny},
    {"Mailto", "mailto:elu@orvane.fr?subject=Motion", NavigationDecision::kOpenExternally},
    {"Tel", "tel:+33123456789", NavigationDecision::kOpenExternally},
    {"MailtoCapitals", "MAILTO:elu@orvane.fr", NavigationDecision::kOpenExternally},
    {"File", "file:///etc/passwd", NavigationDecision::kDeny},
    {"Data", "data:text/html,<p>x</p>", NavigationDecision::kDeny},
    // A blob: address is of the origin of the address in its path.
    {"BlobOfTheGame", "blob:https://game.orvane.test/0d1c", NavigationDecision::kAllow},
    {"BlobOfTheGameInCapitals", "BLOB:HTTPS://GAME.ORVANE.TEST/0d1c", NavigationDecision::kAllow},
    {"BlobOfTheGameDefaultPortWritten", "blob:https://game.orvane.test:443/0d1c",
     NavigationDecision::kAllow},
    {"BlobOfOtherPort", "blob:https://game.orvane.test:8443/0d1c", NavigationDecision::kDeny},
    {"BlobOfOtherSite", "blob:https://other.orvane.test/0d1c", NavigationDecision::kDeny},
    {"BlobOfSubDomain", "blob:https://www.game.orvane.test/0d1c", NavigationDecision::kDeny},
    {"BlobOfPlainHttp", "blob:http://game.orvane.test/0d1c", NavigationDecision::kDeny},
    {"BlobOfNoOrigin", "blob:null/0d1c", NavigationDecision::kDeny},
    {"BlobOfABlob", "blob:blob:https://game.orvane.test/0d1c", NavigationDecision::kDeny},
    {"BlobOfData", "blob:data:text/html,x", NavigationDecision::kDeny},
    {"JavaScript", "javascript:alert(1)", NavigationDecision::kDeny},
    {"OwnScheme", "orvane://localhost/index.html", NavigationDecision::kDeny},
    {"Ftp", "ftp://game.orvane.test/", NavigationDecision::kDeny},
};

class NavigationPolicy : public ::testing::TestWithParam<Case> {};

TEST_P(NavigationPolicy, Decides) {
  const Case& c = GetParam();
  auto target = url::parse(c.address);
  ASSERT_TRUE(target.has_value()) << c.address;
  EXPECT_EQ(decide_navigation(*target, kHost), c.expect);
}

INSTANTIATE_TEST_SUITE_P(Table, NavigationPolicy, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

TEST(NavigationPolicyHost, FollowsTheConfiguredHost) {
  auto target = url::parse("https://rizedadodo.orvane.fr/launcher.php?client=native");
  ASSERT_TRUE(target.has_value());
  EXPECT_EQ(decide_navigation(*target, "rizedadodo.orvane.fr"), NavigationDecision::kAllow);
  EXPECT_EQ(decide_navigation(*target, "game.orvane.test"), NavigationDecision::kOpenExternally);
}

}  // namespace
}  // namespace orvane
