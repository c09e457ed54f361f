#include "shell/web_context.h"

#include <cerrno>
#include <cstring>

#include "shell/cookie_store.h"
#include "shell/data_directory.h"
#include "shell/glib_callback.h"
#include "shell/scheme_request_source.h"
#include "shell/spell_checking.h"
#include "shell/webview_window_private.h"

namespace orvane::shell {
namespace {

// Where the hidden files of unfinished downloads are noted (see partial_downloads.h).
constexpr const char* kPartialDownloadsListName = "unfinished-downloads";

void register_schemes(AppCore& core, WebKitWebContext* context) {
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  for (const auto& scheme : core.schemes()) {
    // The context belongs to the application, so the handler holds it only weakly.
    const auto handler = c_callable<void(WebKitURISchemeRequest*)>(
        [core = core.weak_from_this(), handler = scheme.handler](WebKitURISchemeRequest* request) {
          auto owner = core.lock();
          if (!owner) return;
          auto source = std::make_shared<SchemeRequest::Source>();
          source->request = GRef<WebKitURISchemeRequest>::retain(request);
          const WebviewWindow* window =
              owner->window_of(webkit_uri_scheme_request_get_web_view(request));
          if (window != nullptr) source->webview_label = window->label();
          handler(App(owner), SchemeRequest(std::move(source)));
        });
    webkit_web_context_register_uri_scheme(context, scheme.name.c_str(), handler.function,
                                           handler.data, handler.destroy);
    // Secure, so HTTPS pages may use the scheme without mixed-content blocking.
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.name.c_str());
    if (scheme.cors_enabled) {
      webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.name.c_str());
    }
  }
}

}  // namespace

Result<WebKitWebContext*, std::string> web_context_for(
    AppCore& core, const std::optional<std::filesystem::path>& data_directory) {
  const std::string key = data_directory ? data_directory->string() : std::string();
  if (WebKitWebContext* known = core.web_context(key)) return known;

  GRef<WebKitWebContext> context;
  std::shared_ptr<PartialDownloads> partials;
  if (data_directory) {
    if (auto made = make_private_directory(*data_directory); !made) {
      return unexpected("failed to create the web data directory " + key + ": " + made.error());
    }
    // Website data and the cache share the one directory, and so does the cookie store.
    auto manager = GRef<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
        "base-data-directory", key.c_str(), "base-cache-directory", key.c_str(), nullptr));
    use_cookie_store(manager.get(), *data_directory);
    context = GRef<WebKitWebContext>::adopt(
        webkit_web_context_new_with_website_data_manager(manager.get()));
    partials = std::make_shared<PartialDownloads>(*data_directory / kPartialDownloadsListName);
    partials->sweep();
  } else {
    context = GRef<WebKitWebContext>::adopt(webkit_web_context_new());
  }
  // Scroll bars: this engine release always draws them in its own style (the switch that once
  // selected the desktop theme's style is deprecated and no longer used).

  // Every frame's code runs in the web process, a frame of another site's too: an exploit of
  // the engine lands there. So it runs confined (bubblewrap: namespaces of its own, a seccomp
  // filter, the session bus only through a filtering proxy), with the system's files it needs
  // and none of the player's. It reads nothing of the client's: page scripts reach it over the
  // engine's own channel, and the client's schemes are answered in this process.
  webkit_web_context_set_sandbox_enabled(context.get(), core.descriptor().web_process_sandbox);

  register_schemes(core, context.get());
  // Each download goes to the window whose view started it.
  connect_signal<void(WebKitWebContext*, WebKitDownload*)>(
      context.get(), "download-started",
      [core = core.weak_from_this(), partials](WebKitWebContext*, WebKitDownload* download) {
        auto owner = core.lock();
        WebviewWindow* window =
            owner ? owner->window_of(webkit_download_get_web_view(download)) : nullptr;
        if (window != nullptr) {
          window->download_started(download, partials);
        } else {
          webkit_download_cancel(download);  // nobody asked for it: it is written nowhere
        }
      });
  use_spell_checking(context.get());

  WebKitWebContext* raw = context.get();
  core.add_web_context(key, std::move(context));
  return raw;
}

}  // namespace orvane::shell
