#include "shell/downloads.h"

#include <fcntl.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "shell/glib_callback.h"
#include "shell/log_text.h"
#include "shell/private_files.h"

namespace orvane::shell {

// One download let through: it holds the engine's download and the handlers it put on it,
// which go with it.
struct WebviewDownloads::Transfer {
  Transfer(WebKitDownload* started, DownloadStart facts)
      : download(GRef<WebKitDownload>::retain(started)), start(std::move(facts)) {}
  ~Transfer() {
    for (const gulong id : handlers) g_signal_handler_disconnect(download.get(), id);
  }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  GRef<WebKitDownload> download;
  std::vector<gulong> handlers;  // on `download`
  DownloadStart start;           // what the handler was told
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

// Whether the response names itself an attachment, read as the engine reads it: the first
// token of Content-Disposition, without regard to case. Whatever this reads differently is shown
// rather than saved, never saved unjudged.
bool is_attachment(WebKitURIResponse* response) {
  SoupMessageHeaders* headers = response ? webkit_uri_response_get_http_headers(response) : nullptr;
  const char* value =
      headers ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
  if (value == nullptr) return false;
  std::string_view type(value);
  type = type.substr(0, type.find(';'));
  while (!type.empty() && g_ascii_isspace(type.front())) type.remove_prefix(1);
  while (!type.empty() && g_ascii_isspace(type.back())) type.remove_suffix(1);
  constexpr std::string_view kAttachment = "attachment";
  return type.size() == kAttachment.size() &&
         g_ascii_strncasecmp(type.data(), kAttachment.data(), kAttachment.size()) == 0;
}

constexpr const char* kDownloadsKey = "orvane-downloads";

void cancel_soon(WebKitDownload* download) {
  post_to_main(
      [held = GRef<WebKitDownload>::retain(download)] { webkit_download_cancel(held.get()); });
}

}  // namespace

WebviewDownloads::WebviewDownloads(DownloadHandler handler, SaveDialog dialog, GtkWindow* parent)
    : handler_(std::move(handler)),
      dialog_(std::move(dialog)),
      parent_(parent),
      dialogs_(std::chrono::steady_clock::now(), kSaveDialogLimits) {}

void WebviewDownloads::attach(WebKitWebView* view, DownloadHandler handler, SaveDialog dialog,
                              GtkWindow* parent) {
  auto* downloads = new WebviewDownloads(std::move(handler), std::move(dialog), parent);
  g_object_set_data_full(G_OBJECT(view), kDownloadsKey, downloads,
                         [](gpointer held) { delete static_cast<WebviewDownloads*>(held); });
  // The handlers below find the handling through the view, so none outlives it.
  connect_signal<void(GtkWidget*)>(view, "destroy", [](GtkWidget* destroyed) {
    g_object_set_data(G_OBJECT(destroyed), kDownloadsKey, nullptr);
  });
  connect_signal<void(WebKitWebView*, WebKitLoadEvent)>(
      view, "load-changed", [](WebKitWebView* changed, WebKitLoadEvent event) {
        WebviewDownloads* held = downloads_of(changed);
        if (event != WEBKIT_LOAD_COMMITTED || held == nullptr) return;
        const gchar* uri = webkit_web_view_get_uri(changed);
        held->page_address_ = uri ? uri : "";
      });
  connect_signal<gboolean(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType)>(
      view, "decide-policy",
      [](WebKitWebView* deciding, WebKitPolicyDecision* decision,
         WebKitPolicyDecisionType type) -> gboolean {
        WebviewDownloads* held = downloads_of(deciding);
        if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE || held == nullptr) return FALSE;
        return held->decide_response(WEBKIT_RESPONSE_POLICY_DECISION(decision)) ? TRUE : FALSE;
      });
}

WebviewDownloads* downloads_of(WebKitWebView* view) {
  return static_cast<WebviewDownloads*>(g_object_get_data(G_OBJECT(view), kDownloadsKey));
}

WebviewDownloads::~WebviewDownloads() {
  // Hides the dialog if it is up and disconnects its handler, which holds `this`.
  if (chooser_) gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(chooser_.get()));
  for (const auto& transfer : transfers_) {
    for (const gulong id : std::exchange(transfer->handlers, {})) {
      g_signal_handler_disconnect(transfer->download.get(), id);
    }
    webkit_download_cancel(transfer->download.get());
    if (!transfer->partial.empty()) g_unlink(transfer->partial.c_str());
    forget_partial(transfer->partials, transfer->partial);
  }
}

