// The navigation decision for raw addresses as a page would write them.

#include "game_window/navigation_policy.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

constexpr std::string_view kHost = "game.orvane.test";

enum class Expect { kAllow, kOpenExternally, kDeny };

struct Case {
  const char* name;
  const char* address;
  Expect expect;
};

const Case kCases[] = {
    {"GameRoot", "https://game.orvane.test/", Expect::kAllow},
    {"GamePathQueryFragment", "https://game.orvane.test/a/b?c=d#e", Expect::kAllow},
    {"GameExplicitPort", "https://game.orvane.test:8443/x", Expect::kAllow},
    {"GameDefaultPortWritten", "https://game.orvane.test:443/x", Expect::kAllow},
    {"GameWithCredentials", "https://user:pw@game.orvane.test/", Expect::kAllow},
    {"GameInCapitals", "HTTPS://GAME.ORVANE.TEST/Path", Expect::kAllow},
    {"GameTrailingDot", "https://game.orvane.test./", Expect::kOpenExternally},
    {"SubDomain", "https://www.game.orvane.test/", Expect::kOpenExternally},
    {"SuffixHost", "https://evilgame.orvane.test/", Expect::kOpenExternally},
    {"HostAsUserName", "https://game.orvane.test@other.test/", Expect::kOpenExternally},
    {"OtherHttps", "https://other.orvane.test/page", Expect::kOpenExternally},
    {"PlainHttpOnGameHost", "http://game.orvane.test/", Expect::kDeny},
    {"WebSocketOnGameHost", "wss://game.orvane.test/", Expect::kDeny},
    {"AboutBlank", "about:blank", Expect::kAllow},
    {"AboutBlankQuery", "about:blank?x", Expect::kDeny},
    {"AboutBlankFragment", "about:blank#x", Expect::kDeny},
    {"AboutSrcdoc", "about:srcdoc", Expect::kDeny},
    {"Mailto", "mailto:elu@orvane.fr?subject=Motion", Expect::kOpenExternally},
    {"Tel", "tel:+33123456789", Expect::kOpenExternally},
    {"MailtoCapitals", "MAILTO:elu@orvane.fr", Expect::kOpenExternally},
    {"File", "file:///etc/passwd", Expect::kDeny},
    {"Data", "data:text/html,<p>x</p>", Expect::kDeny},
    {"Blob", "blob:https://game.orvane.test/0d1c", Expect::kDeny},
    {"JavaScript", "javascript:alert(1)", Expect::kDeny},
    {"OwnScheme", "orvane://localhost/index.html", Expect::kDeny},
    {"Ftp", "ftp://game.orvane.test/", Expect::kDeny},
};

class NavigationPolicy : public ::testing::TestWithParam<Case> {};

TEST_P(NavigationPolicy, Decides) {
  const Case& c = GetParam();
  auto target = url::parse(c.address);
  ASSERT_TRUE(target.has_value()) << c.address;
  const NavigationDecision decision = decide_navigation(*target, kHost);
  switch (c.expect) {
    case Expect::kAllow:
      EXPECT_EQ(decision, (NavigationDecision{true, false}));
      break;
    case Expect::kOpenExternally:
      EXPECT_EQ(decision, (NavigationDecision{false, true}));
      break;
    case Expect::kDeny:
      EXPECT_EQ(decision, (NavigationDecision{false, false}));
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, NavigationPolicy, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

TEST(NavigationPolicyHost, FollowsTheConfiguredHost) {
  auto target = url::parse("https://rizedadodo.orvane.fr/launcher.php?client=native");
  ASSERT_TRUE(target.has_value());
  EXPECT_TRUE(decide_navigation(*target, "rizedadodo.orvane.fr").allow);
  EXPECT_FALSE(decide_navigation(*target, "game.orvane.test").allow);
}

}  // namespace
}  // namespace orvane
