// Which presses are real, fresh user actions: a held key's repeats and the web view's second
// showing of a press are not.

#include "shell/user_action.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane::shell {
namespace {

// Sequences of key events are replayed into a FreshPresses object, and the answer to each press is
// compared with the table. Releases and focus losses return nothing to compare; their effect shows
// in how a later press is judged. The object therefore has to see the events in order, and each
// row starts with a new one. The helpers held and then build the longer sequences.
constexpr std::uint32_t kA = 38, kB = 56, kEnterCode = 36, kSpaceCode = 65, kKeypadEnterCode = 104;
constexpr std::uint32_t kLetterA = 'a', kLetterB = 'b', kReturn = 0xff0d, kSpace = 0x20,
                        kKeypadEnter = 0xff8d;

enum class Kind { kPress, kRelease, kFocusLost };

struct Event {
  Kind kind;
  std::uint32_t keycode = 0;
  std::uint32_t keyval = 0;
  std::uint32_t time = 0;
  // Left at its default for releases and focus losses, where it is not read.
  UserAction expected = UserAction::kNone;  // for presses
};

struct Case {
  const char* name;
  std::vector<Event> events;
};

constexpr auto kOther = UserAction::kOtherKey;
constexpr auto kActivation = UserAction::kActivationKey;
constexpr auto kNone = UserAction::kNone;

// A key held for about two seconds: its press, then the display server's repeats (25 a second
// after a delay) with no release between, then its release.
std::vector<Event> held(std::uint32_t keycode, std::uint32_t keyval, std::uint32_t from,
                        UserAction first) {
  std::vector<Event> events{{Kind::kPress, keycode, keyval, from, first}};
  // With from = 100 the repeats run from 760 to 2080 in steps of 40, which makes 34 presses that
  // must all give kNone. The strict bound keeps the last one before the release at 2100.
  for (std::uint32_t t = from + 660; t < from + 2000; t += 40) {
    events.push_back({Kind::kPress, keycode, keyval, t, kNone});
  }
  events.push_back({Kind::kRelease, keycode, keyval, from + 2000});
  return events;
}

// The first sequence is taken by value and extended. Times are not shifted, so the added events
// must already be later, as 2300 is after a release at 2100.
std::vector<Event> then(std::vector<Event> first, const std::vector<Event>& more) {
  first.insert(first.end(), more.begin(), more.end());
  return first;
}

// Two things make a press stale: its key is still down, or it carries the time of a press already
// seen. After a release, A at time 10 is the old press shown again, while A at 200 is new. Keys
// are tracked apart, so Enter at 720 counts while A is held, and A at 740 is still a repeat.
// Without the focus loss, A at 5000 would look like a repeat too.
const Case kCases[] = {
    {"ALetterIsAnOtherKey", {{Kind::kPress, kA, kLetterA, 10, kOther}}},
    {"EnterSpaceAndKeypadEnterActivate",
     {{Kind::kPress, kEnterCode, kReturn, 10, kActivation},
      {Kind::kPress, kSpaceCode, kSpace, 20, kActivation},
      {Kind::kPress, kKeypadEnterCode, kKeypadEnter, 30, kActivation}}},
    {"HeldKeyIsOneAction", held(kA, kLetterA, 100, kOther)},
    {"HeldEnterIsOneAction", held(kEnterCode, kReturn, 100, kActivation)},
    {"PressAfterTheHeldKeyIsReleasedIsNew",
     then(held(kA, kLetterA, 100, kOther), {{Kind::kPress, kA, kLetterA, 2300, kOther}})},
    {"SamePressShownAgainWhileDown",
     {{Kind::kPress, kA, kLetterA, 10, kOther}, {Kind::kPress, kA, kLetterA, 10, kNone}}},
    {"SamePressShownAgainAfterItsRelease",
     {{Kind::kPress, kA, kLetterA, 10, kOther},
      {Kind::kRelease, kA, kLetterA, 60},
      {Kind::kPress, kA, kLetterA, 10, kNone},
      {Kind::kPress, kA, kLetterA, 200, kOther}}},
    {"TypingEveryLetterIsNew",
     {{Kind::kPress, kA, kLetterA, 10, kOther},
      {Kind::kPress, kB, kLetterB, 50, kOther},
      {Kind::kRelease, kA, kLetterA, 70},
      {Kind::kRelease, kB, kLetterB, 90},
      {Kind::kPress, kA, kLetterA, 130, kOther}}},
    {"OtherKeyHeldDoesNotHideANewOne",
     {{Kind::kPress, kA, kLetterA, 10, kOther},
      {Kind::kPress, kA, kLetterA, 700, kNone},
      {Kind::kPress, kEnterCode, kReturn, 720, kActivation},
      {Kind::kPress, kA, kLetterA, 740, kNone}}},
    {"ReleaseLostWithTheFocus",
     {{Kind::kPress, kA, kLetterA, 10, kOther},
      {Kind::kFocusLost},
      {Kind::kPress, kA, kLetterA, 5000, kOther}}},
};

class Presses : public ::testing::TestWithParam<Case> {};

TEST_P(Presses, Actions) {
  // Made anew for each row, so no held key or remembered time passes from one case to another.
  FreshPresses presses;
  for (const Event& event : GetParam().events) {
    switch (event.kind) {
      case Kind::kPress:
        EXPECT_EQ(presses.key_pressed(event.keycode, event.keyval, event.time), event.expected)
            << "key " << event.keycode << " at " << event.time;
        break;
      case Kind::kRelease:
        // Only the keycode identifies the key that went up; the row's keyval and time are not
        // passed on.
        presses.key_released(event.keycode);
        break;
      case Kind::kFocusLost:
        // Releases that happen while the focus is elsewhere never arrive, so the keys thought to
        // be down have to be dropped here.
        presses.forget_keys();
        break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Presses, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace orvane::shell
