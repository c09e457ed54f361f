#pragma once

// Which presses on a web view are real, fresh user actions. A held key repeats: the display
// server sends the press again and again (about 25 a second) with no release between, and the
// web view hands every key the page did not take back to the toolkit, which shows the same
// press a second time. Neither is a new action. Plain data in, verdict out.

#include <cstdint>
#include <map>
#include <set>

namespace orvane::shell {

enum class UserAction {
  kPointer,        // a pointer button went down
  kActivationKey,  // Enter or Space went down: what activates the focused control of a page
  kOtherKey,       // any other key went down
  kNone,           // a key's auto-repeat, or the same press shown again
};

class FreshPresses {
 public:
  // A key press: its hardware keycode, its key symbol (the X11 numbering, which GDK keeps) and
  // the event's time in milliseconds.
  UserAction key_pressed(std::uint32_t keycode, std::uint32_t keyval, std::uint32_t time);
  void key_released(std::uint32_t keycode);
  // The window lost the keyboard: the releases of the keys held now go elsewhere.
  void forget_keys();
  // The keycodes of the keys down now.
  const std::set<std::uint32_t>& held() const { return down_; }

 private:
  std::set<std::uint32_t> down_;                       // keycodes
  std::map<std::uint32_t, std::uint32_t> last_press_;  // keycode -> time of its last fresh press
};

}  // namespace orvane::shell
