// The bound on lines that refused requests write: a few lines, then one summary a minute.

#include "shell/refusal_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane::shell {
namespace {

// Each table row is a timeline of refusals fed in order to one RefusalLog, and each answer is
// compared with the row. The log is handed the time with every call, so minutes pass without
// waiting. A separate test sends a dense flood and counts the lines it would write.
struct Step {
  long long at_ms;
  bool own_line;
  // The number of silent refusals told at this step; empty when nothing is reported.
  std::optional<std::uint64_t> unreported;
};

struct Case {
  const char* name;
  std::vector<Step> steps;
};

constexpr long long kMinute = 60'000;

// `count` refusals a millisecond apart from `from_ms`, none of which writes anything.
std::vector<Step> silent(long long from_ms, int count) {
  std::vector<Step> steps;
  for (int i = 0; i < count; ++i) steps.push_back({from_ms + i, false, std::nullopt});
  return steps;
}

// Parts are appended as given and not sorted, so they must already be in time order.
std::vector<Step> join(std::vector<std::vector<Step>> parts) {
  std::vector<Step> steps;
  for (auto& part : parts) steps.insert(steps.end(), part.begin(), part.end());
  return steps;
}

// The last of these lines falls at 4 ms, which is why later steps are reckoned from 4 + kMinute.
// It must be defined before kCases, whose initialiser copies it.
const std::vector<Step> kFiveLines = {
    {0, true, {}}, {1, true, {}}, {2, true, {}}, {3, true, {}}, {4, true, {}}};

// A summary counts the refusal that triggers it: 100 silent ones plus the one at 60,004 ms give
// 101. After a quiet minute the refusal gets its own line instead, so the 7 told there leave it
// out. In the last row both gaps are 59,999 ms, so no quiet minute occurs, and the summary at
// 120,002 ms tells 2.
const Case kCases[] = {
    {"OneRefusalOneLine", {{0, true, {}}}},
    {"FiveLinesThenSilence", join({kFiveLines, silent(5, 1000)})},
    {"ASummaryAMinuteAfterTheLogFellSilent",
     join({kFiveLines, silent(5, 100), {{4 + kMinute, false, 101}}, silent(5 + kMinute, 10)})},
    {"AFloodGetsOneSummaryAMinute", join({kFiveLines,
                                          silent(5, 10),
                                          {{4 + kMinute, false, 11}},
                                          silent(5 + kMinute, 10),
                                          {{4 + 2 * kMinute - 1, false, {}}},
                                          {{4 + 2 * kMinute, false, 12}}})},
    {"AQuietMinuteTellsTheCountAndStartsAfresh",
     join({kFiveLines, silent(5, 7), {{6 + 7 + kMinute, true, 7}}, {{7 + 7 + kMinute, true, {}}}})},
    {"AQuietMinuteWithNothingCountedStartsAfresh",
     join({kFiveLines, {{4 + kMinute, true, {}}}, {{5 + kMinute, true, {}}}})},
    {"RefusalsJustUnderAMinuteApartStayCounted",
     join({kFiveLines, {{4 + kMinute - 1, false, {}}}, {{4 + 2 * kMinute - 2, false, 2}}})},
};

class RefusalLogTest : public testing::TestWithParam<Case> {};

TEST_P(RefusalLogTest, WritesWhatTheTableSays) {
  const auto start = RefusalLog::TimePoint{} + std::chrono::hours(1);
  RefusalLog log;
  int index = 0;
  for (const Step& step : GetParam().steps) {
    const RefusalNote note = log.note(start + std::chrono::milliseconds(step.at_ms));
    EXPECT_EQ(note.own_line, step.own_line) << "step " << index << " at " << step.at_ms << " ms";
    EXPECT_EQ(note.unreported, step.unreported)
        << "step " << index << " at " << step.at_ms << " ms";
    ++index;
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, RefusalLogTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RefusalLog, AHundredThousandRefusalsInTenSecondsWriteFiveLines) {
  RefusalLog log;
  const auto start = RefusalLog::TimePoint{};
  int lines = 0;
  for (int i = 0; i < 100'000; ++i) {
    // 100,000 steps of 100 microseconds span ten seconds, short of the minute a summary needs, so
    // just the first five refusals write.
    const auto note = log.note(start + std::chrono::microseconds(i * 100));
    lines += (note.own_line ? 1 : 0) + (note.unreported ? 1 : 0);
  }
  EXPECT_EQ(lines, 5);
}

}  // namespace
}  // namespace orvane::shell
