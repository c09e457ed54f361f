#pragma once

// Downloads of a window's web view, as the window's owner sees them: the facts its handler
// decides on when a download starts, and the save dialog that asks the user where a download it
// lets through is written. A download nobody lets through is cancelled before anything is
// written.

#include <functional>
#include <string>
#include <string_view>

namespace orvane::shell {

// Whether a download already let through is still waiting for the user's answer.
enum class SavePrompt { kNone, kPending };

struct DownloadStart {
  std::string address;       // what is downloaded
  std::string initiator;     // the document that started it, as the request's Referer names it;
                             // "" when the engine's request carries none
  std::string page_address;  // the web view's top-level page
  SavePrompt prompt = SavePrompt::kNone;
};

enum class DownloadVerdict { kAsk, kRefuse };

using DownloadHandler = std::function<DownloadVerdict(const DownloadStart& start)>;

// The dialog's words (labels may carry a mnemonic underscore) and the name it offers for the
// name the engine suggests.
struct SaveDialog {
  std::string title;
  std::string accept_label;
  std::string cancel_label;
  std::function<std::string(std::string_view suggested)> offered_name;
};

}  // namespace orvane::shell
