#pragma once

// A window and everything about its web view, as one object: the GtkWindow and the view (its
// only owning handles), what the view's user does (fresh presses, drops), what the view may hand
// to the desktop, the one address the application asks it to load past its navigation handler,
// and its downloads. The application keeps one of these per label (AppCore); the files that
// make it up share this header:
//   webview_window.cpp     construction, the one list of engine signals, navigations, loads
//   webview_input.cpp      presses, the back and forward buttons, drops
//   webview_downloads.cpp  downloads, from the engine's first word to the saved file
//   webview_menu.cpp       the context menu
// Only shell sources include this header. Main thread only.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/app.h"
#include "shell/glib_callback.h"
#include "shell/glib_handle.h"
#include "shell/hand_off_budget.h"
#include "shell/key_command.h"
#include "shell/partial_downloads.h"
#include "shell/refusal_log.h"
#include "shell/user_action.h"
#include "shell/webview_window.h"

namespace orvane::shell {

// The value of the first header called `name`, or "" when there is none (or no headers).
std::string header_value(SoupMessageHeaders* headers, const char* name);
// The same, of a request the engine reports.
std::string request_header(WebKitURIRequest* request, const char* name);

// The script world of the window's own page script for the history keys, and its message
// handler there (webview_input.cpp). No page script runs in that world nor reaches its handler.
inline constexpr const char* kKeysWorld = "orvane-keys";
inline constexpr const char* kKeysHandler = "historyKey";
// The script: it tells of each Alt+Left and Alt+Right press the page did not prevent.
const char* history_keys_script();

// A view's downloads, from the engine's first word of each to its saved file. The engine writes
// into a hidden file next to the chosen one, which takes the chosen name only once the transfer
// has finished; a failed, cancelled or abandoned transfer leaves nothing under the chosen name.
// Save dialogs are rationed as hand-offs to the desktop are: one per real press in the view, a
// few seconds after it, and none without one (kSaveDialogLimits). Every refusal goes to one log,
// which bounds how much they write.
class ViewDownloads {
 public:
  // A saved file is announced through `application` (see saved_notice.h); `presses` tells which
  // keys are down on the view when a save dialog appears. Both outlive this object.
  ViewDownloads(DownloadHandler handler, SaveDialog dialog, GtkWindow* parent,
                GApplication* application, const FreshPresses& presses);
  // Cancels what is still under way and removes its hidden file.
  ~ViewDownloads();
  ViewDownloads(const ViewDownloads&) = delete;
  ViewDownloads& operator=(const ViewDownloads&) = delete;

  // The top frame has committed `address`: the page later downloads are told of.
  void page_committed(std::string address) { page_address_ = std::move(address); }
  // A real, fresh pointer press in the view, or Enter or Space (what activates the page's own
  // download control): a page cannot make one. Other keys (typing in the game's chat) earn no
  // save dialog.
  void note_user_action();
  // A response the engine would save rather than show; false leaves it to the engine.
  bool decide_response(WebKitResponsePolicyDecision* decision);
  // The engine has started a download of the view. `partials` notes the hidden files while
  // transfers run; null when there is no data directory.
  void started(WebKitDownload* download, std::shared_ptr<PartialDownloads> partials);

 private:
  class Download;

  bool admitted(const DownloadStart& start);
  void refuse(const DownloadStart& start, const std::string& reason);
  void report(const std::string& line);
  bool waiting_for_user() const;
  void destination_asked(Download& download, const gchar* suggested);
  GtkFileChooser* save_dialog();
  void show_save_dialog();
  bool dialog_key(GdkEventKey* event);
  void answered(int response);
  void finished(Download& download);

  DownloadHandler handler_;
  SaveDialog dialog_;
  GtkWindow* parent_;
  GApplication* application_;  // the application's, which outlives every window
  std::string page_address_;   // the top-level page last committed
  // A response let through as a download, until the engine starts its transfer.
  std::unique_ptr<Download> converting_;
  std::vector<std::unique_ptr<Download>> downloads_;  // transfers under way
  HandOffBudget dialogs_;
  RefusalLog refusals_;
  // One save dialog for the window, made when first needed and kept, hidden, between questions.
  // The toolkit's dialog answers on the spot but keeps working for a moment afterwards (a timer
  // after each change of the name field, which it stops only once nothing else holds it): let
  // go on its answer, it could run that work on its own torn-down parts.
  GRef<GtkFileChooserNative> chooser_;
  const FreshPresses& presses_;
  // The dialog's own window when the toolkit draws it in this process (not through a portal),
  // and the keys that were already down on the view when it last appeared: neither they nor
  // their repeats answer it; a fresh press does.
  GtkWidget* dialog_window_ = nullptr;  // a weak pointer
  std::vector<gulong> dialog_keys_;     // its key handlers
  std::set<std::uint32_t> held_at_show_;
};

class WebviewWindow {
 public:
  // Makes the view (already loading the start address) and the window around it; the window is
  // not shown yet.
  static Result<std::unique_ptr<WebviewWindow>, std::string> make(App app, WindowOptions options);
  // Lets go of the view's engine signals and ends its downloads.
  ~WebviewWindow();
  WebviewWindow(const WebviewWindow&) = delete;
  WebviewWindow& operator=(const WebviewWindow&) = delete;

