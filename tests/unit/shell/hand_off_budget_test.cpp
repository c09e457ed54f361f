// The bound on hand-offs to the desktop: a few per real user action, a few more without one.

#include "shell/hand_off_budget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane::shell {
namespace {

using std::chrono::milliseconds;

enum class Event { kUserAction, kAskClaimed, kAskNone };

struct Step {
  int at_ms;
  Event event;
  std::optional<HandOffVerdict> verdict;  // for asks
};

struct Case {
  const char* name;
  std::vector<Step> steps;
};

constexpr auto kOpen = HandOffVerdict::kOpen;
constexpr auto kReport = HandOffVerdict::kDropAndReport;
constexpr auto kDrop = HandOffVerdict::kDrop;

// A flood of `count` asks without a user action from `from_ms`, one a millisecond; the first
// three open (the unprompted burst), the next is reported, the rest dropped in silence.
std::vector<Step> flood(int from_ms, int count, Event event = Event::kAskNone) {
  std::vector<Step> steps;
  for (int i = 0; i < count; ++i) {
    steps.push_back({from_ms + i, event, i < 3 ? kOpen : (i == 3 ? kReport : kDrop)});
  }
  return steps;
}

std::vector<Step> then(std::vector<Step> first, const std::vector<Step>& more) {
  first.insert(first.end(), more.begin(), more.end());
  return first;
}

const Case kCases[] = {
    {"OneRedirectOffTheSite", {{0, Event::kAskNone, kOpen}}},
    {"FloodWithoutUserAction", flood(0, 200)},
    {"FloodClaimingAGestureWithoutARealAction", flood(0, 200, Event::kAskClaimed)},
    {"RealClickRightAfterAFlood",
     then(flood(0, 200), {{250, Event::kUserAction, {}}, {300, Event::kAskClaimed, kOpen}})},
    {"RealClickOpensOnceNotTwice", then(flood(0, 10), {{250, Event::kUserAction, {}},
                                                       {260, Event::kAskClaimed, kOpen},
                                                       {270, Event::kAskClaimed, kReport},
                                                       {280, Event::kAskClaimed, kDrop}})},
    {"ActionNotClaimedByTheEngineDoesNotOpen",
     then(flood(0, 10), {{250, Event::kUserAction, {}}, {260, Event::kAskNone, kDrop}})},
    {"ActionTooLongAgo",
     then(flood(0, 10), {{250, Event::kUserAction, {}}, {2251, Event::kAskClaimed, kDrop}})},
    {"ActionAtTheEdgeOfItsWindow",
     then(flood(0, 10), {{250, Event::kUserAction, {}}, {2250, Event::kAskClaimed, kOpen}})},
    {"EveryClickOpensOnce", then(flood(0, 10), {{1000, Event::kUserAction, {}},
                                                {1010, Event::kAskClaimed, kOpen},
                                                {1500, Event::kUserAction, {}},
                                                {1510, Event::kAskClaimed, kOpen},
                                                {1600, Event::kUserAction, {}},
                                                {1610, Event::kAskClaimed, kOpen}})},
    {"ClicksKeepTheUnpromptedBurst",
     {{0, Event::kUserAction, {}},
      {10, Event::kAskClaimed, kOpen},
      {20, Event::kAskNone, kOpen},
      {30, Event::kAskNone, kOpen},
      {40, Event::kAskNone, kOpen},
      {50, Event::kAskNone, kReport}}},
    {"OneMoreAfterTheRefill", then(flood(0, 10), {{4999, Event::kAskNone, kDrop},
                                                  {5000, Event::kAskNone, kOpen},
                                                  {5001, Event::kAskNone, kReport}})},
    {"RefillStopsAtTheBurst", then(flood(0, 4), {{60000, Event::kAskNone, kOpen},
                                                 {60001, Event::kAskNone, kOpen},
                                                 {60002, Event::kAskNone, kOpen},
                                                 {60003, Event::kAskNone, kReport}})},
    {"ReportedAgainAfterAnOpen", then(flood(0, 10), {{5000, Event::kAskNone, kOpen},
                                                     {5001, Event::kAskNone, kReport},
                                                     {5002, Event::kAskNone, kDrop}})},
    {"FramesThatRetrySlowly",
     {{0, Event::kAskNone, kOpen},
      {1000, Event::kAskNone, kOpen},
      {2000, Event::kAskNone, kOpen},
      {3000, Event::kAskNone, kReport},
      {5000, Event::kAskNone, kOpen}}},
};

class HandOffs : public ::testing::TestWithParam<Case> {};

TEST_P(HandOffs, Verdicts) {
  const auto start = HandOffBudget::TimePoint{} + std::chrono::hours(1);
  HandOffBudget budget(start);
  const Case& c = GetParam();
  for (const Step& step : c.steps) {
    const auto now = start + milliseconds(step.at_ms);
    if (step.event == Event::kUserAction) {
      budget.note_user_action(now);
      continue;
    }
    const Gesture gesture = step.event == Event::kAskClaimed ? Gesture::kClaimed : Gesture::kNone;
    EXPECT_EQ(budget.ask(now, gesture), step.verdict) << "at " << step.at_ms << " ms";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, HandOffs, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace orvane::shell
