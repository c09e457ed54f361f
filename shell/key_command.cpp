#include "shell/key_command.h"

namespace orvane::shell {
namespace {

// X11 key symbols.
constexpr std::uint32_t kF5 = 0xffc2;
constexpr std::uint32_t kF11 = 0xffc8;
constexpr std::uint32_t kLeft = 0xff51;
constexpr std::uint32_t kRight = 0xff53;
constexpr std::uint32_t kKeypadLeft = 0xff96;
constexpr std::uint32_t kKeypadRight = 0xff98;

// A letter whatever Shift or Caps Lock made of it.
bool is_letter(std::uint32_t keyval, char lower) {
  return keyval == static_cast<std::uint32_t>(lower) ||
         keyval == static_cast<std::uint32_t>(lower - 'a' + 'A');
}

}  // namespace

KeyCommand key_command(std::uint32_t keyval, KeyModifiers modifiers) {
  if (modifiers.super) return KeyCommand::kNone;
  const bool plain = !modifiers.shift && !modifiers.control && !modifiers.alt;
  const bool control_only = modifiers.control && !modifiers.shift && !modifiers.alt;
  const bool alt_only = modifiers.alt && !modifiers.shift && !modifiers.control;
  if (keyval == kF5 && !modifiers.alt) return KeyCommand::kReload;
  if (is_letter(keyval, 'r') && modifiers.control && !modifiers.alt) return KeyCommand::kReload;
  if (keyval == kF11 && plain) return KeyCommand::kToggleFullScreen;
  if ((keyval == kLeft || keyval == kKeypadLeft) && alt_only) return KeyCommand::kBack;
  if ((keyval == kRight || keyval == kKeypadRight) && alt_only) return KeyCommand::kForward;
  if ((is_letter(keyval, 'q') || is_letter(keyval, 'w')) && control_only) return KeyCommand::kClose;
  return KeyCommand::kNone;
}

}  // namespace orvane::shell
