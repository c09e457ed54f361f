#include "shell/web_context.h"

#include <cerrno>
#include <cstring>

#include "shell/cookie_store.h"
#include "shell/data_directory.h"
#include "shell/downloads.h"
#include "shell/scheme_request_source.h"
#include "shell/spell_checking.h"

namespace orvane::shell {
namespace {

// Where the hidden files of unfinished downloads are noted (see partial_downloads.h).
constexpr const char* kPartialDownloadsListName = "unfinished-downloads";

void register_schemes(AppCore& core, WebKitWebContext* context) {
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  for (const auto& scheme : core.schemes()) {
    // The context belongs to the application, so the handler holds it only weakly.
    struct Registration {
      std::weak_ptr<AppCore> core;
      SchemeHandler handler;
    };
    auto* registration = new Registration{core.weak_from_this(), scheme.handler};
    webkit_web_context_register_uri_scheme(
        context, scheme.name.c_str(),
        [](WebKitURISchemeRequest* request, gpointer data) {
          auto* registration = static_cast<Registration*>(data);
          auto owner = registration->core.lock();
          if (!owner) return;
          auto source = std::make_shared<SchemeRequest::Source>();
          source->request = GRef<WebKitURISchemeRequest>::retain(request);
          registration->handler(App(owner), SchemeRequest(std::move(source)));
        },
        registration, [](gpointer data) { delete static_cast<Registration*>(data); });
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

  register_schemes(core, context.get());
  route_downloads(context.get(), std::move(partials));
  use_spell_checking(context.get());

  WebKitWebContext* raw = context.get();
  core.add_web_context(key, std::move(context));
  return raw;
}

}  // namespace orvane::shell