bool WebviewDownloads::decide_response(WebKitResponsePolicyDecision* decision) {
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
  if (!is_attachment(response) &&
      webkit_response_policy_decision_is_mime_type_supported(decision)) {
    webkit_policy_decision_use(WEBKIT_POLICY_DECISION(decision));
    return true;
  }
  // The engine would save this response: it says whether it is the top-level page's own load.
  WebKitURIRequest* request = webkit_response_policy_decision_get_request(decision);
  const gchar* address = request ? webkit_uri_request_get_uri(request) : nullptr;
  const gchar* from = response ? webkit_uri_response_get_uri(response) : nullptr;
  DownloadStart start{webkit_response_policy_decision_is_main_frame_main_resource(decision)
                          ? DownloadRoute::kPageLoad
                          : DownloadRoute::kFrameLoad,
                      address ? address : "", from ? from : "", header(request, "Referer"),
                      page_address_};
  if (!admitted(start)) {
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    return true;
  }
  expected_ = std::move(start);
  webkit_policy_decision_download(WEBKIT_POLICY_DECISION(decision));
  return true;
}

bool WebviewDownloads::admitted(const DownloadStart& start) {
  DownloadVerdict verdict = handler_ ? handler_(start) : DownloadVerdict{};
  if (!verdict.ask) refuse(start, verdict.reason.empty() ? "refused" : verdict.reason);
  return verdict.ask;
}

void WebviewDownloads::refuse(const DownloadStart& start, const std::string& reason) {
  report(refused_download_line(start.address, start.referrer, reason));
}

void WebviewDownloads::report(const std::string& line) {
  // A page may have downloads refused as often as it likes: a few lines, then a count now and then.
  const RefusalNote note = refusals_.note(std::chrono::steady_clock::now());
  if (note.unreported) {
    std::fprintf(stderr, "orvane: refused %llu more downloads\n",
                 static_cast<unsigned long long>(*note.unreported));
  }
  if (note.own_line) std::fprintf(stderr, "%s\n", line.c_str());
}

void WebviewDownloads::start(WebKitDownload* download, std::shared_ptr<PartialDownloads> partials) {
  WebKitURIRequest* request = webkit_download_get_request(download);
  const gchar* address = request ? webkit_uri_request_get_uri(request) : nullptr;
  DownloadStart facts;
  if (expected_ && address != nullptr && expected_->address == address) {
    facts = std::move(*expected_);  // a page load, judged when its response came
  } else {
    // Nothing the engine answered led here: a download link started it.
    facts = {DownloadRoute::kLink, address ? address : "", "", header(request, "Referer"),
             page_address_};
    if (!admitted(facts)) {
      webkit_download_cancel(download);
      return;
    }
  }
  expected_.reset();
  if (pending_ != nullptr) {
    refuse(facts, "another download is asking where to save");
    webkit_download_cancel(download);
    return;
  }
  const HandOffVerdict verdict = dialogs_.ask(std::chrono::steady_clock::now(), Gesture::kClaimed);
  if (verdict != HandOffVerdict::kOpen) {
    if (verdict == HandOffVerdict::kDropAndReport) {
      report("orvane: refused a download of " + log_text(facts.address) +
             " and any more until a save dialog may open again: the page asked for more than a "
             "few");
    }
    webkit_download_cancel(download);
    return;
  }

  auto transfer = std::make_shared<Transfer>(download, std::move(facts));
  transfer->partials = std::move(partials);
  transfers_.push_back(transfer);
  pending_ = transfer.get();
  std::weak_ptr<Transfer> weak = transfer;
  // The destination is decided once the user has answered; until then the engine waits. The
  // response is in by now: where the file really comes from is judged before anyone is asked.
  transfer->handlers.push_back(connect_signal<gboolean(WebKitDownload*, gchar*)>(
      download, "decide-destination", [this, weak](WebKitDownload* deciding, gchar* suggested) {
        auto held = weak.lock();
        if (!held) return TRUE;
        WebKitURIResponse* response = webkit_download_get_response(deciding);
        const gchar* from = response ? webkit_uri_response_get_uri(response) : nullptr;
        held->start.final_address = from ? from : "";
        if (from == nullptr || !admitted(held->start)) {
          if (pending_ == held.get()) pending_ = nullptr;
          cancel_soon(deciding);
        } else {
          ask(held, suggested);
        }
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
    } else {
      // A saved file is the player's: the player's usual mode, not the private one of the
      // process that wrote it (see private_files.h).
      g_chmod(transfer->partial.c_str(), player_file_mode());
      if (g_rename(transfer->partial.c_str(), transfer->chosen.c_str()) != 0) {
        std::fprintf(stderr, "could not save a download as %s: %s\n", transfer->chosen.c_str(),
                     std::strerror(errno));
        g_unlink(transfer->partial.c_str());
      }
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
  std::erase_if(transfers_,
                [&](const std::shared_ptr<Transfer>& held) { return held.get() == transfer; });
}

void route_downloads(WebKitWebContext* context, std::shared_ptr<PartialDownloads> partials) {
  connect_signal<void(WebKitWebContext*, WebKitDownload*)>(
      context, "download-started", [partials](WebKitWebContext*, WebKitDownload* download) {
        WebKitWebView* view = webkit_download_get_web_view(download);
        if (WebviewDownloads* downloads = view ? downloads_of(view) : nullptr) {
          downloads->start(download, partials);
          return;
        }
        // Nobody asked for this download: it is not written anywhere.
        webkit_download_cancel(download);
      });
}

}  // namespace orvane::shell
