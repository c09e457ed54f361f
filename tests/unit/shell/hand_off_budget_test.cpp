// The bound on hand-offs to the desktop: one per real user action, one without one per top-level
// load of a page of the window's own site; and the save dialogs' bound: one per real action,
// none without one.

#include "shell/hand_off_budget.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace orvane::shell {
namespace {

using std::chrono::milliseconds;

enum class Event { kUserAction, kPageLoad, kAskClaimed, kAskRedirect, kAskNone };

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

// `count` asks from `from_ms`, `every_ms` apart, all dropped (the first reported when `report`).
std::vector<Step> dropped(int from_ms, int count, Event event, int every_ms = 1,
                          bool report = true) {
  std::vector<Step> steps;
  for (int i = 0; i < count; ++i) {
    steps.push_back({from_ms + i * every_ms, event, report && i == 0 ? kReport : kDrop});
  }
  return steps;
}

std::vector<Step> then(std::vector<Step> first, const std::vector<Step>& more) {
  first.insert(first.end(), more.begin(), more.end());
  return first;
}

// A load of a page of the window's site.
const Step kLoad{0, Event::kPageLoad, {}};

const Case kHandOffCases[] = {
    {"RedirectAfterALoginOpensOnce",
     {kLoad,
      {10, Event::kAskRedirect, kOpen},
      {20, Event::kAskRedirect, kReport},
      {6000, Event::kAskRedirect, kDrop}}},
    {"RedirectWithoutALoad", {{0, Event::kAskRedirect, kReport}}},
    {"EachLoadOpensOnce",
     {kLoad,
      {10, Event::kAskRedirect, kOpen},
      {1000, Event::kPageLoad, {}},
      {1010, Event::kAskRedirect, kOpen},
      {1020, Event::kAskRedirect, kReport},
      {2000, Event::kPageLoad, {}},
      {2010, Event::kAskRedirect, kOpen}}},
    {"ALoadsAllowanceIsNotSavedUp",
     {kLoad,
      {10, Event::kPageLoad, {}},
      {20, Event::kAskRedirect, kOpen},
      {30, Event::kAskRedirect, kReport}}},
    {"PageThatReloadsItselfGetsAFewThenOneAMinute",
     {kLoad,
      {10, Event::kAskRedirect, kOpen},
      {20, Event::kPageLoad, {}},
      {30, Event::kAskRedirect, kOpen},
      {40, Event::kPageLoad, {}},
      {50, Event::kAskRedirect, kOpen},
      {60, Event::kPageLoad, {}},
      {70, Event::kAskRedirect, kReport},
      {59999, Event::kAskRedirect, kDrop},
      {60010, Event::kAskRedirect, kOpen},
      {60020, Event::kPageLoad, {}},
      {60030, Event::kAskRedirect, kReport}}},
    // A frame (or a script, or anything the engine does not report as a top-level redirect)
    // asking every five seconds for an hour: nothing, and the game's own redirect still opens.
    {"FrameAskingForAnHourGetsNothing", then(then({kLoad}, dropped(10, 720, Event::kAskNone, 5000)),
                                             {{3600020, Event::kAskRedirect, kOpen}})},
    {"EngineGestureWithoutARealActionGetsNothing",
     {kLoad, {10, Event::kAskClaimed, kReport}, {20, Event::kAskRedirect, kOpen}}},
    {"ClickOpensOnce",
     {{0, Event::kUserAction, {}},
      {10, Event::kAskClaimed, kOpen},
      {20, Event::kAskClaimed, kReport},
      {30, Event::kAskClaimed, kDrop}}},
    {"OneClickAskingForThirtyFiveAddresses",
     then({kLoad, {5, Event::kUserAction, {}}, {10, Event::kAskClaimed, kOpen}},
          dropped(11, 34, Event::kAskClaimed))},
    {"ActionNotClaimedByTheEngineDoesNotOpen",
     {{0, Event::kUserAction, {}}, {10, Event::kAskNone, kReport}}},
    {"ActionTooLongAgo", {{0, Event::kUserAction, {}}, {2001, Event::kAskClaimed, kReport}}},
    {"ActionAtTheEdgeOfItsWindow",
     {{0, Event::kUserAction, {}}, {2000, Event::kAskClaimed, kOpen}}},
    {"EveryClickOpensOnce",
     {{1000, Event::kUserAction, {}},
      {1010, Event::kAskClaimed, kOpen},
      {1020, Event::kAskClaimed, kReport},
      {1500, Event::kUserAction, {}},
      {1510, Event::kAskClaimed, kOpen},
      {1600, Event::kUserAction, {}},
      {1610, Event::kAskClaimed, kOpen}}},
    {"ClicksKeepTheLoadsAllowance",
     {kLoad,
      {5, Event::kUserAction, {}},
      {10, Event::kAskClaimed, kOpen},
      {20, Event::kAskRedirect, kOpen},
      {30, Event::kAskRedirect, kReport}}},
    {"ReportedAgainAfterAnOpen",
     then(dropped(0, 5, Event::kAskNone), {{100, Event::kUserAction, {}},
                                           {110, Event::kAskClaimed, kOpen},
                                           {120, Event::kAskNone, kReport},
                                           {130, Event::kAskNone, kDrop}})},
};

// Save dialogs: one per real action, within ten seconds of it; none without one.
const Case kDialogCases[] = {
    {"NoneWithoutAnAction",
     {{0, Event::kAskClaimed, kReport},
      {10, Event::kAskClaimed, kDrop},
      {30000, Event::kAskClaimed, kDrop},
      {600000, Event::kAskClaimed, kDrop}}},
    {"NoneForALoad", {kLoad, {10, Event::kAskRedirect, kReport}, {20, Event::kAskNone, kDrop}}},
    {"OnePerAction",
     {{0, Event::kUserAction, {}},
      {10, Event::kAskClaimed, kOpen},
      {20, Event::kAskClaimed, kReport}}},
    {"AnExportReadySecondsAfterItsClick",
     {{0, Event::kUserAction, {}}, {9000, Event::kAskClaimed, kOpen}}},
    {"TooLongAfterTheAction", {{0, Event::kUserAction, {}}, {10001, Event::kAskClaimed, kReport}}},
    {"EachActionOneMore",
     {{0, Event::kUserAction, {}},
      {10, Event::kAskClaimed, kOpen},
      {1000, Event::kUserAction, {}},
      {1010, Event::kAskClaimed, kOpen},
      {1020, Event::kAskClaimed, kReport}}},
};

void run(const Case& c, HandOffLimits limits) {
  const auto start = HandOffBudget::TimePoint{} + std::chrono::hours(1);
  HandOffBudget budget(start, limits);
  for (const Step& step : c.steps) {
    const auto now = start + milliseconds(step.at_ms);
    switch (step.event) {
      case Event::kUserAction:
        budget.note_user_action(now);
        continue;
      case Event::kPageLoad:
        budget.note_page_load();
        continue;
      case Event::kAskClaimed:
        EXPECT_EQ(budget.ask(now, Gesture::kClaimed), step.verdict) << "at " << step.at_ms;
        continue;
      case Event::kAskRedirect:
        EXPECT_EQ(budget.ask(now, Gesture::kPageRedirect), step.verdict) << "at " << step.at_ms;
        continue;
      case Event::kAskNone:
        EXPECT_EQ(budget.ask(now, Gesture::kNone), step.verdict) << "at " << step.at_ms;
        continue;
    }
  }
}

std::string name_of(const ::testing::TestParamInfo<Case>& info) {
  return std::string(info.param.name);
}

class HandOffs : public ::testing::TestWithParam<Case> {};
TEST_P(HandOffs, Verdicts) { run(GetParam(), HandOffLimits{}); }
INSTANTIATE_TEST_SUITE_P(Table, HandOffs, ::testing::ValuesIn(kHandOffCases), name_of);

class SaveDialogs : public ::testing::TestWithParam<Case> {};
TEST_P(SaveDialogs, Verdicts) { run(GetParam(), kSaveDialogLimits); }
INSTANTIATE_TEST_SUITE_P(Table, SaveDialogs, ::testing::ValuesIn(kDialogCases), name_of);

}  // namespace
}  // namespace orvane::shell
