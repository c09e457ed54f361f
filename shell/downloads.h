#pragma once

// Carries a web view's downloads from the engine to the user: asks the window's handler, shows
// one save dialog at a time, and writes the file whole or not at all. The engine writes into a
// hidden file next to the chosen one, which takes the chosen name only once the transfer has
// finished; a failed, cancelled or abandoned transfer leaves nothing under the chosen name.
// Save dialogs are rationed as hand-offs to the desktop are: one per real press in the view, and
// a few more without one, so that a page cannot put a new dialog up each time the player closes
// the last. Every refusal goes to one log, which bounds how much they write.
//
// The handling is the web view's own state, made with the window and gone with the view.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/download.h"
#include "shell/glib_handle.h"
#include "shell/hand_off_budget.h"
#include "shell/partial_downloads.h"
#include "shell/refusal_log.h"

namespace orvane::shell {

class WebviewDownloads {
 public:
  // Gives `view` its download handling, which watches the view's responses and commits from now
  // on and goes when the view is destroyed.
  static void attach(WebKitWebView* view, DownloadHandler handler, SaveDialog dialog,
                     GtkWindow* parent);

  WebviewDownloads(DownloadHandler handler, SaveDialog dialog, GtkWindow* parent);
  // Cancels what is still under way and removes its hidden file.
  ~WebviewDownloads();
  WebviewDownloads(const WebviewDownloads&) = delete;
  WebviewDownloads& operator=(const WebviewDownloads&) = delete;

  // `partials` notes the hidden files while transfers run; null when there is no data directory.
  void start(WebKitDownload* download, std::shared_ptr<PartialDownloads> partials);
  // A real, fresh pointer press in the view, or Enter or Space (what activates the page's own
  // download control): a page cannot make one. Other keys (typing in the game's chat) earn no
  // save dialog.
  void note_user_action();

 private:
  struct Transfer;

  // A response the engine would save rather than show: judged here, before any transfer.
  bool decide_response(WebKitResponsePolicyDecision* decision);
  bool admitted(const DownloadStart& start);
  void refuse(const DownloadStart& start, const std::string& reason);
  void report(const std::string& line);
  GtkFileChooser* save_dialog();
  void ask(const std::shared_ptr<Transfer>& transfer, const char* suggested);
  void answered(const std::shared_ptr<Transfer>& transfer, int response);
  void write_to(const std::shared_ptr<Transfer>& transfer, const std::string& chosen);
  void finished(const std::shared_ptr<Transfer>& transfer);
  void forget(const Transfer* transfer);

  DownloadHandler handler_;
  SaveDialog dialog_;
  GtkWindow* parent_;
  std::string page_address_;  // the top-level page last committed
  // A page load let through as a download, until the engine starts it.
  std::optional<DownloadStart> expected_;
  std::vector<std::shared_ptr<Transfer>> transfers_;
  const Transfer* pending_ = nullptr;  // let through, still waiting for the user's answer
  HandOffBudget dialogs_;
  RefusalLog refusals_;
  // One save dialog for the window, made when first needed and kept, hidden, between questions.
  // The toolkit's dialog answers on the spot but keeps working for a moment afterwards (a timer
  // after each change of the name field, which it stops only once nothing else holds it): let
  // go on its answer, it could run that work on its own torn-down parts.
  GRef<GtkFileChooserNative> chooser_;
  std::weak_ptr<Transfer> asking_;  // the transfer whose question the dialog shows
};

// The download handling of a live web view, or null when it has none.
WebviewDownloads* downloads_of(WebKitWebView* view);

// Sends the downloads of `context` to the handling of the web view that started them; a download
// of a web view without one is cancelled.
void route_downloads(WebKitWebContext* context, std::shared_ptr<PartialDownloads> partials);

}  // namespace orvane::shell
