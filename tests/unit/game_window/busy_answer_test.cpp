// A game server that asks to be asked again later: which statuses say so, the wait its
// Retry-After asks for, and the waits the client keeps to.

#include "game_window/busy_answer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "game_window/recovery_policy.h"

namespace orvane {
namespace {

using std::chrono::seconds;

struct StatusCase {
  const char* name;
  unsigned status;
  bool busy;
};

const StatusCase kStatusCases[] = {
    {"BadGateway", 502, true},       {"ServiceUnavailable", 503, true},
    {"GatewayTimeout", 504, true},   {"Ok", 200, false},
    {"NotFound", 404, false},        {"InternalServerError", 500, false},
    {"NotImplemented", 501, false},  {"VersionNotSupported", 505, false},
    {"TooManyRequests", 429, false}, {"NoStatus", 0, false},
};

class BusyStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(BusyStatus, Classifies) { EXPECT_EQ(is_busy_status(GetParam().status), GetParam().busy); }

INSTANTIATE_TEST_SUITE_P(Table, BusyStatus, ::testing::ValuesIn(kStatusCases),
                         [](const auto& info) { return std::string(info.param.name); });

// 1994-11-06 08:49:37 UTC, the date HTTP's own examples use.
const auto kNow = std::chrono::sys_days(std::chrono::year(1994) / 11 / 6) + std::chrono::hours(8) +
                  std::chrono::minutes(49) + seconds(37);
constexpr long long kForever = -1;  // seconds::max()

struct RetryAfterCase {
  const char* name;
  std::string value;
  std::optional<long long> wait_s;
};

const RetryAfterCase kRetryAfterCases[] = {
    {"Seconds", "120", 120},
    {"Zero", "0", 0},
    {"SurroundingBlanks", " \t5 ", 5},
    {"NineDigits", "999999999", 999999999},
    {"MoreDigitsThanAnyBound", "12345678901234567890", kForever},
    {"NegativeIsNoValue", "-5", std::nullopt},
    {"FractionIsNoValue", "1.5", std::nullopt},
    {"TrailingGarbage", "5s", std::nullopt},
    {"Empty", "", std::nullopt},
    {"Blank", "   ", std::nullopt},
    {"TooLongToRead", std::string(80, '1'), std::nullopt},
    {"ImfFixdateAhead", "Sun, 06 Nov 1994 08:50:07 GMT", 30},
    {"ImfFixdateNextDay", "Mon, 07 Nov 1994 08:49:37 GMT", 86400},
    {"ImfFixdateNow", "Sun, 06 Nov 1994 08:49:37 GMT", 0},
    {"ImfFixdatePastAsksNoWait", "Sat, 05 Nov 1994 08:49:37 GMT", 0},
    {"Rfc850Ahead", "Sunday, 06-Nov-94 08:51:37 GMT", 120},
    {"AsctimeAhead", "Sun Nov  6 08:49:47 1994", 10},
    {"AsctimeTwoDigitDay", "Thu Nov 10 08:49:37 1994", 4 * 86400},
    {"NotGmt", "Sun, 06 Nov 1994 08:50:07 CET", std::nullopt},
    {"NoSuchMonth", "Sun, 06 Foo 1994 08:50:07 GMT", std::nullopt},
    {"NoSuchDay", "Sun, 31 Nov 1994 08:50:07 GMT", std::nullopt},
    {"HourOutOfRange", "Sun, 06 Nov 1994 25:50:07 GMT", std::nullopt},
    {"ShortYear", "Sun, 06 Nov 94 08:50:07 GMT", std::nullopt},
    {"LowerCaseDate", "sun, 06 nov 1994 08:50:07 gmt", std::nullopt},
    {"Words", "tomorrow", std::nullopt},
};

class RetryAfter : public ::testing::TestWithParam<RetryAfterCase> {};

TEST_P(RetryAfter, AsksForAWait) {
  const RetryAfterCase& c = GetParam();
  const auto wait = retry_after_delay(c.value, kNow);
  if (!c.wait_s) {
    EXPECT_FALSE(wait.has_value()) << wait->count();
  } else if (*c.wait_s == kForever) {
    EXPECT_EQ(wait, seconds::max());
  } else {
    EXPECT_EQ(wait, seconds(*c.wait_s));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, RetryAfter, ::testing::ValuesIn(kRetryAfterCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct AskedCase {
  const char* name;
  std::vector<std::optional<long long>> asked_s;  // per try; nothing: the server asked nothing
  std::vector<long long> waits_s;
};

const AskedCase kAskedCases[] = {
    {"WhatTheServerAsks", {5, 5, 5}, {5, 5, 5}},
    {"TheSeriesGoesOnFromTheAskedWait", {5, std::nullopt, std::nullopt}, {5, 10, 20}},
    {"NotShorterThanTheFirstWait", {0, 1}, {2, 2}},
    {"NotLongerThanTheLongest", {3600, std::nullopt}, {60, 60}},
    {"ForeverIsTheLongest", {kForever}, {60}},
    {"NothingAskedIsTheSchedule", {std::nullopt, std::nullopt, std::nullopt}, {2, 4, 8}},
    {"AskedAfterTheScheduleGrew", {std::nullopt, std::nullopt, 3}, {2, 4, 3}},
};

class AskedWaits : public ::testing::TestWithParam<AskedCase> {};

TEST_P(AskedWaits, Waits) {
  const AskedCase& c = GetParam();
  RetrySchedule schedule;
  for (std::size_t i = 0; i < c.asked_s.size(); ++i) {
    std::optional<seconds> asked;
    if (c.asked_s[i]) asked = *c.asked_s[i] == kForever ? seconds::max() : seconds(*c.asked_s[i]);
    EXPECT_EQ(schedule.next(asked), seconds(c.waits_s[i])) << "try " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, AskedWaits, ::testing::ValuesIn(kAskedCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvane
