#include "shell/user_action.h"

namespace orvane::shell {
namespace {

// Key symbols of the X11 numbering.
constexpr std::uint32_t kSpace = 0x0020;
constexpr std::uint32_t kReturn = 0xff0d;
constexpr std::uint32_t kKeypadSpace = 0xff80;
constexpr std::uint32_t kKeypadEnter = 0xff8d;
constexpr std::uint32_t kIsoEnter = 0xfe34;

bool activates(std::uint32_t keyval) {
  return keyval == kSpace || keyval == kReturn || keyval == kKeypadSpace ||
         keyval == kKeypadEnter || keyval == kIsoEnter;
}

}  // namespace

UserAction FreshPresses::key_pressed(std::uint32_t keycode, std::uint32_t keyval,
                                     std::uint32_t time) {
  // A key already down repeats; a press shown again after its release carries the time of the
  // press it copies.
  if (down_.contains(keycode)) return UserAction::kNone;
  if (const auto last = last_press_.find(keycode);
      last != last_press_.end() && last->second == time)
    return UserAction::kNone;
  down_.insert(keycode);
  last_press_[keycode] = time;
  return activates(keyval) ? UserAction::kActivationKey : UserAction::kOtherKey;
}

void FreshPresses::key_released(std::uint32_t keycode) { down_.erase(keycode); }

void FreshPresses::forget_keys() { down_.clear(); }

}  // namespace orvane::shell
