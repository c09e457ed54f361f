// A window's downloads. Each is one object from the engine's first word of it to its end: made
// and judged when the engine first tells of it (a response it would save, or a download link's
// transfer), refined when the engine tells where the file really comes from, asked about once,
// and written whole or not at all.

#include <fcntl.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "shell/app_core.h"
#include "shell/glib_callback.h"
#include "shell/log_text.h"
#include "shell/private_files.h"
#include "shell/saved_notice.h"
#include "shell/webview_window_private.h"

namespace orvane::shell {

// One download. Until the engine starts its transfer it holds only what was judged; then also
// the engine's download and the handlers it put on it, which go with it.
class ViewDownloads::Download {
 public:
  enum class Stage {
    kConverting,  // a response let through, not yet a transfer
    kDeciding,    // the transfer waits for the engine to ask where it goes
    kAsking,      // the save dialog asks the user
    kWriting,     // the engine writes into the hidden file
    kEnded,       // cancelled or refused; the engine has still to say it is finished
  };

  explicit Download(DownloadStart facts) : start(std::move(facts)) {}
  ~Download() { let_go(); }
  Download(const Download&) = delete;
  Download& operator=(const Download&) = delete;

  void let_go() {
    for (const gulong id : std::exchange(handlers, {})) {
      g_signal_handler_disconnect(download.get(), id);
    }
  }

  DownloadStart start;  // what the handler was told
  Stage stage = Stage::kConverting;
  GRef<WebKitDownload> download;
  std::vector<gulong> handlers;  // on `download`
  std::string chosen;            // where the user wants the file
  std::string partial;           // the hidden file the engine writes, next to `chosen`
  std::shared_ptr<PartialDownloads> partials;  // where `partial` is noted while it exists
  bool failed = false;
};

namespace {

// The folder the dialog opens in: the user's download folder, else the home folder.
std::string start_folder() {
  const gchar* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (downloads != nullptr && g_file_test(downloads, G_FILE_TEST_IS_DIR)) return downloads;
  return g_get_home_dir();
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
  const std::string value = header_value(
      response ? webkit_uri_response_get_http_headers(response) : nullptr, "Content-Disposition");
  std::string_view type(value);
  type = type.substr(0, type.find(';'));
  while (!type.empty() && g_ascii_isspace(type.front())) type.remove_prefix(1);
  while (!type.empty() && g_ascii_isspace(type.back())) type.remove_suffix(1);
  constexpr std::string_view kAttachment = "attachment";
  return type.size() == kAttachment.size() &&
         g_ascii_strncasecmp(type.data(), kAttachment.data(), kAttachment.size()) == 0;
}

// Whether the engine made `download` of a load it was navigating (a response it was told to
// save), rather than of a download link. It says so in the request it hands over: the
// navigation's own "Sec-Fetch-Mode", which no page can set; a download link's request has none.
bool is_converted_load(WebKitDownload* download) {
  return request_header(webkit_download_get_request(download), "Sec-Fetch-Mode") == "navigate";
}

void cancel_soon(WebKitDownload* download) {
  post_to_main(
      [held = GRef<WebKitDownload>::retain(download)] { webkit_download_cancel(held.get()); });
}

}  // namespace

ViewDownloads::ViewDownloads(DownloadHandler handler, SaveDialog dialog, GtkWindow* parent,
                             GApplication* application, const FreshPresses& presses)
    : handler_(std::move(handler)),
      dialog_(std::move(dialog)),
      parent_(parent),
      application_(application),
      dialogs_(std::chrono::steady_clock::now(), kSaveDialogLimits),
      presses_(presses) {}

ViewDownloads::~ViewDownloads() {
  // Hides the dialog if it is up and disconnects its handler, which holds `this`.
  if (dialog_window_ != nullptr) {
    for (const gulong id : dialog_keys_) g_signal_handler_disconnect(dialog_window_, id);
    g_object_remove_weak_pointer(G_OBJECT(dialog_window_),
                                 reinterpret_cast<gpointer*>(&dialog_window_));
  }
  if (chooser_) gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(chooser_.get()));
  for (const auto& held : downloads_) {
    held->let_go();
    webkit_download_cancel(held->download.get());
    if (!held->partial.empty()) g_unlink(held->partial.c_str());
    forget_partial(held->partials, held->partial);
  }
}

bool ViewDownloads::decide_response(WebKitResponsePolicyDecision* decision) {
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
  auto download = std::make_unique<Download>(DownloadStart{
      webkit_response_policy_decision_is_main_frame_main_resource(decision)
          ? DownloadRoute::kPageLoad
          : DownloadRoute::kFrameLoad,
      address ? address : "", from ? from : "", request_header(request, "Referer"), page_address_});
  if (!admitted(download->start)) {
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    return true;
  }
  // The engine starts the transfer on a later turn (started() below).
  converting_ = std::move(download);
  webkit_policy_decision_download(WEBKIT_POLICY_DECISION(decision));
  return true;
}

