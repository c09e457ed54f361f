#include "shell/downloads.h"

#include <fcntl.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "shell/glib_callback.h"
#include "shell/log_text.h"

namespace orvane::shell {

struct WebviewDownloads::Transfer {
  GRef<WebKitDownload> download;
  std::vector<gulong> handlers;  // on `download`
  std::string chosen;            // where the user wants the file
  std::string partial;           // the hidden file the engine writes, next to `chosen`
  std::shared_ptr<PartialDownloads> partials;  // where `partial` is noted while it exists
  bool failed = false;
};

namespace {

// One per real action, as for hand-offs; without one, any download may ask, a few in a row and
// then one each half minute: a game may offer a file on its own now and then (a report ready
// after a long computation), not every few seconds.
constexpr HandOffLimits kSaveDialogLimits{.unprompted_once_per_load = false,
                                          .unprompted_refill = std::chrono::seconds(30)};

// The folder the dialog opens in: the user's download folder, else the home folder.
std::string start_folder() {
  const gchar* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (downloads != nullptr && g_file_test(downloads, G_FILE_TEST_IS_DIR)) return downloads;
  return g_get_home_dir();
}

std::string header(WebKitURIRequest* request, const char* name) {
  SoupMessageHeaders* headers = request ? webkit_uri_request_get_http_headers(request) : nullptr;
  const char* value = headers ? soup_message_headers_get_one(headers, name) : nullptr;
  return value ? value : "";
}

// A new, empty, hidden file in the chosen file's folder, so that the final rename stays on one
// file system. Created here rather than by the engine so that its name is ours alone.
std::string make_partial(const std::string& chosen) {
  GCharPtr folder(g_path_get_dirname(chosen.c_str()));
  GCharPtr path(g_build_filename(folder.get(), ".download-XXXXXX", nullptr));
  const int fd = g_mkstemp_full(path.get(), O_RDWR | O_CLOEXEC, 0666);
  if (fd < 0) {
    std::fprintf(stderr, "could not save a download in %s: %s\n", folder.get(),
                 std::strerror(errno));
    return {};
  }
  close(fd);
  return path.get();
}

// The hidden file is gone (or has its chosen name): a later start has nothing to remove.
void forget_partial(const std::shared_ptr<PartialDownloads>& partials, const std::string& partial) {
  if (partials && !partial.empty()) partials->forget(partial);
}

void disconnect(WebKitDownload* download, std::vector<gulong>& handlers) {
  for (const gulong id : handlers) g_signal_handler_disconnect(download, id);
  handlers.clear();
}

}  // namespace

WebviewDownloads::WebviewDownloads(DownloadHandler handler, SaveDialog dialog, GtkWindow* parent)
    : handler_(std::move(handler)),
      dialog_(std::move(dialog)),
      parent_(parent),
      dialogs_(std::chrono::steady_clock::now(), kSaveDialogLimits) {}

WebviewDownloads::~WebviewDownloads() {
  // Hides the dialog if it is up and disconnects its handler, which holds `this`.
  if (chooser_) gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(chooser_.get()));
  for (const auto& transfer : transfers_) {
    disconnect(transfer->download.get(), transfer->handlers);
    webkit_download_cancel(transfer->download.get());
    if (!transfer->partial.empty()) g_unlink(transfer->partial.c_str());
    forget_partial(transfer->partials, transfer->partial);
  }
}

void WebviewDownloads::start(WebKitWebView* view, WebKitDownload* download,
                             std::shared_ptr<PartialDownloads> partials) {
  WebKitURIRequest* request = webkit_download_get_request(download);
  const gchar* address = request ? webkit_uri_request_get_uri(request) : nullptr;
  const gchar* page = webkit_web_view_get_uri(view);
  const DownloadStart facts{address ? address : "", header(request, "Referer"), page ? page : "",
                            pending_ ? SavePrompt::kPending : SavePrompt::kNone};
  if (!handler_ || handler_(facts) != DownloadVerdict::kAsk) {
    webkit_download_cancel(download);
    return;
  }
  const HandOffVerdict verdict = dialogs_.ask(std::chrono::steady_clock::now(), Gesture::kClaimed);
  if (verdict != HandOffVerdict::kOpen) {
    if (verdict == HandOffVerdict::kDropAndReport) {
      std::fprintf(stderr,
                   "orvane: refused a download of %s and any more until a save dialog may open "
                   "again: the page asked for more than a few\n",
                   log_text(facts.address).c_str());
    }
    webkit_download_cancel(download);
    return;
  }

  auto transfer = std::make_shared<Transfer>();
  transfer->download = GRef<WebKitDownload>::retain(download);
  transfer->partials = std::move(partials);
  transfers_.push_back(transfer);
  pending_ = transfer.get();
  std::weak_ptr<Transfer> weak = transfer;
  // The destination is decided once the user has answered; until then the engine waits.
  transfer->handlers.push_back(connect_signal<gboolean(WebKitDownload*, gchar*)>(
      download, "decide-destination", [this, weak](WebKitDownload*, gchar* suggested) {
        if (auto held = weak.lock()) ask(held, suggested);
        return TRUE;
      }));
  transfer->handlers.push_back(connect_signal<void(WebKitDownload*, GError*)>(
      download, "failed", [weak](WebKitDownload*, GError*) {
        if (auto held = weak.lock()) held->failed = true;
      }));
  // Emitted last, after "failed" too.
  transfer->handlers.push_back(
      connect_signal<void(WebKitDownload*)>(download, "finished", [this, weak](WebKitDownload*) {
        if (auto held = weak.lock()) finished(held);
      }));
}

