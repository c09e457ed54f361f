// The judgement of bridge requests against the client's resolved policy.

#include "page_bridge/access_policy.h"

#include <gtest/gtest.h>

#include "page_bridge/names.h"
#include "page_bridge/request_decoding.h"

namespace orvane::bridge {
namespace {

// The policy is resolved for this host, while the page addresses in the tests spell it out again.
// Changing it here means changing those literals too, or the admitted game rows no longer match.
constexpr std::string_view kHost = "game.orvane.test";

// Built on the first call and then shared as a const reference, so the tests in one process judge
// against the same tables. The expectation inside the lambda is reported by whichever test calls
// first.
const AccessPolicy& policy() {
  static const AccessPolicy resolved = [] {
    auto built = resolve_access_policy(kHost);
    EXPECT_TRUE(built.has_value());
    return std::move(*built);
  }();
  return resolved;
}

enum class Outcome { kAdmitted, kRefused };

// One row of the table. The label comes last because it has a default, which lets rows leave it
// out and be judged as "main".
struct Case {
  const char* name;
  const char* page;
  const char* command;
  Outcome outcome;
  std::string_view label = "main";
};

// Most refused rows differ from an admitted one in a single respect: port 8443, plain http, a
// subdomain or another label. Port 443 and the upper-case host are still admitted, since https URL
// parsing drops the default port and lowers the host. Restart is refused even from the own origin,
// because exit is the only command in the admitted table, while the channel fetch passes from a
// host that may not call exit.
const Case kCases[] = {
    {"OwnOriginExit", "orvane://localhost/index.html", "plugin:process|exit", Outcome::kAdmitted},
    {"OwnOriginWithPortExit", "orvane://localhost:8080/", "plugin:process|exit",
     Outcome::kAdmitted},
    {"GameExit", "https://game.orvane.test/launcher.php", "plugin:process|exit",
     Outcome::kAdmitted},
    {"GameQueryFragmentExit", "https://game.orvane.test/a?b=c#d", "plugin:process|exit",
     Outcome::kAdmitted},
    {"GameDefaultPortExit", "https://game.orvane.test:443/", "plugin:process|exit",
     Outcome::kAdmitted},
    {"GameUpperCaseExit", "https://GAME.ORVANE.TEST/", "plugin:process|exit", Outcome::kAdmitted},
    {"GameOriginOnlyExit", "https://game.orvane.test", "plugin:process|exit", Outcome::kAdmitted},
    {"GameOtherPortExit", "https://game.orvane.test:8443/", "plugin:process|exit",
     Outcome::kRefused},
    {"GamePlainHttpExit", "http://game.orvane.test/", "plugin:process|exit", Outcome::kRefused},
    {"SubDomainExit", "https://www.game.orvane.test/", "plugin:process|exit", Outcome::kRefused},
    {"OtherHostExit", "https://other.orvane.test/", "plugin:process|exit", Outcome::kRefused},
    {"NullOriginExit", "null", "plugin:process|exit", Outcome::kRefused},
    {"OtherWindowExit", "https://game.orvane.test/", "plugin:process|exit", Outcome::kRefused,
     "main2"},
    {"Restart", "https://game.orvane.test/", "plugin:process|restart", Outcome::kRefused},
    {"OwnRestart", "orvane://localhost/", "plugin:process|restart", Outcome::kRefused},
    {"OpenUrl", "https://game.orvane.test/", "plugin:opener|open_url", Outcome::kRefused},
    {"EventListen", "https://game.orvane.test/", "plugin:event|listen", Outcome::kRefused},
    {"GroupWithoutBar", "https://game.orvane.test/", "plugin:process", Outcome::kRefused},
    {"ExtraPiece", "https://game.orvane.test/", "plugin:process|exit|more", Outcome::kRefused},
    {"RemoteApplicationCommand", "https://game.orvane.test/", "greet", Outcome::kRefused},
    {"OwnApplicationCommand", "orvane://localhost/", "greet", Outcome::kAdmitted},
    {"ChannelFetchRemote", "https://other.orvane.test/", "plugin:__orvane_channel__|fetch",
     Outcome::kAdmitted},
};

class Judgement : public ::testing::TestWithParam<Case> {};

TEST_P(Judgement, Outcome) {
  const Case& c = GetParam();
  auto page = url::parse(c.page);
  // "null" has no scheme, so parsing fails. The blank page has an opaque origin matching neither
  // the own origin nor the game's, so the row still reaches the judgement.
  if (!page) page = url::parse("about:blank");  // "null" origins are not URLs
  ASSERT_TRUE(page.has_value());
  const Command command = parse_command(c.command);
  // The label fills both trailing fields, so the "main2" row changes them together.
  const auto judgement = judge(policy(), JudgeInput{command, *page, c.label, c.label});
  switch (c.outcome) {
    case Outcome::kAdmitted:
      EXPECT_TRUE(std::holds_alternative<Admitted>(judgement));
      break;
    case Outcome::kRefused: {
      const auto* refused = std::get_if<Refused>(&judgement);
      // The pointer is null when the judgement was an admission, so the test must stop before the
      // message is read.
      ASSERT_NE(refused, nullptr);
      // The message repeats the command exactly as sent, even when malformed: "Command
      // plugin:process|exit|more not allowed by ACL".
      EXPECT_EQ(refused->message, "Command " + std::string(c.command) + " not allowed by ACL");
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Judgement, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           // The row name becomes the test's suffix, as in
                           // Table/Judgement.Outcome/GameExit. GoogleTest needs it unique and made
                           // of letters, digits and underscores.
                           return std::string(info.param.name);
                         });

// Exit has two entries in the policy, one with a remote origin and one without. An admission
// carries just the entry that fits the page, so each page here gets exactly one.
TEST(JudgementEntries, TheEntryForThePagesOrigin) {
  const Command exit = parse_command("plugin:process|exit");
  auto page = url::parse("https://game.orvane.test/");
  // std::get throws if the request was refused, which fails the test at this point.
  auto admitted = std::get<Admitted>(judge(policy(), JudgeInput{exit, *page, "main", "main"}));
  ASSERT_EQ(admitted.entries.size(), 1u);
  EXPECT_TRUE(admitted.entries[0]->remote_origin.has_value());

  auto own = url::parse("orvane://localhost/");
  auto own_admitted = std::get<Admitted>(judge(policy(), JudgeInput{exit, *own, "main", "main"}));
  ASSERT_EQ(own_admitted.entries.size(), 1u);
  EXPECT_FALSE(own_admitted.entries[0]->remote_origin.has_value());
}

TEST(RemoteOrigin, CompiledComponents) {
  auto pattern = compile_remote_origin("https://game.orvane.test/*");
  ASSERT_TRUE(pattern.has_value());
  EXPECT_EQ(pattern->protocol(), "https");
  EXPECT_EQ(pattern->username(), "*");
  EXPECT_EQ(pattern->password(), "*");
  EXPECT_EQ(pattern->hostname(), "game.orvane.test");
  // Unlike the other parts left out of the pattern, the port becomes empty rather than a wildcard.
  // Empty means the scheme's default, which is why port 8443 is refused in the table.
  EXPECT_EQ(pattern->port(), "");
  EXPECT_EQ(pattern->pathname(), "/*");
  EXPECT_EQ(pattern->search(), "*");
  EXPECT_EQ(pattern->hash(), "*");

  auto bare = compile_remote_origin("https://game.orvane.test");
  ASSERT_TRUE(bare.has_value());
  EXPECT_EQ(bare->pathname(), "*");
  auto with_port = compile_remote_origin("https://game.orvane.test:8443/");
  ASSERT_TRUE(with_port.has_value());
  EXPECT_EQ(with_port->port(), "8443");
}

TEST(PolicyData, TablesScopesAndCatalogue) {
  const AccessPolicy& p = policy();
  // Checked first because the next lines dereference begin().
  ASSERT_EQ(p.admitted.size(), 1u);
  ASSERT_EQ(p.admitted.begin()->first, "plugin:process|exit");
  EXPECT_EQ(p.admitted.begin()->second.size(), 2u);
  EXPECT_TRUE(p.denied.empty());
  EXPECT_TRUE(p.command_scopes.empty());
  EXPECT_FALSE(p.application_rules);
  ASSERT_EQ(p.global_scopes.count("opener"), 1u);
  const Scope& opener = p.global_scopes.at("opener");
  ASSERT_EQ(opener.allowed.size(), 4u);
  // The nested braces build an object, {"url": "mailto:*"}, not an array. Indexing makes the order
  // of the scope part of the expectation.
  EXPECT_EQ(opener.allowed[0], nlohmann::json({{"url", "mailto:*"}}));
  EXPECT_EQ(opener.allowed[3], nlohmann::json({{"url", "https://*"}}));
  EXPECT_TRUE(opener.denied.empty());

  ASSERT_EQ(p.catalogue.size(), 12u);
  // The total is summed over all groups, so adding or removing a permission in any of them changes
  // it.
  std::size_t records = 0;
  for (const auto& group : p.catalogue) records += group.permissions.size();
  EXPECT_EQ(records, 337u);
  EXPECT_EQ(p.catalogue.front().name, "core");
  EXPECT_EQ(p.catalogue.back().name, "process");
}

}  // namespace
}  // namespace orvane::bridge
