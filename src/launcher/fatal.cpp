#include "launcher/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace orvane {

void fatal(std::string_view line) {
  std::string text(line);
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
  std::exit(kFatalStatus);
}

void fatal(std::string_view message, std::string_view error) {
  fatal(std::string(message) + ": " + std::string(error));
}

}  // namespace orvane
