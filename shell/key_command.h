#pragma once

// The keys a desktop player reaches for in a window of the client, and what each does. A key
// counts only when the page did not take it (see webview_input.cpp); the zoom keys do nothing.
// Plain data in, verdict out.

#include <cstdint>

namespace orvane::shell {

enum class KeyCommand {
  kNone,
  kReload,            // F5, Ctrl+R (Shift may be held too)
  kToggleFullScreen,  // F11
  kBack,              // Alt+Left
  kForward,           // Alt+Right
  kClose,             // Ctrl+Q, Ctrl+W: as closing the window
};

struct KeyModifiers {
  bool shift = false;
  bool control = false;
  bool alt = false;
  bool super = false;  // the logo key, and Hyper and Meta with it: the desktop's own keys
};

// `keyval` is the key symbol in the X11 numbering, which GDK keeps.
KeyCommand key_command(std::uint32_t keyval, KeyModifiers modifiers);

// The history commands come from the page's side (the engine reports those keys as taken even
// when the page leaves them); the others from the toolkit's, once the engine leaves them.
inline bool is_history_command(KeyCommand command) {
  return command == KeyCommand::kBack || command == KeyCommand::kForward;
}

}  // namespace orvane::shell
