// Getting the game back: the reload budget after crashes, the waits between tries of a game that
// cannot be reached, and which failed loads get the retry page.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_window/navigation_policy.h"
#include "game_window/recovery_policy.h"

namespace orvane {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr auto kReload = CrashVerdict::kReload;
constexpr auto kCrashPage = CrashVerdict::kShowCrashPage;

struct Step {
  int at_ms;  // a crash then
  CrashVerdict verdict;
};

struct BudgetCase {
  const char* name;
  std::vector<Step> steps;
};

const BudgetCase kBudgetCases[] = {
    {"OneCrashReloads", {{0, kReload}}},
    {"ThreeCrashesReload", {{0, kReload}, {1000, kReload}, {2000, kReload}}},
    {"TheFourthWithinAMinuteShowsTheCrashPage",
     {{0, kReload}, {1000, kReload}, {2000, kReload}, {59999, kCrashPage}}},
    {"AFourthAMinuteAfterTheFirstReloads",
     {{0, kReload}, {1000, kReload}, {2000, kReload}, {60000, kReload}, {60001, kCrashPage}}},
    {"ACrashUnderTheCrashPageShowsItAgain",
     {{0, kReload}, {10, kReload}, {20, kReload}, {30, kCrashPage}, {40, kCrashPage}}},
    {"AnyNumberOfCrashesUnderTheCrashPageShowIt",
     {{0, kReload},
      {10, kReload},
      {20, kReload},
      {30, kCrashPage},
      {40, kCrashPage},
      {50, kCrashPage},
      {60, kCrashPage},
      {70, kCrashPage},
      {5000, kCrashPage}}},
    {"TheBudgetComesBackAfterQuietTime",
     {{0, kReload}, {10, kReload}, {20, kReload}, {30, kCrashPage}, {90000, kReload}}},
    {"CrashesUnderTheCrashPageDoNotSpendTheBudget",
     {{0, kReload},
      {10, kReload},
      {20, kReload},
      {30, kCrashPage},
      {40, kCrashPage},
      {60000, kReload},
      {60010, kReload},
      {60020, kReload},
      {60030, kCrashPage}}},
    {"OneCrashEveryTwentySecondsIsAlwaysReloaded",
     {{0, kReload}, {20000, kReload}, {40000, kReload}, {60000, kReload}, {80000, kReload}}},
};

class ReloadBudgetTable : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(ReloadBudgetTable, Decides) {
  const Clock::time_point start{};
  ReloadBudget budget;
  for (const Step& step : GetParam().steps) {
    EXPECT_EQ(budget.on_crash(start + milliseconds(step.at_ms)), step.verdict)
        << "at " << step.at_ms << " ms";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ReloadBudgetTable, ::testing::ValuesIn(kBudgetCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ScheduleCase {
  const char* name;
  int tries_before_reset;  // -1: no reset
  std::vector<int> waits_s;
};

const ScheduleCase kScheduleCases[] = {
    {"DoublesUpToAMinute", -1, {2, 4, 8, 16, 32, 60, 60, 60}},
    {"StartsAgainAfterAReset", 3, {2, 4, 8, 2, 4}},
    {"ResetBeforeAnyTry", 0, {2, 4}},
};

class RetryScheduleTable : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(RetryScheduleTable, Waits) {
  const ScheduleCase& c = GetParam();
  RetrySchedule schedule;
  for (std::size_t i = 0; i < c.waits_s.size(); ++i) {
    if (static_cast<int>(i) == c.tries_before_reset) schedule.reset();
    EXPECT_EQ(schedule.next(), seconds(c.waits_s[i])) << "try " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, RetryScheduleTable, ::testing::ValuesIn(kScheduleCases),
                         [](const auto& info) { return std::string(info.param.name); });

constexpr std::string_view kHost = "game.orvane.test";
using shell::LoadFailureCause;

struct FailureCase {
  const char* name;
  const char* address;
  LoadFailureCause cause;
  LoadFailureDecision expect;
};

const FailureCase kFailureCases[] = {
    {"GameAddressUnreached", "https://game.orvane.test/launcher.php?client=native",
     LoadFailureCause::kFailed, LoadFailureDecision::kShowRetryPage},
    {"OtherGamePageUnreached", "https://game.orvane.test/salle", LoadFailureCause::kFailed,
     LoadFailureDecision::kShowRetryPage},
    {"GameCertificateNotTrusted", "https://game.orvane.test/launcher.php?client=native",
     LoadFailureCause::kCertificate, LoadFailureDecision::kEngineDefault},
    {"GameLoadReplacedByAnother", "https://game.orvane.test/launcher.php?client=native",
     LoadFailureCause::kReplaced, LoadFailureDecision::kEngineDefault},
    {"OtherHostUnreached", "https://other.orvane.test/", LoadFailureCause::kFailed,
     LoadFailureDecision::kEngineDefault},
    {"SubDomainUnreached", "https://www.game.orvane.test/", LoadFailureCause::kFailed,
     LoadFailureDecision::kEngineDefault},
    {"PlainHttpOnGameHost", "http://game.orvane.test/", LoadFailureCause::kFailed,
     LoadFailureDecision::kEngineDefault},
    {"OwnOrigin", "orvane://localhost/", LoadFailureCause::kFailed,
     LoadFailureDecision::kEngineDefault},
};

class LoadFailureTable : public ::testing::TestWithParam<FailureCase> {};

TEST_P(LoadFailureTable, Decides) {
  const FailureCase& c = GetParam();
  auto address = url::parse(c.address);
  ASSERT_TRUE(address.has_value()) << c.address;
  EXPECT_EQ(decide_load_failure(*address, c.cause, kHost), c.expect);
}

INSTANTIATE_TEST_SUITE_P(Table, LoadFailureTable, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LostGamePage, NamesTheStateAndCarriesTheToken) {
  EXPECT_EQ(lost_game_page(LostGame::kStopped, "0a1b"),
            "orvane://localhost/?etat=arret&jeton=0a1b");
  EXPECT_EQ(lost_game_page(LostGame::kUnreachable, "ff"),
            "orvane://localhost/?etat=hors-ligne&jeton=ff");
  // The navigation policy refuses the address to pages: only the client's own load reaches it.
  auto address = url::parse(lost_game_page(LostGame::kStopped, "0a1b"));
  ASSERT_TRUE(address.has_value());
  EXPECT_EQ(decide_navigation(*address, kHost), NavigationDecision::kDeny);
}

}  // namespace
}  // namespace orvane
