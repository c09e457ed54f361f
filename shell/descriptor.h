#pragma once

// What the shell is told of the application it runs: its identity and its default window icon.
// Plain data, no toolkit types. Read-only once the shell owns it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane::shell {

// Straight RGBA, 8 bits a channel, alpha not premultiplied, rows top to bottom.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

struct Descriptor {
  // The toolkit's program name, and the name of the web data directory and its lock.
  std::string identifier;
  std::string product_name;  // the application's name, as the desktop shows it
  // The identifier is also the toolkit application's id: one instance per identifier, and a
  // second launch hands over to the running one.
  bool identifier_as_toolkit_id = false;
  std::optional<RgbaImage> default_window_icon;
  // The engine's web-process sandbox (see web_process_sandbox.h); off only where it cannot start.
  bool web_process_sandbox = true;
};

}  // namespace orvane::shell
