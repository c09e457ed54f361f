#include "shell/private_files.h"

#include <sys/stat.h>

namespace orvane::shell {
namespace {

// Written once on the main thread before any process is started, read in children.
bool kept_private = false;
mode_t player_mask = 022;

}  // namespace

void keep_new_files_private() {
  if (kept_private) return;
  player_mask = ::umask(077);
  kept_private = true;
}

mode_t player_file_mode() { return 0666 & ~player_mask; }

void restore_player_mask() {
  if (kept_private) ::umask(player_mask);
}

}  // namespace orvane::shell
