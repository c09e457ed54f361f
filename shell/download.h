#pragma once

// Downloads of a window's web view, as the window's owner sees them: what the engine says about
// where a download comes from, which the owner's handler judges, and the words of the save
// dialog that asks the user where a download it lets through is written. A download nobody lets
// through is cancelled before anything is written.

#include <functional>
#include <string>
#include <string_view>

namespace orvane::shell {

// Which load of the web view a download comes from, as the engine reports it.
enum class DownloadRoute {
  kPageLoad,   // a load of the top-level page, answered with a file
  kFrameLoad,  // a load of a frame (or of an embedded object), answered with a file
  kLink,       // a download link; the engine follows one only to an address of the link's own
               // document's origin, and lets any other navigate (a page or frame load then)
};

struct DownloadStart {
  DownloadRoute route = DownloadRoute::kLink;
  std::string address;        // what was asked for
  std::string final_address;  // where the file comes from, after redirects; "" until known
  std::string referrer;       // the request's Referer as the engine sent it; "" when none
  std::string page_address;   // the top-level page the web view last committed
};

// The handler's answer: the download may ask the user, or it is refused for `reason` (the end
// of its diagnostic line).
struct DownloadVerdict {
  bool ask = false;
  std::string reason;
};

// Asked once when the engine first tells of a download. A download link's is asked once more,
// when the engine first tells where its file comes from (`final_address` set, after its
// redirects); a response the engine would save is asked once, knowing both. A download must pass
// each time it is asked.
using DownloadHandler = std::function<DownloadVerdict(const DownloadStart& start)>;

// The dialog's words (labels may carry a mnemonic underscore) and the name it offers for the
// name the engine suggests; then the words of the notification that tells of a saved file (the
// title, and the label of its button that opens the folder). Without a title, nothing is told.
struct SaveDialog {
  std::string title;
  std::string accept_label;
  std::string cancel_label;
  std::function<std::string(std::string_view suggested)> offered_name;
  std::string saved_title;
  std::string open_folder_label;
};

// The diagnostic line, without its newline, for a refused download. Addresses come from pages,
// so they are quoted as log text: escaped and cut short.
std::string refused_download_line(std::string_view address, std::string_view referrer,
                                  std::string_view reason);

}  // namespace orvane::shell
