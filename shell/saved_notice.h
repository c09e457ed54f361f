#pragma once

// Tells the player that a download was saved: a desktop notification through the application,
// naming the file, whose default action and button open the file's folder with the desktop's
// default handler. Where nothing on the session bus shows notifications (no bus, or no
// notification server running nor startable), it is skipped without a word. Main thread only.

#include <gio/gio.h>

#include <string>

namespace orvane::shell {

// The notification's words (the button's label may carry no mnemonic).
struct SavedNoticeWords {
  std::string title;
  std::string open_folder;
};

void announce_saved(GApplication* application, const std::string& path,
                    const SavedNoticeWords& words);

}  // namespace orvane::shell
