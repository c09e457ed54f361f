#include "shell/web_context.h"

#include <cerrno>
#include <cstring>

namespace orvane::shell {

Result<WebKitWebContext*, std::string> web_context_for(
    AppCore& core, const std::optional<std::filesystem::path>& data_directory) {
  const std::string key = data_directory ? data_directory->string() : std::string();
  if (auto found = core.web_contexts.find(key); found != core.web_contexts.end()) {
    return found->second.get();
  }

  GRef<WebKitWebContext> context;
  if (data_directory) {
    if (g_mkdir_with_parents(key.c_str(), 0777) != 0) {
      return unexpected("failed to create the web data directory " + key + ": " +
                        std::strerror(errno));
    }
    // Website data and the cache share the one directory; cookies persist in the plain-text
    // file "cookies" inside it.
    auto manager = GRef<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
        "base-data-directory", key.c_str(), "base-cache-directory", key.c_str(), nullptr));
    const std::string cookies = (*data_directory / "cookies").string();
    webkit_cookie_manager_set_persistent_storage(
        webkit_website_data_manager_get_cookie_manager(manager.get()), cookies.c_str(),
        WEBKIT_COOKIE_PERSISTENT_STORAGE_TEXT);
    context = GRef<WebKitWebContext>::adopt(
        webkit_web_context_new_with_website_data_manager(manager.get()));
  } else {
    context = GRef<WebKitWebContext>::adopt(webkit_web_context_new());
  }
  // Scroll bars: this engine release always draws them in its own style (the switch that once
  // selected the desktop theme's style is deprecated and no longer used).

  WebKitWebContext* raw = context.get();
  core.web_contexts.emplace(key, std::move(context));
  return raw;
}

}  // namespace orvane::shell
