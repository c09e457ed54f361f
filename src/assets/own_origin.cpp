#include "assets/own_origin.h"

#include <optional>

#include "assets/asset_service.h"
#include "shell/glib_callback.h"
#include "shell/task_pool.h"

namespace orvane::assets {

void install_own_origin(shell::AppBuilder& builder, std::string window_origin,
                        AssetTables tables) {
  builder.uri_scheme(
      "orvane",
      [window_origin = std::move(window_origin), tables](const shell::App& app,
                                                         shell::SchemeRequest request) {
        // Only the address matters. The body is never read: the engine crashes on some bodies
        // (Blob) and the answer ignores it anyway.
        if (request.uri().empty()) {
          request.fail("Could not get uri.");
          return;
        }
        const std::string path = request_path(request.uri(), "orvane://localhost");
        std::optional<std::string> policy = app.descriptor().config.security.content_security_policy;
        if (policy->empty()) policy.reset();
        shell::run_in_background([path, policy = std::move(policy), window_origin, tables,
                                  request = std::move(request)]() mutable {
          shell::SchemeResponse response =
              respond(lookup(tables, path, policy, random_nonce), window_origin);
          // The request object belongs to the main thread: it is answered, and let go, there.
          shell::post_to_main([request = std::move(request), response = std::move(response)]() {
            request.respond(response);
          });
        });
      },
      /*cors_enabled=*/false);
}

}  // namespace orvane::assets
