#pragma once

// The application: its builder, the handle the rest of the program holds, and the event loop
// with its two end-of-life notifications. Everything here runs on the main thread except where
// a member says it may be called from any thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"
#include "shell/descriptor.h"
#include "shell/facility.h"
#include "shell/hand_off_budget.h"
#include "shell/scheme_request.h"
#include "shell/script_message.h"

namespace orvane::shell {

struct AppCore;  // shell/app_core.h; owns the toolkit objects

// Raised when the application is about to end. `code` is set when the end was requested with an
// exit code; absent when the last window was closed. A handler may keep the application running.
class ExitRequested {
 public:
  explicit ExitRequested(std::optional<int> code) : code_(code) {}
  std::optional<int> code() const { return code_; }
  void prevent() { prevented_ = true; }
  bool prevented() const { return prevented_; }

 private:
  std::optional<int> code_;
  bool prevented_ = false;
};

struct Ready {};
struct LoopEnded {};
// Files dropped onto a window's web view; the page never sees them.
struct FilesDropped {
  std::string window_label;
  std::vector<std::string> uris;
};

using RunEvent = std::variant<Ready, ExitRequested*, LoopEnded, FilesDropped>;
using RunCallback = std::function<void(class App&, RunEvent)>;

// A cheap, copyable handle to the running application.
class App {
 public:
  explicit App(std::shared_ptr<AppCore> core) : core_(std::move(core)) {}

  const Descriptor& descriptor() const;

  // Ends the application with `code` after the exit notification, unless a handler prevents it.
  // Any thread; the request is handled on a later turn of the loop.
  void request_exit(int code) const;
  // Ends the application like request_exit(code), then starts the executable again with the
  // arguments it was started with. Any thread.
  void request_restart(int code) const;

  // Runs `script` in the top frame of the web view labelled `webview_label`, if it still exists.
  // Main thread only.
  void evaluate_script(const std::string& webview_label, const std::string& script) const;
  // Runs the function `body` in the top frame with named text arguments. The body stays the
  // same from call to call, so the engine compiles it once however often it runs.
  void call_function(const std::string& webview_label, const std::string& body,
                     const std::vector<std::pair<std::string, std::string>>& arguments) const;
  // Loads `address` in the web view's top frame; the navigation handler decides as for any
  // navigation. Main thread only.
  void load(const std::string& webview_label, const std::string& address) const;
  // Loads `address`, which the navigation handler would refuse (a page of the application's own
  // scheme, say), in the web view's top frame: that one address goes past the handler once.
  // Whoever navigates there first uses it up, so an address a page could guess would let the
  // page go there too: give it a part no page can know. Main thread only.
  void load_past_policy(const std::string& webview_label, const std::string& address) const;
  // The address the web view is showing, or "" when there is no such web view. Main thread only.
  std::string webview_uri(const std::string& webview_label) const;
  bool has_webview(const std::string& webview_label) const;
  // Whether an address a page of the web view asked to hand to the desktop may go there now: the
  // window's hand-off budget decides (see HandOffBudget). Main thread only.
  bool admit_hand_off(const std::string& webview_label, std::string_view address,
                      Gesture gesture) const;

  AppCore& core() const { return *core_; }

 private:
  std::shared_ptr<AppCore> core_;
};

using SetupStep = std::function<Result<void, std::string>(App&)>;

// How pages reach native code by message: the receiver of what pages post to the named handler.
struct PageBridgeHooks {
  std::string message_handler;
  std::function<void(App& app, const std::string& webview_label, const ScriptMessage& message)>
      on_message;
};

using SchemeHandler = std::function<void(const App& app, SchemeRequest request)>;

struct UriScheme {
  std::string name;
  SchemeHandler handler;
  // Secure schemes count as secure contexts and may be used from HTTPS pages; CORS-enabled ones
  // let pages of other origins read their answers.
  bool cors_enabled = true;
};

struct BuildError {
  enum class Kind {
    kToolkit,  // GTK could not be initialised (no display, for example)
    // Not a failure: the application already runs on the same web data, and the running
    // instance was asked to show its window. The process ends with status 0.
    kHandedOver,
    // Another instance holds the web data but did not answer on the session bus in time (it is
    // stopped, or its main loop is blocked): this launch cannot start, nor hand over.
    kInstanceSilent,
    // Another instance holds the web data, and what owns the application's name on this
    // session bus answers, but not as the instance: nothing can be handed over.
    kInstanceUnreachable,
    kOther,
  };
  Kind kind = Kind::kOther;
  std::string message;
};

class AppBuilder {
 public:
  AppBuilder();

  // Registering a name again removes the earlier entry and appends the new one.
  AppBuilder& facility(Facility facility);
  AppBuilder& setup(SetupStep step);
  // Custom schemes of every web view, registered as secure.
  AppBuilder& uri_scheme(std::string name, SchemeHandler handler, bool cors_enabled = true);
  AppBuilder& page_bridge(PageBridgeHooks hooks);

  // Initialises the toolkit, makes this process the one instance of the application on its web
  // data (or hands over to the instance that already is), creates the loop and the internal
  // stores, then runs the facilities' start-up hooks in registration order.
  Result<App, BuildError> build(Descriptor descriptor);

  const std::vector<Facility>& facilities() const { return facilities_; }

 private:
  std::vector<Facility> facilities_;
  SetupStep setup_;
  std::vector<UriScheme> schemes_;
  std::optional<PageBridgeHooks> bridge_;
};

// Runs the event loop until the application ends and returns the process exit status. The set-up
// step runs on the loop's first turn; when it fails, the failure is reported on standard error
// and the status is 101.
int run(App& app, RunCallback callback);

}  // namespace orvane::shell
