#include "assets/own_origin.h"

#include <memory>

#include "assets/asset_service.h"
#include "own_scheme.h"
#include "shell/glib_callback.h"
#include "shell/task_pool.h"

namespace orvane::assets {
namespace {

// What every request reads and none changes; shared by the background jobs, never copied.
struct OwnOrigin {
  AssetTables tables;
  ContentSecurityPolicy policy;
  std::string window_origin;
};

}  // namespace

void install_own_origin(shell::AppBuilder& builder, std::string window_origin,
                        ContentSecurityPolicy policy, AssetTables tables) {
  auto origin = std::make_shared<const OwnOrigin>(
      OwnOrigin{tables, std::move(policy), std::move(window_origin)});
  builder.uri_scheme(
      std::string(kOwnScheme),
      [origin = std::move(origin)](const shell::App&, shell::SchemeRequest request) {
        // Only the address matters. The body is never read: the engine crashes on some bodies
        // (Blob) and the answer ignores it anyway.
        if (request.uri().empty()) {
          request.fail("Could not get uri.");
          return;
        }
        std::string path = request_path(request.uri(), kOwnOrigin);
        shell::run_in_background([origin, path = std::move(path),
                                  request = std::move(request)]() mutable {
          shell::SchemeResponse response = respond(
              lookup(origin->tables, path, origin->policy, random_nonce), origin->window_origin);
          // The request object belongs to the main thread: it is answered, and let go, there.
          shell::post_to_main(
              [request = std::move(request), response = std::move(response)]() mutable {
                request.respond(std::move(response));
              });
        });
      },
      /*cors_enabled=*/false);
}

}  // namespace orvane::assets
