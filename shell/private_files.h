#pragma once

// The web data directory holds the player's login, and the web engine's processes write their
// stores into it on their own (its HSTS store, local storage, IndexedDB, caches...), each with the
// mode the file-creation mask leaves. So the mask is the one rule that reaches every file there,
// whoever creates it: once the data directory exists, this process works under a mask that keeps
// everything new its owner's alone, and the engine's processes inherit it.
//
// What is made for the player outside the client keeps the player's own mask: the files the
// player saves, and the programs the client starts on the player's behalf.

#include <sys/types.h>

namespace orvane::shell {

// From now on, files are created 0600 and folders 0700 (mask 077) by this process and every
// process it starts. The mask it was started with is kept as the player's. Main thread, before
// the web engine starts any process; a second call changes nothing.
void keep_new_files_private();

// The mode a file the player asked to save gets: 0666 less the player's mask.
mode_t player_file_mode();

// Puts the player's mask back; for a child process between fork and exec (async-signal-safe).
void restore_player_mask();

}  // namespace orvane::shell