  const std::string& label() const { return options_.label; }
  GtkWindow* window() const { return GTK_WINDOW(window_.get()); }
  // Null once a page has closed the view (the window stays until the user closes it).
  WebKitWebView* view() const { return view_.get(); }

  void show();
  void present() const;
  // Ends the view's web process at once: the application is exiting.
  void end_web_process() const;

  void evaluate_script(const std::string& script) const;
  void call_function(const std::string& body,
                     const std::vector<std::pair<std::string, std::string>>& arguments) const;
  void load(const std::string& address) const;
  // Loads `address` past the navigation handler, once (see App::load_past_policy).
  void load_past_policy(const url::Url& address);
  std::string uri() const;

  // Whether a hand-off a page of this window asked for may go to the desktop now. The first of
  // a run of refused ones is noted on standard error, with the address escaped and cut.
  bool admit_hand_off(std::string_view address, Gesture gesture);
  // The player chose "Open Link" on `address` in the window's context menu (webview_menu.cpp).
  void open_link_chosen(const std::string& address);

  // The engine has started a download of this window's view (webview_downloads.cpp).
  void download_started(WebKitDownload* download, std::shared_ptr<PartialDownloads> partials);

 private:
  WebviewWindow(App app, WindowOptions options, WebKitWebContext* context);
  void make_view(WebKitWebContext* context);
  void make_window();
  // Every engine and toolkit signal the window listens to, connected once.
  void connect_signals();
  // Connects `callable` to `signal` of `instance` for as long as the window lives.
  template <class Signature, class F>
  void on(gpointer instance, const char* signal, F callable,
          GConnectFlags flags = GConnectFlags(0)) {
    connections_.emplace_back(
        instance, connect_signal<Signature>(instance, signal, std::move(callable), flags));
  }
  void disconnect(gpointer instance);

  // webview_window.cpp: the engine's questions and reports.
  gboolean decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  gboolean decide_navigation(WebKitNavigationPolicyDecision* decision);
  // The application's look at an answer to the top document; true when it put the answer aside.
  bool decide_main_response(WebKitResponsePolicyDecision* decision);
  void load_changed(WebKitLoadEvent event);
  gboolean load_failed(const gchar* uri, GError* error);
  void web_process_ended(WebKitWebProcessTerminationReason reason);
  void message_received(WebKitJavascriptResult* result);
  void view_destroyed();

  // webview_input.cpp: the user.
  gboolean button_pressed(GdkEventButton* event);
  gboolean button_released(GdkEventButton* event);
  gboolean key_pressed(GdkEventKey* event);
  gboolean key_released(GdkEventKey* event);
  // A key press the engine left (the page did not take it).
  gboolean key_left_by_view(GdkEventKey* event);
  // The page's side of a history key: the press was not prevented.
  void history_key_left(WebKitJavascriptResult* result);
  void run(KeyCommand command);
  void focus_lost();
  gboolean drag_dropped(GdkDragContext* context, guint time);
  void drag_data_received(GdkDragContext* context, GtkSelectionData* data, guint time);
  void note(UserAction action);

  // webview_menu.cpp: the context menu.
  gboolean context_menu(WebKitContextMenu* menu, WebKitHitTestResult* hit);

  App app_;
  WindowOptions options_;
  std::string own_origin_;  // the start address's: the window's own site

  GRef<GtkWidget> window_;
  GRef<WebKitWebView> view_;
  // The handlers connected on the view, its content manager and the window.
  std::vector<std::pair<gpointer, gulong>> connections_;

  FreshPresses presses_;
  // What pages may hand to the desktop: one per real action, one per load of the own site.
  HandOffBudget hand_offs_;
  // The one address the application asked the view to load past its navigation handler, until
  // the engine asks about it (or about another one the application asked for).
  std::optional<std::string> application_load_;
  // The last fresh press of a history key, until the page's side tells it was left.
  struct HistoryPress {
    KeyCommand command;
    std::chrono::steady_clock::time_point at;
  };
  std::optional<HistoryPress> history_press_;
  bool taking_drop_ = false;                  // a drop onto the view is under way; its data is ours
  std::unique_ptr<ViewDownloads> downloads_;  // null without a download handler, or without a view
};

}  // namespace orvane::shell
