#pragma once

// Builds a top-level window holding one web view: title, sizes, placement, the scripts injected
// into its pages and the handlers that decide for it. The window itself (shell/webview_window_
// private.h) is the shell's: it owns the view and everything about it, and goes when it is closed.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "shell/app.h"
#include "shell/download.h"
#include "shell/hand_off_budget.h"
#include "shell/load_failure.h"
#include "shell/main_response.h"
#include "shell/window_geometry.h"
#include "url/url.h"

namespace orvane::shell {

enum class NavigationVerdict {
  kAllow,
  kDeny,
  // Denied here, and handed to the desktop's default handler if the window's hand-off budget
  // admits it (see HandOffBudget).
  kHandOff,
};

// Decides a navigation of the web view (top frame and sub-frames alike) from its parsed target.
using NavigationHandler = std::function<NavigationVerdict(const url::Url& target)>;

// The top frame's load failed before it showed anything.
struct LoadFailure {
  std::string address;  // the address that failed, as the engine gives it
  LoadFailureCause cause;
  std::string description;  // the engine's own words; not from the page, but bound it anyway
};

enum class LoadFailureVerdict {
  kEngineDefault,  // the engine shows its own error page
  kHandled,        // the engine shows nothing: the handler has put something else up
};

using LoadFailureHandler = std::function<LoadFailureVerdict(const LoadFailure& failure)>;

// Why the web view's content process ended.
enum class WebProcessEnd {
  kCrashed,             // a crash, or a kill from outside (the out-of-memory killer, say)
  kMemoryLimit,         // the engine ended it for using too much memory
  kEndedByApplication,  // the shell ended it, as the application exits
};

using WebProcessEndHandler = std::function<void(WebProcessEnd end)>;

// The top frame has started showing a new document (the engine's "committed" point).
using PageCommittedHandler = std::function<void(const std::string& address)>;

// The player asked for the page again (F5, Ctrl+R). Without a handler the view reloads its page.
enum class ReloadVerdict {
  kReloadPage,  // the view reloads the page it shows
  kHandled,     // the handler has loaded something else
};
using ReloadHandler = std::function<ReloadVerdict()>;

// Everything a window is built from.
struct WindowOptions {
  std::string label;
  url::Url start_address;
  std::string title;
  GeometryRequest geometry;
  std::vector<std::string> scripts;
  NavigationHandler navigation_handler;
  LoadFailureHandler load_failure_handler;
  WebProcessEndHandler process_end_handler;
  PageCommittedHandler committed_handler;
  MainResponseHandler main_response_handler;
  DownloadHandler download_handler;
  SaveDialog save_dialog;
  ReloadHandler reload_handler;
};

class WebviewWindowBuilder {
 public:
  WebviewWindowBuilder(App app, std::string label, url::Url start_address);

  WebviewWindowBuilder& title(std::string title);
  WebviewWindowBuilder& inner_size(int width, int height);
  WebviewWindowBuilder& min_inner_size(int width, int height);
  WebviewWindowBuilder& center();
  // Shrinks the window to its monitor's work area when it would not fit within `margin` of it.
  WebviewWindowBuilder& prevent_overflow(Size margin);
  // Injected, in this order, at document start into the top frame only. The shell does not read
  // them.
  WebviewWindowBuilder& page_scripts(std::vector<std::string> scripts);
  WebviewWindowBuilder& on_navigation(NavigationHandler handler);
  WebviewWindowBuilder& on_load_failed(LoadFailureHandler handler);
  WebviewWindowBuilder& on_web_process_ended(WebProcessEndHandler handler);
  WebviewWindowBuilder& on_page_committed(PageCommittedHandler handler);
  // The answer to each load of the top frame's document, before the engine shows it.
  WebviewWindowBuilder& on_main_response(MainResponseHandler handler);
  // Downloads the handler lets through ask the user where to save them with `dialog`; without a
  // handler every download is cancelled.
  WebviewWindowBuilder& on_download(DownloadHandler handler, SaveDialog dialog);
  WebviewWindowBuilder& on_reload(ReloadHandler handler);

  // Creates the window and its web view, starts loading the start address, shows and focuses it.
  // The application keeps the window until it is closed.
  Result<void, std::string> build();

 private:
  App app_;
  WindowOptions options_;
};

}  // namespace orvane::shell