bool ViewDownloads::admitted(const DownloadStart& start) {
  DownloadVerdict verdict = handler_ ? handler_(start) : DownloadVerdict{};
  if (!verdict.ask) refuse(start, verdict.reason.empty() ? "refused" : verdict.reason);
  return verdict.ask;
}

void ViewDownloads::refuse(const DownloadStart& start, const std::string& reason) {
  report(refused_download_line(start.address, start.referrer, reason));
}

void ViewDownloads::report(const std::string& line) {
  // A page may have downloads refused as often as it likes: a few lines, then a count now and then.
  const RefusalNote note = refusals_.note(std::chrono::steady_clock::now());
  if (note.unreported) {
    std::fprintf(stderr, "orvane: refused %llu more downloads\n",
                 static_cast<unsigned long long>(*note.unreported));
  }
  if (note.own_line) std::fprintf(stderr, "%s\n", line.c_str());
}

bool ViewDownloads::waiting_for_user() const {
  return std::any_of(downloads_.begin(), downloads_.end(), [](const auto& held) {
    return held->stage == Download::Stage::kDeciding || held->stage == Download::Stage::kAsking;
  });
}

void ViewDownloads::started(WebKitDownload* engine_download,
                            std::shared_ptr<PartialDownloads> partials) {
  std::unique_ptr<Download> download = std::exchange(converting_, nullptr);
  if (!download || !is_converted_load(engine_download)) {
    // Nothing the engine answered led here: a download link started it.
    WebKitURIRequest* request = webkit_download_get_request(engine_download);
    const gchar* address = request ? webkit_uri_request_get_uri(request) : nullptr;
    download = std::make_unique<Download>(
        DownloadStart{DownloadRoute::kLink, address ? address : "", "",
                      request_header(request, "Referer"), page_address_});
    if (!admitted(download->start)) {
      webkit_download_cancel(engine_download);
      return;
    }
  }
  if (waiting_for_user()) {
    refuse(download->start, "another download is asking where to save");
    webkit_download_cancel(engine_download);
    return;
  }
  const HandOffVerdict verdict = dialogs_.ask(std::chrono::steady_clock::now(), Gesture::kClaimed);
  if (verdict != HandOffVerdict::kOpen) {
    if (verdict == HandOffVerdict::kDropAndReport) {
      report("orvane: refused a download of " + log_text(download->start.address) +
             " and any more until the player's next click: the player did not ask for it");
    }
    webkit_download_cancel(engine_download);
    return;
  }

  Download* held = download.get();
  held->stage = Download::Stage::kDeciding;
  held->download = GRef<WebKitDownload>::retain(engine_download);
  held->partials = std::move(partials);
  downloads_.push_back(std::move(download));
  // The destination is decided once the user has answered; until then the engine waits.
  held->handlers.push_back(connect_signal<gboolean(WebKitDownload*, gchar*)>(
      engine_download, "decide-destination", [this, held](WebKitDownload*, gchar* suggested) {
        destination_asked(*held, suggested);
        return TRUE;
      }));
  held->handlers.push_back(connect_signal<void(WebKitDownload*, GError*)>(
      engine_download, "failed", [held](WebKitDownload*, GError*) { held->failed = true; }));
  // Emitted last, after "failed" too.
  held->handlers.push_back(connect_signal<void(WebKitDownload*)>(
      engine_download, "finished", [this, held](WebKitDownload*) { finished(*held); }));
}

void ViewDownloads::destination_asked(Download& download, const gchar* suggested) {
  // The response is in by now: it says where the file really comes from. A download that was
  // judged before the engine knew (a download link's) is judged on that before anyone is asked.
  WebKitURIResponse* response = webkit_download_get_response(download.download.get());
  const gchar* from = response ? webkit_uri_response_get_uri(response) : nullptr;
  bool admit = from != nullptr;
  if (admit && download.start.final_address.empty()) {
    download.start.final_address = from;
    admit = admitted(download.start);
  }
  if (!admit) {
    download.stage = Download::Stage::kEnded;
    cancel_soon(download.download.get());
    return;
  }
  const std::string offered = dialog_.offered_name
                                  ? dialog_.offered_name(suggested ? suggested : "")
                                  : std::string(suggested ? suggested : "");
  GtkFileChooser* chooser = save_dialog();
  gtk_file_chooser_set_current_folder(chooser, start_folder().c_str());
  gtk_file_chooser_set_current_name(chooser, offered.c_str());
  download.stage = Download::Stage::kAsking;
  show_save_dialog();
}