void WebviewDownloads::note_user_action() {
  dialogs_.note_user_action(std::chrono::steady_clock::now());
}

GtkFileChooser* WebviewDownloads::save_dialog() {
  if (!chooser_) {
    chooser_ = GRef<GtkFileChooserNative>::adopt(
        gtk_file_chooser_native_new(dialog_.title.c_str(), parent_, GTK_FILE_CHOOSER_ACTION_SAVE,
                                    dialog_.accept_label.c_str(), dialog_.cancel_label.c_str()));
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser_.get()), TRUE);
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser_.get()), TRUE);
    connect_signal<void(GtkNativeDialog*, gint)>(chooser_.get(), "response",
                                                 [this](GtkNativeDialog*, gint response) {
                                                   auto held = std::exchange(asking_, {}).lock();
                                                   if (held) answered(held, response);
                                                 });
  }
  return GTK_FILE_CHOOSER(chooser_.get());
}

void WebviewDownloads::ask(const std::shared_ptr<Transfer>& transfer, const char* suggested) {
  const std::string offered = dialog_.offered_name
                                  ? dialog_.offered_name(suggested ? suggested : "")
                                  : std::string(suggested ? suggested : "");
  GtkFileChooser* chooser = save_dialog();
  gtk_file_chooser_set_current_folder(chooser, start_folder().c_str());
  gtk_file_chooser_set_current_name(chooser, offered.c_str());
  asking_ = transfer;
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

void WebviewDownloads::answered(const std::shared_ptr<Transfer>& transfer, int response) {
  std::string chosen;
  if (response == GTK_RESPONSE_ACCEPT) {
    auto file = GRef<GFile>::adopt(gtk_file_chooser_get_file(GTK_FILE_CHOOSER(chooser_.get())));
    GCharPtr path(file ? g_file_get_path(file.get()) : nullptr);
    if (path) chosen = path.get();
  }
  // The dialog has hidden itself; it stays for the next question.
  if (pending_ == transfer.get()) pending_ = nullptr;

  if (chosen.empty()) {
    webkit_download_cancel(transfer->download.get());
    return;
  }
  write_to(transfer, chosen);
}

void WebviewDownloads::write_to(const std::shared_ptr<Transfer>& transfer,
                                const std::string& chosen) {
  std::string partial = make_partial(chosen);
  if (partial.empty()) {
    webkit_download_cancel(transfer->download.get());
    return;
  }
  transfer->chosen = chosen;
  transfer->partial = std::move(partial);
  if (transfer->partials) transfer->partials->note(transfer->partial);
  // The hidden file is ours and empty: the engine may write over it.
  webkit_download_set_allow_overwrite(transfer->download.get(), TRUE);
  webkit_download_set_destination(transfer->download.get(), transfer->partial.c_str());
}

void WebviewDownloads::finished(const std::shared_ptr<Transfer>& transfer) {
  if (!transfer->partial.empty()) {
    if (transfer->failed) {
      g_unlink(transfer->partial.c_str());
    } else if (g_rename(transfer->partial.c_str(), transfer->chosen.c_str()) != 0) {
      std::fprintf(stderr, "could not save a download as %s: %s\n", transfer->chosen.c_str(),
                   std::strerror(errno));
      g_unlink(transfer->partial.c_str());
    }
    forget_partial(transfer->partials, transfer->partial);
  }
  forget(transfer.get());
}

void WebviewDownloads::forget(const Transfer* transfer) {
  if (pending_ == transfer) pending_ = nullptr;
  // A transfer that ended while its question is up takes the question down with it.
  if (asking_.lock().get() == transfer) {
    asking_.reset();
    gtk_native_dialog_hide(GTK_NATIVE_DIALOG(chooser_.get()));
  }
  std::erase_if(transfers_, [&](const std::shared_ptr<Transfer>& held) {
    if (held.get() != transfer) return false;
    disconnect(held->download.get(), held->handlers);
    return true;
  });
}

void route_downloads(AppCore& core, WebKitWebContext* context,
                     std::shared_ptr<PartialDownloads> partials) {
  connect_signal<void(WebKitWebContext*, WebKitDownload*)>(
      context, "download-started",
      [owner = core.weak_from_this(), partials](WebKitWebContext*, WebKitDownload* download) {
        WebKitWebView* view = webkit_download_get_web_view(download);
        if (auto core = owner.lock(); core && view != nullptr) {
          if (auto downloads = core->downloads_of(view)) {
            downloads->start(view, download, partials);
            return;
          }
        }
        // Nobody asked for this download: it is not written anywhere.
        webkit_download_cancel(download);
      });
}

}  // namespace orvane::shell
