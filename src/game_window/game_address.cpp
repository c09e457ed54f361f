#include "game_window/game_address.h"

#include <string>

namespace orvane {

url::Result<url::Url> game_address(std::string_view game_host) {
  return url::parse("https://" + std::string(game_host) + "/launcher.php?client=native");
}

}  // namespace orvane