// A key the player holds down when the dialog appears (Enter on the game's download link) goes
// on repeating into the dialog, which would take a repeat for an answer: such a key, and its
// repeats, answer nothing until it is released; a fresh press in the dialog does.
void ViewDownloads::show_save_dialog() {
  held_at_show_ = presses_.held();
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser_.get()));
  if (dialog_window_ != nullptr) return;
  // The toolkit's own dialog, made on the first show and kept: the window it puts up over ours.
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item != nullptr; item = item->next) {
    auto* window = GTK_WINDOW(item->data);
    if (GTK_IS_FILE_CHOOSER_DIALOG(window) && gtk_window_get_transient_for(window) == parent_) {
      dialog_window_ = GTK_WIDGET(window);
      break;
    }
  }
  g_list_free(windows);
  if (dialog_window_ == nullptr) return;  // another process draws it (a portal)
  g_object_add_weak_pointer(G_OBJECT(dialog_window_), reinterpret_cast<gpointer*>(&dialog_window_));
  for (const char* signal : {"key-press-event", "key-release-event"}) {
    dialog_keys_.push_back(connect_signal<gboolean(GtkWidget*, GdkEventKey*)>(
        dialog_window_, signal,
        [this](GtkWidget*, GdkEventKey* event) { return dialog_key(event) ? TRUE : FALSE; }));
  }
}

// True when the key event is not the dialog's to see.
bool ViewDownloads::dialog_key(GdkEventKey* event) {
  const auto held = held_at_show_.find(event->hardware_keycode);
  if (held == held_at_show_.end()) return false;
  if (event->type == GDK_KEY_RELEASE) held_at_show_.erase(held);
  return true;
}

GtkFileChooser* ViewDownloads::save_dialog() {
  if (!chooser_) {
    chooser_ = GRef<GtkFileChooserNative>::adopt(
        gtk_file_chooser_native_new(dialog_.title.c_str(), parent_, GTK_FILE_CHOOSER_ACTION_SAVE,
                                    dialog_.accept_label.c_str(), dialog_.cancel_label.c_str()));
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser_.get()), TRUE);
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser_.get()), TRUE);
    connect_signal<void(GtkNativeDialog*, gint)>(
        chooser_.get(), "response",
        [this](GtkNativeDialog*, gint response) { answered(response); });
  }
  return GTK_FILE_CHOOSER(chooser_.get());
}

// The dialog has hidden itself; it stays for the next question.
void ViewDownloads::answered(int response) {
  const auto asking = std::find_if(downloads_.begin(), downloads_.end(), [](const auto& held) {
    return held->stage == Download::Stage::kAsking;
  });
  if (asking == downloads_.end()) return;
  Download& download = **asking;
  download.stage = Download::Stage::kEnded;

  std::string chosen;
  if (response == GTK_RESPONSE_ACCEPT) {
    auto file = GRef<GFile>::adopt(gtk_file_chooser_get_file(GTK_FILE_CHOOSER(chooser_.get())));
    GCharPtr path(file ? g_file_get_path(file.get()) : nullptr);
    if (path) chosen = path.get();
  }
  std::string partial = chosen.empty() ? std::string() : make_partial(chosen);
  if (partial.empty()) {
    webkit_download_cancel(download.download.get());
    return;
  }
  download.stage = Download::Stage::kWriting;
  download.chosen = std::move(chosen);
  download.partial = std::move(partial);
  if (download.partials) download.partials->note(download.partial);
  // The hidden file is ours and empty: the engine may write over it.
  webkit_download_set_allow_overwrite(download.download.get(), TRUE);
  webkit_download_set_destination(download.download.get(), download.partial.c_str());
}

void ViewDownloads::finished(Download& download) {
  if (!download.partial.empty()) {
    if (download.failed) {
      g_unlink(download.partial.c_str());
    } else {
      // A saved file is the player's: the player's usual mode, not the private one of the
      // process that wrote it (see private_files.h).
      g_chmod(download.partial.c_str(), player_file_mode());
      if (g_rename(download.partial.c_str(), download.chosen.c_str()) != 0) {
        std::fprintf(stderr, "could not save a download as %s: %s\n", download.chosen.c_str(),
                     std::strerror(errno));
        g_unlink(download.partial.c_str());
      } else {
        announce_saved(application_, download.chosen,
                       {dialog_.saved_title, dialog_.open_folder_label});
      }
    }
    forget_partial(download.partials, download.partial);
  }
  // A transfer that ended while its question is up takes the question down with it.
  if (download.stage == Download::Stage::kAsking) {
    download.stage = Download::Stage::kEnded;
    gtk_native_dialog_hide(GTK_NATIVE_DIALOG(chooser_.get()));
  }
  std::erase_if(downloads_, [&](const auto& held) { return held.get() == &download; });
}

void ViewDownloads::note_user_action() {
  dialogs_.note_user_action(std::chrono::steady_clock::now());
}

void WebviewWindow::download_started(WebKitDownload* download,
                                     std::shared_ptr<PartialDownloads> partials) {
  // Nobody asked for this download: it is not written anywhere.
  if (!downloads_) {
    webkit_download_cancel(download);
    return;
  }
  downloads_->started(download, std::move(partials));
}

}  // namespace orvane::shell
