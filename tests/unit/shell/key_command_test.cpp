// The keys a desktop player reaches for, and the ones that stay the page's.

#include "shell/key_command.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane::shell {
namespace {

// Checks which window command a key value and its held modifiers map to, one row per combination,
// then which commands count as history moves. The kNone rows pin down the combinations that must
// trigger no command, such as plain letters and the zoom keys.
constexpr KeyModifiers kPlain{};
constexpr KeyModifiers kShift{.shift = true};
constexpr KeyModifiers kCtrl{.control = true};
// Designated initialisers must follow the members' declaration order, so shift is written before
// control despite the constant's name. Members left out keep their defaults.
constexpr KeyModifiers kCtrlShift{.shift = true, .control = true};
constexpr KeyModifiers kAlt{.alt = true};
constexpr KeyModifiers kCtrlAlt{.control = true, .alt = true};
constexpr KeyModifiers kAltShift{.shift = true, .alt = true};
constexpr KeyModifiers kSuper{.super = true};
constexpr KeyModifiers kSuperAlt{.alt = true, .super = true};

struct Case {
  const char* name;
  std::uint32_t keyval;
  KeyModifiers modifiers;
  KeyCommand expected;
};

// Extra modifiers can cancel a command: Alt+Left goes back, but adding Shift, Ctrl or Super gives
// kNone. F5 is wider and reloads plain, with Shift or with Ctrl. Letters match in either case
// because Caps Lock yields 'R' or 'Q' with no shift flag. Shift is therefore judged by the flag:
// 'Q' with Ctrl closes, while 'W' with Ctrl and Shift does nothing.
const Case kCases[] = {
    {"F5Reloads", 0xffc2, kPlain, KeyCommand::kReload},
    {"ShiftF5Reloads", 0xffc2, kShift, KeyCommand::kReload},
    {"CtrlF5Reloads", 0xffc2, kCtrl, KeyCommand::kReload},
    {"AltF5IsNothing", 0xffc2, kAlt, KeyCommand::kNone},
    {"CtrlRReloads", 'r', kCtrl, KeyCommand::kReload},
    {"CtrlShiftRReloads", 'R', kCtrlShift, KeyCommand::kReload},
    {"CtrlRUnderCapsLockReloads", 'R', kCtrl, KeyCommand::kReload},
    {"PlainRIsTyping", 'r', kPlain, KeyCommand::kNone},
    {"CtrlAltRIsNothing", 'r', kCtrlAlt, KeyCommand::kNone},
    {"F11TogglesFullScreen", 0xffc8, kPlain, KeyCommand::kToggleFullScreen},
    {"ShiftF11IsNothing", 0xffc8, kShift, KeyCommand::kNone},
    {"AltLeftGoesBack", 0xff51, kAlt, KeyCommand::kBack},
    {"AltKeypadLeftGoesBack", 0xff96, kAlt, KeyCommand::kBack},
    {"AltRightGoesForward", 0xff53, kAlt, KeyCommand::kForward},
    {"AltKeypadRightGoesForward", 0xff98, kAlt, KeyCommand::kForward},
    {"PlainLeftIsThePages", 0xff51, kPlain, KeyCommand::kNone},
    {"AltShiftLeftIsNothing", 0xff51, kAltShift, KeyCommand::kNone},
    {"CtrlAltLeftIsNothing", 0xff51, kCtrlAlt, KeyCommand::kNone},
    {"SuperAltLeftIsTheDesktops", 0xff51, kSuperAlt, KeyCommand::kNone},
    {"CtrlQCloses", 'q', kCtrl, KeyCommand::kClose},
    {"CtrlWCloses", 'w', kCtrl, KeyCommand::kClose},
    {"CtrlQUnderCapsLockCloses", 'Q', kCtrl, KeyCommand::kClose},
    {"CtrlShiftWIsNothing", 'W', kCtrlShift, KeyCommand::kNone},
    {"PlainQIsTyping", 'q', kPlain, KeyCommand::kNone},
    {"SuperQIsTheDesktops", 'q', kSuper, KeyCommand::kNone},
    {"CtrlPlusDoesNotZoom", '+', kCtrl, KeyCommand::kNone},
    {"CtrlEqualDoesNotZoom", '=', kCtrl, KeyCommand::kNone},
    {"CtrlMinusDoesNotZoom", '-', kCtrl, KeyCommand::kNone},
    {"CtrlZeroDoesNotZoom", '0', kCtrl, KeyCommand::kNone},
    {"CtrlKeypadPlusDoesNotZoom", 0xffab, kCtrl, KeyCommand::kNone},
    {"BrowserBackKeyIsNothing", 0x1008ff26, kPlain, KeyCommand::kNone},
};

class KeyCommandTest : public testing::TestWithParam<Case> {};

TEST_P(KeyCommandTest, MapsTheKey) {
  const Case& row = GetParam();
  EXPECT_EQ(key_command(row.keyval, row.modifiers), row.expected);
}

// Row names become test names, so a failure points to its key combination without an extra
// message.
INSTANTIATE_TEST_SUITE_P(Keys, KeyCommandTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

// Reload loads the current page again without moving through history, so it must be told apart
// from back and forward.
TEST(KeyCommand, OnlyBackAndForwardAreHistory) {
  EXPECT_TRUE(is_history_command(KeyCommand::kBack));
  EXPECT_TRUE(is_history_command(KeyCommand::kForward));
  EXPECT_FALSE(is_history_command(KeyCommand::kReload));
  EXPECT_FALSE(is_history_command(KeyCommand::kClose));
  EXPECT_FALSE(is_history_command(KeyCommand::kNone));
}

}  // namespace
}  // namespace orvane::shell
